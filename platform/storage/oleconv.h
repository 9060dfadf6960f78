// Names between the system's GBK text and the UTF-16 the storage interfaces take, in the
// manner of the ATL conversion classes: pStg->OpenStream(CT2COLE(name), ...).
#pragma once

#include <string>

#include "platform/com/objidl.h"
#include "platform/mfc/CString.h"

class CT2COLE {
public:
    explicit CT2COLE(const char* gbk);
    operator LPCOLESTR() const { return s_.c_str(); }

private:
    std::u16string s_;
};

class COLE2CT {
public:
    explicit COLE2CT(LPCOLESTR s);
    operator const char*() const { return s_; }
    const CString& str() const { return s_; }

private:
    CString s_;
};
