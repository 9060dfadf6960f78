// CZVDPlayMObject: the base of every play model, the run-time object that plays one
// object of a page. It carries what all types share: the enter/stay/exit state machine,
// the object clock, the per-frame dirty-region protocol, position and rotated bounds, hit
// testing and the cursor, events, scripts, drop triggers, drag and drop and path
// animation. The virtual operations keep the order of the model's table.
#pragma once

#include <string>

#include "docmodel/ZVDObjData.h"
#include "platform/gdi/region.h"
#include "platform/mfc/CArray.h"
#include "platform/mfc/CObject.h"
#include "platform/mfc/CString.h"
#include "platform/ui/cursor.h"
#include "platform/xml/xmldom.h"

class CZVOCXPlayerCtrl;
class CZVDPlaySceneDoc;
class CZVDPlayMGroup;
struct tagFrameRegions;
struct tagTextHostInfo;

// Redraw flags reported by Tick and handed to Draw.
enum : DWORD {
    ZVD_DRAW_DIRTY = 0x001,
    ZVD_DRAW_VISIBLE = 0x002,
    ZVD_DRAW_NEEDS_BENEATH = 0x004,
    ZVD_DRAW_HIDDEN = 0x008,
    ZVD_DRAW_MOVED = 0x100,
};

// Effect states; -1 waits for the material's download.
enum {
    ZVD_EFFECT_LOADING = -1,
    ZVD_EFFECT_WAITING = 1,
    ZVD_EFFECT_ENTERING = 2,
    ZVD_EFFECT_ENTER_TRANSITION = 3,
    ZVD_EFFECT_SHOWN = 4,
    ZVD_EFFECT_EXITING = 5,
    ZVD_EFFECT_EXIT_TRANSITION = 6,
    ZVD_EFFECT_GONE = 7,
};

// Mouse events the control passes to the model under the pointer, besides the simple events.
enum {
    ZVD_INPUT_LBUTTONDOWN = 17,
    ZVD_INPUT_LBUTTONUP = 18,
    ZVD_INPUT_MOUSEMOVE = 21,  // the message's mouse-key flags ride in the high 16 bits
    ZVD_INPUT_BOTHBUTTONS = 31,  // one button pressed while the other is held
};

// Clock states.
enum {
    ZVD_CLOCK_RUNNING = 1,
    ZVD_CLOCK_PAUSED = 2,
    ZVD_CLOCK_STOPPED = 3,
};

// Results of UpdateFrame and Render.
enum {
    ZVD_FRAME_HIDDEN = 1,
    ZVD_FRAME_COVERED = 2,
    ZVD_FRAME_COVERS = 3,
    ZVD_FRAME_DRAWN = 5,
    ZVD_FRAME_SECOND_PASS_OWN = 6,
    ZVD_FRAME_SECOND_PASS_VISIBLE = 7,
    ZVD_FRAME_SECOND_PASS = 8,
    ZVD_FRAME_RENDERED = 9,
};

// Object times at or above this stand for "unlimited".
constexpr DWORD ZVD_UNLIMITED = 0x7FFFFFFF;

// A z-order command posted to the page.
struct tagSceneCMD {
    int kind = 0;
    CString objectName;
    CString otherName;
};

class CZVDPlayMObject : public CObject {
public:
    CZVDPlayMObject();
    ~CZVDPlayMObject() override;

    virtual HRGN GetExcludeRegion();
    virtual BOOL SetScrollBar(CZVDPlayMObject* scrollBar);
    virtual tagTextHostInfo* GetTextHost(POINT* point);
    virtual void EnterOrExit(int how);
    virtual int LoadChildren(IXMLDOMNode* element);
    virtual int UpdateFrame(DWORD pageTime, DWORD frame, tagFrameRegions* regions);
    virtual BOOL IntersectClip(tagFrameRegions* regions);
    virtual int Render(DWORD pageTime, DWORD frame, tagFrameRegions* regions);
    virtual BOOL Init(CZVOCXPlayerCtrl* control);
    virtual BOOL OnEvent(int kind, POINT* point);
    // Raises a repeating event (a timer's) as OnEvent does. When the script budget stopped
    // a run it made, m_bEventStopped holds until the object starts again. False, raising
    // nothing, when the frame's scripts have spent its share: the event waits for the next
    // frame.
    bool RaiseRepeatingEvent(int kind);
    virtual int Reset();
    virtual int Stop();
    virtual int Resume();
    virtual int TogglePause();
    virtual int Halt();
    virtual BOOL ExecuteMethod(CString name, void** args);
    virtual BOOL GetProperty(CString name, double** out);
    virtual BOOL RunSimpleEvent(int event);
    virtual BOOL OnMouse(int kind, POINT* point);
    virtual BOOL RunKeyEvent(int key);
    virtual BOOL OnKey(int key);
    virtual BOOL CheckTriggers();
    virtual void ResetTriggers();
    virtual BOOL GetActionTable(ZVDActionRow** rows, int* count);
    virtual RECT* GetRect();
    virtual CString* GetName();
    virtual HCURSOR GetCursor();
    virtual BOOL HitTest(int x, int y);
    virtual void UpdateScrollBar();
    virtual BOOL AttachScrollBar(CZVDPlayMObject* scrollBar);
    virtual void LinkScrollBar(CZVDPlayMObject* scrollBar);
    virtual BOOL OnScroll(int code, int pos);
    virtual int GetGroupName();
    virtual DWORD GetDrawFlags();
    virtual HRGN GetClipRegion(int unused);
    virtual DWORD Tick(DWORD objectTime);
    virtual void SetEnterTime(DWORD objectTime);
    virtual void SetExitTime(DWORD objectTime);
    virtual void ReleaseMedia();
    virtual void ObjEnter();
    virtual void ObjExit();
    virtual void SetVolume(int mode, int level);
    virtual void Reserved1();
    virtual void Reserved2();
    virtual void StartPathAnimation();
    virtual void PathAnimationStep(DWORD objectTime);
    virtual void Reserved3();
    virtual BOOL NeedsRepaint(int kind);
    virtual void DrawTransition(DWORD objectTime, DWORD flags);
    virtual RECT* GetBoundingRect(RECT* out);
    virtual int Draw(DWORD objectTime, DWORD frameFlags);

    // A start (entering again, a reset) takes off what the budget stopped: the repeating
    // event and the custom events. A stopped run that asked for the start itself is not
    // started again, as its stop is recorded after it.
    void LiftBudgetStops();

    // Absolute paths of the data object's materials (through the control's ResolvePath).
    void GetMaterialPaths(CStringArray& paths);
    // Drops onto the data object's target rectangles; 1 when dropped on one.
    BOOL SnapToTarget();
    // Fetches the points of the path object named by the path object name; 0.
    int ResolvePathPoints();
    // The object's rectangle scaled and turned by the data object's ScaleX/ScaleY/Rotate.
    RECT GetRotatedBoundingRect(RECT* out);

    // The module-wide scroll bar that takes the next left-button release.
    static CZVDPlayMObject* SetCapturedScrollBar(CZVDPlayMObject* model);
    static BOOL ClearCapturedScrollBar(CZVDPlayMObject* model);
    static CZVDPlayMObject* GetCapturedScrollBar();

    // Where the redirects of a model's downloads may lead: the control's
    // GetWorkDownloadSite, "" without a control.
    static std::string WorkSiteOf(CZVOCXPlayerCtrl* control);

    // Members in the order of the model's description.
    CZVDObjData* m_pData;
    HRGN m_hDrawRgn;
    HRGN m_hPendingRgn;
    BOOL m_bSecondPass;
    // Not in the description (it fills the gap before the next pointer): the budget stopped
    // a run of the repeating event, which is not raised until the object starts again.
    bool m_bEventStopped;
    CZVDPlaySceneDoc* m_pPage;
    CZVDPlayMGroup* m_pParentGroup;
    int m_nDragState;
    DWORD m_dwDragTick;
    POINT m_ptDrag;
    DWORD m_dwFrameFlags;
    HRGN m_hFrameRgn;
    int m_nDropResult;
    double m_dAngle;
    CZVOCXPlayerCtrl* m_pCtrl;
    int m_nEffectState;
    int m_nClockState;
    DWORD m_dwPauseTick;
    DWORD m_dwResumeTick;
    DWORD m_dwPausedTime;
    BOOL m_bVisible;
    DWORD m_dwPendingFlags;
    DWORD m_dwEnterTime;
    DWORD m_dwExitTime;
    DWORD m_dwStayTime;
    DWORD m_dwLastObjectTime;
    COnDemandString m_strPathObject;
    int m_nAniPathLoop;
    UINT m_nAniPathTime;
    UINT m_nAniPathStyle;
    UINT m_nAniPathMode;
    BOOL m_bAniPathBeginAtEnter;
    int m_nStartPathAt;
    POINT m_ptInitial;
    BOOL m_bPathRunning;
    BOOL m_bPathIdle;
    int m_nPathIndex;
    POINT m_ptPathPos;
    int m_nPathPass;
    TOnDemandArray<POINT, POINT&> m_pathPoints;  // made when the path is fetched
    POINT m_ptPosition;
    CZVDPlayMObject* m_pScrollBar;
    tagScrollBlock m_scroll;
    int m_nScrollStep;
    RECT m_rcCurrent;
};

// Shared bodies of many play models' Init, GetBoundingRect and GetDrawFlags slots.
BOOL InitApparatusModel(CZVDPlayMObject* model, CZVOCXPlayerCtrl* control);
BOOL InitStaticModel(CZVDPlayMObject* model, CZVOCXPlayerCtrl* control);
RECT* GetApparatusBounds(CZVDPlayMObject* model, RECT* out);
DWORD GetBelowDrawFlags(CZVDPlayMObject* model);
