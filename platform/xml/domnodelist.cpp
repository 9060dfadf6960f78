/*
 * Throwing wrappers over the raw node list calls; S_FALSE passes Check, so an index out of range
 * or the end of the list gives a null pointer.
 */
#include "platform/xml/domnodelist.h"

#include "platform/xml/wrapcheck.h"

using xmldom::Check;

IXMLDOMNodePtr IXMLDOMNodeList::Getitem(long index)
{
    IXMLDOMNode* p = nullptr;
    Check(get_item(index, &p));
    return IXMLDOMNodePtr(p, false);
}

long IXMLDOMNodeList::Getlength()
{
    long n = 0;
    Check(get_length(&n));
    return n;
}

IXMLDOMNodePtr IXMLDOMNodeList::nextNode()
{
    IXMLDOMNode* p = nullptr;
    Check(raw_nextNode(&p));
    return IXMLDOMNodePtr(p, false);
}

HRESULT IXMLDOMNodeList::reset()
{
    HRESULT hr = raw_reset();
    Check(hr);
    return hr;
}
