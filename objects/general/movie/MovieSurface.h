// The movie family's off-screen frame: a 32-bit DIB section with its top row first, the
// layout the decoders write.
#pragma once

#include "platform/gdi/gdiobj.h"

// Null when the section cannot be made.
HBITMAP CreateMovieSurface(HDC dc, int width, int height, void** bits);

// A movie surface selected into a memory device context of its own; false, with nothing
// made, when either cannot be made.
bool CreateMovieSurfaceDC(int width, int height, HBITMAP* surface, HDC* dc, HGDIOBJ* old, void** bits);
// Frees what CreateMovieSurfaceDC made and clears the handles.
void FreeMovieSurfaceDC(HBITMAP* surface, HDC* dc, HGDIOBJ* old, void** bits);
