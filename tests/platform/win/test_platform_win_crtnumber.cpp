// Number text by the classic C run-time's rules in the C locale: decimal-only strtod,
// integer parsing that wraps, and printf with the platform's argument sizes, whatever
// locale the process is in.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/win/crtnumber.h"
#include "tests/platform/win/german_locale.h"

namespace test_platform_win_crtnumber {

// One input with its expected result. The count includes leading blanks and the sign; 0 means that
// no number was found and the end pointer stays at the start of the text.
struct StrtodCase {
    const char* text;
    double value;
    int used;  // characters consumed
};

TEST(CrtStrtod, ReadsDecimalNotationOnly)
{
    // An exponent counts only when digits follow, so "1e+" gives 1 and uses one character. The
    // letter d works like e: "1d2" is 100. Hexadecimal, inf and nan are not read, so "0x1A" stops
    // after its first 0.
    const StrtodCase cases[] = {
        {"2", 2.0, 1},          {".5", 0.5, 2},        {"1e-3", 0.001, 4},
        {"+5", 5.0, 2},         {"  -1.25xyz", -1.25, 7}, {"1.", 1.0, 2},
        {"1e", 1.0, 1},         {"1e+", 1.0, 1},       {"1.5E+2", 150.0, 6},
        {"1d2", 100.0, 3},      {"2D-1", 0.2, 4},      {"0x1A", 0.0, 1},
        {"inf", 0.0, 0},        {"nan", 0.0, 0},       {"-.e5", 0.0, 0},
        {"", 0.0, 0},           {"   ", 0.0, 0},       {"1,5", 1.0, 1},
        {"\t\n3", 3.0, 3},      {"- 3", 0.0, 0},       {"00012.50", 12.5, 8},
    };
    for (const StrtodCase& c : cases) {
        char* end = nullptr;
        double v = CrtStrtod(c.text, &end);
        EXPECT_DOUBLE_EQ(c.value, v) << '"' << c.text << '"';
        EXPECT_EQ(c.used, end - c.text) << '"' << c.text << '"';
        // CrtAtof must give the same value for each text, though it cannot tell "no number" from a
        // real 0.
        EXPECT_DOUBLE_EQ(c.value, CrtAtof(c.text)) << '"' << c.text << '"';
    }
    EXPECT_EQ(0.0, CrtAtof(nullptr));
}

TEST(CrtStrtod, OutOfRangeGivesHugeValAndErange)
{
    // A successful call need not reset errno, so it is cleared first; otherwise an old ERANGE
    // could pass the check.
    errno = 0;
    EXPECT_EQ(HUGE_VAL, CrtStrtod("1e999", nullptr));
    EXPECT_EQ(ERANGE, errno);
    EXPECT_EQ(-HUGE_VAL, CrtAtof("-1e999"));
    // Correct rounding of a long mantissa.
    EXPECT_EQ(0.1, CrtAtof("0.1000000000000000055511151231257827"));
}

TEST(CrtAtoi, WrapsInsteadOfSaturating)
{
    // Values are kept modulo 2 to the 32nd and read as signed. 99999999999 is 23 * 4294967296 +
    // 1215752191, so 1215752191 remains; 2147483648 turns into INT_MIN, and -2147483649 into
    // INT_MAX.
    struct Case {
        const char* text;
        int value;
    } cases[] = {
        {"42", 42},
        {"  -17abc", -17},
        {"+8", 8},
        {"", 0},
        {"abc", 0},
        {"- 5", 0},
        {"\t\v\f\r\n 12", 12},
        {"2147483647", INT_MAX},
        {"2147483648", INT_MIN},
        {"-2147483648", INT_MIN},
        {"-2147483649", INT_MAX},
        {"4294967295", -1},
        {"4294967296", 0},
        {"99999999999", 1215752191},
        {"12.9", 12},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.value, CrtAtoi(c.text)) << '"' << c.text << '"';
        // CrtAtol must wrap at 32 bits as well, since the platform's long has that size even where
        // the compiler's is 64 bits wide.
        EXPECT_EQ(c.value, CrtAtol(c.text)) << '"' << c.text << '"';
    }
    EXPECT_EQ(4294967295u, static_cast<unsigned>(CrtAtoi("4294967295")));  // a UINT round-trips
    EXPECT_EQ(0, CrtAtoi(nullptr));
}

TEST(CrtAtoi64, WrapsModulo2To64)
{
    EXPECT_EQ(INT64_MAX, CrtAtoi64("9223372036854775807"));
    // One above INT64_MAX wraps to INT64_MIN, 2 to the 64th minus 1 reads as -1, and 2 to the 64th
    // itself as 0.
    EXPECT_EQ(INT64_MIN, CrtAtoi64("9223372036854775808"));
    EXPECT_EQ(INT64_MIN, CrtAtoi64("-9223372036854775808"));
    EXPECT_EQ(-1, CrtAtoi64("18446744073709551615"));
    EXPECT_EQ(0, CrtAtoi64("18446744073709551616"));
    EXPECT_EQ(-123456789012LL, CrtAtoi64("  -123456789012;"));
}

TEST(CrtFormat, UsesThePlatformArgumentSizes)
{
    EXPECT_EQ("-9223372036854775808", CrtFormat("%I64d", static_cast<__int64>(INT64_MIN)));
    EXPECT_EQ("9223372036854775807", CrtFormat("%I64d", static_cast<__int64>(INT64_MAX)));
    EXPECT_EQ("18446744073709551615", CrtFormat("%I64u", static_cast<ULONGLONG>(UINT64_MAX)));
    EXPECT_EQ("ffffffffffffffff", CrtFormat("%I64x", static_cast<ULONGLONG>(UINT64_MAX)));
    EXPECT_EQ("[   -5]", CrtFormat("[%5I64d]", static_cast<__int64>(-5)));
    // The l length means 32 bits here, so the arguments are cast to LONG and DWORD rather than
    // passed as the compiler's long.
    EXPECT_EQ("7 -1", CrtFormat("%I32d %ld", 7, static_cast<LONG>(-1)));
    EXPECT_EQ("4294967295 ffffffff", CrtFormat("%lu %lx", static_cast<DWORD>(0xFFFFFFFFu),
                                               static_cast<DWORD>(0xFFFFFFFFu)));
    EXPECT_EQ("-1 5", CrtFormat("%lld %Id", -1LL, static_cast<INT_PTR>(5)));
    EXPECT_EQ("0.333333333333333 1.50 100%", CrtFormat("%.15lf %.2f %d%%", 1.0 / 3, 1.5, 100));
    // A result of 301 characters must come back whole, without being cut at some fixed buffer
    // size.
    EXPECT_EQ(std::string(300, 'x') + "1", CrtFormat("%s%d", std::string(300, 'x').c_str(), 1));

    char small[4];
    // The return value is the full length of 6, although only three digits and the closing zero
    // fit into the 4 bytes.
    EXPECT_EQ(6, CrtSnprintf(small, sizeof small, "%I64d", static_cast<__int64>(123456)));
    EXPECT_STREQ("123", small);
}

// Conversions with no flags, width or precision, each with the text around it.
TEST(CrtFormat, BareConversionsKeepTheirLengthsAndText)
{
    // The text is already formatted when a row is built, because the rows differ in the number and
    // types of their arguments.
    struct Case {
        std::string text, expected;
    };
    // The short lengths cut the argument: 70000 - 65536 = 4464 for h, and for hh 200 reads as 200
    // - 256 = -56 while 300 leaves 44. A null string prints as "(null)".
    const Case cases[] = {
        {CrtFormat("%d|%i|%u", INT_MIN, -1, 0xFFFFFFFFu), "-2147483648|-1|4294967295"},
        {CrtFormat("%hd %hhd %hu %hhu", 70000, 200, 70000u, 300u), "4464 -56 4464 44"},
        {CrtFormat("%I64u|%llu|%d", static_cast<ULONGLONG>(UINT64_MAX), 0ULL, 0), "18446744073709551615|0|0"},
        {CrtFormat(u8"页面%s:第%d个对象%s", u8"甲乙", 12, ""), u8"页面甲乙:第12个对象"},
        {CrtFormat("[%s][%s]%%", "", static_cast<const char*>(nullptr)), "[][(null)]%"},
        {CrtFormat("no conversions"), "no conversions"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, c.text);
}

TEST(CrtFormat, FloatsFollowTheClassicRunTime)
{
    // Digits come from a string of 17 significant digits: 333.3 gives 333.30000000000001, and the
    // 15th decimal is a filled-in 0. Rounding then works on that string, so 2.5 becomes 3 and not
    // the even 2. With %1.3g, 999.5 rounds up to 1000, whose exponent 3 reaches the precision and
    // brings the form 1e+003.
    struct Case {
        const char* format;
        double value;
        const char* text;
    } cases[] = {
        // 17 significant digits, then zeros.
        {"%.15lf", 333.3, "333.300000000000010"},
        {"%.20f", 0.1, "0.10000000000000001000"},
        {"%.15lf", 1e20, "100000000000000000000.000000000000000"},
        {"%.15lf", 1.0, "1.000000000000000"},
        {"%.15lf", -0.5, "-0.500000000000000"},
        {"%.15lf", -1e-20, "-0.000000000000000"},
        // Ties round half up on the digit string.
        {"%.0f", 2.5, "3"},
        {"%.0f", 0.5, "1"},
        {"%.0f", -2.5, "-3"},
        {"%.0f", 0.49, "0"},
        {"%.1f", 2.25, "2.3"},
        {"%.2f", 0.125, "0.13"},
        {"%.2f", 9.999, "10.00"},
        {"%.3f", 0.0005, "0.001"},
        {"%.3f", 0.0004, "0.000"},
        {"%f", 1e-320, "0.000000"},
        {"%f", 0.0, "0.000000"},
        // Three exponent digits.
        {"%e", 12345.678, "1.234568e+004"},
        {"%.2E", 0.000123, "1.23E-004"},
        {"%e", 0.0, "0.000000e+000"},
        {"%1.3g", 3.14159, "3.14"},
        {"%1.3g", 1000.0, "1e+003"},
        {"%1.3g", 1.125, "1.13"},
        {"%1.3g", 999.5, "1e+003"},
        {"%g", 0.0001, "0.0001"},
        {"%g", 0.00001, "1e-005"},
        {"%g", 100000.0, "100000"},
        {"%g", 1e6, "1e+006"},
        {"%g", 0.0, "0"},
        {"%G", 1.5e-10, "1.5E-010"},
        // Flags and width.
        {"%#.0f", 3.0, "3."},
        {"%+.1f", 1.0, "+1.0"},
        {"% .1f", 1.5, " 1.5"},
        {"%08.2f", -1.5, "-0001.50"},
        {"[%-8.1f]", 1.5, "[1.5     ]"},
        {"[%8.1f]", 1.5, "[     1.5]"},
        {"%#g", 2.0, "2.00000"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.text, CrtFormat(c.format, c.value)) << c.format << " " << c.value;
    // Each star takes an int before the value, first the width 6 and then the precision 2.
    EXPECT_EQ("[  2.50]", CrtFormat("[%*.*f]", 6, 2, 2.5));
    EXPECT_EQ("inf -inf", CrtFormat("%f %f", HUGE_VAL, -HUGE_VAL));
}

TEST(CrtFormat, OtherConversions)
{
    EXPECT_EQ("[ab   ][  abc][a]", CrtFormat("[%-5s][%5s][%.1s]", "ab", "abc", "abc"));
    EXPECT_EQ("(null)", CrtFormat("%s", static_cast<const char*>(nullptr)));
    EXPECT_EQ("x  y", CrtFormat("%c%3c", 'x', 'y'));
    EXPECT_EQ("0x1f 0X1F 017 0042", CrtFormat("%#x %#X %#o %04d", 31u, 31u, 15u, 42));
    // The closing 0 ends the wide string. The second character becomes the two bytes E9 46, so the
    // result is three bytes long.
    const WCHAR wide[] = {'W', 0x9555, 0};
    EXPECT_EQ(std::string("W\xE9\x46"), CrtFormat("%S", wide));  // U+9555 in GBK
    int stored = 5;
    // %n prints nothing and leaves its target alone: stored keeps its 5, although one character
    // had been written by then.
    EXPECT_EQ("ab", CrtFormat("a%nb", &stored));
    EXPECT_EQ(5, stored);
    // An unknown conversion is copied to the output as it stands, percent sign included.
    EXPECT_EQ("%y", CrtFormat("%y"));
}

TEST(CrtNumber, IgnoresTheProcessLocale)
{
    // The destructor sets the "C" locale again when the test ends, also after a skip or a failed
    // ASSERT, so later tests do not run with a decimal comma.
    GermanLocale german;
    // The macro leaves the test through GTEST_SKIP, so it has to stand in the test body itself and
    // before the first check.
    ZV_REQUIRE_GERMAN_LOCALE(german);
    ASSERT_EQ(1.5, std::strtod("1,5", nullptr));  // the locale is really in force
    EXPECT_EQ(1.5, CrtAtof("1.5"));
    // The comma ends the number even though the process locale would accept it, which leaves 1.
    EXPECT_EQ(1.0, CrtAtof("1,5"));
    EXPECT_EQ("1.500000 0.333333333333333", CrtFormat("%f %.15lf", 1.5, 1.0 / 3));
    char buffer[16];
    // The output must have a decimal point, and the tie 2.25 still rounds up to 2.3.
    CrtSnprintf(buffer, sizeof buffer, "%.1f", 2.25);
    EXPECT_STREQ("2.3", buffer);
}

}  // namespace test_platform_win_crtnumber
