/*
 * Return-value forms of the raw target and data calls, throwing _com_error on failure.
 */
#include "platform/xml/domprocessinginstruction.h"

#include "platform/xml/wrapcheck.h"

using xmldom::BstrOut;
using xmldom::Check;

_bstr_t IXMLDOMProcessingInstruction::Gettarget()
{
    // Frees the string if Check throws; Take hands ownership on.
    BstrOut b;
    Check(get_target(&b));
    return b.Take();
}

_bstr_t IXMLDOMProcessingInstruction::Getdata()
{
    BstrOut b;
    Check(get_data(&b));
    return b.Take();
}

void IXMLDOMProcessingInstruction::Putdata(const _bstr_t& data) { Check(put_data(data.GetBSTR())); }
