// The converter's revision of CXMLArchive: the same archive with an older operation
// table. An empty string leaves an existing element's content, a string list is
// rewritten in place, callbacks report success, and it keeps DWORD and byte arrays
// instead of UINT arrays and file times.
#pragma once

#include "docmodel/XMLArchiveCore.h"

namespace conv {

class CXMLArchive;

// Exchanges one structure in both directions; TRUE once its members are exchanged.
typedef BOOL (*XMLElementCallback)(CXMLArchive& archive, IXMLDOMElement* element, void* data);

class CXMLArchive {
public:
    CXMLArchive();
    virtual ~CXMLArchive();
    CXMLArchive(const CXMLArchive&) = delete;
    CXMLArchive& operator=(const CXMLArchive&) = delete;

    virtual int RemoveElements(const CString& name);
    virtual BOOL SetFlag(BOOL flag);
    virtual void SetAppendMode(BOOL append);
    virtual BOOL GetAppendMode();
    virtual BOOL GetFlag();
    virtual BOOL IsLoading();
    virtual BOOL IsStoring();
    virtual IXMLDOMElementPtr GetNode();

    virtual IXMLDOMElementPtr ReadPoint(const CString& name, POINT& value, BOOL attribute = FALSE);
    virtual IXMLDOMElementPtr ReadRect(const CString& name, RECT& value, BOOL attribute = FALSE);
    virtual IXMLDOMElementPtr ReadUInt(const CString& name, UINT& value, BOOL attribute = FALSE);
    virtual IXMLDOMElementPtr ReadInt(const CString& name, int& value, BOOL attribute = FALSE);
    virtual IXMLDOMElementPtr ReadUInt64(const CString& name, uint64_t& value, BOOL attribute = FALSE);
    virtual IXMLDOMElementPtr ReadInt64(const CString& name, int64_t& value, BOOL attribute = FALSE);
    virtual IXMLDOMElementPtr ReadULong(const CString& name, ULONG& value, BOOL attribute = FALSE);
    virtual IXMLDOMElementPtr ReadDouble(const CString& name, double& value, BOOL attribute = FALSE);
    virtual IXMLDOMElementPtr ReadTimeSpan(const CString& name, CTimeSpan& value, BOOL attribute = FALSE);
    virtual IXMLDOMElementPtr ReadTime(const CString& name, CTime& value, BOOL attribute = FALSE);
    virtual IXMLDOMElementPtr ReadStringArray(const CString& name, CStringArray& value, BOOL attribute = FALSE);
    virtual IXMLDOMElementPtr ReadString(const CString& name, CString& value, BOOL attribute = FALSE);
    virtual IXMLDOMElementPtr ReadOleDateTimeSpan(const CString& name, COleDateTimeSpan& value,
                                                  BOOL attribute = FALSE);
    virtual IXMLDOMElementPtr ReadOleDateTime(const CString& name, COleDateTime& value, BOOL attribute = FALSE);
    virtual IXMLDOMElementPtr ReadSystemTime(const CString& name, SYSTEMTIME& value, BOOL attribute = FALSE);
    // Items "ELEMENT0", "ELEMENT1", ... as the UINT list of the current archive has them.
    virtual IXMLDOMElementPtr ReadDWordArray(const CString& name, CDWordArray& value, BOOL attribute = FALSE);
    virtual IXMLDOMElementPtr ReadByteArray(const CString& name, CByteArray& value, BOOL attribute = FALSE);

    virtual void SetLoadingNode(IXMLDOMElement* element);
    virtual IXMLDOMElementPtr SerializeElement(const CString& name, void* data, XMLElementCallback callback);

    virtual IXMLDOMElementPtr WritePoint(const CString& name, const POINT& value, BOOL attribute = FALSE);
    virtual IXMLDOMElementPtr WriteRect(const CString& name, const RECT& value, BOOL attribute = FALSE);
    virtual IXMLDOMElementPtr WriteUInt(const CString& name, UINT value, BOOL attribute = FALSE);
    virtual IXMLDOMElementPtr WriteInt(const CString& name, int value, BOOL attribute = FALSE);
    virtual IXMLDOMElementPtr WriteUInt64(const CString& name, uint64_t value, BOOL attribute = FALSE);
    virtual IXMLDOMElementPtr WriteInt64(const CString& name, int64_t value, BOOL attribute = FALSE);
    virtual IXMLDOMElementPtr WriteULong(const CString& name, ULONG value, BOOL attribute = FALSE);
    virtual IXMLDOMElementPtr WriteDouble(const CString& name, double value, BOOL attribute = FALSE);
    virtual IXMLDOMElementPtr WriteTimeSpan(const CString& name, const CTimeSpan& value, BOOL attribute = FALSE);
    virtual IXMLDOMElementPtr WriteTime(const CString& name, const CTime& value, BOOL attribute = FALSE,
                                        BOOL utc = FALSE);
    // Reuses the list element and its items; items beyond the new count stay.
    virtual IXMLDOMElementPtr WriteStringArray(const CString& name, const CStringArray& value,
                                               BOOL attribute = FALSE);
    // An empty value leaves the content of an existing element as it was.
    virtual IXMLDOMElementPtr WriteString(const CString& name, const CString& value, BOOL attribute = FALSE);
    virtual IXMLDOMElementPtr WriteOleDateTimeSpan(const CString& name, const COleDateTimeSpan& value,
                                                   BOOL attribute = FALSE);
    virtual IXMLDOMElementPtr WriteOleDateTime(const CString& name, const COleDateTime& value,
                                               BOOL attribute = FALSE, BOOL utc = FALSE);
    virtual IXMLDOMElementPtr WriteSystemTime(const CString& name, const SYSTEMTIME& value, BOOL attribute = FALSE);
    virtual IXMLDOMElementPtr WriteDWordArray(const CString& name, const CDWordArray& value, BOOL attribute = FALSE);
    virtual IXMLDOMElementPtr WriteByteArray(const CString& name, const CByteArray& value, BOOL attribute = FALSE);

    virtual void SetStoringNode(IXMLDOMElement* element);

    int SelectElements(const CString& name);
    // The callback's result for the next selected element; FALSE when the selection
    // is exhausted, for an item that is no element and after an error in the callback.
    // Throws _com_error when nothing was selected.
    BOOL ReadNextElement(void* data, XMLElementCallback callback);

protected:
    enum { kLoading = 0, kStoring = 1 };

    bool CanRead() const { return m_nDirection == kLoading && m_pElement; }
    bool CanWrite() const { return m_nDirection == kStoring && m_pElement; }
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

}  // namespace conv
