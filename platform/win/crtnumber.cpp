/*
 * Formats text and parses numbers by the rules of the classic C run-time, independent of the
 * locale in force. CrtFormatV walks the format once, gathers each conversion into a Conversion and
 * reads its argument at the size that run-time gives it. Finite floating-point values are cut to
 * 17 decimal digits, rounded as text, laid out and padded here; wide text becomes GBK bytes first;
 * what is not laid out here goes to snprintf with a rebuilt specification. The parsers stand apart
 * from this and scan their input by hand.
 */
#include "platform/win/crtnumber.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <vector>

#include "platform/text/codepage.h"

namespace {

locale_t CLocale()
{
    // Created on first use and kept for the life of the process, because threads may have it
    // installed at any time.
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

// Switches the calling thread to the C locale for a scope.
class CLocaleScope {
public:
    // uselocale affects the calling thread alone and returns the locale it replaces, which the
    // destructor puts back.
    CLocaleScope() : previous_(uselocale(CLocale())) {}
    ~CLocaleScope() { uselocale(previous_); }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t previous_;
};

bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads blanks, one optional sign and digits, stopping at the first other character; null or no
// digits gives 0. U must be unsigned, so that overflow wraps instead of being undefined: with
// uint32_t, "4294967297" gives 1, and "3000000000" gives a value that CrtAtoi returns as
// -1294967296.
template <typename U>
U ParseWrapped(const char* s)
{
    if (!s) return 0;
    while (IsBlank(*s)) ++s;
    bool negative = false;
    if (*s == '+' || *s == '-') negative = *s++ == '-';
    U total = 0;
    while (IsDigit(*s)) total = static_cast<U>(total * 10u + static_cast<U>(*s++ - '0'));
    return negative ? static_cast<U>(0u - total) : total;
}

// One conversion of a format, with '*' already taken from the arguments.
struct Conversion {
    std::string flags;
    // -1 means "not given", which differs from 0: a float without a precision gets 6 decimals, one
    // with precision 0 gets none.
    int width = -1;
    int precision = -1;
    // kLong32 keeps integers at 32 bits but makes %c and %s take wide arguments.
    enum Length { kNone, kChar, kShort, kLong32, kLongLong, kLongDouble, kSize, kMax, kPtrDiff } length = kNone;
    bool wide = false;  // %lc, %ls, %C, %S, %wc, %ws
    bool Has(char flag) const { return flags.find(flag) != std::string::npos; }
    // No flags, width or precision: the value's text as it stands.
    bool Bare() const { return flags.empty() && width < 0 && precision < 0; }
};

// The decimal text of an integer, as "%lld" or "%llu" gives it.
template <typename T>
void AppendDecimal(std::string& out, T value)
{
    // The longest values, the 64-bit minimum with its sign and the unsigned maximum, take 20
    // characters; to_chars writes no terminator, so the length comes from r.ptr.
    char buf[24];
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, static_cast<size_t>(r.ptr - buf));
}

// The conversion rebuilt for glibc with the given length modifier.
std::string ConversionText(const Conversion& conv, const char* length, char conversion)
{
    // Flags "0", width 8, length "ll" and conversion 'x' give "%08llx". The length must match the
    // type of the value later passed to FormatOne, as the compiler cannot check a format built at
    // run time.
    std::string f = "%" + conv.flags;
    if (conv.width >= 0) f += std::to_string(conv.width);
    if (conv.precision >= 0) f += "." + std::to_string(conv.precision);
    f += length;
    f += conversion;
    return f;
}

template <typename T>
std::string FormatOne(const std::string& f, T value)
{
    // The first call only measures; an error and an empty result both give an empty string. The
    // buffer needs one byte more than n for the terminator.
    int n = std::snprintf(nullptr, 0, f.c_str(), value);
    if (n <= 0) return std::string();
    std::vector<char> buffer(static_cast<size_t>(n) + 1);
    std::snprintf(buffer.data(), buffer.size(), f.c_str(), value);
    return std::string(buffer.data(), static_cast<size_t>(n));
}

// Widths count bytes, so a two-byte GBK character fills two columns. Text longer than the width is
// never cut.
std::string Pad(const Conversion& conv, const std::string& sign, const std::string& body, bool zeroAllowed)
{
    size_t length = sign.size() + body.size();
    if (conv.width < 0 || static_cast<size_t>(conv.width) <= length) return sign + body;
    std::string fill(static_cast<size_t>(conv.width) - length, ' ');
    if (conv.Has('-')) return sign + body + fill;
    // Zeros go between sign and digits: -1.5 under "%08.2f" gives "-0001.50". The '-' flag is
    // tested earlier and therefore wins over '0'.
    if (zeroAllowed && conv.Has('0')) return sign + std::string(fill.size(), '0') + body;
    return fill + sign + body;
}

// The classic run-time computes 17 significant digits of a double and rounds that digit
// string half up to the digits asked for; digits past the 17th print as '0'.
struct Digits {
    char d[17];
    int exponent;  // d[0] stands for 10^exponent
};

Digits SeventeenDigits(double v)  // v finite, >= 0
{
    Digits r;
    if (v == 0.0) {
        std::memset(r.d, '0', sizeof r.d);
        r.exponent = 0;
        return r;
    }
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%.16e", v);  // d.dddddddddddddddde+XX, C locale
    r.d[0] = buffer[0];
    std::memcpy(r.d + 1, buffer + 2, 16);
    // Index 18 holds the 'e', so the exponent's sign is at 19. For 1234.5 the text is
    // "1.2345000000000000e+03", giving digits 12345 followed by zeros and exponent 3.
    r.exponent = std::atoi(buffer + 19);
    return r;
}

// The first n digits rounded half up at digit n (n may exceed 17). A carry out of the
// first digit prepends '1' and raises the exponent, so the string then has n + 1 digits.
std::string RoundDigits(const Digits& digits, int n, int& exponent)
{
    exponent = digits.exponent;
    // The rounding place lies above the first digit by more than one position, so nothing remains:
    // 0.001 with one decimal asks for n = -1, and FixedBody fills in "0.0".
    if (n < 0) return std::string();
    if (n >= 17) return std::string(digits.d, 17) + std::string(static_cast<size_t>(n - 17), '0');
    std::string r(digits.d, static_cast<size_t>(n));
    // Only the digit right after the cut decides, so 2.5 with no decimals gives 3, where glibc's
    // round-to-even would give 2.
    if (digits.d[n] >= '5') {
        int i = n - 1;
        while (i >= 0 && r[static_cast<size_t>(i)] == '9') r[static_cast<size_t>(i--)] = '0';
        if (i >= 0) {
            ++r[static_cast<size_t>(i)];
        } else {
            // Reached when all kept digits were 9, and also when n is 0: 0.6 with no decimals
            // keeps no digit, sees the '6' and becomes "1" with exponent 0.
            r.insert(r.begin(), '1');
            ++exponent;
        }
    }
    return r;
}

// Fixed notation with `decimals` digits after the point.
std::string FixedBody(const Digits& digits, int decimals, bool keepPoint)
{
    int exponent;
    // The digits needed are those down to 10^-decimals: 12.5 has exponent 1, so two decimals need
    // 1 + 1 + 2 = 4 digits, "1250". The exponent returned may be one higher after a carry and must
    // be used from here on.
    std::string r = RoundDigits(digits, digits.exponent + 1 + decimals, exponent);
    // Maps a power of ten to its place in r, where r[0] stands for 10^exponent. Places outside the
    // string read as '0', which supplies the zeros in 0.001 without storing them.
    auto digitAt = [&](int power) {
        int index = exponent - power;
        return index >= 0 && index < static_cast<int>(r.size()) ? r[static_cast<size_t>(index)] : '0';
    };
    std::string body;
    // Starting no lower than power 0 gives values below 1 their leading zero.
    for (int power = exponent > 0 ? exponent : 0; power >= 0; --power) body += digitAt(power);
    if (decimals > 0 || keepPoint) body += '.';
    for (int power = -1; power >= -decimals; --power) body += digitAt(power);
    return body;
}

// Exponent notation with `decimals` digits after the point and at least three exponent digits.
std::string ExponentBody(const Digits& digits, int decimals, bool keepPoint, char e)
{
    int exponent;
    std::string r = RoundDigits(digits, decimals + 1, exponent);
    // Drops the extra digit a carry leaves: 9.96 with one decimal rounds to "100" with exponent 1,
    // is cut to "10" and prints as 1.0e+001.
    r.resize(static_cast<size_t>(decimals) + 1, '0');
    std::string body(1, r[0]);
    if (decimals > 0 || keepPoint) body += '.';
    body.append(r, 1, std::string::npos);
    char tail[16];
    std::snprintf(tail, sizeof tail, "%c%c%03d", e, exponent < 0 ? '-' : '+', exponent < 0 ? -exponent : exponent);
    return body + tail;
}

std::string FormatFloat(const Conversion& conv, char conversion, double value)
{
    // Infinities and NaN have no digits to round, so the C library spells and pads them.
    if (!std::isfinite(value)) return FormatOne(ConversionText(conv, "", conversion), value);
    // signbit also catches negative zero, which a comparison with 0 would miss; '+' takes
    // precedence over ' '.
    std::string sign = std::signbit(value) ? "-" : conv.Has('+') ? "+" : conv.Has(' ') ? " " : "";
    Digits digits = SeventeenDigits(std::fabs(value));
    bool hash = conv.Has('#');
    int precision = conv.precision < 0 ? 6 : conv.precision;
    std::string body;
    switch (conversion) {
    case 'f':
    case 'F':
        body = FixedBody(digits, precision, hash);
        break;
    case 'e':
    case 'E':
        body = ExponentBody(digits, precision, hash, conversion);
        break;
    default: {  // g, G
        int significant = precision == 0 ? 1 : precision;
        int exponent;
        // Called only for the exponent after rounding, since a carry can change the notation:
        // 999999.5 at 6 digits becomes 1000000 with exponent 6, which is not below 6, and so
        // prints as "1e+006".
        RoundDigits(digits, significant, exponent);
        bool useExponent = exponent < -4 || exponent >= significant;
        body = useExponent ? ExponentBody(digits, significant - 1, hash, conversion == 'G' ? 'E' : 'e')
                           : FixedBody(digits, significant - 1 - exponent, hash);
        if (!hash) {
            // Only zeros after the point may go, and those of the exponent must stay, so the
            // trimming stops at the 'e' when there is one.
            size_t end = useExponent ? body.find_first_of("eE") : body.size();
            size_t point = body.find('.');
            if (point != std::string::npos && point < end) {
                size_t cut = end;
                while (cut > point + 1 && body[cut - 1] == '0') --cut;
                // With no decimals left the point goes too: "1.00000e+006" becomes "1e+006", while
                // "1.50000e+006" becomes "1.5e+006".
                if (cut == point + 1) --cut;
                body.erase(cut, end - cut);
            }
        }
        break;
    }
    }
    return Pad(conv, sign, body, true);
}

// The limit counts UTF-16 units of the source, not bytes of the GBK result; a negative limit takes
// the text up to its terminator.
std::string WideToGbk(const WCHAR* s, int limit)
{
    size_t n = 0;
    while (s[n] && (limit < 0 || n < static_cast<size_t>(limit))) ++n;
    return text::Utf16ToGbk(reinterpret_cast<const char16_t*>(s), n);
}

}  // namespace

std::string CrtFormatV(const char* fmt, va_list args)
{
    if (!fmt) return std::string();
    // Besides the output itself, SeventeenDigits depends on this: it picks characters by position
    // and needs a one-byte decimal point.
    CLocaleScope cLocale;
    va_list ap;
    // Arguments are read from a copy, so the caller's list stays where it was and the caller still
    // ends it.
    va_copy(ap, args);
    std::string out;
    const char* p = fmt;
    while (*p) {
        if (*p != '%') {
            const char* run = p;
            while (*p && *p != '%') ++p;
            out.append(run, static_cast<size_t>(p - run));
            continue;
        }
        const char* start = p++;
        if (*p == '%') {
            out += '%';
            ++p;
            continue;
        }
        Conversion conv;
        while (*p && std::strchr("-+ #0", *p)) conv.flags += *p++;
        if (*p == '*') {
            int w = va_arg(ap, int);
            // A negative width from the arguments means left alignment in its absolute value: -5
            // acts like "%-5".
            if (w < 0) {
                conv.flags += '-';
                w = -w;
            }
            conv.width = w;
            ++p;
        } else if (IsDigit(*p)) {
            conv.width = 0;
            while (IsDigit(*p)) conv.width = conv.width * 10 + (*p++ - '0');
        }
        if (*p == '.') {
            ++p;
            conv.precision = 0;
            if (*p == '*') {
                int prec = va_arg(ap, int);
                // A negative precision from the arguments counts as none given, whereas a lone '.'
                // means 0.
                conv.precision = prec < 0 ? -1 : prec;
                ++p;
            } else {
                while (IsDigit(*p)) conv.precision = conv.precision * 10 + (*p++ - '0');
            }
        }
        // I64 and I32 must be tested before the bare I, which would otherwise match and leave the
        // digits to be taken for the conversion character. I32 sets no length because plain
        // integers are already read as 32 bits.
        if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
            conv.length = Conversion::kLongLong;
            p += 3;
        } else if (p[0] == 'I' && p[1] == '3' && p[2] == '2') {
            p += 3;
        } else if (p[0] == 'I') {
            conv.length = Conversion::kSize;
            ++p;
        } else if (p[0] == 'h') {
            conv.length = p[1] == 'h' ? Conversion::kChar : Conversion::kShort;
            p += p[1] == 'h' ? 2 : 1;
        } else if (p[0] == 'l') {
            conv.length = p[1] == 'l' ? Conversion::kLongLong : Conversion::kLong32;
            p += p[1] == 'l' ? 2 : 1;
        } else if (p[0] == 'L') {
            conv.length = Conversion::kLongDouble;
            ++p;
        } else if (p[0] == 'q') {
            conv.length = Conversion::kLongLong;
            ++p;
        } else if (p[0] == 'j' || p[0] == 'z' || p[0] == 't') {
            conv.length = p[0] == 'j' ? Conversion::kMax : p[0] == 'z' ? Conversion::kSize : Conversion::kPtrDiff;
            ++p;
        } else if (p[0] == 'w') {
            conv.wide = true;
            ++p;
        }
        char c = *p;
        if (!c) {
            // The format ended inside a conversion, so everything from its '%' is copied: "50%"
            // stays "50%".
            out += start;
            break;
        }
        ++p;
        switch (c) {
        case 'd':
        case 'i': {
            long long v;
            // Each case must read exactly the type the caller passed, or every later argument is
            // misread. Small types arrive promoted to int and are narrowed afterwards: 65537 under
            // %hd prints 1.
            switch (conv.length) {
            case Conversion::kLongLong: v = va_arg(ap, long long); break;
            case Conversion::kSize: v = va_arg(ap, intptr_t); break;
            case Conversion::kMax: v = va_arg(ap, intmax_t); break;
            case Conversion::kPtrDiff: v = va_arg(ap, ptrdiff_t); break;
            case Conversion::kChar: v = static_cast<signed char>(va_arg(ap, int)); break;
            case Conversion::kShort: v = static_cast<short>(va_arg(ap, int)); break;
            default: v = va_arg(ap, int); break;  // long is 32 bits there
            }
            if (conv.Bare())
                AppendDecimal(out, v);
            else
                out += FormatOne(ConversionText(conv, "ll", c), v);
            break;
        }
        case 'u':
        case 'o':
        case 'x':
        case 'X': {
            unsigned long long v;
            switch (conv.length) {
            case Conversion::kLongLong: v = va_arg(ap, unsigned long long); break;
            case Conversion::kSize: v = va_arg(ap, uintptr_t); break;
            case Conversion::kMax: v = va_arg(ap, uintmax_t); break;
            case Conversion::kPtrDiff: v = static_cast<unsigned long long>(va_arg(ap, ptrdiff_t)); break;
            case Conversion::kChar: v = static_cast<unsigned char>(va_arg(ap, unsigned)); break;
            case Conversion::kShort: v = static_cast<unsigned short>(va_arg(ap, unsigned)); break;
            // Reading as unsigned widens with zeros, so -1 under %x prints ffffffff and not
            // sixteen digits.
            default: v = va_arg(ap, unsigned); break;
            }
            // The shortcut serves decimal only; octal and hexadecimal go through snprintf even
            // when bare.
            if (c == 'u' && conv.Bare())
                AppendDecimal(out, v);
            else
                out += FormatOne(ConversionText(conv, "ll", c), v);
            break;
        }
        case 'c':
        case 'C': {
            int v = va_arg(ap, int);
            if (c == 'C' || conv.wide || conv.length == Conversion::kLong32) {
                WCHAR w[2] = {static_cast<WCHAR>(v), 0};
                // A zero character is a real byte of the result, but WideToGbk would take it for
                // the terminator and return nothing, so it is added directly.
                out += Pad(conv, "", v ? WideToGbk(w, -1) : std::string(1, '\0'), false);
            } else {
                out += Pad(conv, "", std::string(1, static_cast<char>(v)), false);
            }
            break;
        }
        case 's':
        case 'S':
            if (c == 'S' || conv.wide || conv.length == Conversion::kLong32) {
                const WCHAR* v = va_arg(ap, const WCHAR*);
                // The precision limits the source characters here, while Pad measures the
                // converted bytes against the width.
                std::string text = v ? WideToGbk(v, conv.precision) : std::string("(null)");
                out += Pad(conv, "", text, false);
            } else {
                const char* v = va_arg(ap, const char*);
                if (conv.Bare())
                    out += v ? v : "(null)";
                else
                    out += FormatOne(ConversionText(conv, "", 's'), v ? v : "(null)");
            }
            break;
        case 'p':
            out += FormatOne(ConversionText(conv, "", 'p'), va_arg(ap, void*));
            break;
        // The argument is still consumed so that the conversions after it read their own values.
        case 'n':
            (void)va_arg(ap, void*);  // never written: a format must not store through an argument
            break;
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
            // A long double must be fetched as one before it is narrowed, since it is passed
            // differently; its digits beyond double precision are lost.
            out += FormatFloat(conv, c, conv.length == Conversion::kLongDouble
                                            ? static_cast<double>(va_arg(ap, long double))
                                            : va_arg(ap, double));
            break;
        case 'a':
        case 'A':
            if (conv.length == Conversion::kLongDouble)
                out += FormatOne(ConversionText(conv, "L", c), va_arg(ap, long double));
            else
                out += FormatOne(ConversionText(conv, "", c), va_arg(ap, double));
            break;
        default:  // not a conversion: copied as it stands
            // p already stands past the unknown character, so "%y" comes out whole, though a '*'
            // in it has used up its argument.
            out.append(start, p);
            break;
        }
    }
    va_end(ap);
    return out;
}

// Finds the extent of the number first and converts just that part. There must be a digit before
// or after the point, so "inf" and "nan" give 0. A 'd' may introduce the exponent as well as an
// 'e': "1.5d3" is 1500.
double CrtStrtod(const char* s, char** end)
{
    if (!s) {
        if (end) *end = nullptr;
        return 0.0;
    }
    const char* p = s;
    while (IsBlank(*p)) ++p;
    const char* start = p;
    if (*p == '+' || *p == '-') ++p;
    size_t digits = 0;
    while (IsDigit(*p)) ++p, ++digits;
    if (*p == '.') {
        ++p;
        while (IsDigit(*p)) ++p, ++digits;
    }
    if (digits == 0) {
        // Nothing was converted, so end goes back to the very start, before any blanks or sign.
        if (end) *end = const_cast<char*>(s);
        return 0.0;
    }
    if (*p == 'e' || *p == 'E' || *p == 'd' || *p == 'D') {
        const char* q = p + 1;
        if (*q == '+' || *q == '-') ++q;
        // An exponent counts only if it has a digit; for "1e+" the value is 1 and end points at
        // the 'e'.
        if (IsDigit(*q)) {
            while (IsDigit(*q)) ++q;
            p = q;
        }
    }
    // The copy keeps strtod_l from reading further than the scan did: for "0x10" it sees just "0",
    // not a hexadecimal number. It also allows 'd' to be replaced by the 'e' that strtod_l
    // understands.
    std::string text(start, p);
    for (char& c : text)
        if (c == 'd' || c == 'D') c = 'e';
    double value = strtod_l(text.c_str(), nullptr, CLocale());
    if (end) *end = const_cast<char*>(p);
    return value;
}

double CrtAtof(const char* s) { return CrtStrtod(s, nullptr); }

int CrtAtoi(const char* s) { return static_cast<int>(ParseWrapped<uint32_t>(s)); }

LONG CrtAtol(const char* s) { return static_cast<LONG>(ParseWrapped<uint32_t>(s)); }

__int64 CrtAtoi64(const char* s) { return static_cast<__int64>(ParseWrapped<uint64_t>(s)); }

std::string CrtFormat(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::string out = CrtFormatV(fmt, args);
    va_end(args);
    return out;
}

// Returns the length of the whole text even when it was cut, so a result of size or more means
// truncation. A null buffer or zero size writes nothing and just measures.
int CrtSnprintf(char* buffer, size_t size, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::string text = CrtFormatV(fmt, args);
    va_end(args);
    if (buffer && size > 0) {
        // One byte is kept for the terminator; size is above 0 here, so the subtraction cannot
        // wrap.
        size_t n = text.size() < size - 1 ? text.size() : size - 1;
        std::memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
    }
    return static_cast<int>(text.size());
}
