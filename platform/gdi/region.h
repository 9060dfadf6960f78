// Regions (HRGN): sets of pixels held as banded rectangles, their combination, tests and
// the RGNDATA rectangle list.
#pragma once

#include "platform/gdi/gdiobj.h"

// Region types, returned by most region calls.
#define ERROR 0
#define NULLREGION 1
#define SIMPLEREGION 2
#define COMPLEXREGION 3
#define RGN_ERROR ERROR

// Polygon fill modes (SetPolyFillMode, CreatePolygonRgn).
#define ALTERNATE 1
#define WINDING 2

// CombineRgn modes.
#define RGN_AND 1
#define RGN_OR 2
#define RGN_XOR 3
#define RGN_DIFF 4
#define RGN_COPY 5

#define RDH_RECTANGLES 1

struct RGNDATAHEADER {
    DWORD dwSize;    // sizeof(RGNDATAHEADER)
    DWORD iType;     // RDH_RECTANGLES
    DWORD nCount;    // rectangles in Buffer
    DWORD nRgnSize;  // bytes of rectangles in Buffer
    RECT rcBound;
};

struct RGNDATA {
    RGNDATAHEADER rdh;
    char Buffer[1];  // nCount RECTs, banded top to bottom, left to right within a band
};
typedef RGNDATA* LPRGNDATA;

struct XFORM {
    FLOAT eM11;
    FLOAT eM12;
    FLOAT eM21;
    FLOAT eM22;
    FLOAT eDx;
    FLOAT eDy;
};

// Coordinates are normalised (left and right, top and bottom swapped when reversed).
HRGN CreateRectRgn(int left, int top, int right, int bottom);
// The pixels inside a polygon (ALTERNATE or WINDING), its right and bottom edges left out.
HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode);
HRGN CreatePolyPolygonRgn(const POINT* points, const INT* counts, int polygons, int fillMode);
// CreatePolygonRgn's region cut to a rectangle, scanned only inside it: for shapes that
// reach far beyond the only part anyone looks at.
HRGN CreatePolygonRgnWithin(const POINT* points, int count, int fillMode, const RECT& within);
// The pixels whose centres lie in the ellipse inscribed in the rectangle.
HRGN CreateEllipticRgn(int left, int top, int right, int bottom);
HRGN CreateEllipticRgnIndirect(const RECT* rect);
// A rectangle with corners of ellipses width by height.
HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int width, int height);
HRGN CreateRectRgnIndirect(const RECT* rect);
BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom);
// dst = src1 op src2 (src2 unused by RGN_COPY); dst may be one of the sources.
int CombineRgn(HRGN dst, HRGN src1, HRGN src2, int mode);
int OffsetRgn(HRGN region, int dx, int dy);
// Bounding box; (0, 0, 0, 0) for an empty region.
int GetRgnBox(HRGN region, LPRECT rect);
BOOL PtInRegion(HRGN region, int x, int y);
BOOL RectInRegion(HRGN region, const RECT* rect);
BOOL EqualRgn(HRGN a, HRGN b);
// With no buffer, or one of fewer than the needed bytes, returns the bytes needed (and
// writes nothing); otherwise fills data and returns the bytes written.
DWORD GetRegionData(HRGN region, DWORD count, LPRGNDATA data);
// count is the size of data in bytes. A transform other than none maps each rectangle's
// corners. Null when the data is malformed.
HRGN ExtCreateRegion(const XFORM* xform, DWORD count, const RGNDATA* data);
