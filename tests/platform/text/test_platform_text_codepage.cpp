// Code page 936: GBK <-> UTF-8/UTF-16 (GBK-only characters included), what bad input
// becomes, and case folding that leaves double-byte characters alone.
#include <gtest/gtest.h>

#include <iconv.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/text/codepage.h"

namespace {

// 镕 (U+9555) and 堃 (U+5803) are in GBK but not in GB2312.
const std::string kGbk = "\xE9\x46\x88\xD2";
const std::string kUtf8 = "\xE9\x95\x95\xE5\xA0\x83";
const std::u16string kUtf16 = u"\u9555\u5803";

TEST(CodePage, GbkOnlyCharactersRoundTrip)
{
    EXPECT_EQ(kGbk, std::string("镕堃"));  // narrow literals are compiled to GBK
    EXPECT_EQ(kUtf8, text::GbkToUtf8(kGbk));
    EXPECT_EQ(kGbk, text::Utf8ToGbk(kUtf8));
    EXPECT_EQ(kUtf16, text::GbkToUtf16(kGbk));
    EXPECT_EQ(kGbk, text::Utf16ToGbk(kUtf16));
    EXPECT_EQ(kGbk, text::Utf8ToGbk(text::GbkToUtf8(kGbk)));
    EXPECT_EQ("a" + kGbk + "b", text::Utf16ToGbk(u"a\u9555\u5803b"));
}

TEST(CodePage, BadInputIsReplacedNotFatal)
{
    EXPECT_EQ("a\xEF\xBF\xBD", text::GbkToUtf8(std::string("a\x81")));  // a lone lead byte
    EXPECT_EQ(u"a\uFFFD", text::GbkToUtf16(std::string("a\x81")));
    EXPECT_EQ("x?y", text::Utf8ToGbk(std::string("x\xF0\x9F\x98\x80y")));  // not in GBK
    EXPECT_EQ("x?", text::Utf8ToGbk(std::string("x\xC3")));  // cut short at the end
    EXPECT_EQ("x?y", text::Utf8ToGbk(std::string("x\xC3y")));  // a broken lead byte loses nothing after it
    EXPECT_EQ("?", text::Utf16ToGbk(std::u16string(1, static_cast<char16_t>(0xD800))));
    EXPECT_EQ("", text::GbkToUtf8(std::string()));
    // Embedded NULs pass through.
    EXPECT_EQ(std::string("a\0b", 3), text::GbkToUtf8(std::string("a\0b", 3)));
}

// iconv converting all it can in one call, each byte it refuses (or finds cut short) as U+FFFD
// and read on from the next: what the decoders are held to.
std::u16string ByIconv(const char* from, const std::string& in)
{
    iconv_t cd = iconv_open("UTF-16LE", from);
    EXPECT_NE(reinterpret_cast<iconv_t>(-1), cd);
    std::u16string out;
    std::vector<char> buf(in.size() * 4 + 16);
    char* src = const_cast<char*>(in.data());
    size_t left = in.size();
    while (left > 0) {
        char* dst = buf.data();
        size_t room = buf.size();
        const size_t r = iconv(cd, &src, &left, &dst, &room);
        for (const char* p = buf.data(); p < dst; p += 2)
            out += static_cast<char16_t>(static_cast<unsigned char>(p[0]) | static_cast<unsigned char>(p[1]) << 8);
        if (r != static_cast<size_t>(-1)) break;
        out += u'\uFFFD';
        ++src, --left;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    return out;
}

std::string Utf8Of(const std::u16string& s) { return text::Utf16ToUtf8(s.data(), s.size()); }

// Every two-byte code and every four-byte code of the BMP, the planes' range and the codes
// beyond it, each cut short, and random bytes where lead, trail and digit bytes are common:
// GBK decodes as iconv does, to UTF-16 and UTF-8 alike.
TEST(CodePage, GbkDecodesAsIconv)
{
    std::string all;
    for (int lead = 0x80; lead <= 0xFF; ++lead)
        for (int trail = 0x00; trail <= 0xFF; ++trail) all += {static_cast<char>(lead), static_cast<char>(trail), 'a'};
    for (unsigned k = 0; k < 39420 + 200; ++k)
        all += {static_cast<char>(0x81 + k / 12600), static_cast<char>(0x30 + k / 1260 % 10),
                static_cast<char>(0x81 + k / 10 % 126), static_cast<char>(0x30 + k % 10)};
    for (unsigned k = 189000 - 50; k < 189000 + 0x100000 + 5000; k += 97)
        all += {static_cast<char>(0x81 + k / 12600), static_cast<char>(0x30 + k / 1260 % 10),
                static_cast<char>(0x81 + k / 10 % 126), static_cast<char>(0x30 + k % 10)};
    std::vector<std::string> cases = {all, "\x81", "\x81\x30", "\x81\x30\x81", "a\x90\x30\x81\x30", "\x80\xFF\xFE"};
    std::mt19937 random(7);
    const unsigned char common[] = {0x00, 0x30, 0x39, 0x3A, 0x40, 0x41, 0x7E, 0x7F, 0x80, 0x81, 0x84, 0x90, 0xA1, 0xE3, 0xFE, 0xFF};
    for (int n = 0; n < 2000; ++n) {
        std::string s(random() % 40, '\0');
        for (auto& c : s) c = static_cast<char>(random() % 2 ? common[random() % sizeof common] : random() % 256);
        cases.push_back(s);
    }
    for (const std::string& s : cases) {
        const std::u16string want = ByIconv("GB18030", s);
        ASSERT_EQ(want, text::GbkToUtf16(s)) << s.size() << " bytes";
        ASSERT_EQ(Utf8Of(want), text::GbkToUtf8(s));
    }
}

// UTF-8 edge cases (overlong forms, surrogates, the last code, noncharacters, a byte order
// mark, sequences cut short or broken in the middle) and random bytes decode as iconv does.
TEST(CodePage, Utf8DecodesAsIconv)
{
    std::vector<std::string> cases = {
        "\xC0\x80", "\xC1\xBF", "\xC2\x80", "\xDF\xBF", "\xE0\x9F\xBF", "\xE0\xA0\x80", "\xED\x9F\xBF",
        "\xED\xA0\x80", "\xED\xBF\xBF", "\xEE\x80\x80", "\xEF\xBF\xBE", "\xEF\xBF\xBF", "\xEF\xBB\xBF" "a",
        "\xF0\x8F\xBF\xBF", "\xF0\x90\x80\x80", "\xF4\x8F\xBF\xBF", "\xF4\x90\x80\x80", "\xF5\x80\x80\x80",
        "\xF8\x88\x80\x80\x80", "\xFC\x84\x80\x80\x80\x80", "\xFE", "\xFF", "\xE6\xB1", "\xE6\xB1\x41",
        "\xE6\x41\x89", "\x80\xBF", "a\xF0\x9F\x98", u8"汉字文本框", "\xBA\xBA\xD7\xD6"};
    std::mt19937 random(11);
    for (int n = 0; n < 20000; ++n) {
        std::string s(random() % 24, '\0');
        for (auto& c : s) c = static_cast<char>(random() % 3 ? 0x80 + random() % 128 : random() % 256);
        cases.push_back(s);
    }
    for (const std::string& s : cases) ASSERT_EQ(ByIconv("UTF-8", s), text::Utf8ToUtf16(s)) << s.size() << " bytes";
}

TEST(CodePage, CaseFoldingLeavesTrailBytesAlone)
{
    // [81 41]..[81 5A] are characters whose trail byte is an upper-case letter.
    for (int trail = 0x41; trail <= 0x5A; ++trail) {
        std::string s = std::string("\x81") + static_cast<char>(trail) + "Q";
        std::string lower = s;
        text::MakeLower(lower);
        EXPECT_EQ(std::string("\x81") + static_cast<char>(trail) + "q", lower);
    }
    std::string upper = "\x81\x61" "a";
    text::MakeUpper(upper);
    EXPECT_EQ("\x81\x61" "A", upper);
    std::string tail = "A\x81";  // a lead byte at the end stands alone
    text::MakeLower(tail);
    EXPECT_EQ("a\x81", tail);
}

int NoCase(const std::string& a, const std::string& b)
{
    return text::CompareNoCase(a.data(), a.size(), b.data(), b.size());
}

TEST(CodePage, CompareNoCase)
{
    EXPECT_EQ(0, NoCase("Zaventa.Button", "ZAVENTA.button"));
    EXPECT_EQ(0, NoCase(kGbk + "Ab", kGbk + "aB"));
    EXPECT_NE(0, NoCase("\x81\x41", "\x81\x61"));  // trail bytes compare exactly
    EXPECT_LT(NoCase("abc", "ABD"), 0);
    EXPECT_GT(NoCase("abcd", "ABC"), 0);
    EXPECT_LT(NoCase("", "a"), 0);
    EXPECT_GT(NoCase("\xE9\x46", "z"), 0);  // bytes compare unsigned
}

}  // namespace
