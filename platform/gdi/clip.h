// The clip region of a device context: what drawing through it may touch.
#pragma once

#include "platform/gdi/gdiobj.h"

// Takes a copy of region (device coordinates) as the clip region; none removes it.
// Returns the new region type (SIMPLEREGION when removed), ERROR on failure.
int SelectClipRgn(HDC dc, HRGN region);
// Combines region with the clip region (no clip region counts as the whole surface);
// RGN_COPY with no region removes it.
int ExtSelectClipRgn(HDC dc, HRGN region, int mode);
// Rectangles in logical coordinates.
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
int OffsetClipRgn(HDC dc, int dx, int dy);
// Bounding box of what drawing may touch, in logical coordinates.
int GetClipBox(HDC dc, LPRECT rect);
// Copies the clip region into region: 1, or 0 when there is none (region unchanged); -1
// on failure.
int GetClipRgn(HDC dc, HRGN region);
