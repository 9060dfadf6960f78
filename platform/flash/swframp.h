// Gradient fills as the movie's player paints them: a ramp of 256 colours made from the
// stops, and each pixel showing the ramp entry its centre falls on.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "platform/flash/swf.h"

namespace Gdiplus {
class Brush;
}

namespace flash {

// The 256 colours (0xAARRGGBB, straight alpha) of a gradient, its stops passed through
// cx: entry i between stops at ratios r0 <= i <= r1 mixes their colours channel by
// channel at (i - r0) / (r1 - r0), rounded to the nearest level (in linear light when the
// gradient asks for it). A stop at or before the one before it starts a hard step there;
// entries before the first stop and after the last take their colours.
std::array<uint32_t, 256> GradientRamp(const FillStyle& f, const SwfCxForm& cx);

// The ramp entry of a point of the gradient square (-16384..16384 on each axis): across
// the square for linear gradients, out from the centre (or the focal point) for radial
// ones, 128 twips of the square to an entry, spread beyond the ends as the fill says.
int GradientRampIndex(const FillStyle& f, double x, double y);

// A brush that paints a gradient fill of a shape drawn with the Graphics' world transform
// from shape coordinates to the device: every device pixel one ramp entry.
std::unique_ptr<Gdiplus::Brush> MakeRampBrush(const FillStyle& f, const SwfCxForm& cx);

}  // namespace flash
