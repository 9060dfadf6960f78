// Brushes: hatch tiles aligned to the device (not to the shape, not turned by the world
// transform) in their two colours; linear gradients by mode, angle, blend and interpolation
// colours; path gradients from the centre to the boundary; textures tiled and transformed.
#include <set>

#include <gtest/gtest.h>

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
