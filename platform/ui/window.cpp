#include "platform/ui/window.h"

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <unistd.h>

#include "platform/text/codepage.h"
#include "platform/ui/button.h"
#include "platform/ui/capture.h"
#include "platform/ui/control.h"
#include "platform/ui/cursor.h"
#include "platform/ui/internal.h"
#include "platform/ui/menu.h"
#include "platform/ui/paint.h"
#include "platform/ui/queue.h"
#include "platform/ui/static.h"
#include "platform/win/error.h"

using namespace zvui::detail;

namespace {

std::map<std::string, std::shared_ptr<ClassRecord>>& Classes()
{
    static auto* classes = new std::map<std::string, std::shared_ptr<ClassRecord>>;
    return *classes;
}

std::string ClassKey(LPCSTR name)
{
    std::string key = name ? name : "";
    text::MakeLower(key);
    return key;
}

HWND g_focus = nullptr;
thread_local void (*t_creationHook)(HWND) = nullptr;
HWND g_active = nullptr;

// Default placement of top-level windows that ask for it.
constexpr int kDefaultWidth = 640;
constexpr int kDefaultHeight = 480;

LONG Width(const RECT& r) { return r.right - r.left; }
LONG Height(const RECT& r) { return r.bottom - r.top; }

void FillWindowPos(WINDOWPOS* wp, HWND hwnd, HWND after, const RECT& r, UINT flags)
{
    wp->hwnd = hwnd;
    wp->hwndInsertAfter = after;
    wp->x = r.left;
    wp->y = r.top;
    wp->cx = Width(r);
    wp->cy = Height(r);
    wp->flags = flags;
}

// Sends WM_DESTROY to the window, then destroys its children, then sends WM_NCDESTROY.
void DestroyTree(HWND hwnd)
{
    CallProc(hwnd, WM_DESTROY, 0, 0);
    std::vector<HWND> children;
    {
        std::lock_guard<std::mutex> guard(Lock());
        if (WindowRecord* w = Find(hwnd)) children = w->children;
    }
    for (HWND child : children) {
        {
            std::lock_guard<std::mutex> guard(Lock());
            WindowRecord* c = Find(child);
            if (!c || c->destroying) continue;
            c->destroying = true;
        }
        DestroyTree(child);
    }
    CallProc(hwnd, WM_NCDESTROY, 0, 0);

    HMENU systemMenu = nullptr;
    {
        std::lock_guard<std::mutex> guard(Lock());
        WindowRecord* w = Find(hwnd);
        if (!w) return;
        auto& posted = w->queue->posted;
        posted.erase(std::remove_if(posted.begin(), posted.end(),
                                    [&](const PostedMessage& p) { return p.msg.hwnd == hwnd; }),
                     posted.end());
        KillTimersOf(*w->queue, hwnd);
        if (WindowRecord* p = Find(w->parent)) {
            auto& siblings = p->children;
            siblings.erase(std::remove(siblings.begin(), siblings.end(), hwnd), siblings.end());
        }
        ForgetPaint(*w);
        systemMenu = w->systemMenu;
        if (g_focus == hwnd) g_focus = nullptr;
        if (g_active == hwnd) g_active = nullptr;
    }
    // Outside the lock: deleting a widget may make Qt deliver events.
    DestroyWidget(hwnd);
    {
        std::lock_guard<std::mutex> guard(Lock());
        RemoveWindow(hwnd);
    }
    if (systemMenu) DestroyMenu(systemMenu);
}

}  // namespace

namespace zvui {

void* GetWindowObject(HWND hwnd)
{
    std::lock_guard<std::mutex> guard(Lock());
    WindowRecord* w = Find(hwnd);
    return w ? w->object : nullptr;
}

void SetWindowObject(HWND hwnd, void* object)
{
    std::lock_guard<std::mutex> guard(Lock());
    if (WindowRecord* w = Find(hwnd)) w->object = object;
}

namespace detail {

void SetCreationHook(void (*hook)(HWND)) { t_creationHook = hook; }

HWND GetFocusLocked() { return Find(g_focus) ? g_focus : nullptr; }

POINT ClientOriginLocked(const WindowRecord& w)
{
    POINT origin = {w.rect.left, w.rect.top};
    if (w.style & WS_CHILD) {
        if (WindowRecord* p = Find(w.parent)) {
            POINT po = ClientOriginLocked(*p);
            origin.x += po.x;
            origin.y += po.y;
        }
    }
    return origin;
}

}  // namespace detail
}  // namespace zvui

ATOM RegisterClass(const WNDCLASS* wc)
{
    if (!wc || !wc->lpszClassName || !*wc->lpszClassName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard<std::mutex> guard(Lock());
    std::string key = ClassKey(wc->lpszClassName);
    if (Classes().count(key)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    auto rec = std::make_shared<ClassRecord>();
    rec->name = wc->lpszClassName;
    rec->wc = *wc;
    rec->wc.lpszClassName = rec->name.c_str();
    rec->wc.lpszMenuName = nullptr;
    Classes()[key] = rec;
    static ATOM next = 0xC000;
    return next++;
}

BOOL UnregisterClass(LPCSTR className, HINSTANCE)
{
    std::lock_guard<std::mutex> guard(Lock());
    auto it = Classes().find(ClassKey(className));
    if (it == Classes().end()) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    Classes().erase(it);
    return TRUE;
}

BOOL GetClassInfo(HINSTANCE, LPCSTR className, WNDCLASS* wc)
{
    std::lock_guard<std::mutex> guard(Lock());
    auto it = Classes().find(ClassKey(className));
    if (it == Classes().end()) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    if (wc) *wc = it->second->wc;
    return TRUE;
}

HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menuOrId, HINSTANCE instance, LPVOID param)
{
    HWND hwnd;
    zvui::detail::EnsureControlClasses();
    {
        std::lock_guard<std::mutex> guard(Lock());
        auto it = Classes().find(ClassKey(className));
        if (it == Classes().end()) {
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        WindowRecord* p = parent ? Find(parent) : nullptr;
        if (parent && !p) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        if ((style & WS_CHILD) && !p) {
            SetLastError(ERROR_TLW_WITH_WSCHILD);
            return nullptr;
        }
        auto rec = std::make_unique<WindowRecord>();
        rec->cls = it->second;
        rec->queue = CurrentQueue();
        rec->proc = it->second->wc.lpfnWndProc;
        rec->style = style;
        rec->exStyle = exStyle;
        rec->instance = instance;
        if (style & WS_CHILD) {
            rec->parent = parent;
            rec->id = reinterpret_cast<LONG_PTR>(menuOrId);
        } else if (p) {
            // The owner of a top-level window is the top-level window of the one given.
            WindowRecord* top = p;
            while ((top->style & WS_CHILD) && Find(top->parent)) top = Find(top->parent);
            rec->owner = top->hwnd;
        }
        if (x == CW_USEDEFAULT) x = y = 0;
        if (width == CW_USEDEFAULT) {
            width = kDefaultWidth;
            height = kDefaultHeight;
        }
        rec->rect = {x, y, x + std::max(width, 0), y + std::max(height, 0)};
        rec->style &= ~WS_VISIBLE;
        hwnd = AddWindow(std::move(rec));
        if (p && (style & WS_CHILD)) p->children.insert(p->children.begin(), hwnd);
    }
    CreateWidget(hwnd);

    if (auto hook = t_creationHook) {
        t_creationHook = nullptr;
        hook(hwnd);
    }

    CREATESTRUCT cs{};
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menuOrId;
    cs.hwndParent = parent;
    cs.cx = width;
    cs.cy = height;
    cs.x = x;
    cs.y = y;
    cs.style = static_cast<LONG>(style);
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;

    if (!CallProc(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> guard(Lock());
        WindowRecord* w = Find(hwnd);
        if (!w) return nullptr;
        w->created = true;
    }
    if (CallProc(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    if (!IsWindow(hwnd)) return nullptr;
    RECT rc;
    GetClientRect(hwnd, &rc);
    CallProc(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(rc.right, rc.bottom));
    RECT wr;
    {
        std::lock_guard<std::mutex> guard(Lock());
        WindowRecord* w = Find(hwnd);
        if (!w) return nullptr;
        wr = w->rect;
    }
    CallProc(hwnd, WM_MOVE, 0, MAKELPARAM(wr.left, wr.top));
    if ((style & WS_VISIBLE) && IsWindow(hwnd)) ShowWindow(hwnd, SW_SHOW);
    return IsWindow(hwnd) ? hwnd : nullptr;
}

HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width, int height,
                  HWND parent, HMENU menuOrId, HINSTANCE instance, LPVOID param)
{
    return CreateWindowEx(0, className, windowName, style, x, y, width, height, parent, menuOrId, instance, param);
}

BOOL DestroyWindow(HWND hwnd)
{
    std::vector<HWND> owned;
    bool visible;
    {
        std::lock_guard<std::mutex> guard(Lock());
        WindowRecord* w = Find(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        if (w->queue != CurrentQueue()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        if (w->destroying) return TRUE;
        w->destroying = true;
        visible = (w->style & WS_VISIBLE) != 0;
        for (WindowRecord* o : AllWindows())
            if (o->owner == hwnd) owned.push_back(o->hwnd);
    }
    for (HWND o : owned) DestroyWindow(o);
    if (visible) {
        {
            std::lock_guard<std::mutex> guard(Lock());
            if (WindowRecord* w = Find(hwnd)) w->style &= ~WS_VISIBLE;
        }
        SyncWidgetVisible(hwnd);
    }
    if (GetCapture() == hwnd || IsChild(hwnd, GetCapture())) ReleaseCapture();
    DestroyTree(hwnd);
    return TRUE;
}

BOOL IsWindow(HWND hwnd)
{
    std::lock_guard<std::mutex> guard(Lock());
    return Find(hwnd) != nullptr;
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return proc ? proc(hwnd, msg, wParam, lParam) : DefWindowProc(hwnd, msg, wParam, lParam);
}

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_NCCREATE: {
        auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
        if (cs && cs->lpszName) {
            {
                std::lock_guard<std::mutex> guard(Lock());
                if (WindowRecord* w = Find(hwnd)) w->text = cs->lpszName;
            }
            SyncWidgetText(hwnd);
        }
        return TRUE;
    }
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return zvui::detail::EraseBackground(hwnd, reinterpret_cast<HDC>(wParam));
    case WM_SETTEXT: {
        {
            std::lock_guard<std::mutex> guard(Lock());
            WindowRecord* w = Find(hwnd);
            if (!w) return FALSE;
            w->text = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
        }
        SyncWidgetText(hwnd);
        return TRUE;
    }
    case WM_GETTEXT: {
        if (wParam == 0 || !lParam) return 0;
        std::lock_guard<std::mutex> guard(Lock());
        WindowRecord* w = Find(hwnd);
        char* out = reinterpret_cast<char*>(lParam);
        if (!w) {
            out[0] = 0;
            return 0;
        }
        size_t n = std::min(w->text.size(), static_cast<size_t>(wParam - 1));
        memcpy(out, w->text.data(), n);
        out[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: {
        std::lock_guard<std::mutex> guard(Lock());
        WindowRecord* w = Find(hwnd);
        return w ? static_cast<LRESULT>(w->text.size()) : 0;
    }
    case WM_SETFONT: {
        std::lock_guard<std::mutex> guard(Lock());
        if (WindowRecord* w = Find(hwnd)) w->font = reinterpret_cast<void*>(wParam);
        return 0;
    }
    case WM_SETICON:
    case WM_GETICON: {
        HICON old;
        bool topLevel;
        {
            std::lock_guard<std::mutex> guard(Lock());
            WindowRecord* w = Find(hwnd);
            if (!w) return 0;
            HICON& slot = w->icons[wParam == ICON_BIG ? 1 : 0];
            old = slot;
            if (msg == WM_GETICON) return reinterpret_cast<LRESULT>(old);
            slot = reinterpret_cast<HICON>(lParam);
            topLevel = !(w->style & WS_CHILD);
        }
        if (topLevel && wParam == ICON_BIG) zvui::detail::SyncWidgetIcon(hwnd);
        return reinterpret_cast<LRESULT>(old);
    }
    case WM_GETFONT: {
        std::lock_guard<std::mutex> guard(Lock());
        WindowRecord* w = Find(hwnd);
        return w ? reinterpret_cast<LRESULT>(w->font) : 0;
    }
    case WM_SETCURSOR: {
        HWND parent = GetParent(hwnd);
        if (parent && (GetWindowLongPtr(hwnd, GWL_STYLE) & WS_CHILD) && SendMessage(parent, WM_SETCURSOR, wParam, lParam))
            return TRUE;
        if (LOWORD(lParam) == HTCLIENT) {
            HCURSOR cursor = nullptr;
            {
                std::lock_guard<std::mutex> guard(Lock());
                WindowRecord* w = Find(hwnd);
                if (w) cursor = w->cls->wc.hCursor;
            }
            if (cursor) {
                SetCursor(cursor);
                return TRUE;
            }
        }
        return FALSE;
    }
    case WM_RBUTTONUP: {
        POINT pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ClientToScreen(hwnd, &pt);
        SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(pt.x, pt.y));
        return 0;
    }
    case WM_CONTEXTMENU: {
        HWND parent = GetParent(hwnd);
        if (parent && (GetWindowLongPtr(hwnd, GWL_STYLE) & WS_CHILD)) SendMessage(parent, WM_CONTEXTMENU, wParam, lParam);
        return 0;
    }
    case WM_WINDOWPOSCHANGED: {
        auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
        if (!wp) return 0;
        if (!(wp->flags & SWP_NOMOVE)) SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(wp->x, wp->y));
        if (!(wp->flags & SWP_NOSIZE)) SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(wp->cx, wp->cy));
        return 0;
    }
    case WM_NCHITTEST:
        return HTCLIENT;
    case WM_MOUSEACTIVATE:
        return 1;  // MA_ACTIVATE
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_CLOSE) SendMessage(hwnd, WM_CLOSE, 0, 0);
        return 0;
    default:
        return 0;
    }
}

LONG_PTR GetWindowLongPtr(HWND hwnd, int index)
{
    std::lock_guard<std::mutex> guard(Lock());
    WindowRecord* w = Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>((w->style & WS_CHILD) ? w->parent : w->owner);
    case GWLP_ID: return w->id;
    case GWL_STYLE: return static_cast<LONG_PTR>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(w->exStyle);
    case GWLP_USERDATA: return w->userData;
    default: SetLastError(ERROR_INVALID_PARAMETER); return 0;
    }
}

LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value)
{
    std::lock_guard<std::mutex> guard(Lock());
    WindowRecord* w = Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    LONG_PTR old = 0;
    switch (index) {
    case GWLP_WNDPROC:
        old = reinterpret_cast<LONG_PTR>(w->proc);
        w->proc = reinterpret_cast<WNDPROC>(value);
        break;
    case GWLP_ID:
        old = w->id;
        w->id = value;
        break;
    case GWL_STYLE: {
        old = static_cast<LONG_PTR>(w->style);
        // Visibility changes only through ShowWindow, so the widget follows it.
        DWORD visible = w->style & WS_VISIBLE;
        w->style = (static_cast<DWORD>(value) & ~WS_VISIBLE) | visible;
        break;
    }
    case GWL_EXSTYLE:
        old = static_cast<LONG_PTR>(w->exStyle);
        w->exStyle = static_cast<DWORD>(value);
        break;
    case GWLP_USERDATA:
        old = w->userData;
        w->userData = value;
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return old;
}

BOOL GetClientRect(HWND hwnd, LPRECT rc)
{
    if (!rc) return FALSE;
    std::lock_guard<std::mutex> guard(Lock());
    WindowRecord* w = Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    *rc = {0, 0, Width(w->rect), Height(w->rect)};
    return TRUE;
}

BOOL GetWindowRect(HWND hwnd, LPRECT rc)
{
    if (!rc) return FALSE;
    std::lock_guard<std::mutex> guard(Lock());
    WindowRecord* w = Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    POINT o = ClientOriginLocked(*w);
    *rc = {o.x, o.y, o.x + Width(w->rect), o.y + Height(w->rect)};
    return TRUE;
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    WINDOWPOS wp;
    {
        std::lock_guard<std::mutex> guard(Lock());
        WindowRecord* w = Find(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        RECT r = w->rect;
        if (!(flags & SWP_NOMOVE)) OffsetRect(&r, x - r.left, y - r.top);
        if (!(flags & SWP_NOSIZE)) {
            r.right = r.left + std::max(cx, 0);
            r.bottom = r.top + std::max(cy, 0);
        }
        FillWindowPos(&wp, hwnd, insertAfter, r, flags);
    }
    CallProc(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
    bool moved = false, sized = false;
    {
        std::lock_guard<std::mutex> guard(Lock());
        WindowRecord* w = Find(hwnd);
        if (!w) return FALSE;
        RECT old = w->rect;
        RECT r = old;
        if (!(wp.flags & SWP_NOMOVE)) OffsetRect(&r, wp.x - r.left, wp.y - r.top);
        if (!(wp.flags & SWP_NOSIZE)) {
            r.right = r.left + std::max(wp.cx, 0);
            r.bottom = r.top + std::max(wp.cy, 0);
        }
        moved = r.left != old.left || r.top != old.top;
        sized = Width(r) != Width(old) || Height(r) != Height(old);
        w->rect = r;
        if (!(wp.flags & SWP_NOZORDER) && w->parent) {
            if (WindowRecord* p = Find(w->parent)) {
                auto& sib = p->children;
                sib.erase(std::remove(sib.begin(), sib.end(), hwnd), sib.end());
                if (wp.hwndInsertAfter == HWND_BOTTOM) {
                    sib.push_back(hwnd);
                } else {
                    auto after = std::find(sib.begin(), sib.end(), wp.hwndInsertAfter);
                    sib.insert(after == sib.end() ? sib.begin() : after + 1, hwnd);
                }
            }
        }
        if (sized) ResizeSurfaceLocked(*w);
        if (sized && !(wp.flags & SWP_NOREDRAW)) {
            w->update = QRegion(0, 0, Width(r), Height(r));
            w->erase = true;
            Wake(*w->queue);
        }
    }
    if (moved || sized || !(wp.flags & SWP_NOZORDER)) SyncWidgetGeometry(hwnd);
    if (wp.flags & SWP_SHOWWINDOW) ShowWindow(hwnd, SW_SHOWNA);
    if (wp.flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
    UINT changed = wp.flags | (moved ? 0 : SWP_NOMOVE) | (sized ? 0 : SWP_NOSIZE);
    if (moved || sized) {
        std::lock_guard<std::mutex> guard(Lock());
        if (WindowRecord* w = Find(hwnd)) FillWindowPos(&wp, hwnd, wp.hwndInsertAfter, w->rect, changed);
    }
    wp.flags = changed;
    CallProc(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint)
{
    return SetWindowPos(hwnd, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0u : SWP_NOREDRAW));
}

BOOL ShowWindow(HWND hwnd, int cmd)
{
    bool show = cmd != SW_HIDE;
    bool was;
    {
        std::lock_guard<std::mutex> guard(Lock());
        WindowRecord* w = Find(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        was = (w->style & WS_VISIBLE) != 0;
    }
    if (was == show) return was;
    CallProc(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    {
        std::lock_guard<std::mutex> guard(Lock());
        WindowRecord* w = Find(hwnd);
        if (!w) return was;
        if (show) {
            w->style |= WS_VISIBLE;
            w->update = QRegion(0, 0, Width(w->rect), Height(w->rect));
            w->erase = true;
            Wake(*w->queue);
        } else {
            w->style &= ~WS_VISIBLE;
        }
    }
    SyncWidgetVisible(hwnd);
    if (show && cmd != SW_SHOWNA && cmd != SW_SHOWNOACTIVATE && cmd != SW_SHOWMINNOACTIVE &&
        !(GetWindowLongPtr(hwnd, GWL_STYLE) & WS_CHILD))
        SetActiveWindow(hwnd);
    return was;
}

BOOL IsWindowVisible(HWND hwnd)
{
    std::lock_guard<std::mutex> guard(Lock());
    WindowRecord* w = Find(hwnd);
    if (!w) return FALSE;
    while (w) {
        if (!(w->style & WS_VISIBLE)) return FALSE;
        w = (w->style & WS_CHILD) ? Find(w->parent) : nullptr;
    }
    return TRUE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    bool wasDisabled;
    {
        std::lock_guard<std::mutex> guard(Lock());
        WindowRecord* w = Find(hwnd);
        if (!w) return FALSE;
        wasDisabled = (w->style & WS_DISABLED) != 0;
        if (wasDisabled == !enable) return wasDisabled;
        if (enable)
            w->style &= ~WS_DISABLED;
        else
            w->style |= WS_DISABLED;
    }
    SyncWidgetEnabled(hwnd);
    if (!enable && (GetFocus() == hwnd)) SetFocus(nullptr);
    CallProc(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND hwnd)
{
    std::lock_guard<std::mutex> guard(Lock());
    WindowRecord* w = Find(hwnd);
    return w && !(w->style & WS_DISABLED);
}

BOOL SetWindowText(HWND hwnd, LPCSTR text)
{
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int GetWindowText(HWND hwnd, LPSTR buffer, int maxCount)
{
    if (!buffer || maxCount <= 0) return 0;
    buffer[0] = 0;
    return static_cast<int>(SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(maxCount), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND hwnd) { return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0)); }

BOOL ScreenToClient(HWND hwnd, LPPOINT pt)
{
    if (!pt) return FALSE;
    std::lock_guard<std::mutex> guard(Lock());
    WindowRecord* w = Find(hwnd);
    if (!w) return FALSE;
    POINT o = ClientOriginLocked(*w);
    pt->x -= o.x;
    pt->y -= o.y;
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, LPPOINT pt)
{
    if (!pt) return FALSE;
    std::lock_guard<std::mutex> guard(Lock());
    WindowRecord* w = Find(hwnd);
    if (!w) return FALSE;
    POINT o = ClientOriginLocked(*w);
    pt->x += o.x;
    pt->y += o.y;
    return TRUE;
}

int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count)
{
    std::lock_guard<std::mutex> guard(Lock());
    POINT a = {0, 0}, b = {0, 0};
    if (from) {
        WindowRecord* w = Find(from);
        if (!w) return 0;
        a = ClientOriginLocked(*w);
    }
    if (to) {
        WindowRecord* w = Find(to);
        if (!w) return 0;
        b = ClientOriginLocked(*w);
    }
    LONG dx = a.x - b.x, dy = a.y - b.y;
    for (UINT i = 0; points && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    return static_cast<int>(MAKELONG(static_cast<SHORT>(dx), static_cast<SHORT>(dy)));
}

HWND GetParent(HWND hwnd)
{
    std::lock_guard<std::mutex> guard(Lock());
    WindowRecord* w = Find(hwnd);
    if (!w) return nullptr;
    return (w->style & WS_CHILD) ? w->parent : w->owner;
}

HWND GetWindow(HWND hwnd, UINT relation)
{
    std::lock_guard<std::mutex> guard(Lock());
    WindowRecord* w = Find(hwnd);
    if (!w) return nullptr;
    if (relation == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
    if (relation == GW_OWNER) return w->owner;
    WindowRecord* p = Find(w->parent);
    if (!p) return nullptr;
    auto& sib = p->children;
    auto it = std::find(sib.begin(), sib.end(), hwnd);
    switch (relation) {
    case GW_HWNDFIRST: return sib.front();
    case GW_HWNDLAST: return sib.back();
    case GW_HWNDNEXT: return (it == sib.end() || it + 1 == sib.end()) ? nullptr : *(it + 1);
    case GW_HWNDPREV: return (it == sib.begin() || it == sib.end()) ? nullptr : *(it - 1);
    default: return nullptr;
    }
}

HWND GetDlgItem(HWND dialog, int id)
{
    std::lock_guard<std::mutex> guard(Lock());
    WindowRecord* w = Find(dialog);
    if (!w) return nullptr;
    for (HWND c : w->children) {
        WindowRecord* cw = Find(c);
        if (cw && cw->id == id) return c;
    }
    return nullptr;
}

int GetDlgCtrlID(HWND hwnd)
{
    std::lock_guard<std::mutex> guard(Lock());
    WindowRecord* w = Find(hwnd);
    return (w && (w->style & WS_CHILD)) ? static_cast<int>(w->id) : 0;
}

BOOL IsChild(HWND parent, HWND hwnd)
{
    if (!parent || !hwnd) return FALSE;
    std::lock_guard<std::mutex> guard(Lock());
    WindowRecord* w = Find(hwnd);
    while (w && (w->style & WS_CHILD)) {
        if (w->parent == parent) return TRUE;
        w = Find(w->parent);
    }
    return FALSE;
}

HWND ChildWindowFromPoint(HWND parent, POINT pt)
{
    std::lock_guard<std::mutex> guard(Lock());
    WindowRecord* p = Find(parent);
    if (!p) return nullptr;
    if (pt.x < 0 || pt.y < 0 || pt.x >= Width(p->rect) || pt.y >= Height(p->rect)) return nullptr;
    for (HWND c : p->children) {
        WindowRecord* cw = Find(c);
        if (cw && PtInRect(&cw->rect, pt)) return c;
    }
    return parent;
}

namespace {

// Group boxes and statics that do not notify answer hit tests as transparent: a point
// over them belongs to the window under them (a group box lies under its whole group).
bool TransparentToHits(const WindowRecord& w)
{
    if (!w.cls) return false;
    const char* name = w.cls->name.c_str();
    if (strcasecmp(name, WC_BUTTON) == 0) return (w.style & BS_TYPEMASK) == BS_GROUPBOX;
    if (strcasecmp(name, WC_STATIC) == 0) return !(w.style & SS_NOTIFY);
    return false;
}

// The deepest visible window under a screen point, searching from the top of the z-order.
HWND HitLocked(WindowRecord* w, POINT pt)
{
    for (HWND c : w->children) {
        WindowRecord* cw = Find(c);
        if (!cw || !(cw->style & WS_VISIBLE) || TransparentToHits(*cw)) continue;
        POINT o = ClientOriginLocked(*cw);
        RECT r = {o.x, o.y, o.x + Width(cw->rect), o.y + Height(cw->rect)};
        if (PtInRect(&r, pt)) return HitLocked(cw, pt);
    }
    return w->hwnd;
}

}  // namespace

HWND WindowFromPoint(POINT pt)
{
    std::lock_guard<std::mutex> guard(Lock());
    auto all = AllWindows();
    // Newest top-level windows lie on top.
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        WindowRecord* w = *it;
        if ((w->style & WS_CHILD) || !(w->style & WS_VISIBLE)) continue;
        if (PtInRect(&w->rect, pt)) return HitLocked(w, pt);
    }
    return nullptr;
}

HWND SetFocus(HWND hwnd)
{
    HWND old;
    {
        std::lock_guard<std::mutex> guard(Lock());
        if (hwnd && !Find(hwnd)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        old = g_focus;
        if (old == hwnd) return old;
        g_focus = hwnd;
    }
    FocusWidget(hwnd);
    if (old && IsWindow(old)) SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    if (hwnd && IsWindow(hwnd)) SendMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

HWND GetFocus()
{
    std::lock_guard<std::mutex> guard(Lock());
    return Find(g_focus) ? g_focus : nullptr;
}

HWND GetActiveWindow()
{
    std::lock_guard<std::mutex> guard(Lock());
    return Find(g_active) ? g_active : nullptr;
}

HWND SetActiveWindow(HWND hwnd)
{
    HWND old;
    {
        std::lock_guard<std::mutex> guard(Lock());
        old = Find(g_active) ? g_active : nullptr;
        if (old == hwnd) return old;
        g_active = hwnd;
    }
    if (old) SendMessage(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(hwnd));
    if (hwnd) SendMessage(hwnd, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(old));
    return old;
}

HWND GetDesktopWindow() { return nullptr; }

DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId)
{
    std::lock_guard<std::mutex> guard(Lock());
    WindowRecord* w = Find(hwnd);
    if (!w) return 0;
    if (processId) *processId = static_cast<DWORD>(getpid());
    return w->queue->threadId;
}
