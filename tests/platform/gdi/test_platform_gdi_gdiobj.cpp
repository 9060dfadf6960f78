// The object table holds the platform's behaviour: a deleted or made-up handle is refused
// by every call instead of being used, stock objects are never deleted, and GetObject with
// no buffer gives the size of the description.
#include <gtest/gtest.h>

#include "platform/gdi/brush.h"
#include "platform/gdi/region.h"
#include "support.h"

namespace test_platform_gdi_gdiobj {

TEST(GdiObject, DeadAndForeignHandlesAreRefused)
{
    HRGN r = CreateRectRgn(0, 0, 1, 1);
    EXPECT_EQ(OBJ_REGION, static_cast<int>(GetObjectType(r)));
    EXPECT_TRUE(DeleteObject(r));
    EXPECT_FALSE(DeleteObject(r));
    EXPECT_EQ(0u, GetObjectType(r));
    EXPECT_FALSE(PtInRegion(r, 0, 0));

    int notAnObject = 0;
    EXPECT_FALSE(DeleteObject(&notAnObject));
    EXPECT_EQ(0u, GetObjectType(&notAnObject));
    EXPECT_EQ(0, GetObject(&notAnObject, 4, &notAnObject));
    EXPECT_FALSE(DeleteObject(nullptr));

    // A handle of the wrong kind is refused too.
    HBRUSH b = CreateSolidBrush(0);
    EXPECT_EQ(ERROR, OffsetRgn(reinterpret_cast<HRGN>(b), 1, 1));
    EXPECT_EQ(nullptr, gdi::DcOf(reinterpret_cast<HDC>(b)));
    DeleteObject(b);
}

TEST(GdiObject, StockObjects)
{
    const int indexes[] = {WHITE_BRUSH, LTGRAY_BRUSH, GRAY_BRUSH, DKGRAY_BRUSH, BLACK_BRUSH, NULL_BRUSH,
                           WHITE_PEN, BLACK_PEN, NULL_PEN, OEM_FIXED_FONT, ANSI_FIXED_FONT, ANSI_VAR_FONT,
                           SYSTEM_FONT, DEVICE_DEFAULT_FONT, SYSTEM_FIXED_FONT, DEFAULT_GUI_FONT};
    for (int i : indexes) {
        HGDIOBJ o = GetStockObject(i);
        ASSERT_NE(nullptr, o) << i;
        EXPECT_TRUE(DeleteObject(o));
        EXPECT_NE(0u, GetObjectType(o)) << i;
        EXPECT_GT(GetObject(o, 0, nullptr), 0) << i;
    }
    EXPECT_EQ(nullptr, GetStockObject(9));
    EXPECT_EQ(nullptr, GetStockObject(-1));
    EXPECT_EQ(nullptr, GetStockObject(18));
}

}  // namespace test_platform_gdi_gdiobj
