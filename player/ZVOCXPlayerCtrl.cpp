/*
 * Runs the player control's window: its creation, its frame loop and its shutdown. OnTimer
 * composes a frame into the back buffer and sets m_hFrameReady; a second thread, woken by a
 * multimedia timer, sends WM_PRESENTFRAME, so that PresentFrame copies the frame on the window's
 * own thread and sets m_hFramePresented. Through these two events a new frame is composed only
 * after the last one was presented. The same tick runs replay steps, queued commands and, with the
 * time left, work ahead for later pages. OnCreate builds what the loop needs, and OnDestroy stops
 * the timers and the thread before it frees anything they use.
 */
#include "player/ZVOCXPlayerCtrl.h"

#include <atomic>

#include "platform/gdi/font.h"
#include "platform/script/budget.h"
#include "platform/script/frameshare.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/paint.h"
#include "platform/ui/queue.h"
#include "platform/win/event.h"
#include "platform/win/handle.h"
#include "platform/win/thread.h"
#include "platform/win/wait.h"
#include "player/OleFactory.h"
#include "player/ZVDPlaySceneDoc.h"
#include "player/ZVOCXPlayer.h"
#include "player/ZVOCXPlayerPanes.h"
#include "player/resource.h"

namespace {

const char kPrimarySurfaceFailed[] = "创建Primary Surface失败!";
const char kErrorCaption[] = "错误";

// The major number goes in the high word, so versions compare in order as plain numbers: 2.1 would
// be 0x00020001.
const DWORD kPropVersion = MAKELONG(ZVOCXPLAYER_LIB_MINOR, ZVOCXPLAYER_LIB_MAJOR);

// Recompose on resize, can't link inside, inside-out, activate when visible, set client
// site first.
const DWORD kOleMiscStatus = 0x20191;

// GDI+ start-up and shut-down. The drawing layer keeps no process state yet; the token
// keeps start and shut-down paired.
ULONG_PTR StartGdiplus()
{
    // Starts at 1, because OnDestroy takes a zero token to mean that GDI+ was not started. Atomic,
    // so that controls on different threads still get different tokens.
    static std::atomic<ULONG_PTR> nextToken{1};
    return nextToken++;
}

void ShutdownGdiplus(ULONG_PTR) {}

// Empties the region in place, so the handles made in OnCreate serve every frame.
void EmptyRegion(HRGN rgn) { SetRectRgn(rgn, 0, 0, 0, 0); }

// The dispatching of step 2 of shutdown takes what is queued; a queue that keeps refilling
// itself (timers of other windows, repaints) must not hold the window's destruction.
const int kMaxShutdownMessages = 10000;

// Creates the control for COM and writes or removes its class entries. UpdateRegistryAll reaches
// UpdateRegistry for both directions, with bRegister telling which.
class CZVOCXPlayerCtrlFactory : public COleObjectFactory {
public:
    CZVOCXPlayerCtrlFactory()
        : COleObjectFactory(CLSID_ZVOCXPlayer, &Create, "ZVXOCXPLAYER.ZvxOCXPlayerCtrl.1")
    {
    }

    BOOL UpdateRegistry(BOOL bRegister) override
    {
        if (bRegister)
            return AfxOleRegisterControlClass(m_clsid, m_strProgID, AfxLoadModuleString(IDS_ZVOCXPLAYER),
                                              IDB_ZVOCXPLAYER, kOleMiscStatus, LIBID_ZVOCXPLAYERLib,
                                              ZVOCXPLAYER_LIB_MAJOR, ZVOCXPLAYER_LIB_MINOR);
        return AfxOleUnregisterClass(m_clsid, m_strProgID);
    }

private:
    static IUnknown* Create()
    {
        auto* ctrl = new CZVOCXPlayerCtrl;
        // The control reaches IUnknown through more than one base, so the conversion has to name
        // one of them.
        return static_cast<IOleObject*>(ctrl);
    }
};

// Nothing refers to this object by name; its existence makes the class known to the module's
// factory calls, such as UpdateRegistryAll in DllRegisterServer.
CZVOCXPlayerCtrlFactory g_ctrlFactory;

}  // namespace

IMPLEMENT_DYNCREATE(CZVOCXPlayerCtrl, COleControl)

BEGIN_MESSAGE_MAP(CZVOCXPlayerCtrl, COleControl)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_TIMER()
    ON_WM_PAINT()
    ON_MESSAGE(WM_PRESENTFRAME, &CZVOCXPlayerCtrl::OnPresentFrame)
    ON_MESSAGE(WM_WORKREAD, &CZVOCXPlayerCtrl::OnWorkRead)
    ON_MESSAGE(WM_QUEUENAVIGATION, &CZVOCXPlayerCtrl::OnQueueNavigation)
    ON_MESSAGE(WM_VIDEOPLAYSTATE, &CZVOCXPlayerCtrl::OnVideoPlayState)
    ON_MESSAGE(WM_VIDEOPOSITION, &CZVOCXPlayerCtrl::OnVideoPosition)
    ON_MESSAGE(WM_SPLITTERMOVED, &CZVOCXPlayerCtrl::OnSplitterMoved)
    ON_MESSAGE(WM_SETLAYOUTKIND, &CZVOCXPlayerCtrl::OnSetLayoutKind)
    ON_MESSAGE(WM_FOLDSCENETREE, &CZVOCXPlayerCtrl::OnFoldSceneTree)
    ON_MESSAGE(WM_VIDEOPANEMOVED, &CZVOCXPlayerCtrl::OnVideoPaneMoved)
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_RBUTTONDOWN()
    ON_WM_CONTEXTMENU()
    ON_WM_SETCURSOR()
    ON_COMMAND(ID_PAUSERESUME, &CZVOCXPlayerCtrl::OnPauseResume)
    ON_COMMAND(ID_STARTRECORD, &CZVOCXPlayerCtrl::OnStartRecord)
    ON_COMMAND(ID_STOPRECORD, &CZVOCXPlayerCtrl::OnStopRecord)
    ON_COMMAND(ID_SHOWPOINTER, &CZVOCXPlayerCtrl::OnShowPointer)
    ON_UPDATE_COMMAND_UI(ID_STARTRECORD, &CZVOCXPlayerCtrl::OnUpdateRecord)
    ON_UPDATE_COMMAND_UI(ID_STOPRECORD, &CZVOCXPlayerCtrl::OnUpdateRecord)
    ON_UPDATE_COMMAND_UI(ID_SHOWPOINTER, &CZVOCXPlayerCtrl::OnUpdateShowPointer)
    ON_COMMAND(ID_NEXTPAGE, &CZVOCXPlayerCtrl::OnNextPage)
    ON_COMMAND(ID_PREVPAGE, &CZVOCXPlayerCtrl::OnPrevPage)
    ON_COMMAND(ID_FOLLOWPAGE, &CZVOCXPlayerCtrl::OnFollowPage)
    ON_COMMAND(ID_PAGELIST, &CZVOCXPlayerCtrl::OnPageList)
    ON_UPDATE_COMMAND_UI(ID_NEXTPAGE, &CZVOCXPlayerCtrl::OnUpdateNextPage)
    ON_UPDATE_COMMAND_UI(ID_PREVPAGE, &CZVOCXPlayerCtrl::OnUpdatePrevPage)
    ON_UPDATE_COMMAND_UI(ID_PAGELIST, &CZVOCXPlayerCtrl::OnUpdatePageList)
END_MESSAGE_MAP()

CZVOCXPlayerCtrl::CZVOCXPlayerCtrl()
    : m_strPlayMode("Normal"),
      m_nMode(PLAYMODE_NORMAL),
      m_pCurSceneDoc(nullptr),
      m_nHistoryIndex(-1),
      m_nHistoryLimit(0),
      m_nPlayState(PLAYSTATE_NOTPLAYING),
      m_strMessage(kMessageDownloading),
      m_bHasStatusText(FALSE),
      m_rcWindow{0, 0, 0, 0},
      m_rcView{0, 0, 0, 0},
      m_frameRegions{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
      m_hPendingRgn(nullptr),
      m_nTimerID(0),
      m_nMMTimerID(0),
      m_pPresentParam(nullptr),
      m_hPresentThread(nullptr),
      m_dwPresentThreadID(0),
      m_pDD(nullptr),
      m_pPrimarySurface(nullptr),
      m_gdiplusToken(0),
      m_pLuaState(nullptr),
      m_hFrameReady(nullptr),
      m_hFramePresented(nullptr),
      m_nLayoutKind(3),
      m_bShowPointer(TRUE)
{
    // A size to start with, until the host gives the control its rectangle. What depends on a
    // window waits for OnCreate.
    SetInitialSize(640, 480);
    // The work file is read once; it is no material to keep.
    SetDownloadsKept(false);
}

CZVOCXPlayerCtrl::~CZVOCXPlayerCtrl()
{
    delete m_pWndPointer;
    m_pWndPointer = nullptr;
    // OnDestroy and a failed OnCreate call this as well, so DestroyPanes must bear being called
    // again when no panes are left.
    DestroyPanes();
    // No background is painted for it once it is gone.
    m_backgroundAhead.reset();
    m_backgroundAsked.reset();
    CZVDPlaySceneDoc::WaitForBackgroundsAhead();
}

HRESULT CZVOCXPlayerCtrl::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv) return E_POINTER;
    // IDispatch is answered here, before the base class sees the request, so that a script in the
    // host reaches the control's own properties and methods.
    if (riid == DIID__DZVOCXPlayer || riid == IID_IDispatch) {
        *ppv = static_cast<_DZVOCXPlayer*>(this);
        AddRef();
        return S_OK;
    }
    return COleControl::QueryInterface(riid, ppv);
}

HRESULT CZVOCXPlayerCtrl::GetClassID(CLSID* pClassID)
{
    if (!pClassID) return E_POINTER;
    *pClassID = CLSID_ZVOCXPlayer;
    return S_OK;
}

// The COM accessors wrap the plain ones below. The string is newly allocated and belongs to the
// caller, who frees it, as COM asks for out parameters.
HRESULT CZVOCXPlayerCtrl::get_SRC(BSTR* pVal)
{
    if (!pVal) return E_POINTER;
    *pVal = GetSRC();
    return S_OK;
}

HRESULT CZVOCXPlayerCtrl::put_SRC(BSTR newVal)
{
    SetSRC(CStringFromBSTR(newVal));
    return S_OK;
}

HRESULT CZVOCXPlayerCtrl::get_PlayMode(BSTR* pVal)
{
    if (!pVal) return E_POINTER;
    *pVal = GetPlayMode();
    return S_OK;
}

HRESULT CZVOCXPlayerCtrl::put_PlayMode(BSTR newVal)
{
    SetPlayMode(CStringFromBSTR(newVal));
    return S_OK;
}

BSTR CZVOCXPlayerCtrl::GetSRC() { return AllocSysString(m_strSRC); }

void CZVOCXPlayerCtrl::SetSRC(LPCSTR lpszNewValue)
{
    // Null counts as an empty name. Setting the source opens it at once, and the work directory is
    // set first, the same order as in OnCreate.
    m_strSRC = lpszNewValue ? lpszNewValue : "";
    SetWorkDirectory();
    OpenWork();
    SetModifiedFlag();
}

BSTR CZVOCXPlayerCtrl::GetPlayMode() { return AllocSysString(m_strPlayMode); }

void CZVOCXPlayerCtrl::SetPlayMode(LPCSTR lpszNewValue)
{
    // Only the text changes here. OnCreate reads it to choose capture mode and the panes, so for
    // those it has to be set before the window is created.
    m_strPlayMode = lpszNewValue ? lpszNewValue : "";
    SetModifiedFlag();
}

BOOL CZVOCXPlayerCtrl::GetPropertyText(LPCSTR pszName, CString& value)
{
    // Property names are compared without regard to case. An unknown name returns FALSE and leaves
    // value untouched.
    if (CString(pszName).CompareNoCase("SRC") == 0) {
        value = m_strSRC;
        return TRUE;
    }
    if (CString(pszName).CompareNoCase("PlayMode") == 0) {
        value = m_strPlayMode;
        return TRUE;
    }
    return FALSE;
}

BOOL CZVOCXPlayerCtrl::SetPropertyText(LPCSTR pszName, LPCSTR pszValue)
{
    if (CString(pszName).CompareNoCase("SRC") == 0) {
        // Goes through the setter, so naming SRC here opens the work as well.
        SetSRC(pszValue);
        return TRUE;
    }
    if (CString(pszName).CompareNoCase("PlayMode") == 0) {
        SetPlayMode(pszValue);
        return TRUE;
    }
    return FALSE;
}

void CZVOCXPlayerCtrl::DoPropExchange(CPropExchange* pPX)
{
    ExchangeVersion(pPX, kPropVersion);
    COleControl::DoPropExchange(pPX);
    // Loading fills m_strSRC directly and not through SetSRC, so no work is opened yet; OnCreate
    // opens it once there is a window.
    PX_String(pPX, "SRC", m_strSRC, "");
    // A host may name the page to start at, as "ChangeProject" does; it is never saved.
    if (pPX->GetMode() == CPropExchange::Loading) PX_String(pPX, "StartPage", m_strStartPage, "");
}

void CZVOCXPlayerCtrl::OnResetState() { COleControl::OnResetState(); }

void CZVOCXPlayerCtrl::OnDraw(HDC hdc, const RECT& rcBounds, const RECT&)
{
    // Only a white ground for a host that asks the control to draw itself; the frames of a page
    // reach the window through PresentFrame and OnPaint.
    FillRect(hdc, &rcBounds, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
}

BOOL CZVOCXPlayerCtrl::OnSetObjectRects(LPCRECT lpRectPos, LPCRECT lpRectClip)
{
    if (m_hWnd) {
        if (lpRectClip) {
            // Both rectangles are in the container's coordinates, while InvalidateRect wants the
            // window's. With the position at (100, 50), a clip of (120, 60)-(300, 200) becomes
            // (20, 10)-(200, 150).
            RECT rc = *lpRectClip;
            OffsetRect(&rc, -lpRectPos->left, -lpRectPos->top);
            ::InvalidateRect(m_hWnd, &rc, TRUE);
        } else {
            ::InvalidateRect(m_hWnd, nullptr, TRUE);
        }
    }
    return COleControl::OnSetObjectRects(lpRectPos, lpRectClip);
}

void CZVOCXPlayerCtrl::AddPendingRect(const RECT& rc)
{
    // The region exists only between OnCreate and OnDestroy; rectangles that come outside that
    // time are dropped. Otherwise they add up here until OnTimer moves them into the next frame's
    // repaint region.
    if (!m_hPendingRgn) return;
    HRGN add = CreateRectRgnIndirect(&rc);
    CombineRgn(m_hPendingRgn, m_hPendingRgn, add, RGN_OR);
    DeleteObject(add);
}

// Centres the work in the window, each direction by itself. Only right and bottom of rcWindow are
// read, so it must start at (0, 0). A work 640 wide in a window of 800 runs from 80 to 720; one of
// 1024 gets 0 to 800 and the rest is cut off. An odd difference leaves the spare pixel on the
// right or at the bottom.
RECT CZVOCXPlayerCtrl::ComputeViewRect(const RECT& rcWindow, int nWorkWidth, int nWorkHeight)
{
    RECT view;
    if (nWorkWidth >= rcWindow.right) {
        view.left = 0;
        view.right = rcWindow.right;
    } else {
        view.left = static_cast<LONG>(static_cast<UINT>(rcWindow.right - nWorkWidth) / 2);
        view.right = view.left + nWorkWidth;
    }
    if (nWorkHeight >= rcWindow.bottom) {
        view.top = 0;
        view.bottom = rcWindow.bottom;
    } else {
        view.top = static_cast<LONG>(static_cast<UINT>(rcWindow.bottom - nWorkHeight) / 2);
        view.bottom = view.top + nWorkHeight;
    }
    return view;
}

BOOL CZVOCXPlayerCtrl::ParseStatusText(const CString& strDescription, CString& strStatusText)
{
    // "<", ">" and the line breaks are never the second byte of a double-byte character.
    int open = strDescription.Find('<');
    // The text runs from the first "<" to the next ">", or to the end without one, and stops at a
    // line break before that. "Physics <Lesson 1> notes" gives "Lesson 1"; "<>" gives an empty
    // text and still TRUE. On FALSE strStatusText is not touched.
    if (open < 0 || strDescription.GetLength() < 2) return FALSE;
    CString text = strDescription.Mid(open + 1);
    int close = text.Find('>');
    if (close >= 0) text = text.Left(close);
    int lineBreak = text.FindOneOf("\r\n");
    if (lineBreak >= 0) text = text.Left(lineBreak);
    strStatusText = text;
    return TRUE;
}

void CZVOCXPlayerCtrl::ReadStatusText(const CString& strDescription)
{
    m_bHasStatusText = ParseStatusText(strDescription, m_strStatusText);
    // ParseStatusText leaves its output alone when it finds nothing, so the previous work's text
    // is cleared here.
    if (!m_bHasStatusText) m_strStatusText.Empty();
}

BOOL CZVOCXPlayerCtrl::CreateBackBuffer()
{
    // The old buffer goes first, so after any FALSE there is no back buffer at all. PresentFrame
    // and OnPaint test backDC for that.
    DeleteBackBuffer();
    const int width = m_rcView.right - m_rcView.left;
    const int height = m_rcView.bottom - m_rcView.top;
    if (width <= 0 || height <= 0) return FALSE;
    auto* bitmap = new PLDIBSection;
    // Create reports failure by throwing; it is turned into FALSE here, with the bitmap freed.
    try {
        bitmap->Create(width, height, 32);
    } catch (...) {
        delete bitmap;
        return FALSE;
    }
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) {
        delete bitmap;
        return FALSE;
    }
    m_frameRegions.backBuffer = bitmap;
    m_frameRegions.backDC = dc;
    // The bitmap the DC came with is kept, because DeleteBackBuffer has to put it back.
    m_frameRegions.savedBitmap = SelectObject(dc, bitmap->GetHandle());
    return TRUE;
}

void CZVOCXPlayerCtrl::DeleteBackBuffer()
{
    if (!m_frameRegions.backBuffer) return;
    // GDI does not delete a bitmap that is still selected into a DC, so the original one is
    // selected back before the DC and the buffer go.
    SelectObject(m_frameRegions.backDC, m_frameRegions.savedBitmap);
    DeleteDC(m_frameRegions.backDC);
    delete m_frameRegions.backBuffer;
    m_frameRegions.backBuffer = nullptr;
    m_frameRegions.backDC = nullptr;
    m_frameRegions.savedBitmap = nullptr;
}

void CZVOCXPlayerCtrl::StartTimers()
{
    // The multimedia timer sets an event of m_pPresentParam, so OnCreate must have made that
    // first.
    if (!m_hWnd || !m_pPresentParam) return;
    m_nTimerID = SetTimer(FRAME_TIMER_ID, FRAME_INTERVAL, nullptr);
    if (m_nMMTimerID) timeKillEvent(m_nMMTimerID);
    // With TIME_CALLBACK_EVENT_SET the callback argument is taken as an event handle to set, hence
    // the cast. No code of the control runs on the timer's thread.
    m_nMMTimerID = timeSetEvent(FRAME_INTERVAL, MMTIMER_RESOLUTION,
                                reinterpret_cast<LPTIMECALLBACK>(m_pPresentParam->hTickEvent),
                                reinterpret_cast<DWORD_PTR>(this), TIME_PERIODIC | TIME_CALLBACK_EVENT_SET);
}

// The ids go back to zero, so a second call does nothing. OnDestroy calls this before it closes
// the tick event, which the multimedia timer would otherwise go on setting.
void CZVOCXPlayerCtrl::StopTimers()
{
    if (m_nTimerID) {
        KillTimer(m_nTimerID);
        m_nTimerID = 0;
    }
    if (m_nMMTimerID) {
        timeKillEvent(m_nMMTimerID);
        m_nMMTimerID = 0;
    }
}

int CZVOCXPlayerCtrl::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    // 1. The framework's creation.
    if (COleControl::OnCreate(lpCreateStruct) == -1) return -1;

    // 2. GDI+.
    m_gdiplusToken = StartGdiplus();

    // 3. The script engine; without it the control plays without scripts.
    if (OpenScriptEngine()) {
        theApp.AddScriptState(m_pLuaState, this);
        RegisterScriptFunctions();
    }

    // 4. The window's size.
    GetWindowRect(&m_rcWindow);
    // Moved to (0, 0): ComputeViewRect and OnPaint use the rectangle in the window's own
    // coordinates.
    OffsetRect(&m_rcWindow, -m_rcWindow.left, -m_rcWindow.top);

    // 5. DirectDraw and its primary surface.
    if (FAILED(DirectDrawCreate(nullptr, &m_pDD, nullptr))) {
        // Null tells OnDestroy that there is nothing to release; the failed surface below is
        // handled the same way.
        m_pDD = nullptr;
        return -1;
    }
    m_pDD->SetCooperativeLevel(m_hWnd, DDSCL_NORMAL);
    DDSURFACEDESC ddsd{};
    ddsd.dwSize = sizeof(ddsd);
    ddsd.dwFlags = DDSD_CAPS;
    ddsd.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    if (FAILED(m_pDD->CreateSurface(&ddsd, &m_pPrimarySurface, nullptr))) {
        m_pPrimarySurface = nullptr;
        ::MessageBox(m_hWnd, kPrimarySurfaceFailed, kErrorCaption, MB_OK);
        m_pDD->Release();
        m_pDD = nullptr;
        return -1;
    }

    // 6. The two frame events.
    m_hFrameReady = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    // Starts set, since no earlier frame is waiting to be shown; otherwise the first OnTimer would
    // find nothing to go on and no frame would ever be composed. Both events reset themselves, so
    // one wait uses up one signal.
    m_hFramePresented = CreateEvent(nullptr, FALSE, TRUE, nullptr);

    // 7. No back buffer until a work is loaded; the five regions.
    m_frameRegions.backBuffer = nullptr;
    m_frameRegions.backDC = nullptr;
    m_frameRegions.repaint = CreateRectRgn(0, 0, 0, 0);
    m_frameRegions.covered = CreateRectRgn(0, 0, 0, 0);
    m_frameRegions.present = CreateRectRgn(0, 0, 0, 0);
    m_frameRegions.deferred = CreateRectRgn(0, 0, 0, 0);
    m_hPendingRgn = CreateRectRgn(0, 0, 0, 0);

    // 8. Capture mode.
    if (m_strPlayMode.CompareNoCase("Capture") == 0) m_nMode = PLAYMODE_CAPTURE;

    // 9. The work named by SRC; a recording switches to the replay mode.
    if (m_strSRC.GetLength() > 1) {
        SetWorkDirectory();
        // Must come before the pane step, which tests m_strPlayMode. For "lesson.vzv" the dot is
        // at 6 and Mid(7) gives "vzv", which matches in either case. Without a dot ReverseFind
        // gives -1 and the whole name is compared.
        if (m_strSRC.Mid(m_strSRC.ReverseFind('.') + 1).CompareNoCase("VZV") == 0) m_strPlayMode = "PlayVideo";
        OpenWork();
        SetModifiedFlag();
    }

    // 10, 11. The panes of the capture and replay layouts.
    if (m_strPlayMode.CompareNoCase("Normal") != 0) {
        if (!CreatePanes()) {
            DestroyPanes();
            return -1;
        }
    }

    // 12. The present thread.
    m_pPresentParam = new tagPresentThreadParam{m_hWnd, CreateEvent(nullptr, TRUE, FALSE, nullptr),
                                                CreateEvent(nullptr, FALSE, FALSE, nullptr)};
    // The thread reads m_pPresentParam until it ends, so the structure may be freed only after
    // that. Its stop event stays set once set; its tick event resets itself, so ticks that come
    // while the thread is busy merge into one.
    m_hPresentThread = CreateThread(nullptr, 0, &CZVOCXPlayerCtrl::PresentThreadProc, m_pPresentParam, 0,
                                    &m_dwPresentThreadID);

    // The font database is loaded here, before the first page, rather than by the first
    // text a frame draws.
    gdi::WarmFonts();

    // 13. The frame timer and the multimedia timer that wakes the present thread.
    StartTimers();
    return 0;
}

DWORD CZVOCXPlayerCtrl::PresentThreadProc(LPVOID lpParameter)
{
    auto* param = static_cast<tagPresentThreadParam*>(lpParameter);
    // The stop event first, so that it wins when both are set.
    const HANDLE handles[2] = {param->hStopEvent, param->hTickEvent};
    for (;;) {
        DWORD result = WaitForMultipleObjects(2, handles, FALSE, INFINITE);
        if (result == WAIT_OBJECT_0) return 0;
        // SendMessage returns once the window's thread has handled the message. All drawing so
        // stays on that thread, and the present thread cannot run ahead of it.
        if (result == WAIT_OBJECT_0 + 1) ::SendMessage(param->hWnd, WM_PRESENTFRAME, 0, 0);
    }
}

void CZVOCXPlayerCtrl::OnTimer(UINT_PTR nIDEvent)
{
    // 1. The timer is armed again at the end, so ticks never overlap and never pile up.
    KillTimer(nIDEvent);
    if (nIDEvent == m_nTimerID) m_nTimerID = 0;
    const double frameStart = scriptshare::ThreadSeconds();
    // Kept only to be compared at the end: a command may switch pages during the tick, and then
    // this pointer may no longer be valid.
    const CZVDPlaySceneDoc* page = m_pCurSceneDoc;
    // Each tick is one frame of the scripts, the page switches it makes included.
    BeginFrameBudgets();

    // 2. Replay.
    if (m_nMode == PLAYMODE_REPLAY) RunReplayStep();

    // A work read on its thread opens once its reading has ended (its message may not have
    // been handled yet); its start page is then queued.
    TakeWorkRead();

    // 3. Queued commands.
    DrainCommandQueue();

    // 4, 5. A frame only after the previous one was presented.
    if (WaitForSingleObject(m_hFramePresented, FRAME_INTERVAL) == WAIT_OBJECT_0) {
        // The wait has used up the presented event, so each branch below has to set m_hFrameReady.
        // Without that PresentFrame would not set the presented event again, and the frames would
        // stop.
        if (m_nPlayState != PLAYSTATE_PLAYING) {
            SetEvent(m_hFrameReady);
        } else if (HasCurrentPage()) {
            EmptyRegion(m_frameRegions.repaint);
            EmptyRegion(m_frameRegions.covered);
            EmptyRegion(m_frameRegions.present);
            EmptyRegion(m_frameRegions.deferred);
            // The pending rectangles move into this frame and are cleared before the page is
            // updated, so what is added during the update counts for the next frame. When the wait
            // above fails they stay pending.
            CombineRgn(m_frameRegions.repaint, m_frameRegions.repaint, m_hPendingRgn, RGN_OR);
            EmptyRegion(m_hPendingRgn);
            UpdatePageFrame();
            SetEvent(m_hFrameReady);
            RunPageSceneCommands();
        } else {
            // Playing without a page (the start page did not load): an empty frame keeps
            // the handshake going, so that the next page still gets frames.
            EmptyRegion(m_frameRegions.present);
            SetEvent(m_hFrameReady);
        }
    }

    // What is left of a frame that kept its page goes to the page after it.
    if (m_nPlayState == PLAYSTATE_PLAYING && m_pCurSceneDoc == page) RunAheadWork(frameStart);

    // 6.
    COleControl::OnTimer(nIDEvent);
    m_nTimerID = SetTimer(FRAME_TIMER_ID, FRAME_INTERVAL, nullptr);
}

void CZVOCXPlayerCtrl::QueueSpareWork(AheadWork work)
{
    // An empty piece, or one that finds the queue full, is dropped without notice. Only work that
    // the player can do without belongs here.
    if (work && m_spareWork.size() < kMostSpareWork) m_spareWork.push_back(std::move(work));
}

void CZVOCXPlayerCtrl::RunAheadWork(double frameStart)
{
    // Two limits hold. No piece starts once the tick has used m_aheadUntil, and stop tells a
    // running piece to yield once m_aheadSlice has passed since the first piece began. With limits
    // of 0.010 and 0.004, a tick that has used 0.007 may still start a piece, which is asked to
    // stop at 0.011. The value -1 means that none has begun; the slice is shared by all pieces of
    // the tick.
    double sliceStart = -1;
    auto stop = [&] { return scriptshare::ThreadSeconds() - sliceStart >= m_aheadSlice; };
    while (!m_spareWork.empty()) {
        const double now = scriptshare::ThreadSeconds();
        if (now - frameStart >= m_aheadUntil) return;
        if (sliceStart < 0) sliceStart = now;
        // Taken out while it runs: what it calls may queue more.
        AheadWork work = std::move(m_spareWork.front());
        m_spareWork.pop_front();
        if (!work(stop)) {
            // A piece returns false when it was not finished. It goes back to the front to
            // continue in a later tick, and the page's own pieces below wait until the spare ones
            // are done.
            m_spareWork.push_front(std::move(work));
            return;
        }
    }
    for (auto& [work, done] : m_aheadWork) {
        if (done) continue;
        const double now = scriptshare::ThreadSeconds();
        if (now - frameStart >= m_aheadUntil) return;
        if (sliceStart < 0) sliceStart = now;
        // Runs in place, unlike a spare piece, so it must not remove its own entry from
        // m_aheadWork. The stored result keeps a finished piece from running again.
        done = work(stop);
        if (!done) return;
    }
}

std::pair<size_t, size_t> CZVOCXPlayerCtrl::AheadWorkDone() const
{
    // First the finished pieces, then all of them. The two are equal when nothing is left, which
    // includes an empty list.
    size_t done = 0;
    for (const auto& piece : m_aheadWork) done += piece.second ? 1 : 0;
    return {done, m_aheadWork.size()};
}

void CZVOCXPlayerCtrl::BeginFrameBudgets()
{
    // A debt from stopped runs is taken out of the new share. With a share of 1000 and a debt of
    // 2500, the next three frames have 0, 0 and 500 steps.
    m_frameShare->BeginFrame();
}

LRESULT CZVOCXPlayerCtrl::OnPresentFrame(WPARAM, LPARAM)
{
    PresentFrame();
    return 0;
}

void CZVOCXPlayerCtrl::PresentFrame()
{
    if (m_nPlayState == PLAYSTATE_PLAYING) {
        // Does not wait: this runs on the thread that composes the frames, so waiting could not
        // bring one. Without a new frame only the pointer window is placed.
        if (WaitForSingleObject(m_hFrameReady, 0) == WAIT_OBJECT_0) {
            RECT box;
            // An empty region or a missing back buffer means nothing to copy, but the frame still
            // counts as presented below.
            if (GetRgnBox(m_frameRegions.present, &box) != NULLREGION && m_frameRegions.backDC) {
                // The region is in the view's coordinates and the window's DC needs the window's.
                // The shift does not add up, because OnTimer empties the region before the next
                // frame.
                OffsetRgn(m_frameRegions.present, m_rcView.left, m_rcView.top);
                HDC dc = ::GetDC(m_hWnd);
                SelectClipRgn(dc, m_frameRegions.present);
                const int width = m_rcView.right - m_rcView.left;
                const int height = m_rcView.bottom - m_rcView.top;
                if (m_bHasStatusText) {
                    HDC back = m_frameRegions.backDC;
                    // Drawing the page may have left a clip on the back buffer that would cut the
                    // text. The text sits in the lower right corner: 100 by 16 pixels in a view of
                    // 640 by 480 start at (540, 464). It reaches the window only where the present
                    // region covers it.
                    SelectClipRgn(back, nullptr);
                    SetTextColor(back, RGB(0, 0, 0));
                    SetBkMode(back, TRANSPARENT);
                    SIZE size{0, 0};
                    GetTextExtentPoint32(back, m_strStatusText, m_strStatusText.GetLength(), &size);
                    TextOut(back, width - size.cx, height - size.cy, m_strStatusText, m_strStatusText.GetLength());
                }
                BitBlt(dc, m_rcView.left, m_rcView.top, width, height, m_frameRegions.backDC, 0, 0, SRCCOPY);
                ::ReleaseDC(m_hWnd, dc);
            }
            // Set even when nothing was copied, since OnTimer composes no further frame without
            // it.
            SetEvent(m_hFramePresented);
        }
        PlacePointerWindow();
        return;
    }
    // Before playing, OnTimer still sets the ready event, so the message is drawn again and
    // follows changes of m_strMessage.
    if (WaitForSingleObject(m_hFrameReady, 0) != WAIT_OBJECT_0) return;
    HDC dc = ::GetDC(m_hWnd);
    RECT rc;
    GetClientRect(&rc);
    FillRect(dc, &rc, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    DrawText(dc, m_strMessage, -1, &rc, DT_CENTER | DT_TOP);
    ::ReleaseDC(m_hWnd, dc);
    SetEvent(m_hFramePresented);
}

void CZVOCXPlayerCtrl::OnPaint()
{
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    if (m_frameRegions.backDC) {
        RECT clip;
        RECT part;
        GetClipBox(dc, &clip);
        // Only the part of the view that needs painting is copied. Taking off the view's corner
        // gives the place in the buffer: with the view at 80, window column 100 comes from column
        // 20.
        if (IntersectRect(&part, &clip, &m_rcView))
            BitBlt(dc, part.left, part.top, part.right - part.left, part.bottom - part.top, m_frameRegions.backDC,
                   part.left - m_rcView.left, part.top - m_rcView.top, SRCCOPY);
    }
    // The view is cut out so that the black fill reaches only the border around it and does not
    // flicker over the page. This holds without a back buffer too; the view is then left to
    // PresentFrame.
    ExcludeClipRect(dc, m_rcView.left, m_rcView.top, m_rcView.right, m_rcView.bottom);
    FillRect(dc, &m_rcWindow, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ::EndPaint(m_hWnd, &ps);
}

void CZVOCXPlayerCtrl::OnDestroy()
{
    // 1. Timers.
    StopTimers();

    // 2. The present thread. It may be blocked sending the present request to this very
    // window, so the request is served while waiting for the thread to end.
    if (m_hPresentThread) {
        // The messages dispatched below may still run PresentFrame, which needs the frame events,
        // the regions and the back buffer. That is why the thread is ended before any of these is
        // freed.
        SetEvent(m_pPresentParam->hStopEvent);
        MSG msg;
        BOOL quit = FALSE;
        int quitCode = 0;
        // The limit bounds the loop when handlers keep queueing new messages.
        for (int n = 0; n < kMaxShutdownMessages && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); ++n) {
            if (msg.message == WM_QUIT) {
                // The thread's loop still has to see it.
                quit = TRUE;
                quitCode = static_cast<int>(msg.wParam);
                continue;
            }
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        // Posted again only after the loop; done inside, PeekMessage would keep fetching the same
        // request to quit.
        if (quit) PostQuitMessage(quitCode);
        zvui::WaitServicingSentMessages(m_hPresentThread, INFINITE);
        // Closed only now that the thread, which waited on both events, has ended and the timer
        // that set one of them is stopped.
        CloseHandle(m_pPresentParam->hStopEvent);
        CloseHandle(m_pPresentParam->hTickEvent);
        CloseHandle(m_hPresentThread);
        m_hPresentThread = nullptr;
        m_dwPresentThreadID = 0;
        delete m_pPresentParam;
        m_pPresentParam = nullptr;
    }

    // 3. The work.
    CloseWork();

    // 4. The command queue.
    FreeCommandQueue();

    // 5. The frame events.
    if (m_hFrameReady) CloseHandle(m_hFrameReady);
    if (m_hFramePresented) CloseHandle(m_hFramePresented);
    m_hFrameReady = nullptr;
    m_hFramePresented = nullptr;

    // 6. The script engine.
    if (m_pLuaState) {
        // Taken off the list before lua_close, so FindScriptControl cannot match a state that is
        // already closed.
        theApp.RemoveScriptState(m_pLuaState);
        lua_close(m_pLuaState);
        m_pLuaState = nullptr;
    }

    // 7. DirectDraw.
    if (m_pPrimarySurface) m_pPrimarySurface->Release();
    // Released after the primary surface, which was created from it.
    if (m_pDD) m_pDD->Release();
    m_pPrimarySurface = nullptr;
    m_pDD = nullptr;

    // 8. The regions.
    for (HRGN* rgn : {&m_frameRegions.repaint, &m_frameRegions.covered, &m_frameRegions.present,
                      &m_frameRegions.deferred, &m_hPendingRgn}) {
        // The loop goes over the addresses, so the members themselves become null; AddPendingRect
        // then ignores calls that come later.
        if (*rgn) DeleteObject(*rgn);
        *rgn = nullptr;
    }

    // 9. The panes.
    DestroyPanes();

    // 10. The recording.
    if (m_nMode == PLAYMODE_CAPTURE) CloseRecordFile();

    // 11. GDI+.
    if (m_gdiplusToken) ShutdownGdiplus(m_gdiplusToken);
    m_gdiplusToken = 0;

    // 12.
    COleControl::OnDestroy();
}

// Can be false while playing, when the start page did not load; OnTimer then sends empty frames.
BOOL CZVOCXPlayerCtrl::HasCurrentPage() const { return m_pCurSceneDoc != nullptr; }

// The capture and replay panes: ZVOCXPlayerPanes.cpp.
