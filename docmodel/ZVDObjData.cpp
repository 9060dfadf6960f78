/*
 * Loads and saves the common data of an object as attributes and child elements of one XML
 * element, and gives the plain answers to queries about its events, actions and properties. The
 * constructor sets the starting values; LoadXML overwrites those the file names, and SaveXML
 * leaves out many of the values that still equal them. A starting value and the condition that
 * guards its key in SaveXML therefore have to change together. The simple event scripts live in a
 * table that is made only when one is needed; until then reads go to one shared empty table.
 */
#include "docmodel/ZVDObjData.h"

#include <cstring>
#include <stdexcept>


// Indexed by event number, the same number that is stored as "Seq" and picks the bit in the two
// event masks. An empty string holds the place of a number without a name, so entries must not be
// closed up or reordered.
const char* const g_ZVDSimpleEventNames[ZVD_SIMPLE_EVENT_COUNT] = {
    "鼠标单击", "鼠标双击", "鼠标进入", "鼠标离开", "对象进入", "对象退出", "页面进入", "页面退出",
    "",         "时钟事件", "鼠标右键", "任意键按下", "拖动开始", "拖放至目标", "拖放至目标外", "",
    "",         "",         "",         "",         "",         "",         "",         "",
    "",         "路径动画开始", "路径动画结束", "", "", "", "", "",
};

namespace {

// Bits 0 to 5, 10 to 14, 25 and 26. Taken as indexes into the name table, they leave out the page
// events (6 and 7) and the clock event (9).
constexpr DWORD kBaseSupportedEvents = 0x6007C3F;

// Writes the value when the condition holds; otherwise removes every element of that
// name, so a saved element carries no stale value.
template <typename Write>
void WriteIf(CXMLArchive& ar, bool condition, const char* key, Write write)
{
    if (condition)
        write();
    else
        ar.RemoveElements(key);
}

// A text kept on demand read like any other: a missing key leaves it as it was.
void ReadText(CXMLArchive& ar, const char* key, COnDemandString& value)
{
    // ReadString fills a CString, so the text passes through a local that starts with the current
    // value; that start is what keeps the value when the key is missing.
    CString text = value;
    ar.ReadString(key, text);
    value = text;
}

}  // namespace

// The font of a new object, and the one SaveXML compares with to decide whether a font is stored
// at all.
LOGFONT CZVDObjData::DefaultLogFont()
{
    LOGFONT f;
    // Clears the bytes behind the face name too. SaveXML compares whole structures with memcmp, so
    // leftover bytes there would make equal fonts look different. CopyFaceName fills with zeros on
    // loading for the same effect.
    std::memset(&f, 0, sizeof f);
    // A negative height asks GDI for this character height, not for the height of the cell.
    f.lfHeight = -12;
    f.lfWeight = 400;
    f.lfCharSet = 134;
    f.lfOutPrecision = 3;
    f.lfClipPrecision = 2;
    f.lfQuality = 4;
    f.lfPitchAndFamily = 2;
    std::strcpy(f.lfFaceName, "宋体");
    return f;
}

// These values are also what an object gets for keys SaveXML left out, such as 5000 for
// AniPathTime or 1 for VisibleInEditor.
CZVDObjData::CZVDObjData()
    : Version(0x103),
      Location{0, 0, 0, 0},
      StartTime(0),
      StayTime(0),
      InitActive(1),
      Rotate(0.0),
      ScaleX(1.0),
      ScaleY(1.0),
      SimpleEventEnableMask(0),
      SimpleEventDefinedMask(0),
      KeyEvents(10),
      CustomEvents(10),
      DragEnable(0),
      TargetRects(10),
      SnapToTarget(0),
      Scrollable(0),
      DefaultMtNum(0),
      ObjectGroup(0),
      LockedInEditor(0),
      VisibleInEditor(1),
      TextColor(0),
      LogFont(DefaultLogFont()),
      AniPathLoop(0),
      AniPathTime(5000),
      AniPathStyle(0),
      AniPathMode(0),
      AniPathBeginAtEnter(1),
      StartPathAt(0)
{
}

CZVDObjData::~CZVDObjData() = default;

DWORD CZVDObjData::GetSupportedEvents() { return kBaseSupportedEvents; }

BOOL CZVDObjData::IsAvailable() { return TRUE; }

BOOL CZVDObjData::GetActionTable(ZVDActionRow** /*rows*/, int* count)
{
    // The rows pointer stays as the caller set it; the count of 0 is the answer, and a null count
    // is accepted.
    if (count) *count = 0;
    return TRUE;
}

BOOL CZVDObjData::GetPropertyTable(ZVDPropertyRow** /*rows*/, int* count)
{
    if (count) *count = 0;
    return TRUE;
}

CZVDPlayMObject* CZVDObjData::CreatePlayModel() { return nullptr; }

// The count is not set, so a caller has to test the pointer before using it.
const ZVDActionRow* CZVDObjData::GetFixedActionTable(int* /*count*/) { return nullptr; }

// Fails only for a null node; missing keys are no error. The drop targets, key events and custom
// events are added to the lists already there, so the object should be a fresh one.
BOOL CZVDObjData::LoadXML(IXMLDOMElement* node)
{
    if (!node) return FALSE;
    CXMLArchive ar;
    ar.SetLoadingNode(node);

    // 1. The attribute wins over the child element.
    ar.ReadString("name", name);
    ar.ReadString("name", name, TRUE);
    // 2-4.
    ar.ReadInt("InitActive", InitActive);
    ar.ReadRect("Location", Location);
    // A second reading of the same key, for a rectangle kept as attributes. An attribute that is
    // missing leaves the side as ReadRect set it.
    ar.SerializeElement("Location", &Location, SerializeRect);
    ar.ReadUInt("StartTime", StartTime);
    ar.ReadUInt("StayTime", StayTime);

    // 5. The scroll settings live in their own element.
    CString ignored;
    // Read for the element it returns, not for its text. Without the element the scroll values
    // keep their starting state.
    if (IXMLDOMElementPtr scroll = ar.ReadString("ScrollInfo", ignored)) {
        CXMLArchive sar;
        sar.SetLoadingNode(scroll);
        sar.ReadInt("Scrollable", Scrollable);
        sar.ReadInt("AutoInit", ScrollBlock.AutoInit);
        sar.ReadInt("Min", ScrollBlock.Min);
        sar.ReadInt("Max", ScrollBlock.Max);
        sar.ReadInt("Page", ScrollBlock.Page);
        sar.ReadInt("Line", ScrollBlock.Line);
        sar.ReadInt("Pos", ScrollBlock.Pos);
        ReadText(sar, "ScrollName", ScrollName);
    }

    // 6.
    ar.ReadInt("DragEnable", DragEnable);
    ar.ReadInt("SnapToTarget", SnapToTarget);
    ar.ReadInt("ObjectGroup", ObjectGroup);
    ar.ReadInt("LockedInEditor", LockedInEditor);
    ar.ReadInt("VisibleInEditor", VisibleInEditor);
    ar.ReadString("Text", Text);
    // A font element without "lfFaceName" ends up with an empty face name, while its other missing
    // keys keep the default font's values.
    ar.SerializeElement("LogFont", &LogFont, SerializeLogFont);
    ar.SerializeElement("TextColor", &TextColor, SerializeColor);
    ReadText(ar, "AniPathObject", AniPathObject);
    ar.ReadInt("AniPathLoop", AniPathLoop);
    ar.ReadUInt("AniPathTime", AniPathTime);
    ar.ReadUInt("AniPathStyle", AniPathStyle);
    ar.ReadUInt("AniPathMode", AniPathMode);
    ar.ReadInt("AniPathBeginAtEnter", AniPathBeginAtEnter);
    ar.ReadInt("StartPathAt", StartPathAt);
    ar.ReadInt("DefaultMtNum", DefaultMtNum);
    CStringArray sources;
    ar.ReadStringArray("MaterialSource", sources);
    MaterialSource.Copy(sources);

    // 7. Drop targets, in document order.
    int n = ar.SelectElements("TargetRect");
    // The count comes from SelectElements, and each ReadNextElement takes the next of that
    // selection, so one group is read to its end before another is selected.
    for (int i = 0; i < n; ++i) {
        RECT rect = {0, 0, 0, 0};
        if (ar.ReadNextElement(&rect, SerializeRect)) TargetRects.AddTail(rect);
    }

    // 8. Simple events by their "Seq"; a later element of one number replaces an earlier
    // one. An element without a usable number has no slot and is skipped.
    n = ar.SelectElements("SimpleEvent");
    for (int i = 0; i < n; ++i) {
        tagScriptInfo script;
        IXMLDOMElementPtr element = ar.ReadNextElement(&script, SerializeScript);
        if (!element) continue;
        CXMLArchive seqAr;
        seqAr.SetLoadingNode(element);
        // A missing "Seq" leaves the -1, which the range test rejects; a start of 0 would put such
        // an element into slot 0.
        int seq = -1;
        seqAr.ReadInt("Seq", seq, TRUE);
        if (seq < 0 || seq >= ZVD_SIMPLE_EVENT_COUNT) continue;
        // Being in the file makes an event both defined and enabled; there is no separate key for
        // the second. Seq 25, for example, sets 0x2000000 in both masks.
        SimpleEventEnableMask |= 1u << seq;
        SimpleEventDefinedMask |= 1u << seq;
        SimpleEvents[seq] = script;
    }

    // 9. Key and custom events; integers a file leaves out start at 0.
    n = ar.SelectElements("KeyEvent");
    for (int i = 0; i < n; ++i) {
        // Declared inside the loop so that each element starts from a fresh record; otherwise a
        // missing key would take over the value of the element before.
        tagKeyEventInfo key;
        if (ar.ReadNextElement(&key, SerializeKeyEvent)) KeyEvents.AddTail(key);
    }
    n = ar.SelectElements("CustomEvent");
    for (int i = 0; i < n; ++i) {
        tagCustomEventInfo custom;
        if (ar.ReadNextElement(&custom, SerializeCustomEvent)) CustomEvents.AddTail(custom);
    }

    // 10. Absent doubles read as 0.0.
    ar.ReadDouble("Rotate", Rotate);
    ar.ReadDouble("ScaleX", ScaleX);
    ar.ReadDouble("ScaleY", ScaleY);
    return TRUE;
}

// The node may still hold an earlier save, so a key is either written or removed. An AniPathTime
// of 3000 is written; one of 5000 has its element removed and comes back from the constructor.
BOOL CZVDObjData::SaveXML(IXMLDOMElement* node)
{
    if (!node) return FALSE;
    CXMLArchive ar;
    ar.SetStoringNode(node);

    ar.WriteString("name", name, TRUE);
    // A switch that starts at 1 is stored only when it is 0; any other value is left out and loads
    // as 1.
    WriteIf(ar, InitActive == 0, "InitActive", [&] { ar.WriteInt("InitActive", 0); });
    ar.WriteRect("Location", Location);
    WriteIf(ar, StartTime != 0, "StartTime", [&] { ar.WriteUInt("StartTime", StartTime); });
    WriteIf(ar, StayTime != 0, "StayTime", [&] { ar.WriteUInt("StayTime", StayTime); });

    // Made even when all the scroll values below are left out, since its children need an element
    // to stand in.
    if (IXMLDOMElementPtr scroll = ar.WriteString("ScrollInfo", CString())) {
        CXMLArchive sar;
        sar.SetStoringNode(scroll);
        WriteIf(sar, Scrollable != 0, "Scrollable", [&] { sar.WriteInt("Scrollable", Scrollable); });
        WriteIf(sar, ScrollBlock.AutoInit == 0, "AutoInit", [&] { sar.WriteInt("AutoInit", 0); });
        WriteIf(sar, ScrollBlock.Min != 0, "Min", [&] { sar.WriteInt("Min", ScrollBlock.Min); });
        // LoadXML does not touch a missing key, so the 100, 10 and 1 compared here must be the
        // values ScrollBlock starts with.
        WriteIf(sar, ScrollBlock.Max != 100, "Max", [&] { sar.WriteInt("Max", ScrollBlock.Max); });
        WriteIf(sar, ScrollBlock.Page != 10, "Page", [&] { sar.WriteInt("Page", ScrollBlock.Page); });
        WriteIf(sar, ScrollBlock.Line != 1, "Line", [&] { sar.WriteInt("Line", ScrollBlock.Line); });
        WriteIf(sar, ScrollBlock.Pos != 0, "Pos", [&] { sar.WriteInt("Pos", ScrollBlock.Pos); });
        WriteIf(sar, !ScrollName.IsEmpty(), "ScrollName", [&] { sar.WriteString("ScrollName", ScrollName); });
    }

    WriteIf(ar, DragEnable != 0, "DragEnable", [&] { ar.WriteInt("DragEnable", DragEnable); });
    WriteIf(ar, SnapToTarget != 0, "SnapToTarget", [&] { ar.WriteInt("SnapToTarget", SnapToTarget); });
    WriteIf(ar, ObjectGroup != 0, "ObjectGroup", [&] { ar.WriteInt("ObjectGroup", ObjectGroup); });
    WriteIf(ar, LockedInEditor != 0, "LockedInEditor", [&] { ar.WriteInt("LockedInEditor", LockedInEditor); });
    WriteIf(ar, VisibleInEditor == 0, "VisibleInEditor", [&] { ar.WriteInt("VisibleInEditor", 0); });
    WriteIf(ar, !Text.IsEmpty(), "Text", [&] { ar.WriteString("Text", Text); });
    const LOGFONT initialFont = DefaultLogFont();
    // One differing byte is enough to have the whole font written, with all its keys.
    WriteIf(ar, std::memcmp(&LogFont, &initialFont, sizeof(LOGFONT)) != 0, "LogFont",
            [&] { ar.SerializeElement("LogFont", &LogFont, SerializeLogFont); });
    WriteIf(ar, TextColor != 0, "TextColor", [&] { ar.SerializeElement("TextColor", &TextColor, SerializeColor); });
    WriteIf(ar, !AniPathObject.IsEmpty(), "AniPathObject", [&] { ar.WriteString("AniPathObject", AniPathObject); });
    WriteIf(ar, AniPathLoop != 0, "AniPathLoop", [&] { ar.WriteInt("AniPathLoop", AniPathLoop); });
    WriteIf(ar, AniPathTime != 5000, "AniPathTime", [&] { ar.WriteUInt("AniPathTime", AniPathTime); });
    WriteIf(ar, AniPathStyle != 0, "AniPathStyle", [&] { ar.WriteUInt("AniPathStyle", AniPathStyle); });
    WriteIf(ar, AniPathMode != 0, "AniPathMode", [&] { ar.WriteUInt("AniPathMode", AniPathMode); });
    WriteIf(ar, AniPathBeginAtEnter == 0, "AniPathBeginAtEnter", [&] { ar.WriteInt("AniPathBeginAtEnter", 0); });
    WriteIf(ar, StartPathAt != 0, "StartPathAt", [&] { ar.WriteInt("StartPathAt", StartPathAt); });

    // 7. From here on every structure gets a new element.
    ar.SetAppendMode(TRUE);
    // In append mode the elements of an earlier save are not reused, so they have to go first;
    // otherwise the list would grow with each save. The other repeated structures below follow the
    // same order.
    ar.RemoveElements("TargetRect");
    for (POSITION pos = TargetRects.GetHeadPosition(); pos;) {
        RECT& rect = TargetRects.GetNext(pos);
        ar.SerializeElement("TargetRect", &rect, SerializeRect);
    }
    WriteIf(ar, DefaultMtNum != 0, "DefaultMtNum", [&] { ar.WriteInt("DefaultMtNum", DefaultMtNum); });
    ar.RemoveElements("MaterialSource");
    if (MaterialSource.GetSize() > 0) ar.WriteStringArray("MaterialSource", MaterialSource.Read());

    ar.RemoveElements("SimpleEvent");
    // Goes by the defined mask alone, in rising order. With slots 0 and 25 defined, two elements
    // are written, and only "Seq" tells that the second belongs to slot 25.
    for (int seq = 0; seq < ZVD_SIMPLE_EVENT_COUNT; ++seq) {
        if (!(SimpleEventDefinedMask & (1u << seq))) continue;
        IXMLDOMElementPtr element = ar.SerializeElement("SimpleEvent", &SimpleEvents[seq], SerializeScript);
        if (!element) continue;
        CXMLArchive seqAr;
        // "Seq" is not part of the script record, so a second archive is placed on the new element
        // to add it as an attribute.
        seqAr.SetStoringNode(element);
        seqAr.WriteInt("Seq", seq, TRUE);
    }
    ar.RemoveElements("KeyEvent");
    for (POSITION pos = KeyEvents.GetHeadPosition(); pos;) {
        tagKeyEventInfo& key = KeyEvents.GetNext(pos);
        ar.SerializeElement("KeyEvent", &key, SerializeKeyEvent);
    }
    ar.RemoveElements("CustomEvent");
    for (POSITION pos = CustomEvents.GetHeadPosition(); pos;) {
        tagCustomEventInfo& custom = CustomEvents.GetNext(pos);
        ar.SerializeElement("CustomEvent", &custom, SerializeCustomEvent);
    }

    // Written whatever the value: a missing double loads as 0.0, so a ScaleX of 1.0 left out would
    // come back as 0.0.
    ar.WriteDouble("Rotate", Rotate);
    ar.WriteDouble("ScaleX", ScaleX);
    ar.WriteDouble("ScaleY", ScaleY);
    return TRUE;
}

// Gives the first record with this key, in list order. The pointer leads into the list itself, so
// changes through it reach the object, and it holds only while that entry stays. Without a match,
// record is left alone.
BOOL CZVDObjData::FindKeyEvent(UINT key, tagKeyEventInfo*& record)
{
    for (POSITION pos = KeyEvents.GetHeadPosition(); pos;) {
        tagKeyEventInfo& k = KeyEvents.GetNext(pos);
        if (k.VisualKey == key) {
            record = &k;
            return TRUE;
        }
    }
    return FALSE;
}

void CZVDObjData::GetMaterialSource(CString& out, int index)
{
    // Only a negative index is an error; one past the end gives an empty string. With two sources,
    // index 1 gives the second and index 2 an empty text.
    if (index < 0) throw std::invalid_argument("material index below 0");
    out = index < MaterialSource.GetSize() ? MaterialSource[index] : CString();
}

void CZVDObjData::WriteTypeStamp(CXMLArchive& ar, const char* typeName, REFCLSID clsid)
{
    // A GUID in braces takes 38 characters (32 digits, 4 hyphens, 2 braces), plus the closing
    // zero.
    char text[39];
    GuidToString(clsid, text);
    ar.WriteString("Stamp", typeName, TRUE);
    ar.WriteString("CLSID", text, TRUE);
}

tagSimpleEvents& tagSimpleEvents::operator=(const tagSimpleEvents& other)
{
    // Copies the table itself, so the two objects never share one. A source without a table drops
    // this one's as well, and both then read as empty.
    if (this != &other) events_ = other.events_ ? std::make_unique<Table>(*other.events_) : nullptr;
    return *this;
}

// Makes the table on first use, with empty scripts. The reference holds until an assignment
// replaces or drops the table.
tagSimpleEvents::Table& tagSimpleEvents::Made()
{
    if (!events_) events_ = std::make_unique<Table>();
    return *events_;
}

const tagSimpleEvents::Table& tagSimpleEvents::Unwritten()
{
    // One constant table serves all objects that have none of their own, so reading an event does
    // not make a table.
    static const Table none{};
    return none;
}
