// Bitmaps (HBITMAP): 32-bit device-independent sections and compatible bitmaps, each over
// one surface that a memory device context draws into.
#pragma once

#include <memory>

#include "platform/gdi/gdiobj.h"
#include "platform/gdi/surface.h"

#define BI_RGB 0u
#define BI_BITFIELDS 3u
#define DIB_RGB_COLORS 0
#define DIB_PAL_COLORS 1

struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;  // the pixel memory of a DIB section, null otherwise
};
typedef BITMAP* LPBITMAP;

struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;  // negative: rows top-down from the bits pointer; positive: bottom-up
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
typedef BITMAPINFOHEADER* LPBITMAPINFOHEADER;

struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};
typedef BITMAPINFO* LPBITMAPINFO;

struct DIBSECTION {
    BITMAP dsBm;
    BITMAPINFOHEADER dsBmih;
    DWORD dsBitfields[3];
    HANDLE dshSection;
    DWORD dsOffset;
};

// 32 bits per pixel only (BI_RGB, or BI_BITFIELDS with the masks of that layout); the
// memory is zeroed. No file mapping: section must be null.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset);
// A zeroed 32-bit bitmap, whatever the device context holds. A zero width or height gives
// the 1 by 1 default bitmap.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
// A device-dependent bitmap of 1 bit per pixel (rows of whole 16-bit words, set bits
// white) or 32 bits per pixel (B G R x); bits may be null (zeroed: black). Monochrome
// bitmaps take part in blits as masks: colour to monochrome makes pixels of the source's
// background colour white, monochrome to colour paints white as the destination's
// background colour and black as its text colour.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);

namespace gdi {

class Bitmap : public Object {
public:
    Bitmap(std::shared_ptr<Surface> surface, bool dib, LONG dibHeight, bool monochrome = false);

    const std::shared_ptr<Surface>& SurfaceRef() const { return surface_; }
    bool IsDib() const { return dib_; }
    // One bit per pixel: the surface holds only opaque black and opaque white.
    bool Monochrome() const { return monochrome_; }
    int Describe(int size, void* buffer) const override;

private:
    std::shared_ptr<Surface> surface_;
    bool dib_;
    LONG dibHeight_;  // as the BITMAPINFOHEADER gave it
    bool monochrome_;
};

// Opaque black or white for a monochrome surface: white for light colours.
inline uint32_t MonochromePixel(uint32_t pixel)
{
    const uint32_t r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    return r * 30 + g * 59 + b * 11 >= 128 * 100 ? 0xFFFFFFFFu : 0xFF000000u;
}

// The 1 by 1 bitmap a new memory device context holds.
HBITMAP DefaultBitmap();
// A bitmap over an existing surface (for bitmaps whose pixels live elsewhere, such as a
// picture kit's); it keeps the surface alive.
HBITMAP CreateBitmapOnSurface(std::shared_ptr<Surface> surface);
// The surface of a bitmap handle, or null.
std::shared_ptr<Surface> SurfaceOf(HBITMAP bitmap);

}  // namespace gdi
