/*
 * Wraps the element's raw calls for callers that work with _bstr_t, _variant_t and smart pointers:
 * each method passes the HRESULT to Check before it hands back the result.
 */
#include "platform/xml/domelement.h"

#include "platform/xml/domnodelist.h"
#include "platform/xml/wrapcheck.h"

using xmldom::BstrOut;
using xmldom::Check;

_bstr_t IXMLDOMElement::GettagName()
{
    BstrOut b;
    Check(get_tagName(&b));
    return b.Take();
}

_variant_t IXMLDOMElement::getAttribute(const _bstr_t& name)
{
    _variant_t v;
    Check(raw_getAttribute(name.GetBSTR(), v.GetAddress()));
    return v;
}

HRESULT IXMLDOMElement::setAttribute(const _bstr_t& name, const _variant_t& value)
{
    HRESULT hr = raw_setAttribute(name.GetBSTR(), value);
    Check(hr);
    return hr;
}

HRESULT IXMLDOMElement::removeAttribute(const _bstr_t& name)
{
    HRESULT hr = raw_removeAttribute(name.GetBSTR());
    Check(hr);
    return hr;
}

IXMLDOMNodeListPtr IXMLDOMElement::getElementsByTagName(const _bstr_t& pattern)
{
    IXMLDOMNodeList* p = nullptr;
    Check(raw_getElementsByTagName(pattern.GetBSTR(), &p));
    // false makes the smart pointer take over the reference the raw call gave; adding another
    // would leak the list.
    return IXMLDOMNodeListPtr(p, false);
}
