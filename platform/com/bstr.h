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

// GBK text to a new BSTR (the caller frees it), as CString::AllocSysString does.
BSTR AllocSysString(const CString& s);
BSTR AllocSysString(const char* gbk, size_t len);
// BSTR text to GBK; characters GBK cannot hold become '?'.
CString CStringFromBSTR(const OLECHAR* s);
CString CStringFromBSTR(const OLECHAR* s, size_t len);
