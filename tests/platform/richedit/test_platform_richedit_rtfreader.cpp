// The RTF reader as EM_STREAMIN uses it: text, code-page and Unicode escapes, fonts,
// sizes, effects, colours and paragraphs; damaged documents read as far as they go.
#include <gtest/gtest.h>

#include "tests/platform/richedit/fakehost.h"

namespace test_platform_richedit_rtfreader {

COLORREF Color(const CHARFORMAT2W& cf) { return (cf.dwEffects & CFE_AUTOCOLOR) ? CLR_INVALID : cf.crTextColor; }

std::string Face(const CHARFORMAT2W& cf)
{
    std::u16string u;
    for (int i = 0; i < LF_FACESIZE && cf.szFaceName[i]; ++i) u.push_back(cf.szFaceName[i]);
    return text::Utf16ToGbk(u);
}

TEST(RtfReader, BytesNoCodePageClaimsAreInTheDefaultFontsCharacterSet)
{
    // The host's default font is GB2312 (the literals are compiled to GBK).
    FakeHost host;
    Services s(&host);
    const std::pair<std::string, std::string> cases[] = {
        {"{\\rtf1 正文}", u8"正文"},
        {"{\\rtf1 \\'d5\\'fd\\'ce\\'c4}", u8"正文"},
        {"{\\rtf1{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\\f0 \\'e9}", u8"é"},  // a font says otherwise
        {"{\\rtf1\\ansi \\'e9}", u8"é"},                                          // so does the document
    };
    for (const auto& [rtf, want] : cases) {
        s.Stream(rtf, SF_RTF);
        EXPECT_EQ(s.Text(), want) << rtf;
    }
}

TEST(RtfReader, BoldColourAndGbkEscapesGiveTextAndFormats)
{
    FakeHost host;
    Services s(&host);
    // The dialect a Chinese word processor writes: code page 936, a GBK font name, \'hh pairs.
    const std::string rtf =
        "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}"
        "{\\f1\\fswiss\\fcharset0 Arial;}}"
        "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
        "\\pard\\f0\\fs24 A{\\b B}\\cf1 \\'d6\\'d0\\cf0\\par"
        "\\qc\\f1\\fs40\\cf2\\i x\\u8364?y\\par}";
    EXPECT_EQ(s.Stream(rtf, SF_RTF), 8);  // "AB中", a paragraph mark, "x€y" and another
    EXPECT_EQ(s.Text(), std::string(u8"AB中\rx€y\r"));

    const CHARFORMAT2W a = s.Format(0, 1);
    EXPECT_FALSE(a.dwEffects & CFE_BOLD);
    EXPECT_EQ(a.yHeight, 240);
    EXPECT_EQ(Face(a), "宋体");
    EXPECT_EQ(a.bCharSet, 134);
    const CHARFORMAT2W b = s.Format(1, 2);
    EXPECT_TRUE(b.dwEffects & CFE_BOLD);
    EXPECT_EQ(Color(b), CLR_INVALID);
    const CHARFORMAT2W zhong = s.Format(2, 3);
    EXPECT_FALSE(zhong.dwEffects & CFE_BOLD);
    EXPECT_EQ(Color(zhong), RGB(255, 0, 0));
    const CHARFORMAT2W x = s.Format(4, 7);
    EXPECT_TRUE(x.dwEffects & CFE_ITALIC);
    EXPECT_EQ(x.yHeight, 400);
    EXPECT_EQ(Face(x), "Arial");
    EXPECT_EQ(Color(x), RGB(0, 0, 255));
    EXPECT_TRUE(x.dwMask & CFM_COLOR);

    // A selection over differing runs leaves the differing attributes out of the mask.
    const CHARFORMAT2W mixed = s.Format(0, 3);
    EXPECT_FALSE(mixed.dwMask & CFM_BOLD);
    EXPECT_FALSE(mixed.dwMask & CFM_COLOR);
    EXPECT_TRUE(mixed.dwMask & CFM_SIZE);

    PARAFORMAT2 pf{};
    pf.cbSize = PARAFORMAT_SIZE;
    s.Select(0, 0);
    s.Send(EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf));
    EXPECT_EQ(pf.wAlignment, PFA_LEFT);
    s.Select(5, 5);
    s.Send(EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf));
    EXPECT_EQ(pf.wAlignment, PFA_CENTER);
}

TEST(RtfReader, DestinationsAndSpecialsTable)
{
    struct Case {
        const char* rtf;
        const char* text;  // UTF-8
    };
    const Case cases[] = {
        {"{\\rtf1 a{\\*\\unknown hidden}b}", "ab"},
        {"{\\rtf1 a{\\info{\\title t}}b{\\stylesheet{\\s1 x;}}c}", "abc"},
        {"{\\rtf1 a{\\field{\\*\\fldinst HYPERLINK x}{\\fldrslt shown}}b}", "ashownb"},
        {"{\\rtf1 {\\object{\\*\\objdata 0102}{\\result res}}}", "res"},
        {"{\\rtf1 {\\pict\\pngblip 89504e47}x}", "x"},
        {"{\\rtf1\\uc2 \\u20013\\'d6\\'d0z}", u8"中z"},
        {"{\\rtf1 \\u-3913?}", u8"\uF0B7"},
        {"{\\rtf1 a\\tab b\\line c\\~d\\{\\}\\\\}", "a\tb\vc\xC2\xA0" "d{}\\"},
        {"{\\rtf1 \\lquote q\\rquote\\emdash}", u8"‘q’—"},
        {"{\\rtf1 {\\fonttbl{\\f2\\fcharset136 \\'a4\\'a4;}}\\f2 \\'a4\\'a4}", u8"中"},
        {"{\\rtf1 {\\fonttbl{\\f0\\fcharset2 Symbol;}}\\f0 p}", u8"π"},
        {"{\\rtf1 a}trailing", "a"},
        // Binary data may hold braces and backslashes.
        {"{\\rtf1 a{\\pict\\bin6 }{\\x\x01}}b}", "ab"},
        {"{\\rtf1 a{\\*\\objdata\\bin3 {{{}b}", "ab"},
        {"{\\rtf1 a\\bin99999", "a"},
        // A \* inside a group passes over one unknown word, not the group.
        {"{\\rtf1 {\\fldrslt{\\ul\\*\\ulc0 link} text}}", "link text"},
        {"{\\rtf1 a{\\b x\\*\\unknown y}b}", "axyb"},
        // A font's own code page; the PC code page of the whole document.
        {"{\\rtf1\\ansi{\\fonttbl{\\f1\\cpg1251 Arial Cyr;}}\\f1 \\'c8\\'ec\\'ff}", u8"Имя"},
        {"{\\rtf1\\pc \\'82\\'e1}", u8"éß"},
        {"{\\rtf1\\mac \\'8e}", u8"é"},
        // Shape properties are no text.
        {"{\\rtf1 a{\\shp{\\sp{\\sn fFilled}{\\sv 0}}{\\shprslt r}}b}", "arb"},
        // Met inside a group, a destination word is only an unknown word.
        {"{\\rtf1\\ansi A \\sp B\\par C\\par}", "A B\rC\r"},
        {"{\\rtf1 a{\\b x\\sn y}b}", "axyb"},
        // A trail byte that is '{', '}' or '\\' belongs to its character.
        {"{\\rtf1 {\\fonttbl{\\f1\\fcharset128 MS Mincho;}}\\f1 \x83\\\x95{\x95}\x95\\x}", u8"ソ府扶表x"},
        {"{\\rtf1\\ansi\\ansicpg936 \xD5\xFD{\\b \xCE\xC4}}", u8"正文"},
    };
    for (const Case& c : cases) {
        FakeHost host;
        Services s(&host);
        s.Stream(c.rtf, SF_RTF);
        EXPECT_EQ(s.Text(), std::string(c.text)) << c.rtf;
    }
}

TEST(RtfReader, DamagedDocumentsNeverCrash)
{
    const std::string deep = "{\\rtf1 a" + std::string(100000, '{') + "deep" + std::string(10, '}');
    const std::string cases[] = {
        "{\\rtf1\\b bold",                                  // truncated group
        "{\\rtf1 \\fs99999999999999999999 x\\cf4294967296 y}",  // huge numbers
        "{\\rtf1 {\\colortbl;\\red999\\green-5;}\\cf1 z\\cf-7 w}",
        "{\\rtf1 \\'",                                      // cut escape
        "{\\rtf1 \\'zz\\'4",                                // bad hex
        "{\\rtf1 \\u",                                      // \u without a number
        "{\\rtf1 {\\fonttbl{\\f0 \\'b0",                     // cut font table
        "{\\rtf1 }}}}}}} after",
        "{\\rtf1 \\" + std::string(5000, 'a') + " x}",      // very long control word
        "{\\rtf1 \\f-2147483648 \\f99 \\ansicpg0 \\'b0\\'a1}",
        deep,
        "{\\rtf1 \xFF\xFE\x80 bytes}",
    };
    for (const std::string& rtf : cases) {
        FakeHost host;
        Services s(&host);
        s.Stream(rtf, SF_RTF);
        (void)s.Text();
    }
    FakeHost host;
    Services s(&host);
    s.Stream(deep, SF_RTF);
    EXPECT_EQ(s.Text(), "a");  // groups past the depth limit are skipped
    s.Stream("{\\rtf1\\b bold", SF_RTF);
    EXPECT_EQ(s.Text(), "bold");
    EXPECT_TRUE(s.Format(0, 4).dwEffects & CFE_BOLD);
    s.Stream("{\\rtf1 \\fs99999999999 x}", SF_RTF);
    EXPECT_EQ(s.Format(0, 1).yHeight, 32760);
}

TEST(RtfReader, PlainTextStreamsAndNonRtf)
{
    FakeHost host;
    Services s(&host);
    EXPECT_EQ(s.Stream("中文\r\nline", SF_TEXT), 7);
    EXPECT_EQ(s.Text(), std::string(u8"中文\rline"));
    // RTF asked for but not given: the bytes are plain text.
    s.Stream("not rtf", SF_RTF);
    EXPECT_EQ(s.Text(), "not rtf");
    // The maximum length cuts what is read.
    host.maxLength = 5;
    s.Stream("{\\rtf1 abcdefgh}", SF_RTF);
    EXPECT_EQ(s.Text(), "abcde");
    // Into the selection.
    host.maxLength = 100;
    s.Select(1, 3);
    s.Stream("XY", SF_TEXT | SFF_SELECTION);
    EXPECT_EQ(s.Text(), "aXYde");
}

}  // namespace test_platform_richedit_rtfreader
