// The movie family's off-screen frame: a 32-bit DIB section with its top row first, the
// layout the decoders write.
#pragma once

#include "platform/gdi/gdiobj.h"

// Null when the section cannot be made.
HBITMAP CreateMovieSurface(HDC dc, int width, int height, void** bits);
