// A fill whose brush gives every pixel its own opaque colour (a path gradient), written
// straight into the surface where the area covers whole pixels; the painter is left only
// the pixels along the area's edge, which it blends as it would have.
#pragma once

#include <cstdint>

class QImage;
class QPainter;
class QPainterPath;
class QRegion;

namespace Gdiplus {
namespace detail {

struct PaintSpace;

// A brush's premultiplied colours of device pixels, a run of a row at a time.
class PixelRows {
public:
    virtual ~PixelRows() = default;
    // Every colour it gives has alpha 255.
    virtual bool Opaque() const = 0;
    // The colours of the count pixels from device pixel (x, y) rightwards, into out.
    virtual void Row(int x, int y, int count, uint32_t* out) = 0;
};

// Where the fill paints.
struct CoveredTarget {
    uint8_t* bits;      // image row 0
    int stride;         // bytes from one image row to the next
    int width, height;  // image pixels
    const QRegion* clip;  // image pixels the fill may touch
};

// Fills area (world coordinates, which painter maps to the image) with the colours of
// rows: the pixels the area covers whole are written into the target, the others painted
// by painter through a clip of them (its clip is changed). False, with nothing done, when
// the fill is not one it does so (colours that are not opaque, a transform it cannot
// follow, coordinates too large).
bool FillCovered(PixelRows& rows, const QPainterPath& area, const PaintSpace& space, QPainter& painter,
                 const CoveredTarget& target);

// Whether FillCovered may work at all (it may by default); off, every fill is the
// painter's, as a reference for the pixels FillCovered writes.
void AllowCoveredFills(bool allow);
bool CoveredFillsAllowed();
// Whether a path gradient's rows may be worked out several runs at a time with AVX2 where
// the processor has it (they may by default); off, one run at a time, as a reference for
// the same colours.
void AllowAvx2Rows(bool allow);
// How many fills FillCovered has done on this thread, so that a test knows which ones it did.
unsigned CoveredFillsDone();

}  // namespace detail
}  // namespace Gdiplus
