/*
 * Reads and replaces a text node's data, turning failed raw calls into _com_error.
 */
#include "platform/xml/domtext.h"

#include "platform/xml/wrapcheck.h"

using xmldom::BstrOut;
using xmldom::Check;

_bstr_t IXMLDOMText::Getdata()
{
    BstrOut b;
    Check(get_data(&b));
    return b.Take();
}

void IXMLDOMText::Putdata(const _bstr_t& data) { Check(put_data(data.GetBSTR())); }
