// Paths: figures joined and closed as GDI+ keeps them, the point types GetPathData gives,
// shapes as figures of their own, curves, bounds, hit tests, widening and glyph outlines.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/platform/gdiplus/support.h"

namespace test_platform_gdiplus_path {

using namespace Gdiplus;

std::vector<BYTE> Kinds(const GraphicsPath& p)
{
    std::vector<BYTE> out;
    for (BYTE t : p.Types()) out.push_back(t);
    return out;
}

int Figures(const GraphicsPath& p)
{
    int n = 0;
    for (BYTE t : p.Types()) n += (t & PathPointTypePathTypeMask) == PathPointTypeStart ? 1 : 0;
    return n;
}

TEST(Paths, PiecesJoinTheCurrentFigureWithALine)
{
    GraphicsPath p;
    p.AddLine(0, 0, 10, 0);
    p.AddLine(20, 0, 20, 10);  // a gap: joined by a straight segment
    p.AddLine(20, 10, 0, 10);  // continuing from the same point adds no segment
    EXPECT_EQ((std::vector<BYTE>{0, 1, 1, 1, 1}), Kinds(p));
    EXPECT_EQ(1, Figures(p));

    p.CloseFigure();
    EXPECT_EQ(0x81, p.Types().back());
    // After a close, the next piece begins a new figure ("a figure begun by the close").
    p.AddArc(0, 20, 10, 10, 0.0f, 90.0f);
    EXPECT_EQ(2, Figures(p));
    EXPECT_EQ(PathPointTypeStart, p.Types()[5]);

    p.StartFigure();
    p.AddLine(50, 50, 60, 60);
    EXPECT_EQ(3, Figures(p));
    EXPECT_EQ(PathPointTypeLine, p.Types().back());
}

TEST(Paths, ShapesAreClosedFiguresOfTheirOwn)
{
    GraphicsPath p;
    p.AddLine(0, 0, 5, 5);
    p.AddRectangle(Rect(10, 10, 20, 10));
    p.AddEllipse(0, 0, 40, 20);
    p.AddPie(0, 0, 40, 40, 0.0f, 90.0f);
    const Point tri[3] = {Point(0, 0), Point(10, 0), Point(5, 5)};
    p.AddPolygon(tri, 3);
    EXPECT_EQ(5, Figures(p));
    const std::vector<BYTE>& t = p.Types();
    // Rectangle: four points, the last closing.
    EXPECT_EQ(0, t[2]);
    EXPECT_EQ(0x81, t[5]);
    // Ellipse: 13 points, 4 Beziers from the right end.
    EXPECT_EQ(0, t[6]);
    EXPECT_EQ(0x83, t[18]);
    EXPECT_FLOAT_EQ(40, p.Points()[6].X);
    EXPECT_FLOAT_EQ(10, p.Points()[6].Y);
    // Pie: the centre, a line to the arc, the arc, closed.
    EXPECT_EQ(0, t[19]);
    EXPECT_FLOAT_EQ(20, p.Points()[19].X);
    EXPECT_EQ(1, t[20]);
    EXPECT_EQ(0x83, t[23]);

    PathData data;
    ASSERT_EQ(Ok, p.GetPathData(&data));
    EXPECT_EQ(p.GetPointCount(), data.Count);
    EXPECT_EQ(t.back(), data.Types[data.Count - 1]);
}

TEST(Paths, CurvesPassThroughTheirPoints)
{
    const Point pts[4] = {Point(10, 10), Point(60, 40), Point(110, 10), Point(160, 40)};
    GraphicsPath p;
    ASSERT_EQ(Ok, p.AddCurve(pts, 4));
    ASSERT_EQ(10, p.GetPointCount());
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(static_cast<REAL>(pts[i].X), p.Points()[static_cast<size_t>(3 * i)].X);
        EXPECT_FLOAT_EQ(static_cast<REAL>(pts[i].Y), p.Points()[static_cast<size_t>(3 * i)].Y);
    }
    GraphicsPath closed;
    ASSERT_EQ(Ok, closed.AddClosedCurve(pts, 4));
    EXPECT_EQ(13, closed.GetPointCount());
    EXPECT_TRUE(closed.Types().back() & PathPointTypeCloseSubpath);

    // Too few points add nothing and fail.
    GraphicsPath few;
    EXPECT_EQ(InvalidParameter, few.AddCurve(pts, 1));
    EXPECT_EQ(InvalidParameter, few.AddClosedCurve(pts, 2));
    EXPECT_EQ(InvalidParameter, few.AddBeziers(pts, 3));
    EXPECT_EQ(0, few.GetPointCount());

    // A part of the list keeps the tangents of the whole.
    GraphicsPath part;
    ASSERT_EQ(Ok, part.AddCurve(pts, 4, 1, 1, 0.5f));
    EXPECT_EQ(4, part.GetPointCount());
    EXPECT_FLOAT_EQ(p.Points()[4].X, part.Points()[1].X);
}

TEST(Paths, ArcsAndRectanglesOfNoSizeAddNothing)
{
    GraphicsPath p;
    EXPECT_NE(Ok, p.AddArc(0, 0, 0, 10, 0.0f, 90.0f));
    EXPECT_NE(Ok, p.AddArc(0, 0, -10, 10, 0.0f, 90.0f));
    EXPECT_EQ(Ok, p.AddArc(0, 0, 10, 10, 30.0f, 0.0f));  // no sweep: nothing
    p.AddRectangle(Rect(0, 0, 0, 5));
    EXPECT_EQ(0, p.GetPointCount());
}

TEST(Paths, BoundsAndHitTests)
{
    GraphicsPath p;
    p.AddEllipse(10, 20, 100, 50);
    RectF b;
    p.GetBounds(&b);
    EXPECT_NEAR(10, b.X, 1e-3);
    EXPECT_NEAR(20, b.Y, 1e-3);
    EXPECT_NEAR(100, b.Width, 1e-3);
    EXPECT_NEAR(50, b.Height, 1e-3);
    EXPECT_TRUE(p.IsVisible(60, 45));
    EXPECT_FALSE(p.IsVisible(12, 22));

    // Alternate fill leaves an inner figure as a hole; winding does not.
    GraphicsPath ring;
    ring.AddRectangle(Rect(0, 0, 100, 100));
    ring.AddRectangle(Rect(25, 25, 50, 50));
    EXPECT_FALSE(ring.IsVisible(50, 50));
    EXPECT_TRUE(ring.IsVisible(10, 10));
    ring.SetFillMode(FillModeWinding);
    EXPECT_TRUE(ring.IsVisible(50, 50));

    // An open figure counts as closed for filling and hit tests.
    GraphicsPath open;
    open.AddLine(0, 0, 100, 0);
    open.AddLine(100, 0, 100, 100);
    EXPECT_TRUE(open.IsVisible(90, 10));
    EXPECT_FALSE(open.IsVisible(10, 90));
}

TEST(Paths, TransformAndFlatten)
{
    GraphicsPath p;
    p.AddRectangle(Rect(0, 0, 10, 10));
    Matrix m;
    m.Translate(5, 5);
    p.Transform(&m);
    EXPECT_FLOAT_EQ(5, p.Points()[0].X);
    EXPECT_FLOAT_EQ(15, p.Points()[2].Y);

    GraphicsPath arc;
    arc.AddArc(0, 0, 100, 100, 0.0f, 180.0f);
    arc.Flatten();
    EXPECT_GT(arc.GetPointCount(), 8);
    EXPECT_NEAR(0, arc.Points().back().X, 1e-3);
    EXPECT_NEAR(50, arc.Points().back().Y, 1e-3);
}

TEST(Paths, WidenGivesTheOutlineThePenPaints)
{
    GraphicsPath p;
    p.AddLine(10, 50, 90, 50);
    Pen pen(Color(255, 0, 0, 0), 10);
    ASSERT_EQ(Ok, p.Widen(&pen));
    for (BYTE t : p.Types()) EXPECT_NE(PathPointTypeBezier, t & PathPointTypePathTypeMask);
    RectF b;
    p.GetBounds(&b);
    EXPECT_NEAR(10, b.X, 0.01);  // flat caps
    EXPECT_NEAR(45, b.Y, 0.01);
    EXPECT_NEAR(80, b.Width, 0.01);
    EXPECT_NEAR(10, b.Height, 0.01);
    EXPECT_TRUE(p.IsVisible(50, 48));
    EXPECT_FALSE(p.IsVisible(50, 40));

    // A widened closed outline is a ring under either fill rule.
    GraphicsPath square;
    square.AddRectangle(Rect(0, 0, 100, 100));
    Pen thick(Color(255, 0, 0, 0), 6);
    square.Widen(&thick);
    EXPECT_TRUE(square.IsVisible(1, 50));
    EXPECT_FALSE(square.IsVisible(50, 50));
    EXPECT_TRUE(square.IsOutlineVisible(100, 50, &thick) || square.IsVisible(100, 50));
}

TEST(Paths, AddStringGivesGlyphOutlinesAtTheOrigin)
{
    EnsureGuiApp();
    FontFamily family(reinterpret_cast<const WCHAR*>(u"Times New Roman"));
    ASSERT_TRUE(family.IsAvailable());
    GraphicsPath p;
    ASSERT_EQ(Ok, p.AddString(reinterpret_cast<const WCHAR*>(u"+12"), -1, &family, FontStyleRegular, 40.0f,
                              PointF(100, 50), nullptr));
    EXPECT_GT(Figures(p), 2);
    RectF b;
    p.GetBounds(&b);
    // The layout box's top-left is the origin: ink starts a little right of it (padding and
    // side bearing) and below it (the line's top), within the em.
    EXPECT_GT(b.X, 100);
    EXPECT_LT(b.X, 100 + 20);
    EXPECT_GT(b.Y, 50);
    EXPECT_LT(b.Y + b.Height, 50 + 40 * 1.3);
    // Twice the em size, about twice the ink.
    GraphicsPath big;
    big.AddString(reinterpret_cast<const WCHAR*>(u"+12"), -1, &family, FontStyleRegular, 80.0f, PointF(100, 50), nullptr);
    RectF bb;
    big.GetBounds(&bb);
    EXPECT_NEAR(2.0, bb.Width / b.Width, 0.15);
}

TEST(Paths, BoundsWithAPenGrowByItsReachAndAMatrixMapsTheBox)
{
    struct Case {
        const char* name;
        REAL width;
        LineJoin join;
        REAL miterLimit;
        LineCap startCap;
        float x, y, w, h;
    } cases[] = {
        // The line (10, 10) to (50, 10). Mitred: width x limit / 2 = 4 x 10 / 2 = 20.
        {"miter", 4, LineJoinMiter, 10, LineCapFlat, -10, -10, 80, 40},
        {"round", 4, LineJoinRound, 10, LineCapFlat, 8, 8, 44, 4},
        {"bevel", 4, LineJoinBevel, 10, LineCapFlat, 8, 8, 44, 4},
        {"clipped miter, limit 3", 4, LineJoinMiterClipped, 3, LineCapFlat, 4, 4, 52, 12},
        // An anchor reaches its size, 2 x width, beyond the end.
        {"round anchor", 2, LineJoinRound, 10, LineCapRoundAnchor, 6, 6, 48, 8},
    };
    for (const Case& k : cases) {
        GraphicsPath p = LinePath(10, 10, 50, 10);
        Pen pen(Color(255, 0, 0, 0), k.width);
        pen.SetLineJoin(k.join);
        pen.SetMiterLimit(k.miterLimit);
        pen.SetStartCap(k.startCap);
        RectF b;
        ASSERT_EQ(Ok, p.GetBounds(&b, nullptr, &pen));
        EXPECT_TRUE(RectIs(b, k.x, k.y, k.w, k.h)) << k.name;
    }

    // A matrix maps the corners of the box: the 100 x 50 ellipse turned 45 degrees gives the
    // box of the turned rectangle (106.066 square), not the ellipse's tighter one (88.4).
    GraphicsPath e;
    e.AddEllipse(0, 0, 100, 50);
    Matrix turn;
    turn.Rotate(45);
    RectF b;
    e.GetBounds(&b, &turn);
    EXPECT_TRUE(RectIs(b, -35.355f, 0, 106.066f, 106.066f));
    // The pen's reach is in the path's units, before the matrix.
    GraphicsPath line;
    line.AddLine(0, 0, 10, 0);
    Pen pen(Color(255, 0, 0, 0), 2);
    pen.SetLineJoin(LineJoinRound);
    Matrix twice(2, 0, 0, 2, 0, 0);
    line.GetBounds(&b, &twice, &pen);
    EXPECT_TRUE(RectIs(b, -2, -2, 24, 4));
}

TEST(Paths, StatusesOfShapesAndPathData)
{
    // Ellipses of any finite size are accepted, a negative size mirrored; pies of no width
    // or height are refused.
    struct Shape {
        const char* name;
        bool pie;
        float w, h;
        Status status;
        int points;
        PathPoint first;
    } shapes[] = {
        {"ellipse", false, 10, 20, Ok, 13, {10, 10, 0}},
        {"ellipse, negative width", false, -10, 20, Ok, 13, {-10, 10, 0}},
        {"ellipse, zero height", false, 10, 0, Ok, 13, {10, 0, 0}},
        {"pie", true, 10, 20, Ok, 5, {5, 10, 0}},
        {"pie, negative width", true, -10, 20, Ok, 5, {-5, 10, 0}},
        {"pie, zero width", true, 0, 20, InvalidParameter, 0, {0, 0, 0}},
        {"pie, zero height", true, 10, 0, InvalidParameter, 0, {0, 0, 0}},
    };
    for (const Shape& k : shapes) {
        GraphicsPath p;
        const Status s = k.pie ? p.AddPie(0.0f, 0.0f, k.w, k.h, 0.0f, 90.0f) : p.AddEllipse(0.0f, 0.0f, k.w, k.h);
        EXPECT_EQ(k.status, s) << k.name;
        ASSERT_EQ(k.points, p.GetPointCount()) << k.name;
        if (k.points > 0) {
            EXPECT_FLOAT_EQ(k.first.x, p.Points()[0].X) << k.name;
            EXPECT_FLOAT_EQ(k.first.y, p.Points()[0].Y) << k.name;
        }
    }
    // The mirrored pie: from the centre (-5, 10) to the left end (-10, 10), down to the
    // bottom (-5, 20).
    GraphicsPath pie;
    pie.AddPie(0.0f, 0.0f, -10.0f, 20.0f, 0.0f, 90.0f);
    EXPECT_TRUE(PathIs(pie, {{-5, 10, 0}, {-10, 10, 1}, {-10, 15.523f, 3}, {-7.761f, 20, 3}, {-5, 20, 0x83}}));

    // Points and types are checked: at least one point, a start first, none last, Bezier
    // points in threes.
    const PointF pts[8] = {PointF(0, 0), PointF(1, 0), PointF(2, 0), PointF(3, 0),
                           PointF(4, 0), PointF(5, 0), PointF(6, 0), PointF(7, 0)};
    struct Data {
        const char* name;
        std::vector<BYTE> types;
        Status status;
    } data[] = {
        {"no points", {}, InvalidParameter},
        {"a start alone", {0}, InvalidParameter},
        {"a trailing start", {0, 1, 0}, InvalidParameter},
        {"two Bezier points", {0, 3, 3}, InvalidParameter},
        {"four Bezier points", {0, 3, 3, 3, 3}, InvalidParameter},
        {"no start first", {1, 1}, InvalidParameter},
        {"an unknown kind", {0, 2}, InvalidParameter},
        {"lines", {0, 1, 0x81}, Ok},
        {"a Bezier", {0, 3, 3, 0x83}, Ok},
        {"a Bezier, a line and a Bezier", {0, 3, 3, 3, 1, 3, 3, 0xa3}, Ok},
    };
    for (const Data& k : data) {
        GraphicsPath p(pts, k.types.data(), static_cast<INT>(k.types.size()));
        EXPECT_EQ(k.status, p.GetLastStatus()) << k.name;
        EXPECT_EQ(k.status == Ok ? static_cast<INT>(k.types.size()) : 0, p.GetPointCount()) << k.name;
    }
}

TEST(Paths, ReverseRunsFiguresBackwardsInTheOppositeOrder)
{
    GraphicsPath p;
    p.AddLine(0, 0, 10, 0);
    p.AddBezier(10, 0, 15, 5, 15, 10, 10, 15);
    p.CloseFigure();
    p.AddLine(20, 20, 30, 20);
    ASSERT_TRUE(PathIs(p, {{0, 0, 0}, {10, 0, 1}, {15, 5, 3}, {15, 10, 3}, {10, 15, 0x83}, {20, 20, 0}, {30, 20, 1}}));
    ASSERT_EQ(Ok, p.Reverse());
    // Each point takes the kind of the segment that led to it before; the close stays with
    // its figure's last point.
    EXPECT_TRUE(PathIs(p, {{30, 20, 0}, {20, 20, 1}, {10, 15, 0}, {15, 10, 3}, {15, 5, 3}, {10, 0, 3}, {0, 0, 0x81}}));
    p.Reverse();
    EXPECT_TRUE(PathIs(p, {{0, 0, 0}, {10, 0, 1}, {15, 5, 3}, {15, 10, 3}, {10, 15, 0x83}, {20, 20, 0}, {30, 20, 1}}));
}

}  // namespace test_platform_gdiplus_path
