// Statics: a text label is a QLabel; an icon is drawn on the layer's own surface.
#include "platform/ui/static.h"

#include <cstdlib>
#include <map>
#include <mutex>

#include <QLabel>

#include "platform/gdi/syscolor.h"
#include "platform/ui/button.h"
#include "platform/ui/control.h"
#include "platform/ui/queue.h"
#include "platform/ui/icon.h"
#include "platform/ui/moduleres.h"
#include "platform/ui/paint.h"
#include "platform/ui/widget.h"
#include "platform/ui/window.h"

using namespace zvui::detail;

namespace {

std::mutex g_staticLock;
std::map<HWND, HICON>& Icons()
{
    static auto* icons = new std::map<HWND, HICON>;
    return *icons;
}

HICON IconOf(HWND hwnd)
{
    std::lock_guard<std::mutex> guard(g_staticLock);
    auto it = Icons().find(hwnd);
    return it == Icons().end() ? nullptr : it->second;
}

DWORD Style(HWND hwnd) { return static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE)); }
bool IsIconStatic(HWND hwnd) { return (Style(hwnd) & SS_TYPEMASK) == SS_ICON; }

void SyncLabel(HWND hwnd)
{
    auto* label = qobject_cast<QLabel*>(zvui::GetWindowWidget(hwnd));
    if (!label) return;
    std::string text = WindowTextOf(hwnd);
    label->setText((Style(hwnd) & SS_NOPREFIX) ? ToQt(text) : LabelText(text));
}

HICON SetIcon(HWND hwnd, HICON icon)
{
    HICON old;
    {
        std::lock_guard<std::mutex> guard(g_staticLock);
        old = Icons()[hwnd];
        Icons()[hwnd] = icon;
    }
    InvalidateRect(hwnd, nullptr, TRUE);
    return old;
}

LRESULT StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_GETDLGCODE: return DLGC_STATIC;
    case WM_CREATE:
        if (IsIconStatic(hwnd)) {
            // The text of an icon static names its icon resource: "#128".
            std::string text = WindowTextOf(hwnd);
            if (text.size() > 1 && text[0] == '#')
                SetIcon(hwnd, LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(std::atoi(text.c_str() + 1))));
        }
        SyncLabel(hwnd);
        return 0;
    case WM_SETTEXT: {
        LRESULT r = DefWindowProc(hwnd, msg, wParam, lParam);
        SyncLabel(hwnd);
        return r;
    }
    case WM_SETFONT: {
        LRESULT r = DefWindowProc(hwnd, msg, wParam, lParam);
        if (QWidget* widget = zvui::GetWindowWidget(hwnd)) ApplyFont(widget, hwnd);
        return r;
    }
    case STM_SETICON: return reinterpret_cast<LRESULT>(SetIcon(hwnd, reinterpret_cast<HICON>(wParam)));
    case STM_GETICON: return reinterpret_cast<LRESULT>(IconOf(hwnd));
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        if (dc && IsIconStatic(hwnd)) {
            if (HICON icon = IconOf(hwnd)) DrawIcon(dc, 0, 0, icon);
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_NCDESTROY: {
        std::lock_guard<std::mutex> guard(g_staticLock);
        Icons().erase(hwnd);
        break;
    }
    default: break;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

QWidget* MakeStaticWidget(HWND hwnd, QWidget* parent)
{
    if (IsIconStatic(hwnd)) return nullptr;
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    DWORD type = Style(hwnd) & SS_TYPEMASK;
    Qt::Alignment align = Qt::AlignTop;
    align |= type == SS_CENTER ? Qt::AlignHCenter : type == SS_RIGHT ? Qt::AlignRight : Qt::AlignLeft;
    if (Style(hwnd) & SS_CENTERIMAGE) align = (align & ~Qt::AlignTop) | Qt::AlignVCenter;
    label->setAlignment(align);
    label->setWordWrap(type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT);
    if (!(Style(hwnd) & SS_NOTIFY)) label->setAttribute(Qt::WA_TransparentForMouseEvents);
    ApplyFont(label, hwnd);
    return label;
}

}  // namespace

namespace zvui {
namespace detail {

void RegisterStaticClass()
{
    RegisterControlClass(WC_STATIC, &StaticProc, CS_PARENTDC, GetSysColorBrush(COLOR_BTNFACE), &MakeStaticWidget);
}

}  // namespace detail
}  // namespace zvui
