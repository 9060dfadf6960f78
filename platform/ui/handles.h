// Handles of user-interface objects (menus, cursors, icons); device contexts, brushes and
// regions are the GDI layer's.
#pragma once

#include "platform/gdi/gdiobj.h"
#include "platform/win/types.h"

struct HMENU__;
typedef HMENU__* HMENU;
struct HICON__;
typedef HICON__* HICON;
typedef HICON HCURSOR;
