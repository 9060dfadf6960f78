// Where Qt's defaults differ from GDI+, the layer follows GDI+: pixel centres at integer
// coordinates, arcs clockwise by geometric angle, figures starting at their first point,
// dash patterns in pen widths, flat caps and mitred joins, cardinal-spline tension and the
// flattening tolerance.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/gdiplus/conventions.h"
#include "tests/platform/gdiplus/support.h"

namespace test_platform_gdiplus_conventions {

using namespace Gdiplus;

class Conventions : public ::testing::Test {
protected:
    void SetUp() override { EnsureGuiApp(); }
};

TEST_F(Conventions, PixelCentresSitOnIntegerCoordinates)
{
    // A one-pixel line at y = 10 covers exactly row 10; with Qt's own centres it would smear
    // over rows 9 and 10.
    Canvas c(40, 20);
    Graphics g(c.dc);
    g.SetSmoothingMode(SmoothingModeAntiAlias);
    Pen pen(Color(255, 0, 0, 0), 1);
    g.DrawLine(&pen, 0.0f, 10.0f, 40.0f, 10.0f);
    EXPECT_EQ(kBlack, c.At(20, 10));
    EXPECT_EQ(kWhite, c.At(20, 9));
    EXPECT_EQ(kWhite, c.At(20, 11));

    // The half-pixel offset mode puts centres at +0.5, where the same line straddles rows.
    Canvas half(40, 20);
    Graphics h(half.dc);
    h.SetSmoothingMode(SmoothingModeAntiAlias);
    h.SetPixelOffsetMode(PixelOffsetModeHalf);
    h.DrawLine(&pen, 0.0f, 10.0f, 40.0f, 10.0f);
    EXPECT_NE(kWhite, half.At(20, 9));
    EXPECT_NE(kWhite, half.At(20, 10));
    EXPECT_NE(kBlack, half.At(20, 10));
}

TEST_F(Conventions, ArcFromZeroSweepingNinetyCoversTheLowerRightQuarter)
{
    Canvas c(100, 100);
    Graphics g(c.dc);
    SolidBrush brush(Color(255, 0, 0, 0));
    g.FillPie(&brush, 0, 0, 100, 100, 0.0f, 90.0f);
    EXPECT_TRUE(c.IsInked(70, 70));
    EXPECT_TRUE(c.IsWhite(30, 70));
    EXPECT_TRUE(c.IsWhite(70, 30));
    EXPECT_TRUE(c.IsWhite(30, 30));

    // Clockwise on the screen: from the right end (angle 0) down to the bottom (angle 90).
    GraphicsPath p;
    p.AddArc(0, 0, 100, 100, 0.0f, 90.0f);
    ASSERT_GE(p.GetPointCount(), 4);
    EXPECT_NEAR(100.0f, p.Points().front().X, 1e-4);
    EXPECT_NEAR(50.0f, p.Points().front().Y, 1e-4);
    EXPECT_NEAR(50.0f, p.Points().back().X, 1e-4);
    EXPECT_NEAR(100.0f, p.Points().back().Y, 1e-4);

    // A negative sweep runs the other way: from the right end up to the top.
    GraphicsPath q;
    q.AddArc(0, 0, 100, 100, 0.0f, -90.0f);
    EXPECT_NEAR(50.0f, q.Points().back().X, 1e-4);
    EXPECT_NEAR(0.0f, q.Points().back().Y, 1e-4);
}

TEST_F(Conventions, ArcAnglesAreMeasuredAlongRaysFromTheCentre)
{
    // On a 200 x 100 ellipse the point at 45 degrees lies on the diagonal ray from the
    // centre (dx = dy), not at the ellipse's parameter 45 (dx = 2 dy).
    struct Case {
        float start, sweep;
    } cases[] = {{45, 30}, {-105, -330}, {172.09f, 30}, {300, 400}, {10, -15}};
    for (const Case& k : cases) {
        GraphicsPath p;
        p.AddArc(0.0f, 0.0f, 200.0f, 100.0f, k.start, k.sweep);
        const float sweep = std::max(-360.0f, std::min(360.0f, k.sweep));
        for (float angle : {k.start, k.start + sweep}) {
            const PointF& pt = angle == k.start ? p.Points().front() : p.Points().back();
            const double a = angle * 3.14159265358979 / 180.0;
            const double dx = pt.X - 100.0, dy = pt.Y - 50.0;
            // On the ray: the cross product with the direction is zero, pointing forward.
            EXPECT_NEAR(0.0, dx * std::sin(a) - dy * std::cos(a), 1e-3) << k.start << " " << k.sweep;
            EXPECT_GT(dx * std::cos(a) + dy * std::sin(a), 0.0);
            // And on the ellipse.
            EXPECT_NEAR(1.0, dx * dx / 10000.0 + dy * dy / 2500.0, 1e-4);
        }
    }
}

TEST_F(Conventions, AFigureStartsAtItsFirstPoint)
{
    // Qt's arcTo on a fresh path draws a line from the origin; GDI+ starts the figure at
    // the arc.
    GraphicsPath p;
    p.AddArc(60, 60, 20, 20, 180.0f, 90.0f);
    EXPECT_EQ(PathPointTypeStart, p.Types().front());
    EXPECT_NEAR(60.0f, p.Points().front().X, 1e-4);
    const QPainterPath q = p.ToQt();
    EXPECT_EQ(QPainterPath::MoveToElement, q.elementAt(0).type);
    EXPECT_NEAR(60.0, q.elementAt(0).x, 1e-4);

    Canvas c(100, 100);
    Graphics g(c.dc);
    Pen pen(Color(255, 0, 0, 0), 3);
    g.DrawPath(&pen, &p);
    EXPECT_TRUE(c.IsWhite(30, 30));
    EXPECT_TRUE(c.IsWhite(10, 10));
}

TEST_F(Conventions, DashPatternsAreGdiplusPatternsInPenWidths)
{
    EXPECT_EQ((std::vector<qreal>{3, 1}), conv::DashPattern(DashStyleDash));
    EXPECT_EQ((std::vector<qreal>{1, 1}), conv::DashPattern(DashStyleDot));
    EXPECT_EQ((std::vector<qreal>{3, 1, 1, 1}), conv::DashPattern(DashStyleDashDot));
    EXPECT_EQ((std::vector<qreal>{3, 1, 1, 1, 1, 1}), conv::DashPattern(DashStyleDashDotDot));
    EXPECT_TRUE(conv::DashPattern(DashStyleSolid).empty());
    EXPECT_TRUE(conv::DashPattern(static_cast<DashStyle>(9)).empty());
}

TEST_F(Conventions, PensHaveFlatCapsAndMiterJoinsWithLimitTen)
{
    Pen pen(Color(255, 0, 0, 0), 4);
    EXPECT_EQ(LineCapFlat, pen.GetStartCap());
    EXPECT_EQ(LineJoinMiter, pen.GetLineJoin());
    EXPECT_FLOAT_EQ(10.0f, pen.GetMiterLimit());
    const QPen q = pen.ToQt(4, false);
    EXPECT_EQ(Qt::FlatCap, q.capStyle());
    EXPECT_EQ(Qt::SvgMiterJoin, q.joinStyle());  // a miter that falls back to a bevel
    EXPECT_DOUBLE_EQ(10.0, q.miterLimit());

    // A flat cap ends the stroke at the end point.
    Canvas c(40, 20);
    Graphics g(c.dc);
    g.DrawLine(&pen, 10.0f, 10.0f, 20.0f, 10.0f);
    EXPECT_TRUE(c.IsInked(19, 10));
    EXPECT_TRUE(c.IsWhite(21, 10));
    EXPECT_TRUE(c.IsWhite(8, 10));
}

TEST_F(Conventions, SharpJoinsBeyondTheMiterLimitAreBevelled)
{
    // Miter length over width is 1 / sin(angle / 2): 5.8 at 20 degrees (mitred), 14.3 at
    // 8 degrees (beyond 10: bevelled).
    auto tipInked = [](double degrees) {
        Canvas c(200, 100);
        Graphics g(c.dc);
        Pen pen(Color(255, 0, 0, 0), 6);
        const double half = degrees / 2 * 3.14159265358979 / 180.0;
        // Two legs meeting at (150, 50), opening to the left.
        const PointF pts[3] = {PointF(static_cast<REAL>(150 - 120 * std::cos(half)), static_cast<REAL>(50 - 120 * std::sin(half))),
                               PointF(150, 50),
                               PointF(static_cast<REAL>(150 - 120 * std::cos(half)), static_cast<REAL>(50 + 120 * std::sin(half)))};
        g.DrawLines(&pen, pts, 3);
        return c.IsInked(158, 50);  // beyond the vertex along the bisector
    };
    EXPECT_TRUE(tipInked(20));
    EXPECT_FALSE(tipInked(8));
}

TEST_F(Conventions, CardinalSplinePassesThroughItsPointsWithTensionOverThree)
{
    const PointF pts[3] = {PointF(10, 10), PointF(60, 40), PointF(110, 10)};
    const std::vector<PointF> b = conv::CardinalBeziers(pts, 3, 0.5f, false);
    ASSERT_EQ(7u, b.size());
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(pts[i].X, b[static_cast<size_t>(3 * i)].X);
        EXPECT_FLOAT_EQ(pts[i].Y, b[static_cast<size_t>(3 * i)].Y);
    }
    // The first segment's controls: the ends repeat as their own neighbours.
    EXPECT_NEAR(10 + 50.0 / 6, b[1].X, 1e-4);
    EXPECT_NEAR(10 + 30.0 / 6, b[1].Y, 1e-4);
    EXPECT_NEAR(60 - 100.0 / 6, b[2].X, 1e-4);
    EXPECT_NEAR(40 - 0.0 / 6, b[2].Y, 1e-4);

    // A closed curve wraps around and ends where it began.
    const std::vector<PointF> c = conv::CardinalBeziers(pts, 3, 0.5f, true);
    ASSERT_EQ(10u, c.size());
    EXPECT_FLOAT_EQ(10, c.back().X);
    EXPECT_NEAR(10 + (60 - 110) / 6.0, c[1].X, 1e-4);

    // Tension 0 gives straight segments (controls on the chord ends).
    const std::vector<PointF> z = conv::CardinalBeziers(pts, 3, 0.0f, false);
    EXPECT_FLOAT_EQ(10, z[1].X);
    EXPECT_FLOAT_EQ(60, z[2].X);
}

TEST_F(Conventions, FlatteningStaysWithinAQuarterPixel)
{
    GraphicsPath p;
    p.AddEllipse(0.0f, 0.0f, 400.0f, 400.0f);
    p.Flatten();
    for (BYTE t : p.Types()) EXPECT_NE(PathPointTypeBezier, t & PathPointTypePathTypeMask);
    const std::vector<PointF>& pts = p.Points();
    ASSERT_GT(pts.size(), 16u);
    double worst = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
        const PointF& a = pts[i];
        const PointF& b = pts[(i + 1) % pts.size()];
        const double mx = (a.X + b.X) / 2 - 200, my = (a.Y + b.Y) / 2 - 200;
        worst = std::max(worst, 200 - std::hypot(mx, my));
    }
    EXPECT_LE(worst, 0.25 + 0.06);  // the Bezier ellipse itself is off by about 0.05
    // A coarser tolerance gives fewer segments.
    GraphicsPath coarse;
    coarse.AddEllipse(0.0f, 0.0f, 400.0f, 400.0f);
    coarse.Flatten(nullptr, 4.0f);
    EXPECT_LT(coarse.GetPointCount(), p.GetPointCount());
}

TEST_F(Conventions, NumbersBecomePixelsSaturated)
{
    EXPECT_EQ(3, conv::RoundToInt(2.5));
    EXPECT_EQ(-2, conv::RoundToInt(-2.5));
    EXPECT_EQ(0, conv::RoundToInt(std::nan("")));
    EXPECT_EQ(2147483647, conv::RoundToInt(1e30));
    EXPECT_EQ(-2147483647 - 1, conv::FloorToInt(-1e30));
    const QRect bounds(0, 0, 100, 50);
    EXPECT_EQ(bounds.adjusted(-1, -1, 1, 1), conv::PixelsWithin(QRectF(std::nan(""), 0, 1, 1), bounds));
    EXPECT_EQ(QRect(9, 4, 3, 2), conv::PixelsWithin(QRectF(9.5, 4.2, 2, 1.5), bounds));
    EXPECT_EQ(bounds.adjusted(-1, -1, 1, 1), conv::PixelsWithin(QRectF(-1e30, -1e30, 2e30, 2e30), bounds));
}

TEST_F(Conventions, ArcsAreCutInQuarterTurnsOfTheParameterFromTheirStart)
{
    // Pieces of 90 degrees of the ellipse's parameter counted from the start, the remainder
    // last. Sweep 100 on a circle: 90 then 10 (k = 4/3 tan(2.5 deg) = 0.0582 for the last
    // piece: its first control is 50 x 0.0582 = 2.911 left of (50, 100)).
    struct Case {
        float x, y, w, h, start, sweep;
        std::vector<PathPoint> points;
    } cases[] = {
        {0, 0, 100, 100, 0, 100,
         {{100, 50, 0}, {100, 77.614f, 3}, {77.614f, 100, 3}, {50, 100, 3}, {47.089f, 100, 3}, {44.184f, 99.746f, 3},
          {41.318f, 99.240f, 3}}},
        // Geometric 45 on a 200 x 100 ellipse is parameter 63.435; 245 is 256.865: two whole
        // pieces and 13.44 left.
        {0, 0, 200, 100, 45, 200,
         {{144.721f, 94.721f, 0}, {95.324f, 107.071f, 3}, {35.256f, 97.060f, 3}, {10.557f, 72.361f, 3},
          {-14.142f, 47.662f, 3}, {5.881f, 17.628f, 3}, {55.279f, 5.279f, 3}, {62.281f, 3.528f, 3},
          {69.670f, 2.195f, 3}, {77.294f, 1.306f, 3}}},
        // Counter-clockwise: -90 then -45.
        {0, 0, 100, 100, 0, -135,
         {{100, 50, 0}, {100, 22.386f, 3}, {77.614f, 0, 3}, {50, 0, 3}, {36.739f, 0, 3}, {24.021f, 5.268f, 3},
          {14.645f, 14.645f, 3}}},
        {0, 0, 100, 100, 30, -100,
         {{93.301f, 75, 0}, {107.108f, 51.085f, 3}, {98.915f, 20.506f, 3}, {75, 6.699f, 3}, {72.479f, 5.243f, 3},
          {69.836f, 4.011f, 3}, {67.101f, 3.015f, 3}}},
        // No sweep adds nothing.
        {0, 0, 100, 100, 30, 0, {}},
        // Beyond a whole turn: clamped to one, and the last point closes the figure.
        {0, 0, 100, 100, 0, 400,
         {{100, 50, 0}, {100, 77.614f, 3}, {77.614f, 100, 3}, {50, 100, 3}, {22.386f, 100, 3}, {0, 77.614f, 3},
          {0, 50, 3}, {0, 22.386f, 3}, {22.386f, 0, 3}, {50, 0, 3}, {77.614f, 0, 3}, {100, 22.386f, 3},
          {100, 50, 0x83}}},
    };
    for (const Case& k : cases) {
        GraphicsPath p;
        EXPECT_EQ(Ok, p.AddArc(k.x, k.y, k.w, k.h, k.start, k.sweep));
        EXPECT_TRUE(PathIs(p, k.points)) << k.start << " sweeping " << k.sweep;
    }
    // A whole turn exactly stays open; one of -720 is clamped and closed.
    GraphicsPath turn;
    turn.AddArc(0.0f, 0.0f, 100.0f, 100.0f, 0.0f, 360.0f);
    EXPECT_EQ(PathPointTypeBezier, turn.Types().back());
    turn.AddArc(0.0f, 0.0f, 100.0f, 100.0f, 0.0f, -720.0f);  // goes on from where the first ended
    EXPECT_EQ(25, turn.GetPointCount());
    EXPECT_EQ(0x83, turn.Types().back());
}

TEST_F(Conventions, FlatteningHalvesCurvesUntilTheControlsLieWithinTheTolerance)
{
    // A quarter circle of radius 50: its pieces of 22.5 degrees hold their controls 1.28
    // from the chord, of 11.25 degrees 0.32, of 5.6 degrees 0.08.
    struct Case {
        REAL flatness;
        int segments;
    } cases[] = {{20, 1}, {4, 4}, {1, 8}, {0.25f, 16}, {0.05f, 32}};
    for (const Case& k : cases) {
        GraphicsPath p;
        p.AddArc(0.0f, 0.0f, 100.0f, 100.0f, 0.0f, 90.0f);
        ASSERT_EQ(Ok, p.Flatten(nullptr, k.flatness));
        EXPECT_EQ(k.segments + 1, p.GetPointCount()) << k.flatness;
        for (size_t i = 1; i < p.Types().size(); ++i) EXPECT_EQ(PathPointTypeLine, p.Types()[i]);
    }
    // A quarter of the elongated ellipse 24 x 8 at 0.25: the platform's 6 segments (a
    // distance to the chord itself would stop at 5).
    GraphicsPath flat;
    flat.AddArc(0.0f, 0.0f, 24.0f, 8.0f, 0.0f, 90.0f);
    ASSERT_EQ(Ok, flat.Flatten());
    EXPECT_EQ(7, flat.GetPointCount());
    // Halving lands on the curve at t = i / 2^n: with 8 pieces the fourth point is t = 1/2,
    // (p0 + 3 p1 + 3 p2 + p3) / 8 = 50 + 35.355 on both axes.
    GraphicsPath p;
    p.AddArc(0.0f, 0.0f, 100.0f, 100.0f, 0.0f, 90.0f);
    p.Flatten(nullptr, 1.0f);
    EXPECT_NEAR(85.355, p.Points()[4].X, 1e-3);
    EXPECT_NEAR(85.355, p.Points()[4].Y, 1e-3);
    // A straight curve is one line; a curve whose controls run past its ends is not.
    GraphicsPath straight;
    straight.AddBezier(0, 0, 10, 0, 20, 0, 30, 0);
    straight.Flatten();
    EXPECT_EQ(2, straight.GetPointCount());
    GraphicsPath overshoot;
    overshoot.AddBezier(0, 0, 40, 0, -10, 0, 30, 0);
    overshoot.Flatten();
    EXPECT_GT(overshoot.GetPointCount(), 2);
    // Damaged numbers stop at ten halvings.
    GraphicsPath huge;
    huge.AddBezier(0.0f, 0.0f, 1e30f, 1e30f, -1e30f, 1e30f, 1.0f, 0.0f);
    huge.Flatten();
    EXPECT_EQ(1025, huge.GetPointCount());
}

TEST_F(Conventions, RegionsAndHitTestsFlattenAsFlattenDoes)
{
    // A curve whose top is not at a halving point: the region reaches as high as the
    // flattened path, not as the curve.
    GraphicsPath curve;
    curve.AddBezier(0, 100, 10, 0, 90, 30, 100, 100);
    curve.CloseFigure();
    Region r(&curve);
    RectF byRegion, byFlatten, byCurve;
    r.GetBounds(&byRegion, nullptr);
    GraphicsPath finer(curve);
    finer.Flatten();
    finer.GetBounds(&byFlatten);
    curve.GetBounds(&byCurve);
    EXPECT_TRUE(RectIs(byRegion, byFlatten.X, byFlatten.Y, byFlatten.Width, byFlatten.Height, 1e-4f));
    EXPECT_GT(byRegion.Y, byCurve.Y);  // the chords stay below the curve's top
}

}  // namespace test_platform_gdiplus_conventions
