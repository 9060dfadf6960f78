#include "platform/gdi/bitmap.h"

#include <algorithm>
#include <cstring>

namespace gdi {

Bitmap::Bitmap(std::shared_ptr<Surface> surface, bool dib, LONG dibHeight, bool monochrome)
    : Object(OBJ_BITMAP), surface_(std::move(surface)), dib_(dib), dibHeight_(dibHeight), monochrome_(monochrome)
{
}

int Bitmap::Describe(int size, void* buffer) const
{
    BITMAP bm{};
    bm.bmType = 0;
    bm.bmWidth = surface_->Width();
    bm.bmHeight = surface_->Height();
    bm.bmWidthBytes = monochrome_ ? (surface_->Width() + 15) / 16 * 2 : surface_->Stride();
    bm.bmPlanes = 1;
    bm.bmBitsPixel = monochrome_ ? 1 : 32;
    bm.bmBits = dib_ ? surface_->Bits() : nullptr;

    if (dib_ && (!buffer || size >= static_cast<int>(sizeof(DIBSECTION)))) {
        if (!buffer) return sizeof(DIBSECTION);
        DIBSECTION ds{};
        ds.dsBm = bm;
        ds.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
        ds.dsBmih.biWidth = surface_->Width();
        ds.dsBmih.biHeight = dibHeight_;
        ds.dsBmih.biPlanes = 1;
        ds.dsBmih.biBitCount = 32;
        ds.dsBmih.biCompression = BI_RGB;
        ds.dsBmih.biSizeImage = static_cast<DWORD>(surface_->Stride()) * static_cast<DWORD>(surface_->Height());
        std::memcpy(buffer, &ds, sizeof ds);
        return sizeof(DIBSECTION);
    }
    if (!buffer) return sizeof(BITMAP);
    if (size < static_cast<int>(sizeof(BITMAP))) return 0;
    std::memcpy(buffer, &bm, sizeof bm);
    return sizeof(BITMAP);
}

HBITMAP DefaultBitmap()
{
    static const HBITMAP bitmap = [] {
        Bitmap* b = new Bitmap(Surface::Create(1, 1, false), false, 1);
        b->MarkStock();
        return static_cast<HBITMAP>(Register(b));
    }();
    return bitmap;
}

HBITMAP CreateBitmapOnSurface(std::shared_ptr<Surface> surface)
{
    if (!surface) return nullptr;
    const LONG h = surface->BottomUp() ? surface->Height() : -surface->Height();
    return static_cast<HBITMAP>(Register(new Bitmap(std::move(surface), true, h)));
}

std::shared_ptr<Surface> SurfaceOf(HBITMAP bitmap)
{
    Bitmap* b = LookupAs<Bitmap>(bitmap, OBJ_BITMAP);
    return b ? b->SurfaceRef() : nullptr;
}

}  // namespace gdi

HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset)
{
    if (bits) *bits = nullptr;
    if (!info || section) return nullptr;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biPlanes != 1 || h.biBitCount != 32) return nullptr;
    if (h.biCompression == BI_BITFIELDS) {
        const DWORD* masks = reinterpret_cast<const DWORD*>(info->bmiColors);
        if (masks[0] != 0x00FF0000u || masks[1] != 0x0000FF00u || masks[2] != 0x000000FFu) return nullptr;
    } else if (h.biCompression != BI_RGB) {
        return nullptr;
    }
    if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN) return nullptr;
    const bool bottomUp = h.biHeight > 0;
    std::shared_ptr<gdi::Surface> surface = gdi::Surface::Create(h.biWidth, bottomUp ? h.biHeight : -h.biHeight, bottomUp);
    if (!surface) return nullptr;
    if (bits) *bits = surface->Bits();
    return static_cast<HBITMAP>(gdi::Register(new gdi::Bitmap(std::move(surface), true, h.biHeight)));
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height)
{
    if (width < 0 || height < 0) return nullptr;
    if (width == 0 || height == 0) return gdi::DefaultBitmap();
    std::shared_ptr<gdi::Surface> surface = gdi::Surface::Create(width, height, false);
    if (!surface) return nullptr;
    return static_cast<HBITMAP>(gdi::Register(new gdi::Bitmap(std::move(surface), false, height)));
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits)
{
    if (planes != 1 || (bitsPerPixel != 1 && bitsPerPixel != 32) || width < 0 || height < 0) return nullptr;
    if (width == 0 || height == 0) return gdi::DefaultBitmap();
    std::shared_ptr<gdi::Surface> surface = gdi::Surface::Create(width, height, false);
    if (!surface) return nullptr;
    const bool mono = bitsPerPixel == 1;
    const uint8_t* in = static_cast<const uint8_t*>(bits);
    // Without bits a colour bitmap stays zeroed and a monochrome one is black.
    const size_t stride = mono ? static_cast<size_t>((width + 15) / 16 * 2) : static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y) {
        uint32_t* line = surface->Line(y);
        const uint8_t* row = in ? in + stride * static_cast<size_t>(y) : nullptr;
        if (!mono) {
            if (row) std::memcpy(line, row, static_cast<size_t>(width) * 4);
        } else if (!row) {
            std::fill_n(line, width, 0xFF000000u);
        } else {
            for (int x = 0; x < width; ++x) line[x] = ((row[x / 8] >> (7 - x % 8)) & 1) ? 0xFFFFFFFFu : 0xFF000000u;
        }
    }
    return static_cast<HBITMAP>(gdi::Register(new gdi::Bitmap(std::move(surface), false, height, mono)));
}
