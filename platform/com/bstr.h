// BSTR: length-prefixed UTF-16 strings, allocated and freed by the Sys* functions.
// The system's text is GBK (CString); AllocSysString and CStringFromBSTR cross over.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/win/types.h"

// UTF-16 code units. char16_t (not WCHAR) so that u"..." literals are BSTR text.
typedef char16_t OLECHAR;
typedef OLECHAR* LPOLESTR;
typedef const OLECHAR* LPCOLESTR;
typedef OLECHAR* BSTR;

// A null BSTR is a valid empty string everywhere.
BSTR SysAllocString(const OLECHAR* s);
// len characters from s (which may hold NULs); s null gives len zeroed characters.
BSTR SysAllocStringLen(const OLECHAR* s, UINT len);
void SysFreeString(BSTR s);
UINT SysStringLen(BSTR s);
UINT SysStringByteLen(BSTR s);
// Replace *ps by a new copy; FALSE (and *ps unchanged) when out of memory.
BOOL SysReAllocString(BSTR* ps, const OLECHAR* s);
BOOL SysReAllocStringLen(BSTR* ps, const OLECHAR* s, UINT len);

// A BSTR of len characters (zeroed, for the caller to fill) laid out in buffer, which
// holds BstrBufferBytes(len) bytes, is aligned for a UINT and outlives every use: a
// string passed in to a call without an allocation. It is never freed or reallocated.
constexpr size_t BstrBufferBytes(UINT len)
{
    return sizeof(UINT) + (static_cast<size_t>(len) + 1) * sizeof(OLECHAR);
}
BSTR BstrInBuffer(void* buffer, UINT len);

// GBK text to a new BSTR (the caller frees it), as CString::AllocSysString does.
BSTR AllocSysString(const CString& s);
BSTR AllocSysString(const char* gbk, size_t len);
// BSTR text to GBK; characters GBK cannot hold become '?'.
CString CStringFromBSTR(const OLECHAR* s);
CString CStringFromBSTR(const OLECHAR* s, size_t len);
