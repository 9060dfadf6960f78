// IXMLDOMParseError: why the last load of a document failed (0 / empty after success).
#pragma once

#include "platform/xml/domnode.h"

// errorCode values.
constexpr HRESULT XML_E_PARSE = static_cast<HRESULT>(0xC00CE500u);       // not well-formed
constexpr HRESULT XML_E_TOO_LARGE = static_cast<HRESULT>(0xC00CE501u);   // over the size limit
constexpr HRESULT XML_E_TOO_DEEP = static_cast<HRESULT>(0xC00CE502u);    // nesting over the limit
constexpr HRESULT XML_E_DTD_REFUSED = static_cast<HRESULT>(0xC00CE503u); // entity declarations, external DTD
constexpr HRESULT XML_E_OPEN = static_cast<HRESULT>(0xC00CE504u);        // the source cannot be read
constexpr HRESULT XML_E_TOO_MANY_ATTRIBUTES = static_cast<HRESULT>(0xC00CE505u);  // an element over the limit

struct IXMLDOMParseError : public IUnknown {
    virtual HRESULT get_errorCode(long* code) = 0;
    // A readable reason in English, for example "nesting deeper than 256 levels".
    virtual HRESULT get_reason(BSTR* reason) = 0;
    // Line and column (from 1) where parsing stopped; 0 when unknown.
    virtual HRESULT get_line(long* line) = 0;
    virtual HRESULT get_linepos(long* column) = 0;
    // The source as given to load (a path), empty for other sources.
    virtual HRESULT get_url(BSTR* url) = 0;

    long GeterrorCode();
    _bstr_t Getreason();
    long Getline();
    long Getlinepos();
    _bstr_t Geturl();
};
