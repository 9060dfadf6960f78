// Cursors: the system's shapes, the one shown, and the pointer position on the screen.
#pragma once

#include "platform/ui/handles.h"
#include "platform/ui/resource.h"

#define IDC_ARROW MAKEINTRESOURCE(32512)
#define IDC_IBEAM MAKEINTRESOURCE(32513)
#define IDC_WAIT MAKEINTRESOURCE(32514)
#define IDC_CROSS MAKEINTRESOURCE(32515)
#define IDC_UPARROW MAKEINTRESOURCE(32516)
#define IDC_SIZENWSE MAKEINTRESOURCE(32642)
#define IDC_SIZENESW MAKEINTRESOURCE(32643)
#define IDC_SIZEWE MAKEINTRESOURCE(32644)
#define IDC_SIZENS MAKEINTRESOURCE(32645)
#define IDC_SIZEALL MAKEINTRESOURCE(32646)
#define IDC_NO MAKEINTRESOURCE(32648)
#define IDC_HAND MAKEINTRESOURCE(32649)
#define IDC_APPSTARTING MAKEINTRESOURCE(32650)
#define IDC_HELP MAKEINTRESOURCE(32651)

// With no instance, the system's cursor of that id. Cursors of a module's own resources
// are not there yet (NULL, ERROR_RESOURCE_NAME_NOT_FOUND).
HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name);
// Shows the cursor over the windows and returns the one shown before (NULL hides it).
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
BOOL DestroyCursor(HCURSOR cursor);
// Display counter: the cursor shows while it is 0 or more.
int ShowCursor(BOOL show);

// The pointer's last position in screen coordinates, as input reported it or
// SetCursorPos set it; (0, 0) before any.
BOOL GetCursorPos(LPPOINT pt);
BOOL SetCursorPos(int x, int y);
// Keeps the pointer inside a screen rectangle (NULL: free); the position is clamped.
BOOL ClipCursor(const RECT* rect);
BOOL GetClipCursor(LPRECT rect);
