// IXMLDOMElement: an element node with its attributes.
//
//   _variant_t v = element->getAttribute(_bstr_t("Stamp"));   // VT_NULL when absent
//   element->setAttribute(_bstr_t("VERSION"), _variant_t(3));  // stored as the text "3"
#pragma once

#include "platform/xml/domnode.h"

struct IXMLDOMElement : public IXMLDOMNode {
    virtual HRESULT get_tagName(BSTR* name) = 0;
    // The attribute's text as VT_BSTR; VT_NULL with S_FALSE when there is none.
    virtual HRESULT raw_getAttribute(BSTR name, VARIANT* value) = 0;
    // Stores the value as text (VariantChangeType to VT_BSTR, C locale); the name must be
    // an XML name (E_INVALIDARG otherwise).
    virtual HRESULT raw_setAttribute(BSTR name, VARIANT value) = 0;
    // S_FALSE when there was no such attribute.
    virtual HRESULT raw_removeAttribute(BSTR name) = 0;
    // Descendant elements, in document order, selected by a pattern of one of these forms
    // (nothing else, never XPath): "name", "*", "name//name", "name//*" (the second part
    // below an element of the first name).
    virtual HRESULT raw_getElementsByTagName(BSTR pattern, IXMLDOMNodeList** nodes) = 0;
    // selectSingleNode for a name given as UTF-8 bytes, handing out the element itself.
    virtual HRESULT raw_selectChildElement(const char* name, size_t len, IXMLDOMElement** child) = 0;
    // setAttribute for a name and a text given as UTF-8 bytes (the value stored as it is).
    virtual HRESULT raw_setAttributeUtf8(const char* name, size_t nameLen, const char* value, size_t valueLen) = 0;
    // A new element of that name (UTF-8) appended after this element's children, handed out.
    virtual HRESULT raw_appendChildElement(const char* name, size_t len, IXMLDOMElement** child) = 0;
    // put_text for a text given as UTF-8 bytes.
    virtual HRESULT put_textUtf8(const char* text, size_t len) = 0;

    _bstr_t GettagName();
    _variant_t getAttribute(const _bstr_t& name);
    HRESULT setAttribute(const _bstr_t& name, const _variant_t& value);
    HRESULT removeAttribute(const _bstr_t& name);
    IXMLDOMNodeListPtr getElementsByTagName(const _bstr_t& pattern);
};
