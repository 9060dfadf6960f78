// Paths of a device context: between BeginPath and EndPath lines, shapes and text add
// figures instead of drawing; the path then becomes a region, the clip, or is stroked,
// filled or widened with the selected pen.
#pragma once

#include "platform/gdi/gdiobj.h"

// GetPath point types.
#define PT_CLOSEFIGURE 0x01
#define PT_LINETO 0x02
#define PT_BEZIERTO 0x04
#define PT_MOVETO 0x06

BOOL BeginPath(HDC dc);
BOOL EndPath(HDC dc);
BOOL AbortPath(HDC dc);
// Closes the open path's current figure.
BOOL CloseFigure(HDC dc);
BOOL FlattenPath(HDC dc);
// The path becomes the outline of what the selected pen would paint along it (a pen of
// width 1 or less counts as 1).
BOOL WidenPath(HDC dc);
// Each of these uses the ended path up.
BOOL StrokePath(HDC dc);
BOOL FillPath(HDC dc);
BOOL StrokeAndFillPath(HDC dc);
// The pixels inside the ended path (polygon fill mode), device coordinates; null without
// an ended path.
HRGN PathToRegion(HDC dc);
// Combines the path's region with the clip region (RGN_ modes).
BOOL SelectClipPath(HDC dc, int mode);
// The path's points (logical coordinates) and types; with count 0, how many there are.
// -1 on failure.
int GetPath(HDC dc, LPPOINT points, LPBYTE types, int count);
