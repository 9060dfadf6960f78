// Pens hold the platform's behaviour: the stock pens, and pens described by GetObject.
#include <gtest/gtest.h>

#include "platform/gdi/pen.h"

namespace test_platform_gdi_pen {

// Reads pens back through GetObject into one LOGPEN, which each call overwrites, first for the
// stock pens and then for a created one whose description is used to make another.
TEST(Pen, StockAndCreatedPens)
{
    LOGPEN log;
    ASSERT_EQ(static_cast<int>(sizeof log), GetObject(GetStockObject(BLACK_PEN), sizeof log, &log));
    EXPECT_EQ(static_cast<UINT>(PS_SOLID), log.lopnStyle);
    EXPECT_EQ(RGB(0, 0, 0), log.lopnColor);
    EXPECT_EQ(1, log.lopnWidth.x);
    ASSERT_TRUE(GetObject(GetStockObject(WHITE_PEN), sizeof log, &log));
    EXPECT_EQ(RGB(255, 255, 255), log.lopnColor);
    ASSERT_TRUE(GetObject(GetStockObject(NULL_PEN), sizeof log, &log));
    EXPECT_EQ(static_cast<UINT>(PS_NULL), log.lopnStyle);
    // Deleting a stock pen reports success but leaves it usable, as the type check shows.
    EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_PEN)));
    EXPECT_EQ(OBJ_PEN, static_cast<int>(GetObjectType(GetStockObject(BLACK_PEN))));

    HPEN dash = CreatePen(PS_DASH, 3, RGB(9, 8, 7));
    // The dash style is kept as given at width 3, although such a pen draws solid.
    ASSERT_TRUE(GetObject(dash, sizeof log, &log));
    EXPECT_EQ(static_cast<UINT>(PS_DASH), log.lopnStyle);
    EXPECT_EQ(3, log.lopnWidth.x);
    EXPECT_EQ(RGB(9, 8, 7), log.lopnColor);
    HPEN copy = CreatePenIndirect(&log);
    EXPECT_NE(nullptr, copy);
    DeleteObject(copy);
    DeleteObject(dash);
    // An unknown style gives no pen.
    EXPECT_EQ(nullptr, CreatePen(42, 1, 0));
}

}  // namespace test_platform_gdi_pen
