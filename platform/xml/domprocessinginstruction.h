// IXMLDOMProcessingInstruction: <?target data?>. A document's "xml" instruction is its
// XML declaration: saving writes it as the declaration, with its encoding.
#pragma once

#include "platform/xml/domnode.h"

struct IXMLDOMProcessingInstruction : public IXMLDOMNode {
    virtual HRESULT get_target(BSTR* target) = 0;
    virtual HRESULT get_data(BSTR* data) = 0;
    virtual HRESULT put_data(BSTR data) = 0;

    _bstr_t Gettarget();
    _bstr_t Getdata();
    void Putdata(const _bstr_t& data);
};
