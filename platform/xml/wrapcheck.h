// Shared by the wrapper files: a failed raw call becomes a _com_error.
#pragma once

#include "platform/com/comerror.h"

namespace xmldom {

inline void Check(HRESULT hr)
{
    if (FAILED(hr)) _com_issue_error(hr);
}

// A BSTR out value taken over by a _bstr_t.
class BstrOut {
public:
    BstrOut() = default;
    BstrOut(const BstrOut&) = delete;
    BstrOut& operator=(const BstrOut&) = delete;
    ~BstrOut() { SysFreeString(b_); }
    BSTR* operator&() { return &b_; }
    _bstr_t Take()
    {
        BSTR b = b_;
        b_ = nullptr;
        return _bstr_t(b, false);
    }

private:
    BSTR b_ = nullptr;
};

}  // namespace xmldom
