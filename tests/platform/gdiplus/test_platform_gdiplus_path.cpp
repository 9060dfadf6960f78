// Paths: figures joined and closed as GDI+ keeps them, the point types GetPathData gives,
// shapes as figures of their own, curves, bounds, hit tests, widening and glyph outlines.
#include <cmath>

#include <gtest/gtest.h>

#include "tests/platform/gdiplus/support.h"

using namespace Gdiplus;

namespace {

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

}  // namespace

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
