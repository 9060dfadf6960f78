#include "platform/text/codepage.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>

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

Converter& GbkToUtf8Conv()
{
    thread_local Converter c("UTF-8", "GB18030");
    return c;
}
Converter& GbkToUtf16Conv()
{
    thread_local Converter c("UTF-16LE", "GB18030");
    return c;
}
Converter& Utf8ToUtf16Conv()
{
    thread_local Converter c("UTF-16LE", "UTF-8");
    return c;
}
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

}  // namespace

// Most text of a work (key names, numbers) is ASCII, which needs no converter.
std::string GbkToUtf8(const char* s, size_t len)
{
    if (IsAscii(s, len)) return std::string(s, len);
    return GbkToUtf8Conv().Run(s, len, [](const char*, size_t, std::string& r) {
        r = "\xEF\xBF\xBD";
        return size_t{1};
    });
}

namespace {

// UTF-16LE bytes from a converter to UTF-16, a bad input byte as U+FFFD.
std::u16string ToUtf16(Converter& conv, const char* s, size_t len)
{
    if (IsAscii(s, len)) return std::u16string(s, s + len);
    std::string bytes = conv.Run(s, len, [](const char*, size_t, std::string& r) {
        r = std::string("\xFD\xFF", 2);
        return size_t{1};
    });
    std::u16string out(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                       (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    return out;
}

}  // namespace

std::u16string GbkToUtf16(const char* s, size_t len) { return ToUtf16(GbkToUtf16Conv(), s, len); }

std::u16string Utf8ToUtf16(const std::string& s) { return ToUtf16(Utf8ToUtf16Conv(), s.data(), s.size()); }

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
