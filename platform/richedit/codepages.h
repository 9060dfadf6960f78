// The 8-bit code pages RTF text comes in: which one a font's character set means, and
// decoding bytes of one of them.
#pragma once

#include <string>

namespace richedit {

// The code page of an RTF/GDI character set; defaultCodePage for DEFAULT_CHARSET and the
// ones not known here.
int CodePageOfCharset(int charset, int defaultCodePage);

// Bytes of a code page as UTF-16. Broken or unknown sequences become U+FFFD; an unknown
// code page is read as Windows-1252.
std::u16string DecodeCodePage(int codePage, const std::string& bytes);

// Whether c starts a two-byte character in a double-byte code page (932, 936, 949, 950).
bool IsLeadByte(int codePage, unsigned char c);

}  // namespace richedit
