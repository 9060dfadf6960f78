/*
 * Allocates a surface's pixels as one block, frees it with the last shared_ptr, and wraps it in
 * QImages that copy nothing and own nothing. Both factories go through Make, which checks the size
 * before it allocates.
 */
#include "platform/gdi/surface.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include <QImage>
#include <QRect>
#include <QTransform>

#include "platform/win/largepages.h"

namespace gdi {

namespace {
// QImage addresses at most 2 GiB per image.
const int64_t kMaxBytes = std::numeric_limits<int32_t>::max();
}  // namespace

std::shared_ptr<Surface> Surface::Create(int width, int height, bool bottomUp)
{
    return Make(width, height, bottomUp, true);
}

std::shared_ptr<Surface> Surface::CreateForOverwrite(int width, int height, bool bottomUp)
{
    return Make(width, height, bottomUp, false);
}

std::shared_ptr<Surface> Surface::Make(int width, int height, bool bottomUp, bool clear)
{
    if (width <= 0 || height <= 0) return nullptr;
    const int64_t bytes = static_cast<int64_t>(width) * height * 4;
    // 30000 x 30000 pixels need 3,600,000,000 bytes, over the limit of 2,147,483,647, so the
    // result is null.
    if (bytes > kMaxBytes) return nullptr;
    void* memory = clear ? largepages::Allocate(static_cast<size_t>(bytes))
                         : largepages::AllocateForOverwrite(static_cast<size_t>(bytes));
    if (!memory) return nullptr;
    // The constructor is private, so std::make_shared could not reach it; the new surface takes
    // over the block.
    return std::shared_ptr<Surface>(new Surface(width, height, bottomUp, static_cast<uint8_t*>(memory)));
}

Surface::Surface(int width, int height, bool bottomUp, uint8_t* bits)
    : width_(width), height_(height), bottomUp_(bottomUp), bits_(bits)
{
}

// The byte count is worked out again from the dimensions and must equal what Make allocated.
Surface::~Surface() { largepages::Free(bits_, static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4); }

QRect Surface::Bounds() const { return QRect(0, 0, width_, height_); }

QImage Surface::Image()
{
    return QImage(bits_, width_, height_, Stride(), QImage::Format_ARGB32);
}

QImage Surface::OpaqueImage()
{
    return QImage(bits_, width_, height_, Stride(), QImage::Format_RGB32);
}

QTransform Surface::ImageTransform() const
{
    if (!bottomUp_) return QTransform();
    // Maps y to height - y: at height 10 the top line, spanning 0 to 1, lands on 9 to 10, which is
    // memory row 9.
    return QTransform(1, 0, 0, -1, 0, height_);
}

}  // namespace gdi
