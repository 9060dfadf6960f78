/*
 * Connects CWnd objects to window handles and routes each window's messages to its object.
 * Creation hooks the object in before the first messages arrive; AfxWndProc then finds the object
 * by handle, and WindowProc tries the handlers before the previous window procedure or the default
 * one. Handles without an object get temporary per-thread wrappers, for windows and menus alike.
 * CCmdUI uses the same command routing to refresh menu items and dialog controls. When
 * WM_NCDESTROY has been handled, the object is detached and may delete itself.
 */
#include "platform/ui/CWnd.h"

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/ui/CDC.h"
#include "platform/ui/CDataExchange.h"
#include "platform/ui/CWinApp.h"
#include "platform/ui/internal.h"
#include "platform/ui/moduleres.h"
#include "platform/ui/sysmetrics.h"

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
    ON_WM_INITMENUPOPUP()
END_MESSAGE_MAP()

namespace {

// The message the thread handles now, for Default().
struct CurrentMessage {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};
// Messages nest when a handler sends another one, so CallWndProc saves and restores this around
// each call.
thread_local CurrentMessage t_current;

// The object that the window being created on this thread attaches to.
thread_local CWnd* t_wndInit = nullptr;

// Wrappers made by FromHandle for windows without an object of their own.
thread_local std::map<HWND, std::unique_ptr<CWnd>> t_tempWnds;

class TempWnd : public CWnd {
public:
    // Sets the handle directly and not through Attach, so the window still counts as having no
    // permanent object.
    explicit TempWnd(HWND hwnd) { m_hWnd = hwnd; }
    // A temporary wrapper never destroys the window it names.
    ~TempWnd() override { m_hWnd = nullptr; }
};

// Runs inside CreateWindowEx, once the handle exists, so that the object already receives the
// messages sent during creation.
void HookCreation(HWND hwnd)
{
    CWnd* wnd = t_wndInit;
    // Cleared before anything else: a handler may create further windows during this creation, and
    // they must not attach to the same object.
    t_wndInit = nullptr;
    if (!wnd) return;
    wnd->Attach(hwnd);
    auto proc = reinterpret_cast<WNDPROC>(::GetWindowLongPtr(hwnd, GWLP_WNDPROC));
    if (proc != &AfxWndProc) {
        // A window of another class: the object comes first, the class's procedure after it.
        wnd->SubclassWindow(nullptr);
    }
}

LRESULT CallWndProc(CWnd* wnd, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CurrentMessage saved = t_current;
    t_current = {hwnd, message, wParam, lParam};
    LRESULT result = wnd->WindowProc(message, wParam, lParam);
    // Checked after the handlers have run, because they may have detached or deleted the object.
    // The test compares wnd as a pointer and doesn't touch the object.
    if (message == WM_NCDESTROY && CWnd::FromHandlePermanent(hwnd) == wnd) {
        // The window is gone: the object lets go of it and may delete itself.
        wnd->Detach();
        // Has to come last for the object, as an override may delete it; the lines below use
        // locals and thread state only.
        wnd->PostNcDestroy();
    }
    t_current = saved;
    return result;
}

}  // namespace

LRESULT AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* wnd = CWnd::FromHandlePermanent(hWnd);
    // Also covers messages that arrive after Detach or from a destructor that has already unhooked
    // the object.
    if (!wnd) return ::DefWindowProc(hWnd, message, wParam, lParam);
    return CallWndProc(wnd, hWnd, message, wParam, lParam);
}

// Builds the class name from the style and the three handles, so equal arguments share one class
// and differing ones get their own. Style 8, for example, gives a name that starts with
// "ZvWnd:8:".
LPCSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon)
{
    static std::mutex lock;
    // Allocated and never freed, so the returned names stay valid while static objects are being
    // destroyed.
    static auto* names = new std::map<std::string, std::string>;
    char name[96];
    std::snprintf(name, sizeof(name), "ZvWnd:%x:%p:%p:%p", nClassStyle, static_cast<void*>(hCursor),
                  static_cast<void*>(hbrBackground), static_cast<void*>(hIcon));
    std::lock_guard<std::mutex> guard(lock);
    auto it = names->find(name);
    if (it != names->end()) return it->second.c_str();
    // Map nodes don't move when others are added, so the pointer to this string can be handed out
    // for good.
    std::string& stored = (*names)[name];
    stored = name;
    WNDCLASS wc{};
    wc.style = nClassStyle;
    wc.lpfnWndProc = &AfxWndProc;
    wc.hCursor = hCursor;
    wc.hbrBackground = hbrBackground;
    wc.hIcon = hIcon;
    wc.lpszClassName = stored.c_str();
    ::RegisterClass(&wc);
    return stored.c_str();
}

BOOL AfxPreTranslateMessage(MSG* pMsg)
{
    if (!pMsg) return FALSE;
    // Offers the message to the target window and then to its parents, ending with the first
    // window that isn't a child. A dialog thus sees the keys meant for its controls, while the
    // window that owns the dialog doesn't. The first TRUE stops the walk.
    for (HWND hwnd = pMsg->hwnd; hwnd;) {
        if (CWnd* wnd = CWnd::FromHandlePermanent(hwnd))
            if (wnd->PreTranslateMessage(pMsg)) return TRUE;
        if (!(::GetWindowLongPtr(hwnd, GWL_STYLE) & WS_CHILD)) break;
        hwnd = ::GetParent(hwnd);
    }
    return FALSE;
}

CWnd::~CWnd()
{
    // Destroys the window only if it still exists and still belongs to this object. A detached
    // object or a temporary wrapper has no handle by now and leaves the window alone.
    if (m_hWnd && ::IsWindow(m_hWnd) && FromHandlePermanent(m_hWnd) == this) {
        HWND hwnd = m_hWnd;
        // The object is half gone: the window's last messages take the default path.
        zvui::SetWindowObject(hwnd, nullptr);
        // The window's last messages then go straight to the procedure that was there before
        // subclassing.
        if (m_pfnSuper) ::SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
        m_hWnd = nullptr;
        ::DestroyWindow(hwnd);
    }
}

CWnd* CWnd::FromHandlePermanent(HWND hWnd)
{
    return static_cast<CWnd*>(zvui::GetWindowObject(hWnd));
}

// Prefers the permanent object and otherwise makes or reuses this thread's wrapper. Don't keep the
// result: a wrapper is freed by DeleteTempMap, or as soon as an object is attached to the handle.
CWnd* CWnd::FromHandle(HWND hWnd)
{
    if (!hWnd) return nullptr;
    if (CWnd* wnd = FromHandlePermanent(hWnd)) return wnd;
    auto& temp = t_tempWnds[hWnd];
    if (!temp) temp = std::make_unique<TempWnd>(hWnd);
    return temp.get();
}

void CWnd::DeleteTempMap() { t_tempWnds.clear(); }

BOOL CWnd::Attach(HWND hWndNew)
{
    // One object holds at most one window, and one window has at most one permanent object; an
    // attempt to break either rule changes nothing.
    if (!hWndNew || m_hWnd || FromHandlePermanent(hWndNew)) return FALSE;
    m_hWnd = hWndNew;
    zvui::SetWindowObject(hWndNew, this);
    // Frees the wrapper made for this handle, so pointers from earlier FromHandle calls on this
    // thread become invalid here.
    t_tempWnds.erase(hWndNew);
    return TRUE;
}

// Separates the two without destroying the window, which becomes the caller's to manage. The
// window's entry is cleared only if it names this object.
HWND CWnd::Detach()
{
    HWND hwnd = m_hWnd;
    if (hwnd && FromHandlePermanent(hwnd) == this) zvui::SetWindowObject(hwnd, nullptr);
    m_hWnd = nullptr;
    return hwnd;
}

BOOL CWnd::SubclassWindow(HWND hWnd)
{
    // nullptr: the window this object was just attached to while being created.
    if (hWnd) {
        if (!Attach(hWnd)) return FALSE;
    } else if (!m_hWnd) {
        return FALSE;
    }
    auto old = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtr(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
    // AfxWndProc must not be stored as the previous procedure: DefWindowProc would call it, and it
    // would dispatch the same message to this object again without end.
    if (old != &AfxWndProc) m_pfnSuper = old;
    // Called when the handle and the previous procedure are both in place, so an override can
    // already use the window.
    PreSubclassWindow();
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent)
{
    if (!pParent) return FALSE;
    HWND item = ::GetDlgItem(pParent->m_hWnd, static_cast<int>(nID));
    return item ? SubclassWindow(item) : FALSE;
}

HWND CWnd::UnsubclassWindow()
{
    if (!m_hWnd) return nullptr;
    // The old procedure goes back first, while the handle is still known; Detach then clears it
    // and returns it.
    if (m_pfnSuper) ::SetWindowLongPtr(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    m_pfnSuper = nullptr;
    return Detach();
}

BOOL CWnd::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                  UINT nID, void*)
{
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect, pParentWnd, nID, nullptr);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                    CWnd* pParentWnd, UINT nID, LPVOID lpParam)
{
    // Turns the corners into a position and a size: left 10, top 20, right 110, bottom 70 becomes
    // x 10, y 20, width 100, height 50. The id travels in the menu parameter, as Win32 does for
    // child windows.
    return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, pParentWnd ? pParentWnd->m_hWnd : nullptr,
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(nID)), lpParam);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam)
{
    CREATESTRUCT cs{};
    cs.dwExStyle = dwExStyle;
    // Without a class name the window gets a shared class with an arrow cursor and double-click
    // messages.
    cs.lpszClass = lpszClassName ? lpszClassName : AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW));
    cs.lpszName = lpszWindowName;
    cs.style = static_cast<LONG>(dwStyle);
    cs.x = x;
    cs.y = y;
    cs.cx = nWidth;
    cs.cy = nHeight;
    cs.hwndParent = hWndParent;
    cs.hMenu = nIDorHMenu;
    cs.lpCreateParams = lpParam;
    // An override may edit cs, and the edited values are the ones used below. On refusal
    // PostNcDestroy still runs, so an object that deletes itself there is freed; nothing may touch
    // it afterwards.
    if (!PreCreateWindow(cs)) {
        PostNcDestroy();
        return FALSE;
    }
    // The object and the hook are set directly before the call, so the next window created on this
    // thread is the one that attaches.
    t_wndInit = this;
    zvui::detail::SetCreationHook(&HookCreation);
    HWND hwnd = ::CreateWindowEx(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style), cs.x, cs.y,
                                 cs.cx, cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance, cs.lpCreateParams);
    if (t_wndInit == this) {
        // The window was never made (no such class): the hook did not run.
        t_wndInit = nullptr;
        zvui::detail::SetCreationHook(nullptr);
    }
    // Judged by the local handle and not by m_hWnd, since handlers may have detached or deleted
    // the object during creation.
    return hwnd != nullptr;
}

// For code that creates the window by another call than CreateEx. Pair it with UnhookWindowCreate,
// or the next unrelated window on this thread would attach to this object.
void CWnd::HookWindowCreate()
{
    t_wndInit = this;
    zvui::detail::SetCreationHook(&HookCreation);
}

void CWnd::UnhookWindowCreate()
{
    // Already null when the hook has run, so calling this after a successful creation does
    // nothing.
    if (t_wndInit) {
        t_wndInit = nullptr;
        zvui::detail::SetCreationHook(nullptr);
    }
}

BOOL CWnd::DestroyWindow()
{
    if (!m_hWnd) return FALSE;
    // CallWndProc detaches the object and calls PostNcDestroy during this call, so an object that
    // deletes itself there is gone on return.
    return ::DestroyWindow(m_hWnd);
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT&) { return TRUE; }

void CWnd::PreSubclassWindow() {}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    // The default handling runs only when no handler took the message, and its result then
    // replaces the one from OnWndMsg.
    if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
    return result;
}

// Sorts messages by kind: commands and notifications have their own routes, a draw request is
// first offered to the control's object, and the rest is looked up in the message maps. FALSE lets
// WindowProc go on to the default handling.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    LRESULT result = 0;
    BOOL handled = FALSE;
    if (message == WM_COMMAND) {
        handled = OnCommand(wParam, lParam);
        result = handled ? 1 : 0;
    } else if (message == WM_DRAWITEM && lParam &&
               [&] {
                   // An owner-drawn control draws itself when its object says so.
                   auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
                   CWnd* child = FromHandlePermanent(dis->hwndItem);
                   return child && child != this && child->OnChildNotify(message, wParam, lParam, &result);
               }()) {
        handled = TRUE;
    } else if (message == WM_NOTIFY) {
        handled = OnNotify(wParam, lParam, &result);
    } else {
        // Commands are found by OnCmdMsg, never as plain messages.
        for (const AFX_MSGMAP* map = GetMessageMap(); map && !handled;
             map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
            // Maps are searched from the most derived class to the base, each up to the entry with
            // a null handler. Only the first match in a map is called; if it answers FALSE, the
            // search goes on in the base class's map.
            for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn; ++e) {
                // Entries with a code or an id belong to commands and notifications and don't
                // match here, even when the message number is equal.
                if (e->nMessage != message || e->nCode != 0 || e->nID != 0) continue;
                handled = e->pfn(this, message, wParam, lParam, nullptr, &result);
                break;
            }
        }
    }
    if (pResult) *pResult = result;
    return handled;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A subclassed window falls back to its former procedure, so a standard control keeps its own
    // behaviour for messages the object doesn't handle.
    if (m_pfnSuper) return ::CallWindowProc(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProc(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The low word is the id and the high word the notification code: 0x00010064 means id 100 with
    // code 1.
    UINT id = LOWORD(wParam);
    UINT code = HIWORD(wParam);
    HWND control = reinterpret_cast<HWND>(lParam);
    // Menu commands carry no control handle and go directly to the command routing.
    if (control) {
        // A control's notification goes back to the control first.
        CWnd* child = FromHandlePermanent(control);
        if (child && child->OnChildNotify(WM_COMMAND, wParam, lParam, nullptr)) return TRUE;
    }
    return OnCmdMsg(id, static_cast<int>(code), nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    auto* nmhdr = reinterpret_cast<NMHDR*>(lParam);
    if (!nmhdr) return FALSE;
    CWnd* child = FromHandlePermanent(nmhdr->hwndFrom);
    // The control's own object may handle the notification; only if it declines does this window
    // look for a handler by code and id.
    if (child && child->OnChildNotify(WM_NOTIFY, wParam, lParam, pResult)) return TRUE;
    return DispatchCmd(WM_NOTIFY, nmhdr->code, static_cast<UINT>(nmhdr->idFrom), nmhdr, pResult, nullptr);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // Adding WM_REFLECT_BASE separates a control's handlers for its own notifications from those
    // it has as the parent of other controls. The id is 0, as the control is itself the sender.
    // Other messages, including WM_DRAWITEM, answer FALSE unless a subclass overrides this.
    if (message == WM_COMMAND)
        return DispatchCmd(WM_COMMAND + WM_REFLECT_BASE, HIWORD(wParam), 0, nullptr, pResult, nullptr);
    if (message == WM_NOTIFY) {
        auto* nmhdr = reinterpret_cast<NMHDR*>(lParam);
        return DispatchCmd(WM_NOTIFY + WM_REFLECT_BASE, nmhdr->code, 0, nmhdr, pResult, nullptr);
    }
    return FALSE;
}

void CWnd::PostNcDestroy() {}

LRESULT CWnd::Default()
{
    // Passes on the message as it arrived, so changes a handler made to its arguments have no
    // effect. Call it only while a message is being handled, because t_current holds nothing
    // useful otherwise.
    return DefWindowProc(t_current.message, t_current.wParam, t_current.lParam);
}

CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }

CWnd* CWnd::GetDlgItem(int nID) const { return FromHandle(::GetDlgItem(m_hWnd, nID)); }

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    DWORD style = GetStyle();
    // Removal comes before addition, so a bit in both masks ends up set: style 6 with remove 2 and
    // add 1 becomes 5.
    DWORD next = (style & ~dwRemove) | dwAdd;
    // FALSE means that nothing changed, and the window isn't repositioned or redrawn either.
    if (next == style) return FALSE;
    ::SetWindowLongPtr(m_hWnd, GWL_STYLE, static_cast<LONG_PTR>(next));
    // Position, size, order and activation are kept; the call is there for the extra flags, such
    // as SWP_FRAMECHANGED to have the frame recalculated.
    if (nFlags) ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | nFlags);
    return TRUE;
}

// Converts the two corners as points, which relies on left and top, and right and bottom, being
// adjacent in RECT.
void CWnd::ScreenToClient(LPRECT lpRect) const
{
    ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(&lpRect->left));
    ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(&lpRect->right));
}

void CWnd::ClientToScreen(LPRECT lpRect) const
{
    ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(&lpRect->left));
    ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(&lpRect->right));
}

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint)
{
    ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
}

void CWnd::MoveWindow(LPCRECT lpRect, BOOL bRepaint)
{
    ::MoveWindow(m_hWnd, lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top,
                 bRepaint);
}

BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags)
{
    // A null pWndInsertAfter means the top of the order, so pass SWP_NOZORDER to leave the order
    // as it is.
    return ::SetWindowPos(m_hWnd, pWndInsertAfter ? pWndInsertAfter->m_hWnd : nullptr, x, y, cx, cy, nFlags);
}

int CWnd::GetWindowText(LPSTR lpszStringBuf, int nMaxCount) const
{
    return ::GetWindowText(m_hWnd, lpszStringBuf, nMaxCount);
}

void CWnd::GetWindowText(CString& rString) const
{
    int length = ::GetWindowTextLength(m_hWnd);
    // One byte more than the text, for the terminator that the call writes.
    std::string buffer(static_cast<size_t>(length) + 1, '\0');
    int got = ::GetWindowText(m_hWnd, &buffer[0], length + 1);
    // Uses the count actually copied, so neither the terminator nor unused bytes get into the
    // string.
    rString = CString(buffer.data(), got);
}

// The result is the window that had the focus before, or null if there was none; it may be a
// temporary wrapper.
CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }

CWnd* CWnd::GetFocus() { return FromHandle(::GetFocus()); }

CWnd* CWnd::SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }

CWnd* CWnd::GetCapture() { return FromHandle(::GetCapture()); }

CMenu* CWnd::GetSystemMenu(BOOL bRevert) const { return CMenu::FromHandle(::GetSystemMenu(m_hWnd, bRevert)); }

int CWnd::MessageBox(LPCSTR lpszText, LPCSTR lpszCaption, UINT nType)
{
    // A missing caption becomes the application's name, provided there is an application object.
    if (!lpszCaption && AfxGetApp()) lpszCaption = AfxGetApp()->m_pszAppName;
    return ::MessageBox(m_hWnd, lpszText, lpszCaption, nType);
}

HICON CWnd::SetIcon(HICON hIcon, BOOL bBigIcon)
{
    // WM_SETICON answers with the icon that was set before.
    return reinterpret_cast<HICON>(SendMessage(WM_SETICON, bBigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(hIcon)));
}

HICON CWnd::GetIcon(BOOL bBigIcon) const
{
    return reinterpret_cast<HICON>(::SendMessage(m_hWnd, WM_GETICON, bBigIcon ? ICON_BIG : ICON_SMALL, 0));
}

void CWnd::DoDataExchange(CDataExchange*) {}

// TRUE moves the controls' values into the members, FALSE the members into the controls. A failed
// check leaves DoDataExchange by an exception, so fields exchanged before it keep their new values
// and later ones aren't reached.
BOOL CWnd::UpdateData(BOOL bSaveAndValidate)
{
    CDataExchange dx(this, bSaveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (const CUserException&) {
        // The check that failed has shown its message.
        return FALSE;
    }
    return TRUE;
}

void CWnd::UpdateDialogControls(CCmdTarget* pTarget, BOOL bDisableIfNoHndler)
{
    if (!pTarget) return;
    std::vector<HWND> children;
    // The handles are collected first, because an update handler may create, destroy or reorder
    // children while the list is being worked through.
    for (HWND c = ::GetWindow(m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) children.push_back(c);
    for (HWND child : children) {
        // An earlier handler may have destroyed this child.
        if (!::IsWindow(child)) continue;
        CCmdUI state;
        state.m_nID = static_cast<UINT>(::GetDlgCtrlID(child));
        state.m_pOther = CWnd::FromHandle(child);
        // Only push buttons are disabled for want of a handler; check boxes, radio
        // buttons, group boxes and other controls keep their state.
        BOOL disable = bDisableIfNoHndler;
        if (disable) {
            // The control itself reports whether it is a button, and only then do the type bits of
            // its style mean a button type.
            UINT code = static_cast<UINT>(::SendMessage(child, WM_GETDLGCODE, 0, 0));
            UINT type = static_cast<UINT>(::GetWindowLongPtr(child, GWL_STYLE)) & BS_TYPEMASK;
            if (!(code & DLGC_BUTTON) || type == BS_AUTOCHECKBOX || type == BS_AUTO3STATE ||
                type == BS_GROUPBOX || type == BS_AUTORADIOBUTTON)
                disable = FALSE;
        }
        state.DoUpdate(pTarget, disable);
    }
}

void CWnd::GetDlgItemText(int nID, CString& rString) const
{
    // An id without a control gives an empty string, so the caller never sees the string's old
    // contents.
    HWND item = ::GetDlgItem(m_hWnd, nID);
    if (!item) {
        rString.Empty();
        return;
    }
    CWnd::FromHandle(item)->GetWindowText(rString);
}

int CWnd::GetDlgItemText(int nID, LPSTR lpStr, int nMaxCount) const
{
    return static_cast<int>(::GetDlgItemText(m_hWnd, nID, lpStr, nMaxCount));
}

void CWnd::SetDlgItemText(int nID, LPCSTR lpszString) { ::SetDlgItemText(m_hWnd, nID, lpszString); }

UINT CWnd::GetDlgItemInt(int nID, BOOL* lpTrans, BOOL bSigned) const
{
    return ::GetDlgItemInt(m_hWnd, nID, lpTrans, bSigned);
}

void CWnd::SetDlgItemInt(int nID, UINT nValue, BOOL bSigned) { ::SetDlgItemInt(m_hWnd, nID, nValue, bSigned); }

void CWnd::CheckDlgButton(int nIDButton, UINT nCheck) { ::CheckDlgButton(m_hWnd, nIDButton, nCheck); }

UINT CWnd::IsDlgButtonChecked(int nIDButton) const { return ::IsDlgButtonChecked(m_hWnd, nIDButton); }

void CWnd::CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton)
{
    ::CheckRadioButton(m_hWnd, nIDFirstButton, nIDLastButton, nIDCheckButton);
}

int CWnd::GetCheckedRadioButton(int nIDFirstButton, int nIDLastButton) const
{
    // Both ends of the range are included. Zero means that none is checked, so 0 can't serve as a
    // button id here.
    for (int id = nIDFirstButton; id <= nIDLastButton; ++id)
        if (::IsDlgButtonChecked(m_hWnd, id)) return id;
    return 0;
}

LRESULT CWnd::SendDlgItemMessage(int nID, UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::SendDlgItemMessage(m_hWnd, nID, message, wParam, lParam);
}

void CWnd::CenterWindow(CWnd* pAlternateOwner)
{
    // Centres over the given window, else over the parent, and over the screen when there is
    // neither.
    HWND owner = pAlternateOwner ? pAlternateOwner->m_hWnd : ::GetParent(m_hWnd);
    RECT area{0, 0, 0, 0}, rc;
    if (owner)
        ::GetWindowRect(owner, &area);
    else
        area = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    ::GetWindowRect(m_hWnd, &rc);
    int width = rc.right - rc.left, height = rc.bottom - rc.top;
    // Half of the spare space goes on each side. With an area from (100, 100) to (500, 400) and a
    // window of 200 by 100, x is 100 + (400 - 200) / 2 = 200 and y is 100 + (300 - 100) / 2 = 200.
    POINT at = {area.left + ((area.right - area.left) - width) / 2, area.top + ((area.bottom - area.top) - height) / 2};
    // The rectangles are in screen coordinates, but a child window is positioned relative to its
    // parent's client area.
    if (GetStyle() & WS_CHILD) ::ScreenToClient(::GetParent(m_hWnd), &at);
    ::SetWindowPos(m_hWnd, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The base handlers ignore their arguments and let Default pass on the original message. An
// override that calls its base version therefore gets the normal handling with the values that
// arrived.
int CWnd::OnCreate(LPCREATESTRUCT) { return static_cast<int>(Default()); }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnNcDestroy() { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnPaint() { Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnMove(int, int) { Default(); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnEnable(BOOL) { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnCaptureChanged(CWnd*) { Default(); }
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) { return static_cast<BOOL>(Default()); }
void CWnd::OnContextMenu(CWnd*, POINT) { Default(); }
void CWnd::OnMouseMove(UINT, POINT) { Default(); }
void CWnd::OnLButtonDown(UINT, POINT) { Default(); }
void CWnd::OnLButtonUp(UINT, POINT) { Default(); }
void CWnd::OnLButtonDblClk(UINT, POINT) { Default(); }
void CWnd::OnRButtonDown(UINT, POINT) { Default(); }
void CWnd::OnRButtonUp(UINT, POINT) { Default(); }
BOOL CWnd::OnMouseWheel(UINT, short, POINT) { return static_cast<BOOL>(Default()); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
HCURSOR CWnd::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(Default()); }
UINT CWnd::OnGetDlgCode() { return static_cast<UINT>(Default()); }
void CWnd::OnCancelMode() { Default(); }
BOOL CWnd::OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }
void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT) { Default(); }

void CWnd::OnInitMenuPopup(CMenu* pPopupMenu, UINT, BOOL bSysMenu)
{
    Default();
    // The system menu's items aren't refreshed through the command handlers.
    if (bSysMenu || !pPopupMenu) return;
    CCmdUI state;
    state.m_pMenu = pPopupMenu;
    state.m_nIndexMax = static_cast<UINT>(pPopupMenu->GetMenuItemCount());
    // Goes by position, and CCmdUI changes the item at m_nIndex, so the index must match the item
    // whose id was just read.
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
        state.m_nID = pPopupMenu->GetMenuItemID(static_cast<int>(state.m_nIndex));
        if (state.m_nID == 0 || state.m_nID == static_cast<UINT>(-1)) continue;  // separators, pop-ups
        state.m_pSubMenu = nullptr;
        // FALSE leaves an item without an update handler in its present state and doesn't grey it.
        state.DoUpdate(this, FALSE);
        // An update handler may have added or removed items.
        state.m_nIndexMax = static_cast<UINT>(pPopupMenu->GetMenuItemCount());
    }
}

// CCmdUI ------------------------------------------------------------------------------

void CCmdUI::Enable(BOOL bOn)
{
    if (m_pMenu) {
        // Both disabled and greyed are set, so the item can't be chosen and also looks that way.
        m_pMenu->EnableMenuItem(m_nIndex, MF_BYPOSITION | (bOn ? MF_ENABLED : (MF_DISABLED | MF_GRAYED)));
    } else if (m_pOther) {
        m_pOther->EnableWindow(bOn);
    }
    // Tells DoUpdate that a handler has decided the state, so its automatic disabling stays out of
    // the way.
    m_bEnableChanged = TRUE;
}

void CCmdUI::SetCheck(int nCheck)
{
    // Has an effect on menu items only; a control in m_pOther keeps its check state.
    if (m_pMenu) m_pMenu->CheckMenuItem(m_nIndex, MF_BYPOSITION | (nCheck ? MF_CHECKED : MF_UNCHECKED));
}

// Sets the ordinary check mark and doesn't clear the other items of a group; their own update
// handlers have to do that.
void CCmdUI::SetRadio(BOOL bOn) { SetCheck(bOn ? 1 : 0); }

void CCmdUI::SetText(LPCSTR lpszText)
{
    if (m_pMenu) {
        // ModifyMenu replaces the flags together with the text, so the check and grey state are
        // read first and passed back in.
        UINT state = m_pMenu->GetMenuState(m_nIndex, MF_BYPOSITION);
        m_pMenu->ModifyMenu(m_nIndex, MF_BYPOSITION | MF_STRING | (state & (MF_CHECKED | MF_GRAYED | MF_DISABLED)),
                            m_nID, lpszText);
    } else if (m_pOther) {
        m_pOther->SetWindowText(lpszText);
    }
}

BOOL CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHandler)
{
    if (!pTarget) return FALSE;
    // Reset for each item, because the menu loop reuses one CCmdUI and the previous item's answer
    // must not count.
    m_bEnableChanged = FALSE;
    m_bContinueRouting = FALSE;
    // Lets the target's update handler act on this object through Enable, SetCheck or SetText.
    BOOL handled = pTarget->OnCmdMsg(m_nID, static_cast<int>(CN_UPDATE_COMMAND_UI), this, nullptr);
    if (bDisableIfNoHandler && !m_bEnableChanged && !handled) {
        // No update handler: the item is usable only if its command has a handler.
        Enable(pTarget->OnCmdMsg(m_nID, static_cast<int>(CN_COMMAND), nullptr, this));
    }
    return handled;
}

// CMenu --------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CMenu, CObject)

namespace {

thread_local std::map<HMENU, std::unique_ptr<CMenu>> t_tempMenus;
// The maps are per thread: a menu attached on one thread isn't found as permanent from another.
// The pointers here aren't owned.
thread_local std::map<HMENU, CMenu*> t_permanentMenus;

}  // namespace

CMenu::~CMenu()
{
    if (m_hMenu) {
        // The entry must go along with the object, or FromHandle would return a dangling pointer
        // for this handle.
        t_permanentMenus.erase(m_hMenu);
        ::DestroyMenu(m_hMenu);
    }
}

CMenu* CMenu::FromHandle(HMENU hMenu)
{
    if (!hMenu) return nullptr;
    // The permanent object is looked up first, so it wins over a wrapper made before the menu was
    // attached.
    auto permanent = t_permanentMenus.find(hMenu);
    if (permanent != t_permanentMenus.end()) return permanent->second;
    auto& temp = t_tempMenus[hMenu];
    if (!temp) {
        temp = std::make_unique<CMenu>();
        // Temporary: it names the menu without owning it.
        temp->m_hMenu = hMenu;
    }
    return temp.get();
}

void CMenu::DeleteTempMap()
{
    // The wrappers are plain CMenu objects, whose destructor destroys the menu it holds. Clearing
    // the handles first keeps the real menus alive.
    for (auto& entry : t_tempMenus) entry.second->m_hMenu = nullptr;
    t_tempMenus.clear();
}

BOOL CMenu::Attach(HMENU hMenu)
{
    // An object that already holds a menu refuses another, as the first one would lose its owner.
    if (!hMenu || m_hMenu) return FALSE;
    m_hMenu = hMenu;
    t_permanentMenus[hMenu] = this;
    return TRUE;
}

// Hands the menu to the caller, who must now destroy it or give it to a window.
HMENU CMenu::Detach()
{
    HMENU menu = m_hMenu;
    if (menu) t_permanentMenus.erase(menu);
    m_hMenu = nullptr;
    return menu;
}

// A failed load gives a null handle, which Attach turns into FALSE. Call this only on an object
// without a menu; the same holds for CreateMenu and CreatePopupMenu.
BOOL CMenu::LoadMenu(UINT nIDResource) { return Attach(::LoadMenu(AfxGetResourceHandle(), MAKEINTRESOURCE(nIDResource))); }

BOOL CMenu::CreateMenu() { return Attach(::CreateMenu()); }

BOOL CMenu::CreatePopupMenu() { return Attach(::CreatePopupMenu()); }

BOOL CMenu::DestroyMenu()
{
    // Detached first, so that neither the object nor the map still names the handle once it is
    // destroyed, and the destructor has nothing left to do.
    HMENU menu = Detach();
    return menu ? ::DestroyMenu(menu) : FALSE;
}

BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, LPCSTR lpszNewItem)
{
    return ::AppendMenu(m_hMenu, nFlags, nIDNewItem, lpszNewItem);
}

BOOL CMenu::InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, LPCSTR lpszNewItem)
{
    return ::InsertMenu(m_hMenu, nPosition, nFlags, nIDNewItem, lpszNewItem);
}

BOOL CMenu::ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, LPCSTR lpszNewItem)
{
    return ::ModifyMenu(m_hMenu, nPosition, nFlags, nIDNewItem, lpszNewItem);
}

// Deleting an item that opens a submenu destroys the submenu too.
BOOL CMenu::DeleteMenu(UINT nPosition, UINT nFlags) { return ::DeleteMenu(m_hMenu, nPosition, nFlags); }

// Takes the item out but leaves its submenu alive, so the submenu can be used again and then needs
// an owner.
BOOL CMenu::RemoveMenu(UINT nPosition, UINT nFlags) { return ::RemoveMenu(m_hMenu, nPosition, nFlags); }

UINT CMenu::CheckMenuItem(UINT nIDCheckItem, UINT nCheck)
{
    return static_cast<UINT>(::CheckMenuItem(m_hMenu, nIDCheckItem, nCheck));
}

UINT CMenu::EnableMenuItem(UINT nIDEnableItem, UINT nEnable)
{
    return static_cast<UINT>(::EnableMenuItem(m_hMenu, nIDEnableItem, nEnable));
}

// The result is (UINT)-1 when there is no such item, so test for that before looking at single
// flags.
UINT CMenu::GetMenuState(UINT nID, UINT nFlags) const { return ::GetMenuState(m_hMenu, nID, nFlags); }

int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const
{
    // With no buffer the call just reports the length, and the second call fetches the text into a
    // buffer with room for the terminator.
    int length = ::GetMenuString(m_hMenu, nIDItem, nullptr, 0, nFlags);
    std::string buffer(static_cast<size_t>(length) + 1, '\0');
    int got = ::GetMenuString(m_hMenu, nIDItem, &buffer[0], length + 1, nFlags);
    rString = CString(buffer.data(), got);
    return got;
}

int CMenu::GetMenuItemCount() const { return ::GetMenuItemCount(m_hMenu); }

UINT CMenu::GetMenuItemID(int nPos) const { return ::GetMenuItemID(m_hMenu, nPos); }

// Null when the item has no submenu. The result is normally a temporary wrapper, and the submenu
// itself still belongs to this menu.
CMenu* CMenu::GetSubMenu(int nPos) const { return FromHandle(::GetSubMenu(m_hMenu, nPos)); }

BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect)
{
    // With TPM_RETURNCMD in nFlags the result is the id of the chosen command, or 0 if none was
    // chosen, and not just a success flag.
    return ::TrackPopupMenu(m_hMenu, nFlags, x, y, 0, pWnd ? pWnd->m_hWnd : nullptr, lpRect);
}
