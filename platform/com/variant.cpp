#include "platform/com/variant.h"

#include <charconv>
#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

// A value on its way between two variant types.
struct Num {
    enum Kind { Signed, Unsigned, Real } kind = Signed;
    int64_t s = 0;
    uint64_t u = 0;
    double d = 0.0;
    bool fromBool = false;  // VT_BOOL true becomes all ones in unsigned targets
};

constexpr double kMinDate = -657434.0;   // 0100-01-01
constexpr double kMaxDate = 2958465.99999;  // 9999-12-31 23:59:59

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// ASCII copy of a BSTR without surrounding blanks; false when a character is not ASCII.
bool AsciiTrimmed(BSTR s, std::string& out)
{
    out.clear();
    UINT n = SysStringLen(s);
    UINT b = 0, e = n;
    while (b < e && IsSpace(s[b])) ++b;
    while (e > b && IsSpace(s[e - 1])) --e;
    for (UINT i = b; i < e; ++i) {
        if (s[i] >= 0x80 || s[i] == 0) return false;
        out += static_cast<char>(s[i]);
    }
    return true;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Decimal text in the C locale: [sign] digits [. digits] [e [sign] digits].
HRESULT ParseNumber(BSTR s, Num& num)
{
    std::string t;
    if (!AsciiTrimmed(s, t) || t.empty()) return DISP_E_TYPEMISMATCH;
    size_t i = 0;
    bool negative = false;
    if (t[i] == '+' || t[i] == '-') negative = t[i++] == '-';
    size_t mantissaDigits = 0;
    bool integral = true;
    size_t start = i;
    while (i < t.size() && IsDigit(t[i])) ++i, ++mantissaDigits;
    if (i < t.size() && t[i] == '.') {
        integral = false;
        ++i;
        while (i < t.size() && IsDigit(t[i])) ++i, ++mantissaDigits;
    }
    if (mantissaDigits == 0) return DISP_E_TYPEMISMATCH;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        integral = false;
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        size_t expDigits = 0;
        while (i < t.size() && IsDigit(t[i])) ++i, ++expDigits;
        if (expDigits == 0) return DISP_E_TYPEMISMATCH;
    }
    if (i != t.size()) return DISP_E_TYPEMISMATCH;

    if (integral) {
        uint64_t magnitude = 0;
        bool big = false;
        for (size_t k = start; k < t.size(); ++k) {
            unsigned digit = static_cast<unsigned>(t[k] - '0');
            if (magnitude > (std::numeric_limits<uint64_t>::max() - digit) / 10) {
                big = true;
                break;
            }
            magnitude = magnitude * 10 + digit;
        }
        if (!big) {
            if (!negative) {
                num.kind = Num::Unsigned;
                num.u = magnitude;
                return S_OK;
            }
            if (magnitude <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + 1) {
                num.kind = Num::Signed;
                num.s = magnitude == static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + 1
                            ? std::numeric_limits<int64_t>::min()
                            : -static_cast<int64_t>(magnitude);
                return S_OK;
            }
        }
    }
    // from_chars takes no leading '+' and never looks at the locale.
    const char* first = t.data() + (t[0] == '+' ? 1 : 0);
    double d = 0.0;
    auto r = std::from_chars(first, t.data() + t.size(), d, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        // Underflow is a zero; overflow is out of every range. from_chars leaves d as it
        // was, so the C locale's strtod tells which.
        static locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
        double huge = strtod_l(t.c_str(), nullptr, cLocale);
        if (std::isinf(huge) || std::fabs(huge) > 1.0) return DISP_E_OVERFLOW;
        d = 0.0;
    } else if (r.ec != std::errc() || r.ptr != t.data() + t.size()) {
        return DISP_E_TYPEMISMATCH;
    }
    num.kind = Num::Real;
    num.d = d;
    return S_OK;
}

int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& y, unsigned& m, unsigned& d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<int>(yy + (m <= 2));
}

const int64_t kDateOrigin = DaysFromCivil(1899, 12, 30);

// "YYYY-MM-DD", "HH:MM:SS" or both; the date is left out on day 0, the time at midnight.
HRESULT FormatDate(DATE date, std::string& out)
{
    if (!(date >= kMinDate && date <= kMaxDate)) return DISP_E_OVERFLOW;
    double dayPart = std::trunc(date);
    double timePart = std::fabs(date - dayPart);
    int64_t seconds = static_cast<int64_t>(std::llround(timePart * 86400.0));
    int64_t day = static_cast<int64_t>(dayPart);
    if (seconds >= 86400) {
        seconds -= 86400;
        day += date < 0 ? -1 : 1;
    }
    int y;
    unsigned m, d;
    CivilFromDays(kDateOrigin + day, y, m, d);
    char buf[48];
    out.clear();
    if (day != 0 || seconds == 0) {
        std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", y, m, d);
        out += buf;
    }
    if (seconds != 0) {
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", static_cast<int>(seconds / 3600),
                      static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
        if (!out.empty()) out += ' ';
        out += buf;
    }
    return S_OK;
}

bool ReadInt(const std::string& t, size_t& i, size_t maxDigits, unsigned& value)
{
    size_t n = 0;
    value = 0;
    while (i < t.size() && IsDigit(t[i]) && n < maxDigits) {
        value = value * 10 + static_cast<unsigned>(t[i] - '0');
        ++i, ++n;
    }
    return n > 0;
}

bool ParseTime(const std::string& t, size_t& i, double& fraction)
{
    unsigned h, mi, s = 0;
    if (!ReadInt(t, i, 2, h) || i >= t.size() || t[i] != ':') return false;
    ++i;
    if (!ReadInt(t, i, 2, mi)) return false;
    if (i < t.size() && t[i] == ':') {
        ++i;
        if (!ReadInt(t, i, 2, s)) return false;
    }
    if (h > 23 || mi > 59 || s > 59) return false;
    fraction = (h * 3600.0 + mi * 60.0 + s) / 86400.0;
    return true;
}

// The forms FormatDate writes, with '/' or '-' in the date and ' ' or 'T' before the time.
HRESULT ParseDate(BSTR s, DATE& date)
{
    std::string t;
    if (!AsciiTrimmed(s, t) || t.empty()) return DISP_E_TYPEMISMATCH;
    size_t i = 0;
    double fraction = 0.0;
    size_t colon = t.find(':');
    size_t dash = t.find_first_of("-/");
    if (colon != std::string::npos && (dash == std::string::npos || colon < dash)) {
        if (!ParseTime(t, i, fraction) || i != t.size()) return DISP_E_TYPEMISMATCH;
        date = fraction;
        return S_OK;
    }
    unsigned y, m, d;
    if (!ReadInt(t, i, 4, y) || i >= t.size() || (t[i] != '-' && t[i] != '/')) return DISP_E_TYPEMISMATCH;
    char sep = t[i++];
    if (!ReadInt(t, i, 2, m) || i >= t.size() || t[i] != sep) return DISP_E_TYPEMISMATCH;
    ++i;
    if (!ReadInt(t, i, 2, d)) return DISP_E_TYPEMISMATCH;
    if (i < t.size()) {
        if (t[i] != ' ' && t[i] != 'T') return DISP_E_TYPEMISMATCH;
        while (i < t.size() && (t[i] == ' ' || t[i] == 'T')) ++i;
        if (!ParseTime(t, i, fraction) || i != t.size()) return DISP_E_TYPEMISMATCH;
    }
    if (y < 100 || y > 9999 || m < 1 || m > 12 || d < 1) return DISP_E_TYPEMISMATCH;
    static const unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (d > kDays[m - 1] + (m == 2 && leap ? 1u : 0u)) return DISP_E_TYPEMISMATCH;
    int64_t day = DaysFromCivil(y, m, d) - kDateOrigin;
    date = day >= 0 ? static_cast<double>(day) + fraction : static_cast<double>(day) - fraction;
    return S_OK;
}

std::string FormatReal(double d, int precision)
{
    if (d == 0.0) return "0";
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, precision);
    std::string s(buf, r.ptr);
    for (char& c : s)
        if (c == 'e') c = 'E';
    return s;
}

BSTR AsciiToBstr(const std::string& s)
{
    std::u16string w(s.begin(), s.end());
    return SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
}

// Reads a numeric (or boolean, date) variant into num.
HRESULT ToNum(const VARIANT& v, Num& num)
{
    switch (v.vt) {
    case VT_EMPTY: num.kind = Num::Signed; num.s = 0; return S_OK;
    case VT_I1: num.kind = Num::Signed; num.s = v.cVal; return S_OK;
    case VT_I2: num.kind = Num::Signed; num.s = v.iVal; return S_OK;
    case VT_I4: num.kind = Num::Signed; num.s = v.lVal; return S_OK;
    case VT_INT: num.kind = Num::Signed; num.s = v.intVal; return S_OK;
    case VT_I8: num.kind = Num::Signed; num.s = v.llVal; return S_OK;
    case VT_UI1: num.kind = Num::Unsigned; num.u = v.bVal; return S_OK;
    case VT_UI2: num.kind = Num::Unsigned; num.u = v.uiVal; return S_OK;
    case VT_UI4: num.kind = Num::Unsigned; num.u = v.ulVal; return S_OK;
    case VT_UINT: num.kind = Num::Unsigned; num.u = v.uintVal; return S_OK;
    case VT_UI8: num.kind = Num::Unsigned; num.u = v.ullVal; return S_OK;
    case VT_R4: num.kind = Num::Real; num.d = v.fltVal; return S_OK;
    case VT_R8: num.kind = Num::Real; num.d = v.dblVal; return S_OK;
    case VT_DATE: num.kind = Num::Real; num.d = v.date; return S_OK;
    case VT_BOOL:
        num.kind = Num::Signed;
        num.s = v.boolVal ? -1 : 0;
        num.fromBool = v.boolVal != 0;
        return S_OK;
    case VT_BSTR: return ParseNumber(v.bstrVal, num);
    case VT_NULL:
    case VT_UNKNOWN:
    case VT_DISPATCH:
    case VT_ERROR: return DISP_E_TYPEMISMATCH;
    default: return DISP_E_BADVARTYPE;
    }
}

HRESULT ToSigned(const Num& num, int64_t lo, int64_t hi, int64_t& out)
{
    switch (num.kind) {
    case Num::Signed:
        if (num.s < lo || num.s > hi) return DISP_E_OVERFLOW;
        out = num.s;
        return S_OK;
    case Num::Unsigned:
        if (num.u > static_cast<uint64_t>(hi)) return DISP_E_OVERFLOW;
        out = static_cast<int64_t>(num.u);
        return S_OK;
    case Num::Real: {
        if (std::isnan(num.d)) return DISP_E_OVERFLOW;
        double r = std::nearbyint(num.d);  // round half to even
        // hi + 1 is a power of two, exact as a double even for 64 bits.
        if (r < static_cast<double>(lo) || r >= static_cast<double>(hi) + 1.0) return DISP_E_OVERFLOW;
        out = static_cast<int64_t>(r);
        return S_OK;
    }
    }
    return DISP_E_TYPEMISMATCH;
}

HRESULT ToUnsigned(const Num& num, uint64_t hi, uint64_t& out)
{
    if (num.fromBool) {
        out = hi;
        return S_OK;
    }
    switch (num.kind) {
    case Num::Signed:
        if (num.s < 0 || static_cast<uint64_t>(num.s) > hi) return DISP_E_OVERFLOW;
        out = static_cast<uint64_t>(num.s);
        return S_OK;
    case Num::Unsigned:
        if (num.u > hi) return DISP_E_OVERFLOW;
        out = num.u;
        return S_OK;
    case Num::Real: {
        if (std::isnan(num.d)) return DISP_E_OVERFLOW;
        double r = std::nearbyint(num.d);
        if (r < 0.0 || r >= static_cast<double>(hi) + 1.0) return DISP_E_OVERFLOW;
        out = static_cast<uint64_t>(r);
        return S_OK;
    }
    }
    return DISP_E_TYPEMISMATCH;
}

double ToDouble(const Num& num)
{
    switch (num.kind) {
    case Num::Signed: return static_cast<double>(num.s);
    case Num::Unsigned: return static_cast<double>(num.u);
    case Num::Real: return num.d;
    }
    return 0.0;
}

HRESULT ToText(const VARIANT& v, unsigned short flags, BSTR& out)
{
    std::string s;
    switch (v.vt) {
    case VT_EMPTY: break;
    case VT_BSTR:
        out = SysAllocStringLen(v.bstrVal, SysStringLen(v.bstrVal));
        return out ? S_OK : E_OUTOFMEMORY;
    case VT_BOOL:
        if (flags & VARIANT_ALPHABOOL)
            s = v.boolVal ? "True" : "False";
        else
            s = v.boolVal ? "-1" : "0";
        break;
    case VT_R4: s = FormatReal(v.fltVal, 7); break;
    case VT_R8: s = FormatReal(v.dblVal, 15); break;
    case VT_DATE: {
        HRESULT hr = FormatDate(v.date, s);
        if (FAILED(hr)) return hr;
        break;
    }
    default: {
        Num num;
        HRESULT hr = ToNum(v, num);
        if (FAILED(hr)) return hr;
        s = num.kind == Num::Unsigned ? std::to_string(num.u) : std::to_string(num.s);
        break;
    }
    }
    out = AsciiToBstr(s);
    return out ? S_OK : E_OUTOFMEMORY;
}

bool EqualsNoCase(const std::string& a, const char* b)
{
    size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != b[i]) return false;
    }
    return true;
}

HRESULT Convert(const VARIANT& src, unsigned short flags, VARTYPE vt, VARIANT& out)
{
    VariantInit(&out);
    if (src.vt & (VT_ARRAY | VT_BYREF)) return DISP_E_BADVARTYPE;
    switch (vt) {
    case VT_EMPTY:
        if (src.vt != VT_EMPTY) return DISP_E_TYPEMISMATCH;
        return S_OK;
    case VT_NULL:
        if (src.vt != VT_EMPTY && src.vt != VT_NULL) return DISP_E_TYPEMISMATCH;
        out.vt = VT_NULL;
        return S_OK;
    case VT_BSTR: {
        HRESULT hr = ToText(src, flags, out.bstrVal);
        if (SUCCEEDED(hr)) out.vt = VT_BSTR;
        return hr;
    }
    case VT_UNKNOWN:
    case VT_DISPATCH: {
        if (src.vt == VT_EMPTY) {
            out.vt = vt;
            return S_OK;
        }
        if (src.vt != VT_UNKNOWN && src.vt != VT_DISPATCH) {
            return src.vt == VT_NULL || src.vt <= VT_UINT ? DISP_E_TYPEMISMATCH : DISP_E_BADVARTYPE;
        }
        IUnknown* unk = src.punkVal;
        void* p = nullptr;
        if (unk && FAILED(unk->QueryInterface(vt == VT_UNKNOWN ? IID_IUnknown : IID_IDispatch, &p)))
            return DISP_E_TYPEMISMATCH;
        out.vt = vt;
        out.punkVal = static_cast<IUnknown*>(p);
        if (vt == VT_DISPATCH) out.pdispVal = static_cast<IDispatch*>(p);
        return S_OK;
    }
    case VT_DATE:
        if (src.vt == VT_BSTR) {
            HRESULT hr = ParseDate(src.bstrVal, out.date);
            if (SUCCEEDED(hr)) out.vt = VT_DATE;
            return hr;
        }
        break;
    case VT_BOOL:
        if (src.vt == VT_BSTR) {
            std::string t;
            if (AsciiTrimmed(src.bstrVal, t) && (EqualsNoCase(t, "true") || EqualsNoCase(t, "false"))) {
                out.vt = VT_BOOL;
                out.boolVal = EqualsNoCase(t, "true") ? VARIANT_TRUE : VARIANT_FALSE;
                return S_OK;
            }
        }
        break;
    case VT_I1: case VT_I2: case VT_I4: case VT_I8: case VT_INT:
    case VT_UI1: case VT_UI2: case VT_UI4: case VT_UI8: case VT_UINT:
    case VT_R4: case VT_R8:
        break;
    default:
        return DISP_E_BADVARTYPE;
    }

    Num num;
    HRESULT hr = ToNum(src, num);
    if (FAILED(hr)) return hr;
    int64_t s = 0;
    uint64_t u = 0;
    switch (vt) {
    case VT_I1: hr = ToSigned(num, -128, 127, s); out.cVal = static_cast<CHAR>(s); break;
    case VT_I2: hr = ToSigned(num, -32768, 32767, s); out.iVal = static_cast<SHORT>(s); break;
    case VT_I4: hr = ToSigned(num, INT32_MIN, INT32_MAX, s); out.lVal = static_cast<LONG>(s); break;
    case VT_INT: hr = ToSigned(num, INT32_MIN, INT32_MAX, s); out.intVal = static_cast<INT>(s); break;
    case VT_I8: hr = ToSigned(num, INT64_MIN, INT64_MAX, s); out.llVal = s; break;
    case VT_UI1: hr = ToUnsigned(num, UINT8_MAX, u); out.bVal = static_cast<BYTE>(u); break;
    case VT_UI2: hr = ToUnsigned(num, UINT16_MAX, u); out.uiVal = static_cast<USHORT>(u); break;
    case VT_UI4: hr = ToUnsigned(num, UINT32_MAX, u); out.ulVal = static_cast<ULONG>(u); break;
    case VT_UINT: hr = ToUnsigned(num, UINT32_MAX, u); out.uintVal = static_cast<UINT>(u); break;
    case VT_UI8: hr = ToUnsigned(num, UINT64_MAX, u); out.ullVal = u; break;
    case VT_R4: {
        double d = ToDouble(num);
        if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max()) return DISP_E_OVERFLOW;
        out.fltVal = static_cast<float>(d);
        break;
    }
    case VT_R8: out.dblVal = ToDouble(num); break;
    case VT_DATE: {
        double d = ToDouble(num);
        if (!(d >= kMinDate && d <= kMaxDate)) return DISP_E_OVERFLOW;
        out.date = d;
        break;
    }
    case VT_BOOL:
        out.boolVal = ToDouble(num) != 0.0 || (num.kind == Num::Unsigned && num.u != 0) ? VARIANT_TRUE
                                                                                          : VARIANT_FALSE;
        break;
    default: return DISP_E_BADVARTYPE;
    }
    if (FAILED(hr)) {
        VariantInit(&out);
        return hr;
    }
    out.vt = vt;
    return S_OK;
}

}  // namespace

void VariantInit(VARIANT* v)
{
    if (!v) return;
    std::memset(v, 0, sizeof *v);
    v->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANT* v)
{
    if (!v) return E_INVALIDARG;
    if (v->vt & VT_ARRAY) return DISP_E_BADVARTYPE;
    if (!(v->vt & VT_BYREF)) {
        switch (v->vt) {
        case VT_BSTR: SysFreeString(v->bstrVal); break;
        case VT_UNKNOWN:
            if (v->punkVal) v->punkVal->Release();
            break;
        case VT_DISPATCH:
            if (v->pdispVal) v->pdispVal->Release();
            break;
        default: break;
        }
    }
    VariantInit(v);
    return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* src)
{
    if (!dest || !src) return E_INVALIDARG;
    if (dest == src) return S_OK;
    if (src->vt & VT_ARRAY) return DISP_E_BADVARTYPE;
    VARIANT copy = *src;
    if (!(src->vt & VT_BYREF)) {
        switch (src->vt) {
        case VT_BSTR:
            if (src->bstrVal) {
                copy.bstrVal = SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal));
                if (!copy.bstrVal) return E_OUTOFMEMORY;
            }
            break;
        case VT_UNKNOWN:
        case VT_DISPATCH:
            if (src->punkVal) src->punkVal->AddRef();
            break;
        default: break;
        }
    }
    HRESULT hr = VariantClear(dest);
    if (FAILED(hr)) {
        VariantClear(&copy);
        return hr;
    }
    *dest = copy;
    return S_OK;
}

HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, unsigned short flags, VARTYPE vt)
{
    if (!dest || !src) return E_INVALIDARG;
    if (src->vt == vt && vt != VT_BSTR && vt != VT_UNKNOWN && vt != VT_DISPATCH) {
        if (dest == src) return S_OK;
        return VariantCopy(dest, src);
    }
    VARIANT out;
    HRESULT hr = Convert(*src, flags, vt, out);
    if (FAILED(hr)) return hr;
    if (dest == src) {
        VARIANT old = *dest;
        *dest = out;
        VariantClear(&old);
        return S_OK;
    }
    hr = VariantClear(dest);
    if (FAILED(hr)) {
        VariantClear(&out);
        return hr;
    }
    *dest = out;
    return S_OK;
}
