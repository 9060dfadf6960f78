// UTF-16 (the DOM's strings) to and from UTF-8 (libxml2's). Internal to platform/xml.
#pragma once

#include <string>

#include "platform/com/bstr.h"
#include "platform/win/hresult.h"

namespace xmldom {

// Unpaired surrogates become U+FFFD.
std::string ToUtf8(const OLECHAR* s, size_t len);
// The same into out, which has room for 3 bytes per unit; the bytes written.
size_t ToUtf8(const OLECHAR* s, size_t len, char* out);
inline std::string ToUtf8(BSTR s) { return ToUtf8(s, SysStringLen(s)); }
// A short string's UTF-8 in a buffer of its own, longer ones in a std::string.
class Utf8Name {
public:
    explicit Utf8Name(BSTR s);
    Utf8Name(const Utf8Name&) = delete;
    Utf8Name& operator=(const Utf8Name&) = delete;
    const char* data() const { return data_; }
    size_t size() const { return size_; }

private:
    char small_[96];
    std::string large_;
    const char* data_;
    size_t size_;
};

// libxml2 text (valid UTF-8) to a new BSTR; null only when out of memory.
BSTR ToBstr(const char* utf8, size_t len);
BSTR ToBstr(const char* utf8);
// E_OUTOFMEMORY or S_OK, storing the new BSTR in *out.
HRESULT ToBstrOut(const char* utf8, BSTR* out);

}  // namespace xmldom
