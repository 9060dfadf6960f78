// The capture and replay panes: splitter bars, the page tree, the video panes and the
// pointer window, and how the control lays them out beside the work's view.
#include "player/ZVOCXPlayerPanes.h"

#include <algorithm>
#include <climits>
#include <mutex>
#include <string>
#include <vector>

#include "platform/com/objbase.h"
#include "platform/gdi/blit.h"
#include "platform/gdi/brush.h"
#include "platform/gdi/fill.h"
#include "platform/gdi/gdiobj.h"
#include "platform/registry/progid.h"
#include "platform/text/codepage.h"
#include "platform/ui/commctrl.h"
#include "platform/ui/moduleres.h"
#include "platform/ui/static.h"
#include "platform/win/clock.h"
#include "player/StreamVideo.h"
#include "player/ZVOCXPlayerCtrl.h"

namespace {

const int kColumnWidth = 200;  // the video pane's first width and height
const int kBarWidth = 2;
const int kPointerSize = 32;
const UINT kSplitterClassStyle = 0x12;
// WM_TIMER messages with another id are passed on to the base class, so this id keeps the pane's
// own refresh ticks apart.
const UINT_PTR kVideoRefreshTimer = 1;
const UINT kVideoRefreshMs = 20;

// Read once per pane, in CMediaPlayer9::Create; a factory set later affects only panes created
// after it.
VideoBackendFactory g_videoBackendFactory = &CreateStreamVideoBackend;

HCURSOR SplitterCursor(BOOL bVertical)
{
    HCURSOR cursor = LoadCursor(AfxGetResourceHandle(), MAKEINTRESOURCE(bVertical ? IDC_CURSOR_VSPLIT : IDC_CURSOR_HSPLIT));
    // The module carries no cursors of its own yet: the system's sizing shapes stand in.
    return cursor ? cursor : LoadCursor(nullptr, bVertical ? IDC_SIZEWE : IDC_SIZENS);
}

// The window's rectangle in its parent's client coordinates.
RECT RectInParent(HWND hWnd)
{
    RECT rc;
    ::GetWindowRect(hWnd, &rc);
    // A null source window means screen coordinates, and the count of 2 maps the rectangle as its
    // two corner points.
    MapWindowPoints(nullptr, ::GetParent(hWnd), reinterpret_cast<POINT*>(&rc), 2);
    return rc;
}

// DSTINVERT flips every pixel of the rectangle, so a second call with the same rectangle and
// offset restores the picture. Each drawing call therefore needs exactly one matching erasing
// call.
void InvertOutline(HWND hParent, const RECT& rc, POINT offset)
{
    HDC dc = ::GetDC(hParent);
    if (!dc) return;
    PatBlt(dc, rc.left + offset.x, rc.top + offset.y, rc.right - rc.left, rc.bottom - rc.top, DSTINVERT);
    ::ReleaseDC(hParent, dc);
}

void FillWhite(HDC dc, HWND hWnd)
{
    RECT rc;
    ::GetClientRect(hWnd, &rc);
    FillRect(dc, &rc, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
}

// The pointer's icon: a stick with a red tip pointing up and to the left.
void RegisterPointerIcon()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // The rows and the pointers into them are static, so the strings handed to the
        // registration stay valid after this lambda returns. The rows must not change once c_str()
        // has been taken.
        static std::vector<std::string> rows(kPointerSize, std::string(kPointerSize, '.'));
        for (int i = 0; i < 26; ++i)
            for (int w = -1; w <= 1; ++w) {
                // Row i covers columns i to i + 2, which makes the diagonal: row 0 fills columns 0
                // to 2, row 25 fills 25 to 27. The first six rows are red; below them the middle
                // column is brown between black edges.
                const int x = i + w + 1;
                if (x >= 0 && x < kPointerSize) rows[i][x] = i < 6 ? 'R' : (w == 0 ? 'B' : 'K');
            }
        static std::vector<const char*> lines;
        for (const std::string& row : rows) lines.push_back(row.c_str());
        zvui::RegisterIconResource(IDI_POINTER, kPointerSize, kPointerSize, lines.data(),
                                   {{'R', RGB(220, 0, 0)}, {'B', RGB(150, 90, 30)}, {'K', RGB(0, 0, 0)}});
    });
}

}  // namespace

// The whole name is compared without regard to case, so "left" gives LAYOUT_LEFT and is not
// confused with "LEFT_RIGHT". An empty or unknown name returns current, which lets callers pass in
// the kind already in force.
int LayoutKindFromName(const CString& name, int current)
{
    if (name.CompareNoCase("CENTER") == 0) return LAYOUT_CENTER;
    if (name.CompareNoCase("OVERLAY") == 0) return LAYOUT_OVERLAY;
    if (name.CompareNoCase("LEFT") == 0) return LAYOUT_LEFT;
    if (name.CompareNoCase("LEFT_RIGHT") == 0) return LAYOUT_LEFT_RIGHT;
    return current;
}

// ---------------------------------------------------------------------------------------
// Dragging

BOOL TrackWindowDrag(HWND hWnd, POINT ptPress, BOOL bHorizontal, BOOL bVertical, POINT& offset)
{
    // Cleared before the first return, so the caller finds a zero offset even when the drag is
    // refused.
    offset = POINT{0, 0};
    HWND hCapture = ::GetCapture();
    if (hCapture && hCapture != hWnd) return FALSE;
    HWND hParent = ::GetParent(hWnd);
    const RECT rcWnd = RectInParent(hWnd);

    // The pointer stays where the whole window stays inside the parent's client area.
    RECT rcScreen;
    ::GetWindowRect(hWnd, &rcScreen);
    RECT rcLimit;
    ::GetClientRect(hParent, &rcLimit);
    MapWindowPoints(hParent, nullptr, reinterpret_cast<POINT*>(&rcLimit), 2);
    // The limits are for the pointer, so each side is drawn in by the pointer's distance from that
    // side of the window. With a parent at screen x 0 to 800 and a bar at 200 to 202 pressed at
    // 201, the pointer may go from 1 to 799, which puts the bar's left edge between 0 and 798.
    rcLimit.left += ptPress.x - rcScreen.left;
    rcLimit.right -= rcScreen.right - ptPress.x;
    rcLimit.top += ptPress.y - rcScreen.top;
    rcLimit.bottom -= rcScreen.bottom - ptPress.y;
    // A window larger than its parent would turn the limits inside out; they collapse to one
    // value, which pins the pointer on that axis.
    if (rcLimit.right < rcLimit.left) rcLimit.right = rcLimit.left;
    if (rcLimit.bottom < rcLimit.top) rcLimit.bottom = rcLimit.top;
    ClipCursor(&rcLimit);
    ::SetCapture(hWnd);
    // From here until the loop ends exactly one inverted outline is on the parent, at the current
    // offset. Every change of offset has to erase it first and draw it again afterwards.
    InvertOutline(hParent, rcWnd, offset);

    MSG msg;
    // A nested message loop: messages it does not consume are dispatched as usual, so timers,
    // painting and other handlers of this thread run during the drag.
    for (BOOL done = FALSE; !done;) {
        if (!::GetMessage(&msg, nullptr, 0, 0)) {
            PostQuitMessage(static_cast<int>(msg.wParam));  // the thread's loop still has to see it
            break;
        }
        switch (msg.message) {
        case WM_MOUSEMOVE: {
            if (msg.hwnd != hWnd) break;
            POINT pt{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
            ::ClientToScreen(hWnd, &pt);
            // The limit is applied again to the message's own coordinates, so the offset stays in
            // range even if a reported position lies outside the clip rectangle.
            pt.x = std::max(rcLimit.left, std::min(pt.x, rcLimit.right));
            pt.y = std::max(rcLimit.top, std::min(pt.y, rcLimit.bottom));
            // An axis that was not asked for stays at 0, whatever the mouse does on it.
            const POINT next{bHorizontal ? pt.x - ptPress.x : 0, bVertical ? pt.y - ptPress.y : 0};
            if (next.x != offset.x || next.y != offset.y) {
                InvertOutline(hParent, rcWnd, offset);
                offset = next;
                InvertOutline(hParent, rcWnd, offset);
            }
            break;
        }
        // These messages end the drag and are not dispatched. Every way out of the loop leaves
        // offset at the last outline drawn.
        case WM_LBUTTONUP:
        case WM_RBUTTONDOWN: done = TRUE; break;
        case WM_KEYDOWN:
            if (msg.wParam == VK_ESCAPE) {
                done = TRUE;
                break;
            }
            [[fallthrough]];
        default:
            TranslateMessage(&msg);
            DispatchMessage(&msg);
            break;
        }
        // Checked after each message, because a dispatched handler may have given the capture to
        // another window.
        if (::GetCapture() != hWnd) done = TRUE;
    }

    // Erases the last outline, so it must use the same rcWnd and offset that drew it.
    InvertOutline(hParent, rcWnd, offset);
    // Released only while it is still this window's; otherwise the new holder would lose it.
    if (::GetCapture() == hWnd) ReleaseCapture();
    ClipCursor(nullptr);
    return TRUE;
}

// ---------------------------------------------------------------------------------------
// Splitter bars

BOOL CSplitterBar::Create(const RECT& rect, CWnd* pParent, UINT nID)
{
    LPCSTR cls = AfxRegisterWndClass(kSplitterClassStyle, SplitterCursor(m_bVertical),
                                     static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    return CWnd::Create(cls, nullptr, WS_CHILD | WS_VISIBLE, rect, pParent, nID);
}

// The press is converted to screen coordinates, as TrackWindowDrag expects. After the drag the bar
// moves itself and then sends the signed distance and its id to the parent, which changes the
// column's geometry and lays it out before the call returns.
void CSplitterBar::OnLButtonDown(POINT point)
{
    ::ClientToScreen(m_hWnd, &point);
    POINT offset;
    if (!TrackWindowDrag(m_hWnd, point, m_bVertical, !m_bVertical, offset)) return;
    // Only the bar's own axis was tracked, so the other component of offset is 0.
    const int distance = m_bVertical ? offset.x : offset.y;
    if (distance == 0) return;
    // Read after the drag rather than before it, since other handlers ran inside the drag's
    // message loop.
    const RECT rc = RectInParent(m_hWnd);
    ::SetWindowPos(m_hWnd, nullptr, rc.left + offset.x, rc.top + offset.y, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ::SendMessage(::GetParent(m_hWnd), WM_SPLITTERMOVED, static_cast<WPARAM>(static_cast<INT_PTR>(distance)),
                  static_cast<LPARAM>(GetDlgCtrlID()));
}

LRESULT CSplitterBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    // The whole bar counts as client area, so a press anywhere on it arrives as WM_LBUTTONDOWN.
    case WM_NCHITTEST: return HTCLIENT;
    case WM_SETCURSOR: SetCursor(SplitterCursor(m_bVertical)); return TRUE;
    case WM_LBUTTONDOWN: OnLButtonDown(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}); return 0;
    case WM_ERASEBKGND: FillWhite(reinterpret_cast<HDC>(wParam), m_hWnd); return 1;
    // BeginPaint and EndPaint are called even when no device context comes back, because they mark
    // the area as painted; without them WM_PAINT would keep coming.
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(m_hWnd, &ps);
        if (dc) FillWhite(dc, m_hWnd);
        ::EndPaint(m_hWnd, &ps);
        return 0;
    }
    default: return CWnd::WindowProc(message, wParam, lParam);
    }
}

// ---------------------------------------------------------------------------------------
// Page tree

void CSceneTreeCtrl::FillTree(const CList<tagTreeNodeInfo, tagTreeNodeInfo&>& list)
{
    POSITION pos = list.GetHeadPosition();
    // An empty list leaves the present items in place instead of clearing the tree.
    if (!pos) return;
    DeleteAllItems();
    // The first entry becomes the top item whatever its own level is, and counts as level 0 for
    // the entry that follows.
    HTREEITEM prev = InsertItem(list.GetNext(pos).SceneName);
    long long p = 0;
    while (pos) {
        const tagTreeNodeInfo& entry = list.GetNext(pos);
        // Each entry's level is compared with the previous one's. For levels 0, 1, 2, 1 the second
        // goes under the first and the third under the second. The fourth climbs 2 - 1 + 1 = 2
        // parents from the third and lands under the first. Climbing past the top yields no
        // parent, so the entry goes to the root.
        const long long n = entry.Level;
        if (n > p + 1) break;  // a jump of more than one level ends the list
        HTREEITEM parent = prev;
        // n <= p: the item p - n + 1 levels above the previous one (the top when fewer).
        for (long long up = n <= p ? p - n + 1 : 0; up > 0 && parent; --up) parent = GetParentItem(parent);
        prev = InsertItem(entry.SceneName, parent ? parent : TVI_ROOT);
        p = n;
    }
}

// Tests an item, then its children by recursion, then its next sibling in the loop. A null item,
// as from an empty tree or a leaf, returns null at once.
HTREEITEM CSceneTreeCtrl::FindItem(HTREEITEM hItem, const CString& name) const
{
    for (; hItem; hItem = GetNextSiblingItem(hItem)) {
        if (GetItemText(hItem) == name) return hItem;
        if (HTREEITEM found = FindItem(GetChildItem(hItem), name)) return found;
    }
    return nullptr;
}

// Returns FALSE and leaves the selection alone when no item has the text. In this class a
// navigation is queued by a double click, not by a selection, so calling this does not ask for the
// page.
BOOL CSceneTreeCtrl::SelectPage(const CString& name)
{
    HTREEITEM item = FindItem(GetRootItem(), name);
    return item ? SelectItem(item) : FALSE;
}

LRESULT CSceneTreeCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND hParent = ::GetParent(m_hWnd);
    // Keys belong to the work, whatever has the focus.
    if (message >= WM_KEYFIRST && message <= 0x10F) return ::SendMessage(hParent, message, wParam, lParam);
    if (message == WM_SETFOCUS) {
        // The tree handles the focus first; the parent is then told, with the tree's handle in
        // wParam.
        const LRESULT result = CTreeCtrl::WindowProc(message, wParam, lParam);
        ::SendMessage(hParent, WM_SETFOCUS, reinterpret_cast<WPARAM>(m_hWnd), 0);
        return result;
    }
    if (message == WM_LBUTTONDBLCLK) {
        HTREEITEM item = HitTest(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        // The tree's first item does not navigate. The base class never sees the double click, so
        // its default expanding and collapsing does not happen either.
        if (item && item != GetRootItem()) {
            SelectItem(item);
            // The message carries a bare pointer into this local string. That works because
            // SendMessage returns only after the handler has run; a handler that needs the name
            // later must copy it.
            const CString name = GetItemText(item);
            ::SendMessage(hParent, WM_QUEUENAVIGATION, ZVNAV_BYNAME, reinterpret_cast<LPARAM>(static_cast<LPCSTR>(name)));
        }
        return 0;
    }
    return CTreeCtrl::WindowProc(message, wParam, lParam);
}

// Handles the custom-draw notification passed back to the tree and leaves all others to the base
// class.
BOOL CSceneTreeCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (message != WM_NOTIFY || !hdr || hdr->code != NM_CUSTOMDRAW)
        return CTreeCtrl::OnChildNotify(message, wParam, lParam, pResult);
    auto* draw = reinterpret_cast<NMTVCUSTOMDRAW*>(lParam);
    LRESULT result = CDRF_DODEFAULT;
    if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) {
        // Without this answer at the start of painting the control would not send the per-item
        // stage, and the colours below would never be set.
        result = CDRF_NOTIFYITEMDRAW;
    } else if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
        // Selected and unselected items share the background, so the text colour alone marks the
        // selection: white when selected, blue otherwise.
        draw->clrTextBk = SCENETREE_BKCOLOR;
        draw->clrText = (draw->nmcd.uItemState & CDIS_SELECTED) ? RGB(255, 255, 255) : RGB(0, 0, 255);
    }
    if (pResult) *pResult = result;
    return TRUE;
}

// ---------------------------------------------------------------------------------------
// Video panes

void SetVideoBackendFactory(VideoBackendFactory factory) { g_videoBackendFactory = factory; }

// Sends the previous state in wParam and the new one in lParam, then remembers the new one. The
// first event carries 0 as previous state; going from stopped to playing sends 1 and 3.
void CWMPEventDispatch::PlayStateChange(long newState)
{
    ::SendMessage(m_hPane, WM_VIDEOPLAYSTATE, static_cast<WPARAM>(m_nLastState), static_cast<LPARAM>(newState));
    m_nLastState = newState;
}

// The position travels as whole milliseconds with the fraction cut off: 1.2345 seconds becomes
// 1234.
void CWMPEventDispatch::PositionChange(double, double newPosition)
{
    ::SendMessage(m_hPane, WM_VIDEOPOSITION, 0, static_cast<LPARAM>(newPosition * 1000.0));
}

// The player's coordinates are ignored and the cursor's screen position is used, which is what a
// caption press carries. The message is posted, not sent, so the drag's message loop does not
// start inside the player's event call.
void CWMPEventDispatch::MouseDown(short button, short, long, long)
{
    if (button != 1) return;
    POINT pt;
    GetCursorPos(&pt);
    ::PostMessage(m_hPane, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(pt.x, pt.y));
}

// Client presses and the player's mouse events both end up as a caption press with screen
// coordinates, so one branch does all dragging. Moving the window then raises WM_MOVE, which tells
// the parent to bring the rest of the column along.
LRESULT CVideoPaneWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_LBUTTONDOWN: {
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ::ClientToScreen(m_hWnd, &pt);
        ::SendMessage(m_hWnd, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(pt.x, pt.y));
        return 0;
    }
    case WM_NCLBUTTONDOWN: {
        // Dragging by the caption: the pane moves by the distance once the drag ends.
        if (wParam != HTCAPTION) break;
        POINT offset;
        if (TrackWindowDrag(m_hWnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, TRUE, TRUE, offset) &&
            (offset.x || offset.y)) {
            const RECT rc = RectInParent(m_hWnd);
            ::SetWindowPos(m_hWnd, nullptr, rc.left + offset.x, rc.top + offset.y, 0, 0,
                           SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        return 0;
    }
    case WM_LBUTTONDBLCLK: ::SendMessage(::GetParent(m_hWnd), WM_FOLDSCENETREE, 0, 0); return 0;
    case WM_MOVE: {
        // WM_MOVE gives the corner of the client area, while the parent keeps the pane's outer
        // rectangle. Subtracting the frame converts one to the other: a client corner at 102 with
        // a frame of 2 is reported as 100. Without it every layout would look like a small move.
        const int edge = ClientEdge();
        const int x = GET_X_LPARAM(lParam) - edge;
        const int y = GET_Y_LPARAM(lParam) - edge;
        ::SendMessage(::GetParent(m_hWnd), WM_VIDEOPANEMOVED, 0, MAKELPARAM(x, y));
        break;
    }
    default: break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

CMediaPlayer9::~CMediaPlayer9()
{
    // The player must let go of the event sink before either object is destroyed.
    Close();
    m_pBackend.reset();
}

BOOL CMediaPlayer9::Create(const RECT& rect, CWnd* pParent)
{
    // CS_DBLCLKS is needed for the window to receive the double click that folds the page tree.
    LPCSTR cls = AfxRegisterWndClass(CS_DBLCLKS, LoadCursor(nullptr, IDC_ARROW),
                                     static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    if (!CWnd::CreateEx(WS_EX_CLIENTEDGE, cls, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect, pParent, 0))
        return FALSE;
    // Without a player the pane stays empty; the layout still places it.
    if (g_videoBackendFactory) m_pBackend = g_videoBackendFactory();
    // The player gets its window and control before its event sink. A parent that is not a
    // CZVOCXPlayerCtrl gives a null control. The sink stays owned by the pane and the player holds
    // a bare pointer, so Close has to withdraw it before freeing it.
    if (m_pBackend) {
        m_pBackend->SetWindow(m_hWnd);
        m_pBackend->SetControl(dynamic_cast<CZVOCXPlayerCtrl*>(pParent));
        m_pEventSink = std::make_unique<CWMPEventDispatch>(m_hWnd);
        m_pBackend->Advise(m_pEventSink.get());
    }
    return TRUE;
}

void CMediaPlayer9::Open(const CString& path, std::shared_ptr<zvnet::DownloadGate> gate)
{
    // Remembered even when there is no player, so GetURL still reports it.
    m_strURL = path;
    if (!m_pBackend) return;
    m_pBackend->SetURL(path, std::move(gate));
    m_pBackend->Stop();
    Refresh(FALSE);
}

void CMediaPlayer9::Play()
{
    if (!m_pBackend) return;
    m_pBackend->Play();
    Refresh(TRUE);
}

void CMediaPlayer9::Stop()
{
    if (!m_pBackend) return;
    m_pBackend->Stop();
    Refresh(FALSE);
}

void CMediaPlayer9::Pause()
{
    if (!m_pBackend) return;
    m_pBackend->Pause();
    Refresh(FALSE);
}

double CMediaPlayer9::GetPosition() { return m_pBackend ? m_pBackend->GetPosition() : 0.0; }

void CMediaPlayer9::SetPosition(double seconds)
{
    // Written as a negated comparison so that NaN is turned away together with negative values.
    if (!m_pBackend || !(seconds >= 0)) return;
    m_pBackend->SetPosition(seconds);
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

// Starting the timer again under the same id replaces the running one, so repeated calls to Play
// do not add timers. The single invalidation also redraws the frame when playback has stopped.
// Nothing happens without a window.
void CMediaPlayer9::Refresh(BOOL bPlaying)
{
    if (!m_hWnd) return;
    if (bPlaying)
        ::SetTimer(m_hWnd, kVideoRefreshTimer, kVideoRefreshMs, nullptr);
    else
        ::KillTimer(m_hWnd, kVideoRefreshTimer);
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CMediaPlayer9::OnPaint()
{
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    if (dc) {
        RECT client;
        ::GetClientRect(m_hWnd, &client);
        ::FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        // Drawn over the black fill, so whatever the frame does not cover stays black.
        if (m_pBackend) m_pBackend->Draw(dc, client);
    }
    ::EndPaint(m_hWnd, &ps);
}

// Can be called repeatedly: the second call finds no sink and does nothing, as when DestroyPanes
// closes the pane and the destructor does so again. The player itself is kept.
void CMediaPlayer9::Close()
{
    if (m_pBackend && m_pEventSink) m_pBackend->Advise(nullptr);
    m_pEventSink.reset();
}

// Measures the frame as the distance from the window's left side to its client area. The WM_MOVE
// handler uses this one width for both axes.
int CMediaPlayer9::ClientEdge() const
{
    if (!m_hWnd) return 0;
    POINT origin{0, 0};
    ::ClientToScreen(m_hWnd, &origin);
    RECT rc;
    ::GetWindowRect(m_hWnd, &rc);
    return origin.x - rc.left;
}

LRESULT CMediaPlayer9::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_VIDEOPLAYSTATE:
    // The player's events reach the pane first and go on to the control unchanged; the control's
    // result is returned.
    case WM_VIDEOPOSITION: return ::SendMessage(::GetParent(m_hWnd), message, wParam, lParam);
    case WM_PAINT: OnPaint(); return 0;
    case WM_ERASEBKGND: return 1;  // the paint fills what the frame leaves
    case WM_TIMER:
        if (wParam != kVideoRefreshTimer) break;
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
        return 0;
    default: break;
    }
    return CVideoPaneWnd::WindowProc(message, wParam, lParam);
}

BOOL CVideoCap::Create(const RECT& rect, CWnd* pParent)
{
    LPCSTR cls = AfxRegisterWndClass(CS_DBLCLKS, LoadCursor(nullptr, IDC_ARROW),
                                     static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    if (!CWnd::CreateEx(0, cls, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, rect, pParent, 0))
        return FALSE;
    CLSID clsid;
    // Drops a control left from an earlier call before the pointer is filled again.
    m_pCapture.Release();
    if (SUCCEEDED(CLSIDFromProgID(u"" VIDEOCAPTURE_PROGID, &clsid)))
        CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IVideoCapture, reinterpret_cast<void**>(&m_pCapture));
    // A capture control that cannot be created is not a failure: the pane exists, m_pCapture stays
    // null, and callers have to test it.
    return TRUE;
}

// ---------------------------------------------------------------------------------------
// Pointer window

CWndPointer::~CWndPointer()
{
    // The window shows the icon, so it goes before the icon is destroyed.
    DestroyWindow();
    if (m_hIcon) DestroyIcon(m_hIcon);
}

BOOL CWndPointer::Create(const RECT& rect, CWnd* pParent)
{
    InitCommonControls();
    // Created without WS_VISIBLE: the window stays hidden until PlacePointerWindow first puts it
    // somewhere.
    if (!CWnd::Create(WC_STATIC, nullptr, WS_CHILD | WS_CLIPSIBLINGS | SS_ICON, rect, pParent, IDC_WNDPOINTER))
        return FALSE;
    // Has to come before LoadImage, which looks the icon up by the id registered here.
    RegisterPointerIcon();
    // Loaded without LR_SHARED, so this object owns the icon and the destructor must free it. A
    // repeated Create reuses the one it has.
    if (!m_hIcon)
        m_hIcon = static_cast<HICON>(
            LoadImage(AfxGetResourceHandle(), MAKEINTRESOURCE(IDI_POINTER), IMAGE_ICON, kPointerSize, kPointerSize, 0));
    if (m_hIcon) SendMessage(STM_SETICON, reinterpret_cast<WPARAM>(m_hIcon), 0);
    return TRUE;
}

// ---------------------------------------------------------------------------------------
// The control's side

BOOL CZVOCXPlayerCtrl::CreatePanes()
{
    // Builds the column with provisional rectangles and lets LayoutPanes place it at the end. On
    // FALSE the panes made so far remain in their members, where DestroyPanes can delete them.
    const int top = m_rcView.top;
    const int height = static_cast<int>(m_projectInfo.ScreenHeight);

    // 1 to 4. The splitters and the page tree; without them there is no window.
    m_pVSplitter = new CVSplitterBar;
    if (!m_pVSplitter->Create(RECT{kColumnWidth, top, kColumnWidth + kBarWidth, top + height}, this, IDC_VSPLITTER))
        return FALSE;
    m_pHSplitterVideo = new CHSplitterBar;
    if (!m_pHSplitterVideo->Create(RECT{0, top + kColumnWidth, kColumnWidth, top + kColumnWidth + kBarWidth}, this,
                                   IDC_HSPLITTER_VIDEO))
        return FALSE;
    m_pHSplitterTree = new CHSplitterBar;
    if (!m_pHSplitterTree->Create(RECT{0, 0, 0, 0}, this, IDC_HSPLITTER_TREE)) return FALSE;
    m_pSceneTree = new CSceneTreeCtrl;
    const DWORD treeStyle = WS_CHILD | WS_VISIBLE | TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT |
                            TVS_SHOWSELALWAYS | TVS_DISABLEDRAGDROP;
    if (!m_pSceneTree->Create(treeStyle, RECT{0, top + kColumnWidth + kBarWidth, kColumnWidth, top + height}, this,
                              IDC_SCENETREE))
        return FALSE;
    // Matches the background set for each item, so the area around the items has the same colour.
    m_pSceneTree->SetBkColor(SCENETREE_BKCOLOR);
    m_pSceneTree->FillTree(m_projectInfo.PageTree);

    // 5. The replay clock.
    m_dwReplayStart = GetTickCount();

    // 6. The video pane.
    if (m_strPlayMode.CompareNoCase("PlayVideo") == 0) {
        m_pMediaPlayer = new CMediaPlayer9;
        if (m_pMediaPlayer->Create(RECT{0, 0, 320, 240}, this)) {
            m_pMediaPlayer->Open(m_strRecordVideo, m_downloadGate);
            m_pReplayVideo = m_pMediaPlayer;
            // Points at the pane's handle member rather than copying the handle. Users must test
            // both the pointer and the handle, and the pointer must be cleared before the pane is
            // deleted.
            m_phVideoPane = &m_pMediaPlayer->m_hWnd;
        }
        m_nMode = PLAYMODE_REPLAY;
        m_pWndPointer = new CWndPointer;
        m_pWndPointer->Create(RECT{0, 0, kPointerSize, kPointerSize}, this);
        // The new window is still hidden and has no position yet; this stops PlacePointerWindow
        // from showing it before its first placement.
        m_bPointerPlaced = FALSE;
    } else if (m_strPlayMode.CompareNoCase("Capture") == 0) {
        m_pVideoCap = new CVideoCap;
        if (m_pVideoCap->Create(RECT{0, 0, kColumnWidth, kColumnWidth}, this)) {
            // Done before m_phVideoPane is set, so OnVideoPaneMoved ignores the move this causes.
            m_pVideoCap->MoveWindow(0, top, kColumnWidth, kColumnWidth);
            m_phVideoPane = &m_pVideoCap->m_hWnd;
        }
        m_nMode = PLAYMODE_CAPTURE;
        m_pVideoCapture = m_pVideoCap->m_pCapture;
        if (m_pVideoCapture) {
            // The base path is converted from GBK to UTF-16. The BSTR belongs to this function and
            // is freed after the call.
            BSTR base = SysAllocString(text::GbkToUtf16(static_cast<const char*>(m_strRecordBase)).c_str());
            m_pVideoCapture->SetBasePath(base);
            SysFreeString(base);
        }
    }

    // 7, 8.
    m_nLayoutKind = LayoutKindFromName(m_strRecordLayout, m_nLayoutKind);
    LayoutPanes(TRUE);
    return TRUE;
}

// The recording and its work are downloads that arrive after the panes were made: the
// panes take the recording's layout and the work's page tree and view when they come.
void CZVOCXPlayerCtrl::LayoutPanesForArrival()
{
    // An arrival while there is no tree window changes nothing here.
    if (!m_pSceneTree || !::IsWindow(m_pSceneTree->m_hWnd)) return;
    m_nLayoutKind = LayoutKindFromName(m_strRecordLayout, m_nLayoutKind);
    m_pSceneTree->FillTree(m_projectInfo.PageTree);
    LayoutPanes(TRUE);
}

void CZVOCXPlayerCtrl::DestroyPanes()
{
    // Cleared first, because it points into one of the pane objects deleted below and the message
    // handlers test it.
    m_phVideoPane = nullptr;
    delete m_pVSplitter;
    m_pVSplitter = nullptr;
    delete m_pHSplitterTree;
    m_pHSplitterTree = nullptr;
    delete m_pSceneTree;
    m_pSceneTree = nullptr;
    delete m_pHSplitterVideo;
    m_pHSplitterVideo = nullptr;
    if (m_pMediaPlayer) {
        m_pMediaPlayer->Close();
        // m_pReplayVideo may be a second pointer to the same object, so it is cleared before the
        // delete; one that refers to another video is left alone.
        if (m_pReplayVideo == m_pMediaPlayer) m_pReplayVideo = nullptr;
        delete m_pMediaPlayer;
        m_pMediaPlayer = nullptr;
    }
    delete m_pVideoCap;
    m_pVideoCap = nullptr;
}

void CZVOCXPlayerCtrl::PlacePointerWindow()
{
    if (!m_pWndPointer || !::IsWindow(m_pWndPointer->m_hWnd)) return;
    HWND hPointer = m_pWndPointer->m_hWnd;
    if (!m_bShowPointer) {
        if (::IsWindowVisible(hPointer)) ::ShowWindow(hPointer, SW_HIDE);
        return;
    }
    // m_ptPointer is relative to the view: with the view's left edge at 202, a pointer x of 10
    // places the window at 212. The window is moved only when the point has changed since the last
    // placement, and the same call shows it.
    if (m_ptPointer.x != m_ptPointerPlaced.x || m_ptPointer.y != m_ptPointerPlaced.y) {
        ::SetWindowPos(hPointer, nullptr, m_rcView.left + m_ptPointer.x, m_rcView.top + m_ptPointer.y, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        m_ptPointerPlaced = m_ptPointer;
        m_bPointerPlaced = TRUE;
    } else if (m_bPointerPlaced && !::IsWindowVisible(hPointer)) {
        // Shown again by the menu where it was.
        ::ShowWindow(hPointer, SW_SHOWNA);
    }
}

void CZVOCXPlayerCtrl::SelectPageInTree(const CString& name)
{
    if (m_pSceneTree && ::IsWindow(m_pSceneTree->m_hWnd)) m_pSceneTree->SelectPage(name);
}

// With bFirst the pane gets its standard size and the view its place for the layout kind.
// Otherwise the sizes the user has dragged are kept, and only the centred layout is worked out
// again.
void CZVOCXPlayerCtrl::LayoutPanes(BOOL bFirst)
{
    // The width the column and the view share is the control window's: it plays in its own
    // window, which need not fill the screen.
    RECT client = m_rcWindow;
    if (m_hWnd) ::GetClientRect(m_hWnd, &client);
    const int screen = client.right - client.left;
    RECT& pane = m_rcVideoPane;
    const int viewWidth = m_rcView.right - m_rcView.left;
    // Shifts the view sideways only; its size and vertical place do not change.
    auto moveViewTo = [this](int left) { OffsetRect(&m_rcView, left - m_rcView.left, 0); };
    if (bFirst) {
        switch (m_nLayoutKind) {
        case LAYOUT_CENTER: {
            // Centres pane and view as a pair. For a window 1024 wide and a view 640 wide, left is
            // (1024 - 640 - 200) / 2 = 92, the pane spans 92 to 292 and the view starts at 294.
            const int left = (m_rcView.left + screen - m_rcView.right - kColumnWidth) / 2;
            pane = RECT{left, m_rcView.top, left + kColumnWidth, m_rcView.top + kColumnWidth};
            moveViewTo(left + kColumnWidth + kBarWidth);
            break;
        }
        case LAYOUT_OVERLAY:
            // The view has to move first, since the pane is laid on its new upper left corner.
            // With the same widths both start at (1024 - 640) / 2 = 192.
            moveViewTo((screen - viewWidth) / 2);
            pane = RECT{m_rcView.left, m_rcView.top, m_rcView.left + kColumnWidth, m_rcView.top + kColumnWidth};
            break;
        case LAYOUT_LEFT_RIGHT:
            pane = RECT{0, m_rcView.top, kColumnWidth, m_rcView.top + kColumnWidth};
            moveViewTo(screen - viewWidth);
            break;
        case LAYOUT_LEFT:
            pane = RECT{0, m_rcView.top, kColumnWidth, m_rcView.top + kColumnWidth};
            moveViewTo(kColumnWidth + kBarWidth);
            break;
        default: break;
        }
        // Leaves room for the lower bar, which then ends level with the view's bottom.
        m_nTreeBottom = m_rcView.bottom - kBarWidth;
        // The tree's other bottom edge, exchanged with the current one on folding. Being level
        // with the pane's bottom, it leaves the tree no height.
        m_nTreeFoldBottom = pane.bottom;
    } else if (m_nLayoutKind == LAYOUT_CENTER) {
        const int width = pane.right - pane.left;
        const int height = pane.bottom - pane.top;
        // Centres again with the pane's present width. Dragging the vertical bar 30 to the right
        // makes the pane 230 wide, so for a window of 1024 and a view of 640 left becomes 77 and
        // the view starts at 309.
        const int left = (m_rcView.left + screen - m_rcView.right - width) / 2;
        pane = RECT{left, m_rcView.top, left + width, m_rcView.top + height};
        moveViewTo(pane.right + kBarWidth);
    }
    // Without a video pane only the stored rectangles change; the tree and the bars stay where
    // they are.
    if (m_phVideoPane && *m_phVideoPane) {
        PlaceColumn(TRUE);
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
    }
}

void CZVOCXPlayerCtrl::PlaceColumn(BOOL bPane)
{
    // m_rcVideoPane must already hold the new place here. Moving the pane window sends
    // WM_VIDEOPANEMOVED back to the control, which then finds a difference of 0 and shifts nothing
    // a second time.
    const RECT pane = m_rcVideoPane;
    const int width = pane.right - pane.left;
    const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    // bPane is FALSE when the pane window has already moved itself and only the tree and the bars
    // have to follow.
    if (bPane && m_phVideoPane && *m_phVideoPane)
        ::SetWindowPos(*m_phVideoPane, nullptr, pane.left, pane.top, width, pane.bottom - pane.top, flags);
    // A folded tree has no height left (rather than a negative one).
    if (m_pSceneTree && m_pSceneTree->m_hWnd) {
        ::SetWindowPos(m_pSceneTree->m_hWnd, nullptr, pane.left, pane.bottom + kBarWidth, width,
                       std::max(0, m_nTreeBottom - pane.bottom - kBarWidth), flags);
        m_pSceneTree->Invalidate();
    }
    if (m_pVSplitter && m_pVSplitter->m_hWnd)
        ::SetWindowPos(m_pVSplitter->m_hWnd, nullptr, pane.right, pane.top, kBarWidth,
                       std::max(0, m_nTreeBottom - pane.top), flags);
    if (m_pHSplitterVideo && m_pHSplitterVideo->m_hWnd)
        ::SetWindowPos(m_pHSplitterVideo->m_hWnd, nullptr, pane.left, pane.bottom, width, kBarWidth, flags);
    if (m_pHSplitterTree && m_pHSplitterTree->m_hWnd)
        ::SetWindowPos(m_pHSplitterTree->m_hWnd, nullptr, pane.left, m_nTreeBottom, width, kBarWidth, flags);
}

LRESULT CZVOCXPlayerCtrl::OnSplitterMoved(WPARAM wParam, LPARAM lParam)
{
    // Undoes the sender's cast through INT_PTR, so a drag to the left or upwards arrives as a
    // negative number.
    const int offset = static_cast<int>(static_cast<INT_PTR>(wParam));
    switch (static_cast<int>(lParam)) {
    case IDC_VSPLITTER: m_rcVideoPane.right += offset; break;
    case IDC_HSPLITTER_VIDEO: m_rcVideoPane.bottom += offset; break;
    case IDC_HSPLITTER_TREE: m_nTreeBottom += offset; break;
    default: break;
    }
    // FALSE keeps the edge just changed; a first layout would put the standard sizes back.
    LayoutPanes(FALSE);
    return 0;
}

LRESULT CZVOCXPlayerCtrl::OnSetLayoutKind(WPARAM wParam, LPARAM)
{
    m_nLayoutKind = static_cast<int>(wParam);
    // A full layout, so sizes the user has dragged and a folded tree return to the standard
    // arrangement.
    LayoutPanes(TRUE);
    return 0;
}

LRESULT CZVOCXPlayerCtrl::OnFoldSceneTree(WPARAM, LPARAM)
{
    // A second double click swaps the two edges back, so the tree returns to the height it had
    // before folding.
    std::swap(m_nTreeBottom, m_nTreeFoldBottom);
    LayoutPanes(FALSE);
    return 0;
}

LRESULT CZVOCXPlayerCtrl::OnVideoPaneMoved(WPARAM, LPARAM lParam)
{
    // Moves made while the pane is being built come before its layout.
    if (!m_phVideoPane || !*m_phVideoPane) return 0;
    // The difference is taken from the stored rectangle, so a move made by the layout itself comes
    // out as 0 and only a drag by the user shifts the column.
    const int dx = GET_X_LPARAM(lParam) - m_rcVideoPane.left;
    const int dy = GET_Y_LPARAM(lParam) - m_rcVideoPane.top;
    OffsetRect(&m_rcVideoPane, dx, dy);
    // Both bottom edges move along, which keeps the tree's height and lets folding work as before
    // at the new place.
    m_nTreeBottom += dy;
    m_nTreeFoldBottom += dy;
    PlaceColumn(FALSE);
    return 0;
}
