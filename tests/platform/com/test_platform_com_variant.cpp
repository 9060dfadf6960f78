// VARIANT conversions follow the automation rules in the C locale: integers round half
// to even, out-of-range values fail with DISP_E_OVERFLOW, text that is not a number with
// DISP_E_TYPEMISMATCH; and _variant_t's constructors and extractors map onto them.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cmath>
#include <limits>
#include <string>

#include "platform/com/variant_t.h"

namespace test_platform_com_variant {

_variant_t Text(const char16_t* s) { return _variant_t(s); }

// Sets the type tag and the matching union member directly, so a case can start from types the
// constructors do not pick by themselves. The value is cast to the member's width: -1 as VT_UI8
// becomes 18446744073709551615, and any nonzero value as VT_BOOL becomes VARIANT_TRUE, which is
// -1.
_variant_t Typed(VARTYPE vt, long long v)
{
    _variant_t out;
    out.vt = vt;
    switch (vt) {
    case VT_I1: out.cVal = static_cast<CHAR>(v); break;
    case VT_I2: out.iVal = static_cast<SHORT>(v); break;
    case VT_I4: out.lVal = static_cast<LONG>(v); break;
    case VT_INT: out.intVal = static_cast<INT>(v); break;
    case VT_I8: out.llVal = v; break;
    case VT_UI1: out.bVal = static_cast<BYTE>(v); break;
    case VT_UI2: out.uiVal = static_cast<USHORT>(v); break;
    case VT_UI4: out.ulVal = static_cast<ULONG>(v); break;
    case VT_UINT: out.uintVal = static_cast<UINT>(v); break;
    case VT_UI8: out.ullVal = static_cast<ULONGLONG>(v); break;
    case VT_BOOL: out.boolVal = v ? VARIANT_TRUE : VARIANT_FALSE; break;
    default: ADD_FAILURE() << "no integer type " << vt;
    }
    return out;
}

// VT_R4 rounds the value to float; any other type is stored as a double, so only types that read
// dblVal fit here.
_variant_t Real(double d, VARTYPE vt = VT_R8)
{
    _variant_t out;
    out.vt = vt;
    if (vt == VT_R4)
        out.fltVal = static_cast<float>(d);
    else
        out.dblVal = d;
    return out;
}

// The value of an integer-like variant, widened.
long double Value(const VARIANT& v)
{
    // Reads the member the type tag names. A long double with a 64-bit mantissa holds the whole
    // signed and unsigned 64-bit ranges exactly, which a double would not.
    switch (v.vt) {
    case VT_I1: return v.cVal;
    case VT_I2: return v.iVal;
    case VT_I4: return v.lVal;
    case VT_INT: return v.intVal;
    case VT_I8: return v.llVal;
    case VT_UI1: return v.bVal;
    case VT_UI2: return v.uiVal;
    case VT_UI4: return v.ulVal;
    case VT_UINT: return v.uintVal;
    case VT_UI8: return v.ullVal;
    case VT_BOOL: return v.boolVal;
    case VT_R4: return v.fltVal;
    case VT_R8: return v.dblVal;
    case VT_DATE: return v.date;
    // NaN is unequal to everything, itself included, so an unexpected result type fails the
    // comparison instead of matching by chance.
    default: return std::numeric_limits<long double>::quiet_NaN();
    }
}

// Keeps the low byte of each unit, which is right for ASCII text only. A null BSTR has length 0
// and gives an empty string.
std::string Narrow(BSTR s)
{
    std::string out;
    for (UINT i = 0; i < SysStringLen(s); ++i) out += static_cast<char>(s[i]);
    return out;
}

// One conversion and its outcome; value is not looked at when hr is a failure.
struct ToNumberCase {
    const char16_t* text;
    VARTYPE vt;
    HRESULT hr;
    long double value;
};

TEST(VariantChangeType, TextToNumbers)
{
    // The lower limit is written as -kI8Max - 1, since the magnitude 9223372036854775808 is itself
    // one above the upper limit.
    const long double kI8Max = 9223372036854775807.0L;
    // Integer types are tested with the last value that fits and the first that does not, such as
    // 255 and 256 for VT_UI1. For reals, too large a magnitude is an overflow, while 1e-400 is too
    // small and quietly becomes 0.
    const ToNumberCase cases[] = {
        {u"42", VT_I4, S_OK, 42},
        {u" -7 ", VT_INT, S_OK, -7},
        {u"+5", VT_I2, S_OK, 5},
        {u"1e3", VT_I4, S_OK, 1000},
        {u"2.5", VT_I4, S_OK, 2},    // half to even
        {u"3.5", VT_I4, S_OK, 4},
        {u"-2.5", VT_I4, S_OK, -2},
        {u"0.4999", VT_UI4, S_OK, 0},
        {u"2147483647", VT_I4, S_OK, 2147483647},
        {u"2147483648", VT_I4, DISP_E_OVERFLOW, 0},
        {u"-2147483648", VT_INT, S_OK, -2147483648.0L},
        {u"4294967295", VT_UI4, S_OK, 4294967295.0L},
        {u"4294967295", VT_UINT, S_OK, 4294967295.0L},
        {u"4294967296", VT_UI4, DISP_E_OVERFLOW, 0},
        {u"-1", VT_UI4, DISP_E_OVERFLOW, 0},
        {u"255", VT_UI1, S_OK, 255},
        {u"256", VT_UI1, DISP_E_OVERFLOW, 0},
        {u"-129", VT_I1, DISP_E_OVERFLOW, 0},
        {u"9223372036854775807", VT_I8, S_OK, kI8Max},
        {u"-9223372036854775808", VT_I8, S_OK, -kI8Max - 1},
        {u"9223372036854775808", VT_I8, DISP_E_OVERFLOW, 0},
        {u"18446744073709551615", VT_UI8, S_OK, 18446744073709551615.0L},
        {u"18446744073709551616", VT_UI8, DISP_E_OVERFLOW, 0},
        {u"1.5", VT_R8, S_OK, 1.5},
        {u".5", VT_R8, S_OK, 0.5},
        {u"1.", VT_R8, S_OK, 1.0},
        {u"-2.5E-3", VT_R8, S_OK, -0.0025},
        {u"1e400", VT_R8, DISP_E_OVERFLOW, 0},
        {u"-1e400", VT_R8, DISP_E_OVERFLOW, 0},
        {u"1e-400", VT_R8, S_OK, 0.0},
        {u"3.5e38", VT_R4, DISP_E_OVERFLOW, 0},
        {u"True", VT_BOOL, S_OK, VARIANT_TRUE},
        {u"false", VT_BOOL, S_OK, VARIANT_FALSE},
        {u"0", VT_BOOL, S_OK, VARIANT_FALSE},
        {u"5", VT_BOOL, S_OK, VARIANT_TRUE},
        // Not numbers in the C locale.
        {u"", VT_I4, DISP_E_TYPEMISMATCH, 0},
        {u"  ", VT_I4, DISP_E_TYPEMISMATCH, 0},
        {u"abc", VT_I4, DISP_E_TYPEMISMATCH, 0},
        {u"12abc", VT_I4, DISP_E_TYPEMISMATCH, 0},
        {u"1,5", VT_R8, DISP_E_TYPEMISMATCH, 0},
        {u"0x10", VT_I4, DISP_E_TYPEMISMATCH, 0},
        {u"1e", VT_R8, DISP_E_TYPEMISMATCH, 0},
        {u"--1", VT_I4, DISP_E_TYPEMISMATCH, 0},
        {u"\x4E00", VT_I4, DISP_E_TYPEMISMATCH, 0},
    };
    for (const ToNumberCase& c : cases) {
        // The temporary variant lives to the end of the statement, so its string is still valid
        // while Narrow reads it.
        SCOPED_TRACE(Narrow(Text(c.text).bstrVal) + " to vt " + std::to_string(c.vt));
        _variant_t src = Text(c.text);
        // A fresh target for each case: it starts as VT_EMPTY, which is how the failure branch can
        // tell that nothing was written.
        _variant_t dst;
        HRESULT hr = VariantChangeType(&dst, &src, 0, c.vt);
        EXPECT_EQ(hr, c.hr);
        if (c.hr == S_OK) {
            EXPECT_EQ(dst.vt, c.vt);
            // An exact comparison. The table's fractions are double literals, so -0.0025 widens to
            // the same value as the parsed double; with an L suffix it could differ in the last
            // bits.
            EXPECT_EQ(Value(dst), c.value);
        } else {
            EXPECT_EQ(dst.vt, VT_EMPTY);  // untouched on failure
        }
        EXPECT_EQ(src.vt, VT_BSTR);
    }
}

// The variant is held by value, so the table owns its inputs until the test ends.
struct ToTextCase {
    _variant_t value;
    const char* text;
};

TEST(VariantChangeType, ValuesToText)
{
    // A double gets 15 significant digits, so 1.0 / 3 ends after fifteen 3s. A float gets fewer:
    // widened to double, 0.1f would show its error as 0.100000001490116. Dates count days from
    // 1899-12-30 with the time as a fraction: 45356.25 is 2024-03-05 plus a quarter of a day,
    // 06:00:00. A whole day prints the date alone, and a fraction on day 0 the time alone.
    const ToTextCase cases[] = {
        {Typed(VT_I4, -5), "-5"},
        {Typed(VT_UI4, 4294967295LL), "4294967295"},
        {Typed(VT_I8, std::numeric_limits<long long>::min()), "-9223372036854775808"},
        {Typed(VT_UI8, -1), "18446744073709551615"},
        {Real(1.0 / 3), "0.333333333333333"},
        {Real(0.1), "0.1"},
        {Real(1.5), "1.5"},
        {Real(-0.0), "0"},
        {Real(1e20), "1E+20"},
        {Real(0.1, VT_R4), "0.1"},
        {Typed(VT_BOOL, 1), "-1"},
        {Typed(VT_BOOL, 0), "0"},
        {_variant_t(), ""},
        {_variant_t(45356.25, VT_DATE), "2024-03-05 06:00:00"},
        {_variant_t(0.5, VT_DATE), "12:00:00"},
        {_variant_t(0.0, VT_DATE), "1899-12-30"},
    };
    for (const ToTextCase& c : cases) {
        SCOPED_TRACE(c.text);
        _variant_t dst;
        ASSERT_EQ(VariantChangeType(&dst, &c.value, 0, VT_BSTR), S_OK);
        ASSERT_EQ(dst.vt, VT_BSTR);
        EXPECT_EQ(Narrow(dst.bstrVal), c.text);
    }
    _variant_t alpha;
    _variant_t yes = Typed(VT_BOOL, 1);
    // The flag asks for the word; without it the same value gave "-1" in the table above.
    ASSERT_EQ(VariantChangeType(&alpha, &yes, VARIANT_ALPHABOOL, VT_BSTR), S_OK);
    EXPECT_EQ(Narrow(alpha.bstrVal), "True");
}

// Like ToNumberCase, but with a typed source instead of text; result counts only when hr is S_OK.
struct NumberCase {
    _variant_t value;
    VARTYPE vt;
    HRESULT hr;
    long double result;
};

TEST(VariantChangeType, NumbersToNumbers)
{
    // Half to even holds for negative values too: -0.5 becomes 0. VARIANT_TRUE is -1, yet as
    // VT_UI1 it gives 255, while a plain -1 to an unsigned type overflows. NaN counts as out of
    // range, and an empty variant converts as 0.
    const NumberCase cases[] = {
        {Real(2.5), VT_I4, S_OK, 2},
        {Real(-0.5), VT_I4, S_OK, 0},
        {Real(1e10), VT_I4, DISP_E_OVERFLOW, 0},
        {Real(std::nan("")), VT_I4, DISP_E_OVERFLOW, 0},
        {Real(-1.0), VT_UI2, DISP_E_OVERFLOW, 0},
        {Typed(VT_I4, -1), VT_UI4, DISP_E_OVERFLOW, 0},
        {Typed(VT_UI4, 4294967295LL), VT_I4, DISP_E_OVERFLOW, 0},
        {Typed(VT_UI4, 4294967295LL), VT_I8, S_OK, 4294967295.0L},
        {Typed(VT_I4, 300), VT_UI1, DISP_E_OVERFLOW, 0},
        {Typed(VT_BOOL, 1), VT_I4, S_OK, -1},
        {Typed(VT_BOOL, 1), VT_UI1, S_OK, 255},
        {Typed(VT_I2, 7), VT_BOOL, S_OK, VARIANT_TRUE},
        {Typed(VT_I8, 3), VT_R8, S_OK, 3.0},
        {Real(1e300), VT_R4, DISP_E_OVERFLOW, 0},
        {_variant_t(), VT_I4, S_OK, 0},
        {Typed(VT_I4, 1), VT_CY, DISP_E_BADVARTYPE, 0},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE("from vt " + std::to_string(c.value.vt) + " to vt " + std::to_string(c.vt));
        _variant_t dst;
        EXPECT_EQ(VariantChangeType(&dst, &c.value, 0, c.vt), c.hr);
        if (c.hr == S_OK) {
            // Value picks the member by dst.vt, so a result of a type it does not know comes back
            // as NaN and fails here.
            EXPECT_EQ(Value(dst), c.result);
        }
    }
}

TEST(VariantChangeType, NullConvertsOnlyToNull)
{
    _variant_t null;
    // Set by hand because a default variant is VT_EMPTY, which is a different state: that one
    // converts to 0 or to empty text.
    null.vt = VT_NULL;
    _variant_t dst;
    EXPECT_EQ(VariantChangeType(&dst, &null, 0, VT_I4), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(VariantChangeType(&dst, &null, 0, VT_BSTR), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(VariantChangeType(&dst, &null, 0, VT_NULL), S_OK);
    EXPECT_EQ(dst.vt, VT_NULL);
}

TEST(VariantChangeType, DatesRoundTripThroughText)
{
    _variant_t text(u"2024-03-05 06:07:08");
    _variant_t date;
    ASSERT_EQ(VariantChangeType(&date, &text, 0, VT_DATE), S_OK);
    // The time is its seconds over the seconds of a day: 6 * 3600 + 7 * 60 + 8 = 22028, and 22028
    // / 86400 is about 0.25495. The tolerance of 1e-9 days is under a tenth of a millisecond.
    EXPECT_NEAR(date.date, 45356.0 + (6 * 3600 + 7 * 60 + 8) / 86400.0, 1e-9);
    _variant_t back;
    ASSERT_EQ(VariantChangeType(&back, &date, 0, VT_BSTR), S_OK);
    // The fraction is not exact in binary, so the seconds have to be rounded, not cut off, to be
    // sure of getting 08 back.
    EXPECT_EQ(Narrow(back.bstrVal), "2024-03-05 06:07:08");
    _variant_t before(u"1899-12-29 06:00:00");  // negative days keep a positive time
    ASSERT_EQ(VariantChangeType(&date, &before, 0, VT_DATE), S_OK);
    // The day is -1 and 06:00 is 0.25, counted away from zero: -1.25. Plain addition on a time
    // line would give -0.75.
    EXPECT_DOUBLE_EQ(date.date, -1.25);
    // Well formed, but February 2024 has 29 days, so the day has to be checked against its month.
    _variant_t bad(u"2024-02-30");
    EXPECT_EQ(VariantChangeType(&date, &bad, 0, VT_DATE), DISP_E_TYPEMISMATCH);
}

TEST(VariantChangeType, InPlaceReplacesTheOldValue)
{
    _variant_t v(u"123");
    // Source and target are one variant, so the text must be read before it is freed to make room
    // for the number.
    ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_I4), S_OK);
    EXPECT_EQ(v.vt, VT_I4);
    EXPECT_EQ(v.lVal, 123);
    _variant_t bad(u"x");
    EXPECT_EQ(VariantChangeType(&bad, &bad, 0, VT_I4), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(bad.vt, VT_BSTR);  // unchanged after a failure
}

// Sets a locale with a decimal comma: an installed one, or one compiled into the build tree.
bool SetCommaLocale()
{
    // setlocale returns null for a locale that is not installed, so the first spelling the system
    // knows wins. On success the whole process is left in that locale, and the caller has to set
    // it back.
    for (const char* n : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"})
        if (std::setlocale(LC_ALL, n)) return true;
    // Without a build tree to write to there is nothing more to try, and the caller skips its
    // test.
    const char* bin = std::getenv("ZV_BINARY_DIR");
    if (!bin) return false;
    std::string dir = std::string(bin) + "/test-locales";
    // A locale compiled by an earlier run is used again; localedef runs only when its directory is
    // not there.
    std::string cmd = "test -d '" + dir + "/de_DE.UTF-8' || { mkdir -p '" + dir +
                      "' && localedef -i de_DE -f UTF-8 '" + dir + "/de_DE.UTF-8' >/dev/null 2>&1; }";
    if (std::system(cmd.c_str()) != 0) return false;
    // glibc looks for locales in LOCPATH, so it must be set before the call below can find the
    // compiled one.
    setenv("LOCPATH", dir.c_str(), 1);
    return std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
}

TEST(VariantChangeType, DecimalCommaLocaleIsIgnored)
{
    if (!SetCommaLocale()) GTEST_SKIP() << "no locale with a decimal comma available";
    // Makes sure the comma is really in force; otherwise the checks below would pass without
    // showing anything.
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    _variant_t text(u"1.5");
    _variant_t d;
    EXPECT_EQ(VariantChangeType(&d, &text, 0, VT_R8), S_OK);
    EXPECT_EQ(d.dblVal, 1.5);
    _variant_t back;
    EXPECT_EQ(VariantChangeType(&back, &d, 0, VT_BSTR), S_OK);
    // The way back matters as much: a number printed through the C library's locale would come out
    // as "1,5".
    EXPECT_EQ(Narrow(back.bstrVal), "1.5");
    // The locale belongs to the process, so it is put back for the tests that follow.
    std::setlocale(LC_ALL, "C");
}

// An object that counts its references.
struct Counted : IUnknown {
    // The test makes the object on the stack, so Release only counts and does not delete; the 1
    // stands for the test's own hold on it.
    long refs = 1;
    HRESULT QueryInterface(REFIID iid, void** ppv) override
    {
        if (iid != IID_IUnknown) {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        *ppv = this;
        ++refs;
        return S_OK;
    }
    ULONG AddRef() override { return static_cast<ULONG>(++refs); }
    ULONG Release() override { return static_cast<ULONG>(--refs); }
};

TEST(Variant, CopyAndClearManageOwnedValues)
{
    Counted obj;
    {
        // The variant adds its own reference to the first one, giving 2.
        _variant_t a(static_cast<IUnknown*>(&obj));
        EXPECT_EQ(obj.refs, 2);
        _variant_t b = a;
        EXPECT_EQ(obj.refs, 3);
        VARIANT raw;
        // A plain VARIANT has no constructor or destructor: it needs VariantInit before
        // VariantCopy, which clears its target first, and VariantClear afterwards to give up the
        // reference.
        VariantInit(&raw);
        ASSERT_EQ(VariantCopy(&raw, &b), S_OK);
        EXPECT_EQ(obj.refs, 4);
        VariantClear(&raw);
        EXPECT_EQ(raw.vt, VT_EMPTY);
        EXPECT_EQ(obj.refs, 3);
        _variant_t dispatchFail;
        // Counted answers to IUnknown alone, so the query for a dispatch interface fails and is
        // reported as a type mismatch.
        EXPECT_EQ(VariantChangeType(&dispatchFail, &a, 0, VT_DISPATCH), DISP_E_TYPEMISMATCH);
        EXPECT_EQ(VariantChangeType(&dispatchFail, &a, 0, VT_I4), DISP_E_TYPEMISMATCH);
    }
    // a and b have gone out of scope and dropped their references, 3 back to 1.
    EXPECT_EQ(obj.refs, 1);

    _variant_t s(u"abc");
    _variant_t t = s;
    // Unlike _bstr_t, whose copies share one string, each variant has its own and frees it by
    // itself.
    EXPECT_NE(s.bstrVal, t.bstrVal);  // a deep copy
    EXPECT_EQ(Narrow(t.bstrVal), "abc");
}

TEST(VariantT, ConstructorsGiveTheOriginalPlatformTypes)
{
    // A plain int gives VT_INT; VT_I4 has to be asked for, although both are 32 bits wide.
    EXPECT_EQ(_variant_t(5).vt, VT_INT);
    EXPECT_EQ(_variant_t(5, VT_I4).vt, VT_I4);
    EXPECT_EQ(_variant_t(5u).vt, VT_UINT);
    _variant_t ul(4294967295u, VT_UI4);
    EXPECT_EQ(ul.vt, VT_UI4);
    EXPECT_EQ(ul.ulVal, 4294967295u);
    // long is 64 bits wide here, so the value survives the cast and the variant must be VT_I8; a
    // 32-bit type would cut it off.
    _variant_t big(static_cast<long>(-5000000000LL));
    EXPECT_EQ(big.vt, VT_I8);
    EXPECT_EQ(big.llVal, -5000000000LL);
    EXPECT_EQ(_variant_t(18446744073709551615ULL).vt, VT_UI8);
    EXPECT_EQ(_variant_t(0.5).vt, VT_R8);
    EXPECT_EQ(_variant_t(true).boolVal, VARIANT_TRUE);
    _variant_t gbk("\xD6\xD0");  // 中 in GBK
    ASSERT_EQ(gbk.vt, VT_BSTR);
    // The two GBK bytes become a single UTF-16 unit.
    EXPECT_EQ(SysStringLen(gbk.bstrVal), 1u);
    EXPECT_EQ(gbk.bstrVal[0], u'\x4E2D');
    // The type argument only chooses among types that suit an int; a real type is refused by an
    // exception, not converted.
    EXPECT_THROW(_variant_t(5, VT_R8), _com_error);
}

TEST(VariantT, ExtractorsConvertOrThrow)
{
    // The type cast to decides the conversion, with the same text rules as above. 4294967295 fits
    // the unsigned cast below but would overflow as int.
    EXPECT_EQ(static_cast<int>(_variant_t(u"12")), 12);
    EXPECT_EQ(static_cast<double>(_variant_t(u"0.25")), 0.25);
    EXPECT_EQ(static_cast<unsigned int>(_variant_t(u"4294967295")), 4294967295u);
    EXPECT_EQ(static_cast<long long>(_variant_t(u"-9000000000")), -9000000000LL);
    // Goes number to text to GBK; the _bstr_t temporary lives to the end of the statement, so the
    // char pointer is valid during the comparison.
    EXPECT_STREQ(static_cast<const char*>(static_cast<_bstr_t>(_variant_t(42))), "42");
    try {
        (void)static_cast<int>(_variant_t(u"12abc"));
        FAIL() << "no exception";
    } catch (const _com_error& e) {
        EXPECT_EQ(e.Error(), DISP_E_TYPEMISMATCH);
    }
    // The text is a proper number this time but above 2147483647, so the exception must carry the
    // overflow code and not the mismatch.
    try {
        (void)static_cast<int>(_variant_t(u"99999999999"));
        FAIL() << "no exception";
    } catch (const _com_error& e) {
        EXPECT_EQ(e.Error(), DISP_E_OVERFLOW);
    }
}

TEST(VariantT, MoveAndDetachHandOverOwnership)
{
    _variant_t a(u"text");
    // The address is kept to show that the move and Detach pass on this very string and do not
    // copy it.
    BSTR b = a.bstrVal;
    _variant_t moved(std::move(a));
    // The source must be left empty, or both variants would free the same string.
    EXPECT_EQ(a.vt, VT_EMPTY);
    EXPECT_EQ(moved.bstrVal, b);
    VARIANT raw = moved.Detach();
    EXPECT_EQ(moved.vt, VT_EMPTY);
    EXPECT_EQ(raw.bstrVal, b);
    // After Detach no _variant_t owns the string, so it has to be cleared by hand.
    VariantClear(&raw);
}

}  // namespace test_platform_com_variant
