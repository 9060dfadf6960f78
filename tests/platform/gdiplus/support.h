// Test support for the GDI+ layer: the GDI test helpers (Qt application, memory contexts,
// call recorder) and pixel checks on what was drawn.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gdiplus/gdiplus.h"
#include "tests/platform/gdi/support.h"

namespace gp = Gdiplus;

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kBlack = 0xFF000000u;

// A memory context of w x h opaque white pixels.
struct Canvas : MemDC {
    Canvas(int w, int h, bool bottomUp = false) : MemDC(w, h, bottomUp) { Fill(kWhite); }
    bool IsWhite(int x, int y) const { return At(x, y) == kWhite; }
    // Darker than mid grey in every colour byte: covered by black ink.
    bool IsInked(int x, int y) const
    {
        const uint32_t p = At(x, y);
        return ((p >> 16) & 0xFF) < 128 && ((p >> 8) & 0xFF) < 128 && (p & 0xFF) < 128;
    }
    int InkedInRow(int y) const
    {
        int n = 0;
        for (int x = 0; x < Surface().Width(); ++x) n += IsInked(x, y) ? 1 : 0;
        return n;
    }
    // Bounding box of pixels that are not white (empty when none).
    RECT InkBox() const
    {
        RECT r{Surface().Width(), Surface().Height(), 0, 0};
        for (int y = 0; y < Surface().Height(); ++y)
            for (int x = 0; x < Surface().Width(); ++x)
                if (!IsWhite(x, y)) {
                    r.left = std::min<LONG>(r.left, x);
                    r.top = std::min<LONG>(r.top, y);
                    r.right = std::max<LONG>(r.right, x + 1);
                    r.bottom = std::max<LONG>(r.bottom, y + 1);
                }
        return r;
    }
};

inline bool Near(uint32_t a, uint32_t b, int tolerance = 2)
{
    for (int shift = 0; shift <= 24; shift += 8) {
        const int ca = static_cast<int>((a >> shift) & 0xFF), cb = static_cast<int>((b >> shift) & 0xFF);
        if (std::abs(ca - cb) > tolerance) return false;
    }
    return true;
}

// A path of one line.
inline gp::GraphicsPath LinePath(float x1, float y1, float x2, float y2)
{
    gp::GraphicsPath p;
    p.AddLine(x1, y1, x2, y2);
    return p;
}

// One point of a path as GetPathData gives it.
struct PathPoint {
    float x, y;
    int type;
};

// The path's points and types against a list, coordinates within tolerance.
inline ::testing::AssertionResult PathIs(const gp::GraphicsPath& p, const std::vector<PathPoint>& expected,
                                         float tolerance = 1e-3f)
{
    const std::vector<gp::PointF>& pts = p.Points();
    const std::vector<BYTE>& types = p.Types();
    auto listing = [&]() {
        std::string s;
        char buf[64];
        for (size_t i = 0; i < pts.size(); ++i) {
            snprintf(buf, sizeof buf, " {%.3f, %.3f, 0x%x}", pts[i].X, pts[i].Y, types[i]);
            s += buf;
        }
        return s;
    };
    if (pts.size() != expected.size())
        return ::testing::AssertionFailure() << pts.size() << " points, expected " << expected.size() << ":" << listing();
    for (size_t i = 0; i < pts.size(); ++i) {
        if (std::fabs(pts[i].X - expected[i].x) > tolerance || std::fabs(pts[i].Y - expected[i].y) > tolerance ||
            types[i] != expected[i].type)
            return ::testing::AssertionFailure() << "point " << i << " differs:" << listing();
    }
    return ::testing::AssertionSuccess();
}

// A rectangle against expected numbers, within tolerance.
inline ::testing::AssertionResult RectIs(const gp::RectF& r, float x, float y, float w, float h, float tolerance = 1e-3f)
{
    if (std::fabs(r.X - x) > tolerance || std::fabs(r.Y - y) > tolerance || std::fabs(r.Width - w) > tolerance ||
        std::fabs(r.Height - h) > tolerance)
        return ::testing::AssertionFailure() << "(" << r.X << ", " << r.Y << ", " << r.Width << ", " << r.Height << ")";
    return ::testing::AssertionSuccess();
}
