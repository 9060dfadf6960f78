/*
 * Reads and writes named values under one current DOM element. SetLoadingNode or SetStoringNode
 * attaches the element and fixes the direction; after that the typed methods test CanRead or
 * CanWrite and pass the work to xmlcore, returning null when the test fails. A nested structure
 * goes through SerializeElement, which runs a callback on a second archive attached to the child.
 * Repeated elements need SelectElements first and then ReadNextElement until it returns FALSE, the
 * two sharing the selected list and the position in it.
 */
#include "converter/xml/XMLArchive.h"

#include "docmodel/ISO8601.h"
#include "platform/win/crtnumber.h"

namespace conv {
namespace {

// Numbers of a list as the texts of its items.
template <class Array>
void NumberTexts(const Array& value, CStringArray& texts)
{
    // Items are widened to unsigned before printing, so the byte 200 gives "200" and the DWORD
    // 0xFFFFFFFF gives "4294967295", not "-1". Texts are added to whatever the array holds, so the
    // callers pass an empty one.
    for (INT_PTR i = 0; i < value.GetSize(); ++i) {
        CString text;
        text.Format("%u", static_cast<unsigned int>(value[i]));
        texts.Add(text);
    }
}

}  // namespace

// A new archive counts as loading but has no element yet; one of the two Set...Node calls must
// come before any exchange.
CXMLArchive::CXMLArchive()
    : m_nDirection(kLoading), m_bFlag(FALSE), m_bAppendMode(FALSE), m_nListPos(0), m_bZoneKnown(false)
{
}

CXMLArchive::~CXMLArchive() = default;

// Looks the zone up on the first call and keeps it for this archive. The separate flag is needed
// because an empty suffix is a valid result, when the platform knows no zone, and because
// AppendTimeZoneSuffix appends: a second lookup would turn "+08:00" into "+08:00+08:00".
const CString& CXMLArchive::ZoneSuffix()
{
    if (!m_bZoneKnown) {
        AppendTimeZoneSuffix(m_strZone);
        m_bZoneKnown = true;
    }
    return m_strZone;
}

int CXMLArchive::RemoveElements(const CString& name) { return xmlcore::RemoveElements(m_pElement, name); }

BOOL CXMLArchive::SetFlag(BOOL flag)
{
    // Any nonzero argument is stored as TRUE, so the returned value can be compared with TRUE
    // directly.
    m_bFlag = flag ? TRUE : FALSE;
    return m_bFlag;
}

// The mode matters to SerializeElement while storing: on, each call adds another child of the
// name; off, an existing child is reused. It is not handed down to the archive of the child, which
// starts with the mode off.
void CXMLArchive::SetAppendMode(BOOL append) { m_bAppendMode = append; }

BOOL CXMLArchive::GetAppendMode() { return m_bAppendMode; }

BOOL CXMLArchive::GetFlag() { return m_bFlag ? TRUE : FALSE; }

BOOL CXMLArchive::IsLoading() { return m_nDirection == kLoading; }

BOOL CXMLArchive::IsStoring() { return m_nDirection == kStoring; }

IXMLDOMElementPtr CXMLArchive::GetNode() { return m_pElement; }

IXMLDOMElementPtr CXMLArchive::ReadPoint(const CString& name, POINT& value, BOOL attribute)
{
    // When CanRead refuses, the value is not touched, so a default the caller has put there
    // survives. The other single-value readers below follow the same pattern.
    return CanRead() ? xmlcore::ReadPoint(m_pElement, name, value, attribute) : nullptr;
}

IXMLDOMElementPtr CXMLArchive::ReadRect(const CString& name, RECT& value, BOOL attribute)
{
    return CanRead() ? xmlcore::ReadRect(m_pElement, name, value, attribute) : nullptr;
}

IXMLDOMElementPtr CXMLArchive::ReadUInt(const CString& name, UINT& value, BOOL attribute)
{
    return CanRead() ? xmlcore::ReadUInt(m_pElement, name, value, attribute) : nullptr;
}

IXMLDOMElementPtr CXMLArchive::ReadInt(const CString& name, int& value, BOOL attribute)
{
    return CanRead() ? xmlcore::ReadInt(m_pElement, name, value, attribute) : nullptr;
}

IXMLDOMElementPtr CXMLArchive::ReadUInt64(const CString& name, uint64_t& value, BOOL attribute)
{
    // The number travels as a signed one with the same bits. The copy starts from the caller's
    // value, so if ReadInt64 leaves it alone, writing it back below changes nothing.
    int64_t v = static_cast<int64_t>(value);
    IXMLDOMElementPtr result = ReadInt64(name, v, attribute);
    value = static_cast<uint64_t>(v);
    return result;
}

IXMLDOMElementPtr CXMLArchive::ReadInt64(const CString& name, int64_t& value, BOOL attribute)
{
    return CanRead() ? xmlcore::ReadInt64(m_pElement, name, value, attribute) : nullptr;
}

IXMLDOMElementPtr CXMLArchive::ReadULong(const CString& name, ULONG& value, BOOL attribute)
{
    return CanRead() ? xmlcore::ReadULong(m_pElement, name, value, attribute) : nullptr;
}

IXMLDOMElementPtr CXMLArchive::ReadDouble(const CString& name, double& value, BOOL attribute)
{
    return CanRead() ? xmlcore::ReadDouble(m_pElement, name, value, attribute) : nullptr;
}

IXMLDOMElementPtr CXMLArchive::ReadTimeSpan(const CString& name, CTimeSpan& value, BOOL attribute)
{
    return CanRead() ? xmlcore::ReadTimeSpan(m_pElement, name, value, attribute) : nullptr;
}

IXMLDOMElementPtr CXMLArchive::ReadTime(const CString& name, CTime& value, BOOL attribute)
{
    return CanRead() ? xmlcore::ReadTime(m_pElement, name, value, attribute) : nullptr;
}

IXMLDOMElementPtr CXMLArchive::ReadStringArray(const CString& name, CStringArray& value, BOOL attribute)
{
    // The list is emptied before any test, so a refused or failed read gives an empty list and not
    // the items of an earlier one.
    value.RemoveAll();
    if (!CanRead()) return nullptr;
    // A list has no attribute form: nothing is read, but the current element is returned, so the
    // caller does not see the null of a failure.
    if (attribute) return m_pElement;
    return xmlcore::ReadItemTexts(m_pElement, name, value);
}

IXMLDOMElementPtr CXMLArchive::ReadString(const CString& name, CString& value, BOOL attribute)
{
    return CanRead() ? xmlcore::ReadString(m_pElement, name, value, attribute) : nullptr;
}

IXMLDOMElementPtr CXMLArchive::ReadOleDateTimeSpan(const CString& name, COleDateTimeSpan& value, BOOL attribute)
{
    return CanRead() ? xmlcore::ReadOleDateTimeSpan(m_pElement, name, value, attribute) : nullptr;
}

IXMLDOMElementPtr CXMLArchive::ReadOleDateTime(const CString& name, COleDateTime& value, BOOL attribute)
{
    return CanRead() ? xmlcore::ReadOleDateTime(m_pElement, name, value, attribute) : nullptr;
}

IXMLDOMElementPtr CXMLArchive::ReadSystemTime(const CString& name, SYSTEMTIME& value, BOOL attribute)
{
    return CanRead() ? xmlcore::ReadSystemTime(m_pElement, name, value, attribute) : nullptr;
}

IXMLDOMElementPtr CXMLArchive::ReadDWordArray(const CString& name, CDWordArray& value, BOOL attribute)
{
    value.RemoveAll();
    if (!CanRead()) return nullptr;
    if (attribute) return m_pElement;
    CStringArray texts;
    IXMLDOMElementPtr list = xmlcore::ReadItemTexts(m_pElement, name, texts);
    // The texts are converted in document order, so an item keeps its index from the file.
    for (INT_PTR i = 0; i < texts.GetSize(); ++i) value.Add(static_cast<DWORD>(CrtAtol(texts[i])));
    return list;
}

IXMLDOMElementPtr CXMLArchive::ReadByteArray(const CString& name, CByteArray& value, BOOL attribute)
{
    value.RemoveAll();
    if (!CanRead()) return nullptr;
    if (attribute) return m_pElement;
    CStringArray texts;
    IXMLDOMElementPtr list = xmlcore::ReadItemTexts(m_pElement, name, texts);
    // The cast keeps the low eight bits: a text "300" would become 44.
    for (INT_PTR i = 0; i < texts.GetSize(); ++i) value.Add(static_cast<BYTE>(CrtAtoi(texts[i])));
    return list;
}

void CXMLArchive::SetLoadingNode(IXMLDOMElement* element)
{
    // Changes only the element and the direction; the flag, the append mode and a selection made
    // earlier stay as they are.
    m_pElement = element;
    m_nDirection = kLoading;
}

// Exchanges a nested structure through the callback. The child is returned even if the callback
// reports FALSE, as its result is not looked at here; null means a missing argument, no child to
// load from, or a failure before the child was found or made.
IXMLDOMElementPtr CXMLArchive::SerializeElement(const CString& name, void* data, XMLElementCallback callback)
{
    if (!data || !callback || name.IsEmpty()) return nullptr;
    IXMLDOMElementPtr child;
    xmlcore::Guarded([&] {
        // The callback gets an archive of its own, so whatever element, mode or selection it sets
        // cannot disturb this one in the middle of its exchange.
        CXMLArchive sub;
        child = FindChildElement(m_pElement, name);
        if (IsStoring()) {
            // While storing three records of one name, append mode gives three sibling elements;
            // without it the second and third calls would write into the first one.
            if (m_bAppendMode || !child) child = xmlcore::AppendChild(m_pElement, name);
            sub.SetStoringNode(child);
        } else {
            // An absent element is normal while loading: the callback is not run and the data
            // keeps its defaults.
            if (!child) return;
            sub.SetLoadingNode(child);
        }
        callback(sub, child, data);
    });
    return child;
}

IXMLDOMElementPtr CXMLArchive::WritePoint(const CString& name, const POINT& value, BOOL attribute)
{
    return CanWrite() ? xmlcore::WritePoint(m_pElement, name, value, attribute) : nullptr;
}

IXMLDOMElementPtr CXMLArchive::WriteRect(const CString& name, const RECT& value, BOOL attribute)
{
    return CanWrite() ? xmlcore::WriteRect(m_pElement, name, value, attribute) : nullptr;
}

IXMLDOMElementPtr CXMLArchive::WriteUInt(const CString& name, UINT value, BOOL attribute)
{
    return CanWrite() ? xmlcore::WriteUInt(m_pElement, name, value, attribute) : nullptr;
}

IXMLDOMElementPtr CXMLArchive::WriteInt(const CString& name, int value, BOOL attribute)
{
    return CanWrite() ? xmlcore::WriteInt(m_pElement, name, value, attribute) : nullptr;
}

IXMLDOMElementPtr CXMLArchive::WriteUInt64(const CString& name, uint64_t value, BOOL attribute)
{
    return CanWrite() ? xmlcore::WriteUInt64(m_pElement, name, value, attribute) : nullptr;
}

IXMLDOMElementPtr CXMLArchive::WriteInt64(const CString& name, int64_t value, BOOL attribute)
{
    return CanWrite() ? xmlcore::WriteInt64(m_pElement, name, value, attribute) : nullptr;
}

IXMLDOMElementPtr CXMLArchive::WriteULong(const CString& name, ULONG value, BOOL attribute)
{
    return CanWrite() ? xmlcore::WriteULong(m_pElement, name, value, attribute) : nullptr;
}

IXMLDOMElementPtr CXMLArchive::WriteDouble(const CString& name, double value, BOOL attribute)
{
    return CanWrite() ? xmlcore::WriteDouble(m_pElement, name, value, attribute) : nullptr;
}

IXMLDOMElementPtr CXMLArchive::WriteTimeSpan(const CString& name, const CTimeSpan& value, BOOL attribute)
{
    return CanWrite() ? xmlcore::WriteTimeSpan(m_pElement, name, value, attribute) : nullptr;
}

IXMLDOMElementPtr CXMLArchive::WriteTime(const CString& name, const CTime& value, BOOL attribute, BOOL utc)
{
    // Tested before the argument list below is built, so a refused write does not cause a time
    // zone lookup.
    if (!CanWrite()) return nullptr;
    return xmlcore::WriteTime(m_pElement, name, value, attribute, utc, ZoneSuffix());
}

IXMLDOMElementPtr CXMLArchive::WriteStringArray(const CString& name, const CStringArray& value, BOOL attribute)
{
    if (!CanWrite()) return nullptr;
    if (attribute) return m_pElement;
    IXMLDOMElementPtr list;
    xmlcore::Guarded([&] {
        // An element of this name that is already there is used again, so storing a list twice
        // under one node does not give two lists.
        list = xmlcore::FindOrAppendChild(m_pElement, name);
        CXMLArchive items;
        // The items go through WriteString of a nested archive for the sake of its empty-string
        // case: an empty item still gets its element, and the items after it keep their numbers.
        items.SetStoringNode(list);
        for (INT_PTR i = 0; i < value.GetSize(); ++i)
            items.WriteString(xmlcore::ItemName(static_cast<size_t>(i)), value[i]);
    });
    return list;
}

IXMLDOMElementPtr CXMLArchive::WriteString(const CString& name, const CString& value, BOOL attribute)
{
    if (!CanWrite()) return nullptr;
    // An empty string that is to be an element takes the path below, which makes sure that the
    // element exists without writing a text into it. Attributes and other texts go the usual way.
    if (attribute || !value.IsEmpty()) return xmlcore::WriteString(m_pElement, name, value, attribute);
    IXMLDOMElementPtr child;
    xmlcore::Guarded([&] { child = xmlcore::FindOrAppendChild(m_pElement, name); });
    return child;
}

IXMLDOMElementPtr CXMLArchive::WriteOleDateTimeSpan(const CString& name, const COleDateTimeSpan& value,
                                                     BOOL attribute)
{
    return CanWrite() ? xmlcore::WriteOleDateTimeSpan(m_pElement, name, value, attribute) : nullptr;
}

IXMLDOMElementPtr CXMLArchive::WriteOleDateTime(const CString& name, const COleDateTime& value, BOOL attribute,
                                                 BOOL utc)
{
    if (!CanWrite()) return nullptr;
    return xmlcore::WriteOleDateTime(m_pElement, name, value, attribute, utc, ZoneSuffix());
}

IXMLDOMElementPtr CXMLArchive::WriteSystemTime(const CString& name, const SYSTEMTIME& value, BOOL attribute)
{
    return CanWrite() ? xmlcore::WriteSystemTime(m_pElement, name, value, attribute) : nullptr;
}

IXMLDOMElementPtr CXMLArchive::WriteDWordArray(const CString& name, const CDWordArray& value, BOOL attribute)
{
    if (!CanWrite()) return nullptr;
    // As with the readers, a list asked for as an attribute is left out, and the element is
    // returned in place of a null.
    if (attribute) return m_pElement;
    CStringArray texts;
    NumberTexts(value, texts);
    return xmlcore::WriteItemTexts(m_pElement, name, texts);
}

IXMLDOMElementPtr CXMLArchive::WriteByteArray(const CString& name, const CByteArray& value, BOOL attribute)
{
    if (!CanWrite()) return nullptr;
    if (attribute) return m_pElement;
    CStringArray texts;
    // Bytes are stored as decimal texts, one item for each byte, and not as one packed string.
    NumberTexts(value, texts);
    return xmlcore::WriteItemTexts(m_pElement, name, texts);
}

void CXMLArchive::SetStoringNode(IXMLDOMElement* element)
{
    m_pElement = element;
    m_nDirection = kStoring;
}

// Replaces the earlier selection and starts again at its first element. The result is the number
// of elements found, 0 if there is no list; a failing length query throws a COM error.
int CXMLArchive::SelectElements(const CString& name)
{
    IXMLDOMNodeListPtr list = xmlcore::SelectElements(m_pElement, name);
    m_pSelected = list;
    m_nListPos = 0;
    long length = 0;
    if (list) {
        HRESULT hr = list->get_length(&length);
        if (FAILED(hr)) _com_issue_error(hr);
    }
    return static_cast<int>(length);
}

// Hands the next selected element to the callback. FALSE can mean the end of the list, a missing
// argument, a node that is no element, a failure inside the callback or the callback's own FALSE,
// so a loop on this result stops at the first of them.
BOOL CXMLArchive::ReadNextElement(void* data, XMLElementCallback callback)
{
    if (!data || !callback) return FALSE;
    // Reading without a selection is a mistake in the order of calls, not an empty list, so it
    // throws. SelectElements has to have found a list first.
    if (!m_pSelected) _com_issue_error(E_POINTER);
    long length = 0;
    HRESULT hr = m_pSelected->get_length(&length);
    if (FAILED(hr)) _com_issue_error(hr);
    // With three elements selected, the calls use positions 0, 1 and 2, and the fourth stops here
    // because 3 >= 3.
    if (m_nListPos >= length) return FALSE;
    IXMLDOMNodePtr item;
    // The position moves on before the callback runs, so an element that fails is not offered
    // again by the next call.
    hr = m_pSelected->get_item(m_nListPos++, &item);
    if (FAILED(hr)) _com_issue_error(hr);
    // The assignment asks the node for its element interface; a node of another kind leaves the
    // pointer null.
    IXMLDOMElementPtr element = item;
    if (!element) return FALSE;
    CXMLArchive sub;
    sub.SetLoadingNode(element);
    BOOL result = FALSE;
    if (!xmlcore::Guarded([&] { result = callback(sub, element, data); })) return FALSE;
    return result;
}

}  // namespace conv
