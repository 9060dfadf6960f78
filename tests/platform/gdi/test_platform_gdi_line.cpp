// Lines: LineTo leaves out its end pixel and moves the current position; thin styled pens
// draw GDI's on/off runs with the gaps in the background colour only when OPAQUE; wide pens
// have round ends; the drawing mode combines the pen with what is there (XOR twice
// restores); each call is recorded in device coordinates.
#include <gtest/gtest.h>

#include "platform/gdi/dcobj.h"
#include "platform/gdi/line.h"
#include "platform/gdi/pen.h"
#include "support.h"

namespace test_platform_gdi_line {

// Checks line drawing pixel by pixel: the tests select a pen into a small white board, set the
// start with MoveToEx, draw with LineTo or Polyline and read pixels back as 0xAARRGGBB values. The
// Bezier test draws into a recording DC instead and reads the logged calls. A pen has to leave the
// DC before it is deleted, so the old or a stock pen is selected first.
constexpr uint32_t kWhite = 0xFFFFFFFFu;
// A COLORREF keeps red in its low byte, so RGB(255, 0, 0) is 0x000000FF, while a surface pixel has
// red in bits 16 to 23 below an opaque alpha.
constexpr uint32_t kRed = 0xFFFF0000u;

struct Board : MemDC {
    Board(int w, int h) : MemDC(w, h) { Fill(kWhite); }
    int Count(uint32_t v) const
    {
        int n = 0;
        for (int y = 0; y < Surface().Height(); ++y)
            for (int x = 0; x < Surface().Width(); ++x) n += At(x, y) == v ? 1 : 0;
        return n;
    }
};

TEST(Lines, LineToLeavesOutTheEndPixelAndMovesTheCurrentPosition)
{
    struct Case {
        // The expected count is the larger of the two distances: (2,2) to (12,12) steps 10 times
        // and lights one pixel per step, and a line of no length lights none.
        int x0, y0, x1, y1, pixels;
    } cases[] = {{2, 5, 12, 5, 10}, {5, 2, 5, 12, 10}, {2, 2, 12, 12, 10}, {12, 12, 2, 2, 10}, {3, 3, 3, 3, 0}};
    for (const Case& k : cases) {
        Board b(20, 20);
        HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
        HGDIOBJ old = SelectObject(b, red);
        // Starts at -1 so that the 0 checked below proves MoveToEx wrote the fresh DC's position
        // into it.
        POINT previous{-1, -1};
        MoveToEx(b, k.x0, k.y0, &previous);
        EXPECT_EQ(0, previous.x);
        ASSERT_TRUE(LineTo(b, k.x1, k.y1));
        EXPECT_EQ(k.pixels, b.Count(kRed)) << k.x0 << "," << k.y0 << " -> " << k.x1 << "," << k.y1;
        // With no length, start and end are the same pixel, which cannot be both red and white.
        if (k.pixels) {
            EXPECT_EQ(kRed, b.At(k.x0, k.y0));
            EXPECT_EQ(kWhite, b.At(k.x1, k.y1));
        }
        POINT cp;
        GetCurrentPositionEx(b, &cp);
        EXPECT_EQ(k.x1, cp.x);
        EXPECT_EQ(k.y1, cp.y);
        SelectObject(b, old);
        DeleteObject(red);
    }
    // A polyline lights every vertex but the last.
    Board b(20, 20);
    // Each leg lights 8 pixels, x 2..9 and then y 2..9, 16 in all; the corner (10,2) is lit as the
    // start of the second leg.
    const POINT pts[] = {{2, 2}, {10, 2}, {10, 10}};
    Polyline(b, pts, 3);  // the default black pen
    EXPECT_EQ(0xFF000000u, b.At(10, 2));
    EXPECT_EQ(0xFF000000u, b.At(10, 9));
    EXPECT_EQ(kWhite, b.At(10, 10));
    EXPECT_EQ(16, b.Count(0xFF000000u));
}

TEST(Lines, StyledPensRunOnAndOffWithGapsInTheBackgroundWhenOpaque)
{
    struct Case {
        int style;
        std::vector<int> runs;  // on positive, off negative
    } cases[] = {
        {PS_DASH, {18, -6}}, {PS_DOT, {3, -3}}, {PS_DASHDOT, {9, -6, 3, -6}}, {PS_DASHDOTDOT, {9, -3, 3, -3, 3, -3}}};
    for (const Case& k : cases) {
        for (int mode : {OPAQUE, TRANSPARENT}) {
            Board b(100, 5);
            HPEN pen = CreatePen(k.style, 1, RGB(255, 0, 0));
            SelectObject(b, pen);
            SetBkColor(b, RGB(0, 0, 255));
            SetBkMode(b, mode);
            MoveToEx(b, 0, 2, nullptr);
            LineTo(b, 100, 2);
            const uint32_t gap = mode == OPAQUE ? 0xFF0000FFu : kWhite;
            int x = 0;
            // The bound is tested only between runs, so the last one may pass 60: dashes end at
            // 18, 24, 42, 48 and 66, still inside the 100 pixel board.
            for (size_t i = 0; x < 60; ++i) {
                const int run = k.runs[i % k.runs.size()];
                for (int n = 0; n < std::abs(run); ++n, ++x) ASSERT_EQ(run > 0 ? kRed : gap, b.At(x, 2)) << k.style << " at " << x;
            }
            SelectObject(b, GetStockObject(BLACK_PEN));
            DeleteObject(pen);
        }
    }
    // Styles need a thin pen: wider ones draw solid.
    Board b(60, 9);
    HPEN wide = CreatePen(PS_DOT, 3, RGB(255, 0, 0));
    SelectObject(b, wide);
    MoveToEx(b, 5, 4, nullptr);
    LineTo(b, 50, 4);
    // A dotted pen would leave gaps of 3 pixels on this row, so one unbroken stretch of red shows
    // the style was dropped.
    for (int x = 6; x < 50; ++x) ASSERT_EQ(kRed, b.At(x, 4)) << x;
    SelectObject(b, GetStockObject(BLACK_PEN));
    DeleteObject(wide);
}

TEST(Lines, WidePensHaveRoundEnds)
{
    Board b(40, 20);
    HPEN pen = CreatePen(PS_SOLID, 7, RGB(255, 0, 0));
    SelectObject(b, pen);
    MoveToEx(b, 10, 10, nullptr);
    LineTo(b, 30, 10);
    EXPECT_EQ(kRed, b.At(20, 7));
    EXPECT_EQ(kRed, b.At(20, 13));
    EXPECT_EQ(kWhite, b.At(20, 5));
    EXPECT_EQ(kRed, b.At(32, 10));   // the cap reaches past the end
    // The cap's radius is 3.5 around (30,10): (32,10) is 2 away, but (32,7) is about 3.6 away and
    // stays white.
    EXPECT_EQ(kWhite, b.At(32, 7));  // but rounded
    SelectObject(b, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
}

TEST(Lines, XorPenTwiceRestores)
{
    Board b(20, 20);
    b.Set(5, 5, 0xFF123456u);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 255, 0));
    SelectObject(b, pen);
    EXPECT_EQ(R2_COPYPEN, SetROP2(b, R2_XORPEN));
    for (int pass = 0; pass < 2; ++pass) {
        // LineTo left the current position at (15,5), so the second pass must go back to cover the
        // same pixels.
        MoveToEx(b, 0, 5, nullptr);
        LineTo(b, 15, 5);
        if (pass == 0) {
            EXPECT_EQ(0xFF0000FFu, b.At(2, 5));  // white ^ yellow
        }
    }
    // 0x123456 becomes 0xEDCB56 after one pass with 0xFFFF00, and the second brings it back.
    EXPECT_EQ(0xFF123456u, b.At(5, 5));
    EXPECT_EQ(kWhite, b.At(2, 5));
    // R2_NOT inverts what is there and ignores the pen's colour, so white turns black.
    SetROP2(b, R2_NOT);
    MoveToEx(b, 0, 6, nullptr);
    LineTo(b, 4, 6);
    EXPECT_EQ(0xFF000000u, b.At(1, 6));
    SelectObject(b, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
}

TEST(Lines, BeziersAndTheRecord)
{
    CallLog log;
    HDC dc = gdi::CreateRecordingDC(&log);
    SetViewportOrgEx(dc, 100, 0, nullptr);
    MoveToEx(dc, 1, 2, nullptr);
    LineTo(dc, 11, 12);
    const POINT bez[] = {{0, 0}, {10, 20}, {30, 20}, {40, 0}};
    PolyBezier(dc, bez, 4);
    // MoveToEx leaves no call of its own; its position appears as the first two numbers of the
    // LineTo.
    ASSERT_EQ(2u, log.calls.size());
    EXPECT_EQ("LineTo", log.calls[0].op);
    EXPECT_EQ((std::vector<long>{101, 2, 111, 12}), log.calls[0].args);
    const gdi::DrawCall& b = log.calls[1];
    EXPECT_EQ("PolyBezier", b.op);
    // More points than the four control points: the record holds the curve itself.
    ASSERT_GT(b.points.size(), 4u);
    EXPECT_EQ(QPointF(100, 0), b.points.front());
    EXPECT_EQ(QPointF(140, 0), b.points.back());
    EXPECT_EQ(0, b.Value("pen.color"));
    const POINT bad[] = {{0, 0}, {1, 1}};
    // A Bezier needs one start point and three more per curve, so two points are refused.
    EXPECT_FALSE(PolyBezier(dc, bad, 2));
    DeleteDC(dc);
}

TEST(Lines, HugeCoordinatesDrawOnlyWhatShows)
{
    // Damaged input may name any coordinate; nothing may step through all of them.
    Board b(20, 20);
    HPEN pen = CreatePen(PS_DOT, 1, RGB(255, 0, 0));
    SelectObject(b, pen);
    MoveToEx(b, -2000000000, 5, nullptr);
    LineTo(b, 2000000000, 5);
    int lit = 0;
    for (int x = 0; x < 20; ++x) lit += b.At(x, 5) == kRed ? 1 : 0;
    // Dots run 3 on and 3 off: 18 of the 20 pixels hold 9 red ones, and the other two add 0 to 2
    // depending on the phase. The line's length, 4000000000, does not fit in a signed 32-bit int.
    EXPECT_GE(lit, 9);
    EXPECT_LE(lit, 11);
    MoveToEx(b, 10, -2000000000, nullptr);
    LineTo(b, 10, 2000000000);
    int column = 0;
    for (int y = 0; y < 20; ++y) column += b.At(10, y) == kRed ? 1 : 0;
    EXPECT_GE(column, 9);
    SelectObject(b, GetStockObject(BLACK_PEN));
    DeleteObject(pen);
    const POINT huge[] = {{-2000000000, -2000000000}, {2000000000, -2000000000}, {0, 2000000000}};
    // Neither segment meets the board, the second being near x = 1000000000 at y = 0; the call
    // only has to return.
    Polyline(b, huge, 3);
}

}  // namespace test_platform_gdi_line
