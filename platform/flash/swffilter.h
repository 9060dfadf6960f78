// Filters and blend modes of placed objects, worked on the pixels of the layer an object
// was drawn into: premultiplied RGBA in floats from 0 to 1.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/flash/swf.h"
#include "platform/gdi/gdiobj.h"
#include "platform/win/types.h"

namespace gdi {
class Surface;
}
namespace Gdiplus {
class Graphics;
}

namespace flash {

// Layers drawn into at once, the pixels of one and of all in one drawing of the stage;
// beyond them objects draw without a layer.
constexpr size_t kMaxLayers = 32;
constexpr long long kMaxLayerPixels = 1LL << 24;
constexpr long long kMaxLayerPixelsPerDraw = 1LL << 27;
// Pixel steps the filters of one drawing of the stage may take; filters beyond are left out.
constexpr long long kMaxFilterWork = 1LL << 26;

struct Pixels {
    int width = 0, height = 0;
    std::vector<float> p;  // r, g, b, a of each pixel, rows top first
    Pixels() = default;
    Pixels(int w, int h) : width(w), height(h), p(static_cast<size_t>(w) * h * 4, 0.0f) {}
    float* At(int x, int y) { return p.data() + (static_cast<size_t>(y) * width + x) * 4; }
    const float* At(int x, int y) const { return p.data() + (static_cast<size_t>(y) * width + x) * 4; }
};

// How far beyond an object's pixels the filters may draw, in view pixels; scale is the
// view's pixels per stage pixel.
int FilterReach(const std::vector<Filter>& filters, double scale);

// Applies the filters in order while each fits in what is left of *work. The pixels hold
// the object with room for its reach around it.
void ApplyFilters(Pixels& layer, const std::vector<Filter>& filters, double scale, long long* work);

// The colour transform on premultiplied pixels.
void ApplyCxForm(Pixels& layer, const SwfCxForm& cx);

// Blends one premultiplied pixel onto a backdrop pixel (0xAARRGGBB, straight) by a blend
// mode. grouped: the backdrop is a layer of its own, where alpha and erase take effect;
// on the stage they draw nothing.
uint32_t BlendPixel(const float* src, uint32_t backdrop, uint8_t mode, bool grouped);

// Filters a layer drawn over area (device pixels), applies cx and blends it by a blend
// mode onto the target context through g, its graphics, within g's clip. grouped: the
// target is itself a layer. *work: what the filters may still take.
void CompositeLayer(const gdi::Surface& layer, const RECT& area, HDC target, Gdiplus::Graphics& g,
                    const std::vector<Filter>& filters, uint8_t blend, const SwfCxForm& cx, double scale,
                    bool grouped, long long* work);

}  // namespace flash
