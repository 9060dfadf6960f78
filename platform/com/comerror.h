// _com_error: the exception the smart-pointer wrappers throw for a failed HRESULT.
#pragma once

#include <string>

#include "platform/win/hresult.h"

class _bstr_t;

class _com_error {
public:
    explicit _com_error(HRESULT hr, const char* description = nullptr);
    _com_error(const _com_error&) = default;
    _com_error& operator=(const _com_error&) = default;
    virtual ~_com_error() = default;

    HRESULT Error() const { return hr_; }
    // The system's text for the code (GBK), "Unknown error 0x%08X" for codes it does not know.
    const char* ErrorMessage() const;
    // Extra text given by the raiser (for example a parse error), or empty.
    _bstr_t Description() const;

private:
    HRESULT hr_;
    std::string description_;
    mutable std::string message_;
};

// Throws _com_error(hr). Used by every wrapper when a raw call fails.
[[noreturn]] void _com_issue_error(HRESULT hr);
[[noreturn]] void _com_issue_errorex(HRESULT hr, const char* description);
