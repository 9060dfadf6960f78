#include "platform/ui/capture.h"

#include "platform/ui/internal.h"
#include "platform/ui/queue.h"

using namespace zvui::detail;

namespace {

HWND g_capture = nullptr;

}  // namespace

HWND SetCapture(HWND hwnd)
{
    HWND old;
    {
        std::lock_guard<std::mutex> guard(Lock());
        if (!Find(hwnd)) return nullptr;
        old = Find(g_capture) ? g_capture : nullptr;
        g_capture = hwnd;
    }
    GrabMouse(hwnd, true);
    if (old && old != hwnd) SendMessage(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    return old;
}

BOOL ReleaseCapture()
{
    HWND old;
    {
        std::lock_guard<std::mutex> guard(Lock());
        old = g_capture;
        g_capture = nullptr;
        if (!Find(old)) return TRUE;
    }
    GrabMouse(old, false);
    SendMessage(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture()
{
    std::lock_guard<std::mutex> guard(Lock());
    return Find(g_capture) ? g_capture : nullptr;
}

namespace zvui {
namespace detail {

HWND CaptureLocked() { return Find(g_capture) ? g_capture : nullptr; }

}  // namespace detail
}  // namespace zvui
