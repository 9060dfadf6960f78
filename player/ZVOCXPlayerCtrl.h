// The player control: its properties SRC and PlayMode, its window, and the frame loop that
// plays a work in it. A 30 ms window timer on the user-interface thread composes frames
// into the back buffer; a present thread, woken by a 30 ms multimedia timer, asks the same
// thread to copy each finished frame to the window. Two events per control couple the two.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "docmodel/ProjectInfo.h"
#include "docmodel/ZVQRBindCallback.h"
#include "platform/com/ccomptr.h"
#include "platform/gdi/gdi.h"
#include "platform/mfc/CArray.h"
#include "platform/mfc/CList.h"
#include "platform/mfc/CString.h"
#include "platform/net/downloadgate.h"
#include "platform/picture/plbmp.h"
#include "platform/picture/plbudget.h"
#include "platform/ui/CCmdUI.h"
#include "platform/ui/mmtimer.h"
#include "platform/xml/xmldom.h"
#include "player/OleControl.h"
#include "player/ZVOCXPlayerIdl.h"
#include "player/ZVOCXPlayerRecord.h"
#include "platform/script/frameshare.h"
#include "player/ZVOCXPlayerScript.h"
#include "player/ddraw.h"

class CZVDPlaySceneDoc;
class CZVDPlayMObject;
class CVSplitterBar;
class CHSplitterBar;
class CSceneTreeCtrl;
class CMediaPlayer9;
class CVideoCap;
class CWndPointer;
struct tagTextHostInfo;

// One queued command of the control, carried out by the next frame tick.
struct _tagCMD {
    int kind;       // ZVCMD_*
    int navType;    // ZVNAV_*
    char text[256];  // page name or signed step count, zero-terminated
};

// Command kinds: open the work of SRC; navigate (in replay mode the recorded video follows);
// navigate without moving the video (the replay's own steps).
#define ZVCMD_OPENWORK 1
#define ZVCMD_NAVIGATE 2
#define ZVCMD_NAVIGATE_ONLY 3
// Navigation types: by page name; relative, through the page history.
#define ZVNAV_BYNAME 1
#define ZVNAV_RELATIVE 2

// One entry of the page-document list.
struct SceneDocBuffer {
    CZVDPlaySceneDoc* doc;
    int value;  // always -1
};

// Queues a navigation: wParam the navigation type, lParam the text.
#define WM_QUEUENAVIGATION 0x2B10

// The media player's notifications through its pane: the play state changed (previous
// state, new state); the position changed (0, milliseconds).
#define WM_VIDEOPLAYSTATE 0x2B15
#define WM_VIDEOPOSITION 0x2B16

// The reading of a work on its thread has ended.
#define WM_WORKREAD 0x2B17

// Context-menu commands of the page navigation.
#define ID_NEXTPAGE 32768
#define ID_PREVPAGE 32769
#define ID_FOLLOWPAGE 32770
#define ID_PAGELIST 32773
// The other commands of the context menu.
#define ID_PAUSERESUME 32771
#define ID_AUTOPLAY 32772
#define ID_STARTRECORD 32776
#define ID_STOPRECORD 32777
#define ID_SHOWPOINTER 32779
// The context menu: one pop-up with the page commands.
#define IDR_CONTROLMENU 201

// The frame context the page draws one frame with: the back buffer and its device
// context, and the regions of the frame in work coordinates (origin at the view's
// top-left corner).
struct tagFrameRegions {
    PLDIBSection* backBuffer;
    HDC backDC;
    HGDIOBJ savedBitmap;  // what backDC held before the back buffer
    HRGN covered;
    HRGN repaint;
    HRGN present;
    HRGN deferred;
};

// What the present thread gets: the only data it shares with the control.
struct tagPresentThreadParam {
    HWND hWnd;
    HANDLE hStopEvent;  // manual-reset
    HANDLE hTickEvent;  // auto-reset, set by the multimedia timer
};

// The present thread's request to copy a finished frame to the window.
#define WM_PRESENTFRAME 0x616

#define FRAME_TIMER_ID 777
#define FRAME_INTERVAL 30
#define MMTIMER_RESOLUTION 15

// Play states.
#define PLAYSTATE_NOTPLAYING 0
#define PLAYSTATE_PLAYING 1
#define PLAYSTATE_NOPAGES 2
// The work could not be fetched or read; the message text says which.
#define PLAYSTATE_LOADFAILED 3

// Modes, from PlayMode.
#define PLAYMODE_NORMAL 1
#define PLAYMODE_CAPTURE 2
#define PLAYMODE_REPLAY 3

class CZVOCXPlayerCtrl : public COleControl, public _DZVOCXPlayer, public CZVQRDownloadOwner {
    DECLARE_DYNCREATE(CZVOCXPlayerCtrl)

public:
    CZVOCXPlayerCtrl();
    ~CZVOCXPlayerCtrl() override;

    // IUnknown, for every interface of the control.
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override { return COleControl::AddRef(); }
    ULONG Release() override { return COleControl::Release(); }

    // _DZVOCXPlayer
    HRESULT get_SRC(BSTR* pVal) override;
    HRESULT put_SRC(BSTR newVal) override;
    HRESULT get_PlayMode(BSTR* pVal) override;
    HRESULT put_PlayMode(BSTR newVal) override;

    // IPersistPropertyBag
    HRESULT GetClassID(CLSID* pClassID) override;

    // The properties. SRC opens the work at once; PlayMode takes effect the next time the
    // window is created.
    BSTR GetSRC();
    void SetSRC(LPCSTR lpszNewValue);
    BSTR GetPlayMode();
    void SetPlayMode(LPCSTR lpszNewValue);
    BOOL GetPropertyText(LPCSTR pszName, CString& value) override;
    BOOL SetPropertyText(LPCSTR pszName, LPCSTR pszValue) override;

    // Services of the control to pages and play models (user-interface thread).
    HDC GetBackDC() const { return m_frameRegions.backDC; }
    PLDIBSection* GetBackBuffer() const { return m_frameRegions.backBuffer; }
    const RECT& GetViewRect() const { return m_rcView; }
    SIZE ViewSize() const { return SIZE{m_rcView.right - m_rcView.left, m_rcView.bottom - m_rcView.top}; }
    lua_State* GetLuaState() const { return m_pLuaState; }
    // Adds a rectangle (work coordinates) to what the next frame repaints.
    void AddPendingRect(const RECT& rc);

    // Where a work screen of that size lies in a window of that rectangle (origin 0, 0):
    // across the window when the work is at least as large, else centred.
    static RECT ComputeViewRect(const RECT& rcWindow, int nWorkWidth, int nWorkHeight);
    // The status text of a work's description: the text in its first angle brackets (to
    // the end when ">" is missing), cut at a line break. FALSE when it has none.
    static BOOL ParseStatusText(const CString& strDescription, CString& strStatusText);
    // Sets the status text and its flag from a description (when a work is loaded).
    void ReadStatusText(const CString& strDescription);
    // The back buffer of the view's size, selected into its own memory device context;
    // the previous one is deleted first. FALSE when the view is empty.
    BOOL CreateBackBuffer();
    void DeleteBackBuffer();
    // The window timer 777 and the multimedia timer, both every 30 ms; starting them again
    // replaces the running ones.
    void StartTimers();
    void StopTimers();

    // Opening and closing a work.
    virtual int SetWorkDirectory();
    virtual void OpenWork();
    virtual void CloseWork();

    // The command queue and page navigation (user-interface thread).
    int QueueCommand(_tagCMD* cmd);
    int QueueNavigation(int type, const char* text);
    int Navigate(int navType, const char* text);
    CZVDPlaySceneDoc* GetSceneDoc(CString name);
    CZVDPlaySceneDoc* GetSceneDocRelative(int steps);
    void PlayNextPage();
    CZVDPlaySceneDoc* GetCurrentSceneDoc() const { return m_pCurSceneDoc; }
    // The object being dragged and the one last found under the pointer; play models set
    // them while they are dragged.
    CZVDPlayMObject* GetDraggedObject() const { return m_pDraggedObject; }
    void SetDraggedObject(CZVDPlayMObject* model) { m_pDraggedObject = model; }
    void SetHoveredObject(CZVDPlayMObject* model) { m_pHoverObject = model; }
    // The page is about to delete the model: the input keeps it no longer.
    void ForgetObject(CZVDPlayMObject* model)
    {
        if (m_pHoverObject == model) m_pHoverObject = nullptr;
        if (m_pDraggedObject == model) m_pDraggedObject = nullptr;
    }

    // Input: the topmost model under a window point (none without a page), the current
    // page's object of that name, and the key code of a virtual key with the modifier keys
    // that are down packed above it (Control, Alt, Shift from high to low).
    CZVDPlayMObject* HitTest(int x, int y);
    CZVDPlayMObject* FindObject(CString name);
    static int MakeKeyCode(UINT vk);
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // The work: material paths made absolute (1 when changed), the download's end, the
    // page elements and the project header. A work from the network takes names as URLs
    // against its own address, and anything off its site becomes empty.
    int ResolvePath(CString& path);
    // What the open work may reach, fixed when it was named: zvnet::kAnySite for a work
    // opened from a file of this machine, its site for a work from the network, "" (nothing)
    // when neither can be told. Every check of what a work may fetch or open asks this.
    std::string GetWorkDownloadSite() const;
    BOOL IsWorkFromNetwork() const;
    void OnDownloadComplete(BOOL ok, IStream* stream, int value);
    virtual void OnWorkLoaded(IStream* stream, int value);
    // Whether a work is still being read on its thread (a large work is: the frames go on
    // meanwhile, and it opens once its reading has ended).
    BOOL IsReadingWork() const { return m_workRead != nullptr; }
    // The page element of that name (index: its place among the pages), or none.
    IXMLDOMElementPtr FindSceneElement(CString name, long* index = nullptr);
    // The text a page's objects are made from (the page at that index), or none.
    const std::string* PageText(long index) const;
    const CProjectInfo& GetProjectInfo() const { return m_projectInfo; }
    // The system action "ChangeProject": the next tick opens that work at that page. FALSE,
    // with a line on the error output, for a work the open one may not reach.
    BOOL ChangeProject(LPCTSTR lpszPath, LPCTSTR lpszStartPage);

    // The work's decoded pictures: the material at a resolved path decoded from stream, or
    // the bitmap decoded from that path before while something still shows it; null when
    // the stream is no picture or the work's picture budget cannot hold it. Every picture
    // the module's decoder makes while this work is open takes its memory from the budget
    // (kPictureBudgetBytes unless set; a new work starts a new one), and so does every
    // animation frame, sound and movie picture decoded for it (the budget is the current
    // one of PLPictureBudget while the work is open).
    std::shared_ptr<PLDIBSection> DecodeMaterialPicture(const CString& path, IStream* stream);
    static constexpr long long kPictureBudgetBytes = 256LL << 20;
    void SetPictureBudget(long long bytes);
    const std::shared_ptr<PLPictureBudget>& GetPictureBudget() const { return m_pictureBudget; }
    // The gate every download of the work passes (the work's own file, its pages' and
    // objects' materials, its Flash movies' loads): their bytes are taken from the same
    // budget as they arrive, and a few of them run at once.
    const std::shared_ptr<zvnet::DownloadGate>& GetDownloadGate() const { return m_downloadGate; }
    // What the page's scripts (its Lua runs and its Flash movies) may spend in one frame,
    // together.
    const std::shared_ptr<scriptshare::FrameShare>& GetFrameShare() const { return m_frameShare; }
    // A frame of the frame loop starts: the share of the frame's scripts fills again.
    void BeginFrameBudgets();

    // Work done ahead for the page after the current one (its texts' glyphs made ready):
    // called with a test of whether to stop, it works in steps until told to stop or done,
    // and says whether it is done. It keeps what it made while it lives.
    using AheadWork = std::function<bool(const std::function<bool()>& stop)>;
    // The frame's thread spends what is left of a frame on the work queued for the current
    // page's objects and then for the page after the current one: it starts while the frame
    // has used less than kAheadUntil of the thread and goes on for kAheadSlice at most.
    static constexpr double kAheadUntil = 0.012;
    static constexpr double kAheadSlice = 0.006;
    // The frame that started at that CPU time of the frame's thread has done its work.
    void RunAheadWork(double frameStart);
    // Tests set the times the work may take (seconds).
    void SetAheadTimes(double until, double slice)
    {
        m_aheadUntil = until;
        m_aheadSlice = slice;
    }
    // How many pieces of work queued for the page after the current one are done, of all.
    std::pair<size_t, size_t> AheadWorkDone() const;
    // Work that makes ready what the current page's objects will soon take (a movie's
    // fonts), done in the same time before the work for the page after; kMostSpareWork
    // pieces wait at most, others are dropped. What is done leaves the queue.
    static constexpr size_t kMostSpareWork = 64;
    void QueueSpareWork(AheadWork work);
    size_t SpareWorkWaiting() const { return m_spareWork.size(); }

    // System actions of scripts; 1 when the action took effect.
    int ExecSysMethod(CString name, void** args);
    // The background music's level 0..10: mode 2 sets it, mode 1 adds to it.
    void SetBkMusicVolume(int mode, int value);
    // Hands a web or mail address to the system's handler; FALSE for any other address.
    // A work that did not come from a local file opens only http and https addresses, one
    // for each press of a mouse button or a key while that press (or the release after
    // it) is handled, never from a frame or a timer. Scripts and Flash movies alike.
    BOOL OpenWeb(CString url);
    // The same for content of the work: fromNetwork holds it to the rule of a work from the
    // network whatever work shows it (a movie fetched from a site, in a work of this
    // machine too).
    BOOL OpenWebFor(CString url, BOOL fromNetwork);
    // What content fetched from the address (resolved as ResolvePath gives it) may reach:
    // the site of an http or https address, what the work reaches for a file of this
    // machine, the library's reach for a library item; never more than the work reaches,
    // and "" (nothing) where its origin cannot be told.
    std::string GetContentReach(const CString& address) const;

private:
    // The user's input being handled: a press allows one address until its release ends.
    class UserInputScope {
    public:
        UserInputScope(CZVOCXPlayerCtrl& control, UINT message, LPARAM lParam);
        ~UserInputScope();
        UserInputScope(const UserInputScope&) = delete;
        UserInputScope& operator=(const UserInputScope&) = delete;

    private:
        CZVOCXPlayerCtrl& control_;
        bool input_ = false;
        bool ends_ = false;
    };
    int m_nUserInputDepth = 0;
    int m_nAddressesAllowed = 0;

    long long m_nPictureBudgetBytes = kPictureBudgetBytes;
    std::shared_ptr<PLPictureBudget> m_pictureBudget =
        std::make_shared<PLPictureBudget>(kPictureBudgetBytes, PLPictureBudget::Process());
    // A gate on the budget for a work of that reach; until a work is named, one that
    // reaches nothing.
    static std::shared_ptr<zvnet::DownloadGate> GateOn(const std::shared_ptr<PLPictureBudget>& budget,
                                                       const std::string& reach);
    std::shared_ptr<zvnet::DownloadGate> m_downloadGate = GateOn(m_pictureBudget, std::string());
    // What the Lua state holds, in the budget of the work open.
    std::shared_ptr<PLBudgetShare> m_luaMemory = std::make_shared<PLBudgetShare>(m_pictureBudget);
    std::shared_ptr<scriptshare::FrameShare> m_frameShare = std::make_shared<scriptshare::FrameShare>();
    std::map<CString, std::weak_ptr<PLDIBSection>> m_materialPictures;
    size_t m_nMaterialPicturesSwept = 16;  // entries after the last sweep of the list

protected:
    // ResolvePath without the rule for works from a site: relative, "." and "*" paths
    // made absolute.
    int MakePathAbsolute(CString& path);
    // ResolvePath for an item of a material library: "*" names the work's own library,
    // and a work from a site opens libraries of its own site only.
    int ResolveLibraryItemPath(CString& path, const std::string& reach);
    // A name taken against the address of a work from the network: a web address, or a
    // name relative to the work's folder joined as URLs are ("\\" as "/", ".." never
    // above the site's root); "" when the result is off the work's site, or the name is a
    // path of this machine, a drive, "*" or another scheme.
    CString ResolveOnSite(const CString& name) const;
    // A file a recording names beside itself.
    CString WorkFileBeside(const CString& name) const;
    // The work's own library: "_" + the work file's title + ".zvb", beside the work file;
    // "" without a work.
    CString GetOwnLibraryPath() const;
    // Ends the download state of a work that cannot be played: the message in the window,
    // and the host told of it when it asks to be.
    void ShowLoadFailure(const char* message);
    // Window messages.
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnDestroy();
    void OnTimer(UINT_PTR nIDEvent);
    void OnPaint();
    LRESULT OnPresentFrame(WPARAM wParam, LPARAM lParam);
    LRESULT OnWorkRead(WPARAM wParam, LPARAM lParam);
    void OnMouseMove(UINT nFlags, POINT point);
    void OnLButtonDown(UINT nFlags, POINT point);
    void OnLButtonUp(UINT nFlags, POINT point);
    void OnLButtonDblClk(UINT nFlags, POINT point);
    void OnRButtonDown(UINT nFlags, POINT point);
    void OnContextMenu(CWnd* pWnd, POINT pos);
    BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // A window point in work coordinates.
    POINT ToWorkPoint(POINT point) const;
    // Keyboard focus of the text boxes.
    void FocusTextBox(tagTextHostInfo* textBox);

    // The framework's requests.
    void DoPropExchange(CPropExchange* pPX) override;
    void OnResetState() override;
    void OnDraw(HDC hdc, const RECT& rcBounds, const RECT& rcInvalid) override;
    BOOL OnSetObjectRects(LPCRECT lpRectPos, LPCRECT lpRectClip) override;

    // Copies a finished frame to the window, or shows the message text while not playing.
    void PresentFrame();
    static DWORD PresentThreadProc(LPVOID lpParameter);

    // The script engine (the Lua state and its functions).
    BOOL OpenScriptEngine();
    void RegisterScriptFunctions();
    friend struct ZVScriptBinding;
    // Whether the open work came from a local file (and not by a switch that a work from
    // elsewhere asked for): only such works open addresses outside the user's input.
    BOOL IsWorkFromLocalFile() const;
    BOOL ExecProcess(const char* program, const char* arguments);
    // Asks the hosting page's window to close; FALSE when the host offers none.
    BOOL CloseHostWindow();

    // Where the command queue, the page document, recording and replay, and the capture
    // and replay panes join the window and the frame loop.
    virtual void DrainCommandQueue();
    virtual void FreeCommandQueue();
    virtual BOOL HasCurrentPage() const;
    // The current page computes one frame into the back buffer with the frame context.
    virtual void UpdatePageFrame();
    // The current page carries out the z-order commands posted during the frame, adding
    // what they change to the pending region.
    virtual void RunPageSceneCommands();
    virtual void RunReplayStep();
    virtual void CloseRecordFile();
    virtual BOOL CreatePanes();
    virtual void DestroyPanes();
    virtual void PlacePointerWindow();
    // The column's layout: the first one by the layout kind, a repeated one after a drag
    // or a fold; then the column's windows at their places.
    void LayoutPanes(BOOL bFirst);
    void LayoutPanesForArrival();
    // The page tree and the splitters by the pane's rectangle, and the pane itself.
    void PlaceColumn(BOOL bPane);
    // The page tree's selection follows the page shown.
    void SelectPageInTree(const CString& name);
    LRESULT OnSplitterMoved(WPARAM wParam, LPARAM lParam);
    LRESULT OnSetLayoutKind(WPARAM wParam, LPARAM lParam);
    LRESULT OnFoldSceneTree(WPARAM wParam, LPARAM lParam);
    LRESULT OnVideoPaneMoved(WPARAM wParam, LPARAM lParam);

    // Navigation messages and menu commands.
    LRESULT OnQueueNavigation(WPARAM wParam, LPARAM lParam);
    void OnNextPage();
    void OnPrevPage();
    void OnFollowPage();
    void OnPageList();
    void OnUpdateNextPage(CCmdUI* pCmdUI);
    void OnUpdatePrevPage(CCmdUI* pCmdUI);
    void OnUpdatePageList(CCmdUI* pCmdUI);
    void OnPauseResume();
    void OnStartRecord();
    void OnStopRecord();
    void OnShowPointer();
    void OnUpdateRecord(CCmdUI* pCmdUI);
    void OnUpdateShowPointer(CCmdUI* pCmdUI);
    // Recording (capture mode) and replay.
    virtual void StartRecording();
    virtual void StopRecording();
    void OpenRecording();
    void ReadRecording(IStream* stream);
    void SeekVideoToPage(CString page);
    // Milliseconds on the replay clock: since the replay layout was made until the video
    // starts, then the video's position in whole seconds.
    unsigned GetReplayTime();
    LRESULT OnVideoPlayState(WPARAM wParam, LPARAM lParam);
    LRESULT OnVideoPosition(WPARAM wParam, LPARAM lParam);

    void ResetProjectInfo();
    void StartBackgroundMusic();

    DECLARE_MESSAGE_MAP()

    // Properties and paths.
    CString m_strSRC;
    CString m_strPlayMode;
    int m_nMode;
    CString m_strWorkDir;
    CString m_strStartPage;

    // Work and pages.
    CZVDPlaySceneDoc* m_pCurSceneDoc;
    int m_nHistoryIndex;
    int m_nHistoryLimit;
    CStringArray m_history;
    CStringList m_sceneNames;
    CString m_strCurSceneName;
    CList<SceneDocBuffer, SceneDocBuffer&> m_sceneDocList{10};
    CArray<_tagCMD, _tagCMD&> m_cmdQueue;
    CComPtr<IMoniker> m_pMoniker;
    IXMLDOMDocumentPtr m_pXMLDoc;
    IXMLDOMElementPtr m_pRootElement;
    // The header and objects of each page as text (UTF-8, by page index), taken out of the
    // work's tree as it was read; each visit to a page reads its objects from here.
    std::vector<std::string> m_pageTexts;
    // A work read on a thread of its own, opened when its end is posted (or by the tick
    // that finds it ended first); the readings of works closed before they ended, until
    // they end.
    struct WorkRead;
    std::shared_ptr<WorkRead> m_workRead;
    std::vector<std::shared_ptr<WorkRead>> m_closedReads;
    // Whether the reading of the work on its thread has ended.
    bool WorkReadEnded() const;
    // The work read on its thread, opened when its reading has ended.
    void TakeWorkRead();
    // The readings of closed works that have ended are let go.
    void EndClosedReads();
    // Opens the work from its document, read (a document that did not parse has no root).
    void OpenReadWork(const IXMLDOMDocumentPtr& doc);
    // The work queued for the page after the current one, and whether each piece is done;
    // the pieces queued for the page before it are kept (what they made stays ready) until
    // the next page is made.
    std::vector<std::pair<AheadWork, bool>> m_aheadWork;
    std::vector<std::pair<AheadWork, bool>> m_aheadKept;
    std::deque<AheadWork> m_spareWork;
    // The colour backgrounds of the page after the current one and of the page asked for
    // last by name, painted ahead.
    std::shared_ptr<void> m_backgroundAhead, m_backgroundAsked;
    bool m_bBackgroundAsked = false;  // since the commands were last drained
    double m_aheadUntil = kAheadUntil;
    double m_aheadSlice = kAheadSlice;
    CProjectInfo m_projectInfo;
    CZVDPlayMObject* m_pBkMusic = nullptr;
    // Objects of the current page the input keeps (none owned).
    CZVDPlayMObject* m_pHoverObject = nullptr;
    CZVDPlayMObject* m_pDraggedObject = nullptr;
    tagTextHostInfo* m_pFocusTextBox = nullptr;

    // Frame state.
    static constexpr char kMessageDownloading[] = "正在下载...";
    int m_nPlayState;
    CString m_strMessage;
    CString m_strStatusText;
    BOOL m_bHasStatusText;
    RECT m_rcWindow;
    RECT m_rcView;
    tagFrameRegions m_frameRegions;
    HRGN m_hPendingRgn;
    UINT_PTR m_nTimerID;
    MMRESULT m_nMMTimerID;
    tagPresentThreadParam* m_pPresentParam;
    HANDLE m_hPresentThread;
    DWORD m_dwPresentThreadID;
    IDirectDraw* m_pDD;
    IDirectDrawSurface* m_pPrimarySurface;
    ULONG_PTR m_gdiplusToken;
    lua_State* m_pLuaState;
    // The frame-ready event (auto-reset, clear at start) and the frame-presented event
    // (auto-reset, set at start). Each control has its own, so that several controls in
    // one process never take or close each other's.
    HANDLE m_hFrameReady;
    HANDLE m_hFramePresented;

    // Layout of the capture and replay modes: the kind, the video pane's rectangle, the
    // page tree's bottom and the bottom it folds to, the video pane's window (none without
    // a video pane), and the column's windows (owned).
    int m_nLayoutKind;
    BOOL m_bShowPointer;
    RECT m_rcVideoPane = {0, 0, 0, 0};
    int m_nTreeBottom = 0;
    int m_nTreeFoldBottom = 0;
    HWND* m_phVideoPane = nullptr;
    CVSplitterBar* m_pVSplitter = nullptr;
    CHSplitterBar* m_pHSplitterVideo = nullptr;
    CHSplitterBar* m_pHSplitterTree = nullptr;
    CSceneTreeCtrl* m_pSceneTree = nullptr;
    CMediaPlayer9* m_pMediaPlayer = nullptr;
    CVideoCap* m_pVideoCap = nullptr;
    CWndPointer* m_pWndPointer = nullptr;
    // Where the pointer window was last placed (work coordinates).
    POINT m_ptPointerPlaced = {0, 0};
    BOOL m_bPointerPlaced = FALSE;

    // Scripts' background-music level, kept apart from the music's own level.
    int m_nBkMusicVolume = 0;

    // Recording and replay: the recording's base path (documents folder and the work's
    // title), the work, layout and video a recording names, the capture control, the
    // replay's video, clock start and pointer position.
    CString m_strRecordBase;
    CString m_strRecordWork;
    CString m_strRecordLayout;
    CString m_strRecordVideo;
    CVRecordReader m_recordReader;
    CVRecordWriter m_recordWriter;
    CComPtr<IVideoCapture> m_pVideoCapture;
    CReplayVideo* m_pReplayVideo = nullptr;
    DWORD m_dwReplayStart = 0;
    BOOL m_bVideoStarted = FALSE;
    POINT m_ptPointer = {0, 0};
};
