// Closed shapes with the selected pen (outline) and brush (interior): rectangles, rounded
// rectangles, ellipses, polygons, arcs, pies and chords, in GDI's pixel rules (right and
// bottom edges left out of a shape's box, one pixel less of interior with a null pen), the
// drawing mode and the polygon fill mode; single pixels.
#pragma once

#include "platform/gdi/gdiobj.h"
#include "platform/gdi/region.h"

// Arc directions.
#define AD_COUNTERCLOCKWISE 1
#define AD_CLOCKWISE 2

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
// Corners of ellipses width by height.
BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height);
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
BOOL Polygon(HDC dc, const POINT* points, int count);
BOOL PolyPolygon(HDC dc, const POINT* points, const INT* counts, int polygons);
// The part of the ellipse in the box between the rays from its centre through the start
// and end points, counter-clockwise unless the arc direction says otherwise.
BOOL Arc(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
// As Arc, closed through the centre.
BOOL Pie(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
// As Arc, closed by the chord.
BOOL Chord(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
int SetPolyFillMode(HDC dc, int mode);
int GetPolyFillMode(HDC dc);
int SetArcDirection(HDC dc, int direction);
int GetArcDirection(HDC dc);
// The colour set (CLR_INVALID outside the surface or the clip).
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
BOOL SetPixelV(HDC dc, int x, int y, COLORREF color);
COLORREF GetPixel(HDC dc, int x, int y);
