// Test support: the Qt GUI application fonts need, a recorder of drawing calls, and small
// memory device contexts on 32-bit DIB sections with pixel access.
#pragma once

#include <ostream>
#include <vector>

#include <QGuiApplication>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/dcobj.h"
#include "platform/gdi/font.h"

// Readable failure messages for Qt strings.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

inline void EnsureGuiApp()
{
    if (QGuiApplication::instance()) return;
    gdi::PrepareFontMap();
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
}

struct CallLog : gdi::Recorder {
    std::vector<gdi::DrawCall> calls;
    void Record(const gdi::DrawCall& call) override { calls.push_back(call); }
    std::vector<gdi::DrawCall> Named(const char* op) const
    {
        std::vector<gdi::DrawCall> out;
        for (const auto& c : calls)
            if (c.op == op) out.push_back(c);
        return out;
    }
};

// A memory device context holding a w x h DIB section (or a monochrome bitmap); the
// bitmap goes with it.
struct MemDC {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    void* bits = nullptr;

    MemDC(int w, int h, bool bottomUp = false, bool mono = false)
    {
        if (mono) {
            dc = CreateCompatibleDC(nullptr);
            bitmap = CreateBitmap(w, h, 1, 1, nullptr);
            old = SelectObject(dc, bitmap);
            return;
        }
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = bottomUp ? h : -h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        old = SelectObject(dc, bitmap);
    }
    ~MemDC()
    {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    MemDC(const MemDC&) = delete;
    MemDC& operator=(const MemDC&) = delete;
    operator HDC() const { return dc; }

    gdi::Surface& Surface() const { return *gdi::DcOf(dc)->Target(); }
    // Pixel (x, y), y counted from the top, as 0xAARRGGBB.
    uint32_t At(int x, int y) const { return Surface().Line(y)[x]; }
    void Set(int x, int y, uint32_t v) { Surface().Line(y)[x] = v; }
    void Fill(uint32_t v)
    {
        for (int y = 0; y < Surface().Height(); ++y)
            for (int x = 0; x < Surface().Width(); ++x) Set(x, y, v);
    }
    // Pixels equal to v inside (and only inside) the rectangle.
    bool OnlyInside(const RECT& r, uint32_t v) const
    {
        for (int y = 0; y < Surface().Height(); ++y)
            for (int x = 0; x < Surface().Width(); ++x) {
                const bool inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
                if ((At(x, y) == v) != inside) return false;
            }
        return true;
    }
};
