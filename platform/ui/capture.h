// Mouse capture: while a window holds it, every mouse message goes to that window, in its
// client coordinates, wherever the pointer is.
#pragma once

#include "platform/win/types.h"

// Returns the window that held the capture; that window gets WM_CAPTURECHANGED.
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();
