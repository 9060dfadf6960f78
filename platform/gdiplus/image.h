// GDI+ images: bitmaps of 32-bit ARGB pixels over a gdi surface (not premultiplied, but for
// a PixelFormat32bppPARGB bitmap, which keeps them premultiplied as Qt paints fastest), made
// empty, from a file or from a GDI bitmap, with a resolution that gives their natural size.
#pragma once

#include <memory>

#include "platform/gdi/gdiobj.h"
#include "platform/gdi/surface.h"
#include "platform/gdiplus/color.h"
#include "platform/gdiplus/types.h"

class QImage;

namespace Gdiplus {

class Image {
public:
    virtual ~Image() = default;
    // Decodes a picture file (UTF-16 path); a file that cannot be read gives an image whose
    // status is not Ok and that draws nothing.
    static Image* FromFile(const WCHAR* filename, BOOL useEmbeddedColorManagement = FALSE);
    virtual Image* Clone() const;

    UINT GetWidth() const;
    UINT GetHeight() const;
    REAL GetHorizontalResolution() const { return dpiX_; }
    REAL GetVerticalResolution() const { return dpiY_; }
    Status GetPhysicalDimension(SizeF* size) const;
    ImageType GetType() const { return surface_ ? ImageTypeBitmap : ImageTypeUnknown; }
    PixelFormat GetPixelFormat() const { return format_; }
    Status GetLastStatus() const
    {
        Status s = last_;
        last_ = Ok;
        return s;
    }

    // The pixels, or null when the image could not be made.
    const std::shared_ptr<gdi::Surface>& Pixels() const { return surface_; }
    // The pixels as a premultiplied Qt image (a copy), null image when there are none.
    QImage ToQt() const;
    // The pixels as Qt draws them, sharing the memory where they need no change: valid
    // only while the image lives and its pixels stay as they are.
    QImage DrawingView() const;

protected:
    Image() = default;
    Image(const Image& other);
    void Load(const WCHAR* filename);

    std::shared_ptr<gdi::Surface> surface_;
    PixelFormat format_ = PixelFormat32bppARGB;
    REAL dpiX_ = 96;
    REAL dpiY_ = 96;
    mutable Status last_ = Ok;
};

class Bitmap : public Image {
public:
    // Transparent black pixels (opaque black for 32bppRGB).
    Bitmap(INT width, INT height, PixelFormat format = PixelFormat32bppARGB);
    explicit Bitmap(const WCHAR* filename, BOOL useEmbeddedColorManagement = FALSE);
    // A copy of a GDI bitmap's pixels; the palette handle is not used (32-bit only).
    Bitmap(HBITMAP hbm, void* hpal);
    // A bitmap over the pixels of a surface (shared, not copied).
    explicit Bitmap(std::shared_ptr<gdi::Surface> surface);
    static Bitmap* FromFile(const WCHAR* filename, BOOL useEmbeddedColorManagement = FALSE);
    static Bitmap* FromHBITMAP(HBITMAP hbm, void* hpal);
    Image* Clone() const override { return new Bitmap(*this); }
    Bitmap* Clone(const Rect& rect, PixelFormat format) const;
    Bitmap* Clone(INT x, INT y, INT width, INT height, PixelFormat format) const;

    Status GetPixel(INT x, INT y, Color* color) const;
    Status SetPixel(INT x, INT y, const Color& color);
    Status SetResolution(REAL xdpi, REAL ydpi);
    // A new GDI bitmap with the pixels blended over the background colour.
    Status GetHBITMAP(const Color& colorBackground, HBITMAP* hbmReturn) const;

private:
    Bitmap(const Bitmap& other) = default;
};

}  // namespace Gdiplus
