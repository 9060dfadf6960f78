// Filling rectangles with a brush: FillRect and FrameRect.
#pragma once

#include <QRect>

#include "platform/gdi/gdiobj.h"

// brush may be a system colour handle (COLOR_xxx + 1). Right and bottom edges excluded.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
// A one-pixel frame inside the rectangle.
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);

namespace gdi {

class Brush;
class DeviceContext;

// Paints rect (device coordinates) with the brush inside the context's clip; the pixels
// get alpha 255.
void FillDeviceRect(DeviceContext& dc, const QRect& rect, const Brush& brush);

}  // namespace gdi
