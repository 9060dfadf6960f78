// Mouse tracking: a window asks to hear WM_MOUSELEAVE once the pointer has left it.
#pragma once

#include "platform/ui/messages.h"

#define TME_HOVER 0x00000001u
#define TME_LEAVE 0x00000002u
#define TME_CANCEL 0x80000000u
#define HOVER_DEFAULT 0xFFFFFFFFu

struct TRACKMOUSEEVENT {
    DWORD cbSize;
    DWORD dwFlags;
    HWND hwndTrack;
    DWORD dwHoverTime;
};
typedef TRACKMOUSEEVENT* LPTRACKMOUSEEVENT;

// TME_LEAVE: WM_MOUSELEAVE is posted once when the pointer leaves the window (at once when
// it is not over it); TME_CANCEL with it ends the request. Hover tracking is not offered.
BOOL TrackMouseEvent(LPTRACKMOUSEEVENT event);
inline BOOL _TrackMouseEvent(LPTRACKMOUSEEVENT event) { return TrackMouseEvent(event); }

namespace zvui {
namespace detail {

// The pointer left the window's widget, or moved to another window (from the widgets).
void NoteMouseLeft(HWND hwnd);

}  // namespace detail
}  // namespace zvui
