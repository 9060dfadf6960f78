// The work header (CProjectInfo, the "ProjectInfo" element under "ZaventaProject") and
// the page header (CSceneInfo, the "SceneInfo" element of each "ZaventaScene").
// The player only reads them.
#pragma once

#include "docmodel/XMLSerializers.h"
#include "docmodel/ZVDObjData.h"
#include "platform/mfc/CList.h"
#include "platform/mfc/CTime.h"

// Page-list entries: "SceneTreeNode" with the attributes "Level" and "SceneName".
void SerializeTreeNode(CXMLArchive& ar, IXMLDOMElement* element, void* data);

class CProjectInfo {
public:
    CProjectInfo();
    virtual ~CProjectInfo();
    CProjectInfo(const CProjectInfo&) = delete;
    CProjectInfo& operator=(const CProjectInfo&) = delete;

    // Reads the header from the element, or from XmlNode when none is given; FALSE when
    // there is neither.
    BOOL LoadXML(IXMLDOMElement* element = nullptr);

    UINT Version;
    CString ProjectName;
    CTime CreateTime;
    UINT ScreenWidth;
    UINT ScreenHeight;
    CString BackGroundSound;
    CString StartScene;
    CList<tagTreeNodeInfo, tagTreeNodeInfo&> PageTree;
    CString Description;
    IXMLDOMElementPtr XmlNode;
};

class CSceneInfo {
public:
    CSceneInfo();
    virtual ~CSceneInfo();
    CSceneInfo(const CSceneInfo&) = delete;
    CSceneInfo& operator=(const CSceneInfo&) = delete;

    BOOL LoadXML(IXMLDOMElement* element = nullptr);
    // A plain object data carrying the page's own events; the caller owns it.
    CZVDObjData* CreatePageObject();

    IXMLDOMElementPtr XmlNode;
    CString SceneName;
    CTime CreateTime;
    UINT Version;
    DWORD BkColor1;
    DWORD BkColor2;
    UINT ColorFillStyle;
    int BGSelected;
    CString BGImage;
    UINT BGStyle;
    UINT StayTime;
    int EnterEffect;
    tagEffectParam EnterEffectParam;
    int ShowGrid;
    UINT GridInterval;
    UINT GridUnit;
    DWORD GridColor;
    CString Description;
    ULONG SimpleEventMap;
    ULONG SimpleEventEnableMask;
    tagScriptInfo SimpleEvents[ZVD_SIMPLE_EVENT_COUNT];
    CList<tagKeyEventInfo, tagKeyEventInfo&> KeyEvents;
    CList<tagCustomEventInfo, tagCustomEventInfo&> CustomEvents;
};
