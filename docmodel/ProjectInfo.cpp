/*
 * Fills the work header and the page headers from their XML elements and turns a page's events
 * into an object's data. Both LoadXML methods take the element given or fall back on XmlNode, read
 * the plain values through an archive set on that node, then walk the repeated child elements with
 * one callback per kind. CreatePageObject copies what the page header holds at that moment, so
 * LoadXML has to run first for the page's events to appear in it.
 */
#include "docmodel/ProjectInfo.h"

// Serves both directions, chosen by the archive's state; data must point to a tagTreeNodeInfo.
void SerializeTreeNode(CXMLArchive& ar, IXMLDOMElement* /*element*/, void* data)
{
    tagTreeNodeInfo* node = static_cast<tagTreeNodeInfo*>(data);
    if (ar.IsLoading()) {
        // The archive takes an unsigned number while Level is signed, so the value passes through
        // a local that starts at the current level. A level of -1 would be written as 4294967295.
        UINT level = static_cast<UINT>(node->Level);
        ar.ReadUInt("Level", level, TRUE);
        node->Level = static_cast<int>(level);
        ar.ReadString("SceneName", node->SceneName, TRUE);
    } else {
        ar.WriteUInt("Level", static_cast<UINT>(node->Level), TRUE);
        ar.WriteString("SceneName", node->SceneName, TRUE);
    }
}

CProjectInfo::CProjectInfo()
    : Version(3), CreateTime(CTime::GetCurrentTime()), ScreenWidth(800), ScreenHeight(600),
      StartScene("页面1"), PageTree(10)
{
}

CProjectInfo::~CProjectInfo() = default;

BOOL CProjectInfo::LoadXML(IXMLDOMElement* element)
{
    // An element passed in takes precedence and is not stored in XmlNode.
    IXMLDOMElementPtr node = element ? IXMLDOMElementPtr(element) : XmlNode;
    if (!node) return FALSE;
    CXMLArchive ar;
    ar.SetLoadingNode(node);
    ar.ReadUInt("VERSION", Version, TRUE);
    ar.ReadString("ProjectName", ProjectName, TRUE);
    ar.ReadUInt("ScreenHeight", ScreenHeight, TRUE);
    ar.ReadUInt("ScreenWidth", ScreenWidth, TRUE);
    ar.ReadTime("CreateTime", CreateTime);
    ar.ReadString("BackGroundSound", BackGroundSound);
    ar.ReadString("StartScene", StartScene);
    ar.ReadString("Description", Description);

    // The page list; a header without one has an empty list (the original gave up on the
    // whole header there).
    PageTree.RemoveAll();
    // Only the element that ReadString returns matters here; its text is dropped.
    CString ignored;
    IXMLDOMElementPtr list = ar.ReadString("SceneTreeNodeList", ignored);
    if (!list) return TRUE;
    // A second archive set on the list element, so that the entries are selected from there and
    // not from the header.
    CXMLArchive listAr;
    listAr.SetLoadingNode(list);
    int n = listAr.SelectElements("SceneTreeNode");
    for (int i = 0; i < n; ++i) {
        // A fresh entry each time, so no page inherits values from the one before.
        tagTreeNodeInfo entry;
        if (listAr.ReadNextElement(&entry, SerializeTreeNode)) PageTree.AddTail(entry);
    }
    return TRUE;
}

CSceneInfo::CSceneInfo()
    : CreateTime(CTime::GetCurrentTime()),
      Version(3),
      BkColor1(0xFFFFFF),
      BkColor2(0xFFFFFF),
      ColorFillStyle(4),
      BGSelected(0),
      BGStyle(0),
      StayTime(0),
      EnterEffect(0),
      ShowGrid(1),
      GridInterval(20),
      GridUnit(0),
      GridColor(0xC0C0C0),
      SimpleEventMap(0),
      SimpleEventEnableMask(0),
      KeyEvents(10),
      CustomEvents(10)
{
    EnterEffectParam.Speed = 1;
}

CSceneInfo::~CSceneInfo() = default;

BOOL CSceneInfo::LoadXML(IXMLDOMElement* element)
{
    IXMLDOMElementPtr node = element ? IXMLDOMElementPtr(element) : XmlNode;
    if (!node) return FALSE;
    CXMLArchive ar;
    ar.SetLoadingNode(node);
    ar.ReadInt("ShowGrid", ShowGrid);
    ar.ReadUInt("GridInterval", GridInterval);
    ar.ReadUInt("GridUnit", GridUnit);
    ar.SerializeElement("GridColor", &GridColor, SerializeColor);
    ar.ReadString("SceneName", SceneName);
    ar.ReadUInt("VERSION", Version);
    ar.ReadTime("CreateTime", CreateTime);
    ar.SerializeElement("BkColor1", &BkColor1, SerializeColor);
    ar.SerializeElement("BkColor2", &BkColor2, SerializeColor);
    ar.ReadInt("BGSelected", BGSelected);
    ar.ReadString("BGImage", BGImage);
    ar.ReadUInt("BGStyle", BGStyle);
    ar.ReadInt("EnterEffect", EnterEffect);
    ar.SerializeElement("EnterEffectParam", &EnterEffectParam, SerializeTransition);
    ar.ReadUInt("ColorFillStyle", ColorFillStyle);
    ar.ReadString("Description", Description);
    // Must come before the event loop, which adds bits to this map; read afterwards, it would
    // overwrite them.
    ar.ReadULong("SimpleEventMap", SimpleEventMap);
    ar.ReadUInt("StayTime", StayTime);

    // Simple events by "Seq"; an element without a slot number in 0..31 is skipped.
    int n = ar.SelectElements("SimpleEvent");
    for (int i = 0; i < n; ++i) {
        tagScriptInfo script;
        IXMLDOMElementPtr e = ar.ReadNextElement(&script, SerializeScript);
        if (!e) continue;
        CXMLArchive seqAr;
        seqAr.SetLoadingNode(e);
        // Starts outside the valid range, so that if no number is read the check below rejects the
        // element.
        int seq = -1;
        seqAr.ReadInt("Seq", seq, TRUE);
        // Guards both the shift and the array index below.
        if (seq < 0 || seq >= ZVD_SIMPLE_EVENT_COUNT) continue;
        // With a map of 1, an element of Seq 3 adds 8 and gives 9. When two elements share a Seq,
        // the later script replaces the earlier.
        SimpleEventMap |= 1ul << seq;
        SimpleEventEnableMask |= 1ul << seq;
        SimpleEvents[seq] = script;
    }

    // Emptied first, so loading again replaces the key events instead of appending to them.
    KeyEvents.RemoveAll();
    n = ar.SelectElements("KeyEvent");
    for (int i = 0; i < n; ++i) {
        tagKeyEventInfo key;
        if (ar.ReadNextElement(&key, SerializeKeyEvent)) KeyEvents.AddTail(key);
    }
    CustomEvents.RemoveAll();
    n = ar.SelectElements("CustomEvent");
    for (int i = 0; i < n; ++i) {
        tagCustomEventInfo custom;
        if (ar.ReadNextElement(&custom, SerializeCustomEvent)) CustomEvents.AddTail(custom);
    }
    return TRUE;
}

CZVDObjData* CSceneInfo::CreatePageObject()
{
    CZVDObjData* page = new CZVDObjData;
    // One bit for each of the 32 slots, so the narrowing to UINT loses no event.
    page->SimpleEventDefinedMask = static_cast<UINT>(SimpleEventMap);
    page->SimpleEventEnableMask = static_cast<UINT>(SimpleEventEnableMask);
    for (int i = 0; i < ZVD_SIMPLE_EVENT_COUNT; ++i) page->SimpleEvents[i] = SimpleEvents[i];
    page->CustomEvents.RemoveAll();
    // GetNext returns the current entry and moves pos on; pos turns null after the last one and
    // ends the loop.
    for (POSITION pos = CustomEvents.GetHeadPosition(); pos;) page->CustomEvents.AddTail(CustomEvents.GetNext(pos));
    page->KeyEvents.RemoveAll();
    for (POSITION pos = KeyEvents.GetHeadPosition(); pos;) page->KeyEvents.AddTail(KeyEvents.GetNext(pos));
    return page;
}
