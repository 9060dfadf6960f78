/*
 * Keeps and draws progress bars: a message changes the window's record, the window is invalidated,
 * and WM_PAINT draws a solid bar from that record. The records live in one map keyed by window
 * handle and are reached under g_progressLock. Position changes go through MoveTo, which repaints
 * before it returns, while range and colour changes wait for a later WM_PAINT. A record appears
 * when its window first needs one and goes at WM_NCDESTROY.
 */
#include "platform/ui/progress.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/gdi/brush.h"
#include "platform/gdi/fill.h"
#include "platform/gdi/gdiobj.h"
#include "platform/gdi/syscolor.h"
#include "platform/ui/button.h"
#include "platform/ui/control.h"
#include "platform/ui/queue.h"
#include "platform/ui/paint.h"
#include "platform/ui/window.h"

using namespace zvui::detail;

namespace {

struct ProgressState {
    int low = 0;
    int high = 100;
    int pos = 0;
    int step = 10;
    COLORREF bar = CLR_DEFAULT;
    COLORREF back = CLR_DEFAULT;
};

std::mutex g_progressLock;
std::map<HWND, ProgressState>& ProgressStates()
{
    static auto* states = new std::map<HWND, ProgressState>;
    return *states;
}

// Runs fn on the window's record under the lock; a window without one gets the defaults, range 0
// to 100 and step 10. The lock is not recursive, so fn must not call With again or anything that
// paints.
template <class Fn>
auto With(HWND hwnd, Fn fn)
{
    std::lock_guard<std::mutex> guard(g_progressLock);
    return fn(ProgressStates()[hwnd]);
}

// Sets the position within the range; the previous one.
int MoveTo(HWND hwnd, int pos)
{
    int old = With(hwnd, [pos](ProgressState& s) {
        int previous = s.pos;
        // Clamps to the range: with 0 to 100, a request for 130 stores 100 and one for -5 stores
        // 0.
        s.pos = std::max(s.low, std::min(pos, s.high));
        return previous;
    });
    // The bar shows its new position at once, as the system's does, so it moves even
    // while its thread has a queue full of other work.
    InvalidateRect(hwnd, nullptr, TRUE);
    UpdateWindow(hwnd);
    return old;
}

void Paint(HWND hwnd)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (!dc) return;
    ProgressState s = With(hwnd, [](ProgressState& st) { return st; });
    RECT rc;
    GetClientRect(hwnd, &rc);
    HBRUSH back = CreateSolidBrush(s.back == CLR_DEFAULT ? GetSysColor(COLOR_BTNFACE) : s.back);
    FillRect(dc, &rc, back);
    DeleteObject(back);
    // An empty or reversed range shows only the background and never reaches the division.
    if (s.high > s.low) {
        bool vertical = (GetWindowLongPtr(hwnd, GWL_STYLE) & PBS_VERTICAL) != 0;
        // With range 0 to 200 and position 50 the fraction is 0.25; a client area 102 wide leaves
        // 100 inside the one-pixel margin, so the bar is 25 wide. A vertical bar grows up from the
        // bottom.
        double fraction = static_cast<double>(s.pos - s.low) / (s.high - s.low);
        RECT bar = rc;
        InflateRect(&bar, -1, -1);
        if (vertical)
            bar.top = bar.bottom - static_cast<int>((bar.bottom - bar.top) * fraction);
        else
            bar.right = bar.left + static_cast<int>((bar.right - bar.left) * fraction);
        HBRUSH fill = CreateSolidBrush(s.bar == CLR_DEFAULT ? GetSysColor(COLOR_HIGHLIGHT) : s.bar);
        FillRect(dc, &bar, fill);
        DeleteObject(fill);
    }
    EndPaint(hwnd, &ps);
}

LRESULT ProgressProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_GETDLGCODE: return DLGC_STATIC;
    case PBM_SETRANGE:
    case PBM_SETRANGE32: {
        int low = msg == PBM_SETRANGE ? LOWORD(lParam) : static_cast<int>(wParam);
        int high = msg == PBM_SETRANGE ? HIWORD(lParam) : static_cast<int>(lParam);
        LRESULT old = With(hwnd, [low, high](ProgressState& s) {
            // The old range comes back as two 16-bit halves; PBM_GETRANGE gives the limits in
            // full.
            LRESULT previous = MAKELONG(s.low, s.high);
            s.low = low;
            s.high = high;
            s.pos = std::max(low, std::min(s.pos, high));
            return previous;
        });
        InvalidateRect(hwnd, nullptr, TRUE);
        return old;
    }
    case PBM_GETRANGE: {
        ProgressState s = With(hwnd, [](ProgressState& st) { return st; });
        if (lParam) *reinterpret_cast<PBRANGE*>(lParam) = {s.low, s.high};
        return wParam ? s.low : s.high;
    }
    case PBM_SETPOS: return MoveTo(hwnd, static_cast<int>(wParam));
    case PBM_GETPOS: return With(hwnd, [](ProgressState& s) { return s.pos; });
    case PBM_DELTAPOS: return MoveTo(hwnd, With(hwnd, [](ProgressState& s) { return s.pos; }) + static_cast<int>(wParam));
    case PBM_SETSTEP:
        return With(hwnd, [wParam](ProgressState& s) {
            int old = s.step;
            s.step = static_cast<int>(wParam);
            return old;
        });
    case PBM_STEPIT: {
        // Past the end the bar starts again from the bottom of its range.
        ProgressState s = With(hwnd, [](ProgressState& st) { return st; });
        int next = s.pos + s.step;
        // With range 0 to 100, position 95 and step 10, next is 105 and becomes 5; landing exactly
        // on 100 stays there.
        if (next > s.high) next = s.low + (next - s.high);
        return MoveTo(hwnd, next);
    }
    case PBM_SETBARCOLOR:
    case PBM_SETBKCOLOR: {
        COLORREF color = static_cast<COLORREF>(lParam);
        LRESULT old = With(hwnd, [msg, color](ProgressState& s) {
            COLORREF& slot = msg == PBM_SETBARCOLOR ? s.bar : s.back;
            COLORREF previous = slot;
            slot = color;
            return static_cast<LRESULT>(previous);
        });
        InvalidateRect(hwnd, nullptr, TRUE);
        return old;
    }
    case WM_PAINT:
        Paint(hwnd);
        return 0;
    case WM_NCDESTROY: {
        // The guard ends with this block, before DefWindowProc runs. Erasing the record lets a
        // later window with the same handle value start from the defaults.
        std::lock_guard<std::mutex> guard(g_progressLock);
        ProgressStates().erase(hwnd);
        break;
    }
    default: break;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

namespace zvui {
namespace detail {

void RegisterProgressClass()
{
    RegisterControlClass(PROGRESS_CLASS, &ProgressProc, CS_PARENTDC | CS_HREDRAW | CS_VREDRAW,
                         GetSysColorBrush(COLOR_BTNFACE), nullptr);
}

}  // namespace detail
}  // namespace zvui
