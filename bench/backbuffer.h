// The back buffer of the drawing benchmarks: a 32-bit bitmap in a memory device context.
#pragma once

#include <algorithm>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/dcobj.h"

namespace bench {

struct BackBuffer {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    int width, height;
    BackBuffer(int w, int h) : width(w), height(h)
    {
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateCompatibleBitmap(dc, width, height);
        old = SelectObject(dc, bitmap);
    }
    ~BackBuffer()
    {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    BackBuffer(const BackBuffer&) = delete;
    BackBuffer& operator=(const BackBuffer&) = delete;
    // Opaque white.
    void Clear()
    {
        gdi::Surface* s = gdi::DcOf(dc)->Target();
        for (int y = 0; y < height; ++y) std::fill_n(s->Line(y), width, 0xFFFFFFFFu);
    }
};

}  // namespace bench
