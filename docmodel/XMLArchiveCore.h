// The value forms of the XML archive over one DOM element, shared by the player's
// archive and the converter's older revision: each operation reads or writes one key
// as an attribute or a child element and turns DOM errors into a null result.
#pragma once

#include <new>

#include "platform/mfc/CArray.h"
#include "platform/mfc/COleDateTime.h"
#include "platform/mfc/CString.h"
#include "platform/mfc/CTime.h"
#include "platform/win/systime.h"
#include "platform/xml/xmldom.h"

// First child element of that tag name below the element; null when there is none.
IXMLDOMElementPtr FindChildElement(IXMLDOMElement* element, const CString& name);
// The texts of all descendants of the node joined, as 8-bit text.
void GetNodeText(IXMLDOMNode* node, CString& text);

namespace xmlcore {

// A BSTR owned for the length of one DOM call; a short ASCII text (a key's name) is held
// in place rather than allocated.
class ScopedBstr {
public:
    explicit ScopedBstr(const CString& text);
    ~ScopedBstr()
    {
        if (b_ != inPlace_) SysFreeString(b_);
    }
    ScopedBstr(const ScopedBstr&) = delete;
    ScopedBstr& operator=(const ScopedBstr&) = delete;
    operator BSTR() const { return b_; }

private:
    static constexpr UINT kInPlace = 40;
    alignas(UINT) char buffer_[BstrBufferBytes(kInPlace)];
    BSTR inPlace_ = nullptr;
    BSTR b_;
};

CString FromBstr(const OLECHAR* s);

// DOM steps; each throws _com_error when the DOM fails.
IXMLDOMElementPtr FindOrAppendChild(IXMLDOMElement* element, const CString& name);
IXMLDOMElementPtr AppendChild(IXMLDOMElement* element, const CString& name);
void SetText(IXMLDOMElement* element, const CString& text);
// False when the element has no such attribute.
bool GetAttributeText(IXMLDOMElement* element, const CString& name, CString& text);
bool GetAttribute(IXMLDOMElement* element, const CString& name, _variant_t& value);
void SetAttribute(IXMLDOMElement* element, const CString& name, const _variant_t& value);

// "%.15lf" with the trailing zeros cut ("1.", "0.5", "-0.").
CString DoubleText(double value);

// Readers: attribute mode leaves the value when the attribute is absent and returns
// the element; element mode returns the child or null. Errors give null.
IXMLDOMElementPtr ReadInt(IXMLDOMElement* e, const CString& name, int& value, BOOL attribute);
IXMLDOMElementPtr ReadUInt(IXMLDOMElement* e, const CString& name, UINT& value, BOOL attribute);
IXMLDOMElementPtr ReadULong(IXMLDOMElement* e, const CString& name, ULONG& value, BOOL attribute);
IXMLDOMElementPtr ReadInt64(IXMLDOMElement* e, const CString& name, int64_t& value, BOOL attribute);
// Sets the value to 0.0 first.
IXMLDOMElementPtr ReadDouble(IXMLDOMElement* e, const CString& name, double& value, BOOL attribute);
IXMLDOMElementPtr ReadString(IXMLDOMElement* e, const CString& name, CString& value, BOOL attribute);
IXMLDOMElementPtr ReadPoint(IXMLDOMElement* e, const CString& name, POINT& value, BOOL attribute);
IXMLDOMElementPtr ReadRect(IXMLDOMElement* e, const CString& name, RECT& value, BOOL attribute);
IXMLDOMElementPtr ReadTimeSpan(IXMLDOMElement* e, const CString& name, CTimeSpan& value, BOOL attribute);
IXMLDOMElementPtr ReadTime(IXMLDOMElement* e, const CString& name, CTime& value, BOOL attribute);
IXMLDOMElementPtr ReadSystemTime(IXMLDOMElement* e, const CString& name, SYSTEMTIME& value, BOOL attribute);
IXMLDOMElementPtr ReadFileTime(IXMLDOMElement* e, const CString& name, FILETIME& value, BOOL attribute);
IXMLDOMElementPtr ReadOleDateTimeSpan(IXMLDOMElement* e, const CString& name, COleDateTimeSpan& value,
                                      BOOL attribute);
IXMLDOMElementPtr ReadOleDateTime(IXMLDOMElement* e, const CString& name, COleDateTime& value, BOOL attribute);

// Array readers (element mode): the texts of the items "ELEMENT0", "ELEMENT1", ... of
// the key child up to the first missing index, in index order; the key child, or null.
IXMLDOMElementPtr ReadItemTexts(IXMLDOMElement* e, const CString& name, CStringArray& items);
// Array writers (element mode): removes the first key child, then appends a new one
// with one item "ELEMENT<i>" per text (so a rewritten list moves to the end).
IXMLDOMElementPtr WriteItemTexts(IXMLDOMElement* e, const CString& name, const CStringArray& items);
// The name of item i of a list ("ELEMENT%lu").
CString ItemName(size_t i);
// An item of a number list: the C decimal parse of its text (wrapping modulo 2^32), and
// its text "%u".
UINT ItemNumber(const CString& text);
CString ItemText(UINT value);

// Writers: attribute mode sets the attribute and returns the element; element mode
// finds or appends the key child, replaces its content and returns it (with absent set,
// the caller knows there is no such child and it is appended without a search). Errors
// give null.
IXMLDOMElementPtr WriteText(IXMLDOMElement* e, const CString& name, const CString& text, bool absent = false);
IXMLDOMElementPtr WriteAttribute(IXMLDOMElement* e, const CString& name, const _variant_t& value);
IXMLDOMElementPtr WriteInt(IXMLDOMElement* e, const CString& name, int value, BOOL attribute,
                              bool absent = false);
IXMLDOMElementPtr WriteUInt(IXMLDOMElement* e, const CString& name, UINT value, BOOL attribute,
                              bool absent = false);
IXMLDOMElementPtr WriteULong(IXMLDOMElement* e, const CString& name, ULONG value, BOOL attribute,
                              bool absent = false);
IXMLDOMElementPtr WriteInt64(IXMLDOMElement* e, const CString& name, int64_t value, BOOL attribute);
IXMLDOMElementPtr WriteUInt64(IXMLDOMElement* e, const CString& name, uint64_t value, BOOL attribute);
IXMLDOMElementPtr WriteDouble(IXMLDOMElement* e, const CString& name, double value, BOOL attribute,
                              bool absent = false);
IXMLDOMElementPtr WriteString(IXMLDOMElement* e, const CString& name, const CString& value, BOOL attribute,
                              bool absent = false);
IXMLDOMElementPtr WritePoint(IXMLDOMElement* e, const CString& name, const POINT& value, BOOL attribute);
IXMLDOMElementPtr WriteRect(IXMLDOMElement* e, const CString& name, const RECT& value, BOOL attribute);
IXMLDOMElementPtr WriteTimeSpan(IXMLDOMElement* e, const CString& name, const CTimeSpan& value, BOOL attribute);
IXMLDOMElementPtr WriteTime(IXMLDOMElement* e, const CString& name, const CTime& value, BOOL attribute, BOOL utc,
                            const CString& zone);
IXMLDOMElementPtr WriteSystemTime(IXMLDOMElement* e, const CString& name, const SYSTEMTIME& value, BOOL attribute);
IXMLDOMElementPtr WriteFileTime(IXMLDOMElement* e, const CString& name, const FILETIME& value, BOOL attribute,
                                const CString& zone);
IXMLDOMElementPtr WriteOleDateTimeSpan(IXMLDOMElement* e, const CString& name, const COleDateTimeSpan& value,
                                       BOOL attribute);
IXMLDOMElementPtr WriteOleDateTime(IXMLDOMElement* e, const CString& name, const COleDateTime& value,
                                   BOOL attribute, BOOL utc, const CString& zone);

// Removes every child element of that name; the count, or -1 on a DOM error.
int RemoveElements(IXMLDOMElement* e, const CString& name);
// All child elements of that name; throws _com_error on a DOM error.
IXMLDOMNodeListPtr SelectElements(IXMLDOMElement* e, const CString& name);

// Runs f; a DOM or conversion error it raises gives false. Running out of memory is
// not a document error and passes.
template <class F>
bool Guarded(F f)
{
    try {
        f();
        return true;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
        return false;
    }
}

}  // namespace xmlcore
