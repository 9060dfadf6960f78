// Path gradients written straight where they cover whole pixels: every pixel the same as
// the painter's own fill of the whole area (the layer with covered fills turned off), on
// boundaries that are ellipses, polygons, curves seen from a centre and curves that are
// not, moved, scaled and turned, clipped by the context, by a rectangle and by an
// ellipse, on either kind of surface, over opaque and translucent pixels, and with colours
// the straight fill leaves alone (translucent ones); a page's background upside down in
// every level of each channel; bad outlines left to the painter; and rows worked out with
// AVX2 giving the same bytes as one run at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/clip.h"
#include "platform/gdi/region.h"
#include "platform/gdiplus/gradientfill.h"
#include "tests/platform/gdiplus/support.h"

namespace test_platform_gdiplus_gradientfill {

using namespace Gdiplus;

const double kPi = 3.14159265358979323846;

class GradientFill : public ::testing::Test {
protected:
    void SetUp() override { EnsureGuiApp(); }
    void TearDown() override
    {
        detail::AllowCoveredFills(true);
        detail::AllowAvx2Rows(true);
    }
};

// Twelve points, each side a curve bulging outwards, about (cx, cy).
GraphicsPath Star(double cx, double cy, double outer, double inner)
{
    std::vector<PointF> points;
    for (int i = 0; i < 24; ++i) {
        const double a = kPi * i / 12, r = i % 2 ? inner : outer;
        points.emplace_back(static_cast<REAL>(cx + r * std::cos(a)), static_cast<REAL>(cy + r * std::sin(a)));
    }
    GraphicsPath path;
    path.AddClosedCurve(points.data(), static_cast<INT>(points.size()));
    return path;
}

// A C open to the right: rays from its centroid leave it more than once, so no fan.
GraphicsPath Crescent()
{
    std::vector<PointF> c;
    for (int i = 0; i <= 40; ++i) {
        const double a = kPi / 4 + 1.5 * kPi * i / 40;
        c.emplace_back(static_cast<REAL>(80 + 70 * std::cos(a)), static_cast<REAL>(60 + 55 * std::sin(a)));
    }
    for (int i = 40; i >= 0; --i) {
        const double a = kPi / 4 + 1.5 * kPi * i / 40;
        c.emplace_back(static_cast<REAL>(80 + 30 * std::cos(a)), static_cast<REAL>(60 + 25 * std::sin(a)));
    }
    GraphicsPath path;
    path.AddPolygon(c.data(), static_cast<INT>(c.size()));
    return path;
}

struct Drawn {
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    bool straight = false;  // some fill was written straight
};

// The canvas after draw, with covered fills allowed or not.
Drawn Draw(int w, int h, bool bottomUp, uint32_t background, bool covered, const std::function<void(Canvas&)>& draw)
{
    detail::AllowCoveredFills(covered);
    Canvas c(w, h, bottomUp);
    c.Fill(background);
    const unsigned before = detail::CoveredFillsDone();
    draw(c);
    detail::AllowCoveredFills(true);
    Drawn d{{}, w, h, detail::CoveredFillsDone() != before};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) d.pixels.push_back(c.At(x, y));
    return d;
}

// Pixels where the two differ, the first few reported.
int Differences(const Drawn& a, const Drawn& b)
{
    int differ = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        if (a.pixels[i] != b.pixels[i] && ++differ <= 5)
            ADD_FAILURE() << "pixel " << i % static_cast<size_t>(a.width) << "," << i / static_cast<size_t>(a.width)
                          << ": " << std::hex << a.pixels[i] << " painted straight, " << b.pixels[i] << " by the painter";
    return differ;
}

TEST_F(GradientFill, CoveredPixelsTakeThePaintersColours)
{
    enum Shape { kEllipse, kPolygon, kStar, kCrescent, kBowTie, kLowBlock };
    enum Clip { kNoClip, kRectClip, kEllipseClip, kContextClip };
    struct Case {
        const char* what;
        Shape shape;
        int colours;  // surround colours; 0: a blend, -1: three interpolation colours
        Clip clip;
        std::function<void(Graphics&)> transform;
        bool fillRect;  // a rectangle over the canvas filled, or the boundary itself
        bool bottomUp, translucentBackground, antialias;
        WrapMode wrap;
        bool straight = true;  // written straight, or left to the painter
    };
    auto none = [](Graphics&) {};
    const std::vector<Case> cases = {
        {"ellipse over the canvas", kEllipse, 1, kNoClip, none, true, false, false, true, WrapModeClamp},
        {"ellipse filled as itself", kEllipse, 1, kNoClip, none, false, false, false, true, WrapModeClamp},
        {"ellipse, bottom-up surface", kEllipse, 1, kNoClip, none, true, true, false, true, WrapModeClamp},
        {"ellipse over translucent pixels", kEllipse, 1, kNoClip, none, true, false, true, true, WrapModeClamp},
        {"ellipse moved by fractions", kEllipse, 1, kNoClip, [](Graphics& g) { g.TranslateTransform(3.3f, -2.7f); },
         true, false, false, true, WrapModeTile},
        {"ellipse turned", kEllipse, 1, kNoClip, [](Graphics& g) { g.RotateTransform(17); }, false, false, false, true,
         WrapModeClamp},
        {"ellipse stretched one way", kEllipse, 1, kNoClip, [](Graphics& g) { g.ScaleTransform(3.5f, 0.6f); }, false,
         false, false, true, WrapModeClamp},
        {"ellipse scaled up", kEllipse, 1, kNoClip, [](Graphics& g) { g.ScaleTransform(6, 6); }, false, false, false,
         true, WrapModeClamp},
        {"ellipse without anti-aliasing", kEllipse, 1, kNoClip, none, false, false, false, false, WrapModeClamp},
        {"ellipse in a rectangle clip", kEllipse, 1, kRectClip, none, true, false, false, true, WrapModeTileFlipXY},
        {"ellipse in an ellipse clip", kEllipse, 1, kEllipseClip, none, true, true, false, true, WrapModeClamp},
        {"ellipse in the context's clip", kEllipse, 1, kContextClip, none, true, false, false, true, WrapModeClamp},
        {"ellipse with a blend", kEllipse, 0, kNoClip, none, false, false, false, true, WrapModeClamp},
        {"ellipse, three interpolation colours", kEllipse, -1, kRectClip, none, false, false, false, true,
         WrapModeClamp},
        {"polygon", kPolygon, 1, kNoClip, none, false, false, false, true, WrapModeClamp},
        {"polygon, colours round", kPolygon, 3, kEllipseClip, none, false, false, false, true, WrapModeClamp},
        {"star of curves", kStar, 1, kNoClip, none, true, false, false, true, WrapModeClamp},
        {"star of curves, bottom-up and turned", kStar, 1, kNoClip, [](Graphics& g) { g.RotateTransform(-8); }, true,
         true, false, true, WrapModeClamp, false},
        {"star of curves in the context's clip", kStar, 1, kContextClip, none, false, false, true, true,
         WrapModeTileFlipX},
        {"star of curves, moved and scaled", kStar, 1, kRectClip,
         [](Graphics& g) {
             g.TranslateTransform(-20.25f, 10.5f);
             g.ScaleTransform(1.7f, 1.3f);
         },
         true, false, false, true, WrapModeClamp},
        {"crescent", kCrescent, 1, kNoClip, none, true, false, false, true, WrapModeClamp},
        {"crescent, colours round", kCrescent, 2, kNoClip, none, false, true, false, true, WrapModeClamp},
        {"bow tie", kBowTie, 1, kNoClip, none, true, false, false, true, WrapModeClamp},
        // Upside down, the painter blends each pixel's texel with a 256th of its neighbours'
        // on premultiplied pixels, and takes it alone on others (translucent ones).
        {"star of curves, bottom-up", kStar, 1, kNoClip, none, true, true, false, true, WrapModeClamp},
        {"star of curves, bottom-up over translucent pixels", kStar, 1, kNoClip, none, true, true, true, true,
         WrapModeClamp},
        {"ellipse, bottom-up over translucent pixels", kEllipse, 1, kNoClip, none, true, true, true, true, WrapModeClamp},
        {"ellipse filled as itself, bottom-up", kEllipse, 1, kNoClip, none, false, true, false, true, WrapModeClamp},
        {"ellipse moved by fractions, bottom-up", kEllipse, 1, kNoClip,
         [](Graphics& g) { g.TranslateTransform(3.3f, -2.7f); }, true, true, true, true, WrapModeTile},
        {"ellipse, bottom-up, pixels offset by a half", kEllipse, 1, kNoClip,
         [](Graphics& g) { g.SetPixelOffsetMode(PixelOffsetModeHalf); }, true, true, false, true, WrapModeClamp},
        {"polygon, bottom-up, nearest texels", kPolygon, 1, kNoClip,
         [](Graphics& g) { g.SetInterpolationMode(InterpolationModeNearestNeighbor); }, true, true, false, true,
         WrapModeClamp},
        {"polygon, bottom-up over translucent pixels, nearest texels", kPolygon, 1, kNoClip,
         [](Graphics& g) { g.SetInterpolationMode(InterpolationModeNearestNeighbor); }, true, true, true, true,
         WrapModeClamp},
        {"star of curves in the context's clip, bottom-up", kStar, 1, kContextClip, none, true, true, false, true,
         WrapModeClamp},
        {"star of curves in a rectangle clip, bottom-up over translucent pixels", kStar, 1, kRectClip, none, true,
         true, true, true, WrapModeClamp},
        {"ellipse scaled up, bottom-up", kEllipse, 1, kNoClip, [](Graphics& g) { g.ScaleTransform(6, 6); }, false,
         true, false, true, WrapModeClamp, false},
        {"ellipse stretched one way, bottom-up", kEllipse, 1, kNoClip, [](Graphics& g) { g.ScaleTransform(3.5f, 0.6f); },
         false, true, true, true, WrapModeClamp},
        {"bow tie, bottom-up without anti-aliasing", kBowTie, 1, kNoClip, none, true, true, false, false,
         WrapModeClamp},
        {"polygon, colours round, bottom-up", kPolygon, 3, kEllipseClip, none, false, true, true, true, WrapModeClamp},
        // Its edge only along the fill's top, whose texels the painter's repeat below.
        {"block past the canvas but at its top, colours round, bottom-up", kLowBlock, 3, kNoClip, none, true, true,
         false, true, WrapModeClamp},
        {"block past the canvas but at its top, bottom-up over translucent pixels", kLowBlock, 1, kNoClip, none, true,
         true, true, true, WrapModeClamp},
    };
    const int w = 160, h = 120;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        GraphicsPath boundary;
        switch (k.shape) {
        case kEllipse: boundary.AddEllipse(-12.5f, 4.25f, 170.0f, 105.5f); break;
        case kLowBlock: boundary.AddRectangle(RectF(-50, 10.25f, 260, 115)); break;
        case kPolygon: {
            const PointF p[6] = {PointF(10.5f, 8), PointF(120, 2.25f), PointF(150, 60), PointF(130, 110),
                                 PointF(40, 115.5f), PointF(2, 70)};
            boundary.AddPolygon(p, 6);
            break;
        }
        case kStar: boundary = Star(80, 60, 110, 35); break;
        case kCrescent: boundary = Crescent(); break;
        case kBowTie: {
            const PointF p[4] = {PointF(5, 5), PointF(155, 115), PointF(155, 5), PointF(5, 115)};
            boundary.AddPolygon(p, 4);
            break;
        }
        }
        auto draw = [&](Canvas& c) {
            if (k.clip == kContextClip) {
                HRGN region = CreateEllipticRgn(15, 10, 150, 112);
                SelectClipRgn(c.dc, region);
                DeleteObject(region);
            }
            Graphics g(c.dc);
            g.SetSmoothingMode(k.antialias ? SmoothingModeAntiAlias : SmoothingModeNone);
            k.transform(g);
            if (k.clip == kRectClip) g.SetClip(RectF(12.5f, 7, 120, 90.25f));
            GraphicsPath oval;
            oval.AddEllipse(20, 15, 110, 80);
            if (k.clip == kEllipseClip) g.SetClip(&oval);
            PathGradientBrush b(&boundary);
            b.SetWrapMode(k.wrap);
            b.SetCenterColor(Color(255, 250, 235, 110));
            const Color round[3] = {Color(255, 30, 80, 170), Color(255, 10, 150, 60), Color(255, 190, 30, 40)};
            INT count = std::max(1, k.colours);
            ASSERT_EQ(Ok, b.SetSurroundColors(round, &count));
            if (k.colours == 0) {
                const REAL factors[3] = {0, 0.8f, 1}, positions[3] = {0, 0.3f, 1};
                ASSERT_EQ(Ok, b.SetBlend(factors, positions, 3));
            }
            if (k.colours < 0) {
                const REAL positions[3] = {0, 0.45f, 1};
                ASSERT_EQ(Ok, b.SetInterpolationColors(round, positions, 3));
            }
            if (k.fillRect)
                g.FillRectangle(&b, -5, -5, w + 10, h + 10);
            else
                g.FillPath(&b, &boundary);
        };
        const uint32_t background = k.translucentBackground ? 0x80406080u : kWhite;
        const Drawn straight = Draw(w, h, k.bottomUp, background, true, draw);
        const Drawn painted = Draw(w, h, k.bottomUp, background, false, draw);
        EXPECT_EQ(0, Differences(straight, painted));
        EXPECT_EQ(k.straight, straight.straight);
        // The fill drew much of the canvas.
        EXPECT_GT(std::count_if(straight.pixels.begin(), straight.pixels.end(), [&](uint32_t p) { return p != background; }),
                  w * h / 16);
    }
}

// A page's radial background, painted as the page paints it into its back buffer (stored
// bottom-up, fresh or painted before, a rectangle kept out): the same pixels as the
// painter's, in every level of each channel, and written straight.
TEST_F(GradientFill, PageBackgroundsUpsideDownTakeThePaintersColours)
{
    const int w = 200, h = 150;
    struct Colours {
        Color centre, surround;
    };
    const Colours colours[] = {
        {Color(255, 255, 255, 255), Color(255, 0, 0, 0)},
        {Color(255, 0, 40, 255), Color(255, 255, 200, 0)},
        {Color(255, 40, 60, 120), Color(255, 10, 20, 40)},
    };
    for (const Colours& c : colours) {
        for (const uint32_t background : {0u, 0xFF336699u}) {
            SCOPED_TRACE(std::to_string(c.centre.GetValue()) + " over " + std::to_string(background));
            auto draw = [&](Canvas& canvas) {
                Graphics g(canvas.dc);
                g.ExcludeClip(Rect(150, 70, 20, 20));
                const REAL ew = static_cast<REAL>(w * 1.42), eh = static_cast<REAL>(h * 1.42);
                GraphicsPath path;
                path.AddEllipse((w - ew) / 2, (h - eh) / 2, ew, eh);
                PathGradientBrush b(&path);
                b.SetCenterColor(c.centre);
                INT one = 1;
                b.SetSurroundColors(&c.surround, &one);
                g.SetSmoothingMode(SmoothingModeAntiAlias);
                g.FillRectangle(&b, Rect(0, 0, w, h));
            };
            const Drawn straight = Draw(w, h, true, background, true, draw);
            const Drawn painted = Draw(w, h, true, background, false, draw);
            EXPECT_EQ(0, Differences(straight, painted));
            EXPECT_TRUE(straight.straight);
            EXPECT_EQ(background, straight.pixels[static_cast<size_t>(80 * w + 160)]);
        }
    }
}

// A gradient whose colours are not all opaque, and copying instead of blending: whatever
// the fill does, the pixels are the painter's.
TEST_F(GradientFill, TranslucentColoursAndCopyingAreThePaintersToo)
{
    const int w = 120, h = 90;
    for (const bool copy : {false, true}) {
        for (const bool translucent : {false, true}) {
            SCOPED_TRACE(std::string(copy ? "copied" : "blended") + (translucent ? ", translucent" : ", opaque"));
            auto draw = [&](Canvas& c) {
                Graphics g(c.dc);
                g.SetSmoothingMode(SmoothingModeAntiAlias);
                if (copy) g.SetCompositingMode(CompositingModeSourceCopy);
                GraphicsPath path = Star(60, 45, 70, 25);
                PathGradientBrush b(&path);
                b.SetCenterColor(Color(translucent ? 120 : 255, 250, 220, 90));
                const Color surround(255, 40, 60, 150);
                INT one = 1;
                b.SetSurroundColors(&surround, &one);
                g.FillRectangle(&b, 0, 0, w, h);
            };
            const Drawn straight = Draw(w, h, false, 0xFF808080u, true, draw);
            const Drawn painted = Draw(w, h, false, 0xFF808080u, false, draw);
            EXPECT_EQ(0, Differences(straight, painted));
        }
    }
}

// Outlines the straight fill cannot follow (points far away, not numbers) are left to the
// painter: no crash, the same pixels.
TEST_F(GradientFill, OutlinesItCannotFollowAreThePainters)
{
    const int w = 60, h = 40;
    const float huge = 3e9f, nan = std::nanf("");
    const std::vector<std::vector<PointF>> outlines = {
        {PointF(-huge, -huge), PointF(huge, -huge), PointF(30, huge)},
        {PointF(5, 5), PointF(55, 5), PointF(nan, 30), PointF(5, 35)},
        {PointF(10, 10), PointF(10, 10), PointF(10, 10)},
    };
    for (const std::vector<PointF>& points : outlines) {
        auto draw = [&](Canvas& c) {
            Graphics g(c.dc);
            g.SetSmoothingMode(SmoothingModeAntiAlias);
            PathGradientBrush b(points.data(), static_cast<INT>(points.size()));
            b.SetCenterColor(Color(255, 200, 10, 10));
            g.FillRectangle(&b, 0, 0, w, h);
        };
        const Drawn straight = Draw(w, h, false, kWhite, true, draw);
        const Drawn painted = Draw(w, h, false, kWhite, false, draw);
        EXPECT_EQ(0, Differences(straight, painted));
    }
}

// Rows worked out several runs at a time with AVX2 (where the processor has it) give the
// same bytes as one at a time: stars of curves, wobbly outlines of many edges and ellipses
// at random places, sizes, centres and transforms, with random colours, on either kind of
// surface, written straight and by the painter.
TEST_F(GradientFill, Avx2RowsGiveTheSameBytes)
{
    unsigned seed = 12345;
    auto random = [&]() {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) & 0xFFFF;
    };
    auto between = [&](double a, double b) { return a + (b - a) * random() / 65535.0; };
    auto real = [](double v) { return static_cast<REAL>(v); };
    int straight = 0;
    for (int round = 0; round < 120; ++round) {
        SCOPED_TRACE(round);
        const int w = 120 + static_cast<int>(random() % 200), h = 90 + static_cast<int>(random() % 150);
        const bool bottomUp = random() % 2, covered = random() % 4 != 0;
        GraphicsPath path;
        const int kind = static_cast<int>(random() % 5);
        const double cx = between(0, w), cy = between(0, h);
        if (kind == 0) {
            path.AddEllipse(real(cx - between(20, 300)), real(cy - between(20, 200)), real(between(40, 600)), real(between(40, 400)));
        } else if (kind == 1) {
            std::vector<PointF> wobbly;
            const int n = 50 + static_cast<int>(random() % 700);
            for (int i = 0; i < n; ++i) {
                const double a = 2 * kPi * i / n, r = between(60, 90) + 20 * std::sin(9 * a);
                wobbly.emplace_back(real(cx + 3 * r * std::cos(a)), real(cy + 2 * r * std::sin(a)));
            }
            path.AddPolygon(wobbly.data(), static_cast<INT>(wobbly.size()));
        } else {
            path = Star(cx, cy, between(50, 500), between(20, 200));
        }
        const Color centre(random() % 5 == 0 ? 200 : 255, random() % 256, random() % 256, random() % 256);
        const Color surround(255, random() % 256, random() % 256, random() % 256);
        const bool moveCentre = random() % 3 == 0;
        const PointF centrePoint(real(cx + between(-20, 20)), real(cy + between(-20, 20)));
        const double angle = random() % 3 == 0 ? between(-40, 40) : 0;
        const bool scale = random() % 3 == 0;
        const double sx = between(0.5, 2), sy = between(0.5, 2);
        const bool antialias = random() % 4 != 0, rect = random() % 2;
        auto draw = [&](Canvas& c) {
            Graphics g(c.dc);
            PathGradientBrush b(&path);
            b.SetCenterColor(centre);
            INT one = 1;
            b.SetSurroundColors(&surround, &one);
            if (moveCentre) b.SetCenterPoint(centrePoint);
            if (angle != 0) g.RotateTransform(real(angle));
            if (scale) g.ScaleTransform(real(sx), real(sy));
            g.SetSmoothingMode(antialias ? SmoothingModeAntiAlias : SmoothingModeNone);
            if (rect)
                g.FillRectangle(&b, 0, 0, w, h);
            else
                g.FillPath(&b, &path);
        };
        detail::AllowAvx2Rows(false);
        const Drawn one = Draw(w, h, bottomUp, 0xFF808080u, covered, draw);
        detail::AllowAvx2Rows(true);
        const Drawn wide = Draw(w, h, bottomUp, 0xFF808080u, covered, draw);
        straight += wide.straight ? 1 : 0;
        EXPECT_EQ(0, Differences(wide, one));
    }
    EXPECT_GT(straight, 40);
}

}  // namespace test_platform_gdiplus_gradientfill

