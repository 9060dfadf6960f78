// Buttons: the state lives with the window; a QPushButton, QCheckBox, QRadioButton or
// QGroupBox shows it. Owner-drawn buttons keep the layer's painted widget and ask their
// parent to draw them.
#include "platform/ui/button.h"

#include <map>
#include <mutex>

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

#include "platform/gdi/syscolor.h"
#include "platform/ui/capture.h"
#include "platform/ui/control.h"
#include "platform/ui/queue.h"
#include "platform/ui/paint.h"
#include "platform/ui/widget.h"
#include "platform/ui/window.h"

using namespace zvui::detail;

namespace {

LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

struct ButtonState {
    UINT check = BST_UNCHECKED;
    bool pushed = false;  // held down (BM_SETSTATE, or the mouse on an owner-drawn button)
    bool focused = false;
};

std::mutex g_buttonLock;
std::map<HWND, ButtonState>& ButtonStates()
{
    static auto* states = new std::map<HWND, ButtonState>;
    return *states;
}

ButtonState ButtonStateOf(HWND hwnd)
{
    std::lock_guard<std::mutex> guard(g_buttonLock);
    auto it = ButtonStates().find(hwnd);
    return it == ButtonStates().end() ? ButtonState() : it->second;
}

template <class Fn>
void Change(HWND hwnd, Fn fn)
{
    std::lock_guard<std::mutex> guard(g_buttonLock);
    fn(ButtonStates()[hwnd]);
}

UINT Type(HWND hwnd) { return static_cast<UINT>(GetWindowLongPtr(hwnd, GWL_STYLE)) & BS_TYPEMASK; }

bool IsCheckType(UINT type)
{
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE;
}
bool IsRadioType(UINT type) { return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON; }

// The widget shows the state the window holds.
void SyncButton(HWND hwnd)
{
    auto* button = qobject_cast<QAbstractButton*>(zvui::GetWindowWidget(hwnd));
    if (!button) return;
    ButtonState state = ButtonStateOf(hwnd);
    QSignalBlocker block(button);
    if (auto* box = qobject_cast<QCheckBox*>(button)) {
        box->setCheckState(state.check == BST_CHECKED        ? Qt::Checked
                           : state.check == BST_INDETERMINATE ? Qt::PartiallyChecked
                                                              : Qt::Unchecked);
    } else if (button->isCheckable()) {
        button->setChecked(state.check == BST_CHECKED);
    }
    button->setDown(state.pushed);
}

// The radio buttons of hwnd's group: from the group's first button (WS_GROUP) to the
// next button that starts a group.
std::vector<HWND> RadioGroup(HWND hwnd)
{
    std::vector<HWND> siblings;
    HWND parent = GetParent(hwnd);
    for (HWND c = GetWindow(hwnd, GW_HWNDFIRST); c; c = GetWindow(c, GW_HWNDNEXT)) siblings.push_back(c);
    if (!parent) return {hwnd};
    // Siblings are kept top of the z-order first, which is the reverse of creation order.
    std::reverse(siblings.begin(), siblings.end());
    size_t at = std::find(siblings.begin(), siblings.end(), hwnd) - siblings.begin();
    size_t first = at;
    while (first > 0 && !(GetWindowLongPtr(siblings[first], GWL_STYLE) & WS_GROUP)) --first;
    std::vector<HWND> group;
    for (size_t i = first; i < siblings.size(); ++i) {
        if (i > first && (GetWindowLongPtr(siblings[i], GWL_STYLE) & WS_GROUP)) break;
        if (IsRadioType(Type(siblings[i]))) group.push_back(siblings[i]);
    }
    return group;
}

void SetCheck(HWND hwnd, UINT check)
{
    Change(hwnd, [check](ButtonState& s) { s.check = check; });
    SyncButton(hwnd);
    if (Type(hwnd) == BS_OWNERDRAW) InvalidateRect(hwnd, nullptr, FALSE);
}

// What a click does to the state before the parent hears of it.
void Click(HWND hwnd)
{
    UINT type = Type(hwnd);
    UINT check = ButtonStateOf(hwnd).check;
    if (type == BS_AUTOCHECKBOX) {
        SetCheck(hwnd, check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
    } else if (type == BS_AUTO3STATE) {
        SetCheck(hwnd, check == BST_UNCHECKED ? BST_CHECKED : check == BST_CHECKED ? BST_INDETERMINATE : BST_UNCHECKED);
    } else if (type == BS_AUTORADIOBUTTON) {
        for (HWND other : RadioGroup(hwnd))
            if (other != hwnd && Type(other) == BS_AUTORADIOBUTTON) SetCheck(other, BST_UNCHECKED);
        SetCheck(hwnd, BST_CHECKED);
    } else {
        SyncButton(hwnd);  // the widget may have toggled itself
    }
    NotifyCommand(hwnd, BN_CLICKED);
}

void DrawOwnerButton(HWND hwnd)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (!dc) return;
    ButtonState state = ButtonStateOf(hwnd);
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_BUTTON;
    dis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
    dis.itemAction = ODA_DRAWENTIRE;
    if (state.pushed) dis.itemState |= ODS_SELECTED;
    if (state.focused) dis.itemState |= ODS_FOCUS;
    if (!IsWindowEnabled(hwnd)) dis.itemState |= ODS_DISABLED;
    dis.hwndItem = hwnd;
    dis.hDC = dc;
    GetClientRect(hwnd, &dis.rcItem);
    if (HWND parent = GetParent(hwnd))
        SendMessage(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    EndPaint(hwnd, &ps);
}

LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_GETDLGCODE: {
        UINT type = Type(hwnd);
        if (type == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        if (type == BS_PUSHBUTTON || type == BS_OWNERDRAW) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        if (IsRadioType(type)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
        if (type == BS_GROUPBOX) return DLGC_STATIC;
        return DLGC_BUTTON;
    }
    case BM_GETCHECK: return IsCheckType(Type(hwnd)) || IsRadioType(Type(hwnd)) ? ButtonStateOf(hwnd).check : 0;
    case BM_SETCHECK: {
        UINT type = Type(hwnd);
        if (!IsCheckType(type) && !IsRadioType(type) && type != BS_OWNERDRAW) return 0;
        UINT check = static_cast<UINT>(wParam);
        if (check == BST_INDETERMINATE && type != BS_3STATE && type != BS_AUTO3STATE) check = BST_CHECKED;
        SetCheck(hwnd, check > BST_INDETERMINATE ? BST_UNCHECKED : check);
        return 0;
    }
    case BM_GETSTATE: {
        ButtonState s = ButtonStateOf(hwnd);
        return s.check | (s.pushed ? BST_PUSHED : 0) | (s.focused ? BST_FOCUS : 0);
    }
    case BM_SETSTATE:
        Change(hwnd, [wParam](ButtonState& s) { s.pushed = wParam != 0; });
        SyncButton(hwnd);
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case BM_SETSTYLE: {
        UINT before = Type(hwnd);
        LONG_PTR style = GetWindowLongPtr(hwnd, GWL_STYLE);
        SetWindowLongPtr(hwnd, GWL_STYLE, (style & ~static_cast<LONG_PTR>(0xFFFF)) | (wParam & 0xFFFF));
        UINT after = Type(hwnd);
        // Another kind of button needs another widget (an owner-drawn one paints itself).
        bool kindChanged = (before == BS_OWNERDRAW) != (after == BS_OWNERDRAW) ||
                           IsCheckType(before) != IsCheckType(after) || IsRadioType(before) != IsRadioType(after);
        if (kindChanged) {
            RecreateWidget(hwnd);
            ButtonProc(hwnd, WM_CREATE, 0, 0);
        }
        if (auto* push = qobject_cast<QPushButton*>(zvui::GetWindowWidget(hwnd)))
            push->setDefault(after == BS_DEFPUSHBUTTON);
        if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    }
    case WM_CREATE:
        // The widget was made before the window had its text.
        if (auto* button = qobject_cast<QAbstractButton*>(zvui::GetWindowWidget(hwnd)))
            button->setText(ToQt(WindowTextOf(hwnd)));
        else if (auto* group = qobject_cast<QGroupBox*>(zvui::GetWindowWidget(hwnd)))
            group->setTitle(LabelText(WindowTextOf(hwnd)));
        SyncButton(hwnd);
        return 0;
    case BM_CLICK:
        if (IsWindowEnabled(hwnd)) Click(hwnd);
        return 0;
    case WM_ZV_CONTROLNOTIFY:
        if (wParam == BN_CLICKED) Click(hwnd);
        return 0;
    case WM_SETTEXT: {
        LRESULT r = DefWindowProc(hwnd, msg, wParam, lParam);
        if (auto* button = qobject_cast<QAbstractButton*>(zvui::GetWindowWidget(hwnd)))
            button->setText(ToQt(WindowTextOf(hwnd)));
        else if (auto* group = qobject_cast<QGroupBox*>(zvui::GetWindowWidget(hwnd)))
            group->setTitle(LabelText(WindowTextOf(hwnd)));
        else
            InvalidateRect(hwnd, nullptr, TRUE);
        return r;
    }
    case WM_SETFONT: {
        LRESULT r = DefWindowProc(hwnd, msg, wParam, lParam);
        if (QWidget* widget = zvui::GetWindowWidget(hwnd)) ApplyFont(widget, hwnd);
        return r;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        Change(hwnd, [msg](ButtonState& s) { s.focused = msg == WM_SETFOCUS; });
        if (Type(hwnd) == BS_OWNERDRAW) InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_ENABLE:
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // Only the layer's painted button (owner-drawn) sees the mouse itself.
        SetCapture(hwnd);
        SetFocus(hwnd);
        Change(hwnd, [](ButtonState& s) { s.pushed = true; });
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_LBUTTONUP: {
        if (GetCapture() != hwnd) return 0;
        ReleaseCapture();
        Change(hwnd, [](ButtonState& s) { s.pushed = false; });
        InvalidateRect(hwnd, nullptr, FALSE);
        RECT rc;
        GetClientRect(hwnd, &rc);
        POINT pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (PtInRect(&rc, pt)) Click(hwnd);
        return 0;
    }
    case WM_PAINT:
        if (Type(hwnd) == BS_OWNERDRAW) {
            DrawOwnerButton(hwnd);
            return 0;
        }
        break;
    case WM_NCDESTROY: {
        std::lock_guard<std::mutex> guard(g_buttonLock);
        ButtonStates().erase(hwnd);
        break;
    }
    default: break;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

QWidget* MakeButtonWidget(HWND hwnd, QWidget* parent)
{
    UINT type = Type(hwnd);
    QString text = ToQt(WindowTextOf(hwnd));
    QWidget* widget = nullptr;
    if (type == BS_OWNERDRAW || type == BS_USERBUTTON) return nullptr;
    if (type == BS_GROUPBOX) {
        auto* group = new QGroupBox(LabelText(WindowTextOf(hwnd)), parent);
        // A frame around other controls: the mouse goes to them.
        group->setAttribute(Qt::WA_TransparentForMouseEvents);
        return group;
    }
    QAbstractButton* button;
    if (IsCheckType(type)) {
        auto* box = new QCheckBox(text, parent);
        box->setTristate(type == BS_3STATE || type == BS_AUTO3STATE);
        button = box;
    } else if (IsRadioType(type)) {
        auto* radio = new QRadioButton(text, parent);
        radio->setAutoExclusive(false);  // groups follow WS_GROUP, as the window says
        button = radio;
    } else {
        auto* push = new QPushButton(text, parent);
        push->setAutoDefault(false);
        push->setDefault(type == BS_DEFPUSHBUTTON);
        button = push;
    }
    widget = button;
    QObject::connect(button, &QAbstractButton::clicked, button,
                     [hwnd] { PostMessage(hwnd, WM_ZV_CONTROLNOTIFY, BN_CLICKED, 0); });
    WatchFocus(button, hwnd);
    ApplyFont(widget, hwnd);
    return widget;
}

}  // namespace

namespace zvui {
namespace detail {

void RegisterButtonClass()
{
    RegisterControlClass(WC_BUTTON, &ButtonProc, CS_DBLCLKS | CS_PARENTDC, GetSysColorBrush(COLOR_BTNFACE),
                         &MakeButtonWidget);
}

}  // namespace detail
}  // namespace zvui

BOOL CheckDlgButton(HWND dialog, int id, UINT check)
{
    HWND button = GetDlgItem(dialog, id);
    if (!button) return FALSE;
    SendMessage(button, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id)
{
    HWND button = GetDlgItem(dialog, id);
    return button ? static_cast<UINT>(SendMessage(button, BM_GETCHECK, 0, 0)) : 0;
}

BOOL CheckRadioButton(HWND dialog, int first, int last, int check)
{
    for (int id = first; id <= last; ++id) {
        HWND button = GetDlgItem(dialog, id);
        if (button) SendMessage(button, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    return TRUE;
}
