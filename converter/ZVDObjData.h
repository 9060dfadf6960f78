// The converter's object data base class: the common object header read from an old
// work's page stream and written as the "ZaventaObj" element of the XML work; and the
// old per-object path animation with the path object it becomes.
#pragma once

#include <vector>

#include "converter/xml/XMLSerializers.h"
#include "platform/mfc/CArchive.h"
#include "platform/mfc/CList.h"
#include "platform/mfc/CObject.h"
#include "platform/mfc/CRect.h"

namespace conv {

class CMaterialBase;

struct tagLegacyRecord {
    int A = 0, B = 0;
    CString C;
    int D = 0, E = 0;
    CString F, G, H;
    int I = 0, J = 0;
};

struct tagOldMaterialRef {
    CString Path;
    int SourceKind = 0;
};

const int kSimpleEventCount = 32;

// The schema of the object being read, shared with the legacy-record reader.
extern int g_nCurrentObjectVersion;

void ReadScript(CArchive& ar, tagScriptInfo& script);
void ReadLegacyRecords(CArchive& ar, CList<tagLegacyRecord, tagLegacyRecord&>& list);
void ReadKeyEvents(CArchive& ar, CList<tagKeyEventInfo, tagKeyEventInfo&>& list);
void ReadCustomEvents(CArchive& ar, CList<tagCustomEventInfo, tagCustomEventInfo&>& list);
// Writes the "SimpleEvent" elements of the set bits, then "KeyEvent" and "CustomEvent",
// on an archive in append mode.
void WriteEvents(CXMLArchive& ar, DWORD simpleEventMap, const tagScriptInfo* simpleEvents,
                 CList<tagKeyEventInfo, tagKeyEventInfo&>& keyEvents,
                 CList<tagCustomEventInfo, tagCustomEventInfo&>& customEvents);

struct tagPathNode {
    POINT Point;
    DWORD Time;
};

class CAniPathData : public CObject {
    DECLARE_SERIAL(CAniPathData)
public:
    CAniPathData() = default;
    void Serialize(CArchive& ar) override;
    virtual int AddPoint(POINT pt);
    virtual int AddPoint(int x, int y, DWORD time);

    RECT Location = {0, 0, 0, 0};
    std::vector<tagPathNode> PathNodes;
    DWORD Loop = 1;
    DWORD TotalTime = 0;
    DWORD MoveStyle = 0;
    DWORD PathMode = 0;
    DWORD AniAtEnter = 0;
};

// Object classes join the conversion by deriving from this class with a serializable run-time
// class of their old name: the page reader creates them by that name (among the classes
// derived from this one), Serialize reads them, and the page loop calls their
// SaveEmbeddedMaterial and SaveXML.
class CZVDObjData : public CObject {
    DECLARE_SERIAL(CZVDObjData)
public:
    CZVDObjData();
    ~CZVDObjData() override;

    // Reads the common header; classes call it first, then read their own fields.
    void Serialize(CArchive& ar) override;
    // Writes the common header into the "ZaventaObj" element; classes call it first and
    // add "Stamp", "CLSID" and their own keys. FALSE only without an element.
    virtual BOOL SaveXML(IXMLDOMNode* pNode);
    // SaveXML's common header through the caller's archive, which is left on the element
    // (in element mode, append mode off) for the class's own keys.
    BOOL SaveCommonKeys(IXMLDOMNode* pNode, CXMLArchive& ar);
    virtual BOOL LoadXML(IXMLDOMNode* pNode);
    // Stores material kept inside the old object into the new library.
    virtual BOOL SaveEmbeddedMaterial(CMaterialBase* pBase);
    BOOL SetMaterialSource(const CString& text, int index);

    int Version = 259;
    CString Name;
    int Reserved1 = 0, Reserved2 = 0;
    RECT Location = {0, 0, 0, 0};
    UINT StartTime = 0;
    UINT StayTime = 0;
    int InitActive = 1;
    int Reserved3 = 0, Reserved4 = 0;
    CString ReservedText;
    int Reserved5 = 0;
    CList<tagLegacyRecord, tagLegacyRecord&> LegacyRecords;
    DWORD SupportedEventMask = 0x6007C3F;
    int EventFlag = 1;
    DWORD EventMask2 = 0;
    DWORD SimpleEventMap = 0;
    tagScriptInfo SimpleEvents[kSimpleEventCount];
    CList<tagKeyEventInfo, tagKeyEventInfo&> KeyEvents;
    CList<tagCustomEventInfo, tagCustomEventInfo&> CustomEvents;
    int DragEnable = 0;
    std::vector<RECT> TargetRects;
    int SnapToTarget = 0;
    int Scrollable = 0;
    CString ScrollName;
    int Min = 0, Max = 100, Page = 10, Line = 1, Pos = 0;
    int AutoInit = 1;
    IXMLDOMNodePtr KeptElement;
    int PathLinkWord = 0;
    CAniPathData* PathLink = nullptr;
    int DefaultMtNum = 0;
    CStringArray MaterialSource;
    std::vector<tagOldMaterialRef> OldMaterialRefs;
    int ObjectGroup = 0;
    int LockedInEditor = 0;
    int VisibleInEditor = 1;
    CString AniPathObject;
    int AniPathLoop = 0;
    UINT AniPathTime = 5000;
    UINT AniPathStyle = 0;
    UINT AniPathMode = 0;
    int AniPathBeginAtEnter = 1;
    int StartPathAt = 0;
};

// The path object a page conversion makes of an object's old path animation.
class CZVDAniPath : public CZVDObjData {
public:
    CZVDAniPath();
    BOOL SaveXML(IXMLDOMNode* pNode) override;

    std::vector<POINT> VertexList;
};

}  // namespace conv
