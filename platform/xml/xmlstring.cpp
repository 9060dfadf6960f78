/*
 * Converts strings between UTF-16 and UTF-8 in both directions, putting U+FFFD in place of input
 * it cannot decode. Going to UTF-8, one loop writes into a caller's buffer, and the std::string
 * and Utf8Name forms size that buffer for the worst case first. Going to UTF-16, one decoder runs
 * twice, to count and then to fill a BSTR of exactly that length.
 */
#include "platform/xml/xmlstring.h"

#include <cstring>

namespace xmldom {

size_t ToUtf8(const OLECHAR* s, size_t len, char* out)
{
    char* o = out;
    for (size_t i = 0; i < len; ++i) {
        uint32_t cp = s[i];
        if (cp < 0x80) {
            *o++ = static_cast<char>(cp);
            continue;
        }
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < len && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; the extra increment steps
            // over the low half.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x800) {
            *o++ = static_cast<char>(0xC0 | (cp >> 6));
            *o++ = static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            *o++ = static_cast<char>(0xE0 | (cp >> 12));
            *o++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *o++ = static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            *o++ = static_cast<char>(0xF0 | (cp >> 18));
            *o++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            *o++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *o++ = static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return static_cast<size_t>(o - out);
}

std::string ToUtf8(const OLECHAR* s, size_t len)
{
    std::string out;
    if (!s) return out;
    // Three bytes per unit is the worst case, since a surrogate pair takes four bytes for two
    // units; the second resize cuts the string to what was written.
    out.resize(3 * len);
    out.resize(ToUtf8(s, len, &out[0]));
    return out;
}

Utf8Name::Utf8Name(BSTR s)
{
    size_t len = s ? SysStringLen(s) : 0;
    // Up to 32 units fit, as 3 * 32 = 96. data_ then points into this object, so a member-wise
    // copy would point at the original's buffer.
    if (3 * len <= sizeof small_) {
        size_ = ToUtf8(s, len, small_);
        data_ = small_;
    } else {
        large_ = ToUtf8(s, len);
        size_ = large_.size();
        data_ = large_.data();
    }
}

namespace {

// Decodes UTF-8 as ToBstr does, handing each UTF-16 unit to put.
template <class Put>
void DecodeUtf8(const unsigned char* p, size_t len, Put put)
{
    size_t i = 0;
    while (i < len) {
        uint32_t c = p[i];
        if (c < 0x80) {
            put(static_cast<char16_t>(c));
            ++i;
            continue;
        }
        // Zero marks a byte that cannot lead a sequence, such as a stray continuation byte.
        size_t extra = (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : 0;
        if (extra == 0) {
            put(u'\xFFFD');
            ++i;
            continue;
        }
        // A sequence cut off by the end yields one U+FFFD for all its remaining bytes.
        if (i + extra >= len) {
            put(u'\xFFFD');
            break;
        }
        uint32_t cp = c & (0x3F >> extra);
        bool bad = false;
        for (size_t k = 1; k <= extra; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) {
                bad = true;
                break;
            }
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        if (bad) {
            put(u'\xFFFD');
            // Only the lead byte is skipped, so the byte that broke the sequence is decoded
            // afresh.
            ++i;
            continue;
        }
        i += extra + 1;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            put(static_cast<char16_t>(0xD800 + (cp >> 10)));
            put(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            put(static_cast<char16_t>(cp));
        }
    }
}

}  // namespace

BSTR ToBstr(const char* utf8, size_t len)
{
    if (!utf8) len = 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8);
    // Counted first, then written straight into the new string.
    size_t units = 0;
    // Both passes must decode identically, or the second would write past the allocation.
    DecodeUtf8(p, len, [&](char16_t) { ++units; });
    if (units > 0x3FFFFFF0u) return nullptr;
    BSTR out = SysAllocStringLen(nullptr, static_cast<UINT>(units));
    if (!out) return nullptr;
    OLECHAR* o = out;
    DecodeUtf8(p, len, [&](char16_t u) { *o++ = u; });
    return out;
}

BSTR ToBstr(const char* utf8) { return ToBstr(utf8, utf8 ? std::strlen(utf8) : 0); }

HRESULT ToBstrOut(const char* utf8, BSTR* out)
{
    if (!out) return E_POINTER;
    *out = ToBstr(utf8);
    return *out ? S_OK : E_OUTOFMEMORY;
}

}  // namespace xmldom
