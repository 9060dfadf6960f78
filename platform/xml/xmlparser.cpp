#include "platform/xml/xmlparser.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/valid.h>
#include <libxml/xmlerror.h>

#include "platform/xml/attributecount.h"
#include "platform/xml/domdocument.h"
#include "platform/xml/xmllib.h"

namespace xmldom {
namespace {

struct ParseState {
    int depth = 0;
    HRESULT refused = S_OK;
    std::string reason;
    long line = 0;
    long column = 0;
    std::string firstError;
    long errorLine = 0;
    long errorColumn = 0;
    startElementNsSAX2Func startElement = nullptr;
    endElementNsSAX2Func endElement = nullptr;
    startDocumentSAXFunc startDocument = nullptr;
    ElementHook* hook = nullptr;
    bool hookOwnsDoc = false;
    // The whole input, and how much of it the parser has read.
    struct {
        const char* data = nullptr;
        size_t size = 0;
        size_t read = 0;
    } input;
};

// Hands the parser the input a piece at a time, as it reads a file: the buffer it converts
// and parses stays small and moves along, with no copy of the whole input.
int ReadInput(void* context, char* buffer, int size)
{
    auto* st = static_cast<ParseState*>(context);
    const size_t n = std::min(static_cast<size_t>(size > 0 ? size : 0), st->input.size - st->input.read);
    std::memcpy(buffer, st->input.data + st->input.read, n);
    st->input.read += n;
    return static_cast<int>(n);
}

ParseState* State(void* ctx)
{
    xmlParserCtxtPtr ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    return static_cast<ParseState*>(ctxt->_private);
}

void Refuse(void* ctx, HRESULT code, const char* reason)
{
    xmlParserCtxtPtr ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    ParseState* st = State(ctx);
    if (st->refused == S_OK) {
        st->refused = code;
        st->reason = reason;
        st->line = xmlSAX2GetLineNumber(ctx);
        st->column = xmlSAX2GetColumnNumber(ctx);
    }
    xmlStopParser(ctxt);
}

// The attributes of the element just started, in order, as libxml2's own tree builder
// makes them: a prefix names a namespace in scope (or stays in the name), a value that
// holds references is read into text and reference nodes, xml:id is registered.
void AddAttributes(xmlParserCtxtPtr ctxt, int count, const xmlChar** attributes)
{
    xmlNodePtr node = ctxt->node;
    xmlDocPtr doc = ctxt->myDoc;
    if (count <= 0 || !node || !doc || node->type != XML_ELEMENT_NODE) return;
    xmlAttrPtr last = node->properties;
    while (last && last->next) last = last->next;
    for (int i = 0; i < count; ++i) {
        const xmlChar* const* a = attributes + 5 * i;
        const xmlChar* local = a[0];
        const xmlChar* prefix = a[1];
        const xmlChar* value = a[3];
        const xmlChar* end = a[4];
        xmlNsPtr ns = prefix ? xmlSearchNs(doc, node, prefix) : nullptr;
        xmlChar* qname = prefix && !ns ? xmlBuildQName(local, prefix, nullptr, 0) : nullptr;
        xmlAttrPtr attr = xmlNewDocProp(doc, qname ? qname : local, nullptr);
        xmlFree(qname);
        if (!attr) {
            Refuse(ctxt, E_OUTOFMEMORY, "out of memory");
            return;
        }
        const int len = static_cast<int>(end - value);
        // A value that was copied to expand references ends with a 0; one read in place
        // ends at its quote and holds no reference.
        xmlNodePtr children = *end != 0 ? xmlNewDocTextLen(doc, value, len) : xmlStringLenGetNodeList(doc, value, len);
        attr->children = children;
        for (xmlNodePtr c = children; c; c = c->next) {
            c->parent = reinterpret_cast<xmlNodePtr>(attr);
            attr->last = c;
        }
        attr->ns = ns;
        attr->parent = node;
        attr->prev = last;
        if (last) last->next = attr;
        else node->properties = attr;
        last = attr;
        if (prefix && xmlStrEqual(prefix, BAD_CAST "xml") && xmlStrEqual(local, BAD_CAST "id")) {
            xmlChar* id = xmlNodeListGetString(doc, children, 1);
            if (id) xmlAddID(nullptr, doc, id, attr);
            xmlFree(id);
        }
    }
}

void OnStartElement(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                    int nbNamespaces, const xmlChar** namespaces, int nbAttributes, int nbDefaulted,
                    const xmlChar** attributes)
{
    ParseState* st = State(ctx);
    if (++st->depth > kXmlMaxDepth) {
        Refuse(ctx, XML_E_TOO_DEEP, "elements nested deeper than 256 levels");
        return;
    }
    // The element without its attributes, then the attributes appended here: libxml2 walks
    // the whole list for each one it adds.
    st->startElement(ctx, localname, prefix, uri, nbNamespaces, namespaces, 0, 0, nullptr);
    AddAttributes(static_cast<xmlParserCtxtPtr>(ctx), nbAttributes - nbDefaulted, attributes);
}

// The input not yet converted, converted to UTF-8 by a converter of its own and counted.
// What does not convert ends the count: the parse stops there too.
bool CountConverted(AttributeCounter& counter, const char* encoding, const xmlChar* raw, size_t size)
{
    xmlCharEncodingHandlerPtr handler = xmlFindCharEncodingHandler(encoding);
    if (!handler) return true;
    xmlBufferPtr in = xmlBufferCreate();
    xmlBufferPtr out = xmlBufferCreate();
    bool within = true;
    constexpr size_t kPiece = 64 * 1024;
    size_t at = 0;
    while (within && in && out && (at < size || xmlBufferLength(in) > 0)) {
        const size_t n = size - at < kPiece ? size - at : kPiece;
        if (n > 0 && xmlBufferAdd(in, raw + at, static_cast<int>(n)) != 0) break;
        at += n;
        const int before = xmlBufferLength(in);
        const int converted = xmlCharEncInFunc(handler, out, in);
        within = counter.Feed(reinterpret_cast<const char*>(xmlBufferContent(out)),
                              static_cast<size_t>(xmlBufferLength(out)));
        xmlBufferEmpty(out);
        if (converted == -1 || converted == -2) break;
        // A piece cut inside a character waits for the next; at the end it is left.
        if (n == 0 && xmlBufferLength(in) == before) break;
    }
    if (in) xmlBufferFree(in);
    if (out) xmlBufferFree(out);
    xmlCharEncCloseFunc(handler);
    return within;
}

// Once libxml2 has settled the encoding and read the declaration: every start tag of the
// whole input is counted before any is parsed, in the encoding the parser reads it in.
void OnStartDocument(void* ctx)
{
    ParseState* st = State(ctx);
    st->startDocument(ctx);
    xmlParserCtxtPtr ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    xmlParserInputPtr input = ctxt->input;
    if (!input) return;
    AttributeCounter counter(kXmlMaxAttributes);
    const xmlCharEncodingHandler* encoder = input->buf ? input->buf->encoder : nullptr;
    const xmlChar* bytes = reinterpret_cast<const xmlChar*>(st->input.data);
    const bool within = encoder && encoder->name ? CountConverted(counter, encoder->name, bytes, st->input.size)
                                                 : counter.Feed(st->input.data, st->input.size);
    if (!within) Refuse(ctx, XML_E_TOO_MANY_ATTRIBUTES, "an element has more than 256 attributes");
}

void OnEndElement(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri)
{
    ParseState* st = State(ctx);
    const int depth = st->depth--;
    xmlParserCtxtPtr ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    // The element closing is the parser's current node until the tree builder pops it.
    xmlNodePtr element = ctxt->node;
    st->endElement(ctx, localname, prefix, uri);
    if (!st->hook || depth > st->hook->maxDepth || st->refused != S_OK || ctxt->disableSAX) return;
    if (!element || element->type != XML_ELEMENT_NODE || !ctxt->myDoc || element->doc != ctxt->myDoc) return;
    st->hookOwnsDoc = true;
    st->hook->Closed(ctxt->myDoc, element, depth);
    // The element may have left its parent, whose last child is then what came before it:
    // text that follows is joined to a text node there through the safe path, not by the
    // tree builder's record of the last text node it made.
    ctxt->nodemem = 0;
    ctxt->nodelen = 0;
}

void OnInternalSubset(void* ctx, const xmlChar* name, const xmlChar* externalId, const xmlChar* systemId)
{
    if (externalId || systemId) {
        Refuse(ctx, XML_E_DTD_REFUSED, "a document type that names an external DTD is not accepted");
        return;
    }
    xmlSAX2InternalSubset(ctx, name, externalId, systemId);
}

void OnEntityDecl(void* ctx, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*)
{
    Refuse(ctx, XML_E_DTD_REFUSED, "entity declarations are not accepted");
}

void OnUnparsedEntityDecl(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*, const xmlChar*)
{
    Refuse(ctx, XML_E_DTD_REFUSED, "entity declarations are not accepted");
}

void OnExternalSubset(void*, const xmlChar*, const xmlChar*, const xmlChar*) {}

void RecordError(ParseState* st, xmlErrorPtr error)
{
    if (!error || error->level < XML_ERR_ERROR || !st->firstError.empty()) return;
    std::string message = error->message ? error->message : "error";
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    st->firstError = message.empty() ? "error" : message;
    st->errorLine = error->line;
    st->errorColumn = error->int2;
}

// The first fatal error ends the parse (the document is refused whatever follows), so the
// attribute count made for a well-formed document holds for all the parser reads.
void OnParserError(void* ctx, xmlErrorPtr error)
{
    RecordError(State(ctx), error);
    if (error && error->level == XML_ERR_FATAL) {
        xmlParserCtxtPtr ctxt = static_cast<xmlParserCtxtPtr>(ctx);
        ctxt->instate = XML_PARSER_EOF;
        ctxt->disableSAX = 1;
    }
}

// Errors raised outside the parser context (encoding conversion) while this thread parses.
void OnOtherError(void* data, xmlErrorPtr error) { RecordError(static_cast<ParseState*>(data), error); }

// The encoding pseudo-attribute of an XML declaration at the start of UTF-8 text.
std::string DeclaredEncoding(const char* data, size_t size)
{
    std::string head(data, size < 512 ? size : 512);
    if (head.compare(0, 3, "\xEF\xBB\xBF") == 0) head.erase(0, 3);
    if (head.compare(0, 5, "<?xml") != 0) return std::string();
    size_t end = head.find("?>");
    if (end == std::string::npos) return std::string();
    size_t at = head.find("encoding", 5);
    if (at == std::string::npos || at > end) return std::string();
    at = head.find_first_of("'\"", at);
    if (at == std::string::npos || at > end) return std::string();
    size_t close = head.find(head[at], at + 1);
    if (close == std::string::npos || close > end) return std::string();
    return head.substr(at + 1, close - at - 1);
}

ParseOutcome Parse(const char* data, size_t size, bool unicodeText, ElementHook* hook, size_t maxBytes)
{
    EnsureXmlLibrary();
    if (maxBytes > kXmlMaxLocalInputBytes) maxBytes = kXmlMaxLocalInputBytes;
    if (size > maxBytes) return TooLarge(maxBytes);
    if (size == 0) return ParseFailure(XML_E_PARSE, "the document is empty");

    ParseState state;
    state.hook = hook;
    state.input.data = data;
    state.input.size = size;
    xmlParserCtxtPtr ctxt = xmlCreateIOParserCtxt(nullptr, nullptr, ReadInput, nullptr, &state, XML_CHAR_ENCODING_NONE);
    if (!ctxt) return ParseFailure(E_OUTOFMEMORY, "out of memory");

    // Not NOENT, DTDLOAD, DTDATTR or HUGE: entities stay unexpanded, no DTD is read, and
    // libxml2 keeps its own limits on names and text lengths.
    int options = XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    if (unicodeText) options |= XML_PARSE_IGNORE_ENC;
    xmlCtxtUseOptions(ctxt, options);

    ctxt->_private = &state;
    xmlSAXHandlerPtr sax = ctxt->sax;
    state.startElement = sax->startElementNs;
    state.endElement = sax->endElementNs;
    state.startDocument = sax->startDocument;
    sax->startDocument = OnStartDocument;
    sax->startElementNs = OnStartElement;
    sax->endElementNs = OnEndElement;
    sax->internalSubset = OnInternalSubset;
    sax->externalSubset = OnExternalSubset;
    sax->entityDecl = OnEntityDecl;
    sax->unparsedEntityDecl = OnUnparsedEntityDecl;
    sax->serror = OnParserError;

    xmlStructuredErrorFunc previous = xmlStructuredError;
    void* previousContext = xmlStructuredErrorContext;
    xmlSetStructuredErrorFunc(&state, OnOtherError);
    xmlParseDocument(ctxt);
    xmlSetStructuredErrorFunc(previousContext, previous);

    ParseOutcome out;
    xmlDocPtr doc = ctxt->myDoc;
    ctxt->myDoc = nullptr;
    bool wellFormed = ctxt->wellFormed != 0;
    xmlFreeParserCtxt(ctxt);

    if (state.refused != S_OK) {
        out.code = state.refused;
        out.reason = state.reason;
        out.line = state.line;
        out.column = state.column;
    } else if (!wellFormed || !doc || !xmlDocGetRootElement(doc)) {
        out.code = XML_E_PARSE;
        out.reason = state.firstError.empty() ? "the document has no root element" : state.firstError;
        out.line = state.errorLine;
        out.column = state.errorColumn;
    }
    if (out.code != S_OK) {
        if (doc && !state.hookOwnsDoc) xmlFreeDoc(doc);
        return out;
    }
    out.doc = doc;
    if (unicodeText)
        out.encoding = DeclaredEncoding(data, size);
    else if (doc->encoding)
        out.encoding = reinterpret_cast<const char*>(doc->encoding);
    return out;
}

}  // namespace

ParseOutcome ParseBytes(const char* data, size_t size, ElementHook* hook, size_t maxBytes)
{
    return Parse(data, size, false, hook, maxBytes);
}

ParseOutcome ParseUtf8Text(const char* data, size_t size, ElementHook* hook, size_t maxBytes)
{
    return Parse(data, size, true, hook, maxBytes);
}

ParseOutcome TooLarge(size_t maxBytes)
{
    return ParseFailure(XML_E_TOO_LARGE, "the document is larger than " + std::to_string(maxBytes >> 20) + " MiB");
}

ParseOutcome ParseFailure(HRESULT code, const std::string& reason)
{
    ParseOutcome out;
    out.code = code;
    out.reason = reason;
    return out;
}

}  // namespace xmldom
