/*
 * Keeps a set of windows that wait for one WM_MOUSELEAVE. TrackMouseEvent adds or removes a
 * window, and NoteMouseLeft takes it out and posts the message, so the first leave spends the
 * request and a repeated leave posts nothing.
 */
#include "platform/ui/trackmouse.h"

#include <mutex>
#include <set>

#include "platform/ui/cursor.h"
#include "platform/ui/queue.h"
#include "platform/ui/window.h"

namespace {

std::mutex g_trackmouseLock;
std::set<HWND>& Tracked()
{
    static auto* tracked = new std::set<HWND>;
    return *tracked;
}

}  // namespace

namespace zvui {
namespace detail {

void NoteMouseLeft(HWND hwnd)
{
    {
        std::lock_guard<std::mutex> guard(g_trackmouseLock);
        if (!Tracked().erase(hwnd)) return;
    }
    PostMessage(hwnd, WM_MOUSELEAVE, 0, 0);
}

}  // namespace detail
}  // namespace zvui

BOOL TrackMouseEvent(LPTRACKMOUSEEVENT event)
{
    if (!event || !IsWindow(event->hwndTrack) || !(event->dwFlags & TME_LEAVE)) return FALSE;
    HWND hwnd = event->hwndTrack;
    if (event->dwFlags & TME_CANCEL) {
        std::lock_guard<std::mutex> guard(g_trackmouseLock);
        Tracked().erase(hwnd);
        return TRUE;
    }
    {
        std::lock_guard<std::mutex> guard(g_trackmouseLock);
        Tracked().insert(hwnd);
    }
    POINT pt;
    GetCursorPos(&pt);
    // Runs after the guard's block has closed, because NoteMouseLeft takes the same non-recursive
    // mutex.
    if (WindowFromPoint(pt) != hwnd) zvui::detail::NoteMouseLeft(hwnd);
    return TRUE;
}
