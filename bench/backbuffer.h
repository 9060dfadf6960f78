// The back buffer of the drawing benchmarks: a 32-bit bitmap in a memory device context, of
// the screen's kind (rows top-down) or a DIB section stored bottom-up as the page's back
// buffer is.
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
    BackBuffer(int w, int h, bool bottomUp = false) : width(w), height(h)
    {
        dc = CreateCompatibleDC(nullptr);
        if (bottomUp) {
            BITMAPINFO info{};
            info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
            info.bmiHeader.biWidth = width;
            info.bmiHeader.biHeight = height;
            info.bmiHeader.biPlanes = 1;
            info.bmiHeader.biBitCount = 32;
            info.bmiHeader.biCompression = BI_RGB;
            void* memory = nullptr;
            bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &memory, nullptr, 0);
        } else {
            bitmap = CreateCompatibleBitmap(dc, width, height);
        }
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
