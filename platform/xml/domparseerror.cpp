/*
 * Turns the raw getters' out values into return values; a failed HRESULT leaves as a _com_error.
 */
#include "platform/xml/domparseerror.h"

#include "platform/xml/wrapcheck.h"

using xmldom::BstrOut;
using xmldom::Check;

long IXMLDOMParseError::GeterrorCode()
{
    // Check lets S_FALSE through, so v starts at 0 in case nothing is stored.
    long v = 0;
    Check(get_errorCode(&v));
    return v;
}

_bstr_t IXMLDOMParseError::Getreason()
{
    BstrOut b;
    Check(get_reason(&b));
    return b.Take();
}

long IXMLDOMParseError::Getline()
{
    long v = 0;
    Check(get_line(&v));
    return v;
}

long IXMLDOMParseError::Getlinepos()
{
    long v = 0;
    Check(get_linepos(&v));
    return v;
}

_bstr_t IXMLDOMParseError::Geturl()
{
    BstrOut b;
    Check(get_url(&b));
    return b.Take();
}
