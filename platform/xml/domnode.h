// IXMLDOMNode: the part of the XML DOM every node shares (tree walking, child
// editing, text, selection of children by tag name).
//
// Conventions of all DOM interfaces here (as the DOM's generated wrappers have them):
// - raw calls return an HRESULT: properties are get_x / put_x, methods raw_x;
//   S_FALSE with a null result means "none" (no such child, attribute or item);
// - wrappers (Getx / Putx for properties, the plain name for methods) return the value
//   or a smart pointer and throw _com_error when the raw call fails;
// - strings are UTF-16 (BSTR / _bstr_t); the system's GBK text crosses with _bstr_t;
// - a node object is a counted reference: the same node always gives the same object,
//   and a node removed from its tree stays valid while someone holds it.
//
//   IXMLDOMNodePtr n = element->selectSingleNode(_bstr_t("Name"));   // first child <Name>
//   if (n != NULL) text = CString((const char*)n->Gettext());
#pragma once

#include <string>

#include "platform/com/bstr_t.h"
#include "platform/com/comptr.h"
#include "platform/com/variant_t.h"

enum DOMNodeType {
    NODE_INVALID = 0,
    NODE_ELEMENT = 1,
    NODE_ATTRIBUTE = 2,
    NODE_TEXT = 3,
    NODE_CDATA_SECTION = 4,
    NODE_ENTITY_REFERENCE = 5,
    NODE_ENTITY = 6,
    NODE_PROCESSING_INSTRUCTION = 7,
    NODE_COMMENT = 8,
    NODE_DOCUMENT = 9,
    NODE_DOCUMENT_TYPE = 10,
    NODE_DOCUMENT_FRAGMENT = 11,
    NODE_NOTATION = 12,
};

extern const IID IID_IXMLDOMNode;
extern const IID IID_IXMLDOMNodeList;
extern const IID IID_IXMLDOMElement;
extern const IID IID_IXMLDOMDocument;
extern const IID IID_IXMLDOMText;
extern const IID IID_IXMLDOMProcessingInstruction;
extern const IID IID_IXMLDOMParseError;

struct IXMLDOMNode;
struct IXMLDOMNodeList;
struct IXMLDOMElement;
struct IXMLDOMDocument;
struct IXMLDOMText;
struct IXMLDOMProcessingInstruction;
struct IXMLDOMParseError;

_COM_SMARTPTR_TYPEDEF(IXMLDOMNode, IID_IXMLDOMNode);
_COM_SMARTPTR_TYPEDEF(IXMLDOMNodeList, IID_IXMLDOMNodeList);
_COM_SMARTPTR_TYPEDEF(IXMLDOMElement, IID_IXMLDOMElement);
_COM_SMARTPTR_TYPEDEF(IXMLDOMDocument, IID_IXMLDOMDocument);
_COM_SMARTPTR_TYPEDEF(IXMLDOMText, IID_IXMLDOMText);
_COM_SMARTPTR_TYPEDEF(IXMLDOMProcessingInstruction, IID_IXMLDOMProcessingInstruction);
_COM_SMARTPTR_TYPEDEF(IXMLDOMParseError, IID_IXMLDOMParseError);

struct IXMLDOMNode : public IUnknown {
    // Raw calls.

    // Tag name of an element, target of a processing instruction, "#text",
    // "#cdata-section", "#comment" or "#document".
    virtual HRESULT get_nodeName(BSTR* name) = 0;
    // Text of a text, CDATA, comment or processing-instruction node (VT_BSTR); VT_NULL
    // for elements and documents.
    virtual HRESULT get_nodeValue(VARIANT* value) = 0;
    virtual HRESULT put_nodeValue(VARIANT value) = 0;
    virtual HRESULT get_nodeType(DOMNodeType* type) = 0;
    // Parent element or document; S_FALSE and null for a root of a detached tree.
    virtual HRESULT get_parentNode(IXMLDOMNode** parent) = 0;
    // A snapshot of the children in document order.
    virtual HRESULT get_childNodes(IXMLDOMNodeList** children) = 0;
    virtual HRESULT get_firstChild(IXMLDOMNode** child) = 0;
    virtual HRESULT get_lastChild(IXMLDOMNode** child) = 0;
    virtual HRESULT get_previousSibling(IXMLDOMNode** sibling) = 0;
    virtual HRESULT get_nextSibling(IXMLDOMNode** sibling) = 0;
    // Inserts newChild before the node given in refChild (VT_UNKNOWN / VT_DISPATCH),
    // or at the end when refChild is empty, null or missing. newChild is first removed
    // from where it was. It must belong to the same document (E_INVALIDARG otherwise),
    // must not be this node or one of its ancestors, and a document takes one element
    // and no text (E_FAIL).
    virtual HRESULT raw_insertBefore(IXMLDOMNode* newChild, VARIANT refChild, IXMLDOMNode** out) = 0;
    virtual HRESULT raw_replaceChild(IXMLDOMNode* newChild, IXMLDOMNode* oldChild, IXMLDOMNode** out) = 0;
    // E_INVALIDARG when child is not a child of this node.
    virtual HRESULT raw_removeChild(IXMLDOMNode* child, IXMLDOMNode** out) = 0;
    virtual HRESULT raw_appendChild(IXMLDOMNode* newChild, IXMLDOMNode** out) = 0;
    virtual HRESULT raw_hasChildNodes(VARIANT_BOOL* has) = 0;
    virtual HRESULT get_ownerDocument(IXMLDOMDocument** document) = 0;
    // A copy in the same document, not in the tree (with its descendants when deep).
    virtual HRESULT raw_cloneNode(VARIANT_BOOL deep, IXMLDOMNode** clone) = 0;
    // The texts of all descendant text and CDATA nodes joined, as they stand (no
    // white space is trimmed); a text node's own text.
    virtual HRESULT get_text(BSTR* text) = 0;
    // Element: replaces the whole content (child elements included) by one text node
    // (none for the empty string). Text-like nodes: their text. Document: E_FAIL.
    virtual HRESULT put_text(BSTR text) = 0;
    // The node as XML text (no indentation added).
    virtual HRESULT get_xml(BSTR* xml) = 0;
    // expression is a plain tag name (or "*"): the child ELEMENTS of that name, in
    // document order; this is never evaluated as XPath. Anything else: E_INVALIDARG.
    virtual HRESULT raw_selectNodes(BSTR expression, IXMLDOMNodeList** nodes) = 0;
    // The first child element of that name; S_FALSE and null when there is none.
    virtual HRESULT raw_selectSingleNode(BSTR expression, IXMLDOMNode** node) = 0;
    // Applies the XSLT stylesheet (a document or its element) to this node and puts the
    // result document into outputObject (VT_UNKNOWN / VT_DISPATCH of an IXMLDOMDocument).
    // The stylesheet may read and write no files and reach no network.
    virtual HRESULT raw_transformNodeToObject(IXMLDOMNode* stylesheet, VARIANT outputObject) = 0;
    // The text get_text gives, as the UTF-8 the document holds (no BSTR in between).
    virtual HRESULT get_textUtf8(std::string* text) = 0;
    // Appends the XML get_xml gives to *xml, as the UTF-8 the document holds.
    virtual HRESULT raw_appendXmlUtf8(std::string* xml) = 0;

    // Wrappers: throw _com_error on failure.
    _bstr_t GetnodeName();
    _variant_t GetnodeValue();
    void PutnodeValue(const _variant_t& value);
    DOMNodeType GetnodeType();
    IXMLDOMNodePtr GetparentNode();
    IXMLDOMNodeListPtr GetchildNodes();
    IXMLDOMNodePtr GetfirstChild();
    IXMLDOMNodePtr GetlastChild();
    IXMLDOMNodePtr GetpreviousSibling();
    IXMLDOMNodePtr GetnextSibling();
    IXMLDOMNodePtr insertBefore(IXMLDOMNode* newChild, const _variant_t& refChild);
    IXMLDOMNodePtr replaceChild(IXMLDOMNode* newChild, IXMLDOMNode* oldChild);
    IXMLDOMNodePtr removeChild(IXMLDOMNode* child);
    IXMLDOMNodePtr appendChild(IXMLDOMNode* newChild);
    VARIANT_BOOL hasChildNodes();
    IXMLDOMDocumentPtr GetownerDocument();
    IXMLDOMNodePtr cloneNode(VARIANT_BOOL deep);
    _bstr_t Gettext();
    void Puttext(const _bstr_t& text);
    _bstr_t Getxml();
    IXMLDOMNodeListPtr selectNodes(const _bstr_t& expression);
    IXMLDOMNodePtr selectSingleNode(const _bstr_t& expression);
    HRESULT transformNodeToObject(IXMLDOMNode* stylesheet, const _variant_t& outputObject);
};
