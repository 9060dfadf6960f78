// Painting a window: its invalid region, WM_PAINT, and device contexts over the window's
// pixels. Every window keeps its picture in a 32-bit surface of its client size; its
// QWidget shows that surface, and headless runs read it back.
#pragma once

#include <memory>

#include "platform/ui/handles.h"

namespace gdi {
class Surface;
}

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};
typedef PAINTSTRUCT* LPPAINTSTRUCT;

// RedrawWindow flags.
#define RDW_INVALIDATE 0x0001u
#define RDW_INTERNALPAINT 0x0002u
#define RDW_ERASE 0x0004u
#define RDW_VALIDATE 0x0008u
#define RDW_NOINTERNALPAINT 0x0010u
#define RDW_NOERASE 0x0020u
#define RDW_NOCHILDREN 0x0040u
#define RDW_ALLCHILDREN 0x0080u
#define RDW_UPDATENOW 0x0100u
#define RDW_ERASENOW 0x0200u

// rect NULL: the whole client area. Children are invalidated with their parent unless
// the parent clips them (WS_CLIPCHILDREN).
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL InvalidateRgn(HWND hwnd, HRGN region, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* rect);
BOOL ValidateRgn(HWND hwnd, HRGN region);
BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags);
// FALSE when nothing is invalid; with erase, WM_ERASEBKGND runs first.
BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase);
int GetUpdateRgn(HWND hwnd, HRGN region, BOOL erase);
// Sends WM_PAINT at once when something is invalid.
BOOL UpdateWindow(HWND hwnd);

// A context over the window's surface, limited to the invalid region, which becomes valid.
// WM_ERASEBKGND is sent first when the invalidation asked for erasing; fErase is then
// TRUE only when nobody erased.
HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);

// A context over the window's whole client area (hwnd NULL: a screen-sized surface).
HDC GetDC(HWND hwnd);
HDC GetWindowDC(HWND hwnd);
// Ends the context; what was drawn is shown.
int ReleaseDC(HWND hwnd, HDC dc);

namespace zvui {

// The window's pixels (null for a window that is not there). Its size follows the
// client area; a new surface is made when the window is resized.
std::shared_ptr<gdi::Surface> GetWindowSurface(HWND hwnd);
// Counts the drawing that reached the window (each ReleaseDC and EndPaint), so that a
// headless host sees when a new frame was shown.
uint64_t GetWindowSurfaceVersion(HWND hwnd);
// Writes the window's pixels as an opaque PNG file (path in UTF-8).
BOOL SaveWindowImage(HWND hwnd, const char* path);

}  // namespace zvui
