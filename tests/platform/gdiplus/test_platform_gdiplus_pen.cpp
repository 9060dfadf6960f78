// Pens: dash on and off lengths scale with the width as in GDI+, styles outside 0..4 are
// refused, thin pens still draw a pixel, custom end caps are scaled by the width.
#include <gtest/gtest.h>

#include "tests/platform/gdiplus/support.h"

namespace test_platform_gdiplus_pen {

using namespace Gdiplus;

class Pens : public ::testing::Test {
protected:
    void SetUp() override { EnsureGuiApp(); }
};

// Lengths of the inked and white runs along a row, in order, from x0 to x1.
std::vector<int> Runs(const Canvas& c, int y, int x0, int x1)
{
    std::vector<int> runs;
    bool inked = c.IsInked(x0, y);
    int length = 0;
    for (int x = x0; x < x1; ++x) {
        if (c.IsInked(x, y) == inked) {
            ++length;
        } else {
            runs.push_back(inked ? length : -length);
            inked = !inked;
            length = 1;
        }
    }
    runs.push_back(inked ? length : -length);
    return runs;
}

TEST_F(Pens, DashLengthsScaleWithTheWidth)
{
    struct Case {
        DashStyle style;
        std::vector<int> unit;  // on as positive, off as negative, in widths
    } cases[] = {
        {DashStyleDash, {3, -1}},
        {DashStyleDot, {1, -1}},
        {DashStyleDashDot, {3, -1, 1, -1}},
        {DashStyleDashDotDot, {3, -1, 1, -1, 1, -1}},
    };
    for (const Case& k : cases) {
        for (int width : {1, 2, 3}) {
            Canvas c(200, 20);
            Graphics g(c.dc);
            Pen pen(Color(255, 0, 0, 0), static_cast<REAL>(width));
            pen.SetDashStyle(k.style);
            // Centres at integers: a line from x = -0.5 starts its first dash on pixel 0.
            const REAL y = width % 2 ? 10.0f : 10.5f;
            g.DrawLine(&pen, -0.5f, y, 199.5f, y);
            const std::vector<int> runs = Runs(c, 10, 0, 200);
            ASSERT_GT(runs.size(), k.unit.size() * 2) << k.style << " width " << width;
            // The whole patterns (the last run may be cut by the line's end).
            for (size_t i = 0; i + 1 < runs.size(); ++i)
                EXPECT_EQ(k.unit[i % k.unit.size()] * width, runs[i]) << "style " << k.style << " width " << width << " run " << i;
        }
    }
}

TEST_F(Pens, DashStylesOutsideTheRangeAreRefused)
{
    Pen pen(Color(255, 0, 0, 0), 1);
    EXPECT_EQ(Ok, pen.SetDashStyle(DashStyleDot));
    EXPECT_EQ(InvalidParameter, pen.SetDashStyle(static_cast<DashStyle>(7)));
    EXPECT_EQ(DashStyleDot, pen.GetDashStyle());
    EXPECT_EQ(InvalidParameter, pen.SetDashStyle(DashStyleCustom));  // no pattern given
    const REAL pattern[] = {2, 1, 1};
    EXPECT_EQ(Ok, pen.SetDashPattern(pattern, 3));
    EXPECT_EQ(DashStyleCustom, pen.GetDashStyle());
    EXPECT_EQ(3, pen.GetDashPatternCount());
}

TEST_F(Pens, ThinPensStillDrawOnePixel)
{
    for (REAL width : {0.0f, 0.2f, 0.5f}) {
        Canvas c(40, 20);
        Graphics g(c.dc);
        Pen pen(Color(255, 0, 0, 0), width);
        g.DrawLine(&pen, 0.0f, 10.0f, 40.0f, 10.0f);
        EXPECT_EQ(40, c.InkedInRow(10)) << width;
        EXPECT_EQ(0, c.InkedInRow(9)) << width;
        EXPECT_EQ(0, c.InkedInRow(11)) << width;
    }
    // Under a scale the width is in world units: 0.5 at scale 4 is two pixels.
    Canvas c(40, 40);
    Graphics g(c.dc);
    g.ScaleTransform(4, 4);
    Pen pen(Color(255, 0, 0, 0), 0.5f);
    g.DrawLine(&pen, 0.0f, 2.625f, 10.0f, 2.625f);
    EXPECT_EQ(2, static_cast<int>(c.IsInked(20, 10)) + static_cast<int>(c.IsInked(20, 11)));
}

TEST_F(Pens, CustomEndCapIsScaledByTheWidth)
{
    // The arrow head of the field pictures: strokes (-W, -2W) -> (0, 0) -> (W, -2W) in cap
    // units, so with width W = 2 the head is 8 pixels long and 8 wide.
    const REAL w = 2;
    GraphicsPath stroke;
    const PointF head[3] = {PointF(-w, -2 * w), PointF(0, 0), PointF(w, -2 * w)};
    stroke.AddLines(head, 3);
    CustomLineCap cap(nullptr, &stroke, LineCapFlat, 0);
    Pen pen(Color(255, 0, 0, 0), w);
    pen.SetCustomEndCap(&cap);
    EXPECT_EQ(LineCapCustom, pen.GetEndCap());

    Canvas c(60, 100);
    Graphics g(c.dc);
    g.DrawLine(&pen, 30, 90, 30, 20);  // pointing up, head at (30, 20)
    // The strokes meet in a mitred tip a little beyond the end point.
    const RECT box = c.InkBox();
    EXPECT_LE(box.top, 20);
    EXPECT_GE(box.top, 17);
    EXPECT_NEAR(30 - 4, box.left, 1);
    EXPECT_NEAR(30 + 4, box.right, 1);
    // The head's strokes reach 8 pixels back from the tip, 4 to each side.
    EXPECT_TRUE(c.IsInked(28, 24));
    EXPECT_TRUE(c.IsInked(32, 24));
    EXPECT_TRUE(c.IsWhite(27, 24 + 8));
    EXPECT_TRUE(c.IsWhite(26, 40));
}

TEST_F(Pens, DashPatternGetterWantsTheExactCount)
{
    struct Case {
        DashStyle style;
        INT count;
        Status status;
        std::vector<REAL> pattern;
    } cases[] = {
        {DashStyleDash, 2, Ok, {3, 1}},
        {DashStyleDash, 1, InvalidParameter, {}},
        {DashStyleDash, 3, InvalidParameter, {}},
        {DashStyleDashDotDot, 6, Ok, {3, 1, 1, 1, 1, 1}},
        {DashStyleDashDotDot, 4, InvalidParameter, {}},
        {DashStyleSolid, 0, Ok, {}},
        {DashStyleSolid, 1, InvalidParameter, {}},
    };
    for (const Case& k : cases) {
        Pen pen(Color(255, 0, 0, 0), 2);
        pen.SetDashStyle(k.style);
        REAL buffer[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
        EXPECT_EQ(k.status, pen.GetDashPattern(buffer, k.count)) << k.style << " count " << k.count;
        for (size_t i = 0; i < k.pattern.size(); ++i) EXPECT_FLOAT_EQ(k.pattern[i], buffer[i]);
        if (k.status != Ok) {
            EXPECT_FLOAT_EQ(-1, buffer[0]);  // untouched
        }
    }
}

TEST_F(Pens, DashesOfThinPensAreCountedInWholeUnits)
{
    // Width 0.5 under a scale of 4: dashes of 3 world units on and 1 off (12 and 4 pixels),
    // not 3 and 1 half-widths; and 0.2 (0.8 pixels, drawn a pixel wide) the same.
    for (REAL width : {0.5f, 0.2f}) {
        Canvas c(200, 20);
        Graphics g(c.dc);
        g.ScaleTransform(4, 4);
        Pen pen(Color(255, 0, 0, 0), width);
        pen.SetDashStyle(DashStyleDash);
        g.DrawLine(&pen, -0.125f, 2.5f, 49.875f, 2.5f);
        const std::vector<int> runs = Runs(c, 10, 0, 200);
        ASSERT_GT(runs.size(), 4u) << width;
        for (size_t i = 0; i + 1 < runs.size(); ++i) EXPECT_EQ(i % 2 ? -4 : 12, runs[i]) << width << " run " << i;
    }
}

// A long head reaches clear pixels beyond an opaque band the line runs in: black ink on
// clear pixels is black of some opacity there, on both surfaces, as it would be with no band.
TEST_F(Pens, CustomCapsOnClearPixelsKeepTheirColour)
{
    const REAL w = 3;
    GraphicsPath stroke;
    const PointF head[3] = {PointF(-w, 0), PointF(0, 5 * w), PointF(w, 0)};
    stroke.AddLines(head, 3);
    CustomLineCap cap(nullptr, &stroke, LineCapFlat, 0);
    for (bool bottomUp : {false, true}) {
        for (bool atStart : {false, true}) {
            Canvas c(60, 100, bottomUp);
            // Clear white above row 40, opaque white below.
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 60; ++x) c.Set(x, y, 0x00FFFFFFu);
            Graphics g(c.dc);
            g.SetSmoothingMode(SmoothingModeAntiAlias);
            Pen pen(Color(255, 0, 0, 0), w);
            pen.SetLineJoin(LineJoinRound);
            if (atStart)
                pen.SetCustomStartCap(&cap);
            else
                pen.SetCustomEndCap(&cap);
            // Along the band, then turning up: the line stays in the opaque rows, its head
            // reaches 15 pixels beyond its end at (30.3, 50), into the clear ones.
            const PointF line[3] = {PointF(5, 90), PointF(30.3f, 90), PointF(30.3f, 50)};
            GraphicsPath path;
            path.AddLines(line, 3);
            if (atStart) path.Reverse();
            g.DrawPath(&pen, &path);
            int inked = 0, partial = 0;
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 60; ++x) {
                    const uint32_t p = c.At(x, y);
                    if (p >> 24 == 0) continue;
                    ++inked;
                    partial += p >> 24 < 255;
                    EXPECT_EQ(0u, p & 0xFFFFFFu) << "bottom-up " << bottomUp << " start " << atStart << " at " << x
                                                 << "," << y << " " << std::hex << p;
                }
            EXPECT_GT(inked, 6) << "bottom-up " << bottomUp << " start " << atStart;
            EXPECT_GT(partial, 2) << "bottom-up " << bottomUp << " start " << atStart;
        }
    }
}

}  // namespace test_platform_gdiplus_pen
