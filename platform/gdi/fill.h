// Filling rectangles with a brush: FillRect and FrameRect.
#pragma once

#include "platform/gdi/gdiobj.h"

class QRect;

// brush may be a system colour handle (COLOR_xxx + 1). Right and bottom edges excluded.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
// A one-pixel frame inside the rectangle.
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
// A region (device coordinates) painted with a brush; PaintRgn uses the selected brush and
// the drawing mode, InvertRgn inverts the colours, FrameRgn paints a border width by height
// pixels inside the region's edges.
BOOL FillRgn(HDC dc, HRGN region, HBRUSH brush);
BOOL PaintRgn(HDC dc, HRGN region);
BOOL InvertRgn(HDC dc, HRGN region);
BOOL FrameRgn(HDC dc, HRGN region, HBRUSH brush, int width, int height);

namespace gdi {

class Brush;
class DeviceContext;

// Paints rect (device coordinates) with the brush inside the context's clip; the pixels
// get alpha 255.
void FillDeviceRect(DeviceContext& dc, const QRect& rect, const Brush& brush);

}  // namespace gdi
