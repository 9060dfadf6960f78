#include "platform/xml/gbkwriter.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <iconv.h>
#include <strings.h>

#include <libxml/globals.h>
#include <libxml/parserInternals.h>

#include "platform/xml/charref.h"

namespace xmldom {
namespace {

// What a text escapes, as libxml2's save does for each place.
enum class Escape { None, Content, Attribute };

// libxml2 indents by two spaces a level, at most 30 levels deep.
constexpr int kIndentLevels = 30;

// The thread's UTF-8 to GBK descriptor, opened once (a save runs once a page); each
// conversion resets it first.
iconv_t ThreadGbkConverter()
{
    struct Holder {
        iconv_t cd = iconv_open("GBK", "UTF-8");
        ~Holder()
        {
            if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
        }
    };
    thread_local Holder holder;
    return holder.cd;
}

// The GBK bytes of the characters U+0080 to U+FFFF, asked of iconv once for each block of
// 256 characters the thread meets: kNone for a character GBK has not (it becomes a
// character reference), kAsk for one left to iconv itself, else one byte (a value below
// 0x100) or two (lead byte high).
class GbkTable {
public:
    static constexpr uint16_t kNone = 0;
    static constexpr uint16_t kAsk = 0xFFFF;

    uint16_t Lookup(iconv_t cd, unsigned cp)
    {
        std::unique_ptr<uint16_t[]>& block = blocks_[cp >> 8];
        if (!block) Fill(cd, cp >> 8, block);
        return block[cp & 0xFF];
    }

private:
    static void Fill(iconv_t cd, unsigned high, std::unique_ptr<uint16_t[]>& block)
    {
        block.reset(new uint16_t[256]);
        for (unsigned low = 0; low < 256; ++low) {
            const unsigned cp = high << 8 | low;
            block[low] = kAsk;
            if (cp < 0x80 || (cp >= 0xD800 && cp <= 0xDFFF)) continue;
            char in[3];
            size_t inLen;
            if (cp < 0x800) {
                in[0] = static_cast<char>(0xC0 | cp >> 6);
                in[1] = static_cast<char>(0x80 | (cp & 0x3F));
                inLen = 2;
            } else {
                in[0] = static_cast<char>(0xE0 | cp >> 12);
                in[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                in[2] = static_cast<char>(0x80 | (cp & 0x3F));
                inLen = 3;
            }
            unsigned char out[8];
            char* src = in;
            char* dst = reinterpret_cast<char*>(out);
            size_t left = inLen, room = sizeof out;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            const size_t r = iconv(cd, &src, &left, &dst, &room);
            const size_t written = sizeof out - room;
            if (r != static_cast<size_t>(-1) && left == 0) {
                if (written == 1)
                    block[low] = out[0];
                else if (written == 2 && out[0] >= 0x81)
                    block[low] = static_cast<uint16_t>(out[0] << 8 | out[1]);
            } else if (r == static_cast<size_t>(-1) && errno == EILSEQ && written == 0) {
                block[low] = kNone;
            }
        }
    }

    std::unique_ptr<uint16_t[]> blocks_[256];
};

GbkTable& ThreadGbkTable()
{
    thread_local GbkTable table;
    return table;
}

// Writes into the end of a string, grown ahead so that each piece is a plain copy.
class GbkOut {
public:
    explicit GbkOut(std::string& out) : out_(out), used_(out.size()) {}
    GbkOut(const GbkOut&) = delete;
    GbkOut& operator=(const GbkOut&) = delete;

    void Ascii(const char* s, size_t n)
    {
        char* at = Room(n);
        std::memcpy(at, s, n);
        used_ += n;
    }
    void Indent(int level)
    {
        const size_t n = 2 * static_cast<size_t>(std::min(level, kIndentLevels));
        std::memset(Room(n), ' ', n);
        used_ += n;
    }
    // UTF-8 text up to its NUL; false on bytes that are no UTF-8 character.
    bool Text(const xmlChar* s, Escape escape);
    // The string ends after what was written.
    void Finish() { out_.resize(used_); }

private:
    char* Room(size_t n)
    {
        if (out_.size() - used_ < n) out_.resize(std::max(2 * out_.size(), used_ + n + 4096));
        return &out_[used_];
    }
    bool Convert(const char* in, size_t len);
    bool ConvertByIconv(const char* in, size_t len);
    std::string& out_;
    size_t used_;
    iconv_t cd_ = ThreadGbkConverter();
};

// The character at p (len bytes left) and its length; 0 when it is no UTF-8 character.
size_t Utf8Char(const unsigned char* p, size_t len, unsigned long& cp)
{
    size_t n = p[0] >= 0xF0 ? 4 : p[0] >= 0xE0 ? 3 : p[0] >= 0xC0 ? 2 : 0;
    if (n == 0 || n > len) return 0;
    cp = p[0] & (0x7F >> n);
    for (size_t i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    return n;
}

// A run of non-ASCII UTF-8 into GBK; a character GBK has not becomes a decimal character
// reference, as libxml2's output conversion writes it. Well-formed characters of two and
// three bytes go by the thread's table; from anything else on, iconv converts the rest.
bool GbkOut::Convert(const char* in, size_t len)
{
    if (cd_ == reinterpret_cast<iconv_t>(-1)) return false;
    GbkTable& table = ThreadGbkTable();
    const unsigned char* p = reinterpret_cast<const unsigned char*>(in);
    const unsigned char* const end = p + len;
    while (p < end) {
        unsigned cp;
        size_t n;
        if (p[0] >= 0xC2 && p[0] <= 0xDF && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
            cp = (p[0] & 0x1Fu) << 6 | (p[1] & 0x3Fu);
            n = 2;
        } else if (p[0] >= 0xE0 && p[0] <= 0xEF && end - p >= 3 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
            cp = (p[0] & 0x0Fu) << 12 | (p[1] & 0x3Fu) << 6 | (p[2] & 0x3Fu);
            if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) break;
            n = 3;
        } else {
            break;
        }
        const uint16_t gbk = table.Lookup(cd_, cp);
        if (gbk == GbkTable::kAsk) break;
        if (gbk == GbkTable::kNone) {
            const std::string ref = "&#" + std::to_string(cp) + ";";
            Ascii(ref.data(), ref.size());
        } else {
            char* at = Room(2);
            if (gbk < 0x100) {
                at[0] = static_cast<char>(gbk);
                used_ += 1;
            } else {
                at[0] = static_cast<char>(gbk >> 8);
                at[1] = static_cast<char>(gbk & 0xFF);
                used_ += 2;
            }
        }
        p += n;
    }
    if (p == end) return true;
    return ConvertByIconv(reinterpret_cast<const char*>(p), static_cast<size_t>(end - p));
}

bool GbkOut::ConvertByIconv(const char* in, size_t len)
{
    if (cd_ == reinterpret_cast<iconv_t>(-1)) return false;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in);
    size_t left = len;
    while (left > 0) {
        size_t room = 2 * left + 8;
        char* dst = Room(room);
        const size_t r = iconv(cd_, &src, &left, &dst, &room);
        used_ = static_cast<size_t>(dst - &out_[0]);
        if (r != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) continue;
        if (errno != EILSEQ) return false;
        unsigned long cp = 0;
        const size_t n = Utf8Char(reinterpret_cast<const unsigned char*>(src), left, cp);
        if (n == 0) return false;
        const std::string ref = "&#" + std::to_string(cp) + ";";
        Ascii(ref.data(), ref.size());
        src += n;
        left -= n;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    return true;
}

// The bytes a text cannot be copied over, for each kind of escape: its end, what the
// escape replaces, and the start of a non-ASCII character.
struct Stops {
    bool at[3][256] = {};
    Stops()
    {
        for (auto& row : at) {
            row[0] = true;
            for (int c = 0x80; c < 0x100; ++c) row[c] = true;
        }
        for (unsigned char c : {'<', '>', '&', '\r'}) {
            at[static_cast<int>(Escape::Content)][c] = true;
            at[static_cast<int>(Escape::Attribute)][c] = true;
        }
        for (unsigned char c : {'"', '\n', '\t'}) at[static_cast<int>(Escape::Attribute)][c] = true;
    }
};

bool GbkOut::Text(const xmlChar* s, Escape escape)
{
    static const Stops kStops;
    const bool* stop = kStops.at[static_cast<int>(escape)];
    const unsigned char* p = s;
    for (;;) {
        const unsigned char* start = p;
        while (!stop[*p]) ++p;
        Ascii(reinterpret_cast<const char*>(start), static_cast<size_t>(p - start));
        if (*p == 0) return true;
        if (*p < 0x80) {
            const char* ref = CharReference(*p++);
            Ascii(ref, std::strlen(ref));
            continue;
        }
        start = p;
        while (*p >= 0x80) ++p;
        if (!Convert(reinterpret_cast<const char*>(start), static_cast<size_t>(p - start))) return false;
    }
}

// An element and everything below it, in the order and layout of libxml2's indented save.
bool WriteElement(xmlNodePtr root, GbkOut& o)
{
    bool format = true;
    int level = 0;
    xmlNodePtr unformatted = nullptr;
    xmlNodePtr cur = root;
    for (;;) {
        if (cur->type == XML_ELEMENT_NODE) {
            if (cur->ns || cur->nsDef || !cur->name) return false;
            if (cur != root && format) o.Indent(level);
            o.Ascii("<", 1);
            if (!o.Text(cur->name, Escape::None)) return false;
            for (xmlAttrPtr a = cur->properties; a; a = a->next) {
                if (a->ns || !a->name) return false;
                o.Ascii(" ", 1);
                if (!o.Text(a->name, Escape::None)) return false;
                o.Ascii("=\"", 2);
                for (xmlNodePtr t = a->children; t; t = t->next) {
                    if (t->type != XML_TEXT_NODE) return false;
                    if (t->content && !o.Text(t->content, Escape::Attribute)) return false;
                }
                o.Ascii("\"", 1);
            }
            if (cur->children) {
                // Text inside an element keeps it and all below it unindented.
                for (xmlNodePtr c = cur->children; format && c; c = c->next) {
                    if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE ||
                        c->type == XML_ENTITY_REF_NODE) {
                        format = false;
                        unformatted = cur;
                    }
                }
                o.Ascii(">", 1);
                if (format) o.Ascii("\n", 1);
                ++level;
                cur = cur->children;
                continue;
            }
            o.Ascii("/>", 2);
        } else if (cur->type == XML_TEXT_NODE && cur->name != xmlStringTextNoenc) {
            if (cur->content && !o.Text(cur->content, Escape::Content)) return false;
        } else {
            return false;
        }
        for (;;) {
            if (cur == root) return true;
            if (format) o.Ascii("\n", 1);
            if (cur->next) {
                cur = cur->next;
                break;
            }
            cur = cur->parent;
            if (level > 0) --level;
            if (format) o.Indent(level);
            o.Ascii("</", 2);
            o.Text(cur->name, Escape::None);  // written once already
            o.Ascii(">", 1);
            if (cur == unformatted) {
                format = true;
                unformatted = nullptr;
            }
        }
    }
}

bool Plain(const char* s) { return s && !std::strchr(s, '"') && !std::strchr(s, '\''); }

}  // namespace

bool WriteIndentedGbk(xmlDocPtr doc, const std::string& encoding, std::string& out)
{
    // Only libxml2's default layout, for the encoding our handler writes.
    if (!doc || xmlIndentTreeOutput != 1 || xmlSaveNoEmptyTags || !xmlTreeIndentString ||
        std::strcmp(xmlTreeIndentString, "  ") != 0 || strcasecmp(encoding.c_str(), "GB2312") != 0 ||
        !Plain(encoding.c_str()))
        return false;
    const char* version = doc->version ? reinterpret_cast<const char*>(doc->version) : "1.0";
    if (!Plain(version)) return false;
    const size_t start = out.size();
    out += "<?xml version=\"";
    out += version;
    out += "\" encoding=\"" + encoding + "\"";
    if (doc->standalone == 0) out += " standalone=\"no\"";
    if (doc->standalone == 1) out += " standalone=\"yes\"";
    out += "?>\n";
    GbkOut o(out);
    for (xmlNodePtr c = doc->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE || !WriteElement(c, o)) {
            out.resize(start);
            return false;
        }
        o.Ascii("\n", 1);
    }
    o.Finish();
    return true;
}

}  // namespace xmldom
