/*
 * Builds, measures and frees strings that carry their byte count just before the first character,
 * and converts them from and to GBK. The allocating functions end in SysAllocStringLen, so the
 * layout and the size limit are kept there; the pointer handed out is past the prefix, and Header
 * steps back to it.
 */
#include "platform/com/bstr.h"

#include <cstdlib>
#include <cstring>

#include "platform/text/codepage.h"

namespace {

// Layout as on Windows: a 32-bit byte count, then the characters, then a NUL character.
constexpr size_t kPrefix = sizeof(uint32_t);
// At two bytes a character the largest count is 0x7FFFFFE0, which fits the 32-bit prefix and
// leaves room to add the prefix and the NUL.
constexpr UINT kMaxChars = 0x3FFFFFF0u;

uint32_t* Header(BSTR s) { return reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(s) - kPrefix); }

size_t Length(const OLECHAR* s)
{
    size_t n = 0;
    while (s[n]) ++n;
    return n;
}

}  // namespace

BSTR SysAllocStringLen(const OLECHAR* s, UINT len)
{
    if (len > kMaxChars) return nullptr;
    size_t bytes = static_cast<size_t>(len) * sizeof(OLECHAR);
    // For len 3 this is 4 + 6 + 2 = 12 bytes, while the stored count is 6: the terminator is not
    // counted.
    char* block = static_cast<char*>(std::malloc(kPrefix + bytes + sizeof(OLECHAR)));
    if (!block) return nullptr;
    uint32_t count = static_cast<uint32_t>(bytes);
    std::memcpy(block, &count, kPrefix);
    BSTR str = reinterpret_cast<BSTR>(block + kPrefix);
    if (s)
        std::memcpy(str, s, bytes);
    else
        std::memset(str, 0, bytes);
    str[len] = 0;
    return str;
}

BSTR BstrInBuffer(void* buffer, UINT len)
{
    char* block = static_cast<char*>(buffer);
    uint32_t count = static_cast<uint32_t>(static_cast<size_t>(len) * sizeof(OLECHAR));
    std::memcpy(block, &count, kPrefix);
    BSTR str = reinterpret_cast<BSTR>(block + kPrefix);
    // One character beyond len is cleared, so the terminator is in place before the caller fills
    // in the text.
    std::memset(str, 0, (static_cast<size_t>(len) + 1) * sizeof(OLECHAR));
    return str;
}

BSTR SysAllocString(const OLECHAR* s)
{
    if (!s) return nullptr;
    size_t n = Length(s);
    if (n > kMaxChars) return nullptr;
    return SysAllocStringLen(s, static_cast<UINT>(n));
}

void SysFreeString(BSTR s)
{
    if (s) std::free(Header(s));
}

UINT SysStringByteLen(BSTR s) { return s ? *Header(s) : 0; }

UINT SysStringLen(BSTR s) { return SysStringByteLen(s) / sizeof(OLECHAR); }

BOOL SysReAllocStringLen(BSTR* ps, const OLECHAR* s, UINT len)
{
    if (!ps) return FALSE;
    // The copy is made before the old string is freed, so s may point into *ps.
    BSTR fresh = SysAllocStringLen(s, len);
    if (!fresh) return FALSE;
    SysFreeString(*ps);
    *ps = fresh;
    return TRUE;
}

BOOL SysReAllocString(BSTR* ps, const OLECHAR* s)
{
    if (!ps) return FALSE;
    if (!s) {
        // A null source leaves a null BSTR and counts as success.
        SysFreeString(*ps);
        *ps = nullptr;
        return TRUE;
    }
    size_t n = Length(s);
    if (n > kMaxChars) return FALSE;
    return SysReAllocStringLen(ps, s, static_cast<UINT>(n));
}

BSTR AllocSysString(const char* gbk, size_t len)
{
    std::u16string wide = text::GbkToUtf16(gbk, len);
    if (wide.size() > kMaxChars) return nullptr;
    // Empty text still yields an allocated BSTR of length 0, so a null result means failure.
    return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

BSTR AllocSysString(const CString& s) { return AllocSysString(s.GetString(), static_cast<size_t>(s.GetLength())); }

CString CStringFromBSTR(const OLECHAR* s, size_t len)
{
    if (!s || len == 0) return CString();
    return CString(text::Utf16ToGbk(s, len));
}

// Text is read up to the first NUL here; the form with a length passes embedded NULs on.
CString CStringFromBSTR(const OLECHAR* s) { return s ? CStringFromBSTR(s, Length(s)) : CString(); }
