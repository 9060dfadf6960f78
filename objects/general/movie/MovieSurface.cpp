#include "objects/general/movie/MovieSurface.h"

#include "platform/gdi/bitmap.h"
#include "platform/gdi/dc.h"

HBITMAP CreateMovieSurface(HDC dc, int width, int height, void** bits)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return CreateDIBSection(dc, &info, DIB_RGB_COLORS, bits, nullptr, 0);
}

bool CreateMovieSurfaceDC(int width, int height, HBITMAP* surface, HDC* dc, HGDIOBJ* old, void** bits)
{
    *surface = CreateMovieSurface(nullptr, width, height, bits);
    *dc = *surface && *bits ? CreateCompatibleDC(nullptr) : nullptr;
    *old = nullptr;
    if (!*dc) {
        FreeMovieSurfaceDC(surface, dc, old, bits);
        return false;
    }
    *old = SelectObject(*dc, *surface);
    return true;
}

void FreeMovieSurfaceDC(HBITMAP* surface, HDC* dc, HGDIOBJ* old, void** bits)
{
    if (*dc) {
        if (*old) SelectObject(*dc, *old);
        DeleteDC(*dc);
    }
    if (*surface) DeleteObject(*surface);
    *surface = nullptr;
    *dc = nullptr;
    *old = nullptr;
    *bits = nullptr;
}
