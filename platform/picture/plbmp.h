// The picture kit's bitmaps: 32 bits per pixel, bytes B G R A (a pixel read as a 32-bit
// value is 0xAARRGGBB), rows stored bottom-up. The line array follows memory order: line 0
// is the bottom line, so pixel (x, y) counted from the top is in line height - 1 - y.
// The pixels are a gdi surface, so a PLDIBSection is also a bitmap a device context draws into.
#pragma once

#include <memory>
#include <vector>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/surface.h"
#include "platform/win/types.h"

class PLObject {
public:
    virtual ~PLObject() = default;
};

class PLBmp : public PLObject {
public:
    PLBmp() = default;
    ~PLBmp() override;
    PLBmp(const PLBmp&) = delete;
    PLBmp& operator=(const PLBmp&) = delete;

    // A zeroed bitmap. Only 32 bits per pixel exist here; other depths raise the kit's error,
    // as do sizes that are not positive or too large.
    void Create(int width, int height, int bitsPerPixel = 32, bool hasAlpha = false);
    // The same size, pixels and alpha flag as other (an empty source empties this one).
    void CreateCopy(const PLBmp& other);
    // Back to the empty state (no pixels).
    void Empty();
    bool IsEmpty() const { return !surface_; }

    int GetWidth() const { return surface_ ? surface_->Width() : 0; }
    int GetHeight() const { return surface_ ? surface_->Height() : 0; }
    int GetBitsPerPixel() const { return surface_ ? 32 : 0; }
    int GetBytesPerLine() const { return surface_ ? surface_->Stride() : 0; }
    // Memory line pointers, line 0 the bottom line; null when empty.
    BYTE** GetLineArray() const { return surface_ ? const_cast<BYTE**>(lines_.data()) : nullptr; }
    // The whole pixel memory, starting with the bottom line.
    BYTE* GetPixels() const { return surface_ ? surface_->Bits() : nullptr; }

    bool HasAlpha() const { return hasAlpha_; }
    void SetHasAlpha(bool hasAlpha) { hasAlpha_ = hasAlpha; }

    // The memory never moves; locks are counted for symmetry with the kit.
    void Lock(bool readable, bool writeable) { ++locks_; }
    void Unlock()
    {
        if (locks_ > 0) --locks_;
    }

    // Pixel (x, y) counted from the top; outside the bitmap reads 0 and writes nothing.
    DWORD GetPixel(int x, int y) const;
    void SetPixel(int x, int y, DWORD value);

    const std::shared_ptr<gdi::Surface>& Surface() const { return surface_; }

    // Keeps a share of a picture budget (PLPictureBudget) with the pixels, given back when
    // they go (Empty, Create or the bitmap's end).
    void HoldShare(std::shared_ptr<void> share) { share_ = std::move(share); }

protected:
    virtual void OnChanged() {}

private:
    friend class PLPicDecoder;
    // Create without clearing: the pixels may be old ones until a decoder that writes every
    // pixel has written them.
    void CreateForOverwrite(int width, int height, bool hasAlpha);
    void Adopt(std::shared_ptr<gdi::Surface> surface, bool hasAlpha);

    std::shared_ptr<gdi::Surface> surface_;
    std::vector<BYTE*> lines_;
    std::shared_ptr<void> share_;
    bool hasAlpha_ = false;
    int locks_ = 0;
};

// A bitmap in plain memory.
class PLWinBmp : public PLBmp {
};

// A bitmap that can be selected into a memory device context.
class PLDIBSection : public PLBmp {
public:
    ~PLDIBSection() override;
    // The bitmap handle over the same pixels (made on first use; null when empty). It stays
    // owned by this object.
    HBITMAP GetHandle();

protected:
    void OnChanged() override;

private:
    HBITMAP handle_ = nullptr;
};
