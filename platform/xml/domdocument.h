// IXMLDOMDocument: an XML document: loading, saving, creating nodes.
//
// Create one with CoCreateInstance(CLSID_DOMDocument, ...) or
//   IXMLDOMDocumentPtr doc(CLSID_DOMDocument);
// then load(_variant_t(path)) / loadXML(text) / loadFromBuffer, read it through
// GetdocumentElement() and the node interfaces, and save(_variant_t(path)).
//
// Input is outside data and is read safely: no network, no DTD loading, no entity
// expansion; a document that declares entities or names an external DTD is refused, and
// so is input over kXmlMaxInputBytes (unless put_maxInputBytes allows more), nesting
// deeper than kXmlMaxDepth or an element with more than kXmlMaxAttributes attributes. A
// load that fails returns VARIANT_FALSE (S_FALSE), leaves the document empty and tells why
// through get_parseError; it never throws for bad input.
//
// Encodings: the declared encoding is honoured; "GB2312" is read as GB18030 (its
// superset, so GBK-only characters load). Saving writes the encoding of the document's
// "xml" declaration (from the loaded file, from an "xml" processing instruction or from
// a stylesheet's output), "GB2312" when there is none; GB2312 is written as GBK bytes,
// characters GBK cannot hold as character references. Output is indented (2 spaces);
// white space between elements is not kept on load, so a loaded document re-indents.
#pragma once

#include <string>

#include "platform/xml/domelement.h"
#include "platform/xml/domnodelist.h"
#include "platform/xml/domparseerror.h"
#include "platform/xml/domprocessinginstruction.h"
#include "platform/xml/domtext.h"

// The DOM document class (also reached through its version-independent name).
extern const CLSID CLSID_DOMDocument;

// Largest input a load accepts, and deepest element nesting.
constexpr size_t kXmlMaxInputBytes = 64u * 1024u * 1024u;
// Largest input any load can be allowed (what the parser addresses), for files of this
// machine's own (put_maxInputBytes).
constexpr size_t kXmlMaxLocalInputBytes = 0x7FFFFFFFu;
constexpr int kXmlMaxDepth = 256;
// Most attributes one element may have (works use at most 4).
constexpr int kXmlMaxAttributes = 256;

// Reads up to size bytes into buffer: the number read, 0 at the end, negative on error.
typedef long (*XmlByteReader)(void* context, BYTE* buffer, ULONG size);

// Takes elements out of a document while it loads, so that a long document need not be
// held whole. ElementClosed is called for each element that closes at a depth up to the
// sink's (the root element is at depth 1), while it is still in its parent and before the
// parse goes on; TRUE takes it out of the tree (it is freed once nothing holds it). The
// sink may read the element and its ancestors and keep references to them; it must not
// change the tree, and the owner document is the new one only once the load is done.
struct IXMLElementSink {
    virtual BOOL ElementClosed(IXMLDOMElement* element, long depth) = 0;

protected:
    ~IXMLElementSink() = default;
};

struct IXMLDOMDocument : public IXMLDOMNode {
    // The root element; S_FALSE and null when the document has none.
    virtual HRESULT get_documentElement(IXMLDOMElement** root) = 0;
    // Replaces (or sets) the root element.
    virtual HRESULT putref_documentElement(IXMLDOMElement* root) = 0;
    // New nodes belong to this document and are not in its tree until appended.
    // E_INVALIDARG for a name that is not an XML name.
    virtual HRESULT raw_createElement(BSTR tagName, IXMLDOMElement** element) = 0;
    virtual HRESULT raw_createTextNode(BSTR data, IXMLDOMText** text) = 0;
    virtual HRESULT raw_createProcessingInstruction(BSTR target, BSTR data, IXMLDOMProcessingInstruction** pi) = 0;
    // As IXMLDOMElement::raw_getElementsByTagName, over the whole document.
    virtual HRESULT raw_getElementsByTagName(BSTR pattern, IXMLDOMNodeList** nodes) = 0;
    // source: VT_BSTR a file path; VT_UNKNOWN an IStream. *ok VARIANT_TRUE (S_OK) or
    // VARIANT_FALSE (S_FALSE, see get_parseError).
    virtual HRESULT raw_load(VARIANT source, VARIANT_BOOL* ok) = 0;
    // XML text; its declared encoding is ignored (the text is already Unicode).
    virtual HRESULT raw_loadXML(BSTR xml, VARIANT_BOOL* ok) = 0;
    // The bytes of an XML file, as load reads them from a file.
    virtual HRESULT raw_loadFromBuffer(const void* data, size_t size, VARIANT_BOOL* ok) = 0;
    // Bytes from reader until it reports the end (or an error, which fails the load).
    virtual HRESULT raw_loadFromReader(XmlByteReader reader, void* context, VARIANT_BOOL* ok) = 0;
    // The sink the following loads give their elements to, down to maxDepth; null for none.
    // The document does not hold the sink: the caller keeps it alive until it is reset.
    virtual HRESULT putref_elementSink(IXMLElementSink* sink, long maxDepth) = 0;
    // The largest input the following loads accept: kXmlMaxInputBytes until set, at most
    // kXmlMaxLocalInputBytes (E_INVALIDARG above it or for 0).
    virtual HRESULT put_maxInputBytes(size_t bytes) = 0;
    virtual HRESULT get_parseError(IXMLDOMParseError** error) = 0;
    // Kept for callers that switch it off; loading is always synchronous.
    virtual HRESULT get_async(VARIANT_BOOL* async) = 0;
    virtual HRESULT put_async(VARIANT_BOOL async) = 0;
    // destination: VT_BSTR a file path (created or replaced); VT_UNKNOWN an IStream.
    // A file that cannot be written gives the system's error as an HRESULT
    // (0x80070005 access denied, 0x80070003 path not found, ...).
    virtual HRESULT raw_save(VARIANT destination) = 0;
    // The bytes save would write.
    virtual HRESULT raw_saveToBuffer(std::string* bytes) = 0;

    IXMLDOMElementPtr GetdocumentElement();
    void PutRefdocumentElement(IXMLDOMElement* root);
    IXMLDOMElementPtr createElement(const _bstr_t& tagName);
    IXMLDOMTextPtr createTextNode(const _bstr_t& data);
    IXMLDOMProcessingInstructionPtr createProcessingInstruction(const _bstr_t& target, const _bstr_t& data);
    IXMLDOMNodeListPtr getElementsByTagName(const _bstr_t& pattern);
    // Return VARIANT_FALSE for input that does not load; throw only for misuse.
    VARIANT_BOOL load(const _variant_t& source);
    VARIANT_BOOL loadXML(const _bstr_t& xml);
    VARIANT_BOOL loadFromBuffer(const void* data, size_t size);
    IXMLDOMParseErrorPtr GetparseError();
    VARIANT_BOOL Getasync();
    void Putasync(VARIANT_BOOL async);
    // Throws _com_error with the failure code.
    HRESULT save(const _variant_t& destination);
    std::string saveToBuffer();
};
