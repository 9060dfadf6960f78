/*
 * Maps RTF character sets to code pages and decodes bytes of those pages to UTF-16. A caller gets
 * a page number from CodePageOfCharset and passes it with the bytes to DecodeCodePage, which sends
 * GBK to the text library, symbol text to the font code and the rest to iconv. IsLeadByte helps a
 * caller that receives bytes singly to keep the two halves of a character together.
 */
#include "platform/richedit/codepages.h"

#include <cerrno>
#include <iconv.h>

#include <QString>

#include "platform/gdi/font.h"
#include "platform/text/codepage.h"

namespace richedit {

int CodePageOfCharset(int charset, int defaultCodePage)
{
    switch (charset) {
    case 0: return 1252;    // ANSI
    case 2: return 42;      // symbol
    case 77: return 10000;  // Mac Roman
    case 128: return 932;   // Shift-JIS
    case 129: return 949;   // Hangul
    case 134: return 936;   // GB2312 / GBK
    case 136: return 950;   // Big5
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 255: return 437;  // OEM
    default: return defaultCodePage;
    }
}

namespace {

// Pages 936 and 42 are handled by DecodeCodePage before this is asked; here they would fall to the
// Windows-1252 default.
const char* IconvName(int codePage)
{
    switch (codePage) {
    case 932: return "CP932";
    case 949: return "CP949";
    case 950: return "BIG5";
    case 874: return "CP874";
    case 437: return "CP437";
    case 850: return "CP850";
    case 852: return "CP852";
    case 866: return "CP866";
    case 10000: return "MACINTOSH";
    case 1250: return "CP1250";
    case 1251: return "CP1251";
    case 1253: return "CP1253";
    case 1254: return "CP1254";
    case 1255: return "CP1255";
    case 1256: return "CP1256";
    case 1257: return "CP1257";
    case 1258: return "CP1258";
    default: return "CP1252";
    }
}

std::u16string Iconv(const char* from, const std::string& bytes)
{
    std::u16string out;
    iconv_t cd = iconv_open("UTF-16LE", from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        // Without a converter each byte becomes the code unit of the same number, so 0xE9 gives
        // U+00E9.
        for (unsigned char c : bytes) out.push_back(c);
        return out;
    }
    char* src = const_cast<char*>(bytes.data());
    size_t srcLeft = bytes.size();
    std::string buffer(bytes.size() * 4 + 8, '\0');
    while (srcLeft > 0) {
        char* dst = &buffer[0];
        size_t dstLeft = buffer.size();
        const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        const size_t made = buffer.size() - dstLeft;
        // The byte order is fixed by the name UTF-16LE, so units are joined low byte first on any
        // machine: 41 00 gives U+0041.
        for (size_t i = 0; i + 1 < made; i += 2)
            out.push_back(static_cast<char16_t>(static_cast<unsigned char>(buffer[i]) |
                                                static_cast<unsigned char>(buffer[i + 1]) << 8));
        if (r != static_cast<size_t>(-1)) break;
        // The output buffer was full. What it held is already copied and src has advanced, so the
        // next round reuses the buffer from its start.
        if (errno == E2BIG) continue;
        // A byte the code page does not know, or a lead byte cut off at the end.
        out.push_back(u'\xFFFD');
        // Skips one byte, not a whole pair, so a character starting at the next byte can still be
        // read.
        ++src;
        --srcLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    return out;
}

}  // namespace

std::u16string DecodeCodePage(int codePage, const std::string& bytes)
{
    if (bytes.empty()) return std::u16string();
    if (codePage == 936) return text::GbkToUtf16(bytes);
    if (codePage == 42) {
        // The symbol font's letters, as GDI text output shows them.
        LOGFONT log{};
        log.lfCharSet = SYMBOL_CHARSET;
        const QString decoded = gdi::Font(log).Decode(bytes.data(), bytes.size());
        return decoded.toStdU16String();
    }
    return Iconv(IconvName(codePage), bytes);
}

bool IsLeadByte(int codePage, unsigned char c)
{
    switch (codePage) {
    // The gap from 0xA0 to 0xDF holds the one-byte katakana of Shift-JIS, which must not swallow
    // the byte after them.
    case 932: return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
    case 936:
    case 949:
    case 950: return c >= 0x81 && c <= 0xFE;
    default: return false;
    }
}

}  // namespace richedit
