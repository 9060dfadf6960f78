/*
 * Wraps the document interface's raw calls, which report by HRESULT and fill an output argument,
 * in methods that return the value itself. Each wrapper clears its output, makes the raw call,
 * passes the HRESULT to Check and only then hands the output on. The file also registers the
 * document's factory under its class identifier during static initialisation.
 */
#include "platform/xml/domdocument.h"

#include "platform/com/objbase.h"
#include "platform/xml/domimpl.h"
#include "platform/xml/wrapcheck.h"

using xmldom::BstrOut;
using xmldom::Check;

// {2933BF90-7B36-11D2-B20E-00C04F983E60}
const CLSID CLSID_DOMDocument = {0x2933BF90, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};

namespace {

// In this file so that any use of the document API links the class in.
const bool registered = (CoRegisterInprocClass(CLSID_DOMDocument, xmldom::CreateDocument), true);

}  // namespace

// Naming registered here does no work at run time; the registration has already run as that
// constant was initialised.
IXMLDOMElementPtr IXMLDOMDocument::GetdocumentElement()
{
    (void)registered;
    IXMLDOMElement* p = nullptr;
    Check(get_documentElement(&p));
    // The false means no AddRef: the raw call already handed over a reference, and a second would
    // leak the object. A null p gives an empty pointer, so test it before use.
    return IXMLDOMElementPtr(p, false);
}

void IXMLDOMDocument::PutRefdocumentElement(IXMLDOMElement* root) { Check(putref_documentElement(root)); }

IXMLDOMElementPtr IXMLDOMDocument::createElement(const _bstr_t& tagName)
{
    IXMLDOMElement* p = nullptr;
    // GetBSTR lends the string without copying it; tagName still owns it and frees it.
    Check(raw_createElement(tagName.GetBSTR(), &p));
    return IXMLDOMElementPtr(p, false);
}

IXMLDOMTextPtr IXMLDOMDocument::createTextNode(const _bstr_t& data)
{
    IXMLDOMText* p = nullptr;
    Check(raw_createTextNode(data.GetBSTR(), &p));
    return IXMLDOMTextPtr(p, false);
}

IXMLDOMProcessingInstructionPtr IXMLDOMDocument::createProcessingInstruction(const _bstr_t& target,
                                                                             const _bstr_t& data)
{
    IXMLDOMProcessingInstruction* p = nullptr;
    Check(raw_createProcessingInstruction(target.GetBSTR(), data.GetBSTR(), &p));
    return IXMLDOMProcessingInstructionPtr(p, false);
}

IXMLDOMNodeListPtr IXMLDOMDocument::getElementsByTagName(const _bstr_t& pattern)
{
    IXMLDOMNodeList* p = nullptr;
    Check(raw_getElementsByTagName(pattern.GetBSTR(), &p));
    return IXMLDOMNodeListPtr(p, false);
}

// There are two results: the HRESULT goes to Check, the flag to the caller, who must test it too.
// VARIANT_TRUE is -1, so compare with VARIANT_FALSE, not TRUE.
VARIANT_BOOL IXMLDOMDocument::load(const _variant_t& source)
{
    VARIANT_BOOL ok = VARIANT_FALSE;
    Check(raw_load(source, &ok));
    return ok;
}

VARIANT_BOOL IXMLDOMDocument::loadXML(const _bstr_t& xml)
{
    VARIANT_BOOL ok = VARIANT_FALSE;
    Check(raw_loadXML(xml.GetBSTR(), &ok));
    return ok;
}

VARIANT_BOOL IXMLDOMDocument::loadFromBuffer(const void* data, size_t size)
{
    VARIANT_BOOL ok = VARIANT_FALSE;
    Check(raw_loadFromBuffer(data, size, &ok));
    return ok;
}

IXMLDOMParseErrorPtr IXMLDOMDocument::GetparseError()
{
    IXMLDOMParseError* p = nullptr;
    Check(get_parseError(&p));
    return IXMLDOMParseErrorPtr(p, false);
}

VARIANT_BOOL IXMLDOMDocument::Getasync()
{
    VARIANT_BOOL v = VARIANT_FALSE;
    Check(get_async(&v));
    return v;
}

void IXMLDOMDocument::Putasync(VARIANT_BOOL async) { Check(put_async(async)); }

HRESULT IXMLDOMDocument::save(const _variant_t& destination)
{
    // Kept in a local so that the save runs once, though its result is both checked and returned.
    HRESULT hr = raw_save(destination);
    Check(hr);
    return hr;
}

std::string IXMLDOMDocument::saveToBuffer()
{
    // The string is a byte container here; take its length from size(), not from a terminator.
    std::string bytes;
    Check(raw_saveToBuffer(&bytes));
    return bytes;
}
