// Writing drawn pixels: the pen or brush colour combined with the destination by the
// context's binary raster operation (SetROP2), inside the clip, alpha 255 (black or white
// on a monochrome bitmap).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/raster.h"

namespace gdi {

class Brush;
class DeviceContext;

// R2_BLACK .. R2_WHITE on the colour bytes.
uint32_t Rop2(int rop2, uint32_t source, uint32_t destination);

// Spans in device pixels (each row's spans apart and in order).
void PaintSpans(DeviceContext& dc, const std::vector<Span>& spans, uint32_t pixel);
void PaintSpans(DeviceContext& dc, const std::vector<Span>& spans, const Brush& brush);
// Single pixels, each painted once.
void PaintPixels(DeviceContext& dc, std::vector<QPoint> pixels, uint32_t pixel);

}  // namespace gdi
