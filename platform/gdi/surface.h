// The pixel memory a device context draws into: 32-bit pixels (0xAARRGGBB, bytes B G R A)
// of a bitmap or a window. Lines are addressed top-down; a bottom-up surface keeps line y
// in memory row height - 1 - y, as a bottom-up DIB section does.
#pragma once

#include <cstdint>
#include <memory>

class QImage;
class QRect;
class QTransform;

namespace gdi {

class Surface {
public:
    // Zeroed memory (black, alpha 0). Null when the size is not positive or too large.
    static std::shared_ptr<Surface> Create(int width, int height, bool bottomUp);
    // Memory that may hold old pixels, for a surface whose every pixel is written before any
    // is read.
    static std::shared_ptr<Surface> CreateForOverwrite(int width, int height, bool bottomUp);

    ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool BottomUp() const { return bottomUp_; }
    QRect Bounds() const;

    // Memory row 0 (the bottom line of a bottom-up surface) and the bytes from one memory
    // row to the next; the memory never moves while the surface lives.
    uint8_t* Bits() { return bits_; }
    const uint8_t* Bits() const { return bits_; }
    int Stride() const { return width_ * 4; }

    // Line y counted from the top.
    uint32_t* Line(int y)
    {
        return reinterpret_cast<uint32_t*>(bits_ + static_cast<size_t>(bottomUp_ ? height_ - 1 - y : y) * Stride());
    }
    const uint32_t* Line(int y) const { return const_cast<Surface*>(this)->Line(y); }

    // A QImage (ARGB32, not premultiplied) over the memory rows, for painting with Qt. Each
    // call makes a new image sharing the memory, so several painters can work at once;
    // never keep one beyond the surface. Memory rows are image rows: on a bottom-up surface
    // the image is upside down, and ImageTransform() maps top-down coordinates onto it.
    QImage Image();
    // The same pixels with the alpha byte ignored, as a window shows them.
    QImage OpaqueImage();
    QTransform ImageTransform() const;

private:
    Surface(int width, int height, bool bottomUp, uint8_t* bits);
    static std::shared_ptr<Surface> Make(int width, int height, bool bottomUp, bool clear);

    int width_;
    int height_;
    bool bottomUp_;
    uint8_t* bits_;
};

}  // namespace gdi
