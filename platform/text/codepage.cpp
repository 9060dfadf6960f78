#include "platform/text/codepage.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iconv.h>
#include <vector>

namespace text {
namespace {

// One converter per direction and thread: iconv_t keeps state and is not thread-safe.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter()
    {
        if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts everything. On a bad or truncated input sequence, onBad(at, left, repl) fills
    // the replacement and returns how many input bytes to skip (at least 1).
    template <typename OnBad>
    std::string Run(const char* in, size_t len, OnBad onBad)
    {
        std::string out;
        if (cd_ == reinterpret_cast<iconv_t>(-1)) return out;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        out.resize(len * 4 + 16);
        char* src = const_cast<char*>(in);
        size_t srcLeft = len;
        size_t used = 0;
        while (srcLeft > 0) {
            char* dst = &out[used];
            size_t dstLeft = out.size() - used;
            size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            used = out.size() - dstLeft;
            if (r != static_cast<size_t>(-1)) break;
            if (errno == E2BIG) {
                out.resize(out.size() * 2 + 16);
                continue;
            }
            std::string repl;
            size_t skip = onBad(src, srcLeft, repl);
            if (skip < 1) skip = 1;
            if (skip > srcLeft) skip = srcLeft;
            if (out.size() - used < repl.size()) out.resize(out.size() * 2 + repl.size());
            std::memcpy(&out[used], repl.data(), repl.size());
            used += repl.size();
            src += skip;
            srcLeft -= skip;
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        out.resize(used);
        return out;
    }

private:
    iconv_t cd_;
};

Converter& Utf8ToGbkConv()
{
    thread_local Converter c("GBK", "UTF-8");
    return c;
}
bool IsAscii(const char* s, size_t len)
{
    for (size_t i = 0; i < len; ++i)
        if (static_cast<unsigned char>(s[i]) >= 0x80) return false;
    return true;
}

// GB18030 decoded here rather than by iconv a call at a time: a text of bad bytes (a movie's
// field of GBK bytes read as UTF-8, say) cost a converter call per byte. The tables are
// iconv's own answers for every two-byte code and every four-byte code of the BMP, asked
// once; a four-byte code beyond the BMP is the standard's linear range.
constexpr size_t kTwoByteCodes = 126 * 191;  // leads 0x81-0xFE, trails 0x40-0xFE
constexpr size_t kFourByteBmpCodes = 39420;  // 0x81308130 .. 0x8431A439
constexpr size_t kFourBytePlaneStart = 189000;  // 0x90308130, U+10000

// Each code of n bytes at codes (count of them) through iconv to UTF-32, 0 where it is refused.
std::vector<char32_t> AskIconv(const std::vector<char>& codes, size_t n)
{
    const size_t count = codes.size() / n;
    std::vector<char32_t> out(count, 0);
    iconv_t cd = iconv_open("UTF-32LE", "GB18030");
    if (cd == reinterpret_cast<iconv_t>(-1)) return out;
    std::vector<char> bytes(count * 4);
    char* src = const_cast<char*>(codes.data());
    size_t srcLeft = codes.size();
    size_t at = 0;  // the code src is at
    while (srcLeft > 0) {
        char* dst = bytes.data() + at * 4;
        size_t dstLeft = (count - at) * 4;
        const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        const size_t done = static_cast<size_t>(src - codes.data()) / n;
        for (size_t k = at; k < done; ++k) {
            uint32_t c = 0;
            std::memcpy(&c, bytes.data() + k * 4, 4);
            out[k] = c;
        }
        at = done;
        if (r != static_cast<size_t>(-1) || at >= count) break;
        // Refused: the code stays 0, the next one is asked.
        ++at;
        src = const_cast<char*>(codes.data()) + at * n;
        srcLeft = codes.size() - at * n;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    return out;
}

// The characters of the two-byte codes (0: none), asked once.
const std::vector<char32_t>& TwoByteCodes()
{
    static const std::vector<char32_t> table = [] {
        std::vector<char> codes;
        codes.reserve(kTwoByteCodes * 2);
        for (int lead = 0x81; lead <= 0xFE; ++lead)
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                // 0x7F is never a trail byte: asked as 0x81 0x40, whose answer is thrown away
                codes.push_back(static_cast<char>(trail == 0x7F ? 0x81 : lead));
                codes.push_back(static_cast<char>(trail == 0x7F ? 0x40 : trail));
            }
        std::vector<char32_t> t = AskIconv(codes, 2);
        for (size_t k = 0x7F - 0x40; k < kTwoByteCodes; k += 191) t[k] = 0;
        return t;
    }();
    return table;
}

// The characters of the four-byte codes of the BMP (0: none), asked once: few texts have any.
const std::vector<char32_t>& FourByteBmpCodes()
{
    static const std::vector<char32_t> table = [] {
        std::vector<char> codes;
        codes.reserve(kFourByteBmpCodes * 4);
        for (size_t k = 0; k < kFourByteBmpCodes; ++k) {
            codes.push_back(static_cast<char>(0x81 + k / 12600));
            codes.push_back(static_cast<char>(0x30 + k / 1260 % 10));
            codes.push_back(static_cast<char>(0x81 + k / 10 % 126));
            codes.push_back(static_cast<char>(0x30 + k % 10));
        }
        return AskIconv(codes, 4);
    }();
    return table;
}

// A character decoded (0 where no whole character starts) and its length in bytes.
struct Decoded {
    size_t n;
    char32_t c;
};

// Decodes text a character at a time: step(b, i) decodes the character at b[i] (not ASCII);
// where no whole character starts, U+FFFD, and the next byte is read afresh. put(c) takes
// each character.
template <typename Step, typename Put>
inline void Decode(const char* s, size_t len, Step step, Put put)
{
    const unsigned char* b = reinterpret_cast<const unsigned char*>(s);
    for (size_t i = 0; i < len;) {
        if (b[i] < 0x80) {
            put(b[i]);
            ++i;
            continue;
        }
        const Decoded d = step(b, i);
        if (d.c == 0) {
            put(0xFFFD);
            ++i;
        } else {
            put(d.c);
            i += d.n;
        }
    }
}

// GB18030 as iconv decodes it.
template <typename Put>
void DecodeGb18030(const char* s, size_t len, Put put)
{
    const std::vector<char32_t>* two = nullptr;
    Decode(s, len, [&](const unsigned char* b, size_t i) -> Decoded {
        const unsigned c = b[i];
        if (c > 0xFE || c == 0x80 || i + 1 >= len) return {0, 0};
        if (!two) two = &TwoByteCodes();
        const unsigned c2 = b[i + 1];
        if (c2 >= 0x40 && c2 <= 0xFE) {
            return {2, (*two)[(c - 0x81) * 191 + (c2 - 0x40)]};
        }
        if (c2 < 0x30 || c2 > 0x39 || i + 3 >= len || b[i + 2] < 0x81 || b[i + 2] > 0xFE || b[i + 3] < 0x30 ||
            b[i + 3] > 0x39)
            return {0, 0};
        const size_t k = (((c - 0x81) * 10 + (c2 - 0x30)) * 126 + (b[i + 2] - 0x81)) * 10 + (b[i + 3] - 0x30);
        char32_t u = 0;
        if (k < kFourByteBmpCodes)
            u = FourByteBmpCodes()[k];
        else if (k >= kFourBytePlaneStart && k - kFourBytePlaneStart < 0x100000)
            u = static_cast<char32_t>(0x10000 + (k - kFourBytePlaneStart));
        return {4, u};
    }, put);
}

// UTF-8 as iconv decodes it: no overlong form, surrogate or code above U+10FFFF.
template <typename Put>
void DecodeUtf8(const char* s, size_t len, Put put)
{
    Decode(s, len, [len](const unsigned char* b, size_t i) -> Decoded {
        auto cont = [&](size_t k) { return k < len && (b[k] & 0xC0) == 0x80; };
        const unsigned c = b[i];
        if (c >= 0xC2 && c <= 0xDF && cont(i + 1)) return {2, ((c & 0x1Fu) << 6) | (b[i + 1] & 0x3Fu)};
        if (c >= 0xE0 && c <= 0xEF && cont(i + 1) && cont(i + 2)) {
            const char32_t u = ((c & 0x0Fu) << 12) | ((b[i + 1] & 0x3Fu) << 6) | (b[i + 2] & 0x3Fu);
            return {3, u >= 0x800 && (u < 0xD800 || u > 0xDFFF) ? u : 0};
        }
        if (c >= 0xF0 && c <= 0xF4 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
            const char32_t u =
                ((c & 0x07u) << 18) | ((b[i + 1] & 0x3Fu) << 12) | ((b[i + 2] & 0x3Fu) << 6) | (b[i + 3] & 0x3Fu);
            return {4, u >= 0x10000 && u <= 0x10FFFF ? u : 0};
        }
        return {0, 0};
    }, put);
}

// Writes c at p and moves p past it.
void PutUtf16(char16_t*& p, char32_t c)
{
    if (c < 0x10000) {
        *p++ = static_cast<char16_t>(c);
    } else {
        *p++ = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
        *p++ = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
}

// Neither code yields more UTF-16 units than it has bytes.
template <typename Decoder>
std::u16string ToUtf16(const char* s, size_t len, Decoder decode)
{
    if (IsAscii(s, len)) return std::u16string(s, s + len);
    std::u16string out(len, u'\0');
    char16_t* p = &out[0];
    decode(s, len, [&p](char32_t c) { PutUtf16(p, c); });
    out.resize(static_cast<size_t>(p - out.data()));
    return out;
}

void PutUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

// Most text of a work (key names, numbers) is ASCII, which needs no decoding.
std::string GbkToUtf8(const char* s, size_t len)
{
    if (IsAscii(s, len)) return std::string(s, len);
    std::string out;
    out.reserve(len * 3 / 2 + 4);
    DecodeGb18030(s, len, [&](char32_t c) { PutUtf8(out, c); });
    return out;
}

std::u16string GbkToUtf16(const char* s, size_t len)
{
    return ToUtf16(s, len, [](const char* b, size_t n, auto put) { DecodeGb18030(b, n, put); });
}

std::u16string Utf8ToUtf16(const std::string& s)
{
    return ToUtf16(s.data(), s.size(), [](const char* b, size_t n, auto put) { DecodeUtf8(b, n, put); });
}

std::string Utf16ToUtf8(const char16_t* s, size_t len)
{
    std::string out;
    out.reserve(len);
    for (size_t i = 0; i < len; ++i) {
        char32_t c = s[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < len && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00u);
        else if (c >= 0xD800 && c < 0xE000)
            c = 0xFFFD;
        PutUtf8(out, c);
    }
    return out;
}

std::string GbkToGb2312(const std::string& gbk, const std::function<std::string(char32_t)>& outside)
{
    if (IsAscii(gbk.data(), gbk.size())) return gbk;
    thread_local Converter conv("GB2312", "GBK");
    return conv.Run(gbk.data(), gbk.size(), [&](const char* at, size_t left, std::string& r) {
        const size_t n = CharLength(at, 0, left);
        const std::u16string u = GbkToUtf16(at, n);
        r = outside(u.size() == 1 ? u[0] : 0xFFFD);
        return n;
    });
}

std::string Utf8ToGbk(const char* s, size_t len)
{
    if (IsAscii(s, len)) return std::string(s, len);
    // A character GBK cannot hold (or a bad sequence) becomes one '?'.
    return Utf8ToGbkConv().Run(s, len, [](const char* at, size_t left, std::string& r) {
        r = "?";
        // Skip the lead byte and only the continuation bytes that follow it, so a broken
        // sequence never swallows the next character.
        unsigned char c = static_cast<unsigned char>(*at);
        size_t expected = (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
        size_t n = 1;
        while (n < expected && n < left && (static_cast<unsigned char>(at[n]) & 0xC0) == 0x80) ++n;
        return n;
    });
}

std::string Utf16ToGbk(const char16_t* s, size_t len)
{
    bool ascii = true;
    for (size_t i = 0; i < len && ascii; ++i) ascii = s[i] < 0x80;
    if (ascii) return std::string(s, s + len);
    std::string utf8;
    utf8.reserve(len * 3);
    for (size_t i = 0; i < len; ++i) {
        uint32_t cp = s[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < len && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = '?';
        }
        if (cp < 0x80) {
            utf8.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            utf8.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            utf8.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            utf8.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            utf8.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            utf8.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            utf8.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            utf8.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            utf8.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            utf8.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return Utf8ToGbk(utf8.data(), utf8.size());
}

void MakeLower(std::string& s)
{
    for (size_t i = 0; i < s.size();) {
        size_t n = CharLength(s.data(), i, s.size());
        if (n == 1 && s[i] >= 'A' && s[i] <= 'Z') s[i] = static_cast<char>(s[i] - 'A' + 'a');
        i += n;
    }
}

void MakeUpper(std::string& s)
{
    for (size_t i = 0; i < s.size();) {
        size_t n = CharLength(s.data(), i, s.size());
        if (n == 1 && s[i] >= 'a' && s[i] <= 'z') s[i] = static_cast<char>(s[i] - 'a' + 'A');
        i += n;
    }
}

int CompareNoCase(const char* a, size_t alen, const char* b, size_t blen)
{
    size_t i = 0, j = 0;
    while (i < alen && j < blen) {
        size_t na = CharLength(a, i, alen), nb = CharLength(b, j, blen);
        unsigned char ca = static_cast<unsigned char>(a[i]);
        unsigned char cb = static_cast<unsigned char>(b[j]);
        if (na == 1 && ca >= 'A' && ca <= 'Z') ca = static_cast<unsigned char>(ca - 'A' + 'a');
        if (nb == 1 && cb >= 'A' && cb <= 'Z') cb = static_cast<unsigned char>(cb - 'A' + 'a');
        if (ca != cb) return ca < cb ? -1 : 1;
        if (na == 2 || nb == 2) {
            // Same lead byte: compare the trail bytes exactly.
            if (na != nb) return na < nb ? -1 : 1;
            unsigned char ta = static_cast<unsigned char>(a[i + 1]);
            unsigned char tb = static_cast<unsigned char>(b[j + 1]);
            if (ta != tb) return ta < tb ? -1 : 1;
        }
        i += na;
        j += nb;
    }
    if (i < alen) return 1;
    if (j < blen) return -1;
    return 0;
}

}  // namespace text
