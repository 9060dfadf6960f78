// IXMLDOMText: a text node (its text through get_text / put_text or the node value).
#pragma once

#include "platform/xml/domnode.h"

struct IXMLDOMText : public IXMLDOMNode {
    virtual HRESULT get_data(BSTR* data) = 0;
    virtual HRESULT put_data(BSTR data) = 0;

    _bstr_t Getdata();
    void Putdata(const _bstr_t& data);
};
