// System colours hold the classic desktop scheme, and a brush handle of value COLOR_xxx + 1
// paints that colour.
#include <gtest/gtest.h>

#include "platform/gdi/brush.h"
#include "platform/gdi/fill.h"
#include "platform/gdi/syscolor.h"
#include "support.h"

namespace test_platform_gdi_syscolor {

TEST(SysColor, ClassicScheme)
{
    EXPECT_EQ(RGB(212, 208, 200), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(RGB(10, 36, 106), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(RGB(255, 255, 255), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(RGB(0, 0, 0), GetSysColor(COLOR_WINDOWTEXT));
    EXPECT_EQ(RGB(128, 128, 128), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(RGB(255, 255, 255), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(RGB(255, 255, 255), GetSysColor(COLOR_HIGHLIGHTTEXT));
    // Indexes below and above the table both read as 0, which is also the black of
    // COLOR_WINDOWTEXT, so the value alone can't signal a bad index.
    EXPECT_EQ(0u, GetSysColor(-1));
    EXPECT_EQ(0u, GetSysColor(99));
}

TEST(SysColor, BrushesAndColourHandles)
{
    HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
    LOGBRUSH log;
    // Asserted, since log holds nothing readable unless GetObject fills it.
    ASSERT_TRUE(GetObject(face, sizeof log, &log));
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), log.lbColor);
    EXPECT_TRUE(DeleteObject(face));
    // 25 is a gap in the COLOR_xxx numbering and 40 lies past its end; neither gets a brush.
    EXPECT_EQ(nullptr, GetSysColorBrush(25));
    EXPECT_EQ(nullptr, GetSysColorBrush(40));

    MemDC m(3, 3);
    RECT all{0, 0, 3, 3};
    // The + 1 keeps colour index 0 from becoming a null handle.
    ASSERT_TRUE(FillRect(m, &all, reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_HIGHLIGHT + 1))));
    // RGB(10, 36, 106) is 0A, 24, 6A in hex, stored as ARGB with alpha 255; (2, 2) is the last
    // pixel inside the exclusive right and bottom of 3.
    EXPECT_EQ(0xFF0A246Au, m.At(2, 2));
    EXPECT_EQ(OBJ_BRUSH, static_cast<int>(GetObjectType(reinterpret_cast<HGDIOBJ>(COLOR_WINDOW + 1))));
}

}  // namespace test_platform_gdi_syscolor
