// _bstr_t: a shared, counted BSTR that also gives its text in GBK (the system's CString
// encoding). Copies share one BSTR; Detach/copy hand out BSTRs the caller frees.
#pragma once

#include <memory>
#include <string>

#include "platform/com/bstr.h"

class _variant_t;

class _bstr_t {
public:
    _bstr_t() = default;
    _bstr_t(const _bstr_t&) = default;
    _bstr_t(_bstr_t&&) noexcept = default;
    // GBK text (a null pointer is the empty string).
    _bstr_t(const char* gbk);
    _bstr_t(const CString& gbk);
    _bstr_t(const OLECHAR* s);
    // Takes the BSTR when copy is false, else copies it.
    _bstr_t(BSTR s, bool copy);
    // VariantChangeType to VT_BSTR; throws _com_error on failure.
    _bstr_t(const _variant_t& v);
    ~_bstr_t() = default;

    _bstr_t& operator=(const _bstr_t&) = default;
    _bstr_t& operator=(_bstr_t&&) noexcept = default;
    _bstr_t& operator=(const char* gbk);
    _bstr_t& operator=(const OLECHAR* s);
    _bstr_t& operator=(const _variant_t& v);

    _bstr_t& operator+=(const _bstr_t& s);
    _bstr_t operator+(const _bstr_t& s) const;

    // The BSTR (owned by this object; null when empty).
    operator const OLECHAR*() const { return GetBSTR(); }
    operator OLECHAR*() const { return GetBSTR(); }
    // GBK text, valid until this object changes; never null.
    operator const char*() const;
    bool operator!() const { return length() == 0; }

    bool operator==(const _bstr_t& s) const;
    bool operator!=(const _bstr_t& s) const { return !(*this == s); }
    bool operator==(const char* gbk) const { return *this == _bstr_t(gbk); }
    bool operator!=(const char* gbk) const { return !(*this == _bstr_t(gbk)); }
    bool operator==(const OLECHAR* s) const { return *this == _bstr_t(s); }
    bool operator!=(const OLECHAR* s) const { return !(*this == _bstr_t(s)); }
    bool operator<(const _bstr_t& s) const;

    BSTR GetBSTR() const { return data_ ? data_->wide : nullptr; }
    // Frees the current string and gives the address for a raw out parameter.
    BSTR* GetAddress();
    // A new BSTR copy for the caller (copy true), or the owned one (copy false).
    BSTR copy(bool copy = true) const;
    unsigned int length() const { return SysStringLen(GetBSTR()); }
    // Takes ownership of s.
    void Attach(BSTR s);
    // Gives up the BSTR (the caller frees it); this becomes empty.
    BSTR Detach();

private:
    struct Data {
        explicit Data(BSTR w) : wide(w) {}
        ~Data() { SysFreeString(wide); }
        Data(const Data&) = delete;
        Data& operator=(const Data&) = delete;
        BSTR wide;
        mutable std::unique_ptr<std::string> gbk;
    };
    std::shared_ptr<Data> data_;
};
