// Fills hold the platform's behaviour: the right and bottom edges are excluded, a reversed
// rectangle fills nothing, the clip region limits, the null brush paints nothing, filled
// pixels get alpha 255, and FrameRect draws a one-pixel border inside the rectangle.
#include <gtest/gtest.h>

#include "platform/gdi/brush.h"
#include "platform/gdi/clip.h"
#include "platform/gdi/fill.h"
#include "platform/gdi/region.h"
#include "support.h"

namespace test_platform_gdi_fill {

// Draws with the fill calls on small memory surfaces and compares the resulting pixels with exact
// ARGB values. Rectangles come first, then the frame, then regions painted through both an
// explicit and a selected brush. A recording context stands in for the surface once, so the call
// itself can be inspected.
TEST(Fill, FillRectEdgesAlphaAndClip)
{
    MemDC m(10, 10);
    HBRUSH green = CreateSolidBrush(RGB(0, 200, 0));
    RECT r{2, 3, 6, 8};
    EXPECT_EQ(1, FillRect(m, &r, green));
    EXPECT_TRUE(m.OnlyInside(r, 0xFF00C800u));

    m.Fill(0);
    RECT reversed{6, 8, 2, 3};
    EXPECT_EQ(1, FillRect(m, &reversed, green));
    EXPECT_TRUE(m.OnlyInside(RECT{0, 0, 0, 0}, 0xFF00C800u));

    IntersectClipRect(m, 4, 0, 100, 5);
    RECT all{0, 0, 10, 10};
    FillRect(m, &all, green);
    // The clip's right edge of 100 ends at the surface: x 4 to 9, y 0 to 4 are filled.
    EXPECT_TRUE(m.OnlyInside(RECT{4, 0, 10, 5}, 0xFF00C800u));

    m.Fill(0x12345678u);
    FillRect(m, &all, static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)));
    // The clip is still set, so the probe must lie inside it; (5, 2) does, and its unchanged value
    // is due to the brush.
    EXPECT_EQ(0x12345678u, m.At(5, 2));
    EXPECT_EQ(0, FillRect(m, &all, nullptr));
    EXPECT_EQ(0, FillRect(nullptr, &all, green));
    DeleteObject(green);
}

TEST(Fill, FrameRect)
{
    MemDC m(8, 8);
    RECT r{1, 1, 6, 5};
    EXPECT_EQ(1, FrameRect(m, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // Excluded edges 6 and 5 put the last border column at 5 and the last row at 4.
            const bool border = (x == 1 || x == 5) && y >= 1 && y <= 4;
            const bool edge = (y == 1 || y == 4) && x >= 1 && x <= 5;
            EXPECT_EQ(border || edge ? 0xFFFFFFFFu : 0u, m.At(x, y)) << x << "," << y;
        }
}

TEST(Fill, RecordingContextKeepsTheCalls)
{
    CallLog log;
    HDC dc = gdi::CreateRecordingDC(&log);
    SetViewportOrgEx(dc, 10, 0, nullptr);
    RECT r{1, 2, 3, 4};
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ASSERT_EQ(1u, log.calls.size());
    EXPECT_EQ("FillRect", log.calls[0].op);
    // The viewport origin is already applied: x 1 and 3 become 11 and 13, y stays 2 and 4.
    EXPECT_EQ((std::vector<long>{11, 2, 13, 4, 0}), log.calls[0].args);
    DeleteDC(dc);
}

TEST(Fill, RegionsFilledPaintedInvertedAndFramed)
{
    MemDC m(20, 20);
    m.Fill(0xFFFFFFFFu);
    HRGN rgn = CreateRectRgn(2, 2, 10, 10);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    ASSERT_TRUE(FillRgn(m, rgn, red));
    EXPECT_TRUE(m.OnlyInside(RECT{2, 2, 10, 10}, 0xFFFF0000u));
    ASSERT_TRUE(InvertRgn(m, rgn));
    // Only the colour bits flip, FF0000 to 00FFFF; alpha stays 255.
    EXPECT_TRUE(m.OnlyInside(RECT{2, 2, 10, 10}, 0xFF00FFFFu));

    m.Fill(0xFFFFFFFFu);
    // Width 2 applies to the vertical sides, columns 2 and 3, and height 1 to the horizontal ones,
    // row 2 at the top.
    ASSERT_TRUE(FrameRgn(m, rgn, red, 2, 1));
    EXPECT_EQ(0xFFFF0000u, m.At(2, 5));
    EXPECT_EQ(0xFFFF0000u, m.At(3, 5));
    EXPECT_EQ(0xFFFFFFFFu, m.At(4, 5));
    EXPECT_EQ(0xFFFF0000u, m.At(5, 2));
    EXPECT_EQ(0xFFFFFFFFu, m.At(5, 3));

    // PaintRgn: the selected brush and the drawing mode.
    m.Fill(0xFFFFFFFFu);
    HGDIOBJ old = SelectObject(m, red);
    SetROP2(m, R2_XORPEN);
    PaintRgn(m, rgn);
    // Red XOR white is FF0000 ^ FFFFFF = 00FFFF, with alpha kept at 255.
    EXPECT_EQ(0xFF00FFFFu, m.At(5, 5));
    // The brush must leave the context first, as a selected object is not deleted.
    SelectObject(m, old);
    DeleteObject(red);
    DeleteObject(rgn);
}

}  // namespace test_platform_gdi_fill
