// Device contexts hold the platform's behaviour: a new memory context holds the default
// bitmap, brush, pen and font; SelectObject gives back what it replaced; a bitmap lives in
// one context at a time and a selected object is not deleted; SaveDC and RestoreDC bring
// back objects, colours, modes, origin and clip.
#include <gtest/gtest.h>

#include "platform/gdi/brush.h"
#include "platform/gdi/clip.h"
#include "platform/gdi/fill.h"
#include "platform/gdi/pen.h"
#include "platform/gdi/region.h"
#include "support.h"

namespace test_platform_gdi_dc {

TEST(DeviceContext, DefaultsOfAMemoryContext)
{
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(nullptr, dc);
    EXPECT_EQ(OBJ_MEMDC, static_cast<int>(GetObjectType(dc)));
    EXPECT_EQ(GetStockObject(WHITE_BRUSH), GetCurrentObject(dc, OBJ_BRUSH));
    EXPECT_EQ(GetStockObject(BLACK_PEN), GetCurrentObject(dc, OBJ_PEN));
    EXPECT_EQ(GetStockObject(SYSTEM_FONT), GetCurrentObject(dc, OBJ_FONT));
    BITMAP bm;
    ASSERT_TRUE(GetObject(GetCurrentObject(dc, OBJ_BITMAP), sizeof bm, &bm));
    EXPECT_EQ(1, bm.bmWidth);
    EXPECT_EQ(1, bm.bmHeight);
    EXPECT_EQ(RGB(0, 0, 0), GetTextColor(dc));
    EXPECT_EQ(RGB(255, 255, 255), GetBkColor(dc));
    EXPECT_EQ(OPAQUE, GetBkMode(dc));
    EXPECT_EQ(R2_COPYPEN, GetROP2(dc));
    EXPECT_EQ(BLACKONWHITE, GetStretchBltMode(dc));
    EXPECT_EQ(static_cast<UINT>(TA_LEFT | TA_TOP), GetTextAlign(dc));
    EXPECT_EQ(96, GetDeviceCaps(dc, LOGPIXELSY));
    EXPECT_EQ(32, GetDeviceCaps(dc, BITSPIXEL));
    EXPECT_FALSE(DeleteObject(dc));  // contexts end with DeleteDC
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_FALSE(DeleteDC(dc));
    EXPECT_EQ(CLR_INVALID, SetTextColor(dc, 0));
}

TEST(DeviceContext, SelectObjectGivesBackThePrevious)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HPEN pen = CreatePen(PS_SOLID, 2, 0);
    EXPECT_EQ(GetStockObject(WHITE_BRUSH), SelectObject(dc, red));
    EXPECT_EQ(GetStockObject(BLACK_PEN), SelectObject(dc, pen));
    // Selected objects are not deleted.
    EXPECT_FALSE(DeleteObject(red));
    EXPECT_FALSE(DeleteObject(pen));
    EXPECT_EQ(red, SelectObject(dc, GetStockObject(BLACK_BRUSH)));
    EXPECT_TRUE(DeleteObject(red));
    EXPECT_EQ(nullptr, SelectObject(dc, red));  // deleted handles are refused
    EXPECT_EQ(nullptr, SelectObject(dc, nullptr));
    EXPECT_EQ(nullptr, SelectObject(nullptr, GetStockObject(BLACK_BRUSH)));
    // Deleting the context lets its objects go.
    DeleteDC(dc);
    EXPECT_TRUE(DeleteObject(pen));
}

TEST(DeviceContext, ABitmapLivesInOneContextAtATime)
{
    HDC a = CreateCompatibleDC(nullptr), b = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateCompatibleBitmap(a, 4, 4);
    HGDIOBJ oldA = SelectObject(a, bmp);
    ASSERT_NE(nullptr, oldA);
    EXPECT_EQ(nullptr, SelectObject(b, bmp));
    EXPECT_FALSE(DeleteObject(bmp));
    EXPECT_EQ(bmp, SelectObject(a, oldA));
    EXPECT_NE(nullptr, SelectObject(b, bmp));
    // The default bitmap may sit in any number of contexts.
    EXPECT_NE(nullptr, SelectObject(a, oldA));
    DeleteDC(b);
    EXPECT_TRUE(DeleteObject(bmp));
    DeleteDC(a);

    // Surface contexts take no bitmap.
    HDC s = gdi::CreateSurfaceDC(gdi::Surface::Create(2, 2, false));
    HBITMAP other = CreateCompatibleBitmap(s, 2, 2);
    EXPECT_EQ(nullptr, SelectObject(s, other));
    EXPECT_EQ(OBJ_DC, static_cast<int>(GetObjectType(s)));
    DeleteDC(s);
    DeleteObject(other);
}

TEST(DeviceContext, SaveAndRestore)
{
    MemDC m(10, 10);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    SetTextColor(m, RGB(1, 2, 3));
    IntersectClipRect(m, 0, 0, 5, 5);
    const int level1 = SaveDC(m);
    EXPECT_EQ(1, level1);

    SelectObject(m, red);
    SetTextColor(m, RGB(9, 9, 9));
    SetBkMode(m, TRANSPARENT);
    SetViewportOrgEx(m, 3, 3, nullptr);
    SelectClipRgn(m, nullptr);
    EXPECT_EQ(2, SaveDC(m));
    SetTextColor(m, RGB(7, 7, 7));

    EXPECT_TRUE(RestoreDC(m, -1));
    EXPECT_EQ(RGB(9, 9, 9), GetTextColor(m));
    EXPECT_EQ(red, GetCurrentObject(m, OBJ_BRUSH));

    EXPECT_TRUE(RestoreDC(m, level1));
    EXPECT_EQ(RGB(1, 2, 3), GetTextColor(m));
    EXPECT_EQ(OPAQUE, GetBkMode(m));
    EXPECT_EQ(GetStockObject(WHITE_BRUSH), GetCurrentObject(m, OBJ_BRUSH));
    POINT org;
    GetViewportOrgEx(m, &org);
    EXPECT_EQ(0, org.x);
    RECT box;
    GetClipBox(m, &box);
    EXPECT_EQ(5, box.right);
    EXPECT_FALSE(RestoreDC(m, -1));  // nothing saved any more
    EXPECT_FALSE(RestoreDC(m, 1));
    // No saved state holds the brush now.
    EXPECT_TRUE(DeleteObject(red));
}

TEST(DeviceContext, SavedStatesHoldTheirObjects)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    SelectObject(dc, red);
    SaveDC(dc);
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    EXPECT_FALSE(DeleteObject(red));  // the saved state still has it
    RestoreDC(dc, -1);
    EXPECT_EQ(red, GetCurrentObject(dc, OBJ_BRUSH));
    DeleteDC(dc);
    EXPECT_TRUE(DeleteObject(red));
}

TEST(DeviceContext, ModeSettersRefuseUnknownValues)
{
    MemDC m(1, 1);
    EXPECT_EQ(0, SetBkMode(m, 3));
    EXPECT_EQ(OPAQUE, SetBkMode(m, TRANSPARENT));
    EXPECT_EQ(0, SetROP2(m, 0));
    EXPECT_EQ(R2_COPYPEN, SetROP2(m, R2_XORPEN));
    EXPECT_EQ(0, SetStretchBltMode(m, 9));
    EXPECT_EQ(BLACKONWHITE, SetStretchBltMode(m, COLORONCOLOR));
    EXPECT_EQ(RGB(255, 255, 255), SetBkColor(m, RGB(1, 1, 1)));
}

TEST(DeviceContext, PainterFollowsOriginClipAndRowOrder)
{
    // What the shape and GDI+ layers build on: a QPainter in logical coordinates that
    // respects the clip, on a bottom-up surface as well.
    MemDC m(10, 10, true);
    SetViewportOrgEx(m, 2, 1, nullptr);
    IntersectClipRect(m, 0, 0, 4, 100);  // device x 2..5
    {
        gdi::DcPainter p(*gdi::DcOf(m));
        ASSERT_TRUE(p.Active());
        p->fillRect(QRect(0, 0, 10, 2), QColor(0, 0, 255));
    }
    EXPECT_TRUE(m.OnlyInside(RECT{2, 1, 6, 3}, 0xFF0000FFu));
    // Line 1 of a bottom-up surface is memory row 8.
    EXPECT_EQ(0xFF0000FFu, static_cast<const uint32_t*>(m.bits)[8 * 10 + 2]);

    HDC none = gdi::CreateRecordingDC(nullptr);
    gdi::DcPainter idle(*gdi::DcOf(none));
    EXPECT_FALSE(idle.Active());
    DeleteDC(none);
}

}  // namespace test_platform_gdi_dc
