// A bitmap's pixels as a device context to draw on with the renderer, and back.
#pragma once

#include <memory>

#include "platform/flash/swf.h"
#include "platform/gdi/gdiobj.h"
#include "platform/win/types.h"

namespace gdi {
class Surface;
}

namespace flash {

class BitmapCanvas {
public:
    // A context over a copy of the bitmap's pixels; Dc() is null when none could be made.
    explicit BitmapCanvas(const Bitmap& from);
    ~BitmapCanvas();
    BitmapCanvas(const BitmapCanvas&) = delete;
    BitmapCanvas& operator=(const BitmapCanvas&) = delete;

    HDC Dc() const { return dc_; }
    // The pixels drawn, into a bitmap of the same size.
    void CopyTo(Bitmap* into) const;

private:
    std::shared_ptr<gdi::Surface> surface_;
    HDC dc_ = nullptr;
};

}  // namespace flash
