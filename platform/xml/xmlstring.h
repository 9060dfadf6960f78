// UTF-16 (the DOM's strings) to and from UTF-8 (libxml2's). Internal to platform/xml.
#pragma once

#include <string>

#include "platform/com/bstr.h"
#include "platform/win/hresult.h"

namespace xmldom {

// Unpaired surrogates become U+FFFD.
std::string ToUtf8(const OLECHAR* s, size_t len);
inline std::string ToUtf8(BSTR s) { return ToUtf8(s, SysStringLen(s)); }
// libxml2 text (valid UTF-8) to a new BSTR; null only when out of memory.
BSTR ToBstr(const char* utf8, size_t len);
BSTR ToBstr(const char* utf8);
// E_OUTOFMEMORY or S_OK, storing the new BSTR in *out.
HRESULT ToBstrOut(const char* utf8, BSTR* out);

}  // namespace xmldom
