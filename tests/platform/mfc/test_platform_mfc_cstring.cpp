// CString over GBK bytes: searches never match a trail byte, extraction clamps as the
// platform does, Tokenize/Replace/Trim work by whole characters, and Format prints in the
// C locale with %I64d and the classic run-time's float digits.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/mfc/CString.h"
#include "tests/platform/win/german_locale.h"

namespace test_platform_mfc_cstring {

// "\xD5\x5C" is one GBK character whose trail byte is '\'.
const char kTrailBackslash[] = "\xD5\x5C";

TEST(CStringSearch, NeverMatchesAGbkTrailByte)
{
    CString s = CString("a") + kTrailBackslash + "\\b";  // a, [D5 5C], '\', b
    EXPECT_EQ(3, s.Find('\\'));
    EXPECT_EQ(3, s.Find('\\', 2));  // starting on the trail byte skips that character
    EXPECT_EQ(3, s.ReverseFind('\\'));
    EXPECT_EQ(3, s.Find("\\"));
    EXPECT_EQ(3, s.FindOneOf("/\\"));
    EXPECT_EQ(1, s.Find(kTrailBackslash));

    CString only(kTrailBackslash);
    EXPECT_EQ(-1, only.Find('\\'));
    EXPECT_EQ(-1, only.ReverseFind('\\'));
    EXPECT_EQ(-1, only.FindOneOf("\\"));
    EXPECT_EQ(-1, only.Find("\\"));
    EXPECT_EQ(0, only.Replace('\\', '/'));
    EXPECT_EQ(0, only.Remove('\\'));
    EXPECT_EQ(CString(kTrailBackslash), only);

    CString path = CString("C:\\") + kTrailBackslash + "\\x.txt";
    EXPECT_EQ(2, path.Replace('\\', '/'));
    EXPECT_EQ(CString("C:/") + kTrailBackslash + "/x.txt", path);
    EXPECT_EQ(-1, CString("abc").Find('a', 5));
    EXPECT_EQ(-1, CString("abc").Find("c", 4));
}

TEST(CStringExtract, ClampsLikeThePlatform)
{
    const CString s("abcdef");
    struct Case {
        CString got;
        const char* want;
    } cases[] = {
        {s.Mid(2), "cdef"},       {s.Mid(-1), "abcdef"},   {s.Mid(6), ""},
        {s.Mid(10), ""},          {s.Mid(2, 100), "cdef"}, {s.Mid(-2, 3), "abc"},
        {s.Mid(2, -1), ""},       {s.Mid(-2147483647 - 1), "abcdef"},
        {s.Left(2), "ab"},        {s.Left(-1), ""},        {s.Left(100), "abcdef"},
        {s.Right(2), "ef"},       {s.Right(-1), ""},       {s.Right(100), "abcdef"},
        {s.SpanIncluding("abx"), "ab"}, {s.SpanExcluding("dc"), "ab"},
    };
    for (const Case& c : cases) EXPECT_EQ(CString(c.want), c.got);
}

TEST(CStringTokenize, SkipsDelimitersAndEnds)
{
    CString s("  a,b;;c ");
    int pos = 0;
    EXPECT_EQ(CString("a"), s.Tokenize(",; ", pos));
    EXPECT_EQ(CString("b"), s.Tokenize(",; ", pos));
    EXPECT_EQ(CString("c"), s.Tokenize(",; ", pos));
    EXPECT_EQ(CString(""), s.Tokenize(",; ", pos));
    EXPECT_EQ(-1, pos);

    // A trail byte never splits a token.
    CString g = CString(kTrailBackslash) + "\\x";
    pos = 0;
    EXPECT_EQ(CString(kTrailBackslash), g.Tokenize("\\", pos));
    EXPECT_EQ(CString("x"), g.Tokenize("\\", pos));
    EXPECT_EQ(CString(""), g.Tokenize("\\", pos));
    EXPECT_EQ(-1, pos);

    // With no delimiters the rest comes once, then the end.
    pos = 1;
    EXPECT_EQ(CString("bc"), CString("abc").Tokenize("", pos));
    EXPECT_EQ(CString(""), CString("abc").Tokenize("", pos));
    EXPECT_EQ(-1, pos);
}

TEST(CStringEdit, ReplaceRemoveInsertDelete)
{
    CString s("abcab");
    EXPECT_EQ(2, s.Replace("ab", "x"));
    EXPECT_EQ(CString("xcx"), s);
    EXPECT_EQ(2, s.Replace("x", ""));
    EXPECT_EQ(CString("c"), s);
    EXPECT_EQ(0, s.Replace("", "y"));
    EXPECT_EQ(0, s.Replace("zz", "y"));
    CString t("aaa");
    EXPECT_EQ(1, t.Replace("aa", "a"));  // no overlapping matches
    EXPECT_EQ(CString("aa"), t);
    // A match must start on a character: "\x5C\x41" inside [D5 5C] 'A' is not one.
    CString g = CString(kTrailBackslash) + "A";
    EXPECT_EQ(0, g.Replace("\\A", "-"));

    CString u("hello");
    EXPECT_EQ(6, u.Insert(0, 'x'));
    EXPECT_EQ(10, u.Insert(100, "abcd"));
    EXPECT_EQ(CString("xhelloabcd"), u);
    EXPECT_EQ(7, u.Delete(1, 3));
    EXPECT_EQ(CString("xloabcd"), u);
    EXPECT_EQ(7, u.Delete(50, 2));
}

TEST(CStringTrim, BlanksAndSetsByWholeCharacters)
{
    CString s(" \t a b \r\n");
    EXPECT_EQ(CString("a b"), s.Trim());
    EXPECT_EQ(CString("axy"), CString("xyxaxy").TrimLeft("xy"));
    EXPECT_EQ(CString("xyxa"), CString("xyxaxy").TrimRight("xy"));
    EXPECT_EQ(CString("a"), CString("--a--").Trim('-'));
    // The trailing character's trail byte is '\' but the character is not a blank or '\'.
    CString g = CString("ab") + kTrailBackslash;
    EXPECT_EQ(CString("ab") + kTrailBackslash, CString(g).TrimRight("\\"));
    EXPECT_EQ(CString("ab") + kTrailBackslash, CString(g).TrimRight('\\'));
    // A double-byte character whose first byte is in the set is not cut at the front.
    CString lead = CString(kTrailBackslash) + "x";
    EXPECT_EQ(lead, CString(lead).TrimLeft("\xD5"));
}

TEST(CStringFormat, SixtyFourBitAndFloatsInTheCLocale)
{
    CString s;
    s.Format("%I64d|%I64d|%I64u|%I64u", static_cast<__int64>(INT64_MIN), static_cast<__int64>(INT64_MAX),
             static_cast<ULONGLONG>(UINT64_MAX), static_cast<ULONGLONG>(0));
    EXPECT_EQ(CString("-9223372036854775808|9223372036854775807|18446744073709551615|0"), s);
    s.Format("%.15lf", 1.0 / 3);
    EXPECT_EQ(CString("0.333333333333333"), s);
    s.Format("%.15lf", 123.456);
    EXPECT_EQ(CString("123.456000000000000"), s);
    s.Format("%d:%s:%lu", -3, "x", static_cast<DWORD>(4000000000u));
    EXPECT_EQ(CString("-3:x:4000000000"), s);
    s.AppendFormat("+%c", 'z');
    EXPECT_EQ(CString("-3:x:4000000000+z"), s);
    CString big;
    big.Format("%s%s", std::string(200, 'a').c_str(), std::string(200, 'b').c_str());
    EXPECT_EQ(400, big.GetLength());

    GermanLocale german;
    ZV_REQUIRE_GERMAN_LOCALE(german);
    s.Format("%.15lf %.2f", 1.0 / 3, 2.5);
    EXPECT_EQ(CString("0.333333333333333 2.50"), s);
}

TEST(CStringCase, FoldsOnlySingleByteLetters)
{
    // [81 41] is one GBK character whose trail byte is 'A'.
    CString s("\x81\x41" "AB");
    EXPECT_EQ(CString("\x81\x41" "ab"), CString(s).MakeLower());
    EXPECT_EQ(CString("\x81\x61" "AB"), CString("\x81\x61" "ab").MakeUpper());
    EXPECT_EQ(0, CString("Zaventa.Button").CompareNoCase("zaventa.BUTTON"));
    EXPECT_NE(0, CString("\x81\x41").CompareNoCase("\x81\x61"));
    EXPECT_LT(CString("abc").CompareNoCase("ABD"), 0);
    EXPECT_GT(CString("abc").Compare("ABC"), 0);
    EXPECT_EQ(CString("\xD6\xD0" "ba"), CString("ab" "\xD6\xD0").MakeReverse());
}

TEST(CStringBuffer, GetBufferAndReleaseBuffer)
{
    CString s("ab");
    char* p = s.GetBuffer(10);
    std::strcpy(p, "hello");
    s.ReleaseBuffer();
    EXPECT_EQ(CString("hello"), s);
    p = s.GetBufferSetLength(3);
    p[2] = 'X';
    s.ReleaseBuffer(3);
    EXPECT_EQ(CString("heX"), s);
}

}  // namespace test_platform_mfc_cstring
