// Brushes hold the platform's behaviour: the stock brushes' colours, solid and null brushes
// described by GetObject, stock brushes surviving DeleteObject.
#include <gtest/gtest.h>

#include "platform/gdi/brush.h"

namespace test_platform_gdi_brush {

// Asks the GDI calls for brushes and reads each one back through GetObject, so a handle is judged
// by the description it reports. Stock brushes come from a table of expected styles and colours,
// while created ones are followed from creation to deletion.
TEST(Brush, StockBrushes)
{
    const struct {
        int index;
        UINT style;
        COLORREF color;
    } stock[] = {
        {WHITE_BRUSH, BS_SOLID, RGB(255, 255, 255)}, {LTGRAY_BRUSH, BS_SOLID, RGB(192, 192, 192)},
        {GRAY_BRUSH, BS_SOLID, RGB(128, 128, 128)},  {DKGRAY_BRUSH, BS_SOLID, RGB(64, 64, 64)},
        {BLACK_BRUSH, BS_SOLID, RGB(0, 0, 0)},       {NULL_BRUSH, BS_NULL, 0},
    };
    for (const auto& s : stock) {
        HGDIOBJ b = GetStockObject(s.index);
        ASSERT_NE(nullptr, b) << s.index;
        EXPECT_EQ(b, GetStockObject(s.index));
        LOGBRUSH log;
        ASSERT_EQ(static_cast<int>(sizeof log), GetObject(b, sizeof log, &log));
        EXPECT_EQ(s.style, log.lbStyle) << s.index;
        // The null brush's colour is left unchecked, since only its style matters.
        if (s.style == BS_SOLID) {
            EXPECT_EQ(s.color, log.lbColor) << s.index;
        }
        // Success here frees nothing: the next line still finds a brush behind the handle.
        EXPECT_TRUE(DeleteObject(b));
        EXPECT_EQ(OBJ_BRUSH, static_cast<int>(GetObjectType(b)));
    }
}

TEST(Brush, CreatedBrushes)
{
    HBRUSH solid = CreateSolidBrush(RGB(1, 2, 3));
    LOGBRUSH log;
    ASSERT_EQ(static_cast<int>(sizeof log), GetObject(solid, sizeof log, &log));
    EXPECT_EQ(static_cast<UINT>(BS_SOLID), log.lbStyle);
    EXPECT_EQ(RGB(1, 2, 3), log.lbColor);
    // COLORREF keeps red in the low byte, so RGB(1, 2, 3) is 0x00030201; the pixel has red above
    // blue and alpha 255.
    EXPECT_EQ(0xFF010203u, gdi::BrushOf(solid)->SolidPixel());
    // A buffer one byte short gets 0, not a partial copy.
    EXPECT_EQ(0, GetObject(solid, sizeof log - 1, &log));
    EXPECT_TRUE(DeleteObject(solid));
    EXPECT_EQ(0u, GetObjectType(solid));

    LOGBRUSH hollow{BS_HOLLOW, 0, 0};
    HBRUSH h = CreateBrushIndirect(&hollow);
    ASSERT_NE(nullptr, h);
    EXPECT_TRUE(gdi::BrushOf(h)->IsNull());
    DeleteObject(h);
    EXPECT_EQ(nullptr, CreateBrushIndirect(nullptr));
}

}  // namespace test_platform_gdi_brush
