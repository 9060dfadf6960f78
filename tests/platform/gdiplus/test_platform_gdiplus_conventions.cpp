// Where Qt's defaults differ from GDI+, the layer follows GDI+: pixel centres at integer
// coordinates, arcs clockwise by geometric angle, figures starting at their first point,
// dash patterns in pen widths, flat caps and mitred joins, cardinal-spline tension and the
// flattening tolerance.
#include <cmath>

#include <gtest/gtest.h>

#include "platform/gdiplus/conventions.h"
#include "tests/platform/gdiplus/support.h"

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
