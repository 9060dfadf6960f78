#include "platform/ui/dialog.h"

#include <algorithm>
#include <cstdio>
#include <vector>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "platform/gdi/font.h"
#include "platform/gdi/syscolor.h"
#include "platform/ui/button.h"
#include "platform/ui/control.h"
#include "platform/ui/keystate.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/queue.h"
#include "platform/ui/window.h"

namespace {

struct DialogRecord {
    DLGPROC proc = nullptr;
    HFONT font = nullptr;
    int baseX = 6;
    int baseY = 12;
    int defId = IDOK_DEFAULT;
    bool ended = false;
    INT_PTR result = 0;
    static constexpr int IDOK_DEFAULT = 1;
};

std::mutex g_dialogLock;
std::map<HWND, DialogRecord>& Dialogs()
{
    static auto* dialogs = new std::map<HWND, DialogRecord>;
    return *dialogs;
}

// Creation hands the record to the window before its first message.
thread_local DialogRecord* t_creating = nullptr;

bool RecordOf(HWND hwnd, DialogRecord* out)
{
    std::lock_guard<std::mutex> guard(g_dialogLock);
    auto it = Dialogs().find(hwnd);
    if (it == Dialogs().end()) return false;
    if (out) *out = it->second;
    return true;
}

std::function<void(HWND)>& Hook()
{
    static auto* hook = new std::function<void(HWND)>;
    return *hook;
}
std::mutex g_hookLock;

void Command(HWND dialog, int id)
{
    HWND control = GetDlgItem(dialog, id);
    if (control && !IsWindowEnabled(control)) return;
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(control));
}

// The dialog class's procedure: the dialog procedure first, then the dialog defaults.
LRESULT DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_NCCREATE && t_creating) {
        std::lock_guard<std::mutex> guard(g_dialogLock);
        Dialogs()[hwnd] = *t_creating;
    }
    DialogRecord rec;
    bool known = RecordOf(hwnd, &rec);
    if (known && rec.proc) {
        INT_PTR handled = rec.proc(hwnd, msg, wParam, lParam);
        if (msg == WM_INITDIALOG) return handled;
        if (handled) return handled;
    }
    switch (msg) {
    case WM_CLOSE:
        // The close box asks to cancel.
        Command(hwnd, IDCANCEL);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(rec.font);
    case DM_GETDEFID: return MAKELONG(rec.defId, DC_HASDEFID);
    case DM_SETDEFID: {
        std::lock_guard<std::mutex> guard(g_dialogLock);
        auto it = Dialogs().find(hwnd);
        if (it != Dialogs().end()) it->second.defId = static_cast<int>(wParam);
        return TRUE;
    }
    case WM_INITDIALOG: return TRUE;
    case WM_NCDESTROY: {
        LRESULT r = DefWindowProc(hwnd, msg, wParam, lParam);
        std::lock_guard<std::mutex> guard(g_dialogLock);
        Dialogs().erase(hwnd);
        return r;
    }
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

void RegisterDialogClass()
{
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASS wc{};
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = &DialogProc;
        wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        wc.lpszClassName = WC_DIALOG;
        RegisterClass(&wc);
    });
}

int ToPixels(int units, int base, int divisor) { return MulDiv(units, base, divisor); }

bool IsTabStop(HWND hwnd)
{
    LONG_PTR style = GetWindowLongPtr(hwnd, GWL_STYLE);
    return (style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

// The dialog's controls in template (creation) order.
std::vector<HWND> Controls(HWND dialog)
{
    std::vector<HWND> list;
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) list.push_back(c);
    std::reverse(list.begin(), list.end());
    return list;
}

HWND ControlOf(HWND dialog, HWND hwnd)
{
    while (hwnd && GetParent(hwnd) != dialog) hwnd = GetParent(hwnd);
    return hwnd;
}

}  // namespace

namespace zvui {

void DialogBaseUnits(const DialogTemplate& tpl, int* baseX, int* baseY)
{
    // The classic font metrics at 96 dots per inch: a line as high as the font's pixel
    // height, an average character half as wide (9 point: 6 by 12 pixels).
    int points = tpl.pointSize > 0 ? tpl.pointSize : 9;
    int height = MulDiv(points, 96, 72);
    if (baseX) *baseX = (height + 1) / 2;
    if (baseY) *baseY = height;
}

bool DialogEnded(HWND dialog, INT_PTR* result)
{
    DialogRecord rec;
    if (!RecordOf(dialog, &rec)) return true;
    if (result) *result = rec.result;
    return rec.ended;
}

void SetModalDialogHook(std::function<void(HWND)> hook)
{
    std::lock_guard<std::mutex> guard(g_hookLock);
    Hook() = std::move(hook);
}

void RunModalDialogHook(HWND dialog)
{
    std::function<void(HWND)> hook;
    {
        std::lock_guard<std::mutex> guard(g_hookLock);
        hook = Hook();
    }
    if (hook) hook(dialog);
}

}  // namespace zvui

HWND CreateDialogIndirectParam(HINSTANCE instance, const zvui::DialogTemplate* tpl, HWND parent, DLGPROC proc,
                               LPARAM initParam)
{
    if (!tpl) return nullptr;
    RegisterDialogClass();
    zvui::detail::EnsureControlClasses();

    DialogRecord rec;
    rec.proc = proc;
    zvui::DialogBaseUnits(*tpl, &rec.baseX, &rec.baseY);
    if (!tpl->faceName.empty()) {
        rec.font = CreateFont(-MulDiv(tpl->pointSize > 0 ? tpl->pointSize : 9, 96, 72), 0, 0, 0, FW_NORMAL, 0, 0, 0,
                              DEFAULT_CHARSET, 0, 0, 0, 0, tpl->faceName.c_str());
    }
    int x = ToPixels(tpl->x, rec.baseX, 4), y = ToPixels(tpl->y, rec.baseY, 8);
    int cx = ToPixels(tpl->cx, rec.baseX, 4), cy = ToPixels(tpl->cy, rec.baseY, 8);
    DWORD style = tpl->style & ~WS_VISIBLE;
    if (parent && (tpl->style & DS_CENTER || !(style & WS_CHILD))) {
        // Centred over the owner.
        RECT owner;
        if (GetWindowRect(parent, &owner)) {
            x = owner.left + ((owner.right - owner.left) - cx) / 2;
            y = owner.top + ((owner.bottom - owner.top) - cy) / 2;
        }
    }
    t_creating = &rec;
    HWND dialog = CreateWindowEx(tpl->exStyle, WC_DIALOG, tpl->caption.c_str(), style, x, y, cx, cy, parent, nullptr,
                                 instance, nullptr);
    t_creating = nullptr;
    if (!dialog) {
        if (rec.font) DeleteObject(rec.font);
        return nullptr;
    }
    for (const zvui::DialogItemTemplate& item : tpl->items) {
        DWORD itemStyle = item.style | WS_CHILD | (item.hidden ? 0u : WS_VISIBLE);
        HWND control = CreateWindowEx(item.exStyle, item.className.c_str(), item.text.c_str(), itemStyle,
                                      ToPixels(item.x, rec.baseX, 4), ToPixels(item.y, rec.baseY, 8),
                                      ToPixels(item.cx, rec.baseX, 4), ToPixels(item.cy, rec.baseY, 8), dialog,
                                      reinterpret_cast<HMENU>(static_cast<intptr_t>(item.id)), instance, nullptr);
        if (control && rec.font) SendMessage(control, WM_SETFONT, reinterpret_cast<WPARAM>(rec.font), FALSE);
        if (control && (SendMessage(control, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON)) {
            std::lock_guard<std::mutex> guard(g_dialogLock);
            Dialogs()[dialog].defId = item.id;
        }
    }
    HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE);
    if (SendMessage(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), initParam) && first && IsWindow(first))
        SetFocus(first);
    if (IsWindow(dialog) && (tpl->style & WS_VISIBLE)) ShowWindow(dialog, SW_SHOWNORMAL);
    return IsWindow(dialog) ? dialog : nullptr;
}

BOOL EndDialog(HWND dialog, INT_PTR result)
{
    {
        std::lock_guard<std::mutex> guard(g_dialogLock);
        auto it = Dialogs().find(dialog);
        if (it == Dialogs().end()) return FALSE;
        it->second.ended = true;
        it->second.result = result;
    }
    ShowWindow(dialog, SW_HIDE);
    // Wakes a modal loop waiting for messages.
    PostMessage(dialog, WM_NULL, 0, 0);
    return TRUE;
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous)
{
    std::vector<HWND> list = Controls(dialog);
    if (list.empty()) return nullptr;
    if (previous) std::reverse(list.begin(), list.end());
    auto at = std::find(list.begin(), list.end(), ControlOf(dialog, control));
    size_t start = at == list.end() ? list.size() - 1 : static_cast<size_t>(at - list.begin());
    for (size_t step = 1; step <= list.size(); ++step) {
        HWND c = list[(start + step) % list.size()];
        if (IsTabStop(c)) return c;
    }
    return nullptr;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous)
{
    std::vector<HWND> list = Controls(dialog);
    auto at = std::find(list.begin(), list.end(), ControlOf(dialog, control));
    if (at == list.end()) return nullptr;
    size_t i = static_cast<size_t>(at - list.begin());
    // The group runs from a control with WS_GROUP to the next one.
    size_t first = i;
    while (first > 0 && !(GetWindowLongPtr(list[first], GWL_STYLE) & WS_GROUP)) --first;
    size_t last = i;
    while (last + 1 < list.size() && !(GetWindowLongPtr(list[last + 1], GWL_STYLE) & WS_GROUP)) ++last;
    size_t count = last - first + 1;
    for (size_t step = 1; step <= count; ++step) {
        size_t k = previous ? first + (i - first + count - step) % count : first + (i - first + step) % count;
        LONG_PTR style = GetWindowLongPtr(list[k], GWL_STYLE);
        if ((style & WS_VISIBLE) && !(style & WS_DISABLED)) return list[k];
    }
    return control;
}

BOOL IsDialogMessage(HWND dialog, LPMSG msg)
{
    if (!msg || !dialog || (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd))) return FALSE;
    if (msg->message != WM_KEYDOWN && msg->message != WM_CHAR) return FALSE;
    UINT code = msg->hwnd != dialog ? static_cast<UINT>(SendMessage(msg->hwnd, WM_GETDLGCODE, msg->wParam, 0)) : 0;
    if (code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) return FALSE;
    if (msg->message == WM_CHAR) {
        // The characters of Tab, Enter and Esc were handled with their key.
        return msg->wParam == '\t' || msg->wParam == '\r' || msg->wParam == 27;
    }
    switch (msg->wParam) {
    case VK_TAB: {
        if (code & DLGC_WANTTAB) return FALSE;
        bool back = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
        if (HWND next = GetNextDlgTabItem(dialog, GetFocus(), back ? TRUE : FALSE)) SetFocus(next);
        return TRUE;
    }
    case VK_RETURN: {
        HWND focus = msg->hwnd;
        // A focused push button is pressed; otherwise the default button.
        UINT focusCode = focus != dialog ? static_cast<UINT>(SendMessage(focus, WM_GETDLGCODE, 0, 0)) : 0;
        int id;
        if (focusCode & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))
            id = GetDlgCtrlID(focus);
        else
            id = LOWORD(SendMessage(dialog, DM_GETDEFID, 0, 0));
        Command(dialog, id);
        return TRUE;
    }
    case VK_ESCAPE:
        Command(dialog, IDCANCEL);
        return TRUE;
    default: return FALSE;
    }
}

BOOL MapDialogRect(HWND dialog, LPRECT rect)
{
    DialogRecord rec;
    if (!rect || !RecordOf(dialog, &rec)) return FALSE;
    rect->left = ToPixels(rect->left, rec.baseX, 4);
    rect->right = ToPixels(rect->right, rec.baseX, 4);
    rect->top = ToPixels(rect->top, rec.baseY, 8);
    rect->bottom = ToPixels(rect->bottom, rec.baseY, 8);
    return TRUE;
}

UINT GetDlgItemText(HWND dialog, int id, LPSTR buffer, int maxCount)
{
    HWND control = GetDlgItem(dialog, id);
    if (!control) {
        if (buffer && maxCount > 0) buffer[0] = 0;
        return 0;
    }
    return static_cast<UINT>(GetWindowText(control, buffer, maxCount));
}

BOOL SetDlgItemText(HWND dialog, int id, LPCSTR text)
{
    HWND control = GetDlgItem(dialog, id);
    return control ? SetWindowText(control, text) : FALSE;
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned)
{
    if (translated) *translated = FALSE;
    HWND control = GetDlgItem(dialog, id);
    if (!control) return 0;
    int length = GetWindowTextLength(control);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    GetWindowText(control, &text[0], length + 1);
    text.resize(std::strlen(text.c_str()));
    size_t a = text.find_first_not_of(" \t");
    size_t b = text.find_last_not_of(" \t");
    if (a == std::string::npos) return 0;
    std::string digits = text.substr(a, b - a + 1);
    size_t i = 0;
    bool negative = false;
    if (isSigned && (digits[0] == '-' || digits[0] == '+')) {
        negative = digits[0] == '-';
        i = 1;
    }
    if (i >= digits.size()) return 0;
    unsigned long long value = 0;
    for (; i < digits.size(); ++i) {
        if (digits[i] < '0' || digits[i] > '9') return 0;
        value = value * 10 + static_cast<unsigned>(digits[i] - '0');
        if (value > 0xFFFFFFFFull) return 0;
    }
    if (isSigned) {
        if (negative ? value > 0x80000000ull : value > 0x7FFFFFFFull) return 0;
        if (translated) *translated = TRUE;
        return negative ? static_cast<UINT>(-static_cast<long long>(value)) : static_cast<UINT>(value);
    }
    if (translated) *translated = TRUE;
    return static_cast<UINT>(value);
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned)
{
    char text[16];
    if (isSigned)
        std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
    else
        std::snprintf(text, sizeof text, "%u", value);
    return SetDlgItemText(dialog, id, text);
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam)
{
    HWND control = GetDlgItem(dialog, id);
    return control ? SendMessage(control, msg, wParam, lParam) : 0;
}
