// The converter's work header (CProjectInfo) and page header (CSceneInfo): read from the
// old archive form, written as "ProjectInfo" and "SceneInfo" elements.
#pragma once

#include "converter/ZVDObjData.h"
#include "platform/com/objidl.h"
#include "platform/mfc/CTime.h"

namespace conv {

class CProjectInfo {
public:
    CProjectInfo();
    virtual ~CProjectInfo();
    CProjectInfo(const CProjectInfo&) = delete;
    CProjectInfo& operator=(const CProjectInfo&) = delete;

    // Reads "ProjectInformation"; archive and file errors are raised to the caller.
    BOOL LoadArchive(IStorage* pRoot);
    // The stream's content; an empty stream holds the page tree alone (and fails there).
    void ReadArchive(CArchive& ar, BOOL bEmpty);
    BOOL SaveXML(IXMLDOMElement* element = nullptr);
    static BOOL ExchangeTreeNode(CXMLArchive& ar, IXMLDOMElement* element, void* data);
    void Clear();

    CString ProjectName;
    CTime CreateTime;
    UINT ScreenWidth;
    UINT ScreenHeight;
    DWORD BackGroundSoundKind;
    CString BackGroundSound;
    CString StartScene;
    DWORD Reserved;
    CList<tagTreeNodeInfo, tagTreeNodeInfo&> PageTree;
    CString Description;
    IXMLDOMElementPtr Element;
    DWORD Version;
};

struct tagTransitionRecord {
    char EffectName[256];
    int MainType;
    int SubType;
    int Speed;
};
static_assert(sizeof(tagTransitionRecord) == 268, "transition record is 268 bytes");

class CSceneInfo {
public:
    CSceneInfo();
    virtual ~CSceneInfo();
    CSceneInfo(const CSceneInfo&) = delete;
    CSceneInfo& operator=(const CSceneInfo&) = delete;

    void Serialize(CArchive& ar);
    BOOL SaveXML(IXMLDOMElement* element = nullptr);

    DWORD Reserved0 = 0;
    IXMLDOMElementPtr Element;
    // The zone designator of the header's time, found by the first SaveXML and kept for
    // the pages after it (finding it asks the platform for the whole time zone each time).
    CString ZoneSuffix;
    bool ZoneKnown = false;
    CString SceneName;
    CTime CreateTime;
    DWORD Version = 3;
    DWORD Reserved1 = 1;
    COLORREF BkColor1 = 0x00FFFFFF;
    COLORREF BkColor2 = 0x00FFFFFF;
    DWORD Reserved2 = 100;
    UINT ColorFillStyle = 4;
    int BGSelected = 0;
    CString BGImage;
    DWORD BGImageKind = 0;
    UINT BGStyle = 0;
    DWORD Reserved3 = 0;
    int EnterEffect = 0;
    tagTransitionRecord EnterEffectParam = {{}, 0, 0, 1};
    char EffectText[100] = {};
    CList<tagLegacyRecord, tagLegacyRecord&> LegacyRecords;
    DWORD ShowGrid = 1;
    DWORD GridInterval = 20;
    DWORD GridUnit = 0;
    COLORREF GridColor = 0x00C0C0C0;
    CString Description;
    DWORD Reserved4 = 0xCC3;
    DWORD SimpleEventMap = 0;
    DWORD Reserved5 = 0;
    DWORD Reserved6 = 1;
    tagScriptInfo SimpleEvents[kSimpleEventCount];
    CList<tagKeyEventInfo, tagKeyEventInfo&> KeyEvents;
    CList<tagCustomEventInfo, tagCustomEventInfo&> CustomEvents;
};

}  // namespace conv
