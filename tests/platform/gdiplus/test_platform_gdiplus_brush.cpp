// Brushes: hatch tiles aligned to the device (not to the shape, not turned by the world
// transform) in their two colours; linear gradients by mode, angle, blend and interpolation
// colours; path gradients from the centre to the boundary; textures tiled and transformed.
#include <gtest/gtest.h>

#include <set>

#include "platform/gdi/hatch.h"
#include "tests/platform/gdiplus/support.h"

namespace test_platform_gdiplus_brush {

using namespace Gdiplus;

class Brushes : public ::testing::Test {
protected:
    void SetUp() override { EnsureGuiApp(); }
};

TEST_F(Brushes, HatchTileIsAlignedToTheDevice)
{
    const Color fore(255, 200, 0, 0), back(255, 0, 0, 200);
    HatchBrush brush(HatchStyleDiagonalCross, fore, back);
    uint8_t rows[8];
    ASSERT_TRUE(gdi::HatchTile(HatchStyleDiagonalCross, rows));

    // Two shapes at different places, one turned by the world transform: every pixel
    // painted has the colour of the tile at that device pixel.
    Canvas c(64, 64);
    Graphics g(c.dc);
    g.FillRectangle(&brush, 3, 5, 20, 20);
    g.RotateTransform(30);
    g.TranslateTransform(30, 10, MatrixOrderAppend);
    g.FillRectangle(&brush, 0, 0, 25, 25);
    int painted = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            if (c.IsWhite(x, y)) continue;
            ++painted;
            const uint32_t want = gdi::HatchBit(rows, x, y) ? fore.GetValue() : back.GetValue();
            ASSERT_EQ(want, c.At(x, y)) << x << "," << y;
        }
    EXPECT_GT(painted, 600);
}

TEST_F(Brushes, HatchStylesOfTheObjectsHaveTilesInTwoColours)
{
    for (HatchStyle style : {HatchStyle80Percent, HatchStyleSphere, HatchStyleHorizontal, HatchStyleCross}) {
        uint8_t rows[8];
        ASSERT_TRUE(gdi::HatchTile(style, rows)) << style;
        int set = 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) set += gdi::HatchBit(rows, x, y);
        EXPECT_GT(set, 0) << style;
        EXPECT_LT(set, 64) << style;
        Canvas c(40, 40);
        Graphics g(c.dc);
        HatchBrush brush(style, Color(255, 255, 0, 0), Color(255, 0, 255, 0));
        GraphicsPath circle;
        circle.AddEllipse(5, 5, 30, 30);
        g.FillPath(&brush, &circle);
        std::set<uint32_t> colours;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                if (!c.IsWhite(x, y)) colours.insert(c.At(x, y));
        EXPECT_EQ((std::set<uint32_t>{0xFFFF0000u, 0xFF00FF00u}), colours) << style;
        EXPECT_TRUE(c.IsWhite(6, 6));  // only inside
    }
    // The 80 percent tile sets about 80 percent of its pixels.
    uint8_t rows[8];
    gdi::HatchTile(HatchStyle80Percent, rows);
    int set = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) set += gdi::HatchBit(rows, x, y);
    EXPECT_EQ(51, set);
    HatchBrush none(static_cast<HatchStyle>(99), Color(), Color());
    EXPECT_EQ(InvalidParameter, none.GetLastStatus());
}

TEST_F(Brushes, LinearGradientModesPutTheColoursOnTheRightCorners)
{
    const RectF r(10, 20, 100, 50);
    struct Case {
        LinearGradientMode mode;
        PointF first, second, middle;
    } cases[] = {
        {LinearGradientModeHorizontal, PointF(10, 40), PointF(110, 40), PointF(60, 20)},
        {LinearGradientModeVertical, PointF(60, 20), PointF(60, 70), PointF(10, 45)},
        {LinearGradientModeForwardDiagonal, PointF(10, 20), PointF(110, 70), PointF(110, 20)},
        {LinearGradientModeBackwardDiagonal, PointF(110, 20), PointF(10, 70), PointF(10, 20)},
    };
    for (const Case& k : cases) {
        LinearGradientBrush b(r, Color(255, 0, 0, 0), Color(255, 255, 255, 255), k.mode);
        EXPECT_NEAR(0, b.PositionAt(k.first), 1e-5) << k.mode;
        EXPECT_NEAR(1, b.PositionAt(k.second), 1e-5) << k.mode;
        EXPECT_NEAR(0.5, b.PositionAt(k.middle), 1e-5) << k.mode;
    }
    // Painted: dark at the start, light at the end, the middle in between.
    Canvas c(120, 80);
    Graphics g(c.dc);
    LinearGradientBrush h(r, Color(255, 0, 0, 0), Color(255, 255, 255, 255), LinearGradientModeHorizontal);
    g.FillRectangle(&h, r);
    EXPECT_LT(c.At(11, 40) & 0xFF, 10u);
    EXPECT_GT(c.At(108, 40) & 0xFF, 245u);
    EXPECT_NEAR(128, static_cast<int>(c.At(60, 40) & 0xFF), 6);
}

TEST_F(Brushes, InterpolationColoursAndBlend)
{
    Canvas c(101, 10);
    Graphics g(c.dc);
    LinearGradientBrush b(PointF(0, 0), PointF(100, 0), Color(255, 0, 0, 0), Color(255, 255, 255, 255));
    const Color colours[3] = {Color(255, 0, 0, 0), Color(255, 255, 0, 0), Color(255, 0, 0, 0)};
    const REAL positions[3] = {0, 0.5f, 1};
    ASSERT_EQ(Ok, b.SetInterpolationColors(colours, positions, 3));
    EXPECT_EQ(3, b.GetInterpolationColorCount());
    g.FillRectangle(&b, 0, 0, 101, 10);
    EXPECT_TRUE(Near(0xFFFF0000u, c.At(50, 5), 8));
    EXPECT_TRUE(Near(0xFF000000u, c.At(1, 5), 8));
    EXPECT_TRUE(Near(0xFF000000u, c.At(99, 5), 8));
    EXPECT_EQ(InvalidParameter, b.SetInterpolationColors(colours, positions, 1));

    // Gradients tile beyond their line by default.
    LinearGradientBrush tile(PointF(0, 0), PointF(50, 0), Color(255, 0, 0, 0), Color(255, 255, 255, 255));
    Canvas t(101, 4);
    Graphics tg(t.dc);
    tg.FillRectangle(&tile, 0, 0, 101, 4);
    EXPECT_NEAR(static_cast<int>(t.At(10, 2) & 0xFF), static_cast<int>(t.At(60, 2) & 0xFF), 8);
}

TEST_F(Brushes, PathGradientRunsFromTheBoundaryToTheCentre)
{
    GraphicsPath circle;
    circle.AddEllipse(0, 0, 100, 100);
    PathGradientBrush b(&circle);
    PointF centre;
    b.GetCenterPoint(&centre);
    EXPECT_NEAR(50, centre.X, 0.01);
    EXPECT_NEAR(50, centre.Y, 0.01);
    b.SetCenterColor(Color(255, 255, 0, 0));
    Color surround(255, 0, 0, 255);
    INT n = 1;
    ASSERT_EQ(Ok, b.SetSurroundColors(&surround, &n));
    EXPECT_TRUE(Near(0xFFFF0000u, b.ColorAt(QPointF(50, 50)), 1));
    EXPECT_TRUE(Near(0xFF0000FFu, b.ColorAt(QPointF(99.9, 50)), 2));
    EXPECT_TRUE(Near(0xFF800080u, b.ColorAt(QPointF(75, 50)), 3));

    Canvas c(100, 100);
    Graphics g(c.dc);
    g.FillPath(&b, &circle);
    EXPECT_TRUE(Near(0xFFFF0000u, c.At(50, 50), 12));
    EXPECT_TRUE(Near(0xFF0000FFu, c.At(2, 50), 30));
    EXPECT_TRUE(c.IsWhite(2, 2));
    // The same fill again after a change of colour shows the change.
    b.SetCenterColor(Color(255, 0, 255, 0));
    g.FillPath(&b, &circle);
    EXPECT_TRUE(Near(0xFF00FF00u, c.At(50, 50), 12));
    b.SetCenterColor(Color(255, 255, 0, 0));

    // Colours 1, 2, 3 at positions 0, 0.5 and 1 (boundary to centre).
    const Color three[3] = {Color(255, 0, 0, 255), Color(255, 0, 255, 0), Color(255, 255, 0, 0)};
    const REAL pos[3] = {0, 0.5f, 1};
    ASSERT_EQ(Ok, b.SetInterpolationColors(three, pos, 3));
    EXPECT_TRUE(Near(0xFF00FF00u, b.ColorAt(QPointF(75, 50)), 3));

    // From four points, clamped: nothing is painted outside them.
    const Point quad[4] = {Point(10, 10), Point(60, 10), Point(60, 60), Point(10, 60)};
    PathGradientBrush q(quad, 4, WrapModeClamp);
    q.SetCenterColor(Color(255, 0, 0, 0));
    Canvas cq(80, 80);
    Graphics gq(cq.dc);
    gq.FillRectangle(&q, 0, 0, 80, 80);
    EXPECT_TRUE(cq.IsWhite(5, 5));
    EXPECT_TRUE(cq.IsWhite(70, 35));
    EXPECT_FALSE(cq.IsWhite(35, 35));
}

// The colour of a point is set by where the ray from the centre through it first leaves
// the boundary, found here by trying every edge; the brush must find the same crossing on
// boundaries with many edges, concave ones whose rays leave several times, ones that cross
// themselves, and ones that run through the centre.
TEST_F(Brushes, PathGradientFindsTheFirstCrossingOfEveryBoundary)
{
    const double pi = 3.14159265358979323846;
    struct Case {
        const char* what;
        std::vector<PointF> points;
        bool centreOnVertex, centreOnEdge;
    };
    std::vector<Case> cases;
    {
        std::vector<PointF> wobbly;
        for (int i = 0; i < 700; ++i) {
            const double a = 2 * pi * i / 700, r = 150 + 40 * std::sin(9 * a) + 15 * std::cos(31 * a);
            wobbly.emplace_back(static_cast<REAL>(200 + r * std::cos(a)), static_cast<REAL>(180 + 0.7 * r * std::sin(a)));
        }
        cases.push_back({"wobbly star of 700 edges", wobbly, false, false});
    }
    {
        // A C open to the right: its centroid lies in the gap, where rays leave, enter and
        // leave again.
        std::vector<PointF> c;
        for (int i = 0; i <= 60; ++i) {
            const double a = pi / 4 + 1.5 * pi * i / 60;
            c.emplace_back(static_cast<REAL>(200 + 160 * std::cos(a)), static_cast<REAL>(200 + 160 * std::sin(a)));
        }
        for (int i = 60; i >= 0; --i) {
            const double a = pi / 4 + 1.5 * pi * i / 60;
            c.emplace_back(static_cast<REAL>(200 + 90 * std::cos(a)), static_cast<REAL>(200 + 90 * std::sin(a)));
        }
        cases.push_back({"C shape", c, false, false});
    }
    cases.push_back({"bow tie", {PointF(20, 20), PointF(380, 300), PointF(380, 20), PointF(20, 300)}, false, false});
    const std::vector<PointF> square = {PointF(10, 10), PointF(390, 10), PointF(390, 290), PointF(200, 290),
                                        PointF(10, 290)};
    cases.push_back({"centre on a vertex", square, true, false});
    cases.push_back({"centre on an edge", square, false, true});

    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        PathGradientBrush b(k.points.data(), static_cast<INT>(k.points.size()));
        const ARGB centreColour = 0xFFFF8000u, surroundColour = 0xFF0040C0u;
        b.SetCenterColor(Color(centreColour));
        const Color surround(surroundColour);
        INT one = 1;
        ASSERT_EQ(Ok, b.SetSurroundColors(&surround, &one));
        if (k.centreOnVertex) b.SetCenterPoint(k.points[3]);
        if (k.centreOnEdge) b.SetCenterPoint(PointF(200, 10));
        PointF c;
        b.GetCenterPoint(&c);
        const size_t n = k.points.size();
        int differ = 0, crossed = 0;
        for (int y = -20; y < 420; y += 3) {
            for (int x = -20; x < 420; x += 3) {
                const double dx = x + 0.5 - c.X, dy = y + 0.5 - c.Y;
                if (std::fabs(dx) < 1e-6 && std::fabs(dy) < 1e-6) continue;
                double outer = 0;
                for (size_t i = 0; i < n; ++i) {
                    const PointF a = k.points[i], e(k.points[(i + 1) % n].X - a.X, k.points[(i + 1) % n].Y - a.Y);
                    const double wx = a.X - c.X, wy = a.Y - c.Y, den = dx * e.Y - dy * e.X;
                    if (std::fabs(den) < 1e-12) continue;
                    const double lambda = (wx * e.Y - wy * e.X) / den, mu = (wx * dy - wy * dx) / den;
                    if (mu < -1e-9 || mu > 1 + 1e-9 || lambda <= 1e-12) continue;
                    if (outer == 0 || lambda < outer) outer = lambda;
                }
                double t = 1;  // towards the centre colour
                if (outer > 0) {
                    ++crossed;
                    t = outer <= 1 ? 0 : 1 - 1 / outer;
                }
                ARGB want = 0;
                for (int shift = 0; shift <= 24; shift += 8) {
                    const double from = (surroundColour >> shift) & 0xFF, to = (centreColour >> shift) & 0xFF;
                    want |= static_cast<ARGB>(std::lround(from + (to - from) * t)) << shift;
                }
                const ARGB got = b.ColorAt(QPointF(x + 0.5, y + 0.5));
                if (!Near(want, got, 1) && ++differ <= 5)
                    ADD_FAILURE() << x << "," << y << " want " << std::hex << want << " got " << got;
            }
        }
        EXPECT_EQ(0, differ);
        EXPECT_GT(crossed, 1000);
    }
}

// A fill shows at each pixel the colour the brush gives the pixel's centre, whichever way
// the fill works it out: an ellipse or any other outline, one colour round it or several, a
// focus, a moved brush; and a gradient of one colour is that colour.
TEST_F(Brushes, PathGradientFillsEachPixelWithItsColour)
{
    struct Case {
        const char* what;
        bool ellipse;
        int surround;  // colours round the outline
        bool focus, moved;
        bool wobbly;  // a star of many edges round the canvas's middle pixel
    };
    const Case cases[] = {
        {"ellipse", true, 1, false, false, false},   {"moved ellipse", true, 1, false, true, false},
        {"polygon", false, 1, false, false, false},  {"moved polygon", false, 1, false, true, false},
        {"colours round", false, 3, false, false, false}, {"ellipse with a focus", true, 1, true, false, false},
        {"star of many edges", false, 1, false, false, true}, {"moved star of many edges", false, 1, false, true, true},
    };
    const ARGB centre = 0xFFFFF0A0u;
    const ARGB round[3] = {0xFF2050A0u, 0xFF10A040u, 0xFFC02020u};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        GraphicsPath path;
        // Both larger than the canvas, whose every pixel is then inside.
        const PointF polygon[6] = {PointF(-40, -30), PointF(150, -60), PointF(280, 40),
                                   PointF(250, 200), PointF(60, 230),  PointF(-50, 160)};
        if (k.wobbly) {
            std::vector<PointF> star;
            for (int i = 0; i < 700; ++i) {
                const double a = 2 * 3.14159265358979323846 * i / 700, r = 260 + 40 * std::sin(9 * a) + 15 * std::cos(31 * a);
                star.emplace_back(static_cast<REAL>(100 + r * std::cos(a)), static_cast<REAL>(75 + 0.8 * r * std::sin(a)));
            }
            path.AddPolygon(star.data(), static_cast<INT>(star.size()));
        } else if (k.ellipse)
            path.AddEllipse(-60.0f, -50.0f, 330.0f, 260.0f);
        else
            path.AddPolygon(polygon, 6);
        PathGradientBrush b(&path);
        b.SetCenterColor(Color(centre));
        std::vector<Color> colours;
        for (int i = 0; i < k.surround; ++i) colours.emplace_back(round[i]);
        INT count = k.surround;
        ASSERT_EQ(Ok, b.SetSurroundColors(colours.data(), &count));
        if (k.focus) {
            ASSERT_EQ(Ok, b.SetFocusScales(0.3f, 0.5f));
        }
        if (k.moved) b.TranslateTransform(7.25f, -3.5f);
        Canvas c(200, 150);
        Graphics g(c.dc);
        g.FillRectangle(&b, 0, 0, 200, 150);
        int differ = 0;
        for (int y = 0; y < 150; ++y)
            for (int x = 0; x < 200; ++x) {
                // Pixel centres lie on whole coordinates, as the platform's pixel offset has them.
                const QPointF at(x - (k.moved ? 7.25 : 0), y + (k.moved ? 3.5 : 0));
                // The fill's texture is sampled between its pixels: within a pixel's step.
                if (!Near(c.At(x, y), b.ColorAt(at), 2) && ++differ <= 5)
                    ADD_FAILURE() << x << "," << y << " " << std::hex << c.At(x, y) << " " << b.ColorAt(at);
            }
        EXPECT_EQ(0, differ);
    }

    // One colour everywhere, from the centre out.
    GraphicsPath oval;
    oval.AddEllipse(10, 10, 80, 60);
    PathGradientBrush plain(&oval);
    plain.SetCenterColor(Color(255, 30, 60, 90));
    const Color same(255, 30, 60, 90);
    INT one = 1;
    plain.SetSurroundColors(&same, &one);
    Canvas c(100, 80);
    Graphics g(c.dc);
    g.FillPath(&plain, &oval);
    EXPECT_EQ(0xFF1E3C5Au, c.At(50, 40));
    EXPECT_EQ(0xFF1E3C5Au, c.At(15, 40));
    EXPECT_TRUE(c.IsWhite(12, 12));
}

TEST_F(Brushes, TextureTilesAndFollowsItsTransform)
{
    Bitmap tile(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) tile.SetPixel(x, y, (x + y) % 2 ? Color(255, 0, 0, 0) : Color(255, 255, 0, 0));
    TextureBrush b(&tile, WrapModeTile);
    Canvas c(20, 20);
    Graphics g(c.dc);
    g.FillRectangle(&b, 0, 0, 20, 20);
    EXPECT_EQ(0xFFFF0000u, c.At(0, 0));
    EXPECT_EQ(0xFF000000u, c.At(1, 0));
    EXPECT_EQ(0xFFFF0000u, c.At(4, 0));
    EXPECT_EQ(0xFFFF0000u, c.At(9, 9));

    b.TranslateTransform(1, 0);
    Matrix m;
    b.GetTransform(&m);
    EXPECT_FLOAT_EQ(1, m.OffsetX());
    Canvas d(20, 20);
    Graphics gd(d.dc);
    gd.FillRectangle(&b, 0, 0, 20, 20);
    EXPECT_EQ(0xFF000000u, d.At(0, 0));
    EXPECT_EQ(0xFFFF0000u, d.At(1, 0));

    // Clamped: the image once, nothing around it.
    TextureBrush once(&tile, WrapModeClamp);
    Canvas e(20, 20);
    Graphics ge(e.dc);
    ge.FillRectangle(&once, 0, 0, 20, 20);
    EXPECT_FALSE(e.IsWhite(2, 2));
    EXPECT_TRUE(e.IsWhite(10, 10));
}

TEST_F(Brushes, PathGradientFocusScalesHoldTheCentreColour)
{
    // A square about (50, 50), white centre, black boundary. With focus scales the ramp
    // runs from the boundary (0) to the boundary scaled about the centre (1), and the
    // centre colour fills what lies within.
    const Point square[4] = {Point(0, 0), Point(100, 0), Point(100, 100), Point(0, 100)};
    struct Case {
        REAL sx, sy;
        float x, y;
        int grey;  // red, green and blue of the colour there
    } cases[] = {
        {0, 0, 75, 50, 128},        // no focus: halfway out is half the blend
        {0.5f, 0.5f, 70, 50, 255},  // within the focus (out to 75)
        {0.5f, 0.5f, 87.5f, 50, 128},  // halfway from the focus to the boundary
        {0.5f, 0.25f, 50, 60, 255},    // within (down to 62.5)
        {0.5f, 0.25f, 50, 70, 204},    // 0.8 of the way from the boundary to 62.5
        {1, 0, 75, 50, 128},           // a focus without area is the centre point
    };
    for (const Case& k : cases) {
        PathGradientBrush b(square, 4);
        b.SetCenterColor(Color(255, 255, 255, 255));
        Color black(255, 0, 0, 0);
        INT n = 1;
        b.SetSurroundColors(&black, &n);
        ASSERT_EQ(Ok, b.SetFocusScales(k.sx, k.sy));
        REAL fx = -1, fy = -1;
        b.GetFocusScales(&fx, &fy);
        EXPECT_FLOAT_EQ(k.sx, fx);
        EXPECT_FLOAT_EQ(k.sy, fy);
        const ARGB expected = 0xFF000000u | static_cast<ARGB>(k.grey) * 0x010101u;
        EXPECT_TRUE(Near(expected, b.ColorAt(QPointF(k.x, k.y)), 1))
            << k.sx << ", " << k.sy << " at " << k.x << ", " << k.y << ": " << std::hex << b.ColorAt(QPointF(k.x, k.y));
    }
}

}  // namespace test_platform_gdiplus_brush
