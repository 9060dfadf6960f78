// IXMLDOMNodeList: an indexed list of nodes (a snapshot taken when it was made; later
// changes to the tree do not change it, and its nodes stay valid while it lives).
//
//   IXMLDOMNodeListPtr list = element->selectNodes(_bstr_t("ZaventaObj"));
//   for (long i = 0; i < list->Getlength(); ++i) { IXMLDOMNodePtr n = list->Getitem(i); ... }
#pragma once

#include "platform/xml/domnode.h"

struct IXMLDOMNodeList : public IUnknown {
    // S_FALSE and null outside 0 .. length-1.
    virtual HRESULT get_item(long index, IXMLDOMNode** node) = 0;
    virtual HRESULT get_length(long* length) = 0;
    // The node at the list's cursor, then advances it; S_FALSE and null at the end.
    virtual HRESULT raw_nextNode(IXMLDOMNode** node) = 0;
    virtual HRESULT raw_reset() = 0;

    IXMLDOMNodePtr Getitem(long index);
    long Getlength();
    IXMLDOMNodePtr nextNode();
    HRESULT reset();
};
