// Code page 936: GBK <-> UTF-8/UTF-16 (GBK-only characters included), what bad input
// becomes, and case folding that leaves double-byte characters alone.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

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
