// Strokes drawn again as they were are laid from the stroke cache: the frames they make are
// the first frame's to the byte, over opaque pixels of every colour, through a clip region,
// on images stored either way up.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/gdiplus/strokecache.h"
#include "tests/platform/gdiplus/support.h"

namespace test_platform_gdiplus_strokecache {

using namespace Gdiplus;

const int kW = 160, kH = 120;

// Opaque pixels of many colours, so that what is laid over them shows how it was blended.
void Background(MemDC& m)
{
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const uint32_t r = static_cast<uint32_t>(x * 255 / kW), g = static_cast<uint32_t>(y * 255 / kH),
                           b = static_cast<uint32_t>((x ^ y) & 0xFF);
            static_cast<uint32_t*>(m.bits)[y * kW + x] = 0xFF000000u | r << 16 | g << 8 | b;
        }
}

// Vessel outlines (Beziers, lines, arcs) turned about their centres at fractional places,
// with opaque and translucent pens of several widths and joins, smoothed and not.
void Scene(HDC dc, bool clipped)
{
    struct Stroke {
        float x, y, w, h, angle, width;
        ARGB colour;
        LineJoin join;
        SmoothingMode smoothing;
    } strokes[] = {
        {10.25f, 8.5f, 30, 50, 12, 2, 0xFF000080, LineJoinRound, SmoothingModeHighQuality},
        {50.6f, 20.1f, 26, 44, -33, 3, 0x800000FF, LineJoinMiter, SmoothingModeAntiAlias},
        {90.0f, 30.0f, 40, 60, 45, 6.5f, 0x28FF8000, LineJoinBevel, SmoothingModeHighQuality},
        {120.3f, 5.7f, 24, 40, 90, 2, 0xC0008000, LineJoinRound, SmoothingModeNone},
        {30.0f, 60.0f, 60, 40, -8, 4, 0xFF400040, LineJoinRound, SmoothingModeAntiAlias},
        {-10.0f, 90.0f, 40, 50, 20, 3, 0x90FF00FF, LineJoinMiter, SmoothingModeHighQuality},  // past the edge
    };
    for (const Stroke& s : strokes) {
        Graphics g(dc);
        if (clipped) {
            Region clip(Rect(-20, -20, 130, 160));
            Region more(Rect(60, 40, 100, 30));
            clip.Union(&more);
            g.SetClip(&clip);
        }
        Pen pen(Color(s.colour), s.width);
        pen.SetLineJoin(s.join);
        const float r = s.w * 0.2f;
        GraphicsPath p;
        p.AddBezier(s.x - 4, s.y, s.x - 2, s.y + 1, s.x, s.y + 3, s.x, s.y + 6);
        p.AddLine(s.x, s.y + 6, s.x, s.y + s.h - r);
        p.AddArc(s.x, s.y + s.h - 2 * r, 2 * r, 2 * r, 180.0f, -90.0f);
        p.AddLine(s.x + r, s.y + s.h, s.x + s.w - r, s.y + s.h);
        p.AddArc(s.x + s.w - 2 * r, s.y + s.h - 2 * r, 2 * r, 2 * r, 90.0f, -90.0f);
        p.AddLine(s.x + s.w, s.y + s.h - r, s.x + s.w, s.y + 6);
        p.CloseFigure();
        Matrix m;
        const float cx = s.x + s.w / 2, cy = s.y + s.h / 2;
        m.Translate(-cx, -cy, MatrixOrderAppend);
        m.Rotate(s.angle, MatrixOrderAppend);
        m.Translate(cx, cy, MatrixOrderAppend);
        g.SetTransform(&m);
        g.SetSmoothingMode(s.smoothing);
        EXPECT_EQ(g.DrawPath(&pen, &p), Ok);
    }
}

TEST(StrokeCache, StrokesLaidAgainAreTheFirstFramesToTheByte)
{
    for (bool bottomUp : {false, true})
        for (bool clipped : {false, true}) {
            SCOPED_TRACE(std::string(bottomUp ? "bottom-up" : "top-down") + (clipped ? ", clipped" : ""));
            detail::ForgetCachedStrokes();
            std::vector<uint32_t> frames[3];
            for (std::vector<uint32_t>& frame : frames) {
                MemDC m(kW, kH, bottomUp);
                Background(m);
                std::vector<uint32_t> before(static_cast<uint32_t*>(m.bits), static_cast<uint32_t*>(m.bits) + kW * kH);
                Scene(m.dc, clipped);
                frame.assign(static_cast<uint32_t*>(m.bits), static_cast<uint32_t*>(m.bits) + kW * kH);
                EXPECT_NE(frame, before) << "nothing drawn";
            }
            // The first frame drawn by Qt, the second kept, the third laid from the cache:
            // the smoothed strokes the clip lets through whole, away from the edges.
            EXPECT_GT(detail::KeptStrokes(), 0u);
            for (int f = 1; f < 3; ++f) {
                size_t differ = 0;
                for (size_t i = 0; i < frames[0].size(); ++i) differ += frames[f][i] != frames[0][i] ? 1 : 0;
                EXPECT_EQ(differ, 0u) << "frame " << f;
            }
        }
}

}  // namespace test_platform_gdiplus_strokecache
