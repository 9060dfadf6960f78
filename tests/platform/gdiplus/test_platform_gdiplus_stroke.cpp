// Pen outlines (Widen): sides offset by half the width, caps at each end on their own
// (flat, square, round as Beziers, triangle), anchors as closed figures of their own, dashes
// in max(width, 1) units with dash caps on their inner ends, the matrix applied after
// stroking, inset pens inside closed figures, and drawing through the outline where Qt's
// one cap cannot do.
#include <gtest/gtest.h>

#include "platform/gdiplus/stroke.h"
#include "tests/platform/gdiplus/support.h"

namespace test_platform_gdiplus_stroke {

using namespace Gdiplus;

int Figures(const GraphicsPath& p)
{
    int n = 0;
    for (BYTE t : p.Types()) n += (t & PathPointTypePathTypeMask) == PathPointTypeStart ? 1 : 0;
    return n;
}

// The figure'th figure of a path as a path of its own.
GraphicsPath Figure(const GraphicsPath& p, int figure)
{
    GraphicsPath out;
    int seen = -1;
    std::vector<PointF> pts;
    std::vector<BYTE> types;
    for (size_t i = 0; i < p.Points().size(); ++i) {
        if ((p.Types()[i] & PathPointTypePathTypeMask) == PathPointTypeStart) ++seen;
        if (seen == figure) {
            pts.push_back(p.Points()[i]);
            types.push_back(p.Types()[i]);
        }
    }
    return pts.empty() ? out : GraphicsPath(pts.data(), types.data(), static_cast<INT>(pts.size()));
}

TEST(Stroke, CapsAndAnchorsOfALine)
{
    // The line (10, 50) to (90, 50); its outline runs as the platform's does, first along the
    // side above the line. A round cap is two quarter circles: controls 0.5523 of the radius
    // along the tangents (5 x 0.5523 = 2.761).
    struct Case {
        const char* name;
        REAL width;
        LineCap start, end;
        std::vector<PathPoint> first;   // the line's own figure
        std::vector<PathPoint> anchor;  // a second figure, when an anchor adds one
    } cases[] = {
        {"flat", 10, LineCapFlat, LineCapFlat, {{10, 45, 0}, {90, 45, 1}, {90, 55, 1}, {10, 55, 0x81}}, {}},
        {"square: the sides reach beyond the ends", 10, LineCapSquare, LineCapSquare,
         {{5, 45, 0}, {95, 45, 1}, {95, 55, 1}, {5, 55, 0x81}}, {}},
        {"square end", 10, LineCapFlat, LineCapSquare, {{10, 45, 0}, {95, 45, 1}, {95, 55, 1}, {10, 55, 0x81}}, {}},
        {"triangle end", 10, LineCapFlat, LineCapTriangle,
         {{10, 45, 0}, {90, 45, 1}, {95, 50, 1}, {90, 55, 1}, {10, 55, 0x81}}, {}},
        {"triangle both: seven points, back on the first", 10, LineCapTriangle, LineCapTriangle,
         {{10, 45, 0}, {90, 45, 1}, {95, 50, 1}, {90, 55, 1}, {10, 55, 1}, {5, 50, 1}, {10, 45, 0x81}}, {}},
        {"round end",
         10,
         LineCapFlat,
         LineCapRound,
         {{10, 45, 0}, {90, 45, 1}, {92.761f, 45, 3}, {95, 47.239f, 3}, {95, 50, 3}, {95, 52.761f, 3}, {92.761f, 55, 3},
          {90, 55, 3}, {10, 55, 0x81}},
         {}},
        {"round start",
         10,
         LineCapRound,
         LineCapFlat,
         {{10, 45, 0}, {90, 45, 1}, {90, 55, 1}, {10, 55, 1}, {7.239f, 55, 3}, {5, 52.761f, 3}, {5, 50, 3},
          {5, 47.239f, 3}, {7.239f, 45, 3}, {10, 45, 0x83}},
         {}},
        {"round anchor end",
         2,
         LineCapFlat,
         LineCapRoundAnchor,
         {{10, 49, 0}, {90, 49, 1}, {90, 51, 1}, {10, 51, 0x81}},
         {{92, 50, 0}, {92, 51.105f, 3}, {91.105f, 52, 3}, {90, 52, 3}, {88.895f, 52, 3}, {88, 51.105f, 3}, {88, 50, 3},
          {88, 48.895f, 3}, {88.895f, 48, 3}, {90, 48, 3}, {91.105f, 48, 3}, {92, 48.895f, 3}, {92, 50, 0x83}}},
        {"square anchor start: 2 x sqrt(2) across", 2, LineCapSquareAnchor, LineCapFlat,
         {{10, 49, 0}, {90, 49, 1}, {90, 51, 1}, {10, 51, 0x81}},
         {{8.586f, 48.586f, 0}, {11.414f, 48.586f, 1}, {11.414f, 51.414f, 1}, {8.586f, 51.414f, 0x81}}},
        {"diamond anchor end", 2, LineCapFlat, LineCapDiamondAnchor,
         {{10, 49, 0}, {90, 49, 1}, {90, 51, 1}, {10, 51, 0x81}},
         {{92, 50, 0}, {90, 52, 1}, {88, 50, 1}, {90, 48, 0x81}}},
        {"arrow anchor end: base 2 x sqrt(3) back, the line a width shorter", 2, LineCapFlat, LineCapArrowAnchor,
         {{10, 49, 0}, {88, 49, 1}, {88, 51, 1}, {10, 51, 0x81}},
         {{90, 50, 0}, {86.536f, 52, 1}, {86.536f, 48, 0x81}}},
        {"arrow anchor start", 2, LineCapArrowAnchor, LineCapFlat,
         {{12, 49, 0}, {90, 49, 1}, {90, 51, 1}, {12, 51, 0x81}},
         {{10, 50, 0}, {13.464f, 48, 1}, {13.464f, 52, 0x81}}},
    };
    for (const Case& k : cases) {
        GraphicsPath p = LinePath(10, 50, 90, 50);
        Pen pen(Color(255, 0, 0, 0), k.width);
        pen.SetStartCap(k.start);
        pen.SetEndCap(k.end);
        ASSERT_EQ(Ok, p.Widen(&pen)) << k.name;
        EXPECT_EQ(FillModeWinding, p.GetFillMode());
        EXPECT_EQ(k.anchor.empty() ? 1 : 2, Figures(p)) << k.name;
        EXPECT_TRUE(PathIs(Figure(p, 0), k.first)) << k.name;
        if (!k.anchor.empty()) {
            EXPECT_TRUE(PathIs(Figure(p, 1), k.anchor)) << k.name;
        }
    }
}

TEST(Stroke, TheRecordedOutlineOfALineRunsTheWayItsAnchorsRun)
{
    // The platform's widened (5, 10)-(50, 10) at width 10.
    GraphicsPath p = LinePath(5, 10, 50, 10);
    Pen pen(Color(255, 0, 0, 0), 10);
    ASSERT_EQ(Ok, p.Widen(&pen));
    EXPECT_TRUE(PathIs(p, {{5, 5, 0}, {50, 5, 1}, {50, 15, 1}, {5, 15, 0x81}}));

    // Anchors overlap the line's ends; under the winding rule both cover the overlap.
    for (LineCap cap : {LineCapSquareAnchor, LineCapRoundAnchor, LineCapDiamondAnchor, LineCapArrowAnchor}) {
        GraphicsPath a = LinePath(5, 10, 50, 10);
        Pen anchored(Color(255, 0, 0, 0), 4);
        anchored.SetStartCap(cap);
        anchored.SetEndCap(cap);
        ASSERT_EQ(Ok, a.Widen(&anchored));
        for (const PointF& q : {PointF(6, 10.5f), PointF(10, 11), PointF(27, 10), PointF(45, 9), PointF(49, 9.5f)})
            EXPECT_TRUE(a.IsVisible(q)) << "cap " << cap << " at " << q.X << ", " << q.Y;
    }

    // The same through drawing: a square anchor leaves no hole where it meets the line.
    EnsureGuiApp();
    Canvas c(60, 20);
    Graphics g(c.dc);
    Pen drawn(Color(255, 0, 0, 0), 4);
    drawn.SetEndCap(LineCapSquareAnchor);
    ASSERT_EQ(Ok, g.DrawLine(&drawn, 5.0f, 10.0f, 40.0f, 10.0f));
    for (int x = 36; x <= 42; ++x) EXPECT_TRUE(c.IsInked(x, 10)) << x;
}

TEST(Stroke, TheMatrixAppliesAfterStroking)
{
    // Width 10 in the path's units, then y doubled: the outline is 20 high.
    GraphicsPath p;
    p.AddLine(10, 50, 90, 50);
    Pen pen(Color(255, 0, 0, 0), 10);
    Matrix m(1, 0, 0, 2, 0, 0);
    ASSERT_EQ(Ok, p.Widen(&pen, &m));
    EXPECT_TRUE(PathIs(p, {{10, 90, 0}, {90, 90, 1}, {90, 110, 1}, {10, 110, 0x81}}));

    GraphicsPath empty;
    EXPECT_EQ(InvalidParameter, empty.Widen(&pen));
}

TEST(Stroke, DashesScaleByTheWidthButNotBelowOne)
{
    // Along (0, 0) to (20, 0): each dash is a figure; its x extent in the table.
    struct Case {
        REAL width;
        DashStyle style;
        REAL offset;
        std::vector<std::pair<float, float>> dashes;
    } cases[] = {
        {0.5f, DashStyleDash, 0, {{0, 3}, {4, 7}, {8, 11}, {12, 15}, {16, 19}}},
        {1, DashStyleDash, 0, {{0, 3}, {4, 7}, {8, 11}, {12, 15}, {16, 19}}},
        {0.2f, DashStyleDot, 0, {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {8, 9}, {10, 11}, {12, 13}, {14, 15}, {16, 17}, {18, 19}}},
        {2, DashStyleDash, 0, {{0, 6}, {8, 14}, {16, 20}}},
        {2, DashStyleDashDot, 0, {{0, 6}, {8, 10}, {12, 18}}},
        {2, DashStyleDash, 1, {{0, 4}, {6, 12}, {14, 20}}},  // offset 1 width into the pattern
    };
    for (const Case& k : cases) {
        GraphicsPath p = LinePath(0, 0, 20, 0);
        Pen pen(Color(255, 0, 0, 0), k.width);
        pen.SetDashStyle(k.style);
        pen.SetDashOffset(k.offset);
        ASSERT_EQ(Ok, p.Widen(&pen));
        ASSERT_EQ(static_cast<int>(k.dashes.size()), Figures(p)) << k.width << " style " << k.style;
        const float h = k.width / 2;
        for (size_t i = 0; i < k.dashes.size(); ++i) {
            const float a = k.dashes[i].first, b = k.dashes[i].second;
            EXPECT_TRUE(PathIs(Figure(p, static_cast<int>(i)), {{a, -h, 0}, {b, -h, 1}, {b, h, 1}, {a, h, 0x81}}))
                << k.width << " style " << k.style << " dash " << i;
        }
    }
}

TEST(Stroke, DashCapsEndTheDashesAndLineCapsTheLine)
{
    // Width 4 dashes: (0..12) and (16..20). The line's ends keep its flat caps.
    GraphicsPath p;
    p.AddLine(0, 0, 20, 0);
    Pen round(Color(255, 0, 0, 0), 4);
    round.SetDashStyle(DashStyleDash);
    round.SetDashCap(DashCapRound);
    GraphicsPath a(p);
    a.Widen(&round);
    ASSERT_EQ(2, Figures(a));
    EXPECT_TRUE(PathIs(Figure(a, 0), {{0, -2, 0}, {12, -2, 1}, {13.105f, -2, 3}, {14, -1.105f, 3}, {14, 0, 3},
                                      {14, 1.105f, 3}, {13.105f, 2, 3}, {12, 2, 3}, {0, 2, 0x81}}));
    EXPECT_TRUE(PathIs(Figure(a, 1), {{16, -2, 0}, {20, -2, 1}, {20, 2, 1}, {16, 2, 1}, {14.895f, 2, 3},
                                      {14, 1.105f, 3}, {14, 0, 3}, {14, -1.105f, 3}, {14.895f, -2, 3}, {16, -2, 0x83}}));

    Pen triangle(Color(255, 0, 0, 0), 4);
    triangle.SetDashStyle(DashStyleDash);
    triangle.SetLineCap(LineCapRound, LineCapFlat, DashCapTriangle);
    GraphicsPath b(p);
    b.Widen(&triangle);
    ASSERT_EQ(2, Figures(b));
    // The first dash: a round start (the line's), a triangle end (the dash's).
    EXPECT_TRUE(PathIs(Figure(b, 0), {{0, -2, 0}, {12, -2, 1}, {14, 0, 1}, {12, 2, 1}, {0, 2, 1}, {-1.105f, 2, 3},
                                      {-2, 1.105f, 3}, {-2, 0, 3}, {-2, -1.105f, 3}, {-1.105f, -2, 3}, {0, -2, 0x83}}));
}

TEST(Stroke, JoinsOfAClosedFigureAndInsetPens)
{
    // A square widened is two loops run opposite ways: a ring under the winding rule.
    GraphicsPath ring;
    ring.AddRectangle(Rect(0, 0, 100, 100));
    Pen pen(Color(255, 0, 0, 0), 6);
    ring.Widen(&pen);
    EXPECT_EQ(2, Figures(ring));
    RectF b;
    ring.GetBounds(&b);
    EXPECT_TRUE(RectIs(b, -3, -3, 106, 106));  // mitred corners
    for (const PointF& p : {PointF(1, 1), PointF(-2, 50), PointF(50, 2), PointF(99, 99)})
        EXPECT_TRUE(ring.IsVisible(p)) << p.X << ", " << p.Y;
    for (const PointF& p : {PointF(50, 50), PointF(4, 4), PointF(-4, 50)}) EXPECT_FALSE(ring.IsVisible(p)) << p.X;

    // An inset pen paints its whole width inside the figure.
    GraphicsPath inset;
    inset.AddRectangle(Rect(10, 10, 40, 40));
    Pen in(Color(255, 0, 0, 0), 4);
    in.SetAlignment(PenAlignmentInset);
    inset.Widen(&in);
    inset.GetBounds(&b);
    EXPECT_TRUE(RectIs(b, 10, 10, 40, 40));
    EXPECT_TRUE(inset.IsVisible(12, 30));
    EXPECT_FALSE(inset.IsVisible(9, 30));
    EXPECT_FALSE(inset.IsVisible(15, 30));
    // Open figures ignore the inset.
    GraphicsPath open;
    open.AddLine(10, 50, 90, 50);
    open.Widen(&in);
    EXPECT_TRUE(PathIs(open, {{10, 48, 0}, {90, 48, 1}, {90, 52, 1}, {10, 52, 0x81}}));

    // Round joins bend through Beziers, bevels cut straight, sharp miters fall back to bevels.
    const PointF corner[3] = {PointF(0, 0), PointF(50, 0), PointF(50, 50)};
    struct Join {
        LineJoin join;
        bool curves;
        REAL right;  // how far right of the corner the outline reaches
    } joins[] = {{LineJoinRound, true, 55}, {LineJoinBevel, false, 55}, {LineJoinMiter, false, 55}};
    for (const Join& j : joins) {
        GraphicsPath p;
        p.AddLines(corner, 3);
        Pen w(Color(255, 0, 0, 0), 10);
        w.SetLineJoin(j.join);
        p.Widen(&w);
        bool curves = false;
        for (BYTE t : p.Types()) curves |= (t & PathPointTypePathTypeMask) == PathPointTypeBezier;
        EXPECT_EQ(j.curves, curves) << j.join;
        p.GetBounds(&b);
        EXPECT_NEAR(j.right, b.X + b.Width, 1e-3) << j.join;
        // The outer corner: the miter reaches it, the others cut it off.
        EXPECT_EQ(j.join == LineJoinMiter, p.IsVisible(54.5f, -4.5f) != FALSE) << j.join;
    }
}

TEST(Stroke, DrawingWithPensQtCannotStrokeFillsTheOutline)
{
    EnsureGuiApp();
    Pen plain(Color(255, 0, 0, 0), 4);
    EXPECT_TRUE(stroke::QtStrokesAlike(plain));
    Pen mixed(Color(255, 0, 0, 0), 4);
    mixed.SetEndCap(LineCapTriangle);
    EXPECT_FALSE(stroke::QtStrokesAlike(mixed));

    // Flat start, square end: ink from x = 10 to 22 on the line's row, nothing before 10.
    Canvas c(40, 20);
    Graphics g(c.dc);
    Pen pen(Color(255, 0, 0, 0), 4);
    pen.SetEndCap(LineCapSquare);
    ASSERT_EQ(Ok, g.DrawLine(&pen, 10.0f, 10.0f, 20.0f, 10.0f));
    EXPECT_TRUE(c.IsWhite(9, 10));
    EXPECT_TRUE(c.IsInked(11, 10));
    EXPECT_TRUE(c.IsInked(21, 10));
    EXPECT_TRUE(c.IsWhite(23, 10));

    // An inset pen keeps its ink inside the rectangle.
    Canvas d(60, 60);
    Graphics h(d.dc);
    Pen in(Color(255, 0, 0, 0), 4);
    in.SetAlignment(PenAlignmentInset);
    h.DrawRectangle(&in, 10, 10, 40, 40);
    EXPECT_TRUE(d.IsWhite(9, 30));
    EXPECT_TRUE(d.IsInked(11, 30));
    EXPECT_TRUE(d.IsWhite(16, 30));
    EXPECT_TRUE(d.IsInked(48, 30));
}

}  // namespace test_platform_gdiplus_stroke
