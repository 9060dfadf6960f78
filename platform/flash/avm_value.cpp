// Conversions between primitive script values.
#include "platform/flash/avm_value.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/win/largepages.h"

namespace flash::avm {

// Converts between script numbers and text, reduces doubles to 32-bit integers, and recodes
// strings between UTF-8 and UTF-16. The functions share no state; NumberToRadix falls back on
// NumberToText, and ToInt32 goes through ToUint32. Text that is no number is reported in the
// result itself, as NaN or, up to version 4, as 0. Both recoders gather output in a fixed block on
// the stack, append it when the next character might not fit, and append the remainder at the end.
std::string NumberToText(double d)
{
    if (std::isnan(d)) return "NaN";
    if (std::isinf(d)) return d > 0 ? "Infinity" : "-Infinity";
    if (d == 0) return "0";
    // Whole numbers below 10^15 print all their digits, without an exponent.
    if (std::fabs(d) < 1e15 && d == std::trunc(d)) return std::to_string(static_cast<long long>(d));
    char buf[48];
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 prints as 0.3.
    std::snprintf(buf, sizeof buf, "%.15g", d);
    std::string s = buf;
    // The exponent without the padding zeros of printf: "1e-05" is "1e-5".
    size_t e = s.find('e');
    if (e != std::string::npos && e + 2 < s.size()) {
        // %g writes a sign after the e, so the digits start two further on. The scan stops before
        // the last character, which leaves at least one digit.
        size_t digits = e + 2;
        size_t first = digits;
        while (first + 1 < s.size() && s[first] == '0') ++first;
        s.erase(digits, first - digits);
    }
    return s;
}

std::string NumberToRadix(double d, int radix)
{
    if (radix == 10 || radix < 2 || radix > 36 || !std::isfinite(d)) return NumberToText(d);
    double whole = std::trunc(d);
    // Fractions, and whole numbers beyond 2^53, come out in decimal whatever the radix.
    if (whole != d || std::fabs(whole) > 9007199254740992.0) return NumberToText(d);
    bool negative = whole < 0;
    uint64_t v = static_cast<uint64_t>(std::fabs(whole));
    std::string out;
    // Runs once even for zero, which gives "0". Digits come lowest first and go in front: 255 in
    // radix 16 gives 15 and 15, "ff".
    do {
        int digit = static_cast<int>(v % static_cast<uint64_t>(radix));
        out.insert(out.begin(), static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10));
        v /= static_cast<uint64_t>(radix);
    } while (v);
    if (negative) out.insert(out.begin(), '-');
    return out;
}

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

double TextToNumber(const std::string& text, int version)
{
    const double fail = version <= 4 ? 0.0 : std::nan("");
    size_t i = 0, end = text.size();
    while (i < end && IsSpace(text[i])) ++i;
    while (end > i && IsSpace(text[end - 1])) --end;
    if (i == end) return fail;
    std::string t = text.substr(i, end - i);
    // No sign is accepted before the prefix. "-0x10", a bare "0x", and hex before version 6 go on
    // to the decimal check and fail at the x.
    if (version >= 6 && t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        double v = 0;
        for (size_t k = 2; k < t.size(); ++k) {
            char c = t[k];
            int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
            if (digit < 0) return fail;
            // Summed in a double, so a long hex text loses precision instead of wrapping round.
            v = v * 16 + digit;
        }
        return v;
    }
    // Decimal: [sign] digits [. digits] [e [sign] digits], at least one digit in the mantissa.
    size_t k = 0;
    if (t[k] == '+' || t[k] == '-') ++k;
    // Counts digits on both sides of the point: "5." and ".5" pass, "." fails.
    size_t mantissa = 0;
    while (k < t.size() && t[k] >= '0' && t[k] <= '9') ++k, ++mantissa;
    if (k < t.size() && t[k] == '.') {
        ++k;
        while (k < t.size() && t[k] >= '0' && t[k] <= '9') ++k, ++mantissa;
    }
    if (mantissa == 0) return fail;
    if (k < t.size() && (t[k] == 'e' || t[k] == 'E')) {
        size_t m = k + 1;
        if (m < t.size() && (t[m] == '+' || t[m] == '-')) ++m;
        size_t digits = 0;
        while (m < t.size() && t[m] >= '0' && t[m] <= '9') ++m, ++digits;
        // "1e" and "1e+" fail as a whole; they are not read as 1.
        if (digits == 0) return fail;
        k = m;
    }
    // Anything left over fails, as in "12px". strtod alone would stop there and return 12, and
    // would also take words such as "inf".
    if (k != t.size()) return fail;
    return std::strtod(t.c_str(), nullptr);
}

int32_t ToInt32(double d)
{
    // Values from 2^31 up wrap to negatives: 4294967295 becomes -1.
    return static_cast<int32_t>(ToUint32(d));
}

uint32_t ToUint32(double d)
{
    if (!std::isfinite(d)) return 0;
    // Reduced before the cast, because casting a double outside the target's range is undefined.
    // fmod keeps the sign, so -1 stays -1 and is then lifted to 4294967295.
    double m = std::fmod(std::trunc(d), 4294967296.0);
    if (m < 0) m += 4294967296.0;
    return static_cast<uint32_t>(m);
}

std::u16string Utf8To16(const std::string& s)
{
    std::u16string out;
    // Enough for any input, since no sequence yields more units than it has bytes (four bytes make
    // two units), so the appends need not reallocate.
    out.reserve(s.size());
    largepages::Populate(out.data(), s.size() * 2);
    // Units are gathered a block at a time and appended together: a text of megabytes is
    // converted at the speed of the decoding, not of one append a unit.
    constexpr size_t kBlock = 4096;
    char16_t block[kBlock];
    size_t used = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t size = s.size();
    for (size_t i = 0; i < size;) {
        // One character writes at most two units, a surrogate pair; the ASCII run checks its own
        // room.
        if (used + 2 > kBlock) {
            out.append(block, used);
            used = 0;
        }
        const unsigned char c = p[i];
        if (c < 0x80) {
            block[used++] = c;
            ++i;
            // The run of ASCII it begins is widened eight bytes at a time.
            for (uint64_t w; i + 8 <= size && used + 8 <= kBlock; i += 8, used += 8) {
                std::memcpy(&w, p + i, 8);
                // Tests the top bit of all eight bytes at once. A group with any other byte is
                // left to the outer loop, which takes its leading ASCII singly.
                if (w & 0x8080808080808080ull) break;
                for (size_t k = 0; k < 8; ++k) block[used + k] = p[i + k];
            }
            continue;
        }
        // A sequence that fails this test is not dropped but goes to the general decoding below.
        if ((c >> 4) == 14 && i + 3 <= size && (p[i + 1] & 0xC0) == 0x80 && (p[i + 2] & 0xC0) == 0x80) {
            // Three bytes (most of Chinese): a unit of its own.
            block[used++] = static_cast<char16_t>(((c & 0x0F) << 12) | ((p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F));
            i += 3;
            continue;
        }
        uint32_t cp = c;
        size_t n = (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        if (n > 1) {
            if (i + n > size) n = 1;
            cp = n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
            for (size_t k = 1; k < n; ++k) {
                const unsigned char cc = p[i + k];
                if ((cc & 0xC0) != 0x80) {
                    // A bad continuation byte makes the lead a character of its own, and decoding
                    // resumes right after it: C3 41 gives U+00C3, then "A".
                    n = 1, cp = c;
                    break;
                }
                cp = (cp << 6) | (cc & 0x3F);
            }
        }
        i += n;
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600, whose upper bits give D83D and lower ten DE00.
            cp -= 0x10000;
            block[used++] = static_cast<char16_t>(0xD800 + (cp >> 10));
            block[used++] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            block[used++] = static_cast<char16_t>(cp);
        }
    }
    out.append(block, used);
    return out;
}

std::string Utf16To8(std::u16string_view s)
{
    std::string out;
    // Exact for ASCII alone; other units can take three bytes each, and the string then grows as
    // it is appended to.
    out.reserve(s.size());
    largepages::Populate(out.data(), s.size());
    // Bytes are gathered a block at a time and appended together, as Utf8To16 does.
    constexpr size_t kBlock = 4096;
    char block[kBlock];
    size_t used = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (used + 4 > kBlock) {
            out.append(block, used);
            used = 0;
        }
        uint32_t cp = s[i];
        // Only a high half followed by a low one is joined, and the low one is consumed with it. A
        // lone half is written as three bytes like any other unit.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000)
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[++i] - 0xDC00);
        if (cp < 0x80) {
            block[used++] = static_cast<char>(cp);
            // The run of ASCII it begins is narrowed eight units at a time.
            for (uint64_t a, b; i + 9 <= s.size() && used + 8 <= kBlock; i += 8, used += 8) {
                // The two loads cover units i + 1 to i + 8, as s[i] is already written; the outer
                // ++i then steps past the last one taken.
                std::memcpy(&a, s.data() + i + 1, 8);
                std::memcpy(&b, s.data() + i + 5, 8);
                // The mask catches any unit of 0x80 or more among the eight.
                if ((a | b) & 0xFF80FF80FF80FF80ull) break;
                for (size_t k = 0; k < 8; ++k) block[used + k] = static_cast<char>(s[i + 1 + k]);
            }
        } else if (cp < 0x800) {
            // U+00E9 becomes C3 A9: the upper bits, 3, go in the lead and the lower six, 0x29, in
            // the second byte.
            block[used++] = static_cast<char>(0xC0 | (cp >> 6));
            block[used++] = static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            block[used++] = static_cast<char>(0xE0 | (cp >> 12));
            block[used++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            block[used++] = static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            block[used++] = static_cast<char>(0xF0 | (cp >> 18));
            block[used++] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            block[used++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            block[used++] = static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    out.append(block, used);
    return out;
}

}  // namespace flash::avm
