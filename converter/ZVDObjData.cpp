/*
 * Converts objects of the old archive form into XML elements. An object is first filled by
 * Serialize, which picks the fields to read by the schema number stored with it, then written by
 * SaveXML. Both sides share the event helpers, and reading shares g_nCurrentObjectVersion, which
 * has to be set before legacy records are read. SaveCommonKeys writes what objects have in common
 * and leaves its archive on the element, so that a derived SaveXML such as CZVDAniPath's can add
 * its own keys after it.
 */
#include "converter/ZVDObjData.h"

#include "converter/MaterialReference.h"
#include "platform/com/comerror.h"

namespace conv {

// Schema of the object read last, set by CZVDObjData::Serialize. ReadLegacyRecords takes the
// record layout from it, not from a parameter.
int g_nCurrentObjectVersion = 3;

namespace {
const int kCurrentSchema = 259;
// What GetObjectSchema answers when it has no schema to give; both Serialize methods then read the
// newest layout, 259.
const UINT kNoSchema = static_cast<UINT>(-1);
const char kAniPathStamp[] = "Zaventa.AniPath";
const char kAniPathClsid[] = "{D627021F-A8C7-11D6-85D4-00AA006CBFCC}";
const char kAniPathName[] = "路径动画";

void ReadRect(CArchive& ar, RECT& rc) { ar >> rc.left >> rc.top >> rc.right >> rc.bottom; }

// A key with a default: written when it differs, else every element of that name goes.
template <class T>
void WriteIntKey(CXMLArchive& ar, const char* key, T value, T def)
{
    // A missing element therefore stands for the default: InitActive 1 leaves none, InitActive 0
    // is written. Changing a default here changes what works already written mean.
    if (value != def)
        ar.WriteInt(key, static_cast<int>(value));
    else
        ar.RemoveElements(key);
}

// Kept apart from WriteIntKey because its cast to int would turn values above 0x7FFFFFFF negative.
void WriteUIntKey(CXMLArchive& ar, const char* key, UINT value, UINT def)
{
    if (value != def)
        ar.WriteUInt(key, value);
    else
        ar.RemoveElements(key);
}

void WriteStringKey(CXMLArchive& ar, const char* key, const CString& value)
{
    if (!value.IsEmpty())
        ar.WriteString(key, value);
    else
        ar.RemoveElements(key);
}

BOOL WriteSeq(CXMLArchive& ar, IXMLDOMElement*, void* data)
{
    ar.WriteInt("Seq", *static_cast<int*>(data), TRUE);
    return TRUE;
}

struct SimpleEventItem {
    tagScriptInfo* script;
    int seq;
};

// The script and its number go into the same element, the number through a second archive set on
// that element.
BOOL WriteSimpleEvent(CXMLArchive& ar, IXMLDOMElement* element, void* data)
{
    auto* item = static_cast<SimpleEventItem*>(data);
    SerializeScript<CXMLArchive>(ar, element, item->script);
    CXMLArchive seq;
    seq.SetStoringNode(element);
    WriteSeq(seq, element, &item->seq);
    return TRUE;
}
}  // namespace

// Scripts of simple events are stored Script first; those inside key and custom events have
// Description first, so this cannot read them.
void ReadScript(CArchive& ar, tagScriptInfo& script) { ar >> script.Script >> script.Description >> script.VisualControl; }

void ReadLegacyRecords(CArchive& ar, CList<tagLegacyRecord, tagLegacyRecord&>& list)
{
    DWORD_PTR count = ar.ReadCount();
    ar.CheckCount(count, 12);
    for (DWORD_PTR i = 0; i < count; ++i) {
        tagLegacyRecord r;
        ar >> r.A >> r.B >> r.C >> r.D >> r.E >> r.F >> r.G;
        if (g_nCurrentObjectVersion >= 1) ar >> r.H >> r.I >> r.J;
        list.AddTail(r);
    }
}

void ReadKeyEvents(CArchive& ar, CList<tagKeyEventInfo, tagKeyEventInfo&>& list)
{
    DWORD_PTR count = ar.ReadCount();
    // The smallest a record can be: three four-byte values and four strings of at least one length
    // byte, 12 + 4 = 16.
    ar.CheckCount(count, 16);
    for (DWORD_PTR i = 0; i < count; ++i) {
        tagKeyEventInfo k;
        ar >> k.Defined >> k.Enable >> k.VisualKey >> k.Description >> k.Action.Description >> k.Action.Script >>
            k.Action.VisualControl;
        list.AddTail(k);
    }
}

void ReadCustomEvents(CArchive& ar, CList<tagCustomEventInfo, tagCustomEventInfo&>& list)
{
    DWORD_PTR count = ar.ReadCount();
    // Three four-byte values and six strings of at least one byte each, 12 + 6 = 18.
    ar.CheckCount(count, 18);
    for (DWORD_PTR i = 0; i < count; ++i) {
        tagCustomEventInfo c;
        ar >> c.DefineAction >> c.DefineEvent >> c.Enable >> c.ScriptAction.Description >> c.ScriptAction.Script >>
            c.ScriptAction.VisualControl >> c.VariableAction.Express >> c.VariableAction.Description >>
            c.VariableAction.Name;
        list.AddTail(c);
    }
}

void WriteEvents(CXMLArchive& ar, DWORD simpleEventMap, const tagScriptInfo* simpleEvents,
                 CList<tagKeyEventInfo, tagKeyEventInfo&>& keyEvents,
                 CList<tagCustomEventInfo, tagCustomEventInfo&>& customEvents)
{
    // Elements of an earlier save go first, otherwise saving into the same element again would add
    // to them.
    ar.RemoveElements("SimpleEvent");
    for (int i = 0; i < kSimpleEventCount; ++i) {
        // Bit i of the map decides whether event i is written. Skipped events leave no gap in the
        // XML, so Seq carries the index: a map of 5 gives two elements, with Seq 0 and 2.
        if (!(simpleEventMap & (1u << i))) continue;
        SimpleEventItem item{const_cast<tagScriptInfo*>(&simpleEvents[i]), i};
        ar.SerializeElement("SimpleEvent", &item, WriteSimpleEvent);
    }
    ar.RemoveElements("KeyEvent");
    for (POSITION pos = keyEvents.GetHeadPosition(); pos;)
        ar.SerializeElement("KeyEvent", &keyEvents.GetNext(pos), SerializeKeyEvent<CXMLArchive>);
    ar.RemoveElements("CustomEvent");
    for (POSITION pos = customEvents.GetHeadPosition(); pos;)
        ar.SerializeElement("CustomEvent", &customEvents.GetNext(pos), SerializeCustomEvent<CXMLArchive>);
}

// VERSIONABLE_SCHEMA lets objects of older schemas load and leaves it to Serialize to tell them
// apart, where a plain schema would raise an error on a mismatch.
IMPLEMENT_SERIAL(CAniPathData, CObject, VERSIONABLE_SCHEMA | 259)

void CAniPathData::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << Location.left << Location.top << Location.right << Location.bottom;
        ar << Loop << TotalTime << MoveStyle << PathMode << AniAtEnter;
        ar.WriteCount(PathNodes.size());
        for (const tagPathNode& n : PathNodes) ar << n.Point.x << n.Point.y << n.Time;
        return;
    }
    UINT schema = ar.GetObjectSchema();
    if (schema == kNoSchema) schema = kCurrentSchema;
    ReadRect(ar, Location);
    ar >> Loop >> TotalTime >> MoveStyle >> PathMode;
    // Older paths do not store AniAtEnter, and the member keeps the value it had. Storing always
    // writes it, which matches the current schema.
    if (schema >= 3) ar >> AniAtEnter;
    DWORD_PTR count = ar.ReadCount();
    ar.CheckCount(count, 12);
    for (DWORD_PTR i = 0; i < count; ++i) {
        tagPathNode n{};
        ar >> n.Point.x >> n.Point.y >> n.Time;
        PathNodes.push_back(n);
    }
}

// Returns the new number of points, so the added one has the index one below. The first point adds
// nothing to TotalTime, though its node holds 2000 too: three points add 4000.
int CAniPathData::AddPoint(POINT pt)
{
    if (!PathNodes.empty()) TotalTime += 2000;
    PathNodes.push_back({pt, 2000});
    return static_cast<int>(PathNodes.size());
}

// The same rule with a given time, tested after the push: times of 500, 300 and 200 add 500 in
// all.
int CAniPathData::AddPoint(int x, int y, DWORD time)
{
    PathNodes.push_back({{x, y}, time});
    if (PathNodes.size() > 1) TotalTime += time;
    return static_cast<int>(PathNodes.size());
}

IMPLEMENT_SERIAL(CZVDObjData, CObject, VERSIONABLE_SCHEMA | 259)

CZVDObjData::CZVDObjData() = default;

// PathLink is owned by the object.
CZVDObjData::~CZVDObjData() { delete PathLink; }

// The fields must be read in exactly the stored order, as the stream carries no names. Version 1
// adds the path link, 3 the scroll settings, events and target rectangles, 259 the materials; a
// version 3 object thus ends after its custom events.
void CZVDObjData::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) return;  // the converter never writes the old format
    UINT schema = ar.GetObjectSchema();
    Version = schema == kNoSchema ? kCurrentSchema : static_cast<int>(schema);
    // Must come before ReadLegacyRecords below, which depends on it.
    g_nCurrentObjectVersion = Version;
    LegacyRecords.RemoveAll();
    TargetRects.clear();
    KeyEvents.RemoveAll();
    CustomEvents.RemoveAll();

    ar >> InitActive >> Reserved4 >> Reserved3 >> Reserved2;
    ReadRect(ar, Location);
    ar >> ReservedText >> Name >> Reserved1 >> Reserved5 >> StartTime >> StayTime;
    if (Version >= 1) {
        ar >> PathLinkWord;
        delete PathLink;
        // Cleared before the read, since ReadNewObject may raise an archive error and the
        // destructor would then delete the old path a second time.
        PathLink = nullptr;
        PathLink = static_cast<CAniPathData*>(ar.ReadNewObject(RUNTIME_CLASS(CAniPathData)));
    }
    if (Version >= 3) {
        // Takes two stored values that are not kept but must be read to reach the fields behind
        // them.
        DWORD dropped = 0;
        ar >> Scrollable >> AutoInit >> Min >> Max >> Page >> Line >> Pos >> ScrollName >> DragEnable >> SnapToTarget;
        ar >> dropped >> SimpleEventMap >> EventMask2 >> dropped;
        // Every slot is stored, whatever SimpleEventMap says; the map only matters when
        // WriteEvents picks the ones to write.
        for (tagScriptInfo& s : SimpleEvents) ReadScript(ar, s);
    }
    if (Version >= 259) ar >> DefaultMtNum;
    ReadLegacyRecords(ar, LegacyRecords);
    if (Version >= 3) {
        DWORD_PTR count = ar.ReadCount();
        ar.CheckCount(count, 16);
        for (DWORD_PTR i = 0; i < count; ++i) {
            RECT rc;
            ReadRect(ar, rc);
            TargetRects.push_back(rc);
        }
        ReadKeyEvents(ar, KeyEvents);
        ReadCustomEvents(ar, CustomEvents);
    }
    if (Version >= 259) {
        DWORD_PTR count = ar.ReadCount();
        ar.CheckCount(count, 5);
        for (DWORD_PTR i = 0; i < count; ++i) {
            tagOldMaterialRef ref;
            ar >> ref.SourceKind >> ref.Path;
            // Done before the reference is stored, so the loop below builds the new reference from
            // the resolved path.
            if (ref.SourceKind == 0) ResolveWorkRelativePath(ref.Path);
            OldMaterialRefs.push_back(ref);
        }
        for (const tagOldMaterialRef& ref : OldMaterialRefs) {
            CString newRef;
            MakeMaterialReference(ref.Path, ref.SourceKind, newRef);
            MaterialSource.Add(newRef);
        }
    }
}

BOOL CZVDObjData::SaveXML(IXMLDOMNode* pNode)
{
    CXMLArchive ar;
    return SaveCommonKeys(pNode, ar);
}

// FALSE when the node is null or not an element, with nothing written. On success ar stays on the
// element with append mode off, ready for the caller's own keys.
BOOL CZVDObjData::SaveCommonKeys(IXMLDOMNode* pNode, CXMLArchive& ar)
{
    IXMLDOMElementPtr element(pNode);
    if (!element) return FALSE;
    ar.SetNewStoringNode(element);
    ar.WriteString("name", Name, TRUE);
    WriteIntKey(ar, "InitActive", InitActive, 1);
    ar.SerializeElement("Location", &Location, SerializeRect<CXMLArchive>);
    WriteUIntKey(ar, "StartTime", StartTime, 0);
    WriteUIntKey(ar, "StayTime", StayTime, 0);
    // The older revision's empty string: the child, found or appended, as it was.
    IXMLDOMElementPtr scroll = ar.WriteString("ScrollInfo", CString());
    // The scroll keys go into the child through an archive of their own, so ar stays on the
    // object's element. With the defaults, a range of 0 to 100 leaves no Min or Max.
    if (scroll) {
        CXMLArchive sa;
        sa.SetNewStoringNode(scroll);
        WriteIntKey(sa, "Scrollable", Scrollable, 0);
        WriteIntKey(sa, "AutoInit", AutoInit, 1);
        WriteIntKey(sa, "Min", Min, 0);
        WriteIntKey(sa, "Max", Max, 100);
        WriteIntKey(sa, "Page", Page, 10);
        WriteIntKey(sa, "Line", Line, 1);
        WriteIntKey(sa, "Pos", Pos, 0);
        WriteStringKey(sa, "ScrollName", ScrollName);
    }
    WriteIntKey(ar, "DragEnable", DragEnable, 0);
    WriteIntKey(ar, "SnapToTarget", SnapToTarget, 0);
    // Serialize reads none of the keys from here to StartPathAt; they are written from whatever
    // the object holds by now.
    WriteIntKey(ar, "ObjectGroup", ObjectGroup, 0);
    WriteIntKey(ar, "LockedInEditor", LockedInEditor, 0);
    WriteIntKey(ar, "VisibleInEditor", VisibleInEditor, 1);
    WriteStringKey(ar, "AniPathObject", AniPathObject);
    WriteIntKey(ar, "AniPathLoop", AniPathLoop, 0);
    WriteUIntKey(ar, "AniPathTime", AniPathTime, 5000);
    WriteUIntKey(ar, "AniPathStyle", AniPathStyle, 0);
    WriteUIntKey(ar, "AniPathMode", AniPathMode, 0);
    WriteIntKey(ar, "AniPathBeginAtEnter", AniPathBeginAtEnter, 1);
    WriteIntKey(ar, "StartPathAt", StartPathAt, 0);
    // On for the elements below whose name may occur more than once, one for each list entry.
    ar.SetAppendMode(TRUE);
    ar.RemoveElements("TargetRect");
    for (RECT& rc : TargetRects) ar.SerializeElement("TargetRect", &rc, SerializeRect<CXMLArchive>);
    WriteIntKey(ar, "DefaultMtNum", DefaultMtNum, 0);
    ar.RemoveElements("MaterialSource");
    if (MaterialSource.GetSize() > 0) ar.WriteStringArray("MaterialSource", MaterialSource);
    WriteEvents(ar, SimpleEventMap, SimpleEvents, KeyEvents, CustomEvents);
    ar.SetAppendMode(FALSE);
    return TRUE;
}

BOOL CZVDObjData::LoadXML(IXMLDOMNode*) { return FALSE; }

BOOL CZVDObjData::SaveEmbeddedMaterial(CMaterialBase*) { return TRUE; }

// TRUE only when the entry was changed or added. An index past the end grows the array: index 3 in
// an array of one makes four entries, with 1 and 2 left empty. A text differing only in case
// counts as equal, and the old spelling stays.
BOOL CZVDObjData::SetMaterialSource(const CString& text, int index)
{
    if (index < 0) return FALSE;
    if (index >= MaterialSource.GetSize()) {
        MaterialSource.SetSize(index + 1);
    } else if (MaterialSource[index].CompareNoCase(text) == 0) {
        return FALSE;
    }
    MaterialSource[index] = text;
    return TRUE;
}

CZVDAniPath::CZVDAniPath()
{
    Name = kAniPathName;
    // With an empty map WriteEvents writes no SimpleEvent element for a path.
    SimpleEventMap = 0;
    EventMask2 = 0;
}

namespace {
// Both coordinates are written even when 0, unlike the keys with defaults.
BOOL WriteVertex(CXMLArchive& ar, IXMLDOMElement*, void* data)
{
    POINT& pt = *static_cast<POINT*>(data);
    ar.WriteInt("X", pt.x, TRUE);
    ar.WriteInt("Y", pt.y, TRUE);
    return TRUE;
}
}  // namespace

BOOL CZVDAniPath::SaveXML(IXMLDOMNode* pNode)
{
    // Without a node the path goes into the element kept earlier; if there is none either,
    // SaveCommonKeys fails and so does this.
    IXMLDOMNode* node = pNode ? pNode : KeptElement.GetInterfacePtr();
    CXMLArchive ar;
    if (!SaveCommonKeys(node, ar)) return FALSE;
    ar.WriteString("Stamp", kAniPathStamp, TRUE);
    ar.WriteString("CLSID", kAniPathClsid, TRUE);
    IXMLDOMElementPtr list = ar.WriteString("VertexList", CString());
    if (list) {
        CXMLArchive la;
        la.SetNewStoringNode(list);
        // Old vertices are removed before the new ones are appended in list order, so a second
        // save does not double the path.
        la.RemoveElements("Vertex");
        la.SetAppendMode(TRUE);
        for (POINT& pt : VertexList) la.SerializeElement("Vertex", &pt, WriteVertex);
    }
    return TRUE;
}

}  // namespace conv
