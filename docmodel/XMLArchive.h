// CXMLArchive: the typed reader and writer of the work file. One archive works on one
// DOM element and exchanges each value under a key name, as an attribute of the element
// or as the text of a child element; structures go through element callbacks, repeated
// elements through lists. A loading archive only reads, a storing one only writes.
#pragma once

#include <cstdint>
#include <type_traits>

#include "docmodel/XMLArchiveCore.h"

// The revisions of the archive. The converter still writes with the older one, which
// differs in three operations: WriteString of an empty value keeps what the element
// held, WriteStringArray rewrites an existing list in place, and ReadNextElement gives
// the callback's BOOL. Its element callbacks report TRUE and keep rectangles as loaded.
enum class XMLRevision { Current, Older };

// The archive of either revision: its state and every value form, list and structure
// once. TXMLArchive adds the operations that take a revision's callbacks, and each
// revision's class makes public the operations only it has.
class XMLArchiveBase {
public:
    virtual ~XMLArchiveBase();
    XMLArchiveBase(const XMLArchiveBase&) = delete;
    XMLArchiveBase& operator=(const XMLArchiveBase&) = delete;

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

    // Makes the element current (the archive holds a reference) and the direction loading.
    virtual void SetLoadingNode(IXMLDOMElement* element);

    // Writers return the element written (the current element in attribute mode), or
    // null on a loading archive and on a DOM error. A child element of the key name is
    // reused when there is one, else appended.
    virtual IXMLDOMElementPtr WritePoint(const CString& name, const POINT& value, BOOL attribute = FALSE);
    virtual IXMLDOMElementPtr WriteRect(const CString& name, const RECT& value, BOOL attribute = FALSE);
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
    // The current revision writes a fresh list after the other children; the older one
    // reuses the list element and its items, and items beyond the new count stay.
    virtual IXMLDOMElementPtr WriteStringArray(const CString& name, const CStringArray& value,
                                               BOOL attribute = FALSE);
    // In element mode the older revision leaves the content of an existing element as it
    // was when the value is empty.
    virtual IXMLDOMElementPtr WriteString(const CString& name, const CString& value, BOOL attribute = FALSE);
    virtual IXMLDOMElementPtr WriteOleDateTimeSpan(const CString& name, const COleDateTimeSpan& value,
                                                   BOOL attribute = FALSE);
    virtual IXMLDOMElementPtr WriteOleDateTime(const CString& name, const COleDateTime& value,
                                               BOOL attribute = FALSE, BOOL utc = FALSE);

    // Makes the element current and the direction storing.
    virtual void SetStoringNode(IXMLDOMElement* element);
    // The same for an element being built: when it has no children yet, the archive notes
    // the names of the child elements it writes, so that a key not written yet is appended
    // without a search and removing it costs nothing. Nothing else may add children to
    // the element while the archive stores into it (GetNode ends the noting); the child
    // elements SerializeElement appends are noted by their own archives alike.
    void SetNewStoringNode(IXMLDOMElement* element);

    // Selects the child elements of that name for ReadNextElement; their count. Throws
    // _com_error on a DOM error (no current element included).
    int SelectElements(const CString& name);

protected:
    enum { kLoading = 0, kStoring = 1 };

    explicit XMLArchiveBase(XMLRevision revision);

    // The operations only one revision has; each revision's class makes its own public.
    // The current revision has UINT lists and file times.
    virtual IXMLDOMElementPtr ReadUIntArray(const CString& name, CUIntArray& value, BOOL attribute = FALSE);
    virtual IXMLDOMElementPtr ReadFileTime(const CString& name, FILETIME& value, BOOL attribute = FALSE);
    virtual IXMLDOMElementPtr WriteUIntArray(const CString& name, const CUIntArray& value, BOOL attribute = FALSE);
    virtual IXMLDOMElementPtr WriteFileTime(const CString& name, const FILETIME& value, BOOL attribute = FALSE);
    // The older revision has DWORD and byte lists, in the form of the UINT lists.
    virtual IXMLDOMElementPtr ReadDWordArray(const CString& name, CDWordArray& value, BOOL attribute = FALSE);
    virtual IXMLDOMElementPtr ReadByteArray(const CString& name, CByteArray& value, BOOL attribute = FALSE);
    virtual IXMLDOMElementPtr WriteDWordArray(const CString& name, const CDWordArray& value, BOOL attribute = FALSE);
    virtual IXMLDOMElementPtr WriteByteArray(const CString& name, const CByteArray& value, BOOL attribute = FALSE);

    bool CanRead() const { return m_nDirection == kLoading && m_pElement; }
    bool CanWrite() const { return m_nDirection == kStoring && m_pElement; }
    // The zone designator, asked of the platform when a date first needs it.
    const CString& ZoneSuffix();
    // Dates are written with zone from here on (one asked of the platform by an earlier
    // archive of the same work).
    void SetZoneSuffix(const CString& zone)
    {
        m_strZone = zone;
        m_bZoneKnown = true;
    }

    // The next selected element, or null once the selection is exhausted and for an item
    // that is no element. Throws _com_error when nothing was selected.
    IXMLDOMElementPtr NextSelected();

    // Whether the current element surely has no child element of that name: it is noted
    // and the name was never written. Else a search tells.
    bool KnownAbsent(const CString& name) const
    {
        if (!m_bNoting) return false;
        const unsigned bit = KeyBit(name);
        return !(m_keys[bit >> 6] & (uint64_t(1) << (bit & 63)));
    }
    // A child element of that name is about to be written (element mode).
    void NoteKey(const CString& name)
    {
        if (!m_bNoting) return;
        const unsigned bit = KeyBit(name);
        m_keys[bit >> 6] |= uint64_t(1) << (bit & 63);
    }
    // Starts noting on an element known to have no children.
    void StartNoting()
    {
        m_bNoting = true;
        for (uint64_t& k : m_keys) k = 0;
    }

    int m_nDirection;
    BOOL m_bFlag;
    BOOL m_bAppendMode;
    CString m_strZone;
    IXMLDOMElementPtr m_pElement;
    IXMLDOMNodeListPtr m_pSelected;
    int m_nListPos;
    // The element's child element names are noted (SetNewStoringNode).
    bool m_bNoting = false;

private:
    // Lists as the current revision writes them: a fresh list element after the others.
    IXMLDOMElementPtr ReadItems(const CString& name, CStringArray& items, BOOL attribute);
    IXMLDOMElementPtr WriteItems(const CString& name, const CStringArray& items, BOOL attribute);
    // A list of numbers as texts "%u", read by the C decimal parse.
    template <class T, class Arg>
    IXMLDOMElementPtr ReadNumbers(const CString& name, CArray<T, Arg>& value, BOOL attribute);
    template <class T, class Arg>
    IXMLDOMElementPtr WriteNumbers(const CString& name, const CArray<T, Arg>& value, BOOL attribute);
    // WriteString on any element, by the rules of this revision (absent: as for
    // xmlcore::WriteText).
    IXMLDOMElementPtr PutString(IXMLDOMElement* element, const CString& name, const CString& value, BOOL attribute,
                                bool absent = false);

    // One bit of m_keys per name, by its length and three of its bytes: names that share
    // a bit only cost a search.
    static unsigned KeyBit(const CString& name)
    {
        const std::string& s = name.str();
        const size_t n = s.size();
        if (n == 0) return 0;
        const unsigned h = static_cast<unsigned>(n) * 97u + static_cast<unsigned char>(s[0]) * 31u +
                           static_cast<unsigned char>(s[n / 2]) * 7u + static_cast<unsigned char>(s[n - 1]) * 131u;
        return (h ^ (h >> 8)) & 255;
    }

    const XMLRevision m_revision;
    bool m_bZoneKnown;
    uint64_t m_keys[4] = {};
};

// One revision of the archive. Archive is the revision's own class: its element
// callbacks receive one, over the structure's element.
template <class Archive, XMLRevision R>
class TXMLArchive : public XMLArchiveBase {
public:
    static constexpr XMLRevision kRevision = R;
    // An element callback exchanges one structure in both directions: the archive is
    // positioned on the structure's element (ask it IsLoading), data is the caller's
    // record. In the older revision it reports TRUE once the members are exchanged.
    typedef std::conditional_t<R == XMLRevision::Older, BOOL, void> CallbackResult;
    typedef CallbackResult (*ElementCallback)(Archive& archive, IXMLDOMElement* element, void* data);
    // ReadNextElement gives the element in the current revision, the callback's BOOL in
    // the older one.
    typedef std::conditional_t<R == XMLRevision::Older, BOOL, IXMLDOMElementPtr> NextResult;

    TXMLArchive() : XMLArchiveBase(R) {}

    // Storing: finds the child of that name (appends a new one when there is none or in
    // append mode) and hands it to the callback; loading: hands the child over when
    // there is one. The child, or null. Errors inside the callback are caught.
    virtual IXMLDOMElementPtr SerializeElement(const CString& name, void* data, ElementCallback callback);

    // Hands the next selected element to the callback through a loading archive. Null
    // or FALSE once the selection is exhausted and for an item that is no element; the
    // older revision gives FALSE after an error in the callback too. Throws _com_error
    // when nothing was selected.
    NextResult ReadNextElement(void* data, ElementCallback callback);

private:
    // Runs the callback; FALSE when it raised an error or reported failure.
    static BOOL Call(ElementCallback callback, Archive& sub, IXMLDOMElement* element, void* data);
};

template <class Archive, XMLRevision R>
IXMLDOMElementPtr TXMLArchive<Archive, R>::SerializeElement(const CString& name, void* data, ElementCallback callback)
{
    if (!data || !callback || name.IsEmpty()) return nullptr;
    IXMLDOMElementPtr child;
    xmlcore::Guarded([&] {
        Archive sub;
        const bool absent = m_nDirection == kStoring && KnownAbsent(name);
        if (!absent) child = FindChildElement(m_pElement, name);
        if (m_nDirection == kStoring) {
            if (m_bAppendMode || !child) {
                NoteKey(name);
                child = xmlcore::AppendChild(m_pElement, name);
                sub.SetStoringNode(child);
                // A child appended by a noting archive is noted in turn.
                if (m_bNoting) sub.StartNoting();
            } else {
                sub.SetStoringNode(child);
            }
        } else {
            if (!child) return;
            sub.SetLoadingNode(child);
        }
        callback(sub, child, data);
    });
    return child;
}

template <class Archive, XMLRevision R>
typename TXMLArchive<Archive, R>::NextResult TXMLArchive<Archive, R>::ReadNextElement(void* data,
                                                                                      ElementCallback callback)
{
    IXMLDOMElementPtr element;
    BOOL done = FALSE;
    if (data && callback) element = NextSelected();
    if (element) {
        Archive sub;
        sub.SetLoadingNode(element);
        done = Call(callback, sub, element, data);
    }
    if constexpr (R == XMLRevision::Older)
        return done;
    else
        return element;
}

template <class Archive, XMLRevision R>
BOOL TXMLArchive<Archive, R>::Call(ElementCallback callback, Archive& sub, IXMLDOMElement* element, void* data)
{
    BOOL result = TRUE;
    bool ran = xmlcore::Guarded([&] {
        if constexpr (R == XMLRevision::Older)
            result = callback(sub, element, data);
        else
            callback(sub, element, data);
    });
    return ran && result;
}

// The player's archive.
class CXMLArchive : public TXMLArchive<CXMLArchive, XMLRevision::Current> {
public:
    using TXMLArchive::ReadUIntArray, TXMLArchive::ReadFileTime, TXMLArchive::WriteUIntArray, TXMLArchive::WriteFileTime;
};

typedef CXMLArchive::ElementCallback XMLElementCallback;
