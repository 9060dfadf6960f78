// CZVDObjData: the base of every object data class. It holds the common object header
// (name, rectangle, timing, scrolling, drag and drop, text and font, path animation,
// drop targets, materials, event scripts, rotation and scale), reads and writes it as
// children of the object's "ZaventaObj" element, and declares the operations through
// which the player treats any object.
#pragma once

#include <array>
#include <memory>

#include "docmodel/OnDemand.h"
#include "docmodel/XMLArchive.h"
#include "docmodel/XMLSerializers.h"
#include "docmodel/ZVDTables.h"
#include "platform/gdi/font.h"
#include "platform/mfc/CArray.h"
#include "platform/mfc/CList.h"
#include "platform/mfc/CObject.h"
#include "platform/mfc/CString.h"
#include "platform/xml/xmldom.h"

class CZVDPlayMObject;

constexpr int ZVD_SIMPLE_EVENT_COUNT = 32;

// Simple events by number (the index into SimpleEvents, the mask bit, the "Seq" attribute).
enum ZVDSimpleEvent {
    ZVD_EVENT_CLICK = 0,
    ZVD_EVENT_DBLCLICK = 1,
    ZVD_EVENT_MOUSE_ENTER = 2,
    ZVD_EVENT_MOUSE_LEAVE = 3,
    ZVD_EVENT_OBJ_ENTER = 4,
    ZVD_EVENT_OBJ_EXIT = 5,
    ZVD_EVENT_PAGE_ENTER = 6,
    ZVD_EVENT_PAGE_EXIT = 7,
    ZVD_EVENT_TIMER = 9,
    ZVD_EVENT_RBUTTON = 10,
    ZVD_EVENT_ANY_KEY = 11,
    ZVD_EVENT_DRAG_START = 12,
    ZVD_EVENT_DROP_ON_TARGET = 13,
    ZVD_EVENT_DROP_OFF_TARGET = 14,
    ZVD_EVENT_PATH_START = 25,
    ZVD_EVENT_PATH_END = 26,
};

// Display names of the simple events; empty for numbers without an event.
extern const char* const g_ZVDSimpleEventNames[ZVD_SIMPLE_EVENT_COUNT];

// The scroll settings, kept together because the scroll bar copies them as one block.
struct tagScrollBlock {
    int Mask = 0;
    int Min = 0;
    int Max = 100;
    int Page = 10;
    int Line = 1;
    int Pos = 0;
    int AutoInit = 1;
};

// The simple events' scripts by number, kept only once one of them is written: most
// objects have none, and 32 empty scripts cost 3 KB. Reading one that was never written
// gives an empty script.
class tagSimpleEvents {
public:
    tagSimpleEvents() = default;
    tagSimpleEvents(const tagSimpleEvents& other) { *this = other; }
    tagSimpleEvents& operator=(const tagSimpleEvents& other);

    tagScriptInfo& operator[](int seq) { return Made()[static_cast<size_t>(seq)]; }
    const tagScriptInfo& operator[](int seq) const
    {
        return (events_ ? *events_ : Unwritten())[static_cast<size_t>(seq)];
    }
    tagScriptInfo* begin() { return Made().data(); }
    tagScriptInfo* end() { return Made().data() + ZVD_SIMPLE_EVENT_COUNT; }

private:
    using Table = std::array<tagScriptInfo, ZVD_SIMPLE_EVENT_COUNT>;
    Table& Made();
    static const Table& Unwritten();
    std::unique_ptr<Table> events_;
};

class CZVDObjData : public CObject {
public:
    CZVDObjData();
    ~CZVDObjData() override;

    // The simple events the type can raise (bit n = event n).
    virtual DWORD GetSupportedEvents();
    virtual BOOL IsAvailable();
    // Fresh malloc'd copies of the type's rows (the caller frees them); the base hands out
    // none: count 0, rows untouched, TRUE.
    virtual BOOL GetActionTable(ZVDActionRow** rows, int* count);
    virtual BOOL GetPropertyTable(ZVDPropertyRow** rows, int* count);
    // The common header into / from the element; FALSE only without an element.
    virtual BOOL SaveXML(IXMLDOMElement* node);
    virtual BOOL LoadXML(IXMLDOMElement* node);
    // A new play model that owns this object; the base makes none.
    virtual CZVDPlayMObject* CreatePlayModel();
    // The rows GetActionTable copies, in place, for a type whose rows are one fixed table
    // (sets *count); none when the rows are only handed out by GetActionTable (the base).
    // A class that answers here answers with the very rows its GetActionTable copies.
    virtual const ZVDActionRow* GetFixedActionTable(int* count);

    // The first key event of that key, TRUE when there is one.
    BOOL FindKeyEvent(UINT key, tagKeyEventInfo*& record);
    // Material path number index; empty past the end. A negative index throws
    // std::invalid_argument.
    void GetMaterialSource(CString& out, int index);

    // Writes the attributes "Stamp" (the type name) and "CLSID" (the class id in registry
    // form, {D6270202-A8C7-11D6-85D4-00AA006CBFCC}) that every derived SaveXML writes.
    static void WriteTypeStamp(CXMLArchive& ar, const char* typeName, REFCLSID clsid);

    int Version;
    CString name;
    RECT Location;
    UINT StartTime;
    UINT StayTime;  // 0: unlimited
    BOOL InitActive;
    double Rotate;
    double ScaleX;
    double ScaleY;
    UINT SimpleEventEnableMask;
    UINT SimpleEventDefinedMask;
    tagSimpleEvents SimpleEvents;
    // The lists and the material paths are made with their first item.
    TOnDemandList<tagKeyEventInfo, tagKeyEventInfo&> KeyEvents;
    TOnDemandList<tagCustomEventInfo, tagCustomEventInfo&> CustomEvents;
    BOOL DragEnable;
    TOnDemandList<RECT, RECT&> TargetRects;
    BOOL SnapToTarget;
    BOOL Scrollable;
    COnDemandString ScrollName;
    tagScrollBlock ScrollBlock;
    int DefaultMtNum;
    TOnDemandArray<CString, const CString&, CStringArray> MaterialSource;
    int ObjectGroup;  // 0: no group
    BOOL LockedInEditor;
    BOOL VisibleInEditor;
    CString Text;
    DWORD TextColor;  // COLORREF with alpha in the top byte
    LOGFONT LogFont;
    COnDemandString AniPathObject;
    int AniPathLoop;  // passes along the path; 0: without end
    UINT AniPathTime;
    UINT AniPathStyle;
    UINT AniPathMode;
    BOOL AniPathBeginAtEnter;
    int StartPathAt;
    // An element a derived class may keep: its LoadXML and SaveXML use it when called
    // without one. The common header never sets or reads it.
    IXMLDOMElementPtr XmlNode;

    // The font every object starts with.
    static LOGFONT DefaultLogFont();
};
