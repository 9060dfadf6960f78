// CXMLArchive: the typed reader and writer of the work file. One archive works on one
// DOM element and exchanges each value under a key name, as an attribute of the element
// or as the text of a child element; structures go through element callbacks, repeated
// elements through lists. A loading archive only reads, a storing one only writes.
#pragma once

#include "docmodel/XMLArchiveCore.h"

class CXMLArchive;

// Exchanges one structure in both directions: the archive is positioned on the
// structure's element (ask it IsLoading), data is the caller's record.
typedef void (*XMLElementCallback)(CXMLArchive& archive, IXMLDOMElement* element, void* data);

class CXMLArchive {
public:
    CXMLArchive();
    virtual ~CXMLArchive();
    CXMLArchive(const CXMLArchive&) = delete;
    CXMLArchive& operator=(const CXMLArchive&) = delete;

    // The count of child elements of that name removed; -1 on a DOM error.
    virtual int RemoveElements(const CString& name);
    virtual BOOL SetFlag(BOOL flag);
    // With append mode set, SerializeElement always appends a new child element.
    virtual void SetAppendMode(BOOL append);
    virtual BOOL GetAppendMode();
    virtual BOOL GetFlag();
    virtual BOOL IsLoading();
    virtual BOOL IsStoring();
    virtual IXMLDOMElementPtr GetNode();

    // Readers return the element the value came from (the current element in attribute
    // mode), or null when the key is missing in element mode, on a storing archive, and
    // on a DOM or conversion error; a missing key leaves the value as it was, except
    // that ReadDouble sets 0.0 and the array readers empty the array first.
    virtual IXMLDOMElementPtr ReadPoint(const CString& name, POINT& value, BOOL attribute = FALSE);
    virtual IXMLDOMElementPtr ReadRect(const CString& name, RECT& value, BOOL attribute = FALSE);
    virtual IXMLDOMElementPtr ReadUIntArray(const CString& name, CUIntArray& value, BOOL attribute = FALSE);
    virtual IXMLDOMElementPtr ReadUInt(const CString& name, UINT& value, BOOL attribute = FALSE);
    virtual IXMLDOMElementPtr ReadInt(const CString& name, int& value, BOOL attribute = FALSE);
    virtual IXMLDOMElementPtr ReadUInt64(const CString& name, uint64_t& value, BOOL attribute = FALSE);
    virtual IXMLDOMElementPtr ReadInt64(const CString& name, int64_t& value, BOOL attribute = FALSE);
    virtual IXMLDOMElementPtr ReadULong(const CString& name, ULONG& value, BOOL attribute = FALSE);
    virtual IXMLDOMElementPtr ReadDouble(const CString& name, double& value, BOOL attribute = FALSE);
    virtual IXMLDOMElementPtr ReadTimeSpan(const CString& name, CTimeSpan& value, BOOL attribute = FALSE);
    virtual IXMLDOMElementPtr ReadTime(const CString& name, CTime& value, BOOL attribute = FALSE);
    virtual IXMLDOMElementPtr ReadSystemTime(const CString& name, SYSTEMTIME& value, BOOL attribute = FALSE);
    virtual IXMLDOMElementPtr ReadStringArray(const CString& name, CStringArray& value, BOOL attribute = FALSE);
    virtual IXMLDOMElementPtr ReadString(const CString& name, CString& value, BOOL attribute = FALSE);
    virtual IXMLDOMElementPtr ReadOleDateTimeSpan(const CString& name, COleDateTimeSpan& value,
                                                  BOOL attribute = FALSE);
    virtual IXMLDOMElementPtr ReadOleDateTime(const CString& name, COleDateTime& value, BOOL attribute = FALSE);
    virtual IXMLDOMElementPtr ReadFileTime(const CString& name, FILETIME& value, BOOL attribute = FALSE);

    // Makes the element current (the archive holds a reference) and the direction loading.
    virtual void SetLoadingNode(IXMLDOMElement* element);
    // Storing: finds the child of that name (appends a new one when there is none or in
    // append mode) and hands it to the callback; loading: hands the child over when
    // there is one. The child, or null. Errors inside the callback are caught.
    virtual IXMLDOMElementPtr SerializeElement(const CString& name, void* data, XMLElementCallback callback);

    // Writers return the element written (the current element in attribute mode), or
    // null on a loading archive and on a DOM error. A child element of the key name is
    // reused when there is one, else appended.
    virtual IXMLDOMElementPtr WritePoint(const CString& name, const POINT& value, BOOL attribute = FALSE);
    virtual IXMLDOMElementPtr WriteRect(const CString& name, const RECT& value, BOOL attribute = FALSE);
    virtual IXMLDOMElementPtr WriteUIntArray(const CString& name, const CUIntArray& value, BOOL attribute = FALSE);
    virtual IXMLDOMElementPtr WriteUInt(const CString& name, UINT value, BOOL attribute = FALSE);
    virtual IXMLDOMElementPtr WriteInt(const CString& name, int value, BOOL attribute = FALSE);
    virtual IXMLDOMElementPtr WriteUInt64(const CString& name, uint64_t value, BOOL attribute = FALSE);
    virtual IXMLDOMElementPtr WriteInt64(const CString& name, int64_t value, BOOL attribute = FALSE);
    virtual IXMLDOMElementPtr WriteULong(const CString& name, ULONG value, BOOL attribute = FALSE);
    virtual IXMLDOMElementPtr WriteDouble(const CString& name, double value, BOOL attribute = FALSE);
    virtual IXMLDOMElementPtr WriteTimeSpan(const CString& name, const CTimeSpan& value, BOOL attribute = FALSE);
    // Local time with the zone suffix; with utc set, UTC time and "Z".
    virtual IXMLDOMElementPtr WriteTime(const CString& name, const CTime& value, BOOL attribute = FALSE,
                                        BOOL utc = FALSE);
    virtual IXMLDOMElementPtr WriteSystemTime(const CString& name, const SYSTEMTIME& value, BOOL attribute = FALSE);
    virtual IXMLDOMElementPtr WriteStringArray(const CString& name, const CStringArray& value,
                                               BOOL attribute = FALSE);
    virtual IXMLDOMElementPtr WriteString(const CString& name, const CString& value, BOOL attribute = FALSE);
    virtual IXMLDOMElementPtr WriteOleDateTimeSpan(const CString& name, const COleDateTimeSpan& value,
                                                   BOOL attribute = FALSE);
    virtual IXMLDOMElementPtr WriteOleDateTime(const CString& name, const COleDateTime& value,
                                               BOOL attribute = FALSE, BOOL utc = FALSE);
    virtual IXMLDOMElementPtr WriteFileTime(const CString& name, const FILETIME& value, BOOL attribute = FALSE);

    // Makes the element current and the direction storing.
    virtual void SetStoringNode(IXMLDOMElement* element);

    // Selects the child elements of that name for ReadNextElement; their count. Throws
    // _com_error on a DOM error (no current element included).
    int SelectElements(const CString& name);
    // Hands the next selected element to the callback through a loading archive and
    // returns it; null once the selection is exhausted. Throws _com_error when nothing
    // was selected.
    IXMLDOMElementPtr ReadNextElement(void* data, XMLElementCallback callback);

protected:
    enum { kLoading = 0, kStoring = 1 };

    bool CanRead() const { return m_nDirection == kLoading && m_pElement; }
    bool CanWrite() const { return m_nDirection == kStoring && m_pElement; }
    // The zone designator, asked of the platform when a date first needs it.
    const CString& ZoneSuffix();

    int m_nDirection;
    BOOL m_bFlag;
    BOOL m_bAppendMode;
    CString m_strZone;
    IXMLDOMElementPtr m_pElement;
    IXMLDOMNodeListPtr m_pSelected;
    int m_nListPos;

private:
    bool m_bZoneKnown;
};
