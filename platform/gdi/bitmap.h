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
// A zeroed 32-bit bitmap, whatever the device context holds (there are no monochrome
// bitmaps here). A zero width or height gives the 1 by 1 default bitmap.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);

namespace gdi {

class Bitmap : public Object {
public:
    Bitmap(std::shared_ptr<Surface> surface, bool dib, LONG dibHeight);

    const std::shared_ptr<Surface>& SurfaceRef() const { return surface_; }
    bool IsDib() const { return dib_; }
    int Describe(int size, void* buffer) const override;

private:
    std::shared_ptr<Surface> surface_;
    bool dib_;
    LONG dibHeight_;  // as the BITMAPINFOHEADER gave it
};

// The 1 by 1 bitmap a new memory device context holds.
HBITMAP DefaultBitmap();
// A bitmap over an existing surface (for bitmaps whose pixels live elsewhere, such as a
// picture kit's); it keeps the surface alive.
HBITMAP CreateBitmapOnSurface(std::shared_ptr<Surface> surface);
// The surface of a bitmap handle, or null.
std::shared_ptr<Surface> SurfaceOf(HBITMAP bitmap);

}  // namespace gdi
