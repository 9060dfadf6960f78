#include "platform/xml/plaindump.h"

#include <cstdint>
#include <cstring>

#include <libxml/globals.h>
#include <libxml/parserInternals.h>

#include "platform/xml/charref.h"

namespace xmldom {
namespace {

const char* Text(const xmlChar* s) { return reinterpret_cast<const char*>(s); }

bool IsXmlChar(uint32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// The character at s (a byte of 0x80 or more) and its length; 0 for bytes that are not
// UTF-8 of a character XML allows.
size_t Utf8Char(const unsigned char* s, uint32_t* c)
{
    size_t n = 0;
    if (s[0] >= 0xC0 && s[0] < 0xE0) {
        n = 2;
        *c = s[0] & 0x1Fu;
    } else if (s[0] >= 0xE0 && s[0] < 0xF0) {
        n = 3;
        *c = s[0] & 0x0Fu;
    } else if (s[0] >= 0xF0 && s[0] < 0xF8) {
        n = 4;
        *c = s[0] & 0x07u;
    } else {
        return 0;
    }
    for (size_t i = 1; i < n; ++i) {
        if ((s[i] & 0xC0) != 0x80) return 0;
        *c = *c << 6 | (s[i] & 0x3Fu);
    }
    return IsXmlChar(*c) ? n : 0;
}

// "&#x" and the character's number in capital hexadecimal digits, as libxml2 writes a
// character its output's encoding has no byte for.
void AppendHexReference(uint32_t c, std::string& out)
{
    char digits[8];
    int n = 0;
    do {
        digits[n++] = "0123456789ABCDEF"[c & 0xF];
        c >>= 4;
    } while (c);
    out += "&#x";
    while (n > 0) out += digits[--n];
    out += ';';
}

// Text as xmlEscapeContent writes it.
void AppendText(const xmlChar* text, std::string& out)
{
    const char* s = Text(text);
    while (*s) {
        const size_t plain = std::strcspn(s, "<>&\r");
        out.append(s, plain);
        s += plain;
        if (!*s) return;
        out += CharReference(static_cast<unsigned char>(*s++));
    }
}

// An attribute's value as xmlBufAttrSerializeTxtContent writes it; false for bytes that are
// not UTF-8 where it would write references (a document whose encoding is not known yet).
bool AppendValue(const xmlChar* value, bool references, std::string& out)
{
    const unsigned char* s = value;
    while (*s) {
        const unsigned char* run = s;
        while (*s >= 0x20 && *s != '"' && *s != '<' && *s != '>' && *s != '&' && (*s < 0x80 || !references)) ++s;
        out.append(Text(run), static_cast<size_t>(s - run));
        if (*s == 0) return true;
        if (const char* reference = CharReference(*s)) {
            out += reference;
        } else {
            if (*s < 0x20) {
                out += static_cast<char>(*s);  // other control characters as they are
            } else {
                uint32_t c = 0;
                const size_t n = Utf8Char(s, &c);
                if (n == 0) return false;
                AppendHexReference(c, out);
                s += n;
                continue;
            }
        }
        ++s;
    }
    return true;
}

bool AppendAttribute(const xmlAttr* a, std::string& out)
{
    if (a->type != XML_ATTRIBUTE_NODE || a->ns) return false;
    out += ' ';
    out += Text(a->name);
    out += "=\"";
    const bool references = !a->doc || !a->doc->encoding;
    for (const xmlNode* c = a->children; c; c = c->next) {
        if (c->type != XML_TEXT_NODE) return false;
        if (c->content && !AppendValue(c->content, references, out)) return false;
    }
    out += '"';
    return true;
}

bool AppendElement(const xmlNode* root, std::string& out)
{
    // Depth first without recursion, as deep as the document goes.
    const xmlNode* cur = root;
    for (;;) {
        if (cur->type == XML_ELEMENT_NODE) {
            if (cur->ns || cur->nsDef) return false;
            out += '<';
            out += Text(cur->name);
            for (const xmlAttr* a = cur->properties; a; a = a->next)
                if (!AppendAttribute(a, out)) return false;
            if (!cur->children) {
                out += "/>";
            } else {
                out += '>';
                cur = cur->children;
                continue;
            }
        } else if (cur->type == XML_TEXT_NODE) {
            if (cur->name == xmlStringTextNoenc) return false;
            if (cur->content) AppendText(cur->content, out);
        } else {
            return false;
        }
        // Up to the next sibling, closing the elements left.
        while (cur != root && !cur->next) {
            cur = cur->parent;
            if (!cur) return false;
            out += "</";
            out += Text(cur->name);
            out += '>';
        }
        if (cur == root) return true;
        cur = cur->next;
    }
}

}  // namespace

bool AppendPlainXml(const xmlDoc* doc, const xmlNode* element, std::string& out)
{
    // A document type may make the writer take the document for XHTML; empty elements may
    // be asked to be written with an end tag.
    if (!doc || doc->type != XML_DOCUMENT_NODE || !element || element->type != XML_ELEMENT_NODE || doc->intSubset ||
        xmlSaveNoEmptyTags)
        return false;
    for (const xmlNode* c = doc->children; c; c = c->next)
        if (c->type == XML_DTD_NODE) return false;
    const size_t before = out.size();
    if (AppendElement(element, out)) return true;
    out.resize(before);
    return false;
}

}  // namespace xmldom
