// Matrices: prepend and append orders, clockwise rotation on the screen, integer points
// rounded half up, and a world transform built with append order moves drawing where the
// matrix product says.
#include <gtest/gtest.h>

#include "tests/platform/gdiplus/support.h"

namespace test_platform_gdiplus_matrix {

using namespace Gdiplus;

TEST(Matrices, AppendAppliesAfterAndPrependBefore)
{
    Matrix a;
    a.Translate(10, 0, MatrixOrderAppend);
    a.Scale(2, 2, MatrixOrderAppend);  // translate, then scale
    PointF p(1, 1);
    a.TransformPoints(&p);
    EXPECT_FLOAT_EQ(22, p.X);
    EXPECT_FLOAT_EQ(2, p.Y);

    Matrix b;
    b.Translate(10, 0);  // prepend: the scale below comes first
    b.Scale(2, 2);
    PointF q(1, 1);
    b.TransformPoints(&q);
    EXPECT_FLOAT_EQ(12, q.X);
    EXPECT_FLOAT_EQ(2, q.Y);
}

TEST(Matrices, PositiveAnglesTurnClockwiseOnTheScreen)
{
    Matrix m;
    m.Translate(-50, -50, MatrixOrderAppend);
    m.Rotate(90, MatrixOrderAppend);
    m.Translate(50, 50, MatrixOrderAppend);
    Point p(60, 50);  // right of the centre goes below it
    m.TransformPoints(&p);
    EXPECT_EQ(50, p.X);
    EXPECT_EQ(60, p.Y);

    Matrix r;
    r.RotateAt(90, PointF(50, 50));
    Point q(60, 50);
    r.TransformPoints(&q);
    EXPECT_EQ(50, q.X);
    EXPECT_EQ(60, q.Y);
}

TEST(Matrices, QuarterTurnsAreExact)
{
    // Whole quarter turns, in either sense and beyond a full turn, give exact 0 and 1:
    // a point on a half pixel stays on it, along a whole edge.
    const struct {
        REAL angle;
        REAL c, s;
    } turns[] = {{90, 0, 1}, {180, -1, 0}, {270, 0, -1}, {-90, 0, -1}, {450, 0, 1}, {-720, 1, 0}};
    for (const auto& t : turns) {
        SCOPED_TRACE(t.angle);
        Matrix m;
        m.Translate(-200.5f, -150.5f, MatrixOrderAppend);
        m.Rotate(t.angle, MatrixOrderAppend);
        m.Translate(200.5f, 150.5f, MatrixOrderAppend);
        REAL e[6];
        m.GetElements(e);
        EXPECT_EQ(e[0], t.c);
        EXPECT_EQ(e[1], t.s);
        EXPECT_EQ(e[2], -t.s);
        EXPECT_EQ(e[3], t.c);
        PointF p[2] = {PointF(120.5f, 37), PointF(120.5f, 263)};
        m.TransformPoints(p, 2);
        EXPECT_EQ(t.c == 0 ? p[0].Y : p[0].X, t.c == 0 ? p[1].Y : p[1].X);
    }
}

TEST(Matrices, IntegerPointsRoundHalfUp)
{
    Matrix m(0.5f, 0, 0, 0.5f, 0, 0);
    Point pts[] = {Point(3, -3), Point(1, -1), Point(5, 7)};
    m.TransformPoints(pts, 3);
    EXPECT_EQ(2, pts[0].X);   // 1.5
    EXPECT_EQ(-1, pts[0].Y);  // -1.5
    EXPECT_EQ(1, pts[1].X);   // 0.5
    EXPECT_EQ(0, pts[1].Y);   // -0.5
    EXPECT_EQ(3, pts[2].X);
    EXPECT_EQ(4, pts[2].Y);
}

TEST(Matrices, InvertAndElements)
{
    Matrix m;
    m.Rotate(30);
    m.Translate(5, 7, MatrixOrderAppend);
    Matrix inv(m);
    ASSERT_EQ(Ok, inv.Invert());
    PointF p(3, 4);
    m.TransformPoints(&p);
    inv.TransformPoints(&p);
    EXPECT_NEAR(3, p.X, 1e-4);
    EXPECT_NEAR(4, p.Y, 1e-4);
    REAL e[6];
    m.GetElements(e);
    EXPECT_FLOAT_EQ(5, e[4]);
    EXPECT_FLOAT_EQ(7, e[5]);
    Matrix singular(0, 0, 0, 0, 1, 1);
    EXPECT_EQ(InvalidParameter, singular.Invert());
    EXPECT_FALSE(singular.IsInvertible());
    EXPECT_TRUE(Matrix().IsIdentity());
}

TEST(Matrices, RectangleTurnedByAnAppendedWorldTransformLandsWhereTheProductSays)
{
    EnsureGuiApp();
    Canvas c(100, 100);
    Graphics g(c.dc);
    Matrix m;
    m.Translate(-50, -50, MatrixOrderAppend);
    m.Rotate(90, MatrixOrderAppend);
    m.Translate(50, 50, MatrixOrderAppend);
    g.SetTransform(&m);
    SolidBrush brush(Color(255, 0, 0, 0));
    g.FillRectangle(&brush, 60, 45, 20, 10);  // right of the centre

    // The corners through the same matrix: x 45..55, y 60..80.
    PointF corners[2] = {PointF(60, 45), PointF(80, 55)};
    m.TransformPoints(corners, 2);
    EXPECT_NEAR(55, corners[0].X, 1e-4);
    EXPECT_NEAR(60, corners[0].Y, 1e-4);
    const RECT box = c.InkBox();
    EXPECT_EQ(45, box.left);
    EXPECT_EQ(60, box.top);
    EXPECT_EQ(55, box.right);
    EXPECT_EQ(80, box.bottom);
    EXPECT_TRUE(c.IsInked(50, 70));
    EXPECT_TRUE(c.IsWhite(70, 50));
}

TEST(Matrices, TransformingNoPointsIsRefused)
{
    Matrix m;
    PointF f[1];
    Point i[1];
    EXPECT_EQ(InvalidParameter, m.TransformPoints(f, 0));
    EXPECT_EQ(InvalidParameter, m.TransformPoints(i, 0));
    EXPECT_EQ(InvalidParameter, m.TransformVectors(f, 0));
    EXPECT_EQ(InvalidParameter, m.TransformVectors(i, 0));
    EXPECT_EQ(Ok, m.TransformPoints(f, 1));
}

}  // namespace test_platform_gdiplus_matrix
