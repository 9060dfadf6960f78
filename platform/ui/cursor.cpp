#include "platform/ui/cursor.h"

#include <algorithm>

#include <QCursor>
#include <QWidget>

#include "platform/ui/application.h"
#include "platform/ui/iconrec.h"
#include "platform/ui/internal.h"
#include "platform/ui/messages.h"
#include "platform/ui/queue.h"
#include "platform/win/error.h"

using namespace zvui::detail;


namespace {

HICON__ SystemCursor(WORD id, Qt::CursorShape shape)
{
    HICON__ cursor;
    cursor.id = id;
    cursor.shape = shape;
    return cursor;
}

HICON__ g_system[] = {
    SystemCursor(32512, Qt::ArrowCursor),    SystemCursor(32513, Qt::IBeamCursor),     SystemCursor(32514, Qt::WaitCursor),
    SystemCursor(32515, Qt::CrossCursor),    SystemCursor(32516, Qt::UpArrowCursor),   SystemCursor(32642, Qt::SizeFDiagCursor),
    SystemCursor(32643, Qt::SizeBDiagCursor), SystemCursor(32644, Qt::SizeHorCursor),   SystemCursor(32645, Qt::SizeVerCursor),
    SystemCursor(32646, Qt::SizeAllCursor),  SystemCursor(32648, Qt::ForbiddenCursor), SystemCursor(32649, Qt::PointingHandCursor),
    SystemCursor(32650, Qt::BusyCursor),     SystemCursor(32651, Qt::WhatsThisCursor),
};

// The cursor's own lock; taken after the layer's lock when both are held.
std::mutex g_cursorLock;
HCURSOR g_cursor = &g_system[0];
int g_showCount = 0;
POINT g_pos = {0, 0};
bool g_clipped = false;
RECT g_clip = {0, 0, 0, 0};

void ClampToClip(POINT& pt)
{
    if (!g_clipped) return;
    pt.x = std::max(g_clip.left, std::min(pt.x, g_clip.right - 1));
    pt.y = std::max(g_clip.top, std::min(pt.y, g_clip.bottom - 1));
}

// Shows the cursor on the widgets (Qt thread only; no lock held).
void ApplyCursor()
{
    if (!IsGuiThread()) return;
    Qt::CursorShape shape;
    {
        std::lock_guard<std::mutex> guard(g_cursorLock);
        shape = (g_cursor && g_showCount >= 0) ? g_cursor->shape : Qt::BlankCursor;
    }
    std::vector<QPointer<QWidget>> widgets;
    {
        std::lock_guard<std::mutex> guard(Lock());
        for (auto& entry : WindowTable()) widgets.push_back(entry.second->widget);
    }
    for (auto& widget : widgets)
        if (widget) widget->setCursor(QCursor(shape));
}

}  // namespace

namespace zvui {
namespace detail {

void NotePointer(POINT screen)
{
    std::lock_guard<std::mutex> guard(g_cursorLock);
    g_pos = screen;
    ClampToClip(g_pos);
}

}  // namespace detail
}  // namespace zvui

HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name)
{
    if (!instance && IS_INTRESOURCE(name)) {
        WORD id = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(name));
        for (HICON__& c : g_system)
            if (c.id == id) return &c;
    }
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
}

HCURSOR SetCursor(HCURSOR cursor)
{
    HCURSOR old;
    {
        std::lock_guard<std::mutex> guard(g_cursorLock);
        old = g_cursor;
        if (old == cursor) return old;
        g_cursor = cursor;
    }
    ApplyCursor();
    return old;
}

HCURSOR GetCursor()
{
    std::lock_guard<std::mutex> guard(g_cursorLock);
    return g_cursor;
}

BOOL DestroyCursor(HCURSOR cursor)
{
    // System cursors are shared and stay.
    return cursor ? TRUE : FALSE;
}

int ShowCursor(BOOL show)
{
    int count;
    {
        std::lock_guard<std::mutex> guard(g_cursorLock);
        count = g_showCount += show ? 1 : -1;
    }
    ApplyCursor();
    return count;
}

BOOL GetCursorPos(LPPOINT pt)
{
    if (!pt) return FALSE;
    std::lock_guard<std::mutex> guard(g_cursorLock);
    *pt = g_pos;
    return TRUE;
}

BOOL SetCursorPos(int x, int y)
{
    POINT pos;
    {
        std::lock_guard<std::mutex> guard(g_cursorLock);
        g_pos = {x, y};
        ClampToClip(g_pos);
        pos = g_pos;
    }
    if (IsGuiThread() && !zvui::IsHeadless()) QCursor::setPos(pos.x, pos.y);
    return TRUE;
}

BOOL ClipCursor(const RECT* rect)
{
    std::lock_guard<std::mutex> guard(g_cursorLock);
    g_clipped = rect != nullptr;
    if (rect) {
        g_clip = *rect;
        ClampToClip(g_pos);
    }
    return TRUE;
}

BOOL GetClipCursor(LPRECT rect)
{
    if (!rect) return FALSE;
    std::lock_guard<std::mutex> guard(g_cursorLock);
    *rect = g_clipped ? g_clip : RECT{-32768, -32768, 32767, 32767};
    return TRUE;
}
