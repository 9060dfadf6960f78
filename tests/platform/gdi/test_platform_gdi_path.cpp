// Paths: between BeginPath and EndPath drawing calls add figures instead of drawing; the
// ended path becomes a region (by the polygon fill mode), the clip, or is stroked, filled
// or widened with the selected pen; text adds its glyph outlines; using a path ends it.
#include <gtest/gtest.h>

#include "platform/gdi/brush.h"
#include "platform/gdi/clip.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/fill.h"
#include "platform/gdi/font.h"
#include "platform/gdi/line.h"
#include "platform/gdi/path.h"
#include "platform/gdi/pen.h"
#include "platform/gdi/region.h"
#include "platform/gdi/shape.h"
#include "platform/gdi/text.h"
#include "support.h"

namespace test_platform_gdi_path {

constexpr uint32_t kWhite = 0xFFFFFFFFu;

TEST(Paths, ShapesInAPathMakeItsRegion)
{
    MemDC m(50, 50);
    m.Fill(kWhite);
    EXPECT_EQ(nullptr, PathToRegion(m));  // no path yet
    ASSERT_TRUE(BeginPath(m));
    Rectangle(m, 10, 10, 20, 20);
    EXPECT_EQ(kWhite, m.At(10, 10));  // nothing drawn
    ASSERT_TRUE(EndPath(m));
    HRGN rgn = PathToRegion(m);
    ASSERT_NE(nullptr, rgn);
    RECT box;
    GetRgnBox(rgn, &box);
    // The rectangle's figure runs through its edge pixels 10..19; its region leaves out
    // the right and bottom ones, as the interior of a polygon does.
    EXPECT_EQ(10, box.left);
    EXPECT_EQ(10, box.top);
    EXPECT_EQ(19, box.right);
    EXPECT_EQ(19, box.bottom);
    DeleteObject(rgn);
    EXPECT_EQ(nullptr, PathToRegion(m));  // used up

    // Lines make figures too; the fill mode decides overlaps.
    BeginPath(m);
    MoveToEx(m, 0, 0, nullptr);
    LineTo(m, 30, 0);
    LineTo(m, 30, 30);
    LineTo(m, 0, 30);
    CloseFigure(m);
    Ellipse(m, 10, 10, 21, 21);
    EndPath(m);
    HRGN ring = PathToRegion(m);
    EXPECT_TRUE(PtInRegion(ring, 5, 5));
    EXPECT_FALSE(PtInRegion(ring, 15, 15));  // ALTERNATE: the ellipse is a hole
    DeleteObject(ring);
}

TEST(Paths, WidenStrokeFillAndClip)
{
    MemDC m(60, 60);
    m.Fill(kWhite);
    HPEN pen = CreatePen(PS_SOLID, 5, RGB(255, 0, 0));
    SelectObject(m, pen);
    BeginPath(m);
    MoveToEx(m, 10, 30, nullptr);
    LineTo(m, 50, 30);
    EndPath(m);
    ASSERT_TRUE(WidenPath(m));
    HRGN wide = PathToRegion(m);
    RECT box;
    GetRgnBox(wide, &box);
    EXPECT_LE(box.top, 28);
    EXPECT_GE(box.bottom, 32);
    EXPECT_LE(box.left, 9);
    EXPECT_TRUE(PtInRegion(wide, 30, 29));
    EXPECT_FALSE(PtInRegion(wide, 30, 25));
    DeleteObject(wide);

    BeginPath(m);
    MoveToEx(m, 10, 10, nullptr);
    LineTo(m, 40, 10);
    EndPath(m);
    ASSERT_TRUE(StrokePath(m));
    EXPECT_EQ(0xFFFF0000u, m.At(25, 10));
    EXPECT_FALSE(StrokePath(m));

    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    SelectObject(m, blue);
    BeginPath(m);
    Rectangle(m, 40, 40, 50, 50);
    EndPath(m);
    ASSERT_TRUE(FillPath(m));
    EXPECT_EQ(0xFF0000FFu, m.At(45, 45));

    // As the clip.
    m.Fill(kWhite);
    BeginPath(m);
    Ellipse(m, 0, 0, 20, 20);
    EndPath(m);
    ASSERT_TRUE(SelectClipPath(m, RGN_COPY));
    RECT all{0, 0, 60, 60};
    FillRect(m, &all, blue);
    EXPECT_EQ(0xFF0000FFu, m.At(10, 10));
    EXPECT_EQ(kWhite, m.At(1, 1));
    EXPECT_EQ(kWhite, m.At(30, 30));
    SelectObject(m, GetStockObject(BLACK_PEN));
    SelectObject(m, GetStockObject(WHITE_BRUSH));
    DeleteObject(pen);
    DeleteObject(blue);
}

TEST(Paths, TextAddsItsGlyphOutlines)
{
    EnsureGuiApp();
    MemDC m(200, 60);
    m.Fill(kWhite);
    HFONT font = CreateFont(-30, 0, 0, 0, FW_BOLD, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "宋体");
    HGDIOBJ old = SelectObject(m, font);
    SetBkMode(m, TRANSPARENT);
    BeginPath(m);
    RECT r{10, 10, 190, 50};
    DrawText(m, "标签", -1, &r, DT_SINGLELINE | DT_NOPREFIX);
    EndPath(m);
    EXPECT_EQ(kWhite, m.At(25, 25));  // nothing drawn
    HRGN glyphs = PathToRegion(m);
    ASSERT_NE(nullptr, glyphs);
    RECT box;
    ASSERT_NE(NULLREGION, GetRgnBox(glyphs, &box));
    EXPECT_GE(box.left, 10);
    EXPECT_LE(box.right, 10 + 70);
    EXPECT_GE(box.top, 10);
    EXPECT_LE(box.bottom, 50);
    EXPECT_GT(box.right - box.left, 40);

    // Widened with the default one-pixel pen, the outline region holds the glyphs' own.
    SelectObject(m, GetStockObject(BLACK_PEN));
    BeginPath(m);
    DrawText(m, "标签", -1, &r, DT_SINGLELINE | DT_NOPREFIX);
    EndPath(m);
    ASSERT_TRUE(WidenPath(m));
    HRGN outline = PathToRegion(m);
    RECT obox;
    GetRgnBox(outline, &obox);
    EXPECT_LE(obox.left, box.left);
    EXPECT_GE(obox.right, box.right);
    DeleteObject(outline);
    DeleteObject(glyphs);
    SelectObject(m, old);
    DeleteObject(font);
}

TEST(Paths, GetPathGivesPointsAndTypes)
{
    MemDC m(10, 10);
    SetViewportOrgEx(m, 5, 5, nullptr);
    BeginPath(m);
    MoveToEx(m, 1, 1, nullptr);
    LineTo(m, 4, 1);
    LineTo(m, 4, 4);
    CloseFigure(m);
    EndPath(m);
    const int n = GetPath(m, nullptr, nullptr, 0);
    ASSERT_GE(n, 3);
    std::vector<POINT> pts(static_cast<size_t>(n));
    std::vector<BYTE> types(static_cast<size_t>(n));
    ASSERT_EQ(n, GetPath(m, pts.data(), types.data(), n));
    EXPECT_EQ(PT_MOVETO, types[0]);
    EXPECT_EQ(1, pts[0].x);  // logical coordinates
    EXPECT_EQ(PT_LINETO, types[1]);
    EXPECT_EQ(4, pts[1].x);
    EXPECT_EQ(PT_LINETO | PT_CLOSEFIGURE, types[static_cast<size_t>(n - 1)]);
    EXPECT_FALSE(EndPath(m));
    EXPECT_TRUE(AbortPath(m));
    EXPECT_EQ(-1, GetPath(m, nullptr, nullptr, 0));
}

}  // namespace test_platform_gdi_path
