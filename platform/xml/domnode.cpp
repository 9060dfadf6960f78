/*
 * Turns the raw HRESULT calls of the DOM node interface into calls that return a value or a smart
 * pointer. Each wrapper makes one virtual raw call on the same object, passes the HRESULT to
 * Check, which throws when it is a failure, and only then hands over the result. S_FALSE is a
 * success code, so "no such node" reaches the caller as a null smart pointer and not as an
 * exception. The interface IDs shared by the DOM classes are defined here too.
 */
#include "platform/xml/domnode.h"

#include "platform/xml/domdocument.h"
#include "platform/xml/wrapcheck.h"

using xmldom::BstrOut;
using xmldom::Check;

// QueryInterface compares the requested IID with these values and the smart pointer types are
// bound to them, so each must stay distinct and unchanged.
const IID IID_IXMLDOMNode = {0x2933BF80, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
const IID IID_IXMLDOMNodeList = {0x2933BF82, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
const IID IID_IXMLDOMElement = {0x2933BF86, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
const IID IID_IXMLDOMDocument = {0x2933BF81, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
const IID IID_IXMLDOMText = {0x2933BF87, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
const IID IID_IXMLDOMProcessingInstruction = {0x2933BF89, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
const IID IID_IXMLDOMParseError = {0x3EFAA426, 0x272F, 0x11D2, {0x83, 0x6F, 0x00, 0x00, 0xF8, 0x7A, 0x77, 0x82}};

namespace {

// The raw call has already added the reference the caller receives. Passing false attaches the
// pointer without another AddRef, which would otherwise leak the node.
IXMLDOMNodePtr Take(IXMLDOMNode* p) { return IXMLDOMNodePtr(p, false); }

}  // namespace

_bstr_t IXMLDOMNode::GetnodeName()
{
    BstrOut b;
    Check(get_nodeName(&b));
    return b.Take();
}

_variant_t IXMLDOMNode::GetnodeValue()
{
    _variant_t v;
    // An element or a document yields a VT_NULL variant here, since its raw call returns S_FALSE,
    // which does not throw.
    Check(get_nodeValue(v.GetAddress()));
    return v;
}

void IXMLDOMNode::PutnodeValue(const _variant_t& value) { Check(put_nodeValue(value)); }

DOMNodeType IXMLDOMNode::GetnodeType()
{
    DOMNodeType t = NODE_INVALID;
    Check(get_nodeType(&t));
    return t;
}

IXMLDOMNodePtr IXMLDOMNode::GetparentNode()
{
    IXMLDOMNode* p = nullptr;
    Check(get_parentNode(&p));
    return Take(p);
}

IXMLDOMNodeListPtr IXMLDOMNode::GetchildNodes()
{
    IXMLDOMNodeList* p = nullptr;
    Check(get_childNodes(&p));
    return IXMLDOMNodeListPtr(p, false);
}

IXMLDOMNodePtr IXMLDOMNode::GetfirstChild()
{
    IXMLDOMNode* p = nullptr;
    Check(get_firstChild(&p));
    return Take(p);
}

IXMLDOMNodePtr IXMLDOMNode::GetlastChild()
{
    IXMLDOMNode* p = nullptr;
    Check(get_lastChild(&p));
    return Take(p);
}

IXMLDOMNodePtr IXMLDOMNode::GetpreviousSibling()
{
    IXMLDOMNode* p = nullptr;
    Check(get_previousSibling(&p));
    return Take(p);
}

IXMLDOMNodePtr IXMLDOMNode::GetnextSibling()
{
    IXMLDOMNode* p = nullptr;
    Check(get_nextSibling(&p));
    return Take(p);
}

IXMLDOMNodePtr IXMLDOMNode::insertBefore(IXMLDOMNode* newChild, const _variant_t& refChild)
{
    IXMLDOMNode* p = nullptr;
    // On success p is newChild itself with one more reference, not a copy.
    Check(raw_insertBefore(newChild, refChild, &p));
    return Take(p);
}

IXMLDOMNodePtr IXMLDOMNode::replaceChild(IXMLDOMNode* newChild, IXMLDOMNode* oldChild)
{
    IXMLDOMNode* p = nullptr;
    // The result is the node that was replaced. Once it is out of the tree, the returned pointer
    // can be what keeps it alive.
    Check(raw_replaceChild(newChild, oldChild, &p));
    return Take(p);
}

IXMLDOMNodePtr IXMLDOMNode::removeChild(IXMLDOMNode* child)
{
    IXMLDOMNode* p = nullptr;
    Check(raw_removeChild(child, &p));
    return Take(p);
}

IXMLDOMNodePtr IXMLDOMNode::appendChild(IXMLDOMNode* newChild)
{
    IXMLDOMNode* p = nullptr;
    Check(raw_appendChild(newChild, &p));
    return Take(p);
}

VARIANT_BOOL IXMLDOMNode::hasChildNodes()
{
    VARIANT_BOOL has = VARIANT_FALSE;
    // A node without children makes the raw call return S_FALSE, which passes Check, so the answer
    // has to be read from has.
    Check(raw_hasChildNodes(&has));
    return has;
}

IXMLDOMDocumentPtr IXMLDOMNode::GetownerDocument()
{
    IXMLDOMDocument* p = nullptr;
    Check(get_ownerDocument(&p));
    return IXMLDOMDocumentPtr(p, false);
}

IXMLDOMNodePtr IXMLDOMNode::cloneNode(VARIANT_BOOL deep)
{
    IXMLDOMNode* p = nullptr;
    Check(raw_cloneNode(deep, &p));
    return Take(p);
}

_bstr_t IXMLDOMNode::Gettext()
{
    BstrOut b;
    Check(get_text(&b));
    return b.Take();
}

void IXMLDOMNode::Puttext(const _bstr_t& text) { Check(put_text(text.GetBSTR())); }

_bstr_t IXMLDOMNode::Getxml()
{
    BstrOut b;
    Check(get_xml(&b));
    return b.Take();
}

IXMLDOMNodeListPtr IXMLDOMNode::selectNodes(const _bstr_t& expression)
{
    IXMLDOMNodeList* p = nullptr;
    Check(raw_selectNodes(expression.GetBSTR(), &p));
    return IXMLDOMNodeListPtr(p, false);
}

IXMLDOMNodePtr IXMLDOMNode::selectSingleNode(const _bstr_t& expression)
{
    IXMLDOMNode* p = nullptr;
    // A missing child gives null, but an expression that is not a plain tag name or "*" fails in
    // the raw call and throws.
    Check(raw_selectSingleNode(expression.GetBSTR(), &p));
    return Take(p);
}

HRESULT IXMLDOMNode::transformNodeToObject(IXMLDOMNode* stylesheet, const _variant_t& outputObject)
{
    HRESULT hr = raw_transformNodeToObject(stylesheet, outputObject);
    // Only success codes get past this line, so the returned value never reports a failure.
    Check(hr);
    return hr;
}
