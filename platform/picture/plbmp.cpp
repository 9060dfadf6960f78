/*
 * Manages the pixel memory of 32-bit bitmaps. Create and CreateForOverwrite both end in Adopt,
 * which takes the new surface, rebuilds the line pointers and calls OnChanged; Empty calls it too.
 * PLDIBSection answers that call by dropping its handle, which GetHandle makes again when asked.
 */
#include "platform/picture/plbmp.h"

#include <cstring>

#include "platform/gdi/gdiobj.h"
#include "platform/picture/plexcept.h"

PLBmp::~PLBmp() = default;

void PLBmp::Create(int width, int height, int bitsPerPixel, bool hasAlpha)
{
    if (bitsPerPixel != 32)
        throw PLTextException(PL_ERRFORMAT_NOT_SUPPORTED, "only 32 bits per pixel are supported");
    share_.reset();
    Adopt(gdi::Surface::Create(width, height, true), hasAlpha);
}

void PLBmp::CreateForOverwrite(int width, int height, bool hasAlpha)
{
    share_.reset();
    Adopt(gdi::Surface::CreateForOverwrite(width, height, true), hasAlpha);
}

void PLBmp::Adopt(std::shared_ptr<gdi::Surface> surface, bool hasAlpha)
{
    // Thrown before the members below change, so the former surface and lines stay in place.
    if (!surface) throw PLTextException(PL_ERRDIB_TOO_LARGE, "bitmap size out of range");
    surface_ = std::move(surface);
    const int height = surface_->Height();
    lines_.resize(static_cast<size_t>(height));
    for (int r = 0; r < height; ++r) lines_[static_cast<size_t>(r)] = surface_->Bits() + static_cast<size_t>(r) * surface_->Stride();
    hasAlpha_ = hasAlpha;
    OnChanged();
}

void PLBmp::CreateCopy(const PLBmp& other)
{
    // Create would otherwise replace the very pixels about to be copied.
    if (&other == this) return;
    if (other.IsEmpty()) {
        Empty();
        return;
    }
    Create(other.GetWidth(), other.GetHeight(), 32, other.HasAlpha());
    std::memcpy(GetPixels(), other.GetPixels(), static_cast<size_t>(GetBytesPerLine()) * static_cast<size_t>(GetHeight()));
}

void PLBmp::Empty()
{
    surface_.reset();
    lines_.clear();
    share_.reset();
    hasAlpha_ = false;
    OnChanged();
}

DWORD PLBmp::GetPixel(int x, int y) const
{
    if (!surface_ || x < 0 || y < 0 || x >= GetWidth() || y >= GetHeight()) return 0;
    return surface_->Line(y)[x];
}

void PLBmp::SetPixel(int x, int y, DWORD value)
{
    if (!surface_ || x < 0 || y < 0 || x >= GetWidth() || y >= GetHeight()) return;
    surface_->Line(y)[x] = value;
}

PLDIBSection::~PLDIBSection()
{
    // Done here because the base destructor never calls OnChanged; the surface is still alive at
    // this point.
    if (handle_) DeleteObject(reinterpret_cast<HGDIOBJ>(handle_));
}

HBITMAP PLDIBSection::GetHandle()
{
    if (!handle_ && Surface()) handle_ = gdi::CreateBitmapOnSurface(Surface());
    return handle_;
}

void PLDIBSection::OnChanged()
{
    // A new pixel memory needs a new handle.
    if (handle_) {
        DeleteObject(reinterpret_cast<HGDIOBJ>(handle_));
        handle_ = nullptr;
    }
}
