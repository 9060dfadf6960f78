// Lines with the selected pen from the current position: MoveToEx, LineTo (the end pixel
// left out, as GDI draws it), polylines and Bezier chains.
#pragma once

#include <initializer_list>
#include <vector>

#include "platform/gdi/gdiobj.h"

BOOL MoveToEx(HDC dc, int x, int y, LPPOINT previous);
BOOL GetCurrentPositionEx(HDC dc, LPPOINT position);
// From the current position to (x, y), which becomes the current position.
BOOL LineTo(HDC dc, int x, int y);
// Lines through the points; the current position is neither used nor changed.
BOOL Polyline(HDC dc, const POINT* points, int count);
// Lines from the current position through the points; it ends at the last one.
BOOL PolylineTo(HDC dc, const POINT* points, DWORD count);
// Cubic Beziers: a start point and three per curve (3k + 1 points).
BOOL PolyBezier(HDC dc, const POINT* points, DWORD count);
// Beziers from the current position: three points per curve.
BOOL PolyBezierTo(HDC dc, const POINT* points, DWORD count);

namespace gdi {

class DeviceContext;
struct Figure;

// Records a shape call (device coordinates) with its outline, pen, brush and mode.
void RecordShape(const DeviceContext& dc, const char* op, std::initializer_list<long> args,
                 const std::vector<Figure>& figures);
// Adds figures to the context's open path.
void AddToPath(DeviceContext& dc, const std::vector<Figure>& figures);

}  // namespace gdi
