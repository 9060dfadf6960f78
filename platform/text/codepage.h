// The ANSI code page 936 (GBK) and its conversions to and from Unicode.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace text {

// Lead bytes of a double-byte character in code page 936.
inline bool IsLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

// Byte length of the character starting at s[i] (1 or 2); a lead byte at the end counts as 1.
inline size_t CharLength(const char* s, size_t i, size_t len)
{
    return (IsLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < len) ? 2 : 1;
}

// GBK bytes to UTF-16 / UTF-8. Input that is not GBK ("GB2312" is read as GB18030, its
// superset) becomes U+FFFD per bad byte, never an error.
std::u16string GbkToUtf16(const char* s, size_t len);
std::string GbkToUtf8(const char* s, size_t len);
inline std::u16string GbkToUtf16(const std::string& s) { return GbkToUtf16(s.data(), s.size()); }
inline std::string GbkToUtf8(const std::string& s) { return GbkToUtf8(s.data(), s.size()); }

// UTF-16 / UTF-8 to GBK bytes; characters GBK cannot hold become '?'.
std::string Utf16ToGbk(const char16_t* s, size_t len);
std::string Utf8ToGbk(const char* s, size_t len);
inline std::string Utf16ToGbk(const std::u16string& s) { return Utf16ToGbk(s.data(), s.size()); }
inline std::string Utf8ToGbk(const std::string& s) { return Utf8ToGbk(s.data(), s.size()); }

// GBK bytes as GB2312 (EUC-CN), the characters a reader of that label knows; each other
// character is handed to outside (its code point), whose text takes its place.
std::string GbkToGb2312(const std::string& gbk, const std::function<std::string(char32_t)>& outside);

// UTF-8 (names on the disk) to UTF-16 without passing through GBK; a bad sequence becomes
// U+FFFD.
std::u16string Utf8ToUtf16(const std::string& s);
// UTF-16 to UTF-8 without passing through GBK; a lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(const char16_t* s, size_t len);

// ASCII letters folded only outside double-byte characters (a trail byte may be a letter).
void MakeLower(std::string& s);
void MakeUpper(std::string& s);
// strcmp-like comparison ignoring the case of single-byte ASCII letters.
int CompareNoCase(const char* a, size_t alen, const char* b, size_t blen);

}  // namespace text
