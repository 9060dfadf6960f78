// The pixels of strokes drawn again and again as they were (a page redrawn every frame):
// kept the second time a stroke is drawn, with the colour it laid on each pixel, and laid
// again from there the times after, as Qt's source-over lays a solid colour on
// premultiplied pixels, so that the image is the same to the byte.
#pragma once

#include <cstddef>
#include <cstdint>

class QPainter;
class QPainterPath;
class QPen;
class QRect;
class QRegion;

namespace Gdiplus {
namespace detail {

// An image's pixels, premultiplied 32-bit ARGB, that the stroke cache writes into.
struct Pixels {
    uint8_t* bits;
    int width, height, stride;
};

// Strokes path with pen through painter's transform and render hints onto image (the
// pixels painter paints on, with clip its clip in image pixels) when the stroke is one
// the cache keeps: the second time it is drawn it is kept, then laid from the cache. reach:
// the image pixels the stroke can touch. False, having drawn nothing, for a stroke drawn
// the first time or one the cache does not keep: the caller strokes it.
bool CachedStroke(QPainter& painter, const Pixels& image, const QRegion& clip, const QPainterPath& path,
                  const QPen& pen, const QRect& reach);

// The strokes kept, and forgetting them all (for tests).
size_t KeptStrokes();
void ForgetCachedStrokes();

}  // namespace detail
}  // namespace Gdiplus
