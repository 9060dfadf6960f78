/*
 * Converts between C++ values and the DOM: a value is stored as an attribute of an element or as
 * the text of a named child. Reads find the attribute or child, take its content as a variant or a
 * GBK string and parse it; writes format the value and set it on the element, creating the child
 * when needed. The low-level steps (finding, appending, setting, selecting) raise a COM error on
 * failure, and the typed readers and writers run them under Guarded and report by a null pointer
 * instead. Plain ASCII names and texts go to the DOM as bytes, anything else through a BSTR.
 * Nothing is kept between calls.
 */
#include "docmodel/XMLArchiveCore.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "docmodel/ISO8601.h"
#include "platform/text/codepage.h"
#include "platform/win/crtnumber.h"

namespace xmlcore {
namespace {

// Whole seconds and no zone: the writers below append "Z" or a zone suffix themselves.
const char* const kTimeFormat = "%Y-%m-%dT%H:%M:%S";

// Checks a raw DOM call the way the wrappers do.
void Check(HRESULT hr)
{
    // Only failure codes raise. S_FALSE is a success code and passes, so a caller that must tell
    // "nothing found" from "found" looks at the returned value.
    if (FAILED(hr)) _com_issue_error(hr);
}

// An attribute converted to vt and taken by fromVariant when there is one; false on a
// DOM or conversion error.
template <class FromVariant>
bool ReadAttributeValue(IXMLDOMElement* e, const CString& name, VARTYPE vt, FromVariant fromVariant)
{
    // A missing attribute is no error: fromVariant isn't called, the caller's value stays as it
    // was and the result is still true. ChangeType raises when the text can't be converted, and
    // that happens before fromVariant, so a failed conversion leaves the value alone too.
    return Guarded([&] {
        _variant_t v;
        if (GetAttribute(e, name, v)) {
            v.ChangeType(vt);
            fromVariant(v);
        }
    });
}

// An int attribute as ReadInt reads it, for the parts of a point or rectangle.
void ReadIntAttribute(IXMLDOMElement* e, const CString& name, int& value)
{
    // The success flag is dropped on purpose of the callers' contract: a part that is missing or
    // doesn't convert keeps the value passed in, and the other parts are still read.
    ReadAttributeValue(e, name, VT_INT, [&](const _variant_t& v) { value = v.intVal; });
}

// One value: an attribute converted to vt and taken by fromVariant, or the text of the
// key child taken by fromText.
template <class FromText, class FromVariant>
IXMLDOMElementPtr ReadValue(IXMLDOMElement* e, const CString& name, BOOL attribute, VARTYPE vt, FromText fromText,
                            FromVariant fromVariant)
{
    // Attribute mode gives back e even when the attribute is missing; only an error gives null.
    // Element mode below differs: there a missing child gives null.
    if (attribute) return ReadAttributeValue(e, name, vt, fromVariant) ? e : nullptr;
    IXMLDOMElementPtr result;
    Guarded([&] {
        IXMLDOMElementPtr child = FindChildElement(e, name);
        if (!child) return;
        CString text;
        GetNodeText(child, text);
        fromText(text);
        // Set last, so an error while fetching or parsing the text leaves the result null although
        // the child was found.
        result = std::move(child);
    });
    return result;
}

// A date or span: the text of the attribute or of the key child, taken by fromText.
template <class FromText>
IXMLDOMElementPtr ReadTextValue(IXMLDOMElement* e, const CString& name, BOOL attribute, FromText fromText)
{
    // Unlike ReadValue, the attribute is taken as text here, so both modes share one parser.
    // fromText gets a modifiable string, which lets ReadString move it out instead of copying.
    IXMLDOMElementPtr result;
    Guarded([&] {
        CString text;
        if (attribute) {
            // The converters raise their error after resetting the target, so the
            // element is only handed back once the value has been taken.
            if (GetAttributeText(e, name, text)) fromText(text);
            result = e;
            return;
        }
        IXMLDOMElementPtr child = FindChildElement(e, name);
        if (!child) return;
        GetNodeText(child, text);
        fromText(text);
        result = std::move(child);
    });
    return result;
}

IXMLDOMElementPtr WriteValue(IXMLDOMElement* e, const CString& name, BOOL attribute, const _variant_t& v,
                             const CString& text)
{
    return attribute ? WriteAttribute(e, name, v) : WriteText(e, name, text);
}

// True for the empty string and for text with NUL bytes, which PlainAscii refuses.
bool AsciiBytes(const std::string& s)
{
    // Eight bytes a step, then the rest one by one.
    const char* p = s.data();
    const size_t n = s.size();
    size_t i = 0;
    for (uint64_t eight; i + 8 <= n; i += 8) {
        // memcpy reads the eight bytes without any demand on alignment. The mask keeps the top bit
        // of each byte, so a nonzero result means at least one byte is 0x80 or more. A 12-byte
        // string takes one such step and four single ones.
        std::memcpy(&eight, p + i, 8);
        if (eight & 0x8080808080808080ull) return false;
    }
    for (; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) >= 0x80) return false;
    return true;
}

// Well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF, no NUL):
// text that passes through UTF-16 unchanged.
bool WellFormedUtf8(const std::string& s)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data());
    size_t n = s.size();
    for (size_t i = 0; i < n;) {
        unsigned char c = p[i];
        if (c == 0) return false;
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t extra;
        // The allowed range of the second byte. Only this byte needs narrowing for some lead
        // bytes; later ones are always 0x80 to 0xBF.
        unsigned char lo = 0x80, hi = 0xBF;
        // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII
        // characters.
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            // After 0xE0 a second byte below 0xA0 would be an overlong form; after 0xED one above
            // 0x9F would encode a surrogate.
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            // After 0xF0 a second byte below 0x90 would be an overlong form; after 0xF4 one above
            // 0x8F would pass U+10FFFF.
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        } else {
            return false;
        }
        // The length test comes first, so a sequence cut off at the end never reads past the
        // string. For E4 BD A0 at the end, n - i is 3 and extra is 2: the test passes, BD lies in
        // 80..BF, the loop checks A0, and i moves on by 3.
        if (n - i <= extra || p[i + 1] < lo || p[i + 1] > hi) return false;
        for (size_t k = 2; k <= extra; ++k)
            if ((p[i + k] & 0xC0) != 0x80) return false;
        i += extra + 1;
    }
    return true;
}

// Bytes 1 to 0x7F only: the same text in GBK, UTF-16 and UTF-8, handed to the DOM as it is.
bool PlainAscii(const char* s, size_t n)
{
    // Subtracting 1 folds both limits into one comparison: 0 wraps to 0xFF and is refused, 0x7F
    // becomes 0x7E and passes, 0x80 becomes 0x7F and is refused.
    for (size_t i = 0; i < n; ++i)
        if (static_cast<unsigned char>(s[i] - 1) >= 0x7F) return false;
    return true;
}

bool PlainAscii(const CString& s) { return PlainAscii(s.str().data(), s.str().size()); }

// An attribute of a plain ASCII name and text, set without a VARIANT or BSTR in between;
// anything else goes the general way.
template <class General>
IXMLDOMElementPtr WriteAttributeText(IXMLDOMElement* e, const CString& name, const char* text, size_t len,
                                     General general)
{
    // Both name and text must qualify, since the direct call takes both as bytes. general must
    // write the same attribute and follow the same result rule: the element, or null on an error.
    if (!PlainAscii(name) || !PlainAscii(text, len)) return general();
    IXMLDOMElementPtr result;
    Guarded([&] {
        // Raised inside Guarded, so a null element ends as a null result and not as an exception
        // to the caller.
        if (!e) _com_issue_error(E_POINTER);
        Check(e->raw_setAttributeUtf8(name.str().data(), name.str().size(), text, len));
        result = e;
    });
    return result;
}

// The decimal text VariantChangeType gives an integer.
template <class T>
IXMLDOMElementPtr WriteIntegerAttribute(IXMLDOMElement* e, const CString& name, T value, VARTYPE vt)
{
    char buf[24];
    // to_chars adds no terminating NUL, so the length is taken from r.ptr. Digits and a minus sign
    // are always plain ASCII, so only the name can send this call to the VARIANT route, where vt
    // matters.
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, value);
    return WriteAttributeText(e, name, buf, static_cast<size_t>(r.ptr - buf),
                              [&] { return WriteAttribute(e, name, _variant_t(value, vt)); });
}

// The C decimal text of an integer ("%d", "%u", "%lld", "%llu"), after prefix.
template <class T>
CString Decimal(T value, const char* prefix = "")
{
    // The prefix must leave room for the number, as the result code of to_chars isn't looked at. A
    // 64-bit value needs at most 20 characters, and the prefix "ELEMENT" takes 7, which fits in
    // 40.
    char buf[40];
    const size_t n = std::strlen(prefix);
    std::memcpy(buf, prefix, n);
    const std::to_chars_result r = std::to_chars(buf + n, buf + sizeof buf, value);
    return CString(std::string(buf, static_cast<size_t>(r.ptr - buf)));
}

}  // namespace

// Builds the BSTR for one DOM call. ASCII text is widened character by character without a code
// page conversion; short text also avoids the heap.
ScopedBstr::ScopedBstr(const CString& text) : b_(nullptr)
{
    const std::string& s = text.str();
    bool ascii = true;
    for (unsigned char c : s)
        if (c >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) {
        if (s.size() <= kInPlace) {
            // b_ now points into this object's own buffer. inPlace_ records that, because such a
            // string didn't come from the BSTR allocator and must not be passed to SysFreeString.
            inPlace_ = BstrInBuffer(buffer_, static_cast<UINT>(s.size()));
            b_ = inPlace_;
        } else {
            b_ = SysAllocStringLen(nullptr, static_cast<UINT>(s.size()));
            if (!b_) throw std::bad_alloc();
        }
        for (size_t i = 0; i < s.size(); ++i) b_[i] = static_cast<OLECHAR>(s[i]);
    } else {
        b_ = AllocSysString(text);
        if (!b_ && !s.empty()) throw std::bad_alloc();
    }
}

CString FromBstr(const OLECHAR* s)
{
    // A null BSTR stands for the empty string. The text is measured up to the first NUL, so
    // characters after an embedded NUL are not taken.
    if (!s) return CString();
    size_t n = 0;
    bool ascii = true;
    for (; s[n]; ++n)
        if (s[n] >= 0x80) ascii = false;
    // One character of 0x80 or more sends the whole string through the code page conversion;
    // otherwise each wide character is narrowed to the same byte.
    if (!ascii) return CStringFromBSTR(s, n);
    std::string out(n, '\0');
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<char>(s[i]);
    return CString(std::move(out));
}

IXMLDOMElementPtr FindOrAppendChild(IXMLDOMElement* element, const CString& name)
{
    IXMLDOMElementPtr child = FindChildElement(element, name);
    if (child) return child;
    return AppendChild(element, name);
}

IXMLDOMElementPtr AppendChild(IXMLDOMElement* element, const CString& name)
{
    if (!element) _com_issue_error(E_POINTER);
    if (PlainAscii(name)) {
        IXMLDOMElement* child = nullptr;
        Check(element->raw_appendChildElement(name.str().data(), name.str().size(), &child));
        // false takes over the reference that the call handed out. Adding another one here would
        // leak the element.
        return IXMLDOMElementPtr(child, false);
    }
    // A DOM node is made by its document, so the general route first asks for the owner, creates
    // the element there and then attaches it. The new child goes last among the children.
    IXMLDOMDocumentPtr doc;
    Check(element->get_ownerDocument(&doc));
    if (!doc) _com_issue_error(E_FAIL);
    IXMLDOMElementPtr child;
    Check(doc->raw_createElement(ScopedBstr(name), &child));
    IXMLDOMNodePtr added;
    Check(element->raw_appendChild(child, &added));
    return child;
}

void SetText(IXMLDOMElement* element, const CString& text)
{
    if (!element) _com_issue_error(E_POINTER);
    // The test is PlainAscii and not AsciiBytes, so text with a NUL byte takes the BSTR route.
    if (PlainAscii(text))
        Check(element->put_textUtf8(text.str().data(), text.str().size()));
    else
        Check(element->put_text(ScopedBstr(text)));
}

bool GetAttribute(IXMLDOMElement* element, const CString& name, _variant_t& value)
{
    if (!element) _com_issue_error(E_POINTER);
    Check(element->raw_getAttribute(ScopedBstr(name), value.GetAddress()));
    // A missing attribute shows as an empty or null variant, not as a failure, so false means "not
    // there" while a DOM error raises.
    return value.vt != VT_EMPTY && value.vt != VT_NULL;
}

bool GetAttributeText(IXMLDOMElement* element, const CString& name, CString& text)
{
    _variant_t v;
    if (!GetAttribute(element, name, v)) return false;
    // Converted only when the DOM gives another type, because bstrVal is valid only for VT_BSTR.
    if (v.vt != VT_BSTR) v.ChangeType(VT_BSTR);
    text = FromBstr(v.bstrVal);
    return true;
}

void SetAttribute(IXMLDOMElement* element, const CString& name, const _variant_t& value)
{
    if (!element) _com_issue_error(E_POINTER);
    Check(element->raw_setAttribute(ScopedBstr(name), value));
}

// Fixed notation with 15 decimals, without the trailing zeros. The loop stops at the decimal point
// and keeps it: 2.5 gives "2.5" and 2.0 gives "2.". Attributes get another form, see WriteDouble.
CString DoubleText(double value)
{
    CString text;
    text.Format("%.15lf", value);
    int n = text.GetLength();
    while (n > 0 && text[n - 1] == '0') --n;
    if (n == 0) return CString("0.0");
    return text.Left(n);
}

// The names of list items count from 0: ItemName(3) is "ELEMENT3". ReadItemTexts and
// WriteItemTexts both depend on this form, so changing it makes existing lists unreadable.
CString ItemName(size_t i) { return Decimal(static_cast<unsigned long>(i), "ELEMENT"); }

UINT ItemNumber(const CString& text) { return static_cast<UINT>(CrtAtoi(text)); }

CString ItemText(UINT value) { return Decimal(value); }

IXMLDOMElementPtr ReadInt(IXMLDOMElement* e, const CString& name, int& value, BOOL attribute)
{
    return ReadValue(
        e, name, attribute, VT_INT, [&](const CString& t) { value = CrtAtoi(t); },
        [&](const _variant_t& v) { value = v.intVal; });
}

IXMLDOMElementPtr ReadUInt(IXMLDOMElement* e, const CString& name, UINT& value, BOOL attribute)
{
    return ReadValue(
        e, name, attribute, VT_UINT, [&](const CString& t) { value = static_cast<UINT>(CrtAtoi(t)); },
        [&](const _variant_t& v) { value = v.uintVal; });
}

IXMLDOMElementPtr ReadULong(IXMLDOMElement* e, const CString& name, ULONG& value, BOOL attribute)
{
    return ReadValue(
        e, name, attribute, VT_UI4, [&](const CString& t) { value = static_cast<ULONG>(CrtAtol(t)); },
        [&](const _variant_t& v) { value = v.ulVal; });
}

IXMLDOMElementPtr ReadInt64(IXMLDOMElement* e, const CString& name, int64_t& value, BOOL attribute)
{
    return ReadValue(
        e, name, attribute, VT_I8, [&](const CString& t) { value = CrtAtoi64(t); },
        [&](const _variant_t& v) { value = v.llVal; });
}

IXMLDOMElementPtr ReadDouble(IXMLDOMElement* e, const CString& name, double& value, BOOL attribute)
{
    value = 0.0;
    return ReadValue(
        e, name, attribute, VT_R8, [&](const CString& t) { value = CrtAtof(t); },
        [&](const _variant_t& v) { value = v.dblVal; });
}

IXMLDOMElementPtr ReadString(IXMLDOMElement* e, const CString& name, CString& value, BOOL attribute)
{
    return ReadTextValue(e, name, attribute, [&](CString& t) { value = std::move(t); });
}

IXMLDOMElementPtr ReadPoint(IXMLDOMElement* e, const CString& name, POINT& value, BOOL attribute)
{
    // Start from the caller's values, so a part that is missing or unreadable comes back
    // unchanged. The locals are int because ReadIntAttribute takes a reference to int.
    int x = value.x, y = value.y;
    IXMLDOMElementPtr result;
    if (attribute) {
        // In attribute mode the parts sit on e itself under longer names: key "Pos" reads "Pos_X"
        // and "Pos_Y".
        ReadIntAttribute(e, name + "_X", x);
        ReadIntAttribute(e, name + "_Y", y);
        result = e;
    } else {
        Guarded([&] { result = FindChildElement(e, name); });
        if (result) {
            // In element mode the parts are attributes of the key child, not texts of further
            // children.
            ReadIntAttribute(result, "X", x);
            ReadIntAttribute(result, "Y", y);
        }
    }
    value.x = x;
    value.y = y;
    return result;
}

IXMLDOMElementPtr ReadRect(IXMLDOMElement* e, const CString& name, RECT& value, BOOL attribute)
{
    // Works as ReadPoint does, with four parts: each starts as the caller's value and is replaced
    // only when its attribute can be read.
    int top = value.top, left = value.left, right = value.right, bottom = value.bottom;
    IXMLDOMElementPtr result;
    if (attribute) {
        ReadIntAttribute(e, name + "_Top", top);
        ReadIntAttribute(e, name + "_Left", left);
        ReadIntAttribute(e, name + "_Right", right);
        ReadIntAttribute(e, name + "_Bottom", bottom);
        result = e;
    } else {
        Guarded([&] { result = FindChildElement(e, name); });
        if (result) {
            ReadIntAttribute(result, "Top", top);
            ReadIntAttribute(result, "Left", left);
            ReadIntAttribute(result, "Right", right);
            ReadIntAttribute(result, "Bottom", bottom);
        }
    }
    value.top = top;
    value.left = left;
    value.right = right;
    value.bottom = bottom;
    return result;
}

IXMLDOMElementPtr ReadTimeSpan(IXMLDOMElement* e, const CString& name, CTimeSpan& value, BOOL attribute)
{
    return ReadTextValue(e, name, attribute, [&](const CString& t) { value = CTimeSpan(CrtAtol(t)); });
}

IXMLDOMElementPtr ReadTime(IXMLDOMElement* e, const CString& name, CTime& value, BOOL attribute)
{
    return ReadTextValue(e, name, attribute, [&](const CString& t) { ISO8601ToTime(t, value); });
}

IXMLDOMElementPtr ReadSystemTime(IXMLDOMElement* e, const CString& name, SYSTEMTIME& value, BOOL attribute)
{
    return ReadTextValue(e, name, attribute, [&](const CString& t) { ISO8601ToSystemTime(t, value); });
}

IXMLDOMElementPtr ReadFileTime(IXMLDOMElement* e, const CString& name, FILETIME& value, BOOL attribute)
{
    return ReadTextValue(e, name, attribute, [&](const CString& t) { ISO8601ToFileTime(t, value); });
}

IXMLDOMElementPtr ReadOleDateTimeSpan(IXMLDOMElement* e, const CString& name, COleDateTimeSpan& value,
                                      BOOL attribute)
{
    // The text holds seconds while the span counts days, hence the division by 86400: "43200"
    // becomes 0.5, half a day.
    return ReadTextValue(e, name, attribute,
                         [&](const CString& t) { value = COleDateTimeSpan(CrtAtol(t) / 86400.0); });
}

IXMLDOMElementPtr ReadOleDateTime(IXMLDOMElement* e, const CString& name, COleDateTime& value, BOOL attribute)
{
    return ReadTextValue(e, name, attribute, [&](const CString& t) { ISO8601ToOleDateTime(t, value); });
}

IXMLDOMElementPtr ReadItemTexts(IXMLDOMElement* e, const CString& name, CStringArray& items)
{
    // The texts are added behind whatever items already holds; emptying the array first is up to
    // the caller.
    IXMLDOMElementPtr list;
    Guarded([&] {
        list = FindChildElement(e, name);
        if (!list) return;
        // Item i is the first child named ItemName(i); the list ends at the first index
        // without one. Each lookup is one probe where the list is long.
        for (size_t i = 0;; ++i) {
            IXMLDOMElementPtr item = FindChildElement(list, ItemName(i));
            if (!item) break;
            CString text;
            GetNodeText(item, text);
            items.Add(text);
        }
    });
    return list;
}

IXMLDOMElementPtr WriteItemTexts(IXMLDOMElement* e, const CString& name, const CStringArray& items)
{
    IXMLDOMElementPtr list;
    Guarded([&] {
        // The old list goes as a whole before the new one is written. If three items were written
        // over a list of five, ELEMENT3 and ELEMENT4 would remain and be read back as part of the
        // new list.
        IXMLDOMElementPtr old = FindChildElement(e, name);
        if (old) {
            IXMLDOMNodePtr out;
            Check(e->raw_removeChild(old, &out));
        }
        list = AppendChild(e, name);
        for (INT_PTR i = 0; i < items.GetSize(); ++i) {
            IXMLDOMElementPtr item = AppendChild(list, ItemName(static_cast<size_t>(i)));
            SetText(item, items[i]);
        }
    });
    return list;
}

IXMLDOMElementPtr WriteText(IXMLDOMElement* e, const CString& name, const CString& text, bool absent)
{
    IXMLDOMElementPtr result;
    Guarded([&] {
        // absent is the caller's promise that e has no child of this name, and it saves the
        // search. If the promise is wrong, a second child of the same name is appended.
        IXMLDOMElementPtr child = absent ? AppendChild(e, name) : FindOrAppendChild(e, name);
        SetText(child, text);
        result = child;
    });
    return result;
}

IXMLDOMElementPtr WriteAttribute(IXMLDOMElement* e, const CString& name, const _variant_t& value)
{
    IXMLDOMElementPtr result;
    Guarded([&] {
        SetAttribute(e, name, value);
        result = e;
    });
    return result;
}

IXMLDOMElementPtr WriteInt(IXMLDOMElement* e, const CString& name, int value, BOOL attribute, bool absent)
{
    if (attribute) return WriteIntegerAttribute(e, name, value, VT_INT);
    return WriteText(e, name, Decimal(value), absent);
}

IXMLDOMElementPtr WriteUInt(IXMLDOMElement* e, const CString& name, UINT value, BOOL attribute, bool absent)
{
    if (attribute) return WriteIntegerAttribute(e, name, value, VT_UINT);
    return WriteText(e, name, Decimal(value), absent);
}

IXMLDOMElementPtr WriteULong(IXMLDOMElement* e, const CString& name, ULONG value, BOOL attribute, bool absent)
{
    // The cast fixes the value at the 32 bits of VT_UI4, whatever the width of ULONG on the
    // platform. The element branch casts alike, so both forms hold the same number.
    if (attribute) return WriteIntegerAttribute(e, name, static_cast<unsigned int>(value), VT_UI4);
    return WriteText(e, name, Decimal(static_cast<unsigned int>(value)), absent);
}

IXMLDOMElementPtr WriteInt64(IXMLDOMElement* e, const CString& name, int64_t value, BOOL attribute)
{
    // The cast to long long picks the 64-bit constructor of _variant_t. Where int64_t is another
    // type, the overload chosen could differ.
    if (attribute) return WriteAttribute(e, name, _variant_t(static_cast<long long>(value)));
    return WriteText(e, name, Decimal(static_cast<long long>(value)));
}

IXMLDOMElementPtr WriteUInt64(IXMLDOMElement* e, const CString& name, uint64_t value, BOOL attribute)
{
    if (attribute) return WriteAttribute(e, name, _variant_t(static_cast<unsigned long long>(value)));
    return WriteText(e, name, Decimal(static_cast<unsigned long long>(value)));
}

IXMLDOMElementPtr WriteDouble(IXMLDOMElement* e, const CString& name, double value, BOOL attribute, bool absent)
{
    if (attribute) {
        // The text VariantChangeType gives a double: 15 significant digits at most, the
        // shorter of the two forms, a capital exponent.
        char buf[64] = "0";
        size_t n = 1;
        // Zero is handled apart so that negative zero is written as "0" too; to_chars would give
        // "-0".
        if (value != 0.0) {
            // With 15 digits, 0.1 gives "0.1" and 1e20 gives "1e+20", which the replacement below
            // turns into "1E+20".
            const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
            n = static_cast<size_t>(r.ptr - buf);
            std::replace(buf, buf + n, 'e', 'E');
        }
        return WriteAttributeText(e, name, buf, n, [&] { return WriteAttribute(e, name, _variant_t(value, VT_R8)); });
    }
    return WriteText(e, name, DoubleText(value), absent);
}

IXMLDOMElementPtr WriteString(IXMLDOMElement* e, const CString& name, const CString& value, BOOL attribute, bool absent)
{
    if (attribute) {
        // A CString holds GBK bytes, so only plain ASCII may go to the DOM directly; other text is
        // converted by way of the variant's BSTR.
        const std::string& text = value.str();
        return WriteAttributeText(e, name, text.data(), text.size(),
                                  [&] { return WriteAttribute(e, name, _variant_t(value)); });
    }
    return WriteText(e, name, value, absent);
}

IXMLDOMElementPtr WritePoint(IXMLDOMElement* e, const CString& name, const POINT& value, BOOL attribute)
{
    if (attribute) {
        // The two parts are written one after the other without undoing: when Y fails, the result
        // is null but X has already been stored.
        if (!WriteInt(e, name + "_X", value.x, TRUE)) return nullptr;
        return WriteInt(e, name + "_Y", value.y, TRUE);
    }
    IXMLDOMElementPtr child;
    if (!Guarded([&] { child = FindOrAppendChild(e, name); })) return nullptr;
    // TRUE in both modes: a point in element mode is a child whose X and Y are attributes, which
    // is the form ReadPoint looks for.
    if (!WriteInt(child, "X", value.x, TRUE) || !WriteInt(child, "Y", value.y, TRUE)) return nullptr;
    return child;
}

IXMLDOMElementPtr WriteRect(IXMLDOMElement* e, const CString& name, const RECT& value, BOOL attribute)
{
    // One set of writes serves both modes: key "Box" in attribute mode writes "Box_Top" on e,
    // while in element mode the prefix stays empty and "Top" goes on the key child.
    IXMLDOMElementPtr target = e;
    CString prefix;
    if (attribute) {
        prefix = name + "_";
    } else if (!Guarded([&] { target = FindOrAppendChild(e, name); })) {
        return nullptr;
    }
    if (!WriteInt(target, prefix + "Top", value.top, TRUE) || !WriteInt(target, prefix + "Left", value.left, TRUE) ||
        !WriteInt(target, prefix + "Right", value.right, TRUE) ||
        !WriteInt(target, prefix + "Bottom", value.bottom, TRUE))
        return nullptr;
    return target;
}

IXMLDOMElementPtr WriteTimeSpan(IXMLDOMElement* e, const CString& name, const CTimeSpan& value, BOOL attribute)
{
    if (attribute) return e;
    return WriteText(e, name, Decimal(static_cast<unsigned int>(value.GetTimeSpan())));
}

IXMLDOMElementPtr WriteTime(IXMLDOMElement* e, const CString& name, const CTime& value, BOOL attribute, BOOL utc,
                            const CString& zone)
{
    if (attribute) return e;
    // "Z" marks UTC, so those digits are the UTC time.
    CString text = utc ? value.FormatGmt(kTimeFormat) + "Z" : value.Format(kTimeFormat) + zone;
    return WriteText(e, name, text);
}

IXMLDOMElementPtr WriteSystemTime(IXMLDOMElement* e, const CString& name, const SYSTEMTIME& value, BOOL attribute)
{
    if (attribute) return e;
    CString text;
    if (!Guarded([&] { text = CTime(value).Format("%Y-%m-%dT%H:%M:%SZ"); })) return nullptr;
    return WriteText(e, name, text);
}

IXMLDOMElementPtr WriteFileTime(IXMLDOMElement* e, const CString& name, const FILETIME& value, BOOL attribute,
                                const CString& zone)
{
    CString text;
    // The conversion to CTime is guarded as well, so a time it rejects by raising gives null
    // before anything is written. Fractions of a second are lost, as the format ends at seconds.
    if (!Guarded([&] { text = CTime(value).Format(kTimeFormat) + zone; })) return nullptr;
    return WriteValue(e, name, attribute, _variant_t(text), text);
}

IXMLDOMElementPtr WriteOleDateTimeSpan(IXMLDOMElement* e, const CString& name, const COleDateTimeSpan& value,
                                       BOOL attribute)
{
    if (attribute) return WriteAttribute(e, name, _variant_t(static_cast<double>(value), VT_R8));
    // By way of int64_t because converting a negative double straight to an unsigned type is
    // undefined. This way the value wraps modulo 2^32: -5 seconds gives 4294967291.
    unsigned int seconds = static_cast<unsigned int>(static_cast<int64_t>(value.GetTotalSeconds()));
    return WriteText(e, name, Decimal(seconds));
}

IXMLDOMElementPtr WriteOleDateTime(IXMLDOMElement* e, const CString& name, const COleDateTime& value,
                                   BOOL attribute, BOOL utc, const CString& zone)
{
    if (attribute) return WriteAttribute(e, name, _variant_t(value.m_dt, VT_R8));
    return WriteText(e, name, value.Format(kTimeFormat) + (utc ? CString("Z") : zone));
}

int RemoveElements(IXMLDOMElement* e, const CString& name)
{
    // Stays -1 until the work is complete, so an error halfway gives -1 even though some elements
    // may already be gone.
    int removed = -1;
    Guarded([&] {
        // Most keys have nothing to remove: one lookup tells, without a list.
        if (AsciiBytes(name.str()) && !FindChildElement(e, name)) {
            removed = 0;
            return;
        }
        IXMLDOMNodeListPtr list = SelectElements(e, name);
        long count = 0;
        if (list) Check(list->get_length(&count));
        // The index moves forward while the nodes leave their parent, so this relies on the list
        // keeping its entries after a removal. With a list that shrank, every second element would
        // be skipped.
        for (long i = 0; i < count; ++i) {
            IXMLDOMNodePtr node, out;
            Check(list->get_item(i, &node));
            Check(e->raw_removeChild(node, &out));
        }
        removed = static_cast<int>(count);
    });
    return removed;
}

IXMLDOMNodeListPtr SelectElements(IXMLDOMElement* e, const CString& name)
{
    // Not guarded: errors reach the caller, and RemoveElements catches them itself.
    if (!e) _com_issue_error(E_POINTER);
    IXMLDOMNodeListPtr list;
    Check(e->raw_selectNodes(ScopedBstr(name), &list));
    return list;
}

}  // namespace xmlcore

IXMLDOMElementPtr FindChildElement(IXMLDOMElement* element, const CString& name)
{
    if (!element) _com_issue_error(E_POINTER);
    const std::string& bytes = name.str();
    if (xmlcore::AsciiBytes(bytes)) {
        // An ASCII name is its own UTF-8.
        IXMLDOMElement* child = nullptr;
        HRESULT hr = element->raw_selectChildElement(bytes.data(), bytes.size(), &child);
        if (FAILED(hr)) _com_issue_error(hr);
        // Takes over the reference without adding one. When no child has the name, child is still
        // null and so is the result: a miss is no error, and callers must test for it.
        return IXMLDOMElementPtr(child, false);
    }
    IXMLDOMNodePtr node;
    HRESULT hr = element->raw_selectSingleNode(xmlcore::ScopedBstr(name), &node);
    if (FAILED(hr)) _com_issue_error(hr);
    return node;  // queries for the element interface: null for any other node
}

void GetNodeText(IXMLDOMNode* node, CString& text)
{
    if (!node) _com_issue_error(E_POINTER);
    std::string utf8;
    HRESULT hr = node->get_textUtf8(&utf8);
    if (FAILED(hr)) _com_issue_error(hr);
    // Three routes, cheapest first: ASCII bytes are the same in GBK and are moved over,
    // well-formed UTF-8 is converted directly, and the rest is fetched again as a BSTR. The order
    // matters, as the ASCII test spares most work for numbers and dates.
    if (xmlcore::AsciiBytes(utf8)) {
        text = CString(std::move(utf8));
        return;
    }
    if (xmlcore::WellFormedUtf8(utf8)) {
        text = CString(::text::Utf8ToGbk(utf8));
        return;
    }
    // Anything else as the BSTR shows it.
    BSTR b = nullptr;
    hr = node->get_text(&b);
    if (FAILED(hr)) {
        // The string belongs to this function once get_text has returned, so it is freed before
        // the error is raised. SysFreeString accepts null.
        SysFreeString(b);
        _com_issue_error(hr);
    }
    text = xmlcore::FromBstr(b);
    SysFreeString(b);
}
