/*
 * Copies a bitmap's pixels into a surface, lends a device context to draw on it, and copies the
 * drawn pixels back row by row into a bitmap of the same size.
 */
#include "platform/flash/swfcanvas.h"

#include <algorithm>

#include "platform/gdi/dcobj.h"
#include "platform/gdi/surface.h"

namespace flash {

BitmapCanvas::BitmapCanvas(const Bitmap& from)
{
    // A pixel count that disagrees with the size leaves surface and context null, so no row is
    // read past the vector's end.
    if (from.width <= 0 || from.height <= 0 ||
        from.pixels.size() != static_cast<size_t>(from.width) * static_cast<size_t>(from.height))
        return;
    surface_ = gdi::Surface::Create(from.width, from.height, false);
    if (!surface_) return;
    for (int y = 0; y < from.height; ++y) {
        const uint32_t* row = from.pixels.data() + static_cast<size_t>(y) * from.width;
        std::copy(row, row + from.width, surface_->Line(y));
    }
    dc_ = gdi::CreateSurfaceDC(surface_);
}

BitmapCanvas::~BitmapCanvas()
{
    if (dc_) DeleteDC(dc_);
}

void BitmapCanvas::CopyTo(Bitmap* into) const
{
    if (!surface_ || into->width != surface_->Width() || into->height != surface_->Height()) return;
    for (int y = 0; y < into->height; ++y) {
        const uint32_t* line = surface_->Line(y);
        std::copy(line, line + into->width, into->pixels.data() + static_cast<size_t>(y) * into->width);
    }
}

}  // namespace flash
