// Mouse and keyboard input of the control: the model under the pointer gets presses,
// releases, clicks, moves, entering and leaving, the page what no model takes; the text
// box with the keyboard focus gets the keys; otherwise keys navigate and reach the page.
// The context menu carries the page commands.
#include "docmodel/SharedHelpers.h"
#include "platform/ui/CMenu.h"
#include "platform/ui/cursor.h"
#include "platform/ui/keystate.h"
#include "platform/ui/menu.h"
#include "platform/ui/messages.h"
#include "platform/ui/moduleres.h"
#include "platform/ui/window.h"
#include "player/TxtWinHost.h"
#include "player/ZVDPlayMCtrlLink.h"
#include "player/ZVDPlayMObject.h"
#include "player/ZVDPlaySceneDoc.h"
#include "player/ZVOCXPlayerCtrl.h"

namespace {

// The page that Home goes to.
const char kIndexPage[] = "索引页";

// The first byte of a double-byte character typed into a text box, until its second.
BYTE g_chLeadByte = 0;

// Mouse moves give models the point followed by the window's client rectangle.
struct tagMovePoint {
    // The point has to stay first: OnMouseMove hands out only its address, and the rectangle is
    // reached as what follows it. The point is in work coordinates, the rectangle in the window's.
    POINT point;
    RECT client;
};

// WindowProc tests these to tell a plain hover from a move with a button held.
const UINT kMouseButtons = MK_LBUTTON | MK_RBUTTON | MK_MBUTTON;

void RegisterControlMenu()
{
    // The initializer of a function-local static runs once, so opening the menu again does not
    // register it again.
    static const bool registered = [] {
        using zvui::MenuItemTemplate;
        const MenuItemTemplate separator{MF_SEPARATOR, 0, "", {}};
        // The commands sit inside one top-level pop-up because OnContextMenu shows submenu 0 of
        // the loaded menu.
        MenuItemTemplate popup{MF_POPUP, 0, "control", {}};
        popup.items = {
            {MF_STRING, ID_NEXTPAGE, "下一页", {}},
            {MF_STRING, ID_PREVPAGE, "上一页", {}},
            separator,
            {MF_STRING, ID_FOLLOWPAGE, "后续页", {}},
            {MF_STRING, ID_PAUSERESUME, "暂停/继续", {}},
            {MF_STRING, ID_AUTOPLAY, "自动播放", {}},
            separator,
            {MF_STRING, ID_PAGELIST, "页面列表", {}},
            separator,
            {MF_STRING, ID_STARTRECORD, "开始录像", {}},
            {MF_STRING, ID_STOPRECORD, "停止录像", {}},
            separator,
            {MF_STRING, ID_SHOWPOINTER, "显示教鞭", {}},
        };
        zvui::RegisterMenuResource(IDR_CONTROLMENU, {popup});
        return true;
    }();
    (void)registered;
}

}  // namespace

// Marks the handling of one message as user input for as long as the scope lives. A press sets
// m_nAddressesAllowed; a mouse press leaves it set when its scope ends, so it lasts until a button
// release, while a key press clears it with its own scope.
CZVOCXPlayerCtrl::UserInputScope::UserInputScope(CZVOCXPlayerCtrl& control, UINT message, LPARAM lParam)
    : control_(control)
{
    switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        // A key held down repeats; only its first press is the user's.
        if (lParam & (1L << 30)) break;
        // Key releases have no case here, so the key press itself must end what it allows.
        ends_ = true;
        [[fallthrough]];
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
        control_.m_nAddressesAllowed = 1;
        input_ = true;
        break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
        // A release grants nothing new. It keeps what the press allowed while its own handlers
        // run, and the destructor then clears it.
        input_ = ends_ = true;
        break;
    default:
        break;
    }
    // This is a count rather than a flag, so a scope opened while another is alive does not end
    // the outer one's input.
    if (input_) ++control_.m_nUserInputDepth;
}

CZVOCXPlayerCtrl::UserInputScope::~UserInputScope()
{
    if (!input_) return;
    --control_.m_nUserInputDepth;
    if (ends_) control_.m_nAddressesAllowed = 0;
}

POINT CZVOCXPlayerCtrl::ToWorkPoint(POINT point) const
{
    // With the view's left edge at 100, a window x of 130 becomes a work x of 30.
    return POINT{point.x - m_rcView.left, point.y - m_rcView.top};
}

// Takes window coordinates and converts them itself; passing a point that went through ToWorkPoint
// would shift it twice.
CZVDPlayMObject* CZVOCXPlayerCtrl::HitTest(int x, int y)
{
    if (!m_pCurSceneDoc) return nullptr;
    const POINT work = ToWorkPoint(POINT{x, y});
    return m_pCurSceneDoc->HitTestObjects(work.x, work.y);
}

CZVDPlayMObject* CZVOCXPlayerCtrl::FindObject(CString name)
{
    return m_pCurSceneDoc ? m_pCurSceneDoc->FindObject(name) : nullptr;
}

// Puts the key in the low byte and the held modifiers in the bytes above it, in the order Shift,
// Alt, Ctrl and without gaps. Ctrl+A gives 0x1141, Ctrl+Shift+A gives 0x111041, and a key without
// modifiers is its plain code.
int CZVOCXPlayerCtrl::MakeKeyCode(UINT vk)
{
    int code = static_cast<int>(vk & 0xFF);
    int shift = 8;
    const struct {
        BOOL down;
        int vk;
    } modifiers[] = {{IsShiftKeyDown(), VK_SHIFT}, {IsAltKeyDown(), VK_MENU}, {IsCtrlKeyDown(), VK_CONTROL}};
    for (const auto& m : modifiers) {
        if (!m.down) continue;
        code |= m.vk << shift;
        shift += 8;
    }
    return code;
}

// Moves the keyboard focus between text boxes; null just takes it away. The old box is shut down
// before the new one is activated. Passing the box that already has the focus would deactivate and
// reactivate it, which is why OnLButtonDown compares first.
void CZVOCXPlayerCtrl::FocusTextBox(tagTextHostInfo* textBox)
{
    if (m_pFocusTextBox) {
        m_pFocusTextBox->bFocus = 0;
        if (CTxtWinHost* host = m_pFocusTextBox->pHost) {
            host->TxInPlaceDeactivate();
            host->TxSendMessage(WM_KILLFOCUS, 0, 0, nullptr);
        }
    }
    m_pFocusTextBox = textBox;
    if (textBox) {
        textBox->bFocus = 1;
        if (CTxtWinHost* host = textBox->pHost) {
            host->TxInPlaceActivate(nullptr);
            host->TxSendMessage(WM_SETFOCUS, 0, 0, nullptr);
        }
    }
}

void CZVOCXPlayerCtrl::OnMouseMove(UINT nFlags, POINT point)
{
    tagMovePoint move{ToWorkPoint(point), RECT{0, 0, 0, 0}};
    GetClientRect(&move.client);
    // The button flags travel in the upper half of the event code: with the left button held
    // (MK_LBUTTON is 1) 0x10000 is added.
    const int moveKind = ZVD_INPUT_MOUSEMOVE | static_cast<int>(nFlags << 16);
    // A dragged model gets the moves wherever the pointer is, and the hover model stays unchanged
    // meanwhile.
    if (m_pDraggedObject) {
        m_pDraggedObject->OnEvent(moveKind, &move.point);
    } else {
        CZVDPlayMObject* previous = m_pHoverObject;
        CZVDPlayMObject* hit = HitTest(point.x, point.y);
        // The new hover model is stored before the events go out, so code they run already sees
        // it. The old model hears of leaving before the new one hears of entering, and the first
        // move onto a model arrives as entering only.
        m_pHoverObject = hit;
        if (previous && previous != hit) previous->OnEvent(ZVD_EVENT_MOUSE_LEAVE, nullptr);
        if (hit) {
            if (hit == previous)
                hit->OnEvent(moveKind, &move.point);
            else
                hit->OnEvent(ZVD_EVENT_MOUSE_ENTER, nullptr);
        }
    }
    Default();
}

void CZVOCXPlayerCtrl::OnLButtonDown(UINT nFlags, POINT point)
{
    CZVDPlayMObject* hit = HitTest(point.x, point.y);
    POINT work = ToWorkPoint(point);
    if (!(nFlags & MK_RBUTTON)) {
        if (hit) {
            // A null text host here means the press takes the focus from the current text box,
            // just as a press on the bare page does.
            tagTextHostInfo* textBox = hit->GetTextHost(&work);
            if (textBox != m_pFocusTextBox) FocusTextBox(textBox);
            hit->OnEvent(ZVD_INPUT_LBUTTONDOWN, &work);
            if (m_pCurSceneDoc) m_pCurSceneDoc->SetFocusObject(hit);
        } else {
            FocusTextBox(nullptr);
        }
    } else if (m_pCurSceneDoc && hit) {
        // With the right button already down this is a press of both buttons. The model becomes
        // the focus object whether or not it handles the event; handling it only skips the default
        // processing.
        const BOOL handled = hit->OnEvent(ZVD_INPUT_BOTHBUTTONS, &work);
        m_pCurSceneDoc->SetFocusObject(hit);
        if (handled) return;
    }
    Default();
}

void CZVOCXPlayerCtrl::OnLButtonUp(UINT /*nFlags*/, POINT point)
{
    POINT work = ToWorkPoint(point);
    // The captured scroll bar hears of the release even when the pointer has left it, and the
    // release then goes on to the models below.
    if (CZVDPlayMObject* bar = CZVDPlayMObject::GetCapturedScrollBar()) bar->OnEvent(ZVD_INPUT_LBUTTONUP, &work);
    // The release that ends a drag goes to the dragged model alone, so it makes no click.
    if (m_pDraggedObject) {
        m_pDraggedObject->OnEvent(ZVD_INPUT_LBUTTONUP, &work);
        return;
    }
    if (CZVDPlayMObject* hit = HitTest(point.x, point.y)) {
        // Both results are stored before they are tested, so a handled click does not keep the
        // release from the model. The model gets the click first, the page gets the release first.
        const BOOL clicked = hit->OnEvent(ZVD_EVENT_CLICK, nullptr);
        const BOOL released = hit->OnEvent(ZVD_INPUT_LBUTTONUP, &work);
        if (clicked || released) return;
    }
    if (m_pCurSceneDoc) {
        m_pCurSceneDoc->FireEvent(ZVD_INPUT_LBUTTONUP);
        m_pCurSceneDoc->FireEvent(ZVD_EVENT_CLICK);
    }
    Default();
}

void CZVOCXPlayerCtrl::OnLButtonDblClk(UINT /*nFlags*/, POINT point)
{
    CZVDPlayMObject* hit = HitTest(point.x, point.y);
    if ((!hit || !hit->OnEvent(ZVD_EVENT_DBLCLICK, nullptr)) && m_pCurSceneDoc)
        m_pCurSceneDoc->FireEvent(ZVD_EVENT_DBLCLICK);
    Default();
}

void CZVOCXPlayerCtrl::OnRButtonDown(UINT nFlags, POINT point)
{
    CZVDPlayMObject* hit = HitTest(point.x, point.y);
    POINT work = ToWorkPoint(point);
    // 1.
    if ((nFlags & MK_LBUTTON) && m_pCurSceneDoc && !m_pDraggedObject) {
        // Over the bare page, both buttons count as a plain right press. A model that leaves the
        // both-buttons event unhandled still gets the right-button event below.
        if (!hit) {
            m_pCurSceneDoc->FireEvent(ZVD_EVENT_RBUTTON);
            Default();
            return;
        }
        const BOOL handled = hit->OnEvent(ZVD_INPUT_BOTHBUTTONS, &work);
        m_pCurSceneDoc->SetFocusObject(hit);
        if (handled) return;
    }
    // 2., 3.
    if (!(hit && hit->OnEvent(ZVD_EVENT_RBUTTON, nullptr)) && m_pCurSceneDoc)
        m_pCurSceneDoc->FireEvent(ZVD_EVENT_RBUTTON);
    Default();
}

void CZVOCXPlayerCtrl::OnContextMenu(CWnd* /*pWnd*/, POINT pos)
{
    if (!m_pCurSceneDoc) return;
    RegisterControlMenu();
    CMenu menu;
    if (!menu.LoadMenu(IDR_CONTROLMENU)) return;
    // The position is already in screen coordinates, as TrackPopupMenu expects. The chosen command
    // is sent to this window.
    if (CMenu* popup = menu.GetSubMenu(0)) popup->TrackPopupMenu(TPM_RIGHTBUTTON, pos.x, pos.y, this);
}

BOOL CZVOCXPlayerCtrl::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    if (pWnd == this) {
        POINT point = {0, 0};
        ::GetCursorPos(&point);
        ScreenToClient(&point);
        // The focused text box is asked before the model under the pointer.
        if (m_pFocusTextBox && m_pFocusTextBox->pHost && m_pFocusTextBox->pHost->DoSetCursor(nullptr, &point))
            return TRUE;
        if (CZVDPlayMObject* hit = HitTest(point.x, point.y)) {
            ::SetCursor(hit->GetCursor());
            return TRUE;
        }
    }
    return COleControl::OnSetCursor(pWnd, nHitTest, message);
}

LRESULT CZVOCXPlayerCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const UserInputScope input(*this, message, lParam);
    // These messages bypass both the text box and the hover model and go straight to the base
    // class; FocusTextBox sends its hosts their own focus messages.
    const bool focusMessage = message == WM_SETFOCUS || message == WM_KILLFOCUS || message == WM_NCDESTROY;
    if (!focusMessage && m_pFocusTextBox && m_pFocusTextBox->pHost) {
        CTxtWinHost* host = m_pFocusTextBox->pHost;
        if (message == WM_CHAR && wParam >= 0x80) {
            if (!g_chLeadByte) {
                g_chLeadByte = static_cast<BYTE>(wParam);
                return 0;
            }
            // The lead byte becomes the high byte: 0xB0 followed by 0xA1 is forwarded as the
            // single character 0xB0A1.
            const WPARAM combined = static_cast<WPARAM>(g_chLeadByte) * 256 + (wParam & 0xFF);
            g_chLeadByte = 0;
            return host->ForwardMessage(m_hWnd, WM_IME_CHAR, combined, lParam);
        }
        // A hover outside the box is left to the control. With a button held the move still
        // reaches the box, so a selection can be dragged past its edge.
        if (message == WM_MOUSEMOVE && !(wParam & kMouseButtons)) {
            RECT area;
            host->GetControlRect(&area);
            if (!PtInRect(&area, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}))
                return COleControl::WindowProc(message, wParam, lParam);
        }
        const LRESULT result = host->ForwardMessage(m_hWnd, message, wParam, lParam);
        // Only these three kinds can stop at the text box, and only if it did not ignore them.
        // Others, such as button presses, go on to the control's own handlers as well.
        if (result != S_MSG_KEY_IGNORED && (message == WM_KEYDOWN || message == WM_MOUSEMOVE || message == WM_IME_CHAR))
            return result;
    }
    // 2.
    if (!focusMessage && m_pHoverObject && PlayMFlashMessage() && message >= WM_MOUSEMOVE && message <= 0x20D &&
        message != WM_RBUTTONDOWN) {
        POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (message == WM_MOUSEWHEEL) ScreenToClient(&at);  // the wheel's point is on the screen
        const POINT work = ToWorkPoint(at);
        // The hover model dates from the last handled move, since OnMouseMove runs from the base
        // call below, so the pointer may have left it by now.
        if (m_pHoverObject->HitTest(work.x, work.y)) {
            LRESULT ignored = 0;
            // The point is passed relative to the model's corner: work x 130 over a model whose
            // left is 100 gives 30. The result is dropped, and the message continues to the base
            // class.
            PlayMFlashMessage()(m_pHoverObject, message, wParam, work.x - m_pHoverObject->m_rcCurrent.left,
                                work.y - m_pHoverObject->m_rcCurrent.top, &ignored);
        }
    }
    return COleControl::WindowProc(message, wParam, lParam);
}

BOOL CZVOCXPlayerCtrl::PreTranslateMessage(MSG* pMsg)
{
    const UINT message = pMsg->message;
    // 1.
    if (m_pFocusTextBox && message != WM_SYSKEYDOWN) {
        // This range covers Page Up, Page Down, End, Home and the four arrows. They go directly to
        // the text box and are consumed here, so they move the caret instead of turning pages.
        if (message == WM_KEYDOWN && pMsg->wParam >= VK_PRIOR && pMsg->wParam <= VK_DOWN && m_pFocusTextBox->pHost) {
            m_pFocusTextBox->pHost->ForwardMessage(m_hWnd, message, pMsg->wParam, pMsg->lParam);
            return TRUE;
        }
        return COleControl::PreTranslateMessage(pMsg);
    }
    // 2.
    if (message != WM_KEYDOWN && message != WM_SYSKEYDOWN) return COleControl::PreTranslateMessage(pMsg);
    // Returning TRUE keeps the key from being dispatched to WindowProc, so the scope there would
    // not cover it.
    const UserInputScope input(*this, message, pMsg->lParam);
    const int code = MakeKeyCode(static_cast<UINT>(pMsg->wParam));
    // The code includes the modifiers, so Shift+Home (0x1024) does not match and goes to the page
    // as an ordinary key.
    if (code == VK_HOME) {
        QueueNavigation(ZVNAV_BYNAME, kIndexPage);
    } else {
        // Relative steps move through the history of visited pages, not the work's page order. The
        // jump is only queued, so the current page still gets the key below.
        if (code == VK_UP) QueueNavigation(ZVNAV_RELATIVE, "-1");
        if (code == VK_DOWN) QueueNavigation(ZVNAV_RELATIVE, "1");
        if (m_pCurSceneDoc) m_pCurSceneDoc->HandleKeyEvent(code);
    }
    // Home skips HandleKeyEvent but still fires this event.
    if (m_pCurSceneDoc) m_pCurSceneDoc->FireEvent(ZVD_PAGE_EVENT_ANYKEY);
    return TRUE;
}

void CZVOCXPlayerCtrl::OnPauseResume()
{
    if (m_pCurSceneDoc) m_pCurSceneDoc->TogglePause();
}

void CZVOCXPlayerCtrl::OnStartRecord() { StartRecording(); }

void CZVOCXPlayerCtrl::OnStopRecord() { StopRecording(); }

// Serves the recording commands, which are enabled in capture mode only.
void CZVOCXPlayerCtrl::OnUpdateRecord(CCmdUI* pCmdUI) { pCmdUI->Enable(m_nMode == PLAYMODE_CAPTURE); }

void CZVOCXPlayerCtrl::OnShowPointer()
{
    m_bShowPointer = !m_bShowPointer;
    PlacePointerWindow();
}

void CZVOCXPlayerCtrl::OnUpdateShowPointer(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_bShowPointer ? 1 : 0); }
