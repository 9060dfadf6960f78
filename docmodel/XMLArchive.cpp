/*
 * Moves named values between C++ variables and one DOM element, as child elements or as
 * attributes, in the one direction the archive is set to. SetLoadingNode or SetStoringNode picks
 * element and direction; the typed methods then check CanRead or CanWrite and leave the work to
 * xmlcore. Writes of child elements also note the names used, so that on an element that started
 * empty a first write can append without searching for an older child. Lists of strings and
 * numbers pass through ReadItems and WriteItems, and SelectElements with NextSelected walks the
 * elements of one name.
 */
#include "docmodel/XMLArchive.h"

#include "docmodel/ISO8601.h"

XMLArchiveBase::XMLArchiveBase(XMLRevision revision)
    : m_nDirection(kLoading),
      m_bFlag(FALSE),
      m_bAppendMode(FALSE),
      m_nListPos(0),
      m_revision(revision),
      m_bZoneKnown(false)
{
}

XMLArchiveBase::~XMLArchiveBase() = default;

// The suffix is worked out on first use and kept for the archive's life, so the zoned times of one
// archive agree. The reference is to a member and ends with the archive.
const CString& XMLArchiveBase::ZoneSuffix()
{
    if (!m_bZoneKnown) {
        AppendTimeZoneSuffix(m_strZone);
        m_bZoneKnown = true;
    }
    return m_strZone;
}


int XMLArchiveBase::RemoveElements(const CString& name)
{
    // A name known to be absent has nothing to remove, which spares the search. The shortcut is
    // for storing alone; loading looks at the element itself.
    if (KnownAbsent(name) && m_nDirection == kStoring) return 0;
    return xmlcore::RemoveElements(m_pElement, name);
}

BOOL XMLArchiveBase::SetFlag(BOOL flag)
{
    m_bFlag = flag ? TRUE : FALSE;
    return m_bFlag;
}

void XMLArchiveBase::SetAppendMode(BOOL append) { m_bAppendMode = append; }

BOOL XMLArchiveBase::GetAppendMode() { return m_bAppendMode; }

BOOL XMLArchiveBase::GetFlag() { return m_bFlag ? TRUE : FALSE; }

BOOL XMLArchiveBase::IsLoading() { return m_nDirection == kLoading; }

BOOL XMLArchiveBase::IsStoring() { return m_nDirection == kStoring; }

// Later writes search for an older child again, until SetNewStoringNode is given an element
// without children.
IXMLDOMElementPtr XMLArchiveBase::GetNode()
{
    // Whoever takes the element may add children behind the archive's back.
    m_bNoting = false;
    return m_pElement;
}

// Like the other single-value reads, gives null and leaves value as the caller set it when CanRead
// refuses, so a default put in beforehand survives.
IXMLDOMElementPtr XMLArchiveBase::ReadPoint(const CString& name, POINT& value, BOOL attribute)
{
    return CanRead() ? xmlcore::ReadPoint(m_pElement, name, value, attribute) : nullptr;
}

IXMLDOMElementPtr XMLArchiveBase::ReadRect(const CString& name, RECT& value, BOOL attribute)
{
    return CanRead() ? xmlcore::ReadRect(m_pElement, name, value, attribute) : nullptr;
}

IXMLDOMElementPtr XMLArchiveBase::ReadUInt(const CString& name, UINT& value, BOOL attribute)
{
    return CanRead() ? xmlcore::ReadUInt(m_pElement, name, value, attribute) : nullptr;
}

IXMLDOMElementPtr XMLArchiveBase::ReadInt(const CString& name, int& value, BOOL attribute)
{
    return CanRead() ? xmlcore::ReadInt(m_pElement, name, value, attribute) : nullptr;
}

IXMLDOMElementPtr XMLArchiveBase::ReadUInt64(const CString& name, uint64_t& value, BOOL attribute)
{
    // One body with ReadInt64: the text wraps modulo 2^64, an attribute converts to VT_I8.
    int64_t v = static_cast<int64_t>(value);
    // v starts as value so that a refused read hands the caller's number back unchanged. The casts
    // keep all 64 bits: 18446744073709551615 travels as -1.
    IXMLDOMElementPtr result = ReadInt64(name, v, attribute);
    value = static_cast<uint64_t>(v);
    return result;
}

IXMLDOMElementPtr XMLArchiveBase::ReadInt64(const CString& name, int64_t& value, BOOL attribute)
{
    return CanRead() ? xmlcore::ReadInt64(m_pElement, name, value, attribute) : nullptr;
}

IXMLDOMElementPtr XMLArchiveBase::ReadULong(const CString& name, ULONG& value, BOOL attribute)
{
    return CanRead() ? xmlcore::ReadULong(m_pElement, name, value, attribute) : nullptr;
}

IXMLDOMElementPtr XMLArchiveBase::ReadDouble(const CString& name, double& value, BOOL attribute)
{
    return CanRead() ? xmlcore::ReadDouble(m_pElement, name, value, attribute) : nullptr;
}

IXMLDOMElementPtr XMLArchiveBase::ReadTimeSpan(const CString& name, CTimeSpan& value, BOOL attribute)
{
    return CanRead() ? xmlcore::ReadTimeSpan(m_pElement, name, value, attribute) : nullptr;
}

IXMLDOMElementPtr XMLArchiveBase::ReadTime(const CString& name, CTime& value, BOOL attribute)
{
    return CanRead() ? xmlcore::ReadTime(m_pElement, name, value, attribute) : nullptr;
}

IXMLDOMElementPtr XMLArchiveBase::ReadSystemTime(const CString& name, SYSTEMTIME& value, BOOL attribute)
{
    return CanRead() ? xmlcore::ReadSystemTime(m_pElement, name, value, attribute) : nullptr;
}

IXMLDOMElementPtr XMLArchiveBase::ReadStringArray(const CString& name, CStringArray& value, BOOL attribute)
{
    return ReadItems(name, value, attribute);
}

IXMLDOMElementPtr XMLArchiveBase::ReadString(const CString& name, CString& value, BOOL attribute)
{
    return CanRead() ? xmlcore::ReadString(m_pElement, name, value, attribute) : nullptr;
}

IXMLDOMElementPtr XMLArchiveBase::ReadOleDateTimeSpan(const CString& name, COleDateTimeSpan& value, BOOL attribute)
{
    return CanRead() ? xmlcore::ReadOleDateTimeSpan(m_pElement, name, value, attribute) : nullptr;
}

IXMLDOMElementPtr XMLArchiveBase::ReadOleDateTime(const CString& name, COleDateTime& value, BOOL attribute)
{
    return CanRead() ? xmlcore::ReadOleDateTime(m_pElement, name, value, attribute) : nullptr;
}

// Notes made for the former element say nothing about this one, so they end here. The selection is
// left as it was, so a caller may set each element from NextSelected as the node and go on
// walking.
void XMLArchiveBase::SetLoadingNode(IXMLDOMElement* element)
{
    m_bNoting = false;
    m_pElement = element;
    m_nDirection = kLoading;
}

IXMLDOMElementPtr XMLArchiveBase::WritePoint(const CString& name, const POINT& value, BOOL attribute)
{
    if (!CanWrite()) return nullptr;
    // The name is noted though this write takes no shortcut itself: a later write of the same name
    // must find this child and not append a second one. An attribute adds no child and is not
    // noted.
    if (!attribute) NoteKey(name);
    return xmlcore::WritePoint(m_pElement, name, value, attribute);
}

IXMLDOMElementPtr XMLArchiveBase::WriteRect(const CString& name, const RECT& value, BOOL attribute)
{
    if (!CanWrite()) return nullptr;
    if (!attribute) NoteKey(name);
    return xmlcore::WriteRect(m_pElement, name, value, attribute);
}

IXMLDOMElementPtr XMLArchiveBase::WriteUInt(const CString& name, UINT value, BOOL attribute)
{
    if (!CanWrite()) return nullptr;
    // Asked before NoteKey, while the answer still concerns the element as it was before this
    // write; the other way round the name would already count as present. With absent set, xmlcore
    // is told that no older child needs looking for.
    const bool absent = !attribute && KnownAbsent(name);
    if (!attribute) NoteKey(name);
    return xmlcore::WriteUInt(m_pElement, name, value, attribute, absent);
}

IXMLDOMElementPtr XMLArchiveBase::WriteInt(const CString& name, int value, BOOL attribute)
{
    if (!CanWrite()) return nullptr;
    const bool absent = !attribute && KnownAbsent(name);
    if (!attribute) NoteKey(name);
    return xmlcore::WriteInt(m_pElement, name, value, attribute, absent);
}

IXMLDOMElementPtr XMLArchiveBase::WriteUInt64(const CString& name, uint64_t value, BOOL attribute)
{
    if (!CanWrite()) return nullptr;
    if (!attribute) NoteKey(name);
    return xmlcore::WriteUInt64(m_pElement, name, value, attribute);
}

IXMLDOMElementPtr XMLArchiveBase::WriteInt64(const CString& name, int64_t value, BOOL attribute)
{
    if (!CanWrite()) return nullptr;
    if (!attribute) NoteKey(name);
    return xmlcore::WriteInt64(m_pElement, name, value, attribute);
}

IXMLDOMElementPtr XMLArchiveBase::WriteULong(const CString& name, ULONG value, BOOL attribute)
{
    if (!CanWrite()) return nullptr;
    const bool absent = !attribute && KnownAbsent(name);
    if (!attribute) NoteKey(name);
    return xmlcore::WriteULong(m_pElement, name, value, attribute, absent);
}

IXMLDOMElementPtr XMLArchiveBase::WriteDouble(const CString& name, double value, BOOL attribute)
{
    if (!CanWrite()) return nullptr;
    const bool absent = !attribute && KnownAbsent(name);
    if (!attribute) NoteKey(name);
    return xmlcore::WriteDouble(m_pElement, name, value, attribute, absent);
}

IXMLDOMElementPtr XMLArchiveBase::WriteTimeSpan(const CString& name, const CTimeSpan& value, BOOL attribute)
{
    if (!CanWrite()) return nullptr;
    if (!attribute) NoteKey(name);
    return xmlcore::WriteTimeSpan(m_pElement, name, value, attribute);
}

IXMLDOMElementPtr XMLArchiveBase::WriteTime(const CString& name, const CTime& value, BOOL attribute, BOOL utc)
{
    if (!CanWrite()) return nullptr;
    if (!attribute) NoteKey(name);
    return xmlcore::WriteTime(m_pElement, name, value, attribute, utc, ZoneSuffix());
}

IXMLDOMElementPtr XMLArchiveBase::WriteSystemTime(const CString& name, const SYSTEMTIME& value, BOOL attribute)
{
    if (!CanWrite()) return nullptr;
    if (!attribute) NoteKey(name);
    return xmlcore::WriteSystemTime(m_pElement, name, value, attribute);
}

IXMLDOMElementPtr XMLArchiveBase::WriteStringArray(const CString& name, const CStringArray& value, BOOL attribute)
{
    if (m_revision == XMLRevision::Current || attribute) return WriteItems(name, value, attribute);
    if (!CanWrite()) return nullptr;
    // The older revision keeps the list element and overwrites its items one by one; a
    // list appended now has none to overwrite.
    const bool absent = KnownAbsent(name);
    NoteKey(name);
    IXMLDOMElementPtr list;
    xmlcore::Guarded([&] {
        // A list appended now has no items, so absent holds for each of them too. A list already
        // there is written over from its first item: with five items there and three values, the
        // loop touches three.
        list = absent ? xmlcore::AppendChild(m_pElement, name) : xmlcore::FindOrAppendChild(m_pElement, name);
        for (INT_PTR i = 0; i < value.GetSize(); ++i)
            PutString(list, xmlcore::ItemName(static_cast<size_t>(i)), value[i], FALSE, absent);
    });
    return list;
}

IXMLDOMElementPtr XMLArchiveBase::WriteString(const CString& name, const CString& value, BOOL attribute)
{
    if (!CanWrite()) return nullptr;
    const bool absent = !attribute && KnownAbsent(name);
    if (!attribute) NoteKey(name);
    return PutString(m_pElement, name, value, attribute, absent);
}

IXMLDOMElementPtr XMLArchiveBase::WriteOleDateTimeSpan(const CString& name, const COleDateTimeSpan& value,
                                                       BOOL attribute)
{
    if (!CanWrite()) return nullptr;
    if (!attribute) NoteKey(name);
    return xmlcore::WriteOleDateTimeSpan(m_pElement, name, value, attribute);
}

IXMLDOMElementPtr XMLArchiveBase::WriteOleDateTime(const CString& name, const COleDateTime& value, BOOL attribute,
                                                   BOOL utc)
{
    if (!CanWrite()) return nullptr;
    if (!attribute) NoteKey(name);
    return xmlcore::WriteOleDateTime(m_pElement, name, value, attribute, utc, ZoneSuffix());
}

void XMLArchiveBase::SetStoringNode(IXMLDOMElement* element)
{
    m_bNoting = false;
    m_pElement = element;
    m_nDirection = kStoring;
}

// SetStoringNode has to come first, as it turns noting off and StartNoting turns it on.
void XMLArchiveBase::SetNewStoringNode(IXMLDOMElement* element)
{
    SetStoringNode(element);
    // Starts as true so that a failed call counts as having children. The notes are right only
    // when each child was added through the archive, so one existing child, or a null element,
    // leaves noting off and the writes search.
    VARIANT_BOOL has = VARIANT_TRUE;
    if (element && SUCCEEDED(element->raw_hasChildNodes(&has)) && has == VARIANT_FALSE) StartNoting();
}

// Replaces a selection still being walked and starts at the head of the new one. A null list gives
// 0 and leaves m_pSelected null, on which NextSelected raises E_POINTER, so look at the count
// first.
int XMLArchiveBase::SelectElements(const CString& name)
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

IXMLDOMElementPtr XMLArchiveBase::ReadItems(const CString& name, CStringArray& items, BOOL attribute)
{
    // Emptied before the check, so the caller's old items are gone even when nothing is read.
    items.RemoveAll();
    if (!CanRead()) return nullptr;
    // A list has no attribute form: the element comes back with no items read, so a non-null
    // result does not prove that the list was there.
    if (attribute) return m_pElement;
    return xmlcore::ReadItemTexts(m_pElement, name, items);
}

IXMLDOMElementPtr XMLArchiveBase::WriteItems(const CString& name, const CStringArray& items, BOOL attribute)
{
    if (!CanWrite()) return nullptr;
    if (attribute) return m_pElement;
    NoteKey(name);
    return xmlcore::WriteItemTexts(m_pElement, name, items);
}

// Writes below whichever element it is given, m_pElement or a list, and so leaves CanWrite and
// NoteKey to its callers.
IXMLDOMElementPtr XMLArchiveBase::PutString(IXMLDOMElement* element, const CString& name, const CString& value,
                                            BOOL attribute, bool absent)
{
    // In the older revision an empty string only makes sure that the child is there and sets no
    // text on it; the current one passes it to xmlcore::WriteString like any other value.
    if (m_revision == XMLRevision::Current || attribute || !value.IsEmpty())
        return xmlcore::WriteString(element, name, value, attribute, absent);
    IXMLDOMElementPtr child;
    xmlcore::Guarded([&] {
        child = absent ? xmlcore::AppendChild(element, name) : xmlcore::FindOrAppendChild(element, name);
    });
    return child;
}

IXMLDOMElementPtr XMLArchiveBase::NextSelected()
{
    if (!m_pSelected) _com_issue_error(E_POINTER);
    long length = 0;
    HRESULT hr = m_pSelected->get_length(&length);
    if (FAILED(hr)) _com_issue_error(hr);
    // With two elements, the calls at positions 0 and 1 give them; the third sees 2 >= 2 and gives
    // null, as do the calls after it.
    if (m_nListPos >= length) return nullptr;
    IXMLDOMNodePtr item;
    // The position moves on before the result is checked, so an item that fails to come is passed
    // over by the next call.
    hr = m_pSelected->get_item(m_nListPos++, &item);
    if (FAILED(hr)) _com_issue_error(hr);
    return item;
}

// Reads the texts first and converts them one by one, so value ends up empty when ReadItems brings
// nothing. The cast narrows to T with no range check.
template <class T, class Arg>
IXMLDOMElementPtr XMLArchiveBase::ReadNumbers(const CString& name, CArray<T, Arg>& value, BOOL attribute)
{
    CStringArray texts;
    IXMLDOMElementPtr list = ReadItems(name, texts, attribute);
    value.RemoveAll();
    for (INT_PTR i = 0; i < texts.GetSize(); ++i) value.Add(static_cast<T>(xmlcore::ItemNumber(texts[i])));
    return list;
}

// The values pass through UINT whatever T is, so a BYTE of 200 reaches ItemText as the number 200
// and not as a character.
template <class T, class Arg>
IXMLDOMElementPtr XMLArchiveBase::WriteNumbers(const CString& name, const CArray<T, Arg>& value, BOOL attribute)
{
    CStringArray texts;
    for (INT_PTR i = 0; i < value.GetSize(); ++i) texts.Add(xmlcore::ItemText(static_cast<UINT>(value[i])));
    return WriteItems(name, texts, attribute);
}

// T and Arg are deduced from the array, which needs CUIntArray to be a CArray or to derive from
// one.
IXMLDOMElementPtr XMLArchiveBase::ReadUIntArray(const CString& name, CUIntArray& value, BOOL attribute)
{
    return ReadNumbers(name, value, attribute);
}

IXMLDOMElementPtr XMLArchiveBase::ReadFileTime(const CString& name, FILETIME& value, BOOL attribute)
{
    return CanRead() ? xmlcore::ReadFileTime(m_pElement, name, value, attribute) : nullptr;
}

IXMLDOMElementPtr XMLArchiveBase::WriteUIntArray(const CString& name, const CUIntArray& value, BOOL attribute)
{
    return WriteNumbers(name, value, attribute);
}

IXMLDOMElementPtr XMLArchiveBase::WriteFileTime(const CString& name, const FILETIME& value, BOOL attribute)
{
    if (!CanWrite()) return nullptr;
    NoteKey(name);
    return xmlcore::WriteFileTime(m_pElement, name, value, attribute, ZoneSuffix());
}

IXMLDOMElementPtr XMLArchiveBase::ReadDWordArray(const CString& name, CDWordArray& value, BOOL attribute)
{
    return ReadNumbers(name, value, attribute);
}

IXMLDOMElementPtr XMLArchiveBase::ReadByteArray(const CString& name, CByteArray& value, BOOL attribute)
{
    return ReadNumbers(name, value, attribute);
}

IXMLDOMElementPtr XMLArchiveBase::WriteDWordArray(const CString& name, const CDWordArray& value, BOOL attribute)
{
    return WriteNumbers(name, value, attribute);
}

IXMLDOMElementPtr XMLArchiveBase::WriteByteArray(const CString& name, const CByteArray& value, BOOL attribute)
{
    return WriteNumbers(name, value, attribute);
}
