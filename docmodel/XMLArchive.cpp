#include "docmodel/XMLArchive.h"

#include "docmodel/ISO8601.h"
#include "platform/win/crtnumber.h"

CXMLArchive::CXMLArchive()
    : m_nDirection(kLoading), m_bFlag(FALSE), m_bAppendMode(FALSE), m_nListPos(0), m_bZoneKnown(false)
{
}

CXMLArchive::~CXMLArchive() = default;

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
    m_bFlag = flag ? TRUE : FALSE;
    return m_bFlag;
}

void CXMLArchive::SetAppendMode(BOOL append) { m_bAppendMode = append; }

BOOL CXMLArchive::GetAppendMode() { return m_bAppendMode; }

BOOL CXMLArchive::GetFlag() { return m_bFlag ? TRUE : FALSE; }

BOOL CXMLArchive::IsLoading() { return m_nDirection == kLoading; }

BOOL CXMLArchive::IsStoring() { return m_nDirection == kStoring; }

IXMLDOMElementPtr CXMLArchive::GetNode() { return m_pElement; }

IXMLDOMElementPtr CXMLArchive::ReadPoint(const CString& name, POINT& value, BOOL attribute)
{
    return CanRead() ? xmlcore::ReadPoint(m_pElement, name, value, attribute) : nullptr;
}

IXMLDOMElementPtr CXMLArchive::ReadRect(const CString& name, RECT& value, BOOL attribute)
{
    return CanRead() ? xmlcore::ReadRect(m_pElement, name, value, attribute) : nullptr;
}

IXMLDOMElementPtr CXMLArchive::ReadUIntArray(const CString& name, CUIntArray& value, BOOL attribute)
{
    value.RemoveAll();
    if (!CanRead()) return nullptr;
    if (attribute) return m_pElement;
    CStringArray texts;
    IXMLDOMElementPtr list = xmlcore::ReadItemTexts(m_pElement, name, texts);
    for (INT_PTR i = 0; i < texts.GetSize(); ++i) value.Add(static_cast<UINT>(CrtAtoi(texts[i])));
    return list;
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
    // One body with ReadInt64: the text wraps modulo 2^64, an attribute converts to VT_I8.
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

IXMLDOMElementPtr CXMLArchive::ReadSystemTime(const CString& name, SYSTEMTIME& value, BOOL attribute)
{
    return CanRead() ? xmlcore::ReadSystemTime(m_pElement, name, value, attribute) : nullptr;
}

IXMLDOMElementPtr CXMLArchive::ReadStringArray(const CString& name, CStringArray& value, BOOL attribute)
{
    value.RemoveAll();
    if (!CanRead()) return nullptr;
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

IXMLDOMElementPtr CXMLArchive::ReadFileTime(const CString& name, FILETIME& value, BOOL attribute)
{
    return CanRead() ? xmlcore::ReadFileTime(m_pElement, name, value, attribute) : nullptr;
}

void CXMLArchive::SetLoadingNode(IXMLDOMElement* element)
{
    m_pElement = element;
    m_nDirection = kLoading;
}

IXMLDOMElementPtr CXMLArchive::SerializeElement(const CString& name, void* data, XMLElementCallback callback)
{
    if (!data || !callback || name.IsEmpty()) return nullptr;
    IXMLDOMElementPtr child;
    xmlcore::Guarded([&] {
        CXMLArchive sub;
        child = FindChildElement(m_pElement, name);
        if (IsStoring()) {
            if (m_bAppendMode || !child) child = xmlcore::AppendChild(m_pElement, name);
            sub.SetStoringNode(child);
        } else {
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

IXMLDOMElementPtr CXMLArchive::WriteUIntArray(const CString& name, const CUIntArray& value, BOOL attribute)
{
    if (!CanWrite()) return nullptr;
    if (attribute) return m_pElement;
    CStringArray texts;
    for (INT_PTR i = 0; i < value.GetSize(); ++i) {
        CString text;
        text.Format("%u", value[i]);
        texts.Add(text);
    }
    return xmlcore::WriteItemTexts(m_pElement, name, texts);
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
    if (!CanWrite()) return nullptr;
    return xmlcore::WriteTime(m_pElement, name, value, attribute, utc, ZoneSuffix());
}

IXMLDOMElementPtr CXMLArchive::WriteSystemTime(const CString& name, const SYSTEMTIME& value, BOOL attribute)
{
    return CanWrite() ? xmlcore::WriteSystemTime(m_pElement, name, value, attribute) : nullptr;
}

IXMLDOMElementPtr CXMLArchive::WriteStringArray(const CString& name, const CStringArray& value, BOOL attribute)
{
    if (!CanWrite()) return nullptr;
    if (attribute) return m_pElement;
    return xmlcore::WriteItemTexts(m_pElement, name, value);
}

IXMLDOMElementPtr CXMLArchive::WriteString(const CString& name, const CString& value, BOOL attribute)
{
    return CanWrite() ? xmlcore::WriteString(m_pElement, name, value, attribute) : nullptr;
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

IXMLDOMElementPtr CXMLArchive::WriteFileTime(const CString& name, const FILETIME& value, BOOL attribute)
{
    if (!CanWrite()) return nullptr;
    return xmlcore::WriteFileTime(m_pElement, name, value, attribute, ZoneSuffix());
}

void CXMLArchive::SetStoringNode(IXMLDOMElement* element)
{
    m_pElement = element;
    m_nDirection = kStoring;
}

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

IXMLDOMElementPtr CXMLArchive::ReadNextElement(void* data, XMLElementCallback callback)
{
    if (!data || !callback) return nullptr;
    if (!m_pSelected) _com_issue_error(E_POINTER);
    long length = 0;
    HRESULT hr = m_pSelected->get_length(&length);
    if (FAILED(hr)) _com_issue_error(hr);
    if (m_nListPos >= length) return nullptr;
    IXMLDOMNodePtr item;
    hr = m_pSelected->get_item(m_nListPos++, &item);
    if (FAILED(hr)) _com_issue_error(hr);
    IXMLDOMElementPtr element = item;
    if (!element) return nullptr;
    CXMLArchive sub;
    sub.SetLoadingNode(element);
    xmlcore::Guarded([&] { callback(sub, element, data); });
    return element;
}
