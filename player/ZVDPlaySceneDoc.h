// CZVDPlaySceneDoc: one running page of a work. It loads the page's objects from the
// work's "ZaventaScene" element, owns their play models in drawing order, keeps the page
// clock, the entry transition and the page background, composes the page's frames and
// runs the page's own events and the z-order commands its objects post.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "docmodel/ProjectInfo.h"
#include "docmodel/ZVQRBindCallback.h"
#include "platform/gdi/region.h"
#include "platform/mfc/CList.h"
#include "platform/mfc/CObject.h"
#include "platform/mfc/CString.h"
#include "platform/picture/plbmp.h"
#include "platform/xml/xmldom.h"
#include "player/Transition.h"
#include "player/ZVDPlayMObject.h"

class CZVOCXPlayerCtrl;
struct tagFrameRegions;

// Page states.
enum {
    ZVD_SCENE_TRANSITION = 1,
    ZVD_SCENE_RUNNING = 2,
    ZVD_SCENE_ENDED = 3,
};

// Kinds of the posted z-order commands (tagSceneCMD::kind).
enum {
    ZVD_SCENECMD_FORWARD1 = 2,  // "ZForward1"
    ZVD_SCENECMD_TOPMOST = 3,   // "ZTopMost"
    ZVD_SCENECMD_BACK1 = 4,     // "ZBack1"
    ZVD_SCENECMD_BOTTOM = 5,    // "ZBottom"
    ZVD_SCENECMD_AFTEROBJ = 6,  // "AfterObj": directly below the other object
    ZVD_SCENECMD_BEFOREOBJ = 7, // "BeforeObj": directly above the other object
};

// Page events the page itself raises besides the simple events of its objects.
enum {
    ZVD_PAGE_EVENT_ENTER = 6,    // "页面进入"
    ZVD_PAGE_EVENT_EXIT = 7,     // "页面退出"
    ZVD_PAGE_EVENT_ANYKEY = 11,  // "任意键按下"
    ZVD_PAGE_EVENT_READY = 28,   // the entry transition has ended
};

// The page's entry transition: the transition engine's record and the effect's duration.
struct tagSceneTransition : tagTransitionInfo {
    DWORD dwDuration = 0;  // ms
};

// The run-time group (a play model gathering the objects of one group number) belongs to
// the general objects; they enter here how to make one and how to add a member. Without
// entries, objects with a group number keep their own places on the page.
struct tagSceneGroupLink {
    // A new group play model answering to that name, or none.
    CZVDPlayMObject* (*Create)(const CString& name) = nullptr;
    BOOL (*AddChild)(CZVDPlayMObject* group, CZVDPlayMObject* member) = nullptr;
    // Takes the member out of the group (a member the page lets go); 0 when it was not there.
    BOOL (*RemoveChild)(CZVDPlayMObject* group, CZVDPlayMObject* member) = nullptr;
};
tagSceneGroupLink& SceneGroupLink();

class CZVDPlaySceneDoc : public CObject, public CZVQRDownloadOwner {
    DECLARE_DYNCREATE(CZVDPlaySceneDoc)

public:
    explicit CZVDPlaySceneDoc(CZVOCXPlayerCtrl* control = nullptr);
    ~CZVDPlaySceneDoc() override;

    // The control's side (user-interface thread).
    void Start();
    void End();
    // Computes one frame into the back buffer of the frame context.
    void UpdateFrame(tagFrameRegions* regions);
    // Carries out and clears the posted z-order commands, adding the rectangles of moved
    // objects to pending.
    void RunSceneCommands(HRGN pending);
    // A page event; nonzero when something handled it.
    BOOL FireEvent(int kind);
    BOOL HandleKeyEvent(int key);
    void TogglePause();
    void SetFocusObject(CZVDPlayMObject* model) { m_pFocusObject = model; }
    CZVDPlayMObject* GetFocusObject() const { return m_pFocusObject; }

    // Services to play models.
    // The play model of that name (case-sensitive), group members and path objects
    // included; none when the page holds no such object.
    CZVDPlayMObject* FindObject(const CString& name);
    CZVDPlayMObject* FindObject(const char* name, size_t length);
    void PostSceneCommand(const tagSceneCMD& cmd);
    // A model whose Init answered before its material did, and whose material then failed as
    // Init would have: the page lets it go after the frame, as it lets go one whose Init
    // fails (deleted, and no longer found by name).
    void DropFailedObject(CZVDPlayMObject* model);
    // The topmost model under a point in work coordinates that takes the mouse (entering,
    // shown or leaving with a transition); a group answers through its members in the
    // order they were added. None when nothing is there.
    CZVDPlayMObject* HitTestObjects(int x, int y);

    // Loading (from the work's page element). With drop set, each object's element leaves
    // the page once the object has been made from it.
    BOOL LoadXML(IXMLDOMElement* page, BOOL drop = FALSE);
    // Loading from the page's text (UTF-8, its header and object elements inside a page
    // element): each object is made as its element is read, and the element let go, so
    // the page is never held whole. page is the work's page element (its attributes).
    BOOL LoadText(IXMLDOMElement* page, const std::string& text);
    CZVDPlayMObject* CreateObjectFromXML(CXMLArchive& ar, IXMLDOMElement* element, int index);
    void AddObject(CZVDPlayMObject* model);
    CZVDPlayMObject* FindOrCreateGroup(int number);
    CZVDPlayMObject* CreateGroup(int number);
    // Completion of the background picture's download.
    void OnBackgroundLoaded(BOOL ok, IStream* stream, int value);

    // Paints the colour background of the page header into the bitmap over (0, 0, width,
    // height), leaving out exclude when given.
    static void PaintColorBackground(PLBmp* bitmap, const CSceneInfo& info, int width, int height,
                                     const RECT* exclude = nullptr);
    // Paints, on a thread of its own, the colour background of the page whose text that is
    // (as LoadText takes it) at the view's size, so that the page finds it made as it loads;
    // kept while what is returned lives. None for a page whose header is not at the start of
    // its text, or that could not be queued.
    static std::shared_ptr<void> PaintBackgroundAhead(const std::string& page, SIZE view);
    // Returns once every background asked for ahead is painted or let go.
    static void WaitForBackgroundsAhead();

    const CString& GetSceneName() const { return m_sceneInfo.SceneName; }
    const CSceneInfo& GetSceneInfo() const { return m_sceneInfo; }
    CZVOCXPlayerCtrl* GetControl() const { return m_pCtrl; }
    int GetState() const { return m_nState; }
    BOOL IsPaused() const { return m_bPaused; }
    // Milliseconds since Start.
    DWORD GetPageTime() const;
    // The lists as they stand; a caller may change them, so the name index is made anew.
    CObList& GetObjectList()
    {
        m_bNameIndexValid = false;
        return m_objects;
    }
    CObList& GetPathObjectList()
    {
        m_bNameIndexValid = false;
        return m_pathObjects;
    }
    CZVDObjData* GetPageObject() const { return m_pPageObject; }
    PLDIBSection* GetBackgroundImage() const { return m_pBkImage; }
    const tagSceneTransition& GetTransition() const { return m_transition; }

private:
    // The steps of a load: the page's start, its header, one object element (its place
    // among the objects), and what follows the objects.
    void BeginLoad(IXMLDOMElement* page);
    void LoadHeader(IXMLDOMElement* header);
    void LoadObjectElement(IXMLDOMElement* element, int index);
    BOOL FinishLoad();
    void StartTransition();
    void ResetObjects();
    BOOL RunPageEvent(int n);
    BOOL RunScript(const CString& script);
    void EvaluateCustomEvents();
    void ExecuteSceneCommand(int kind, const CString& object, const CString& other, HRGN pending);
    // Deletes the models DropFailedObject named, adding where they stood to pending.
    void DeleteDroppedObjects(HRGN pending);
    // The group's members in the order they were added, until visit answers true: the
    // member it stopped at, or none.
    CZVDPlayMObject* FindMember(CZVDPlayMObject* group, const std::function<bool(CZVDPlayMObject*)>& visit) const;
    // The group play model a member belongs to, or none.
    CZVDPlayMObject* GroupOf(CZVDPlayMObject* model) const;
    BOOL IsGroup(CZVDPlayMObject* model) const;
    // The object, or its group, as it stands in the object list.
    CZVDPlayMObject* FindListedObject(const CString& name);
    void DeleteContents();
    // The view's width and height, and the work's screen size.
    SIZE GetViewSize() const;
    SIZE GetScreenSize() const;
    // The colour background of the page header at the view's size, shared with the pages
    // that have the same one.
    std::shared_ptr<PLDIBSection> SharedColorBackground();
    // Lets the background image go (deleted unless it is shared).
    void ReleaseBackground();
    // FindObject's index: each name and the model found first in the lists' order (objects,
    // with a group's members after the group, then path objects). Made on first use after a
    // change of the lists.
    void BuildNameIndex();

    tagSceneTransition m_transition;
    std::unordered_map<std::string, CZVDPlayMObject*> m_nameIndex;
    bool m_bNameIndexValid = false;
    // The index's last answer (scripts ask for one object many times in a row).
    std::string m_lastFoundName;
    CZVDPlayMObject* m_pLastFound = nullptr;
    PLDIBSection* m_pPageImage;
    CList<tagSceneCMD, const tagSceneCMD&> m_sceneCommands;
    std::vector<CZVDPlayMObject*> m_dropped;
    CZVDPlayMObject* m_pFocusObject;
    CZVDObjData* m_pPageObject;
    IXMLDOMElementPtr m_pPageElement;
    PLDIBSection* m_pBkImage;
    // The shared colour background while m_pBkImage is it.
    std::shared_ptr<PLDIBSection> m_sharedBkImage;
    IMoniker* m_pBkMoniker;
    CSceneInfo m_sceneInfo;
    CObList m_objects;
    CObList m_pathObjects;
    // Groups of the page and their members (members are not in the object list).
    CObList m_groups;
    CObList m_groupMembers;
    CObList m_memberGroups;  // the group of each entry of m_groupMembers
    CZVOCXPlayerCtrl* m_pCtrl;
    BOOL m_bPaused;
    DWORD m_dwPauseTime;
    DWORD m_dwPausedTotal;
    int m_nState;
    DWORD m_dwStartTime;
};

// The page document as owner of the background picture's download.
template <>
inline void CZVQRBindCallback<CZVDPlaySceneDoc>::NotifyOwner(BOOL bSuccess, IStream* pStream)
{
    m_pOwner->OnBackgroundLoaded(bSuccess, pStream, static_cast<int>(m_dwValue));
}
