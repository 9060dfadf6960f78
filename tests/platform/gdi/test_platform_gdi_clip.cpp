// The clip region holds the platform's behaviour: SelectClipRgn takes a copy in device
// coordinates, no region removes it, ExtSelectClipRgn combines with the whole surface when
// there is none, the rectangle calls take logical coordinates, GetClipBox reports what
// drawing may touch and GetClipRgn only what the application set.
#include <gtest/gtest.h>

#include "platform/gdi/clip.h"
#include "platform/gdi/region.h"
#include "support.h"

namespace test_platform_gdi_clip {

RECT Box(HDC dc, int* type = nullptr)
{
    RECT r{-1, -1, -1, -1};
    const int t = GetClipBox(dc, &r);
    if (type) *type = t;
    return r;
}

bool Eq(const RECT& a, int l, int t, int r, int b) { return a.left == l && a.top == t && a.right == r && a.bottom == b; }

TEST(Clip, SelectClipRgnTakesACopy)
{
    MemDC m(20, 10);
    int type = 0;
    EXPECT_TRUE(Eq(Box(m, &type), 0, 0, 20, 10));
    EXPECT_EQ(SIMPLEREGION, type);

    HRGN r = CreateRectRgn(2, 3, 30, 8);
    EXPECT_EQ(SIMPLEREGION, SelectClipRgn(m, r));
    SetRectRgn(r, 0, 0, 1, 1);  // later changes to the region do not reach the clip
    EXPECT_TRUE(Eq(Box(m), 2, 3, 20, 8));

    HRGN got = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(1, GetClipRgn(m, got));
    RECT box;
    GetRgnBox(got, &box);
    EXPECT_TRUE(Eq(box, 2, 3, 30, 8));  // as set, not limited to the surface

    EXPECT_EQ(SIMPLEREGION, SelectClipRgn(m, nullptr));
    EXPECT_TRUE(Eq(Box(m), 0, 0, 20, 10));
    SetRectRgn(got, 1, 1, 2, 2);
    EXPECT_EQ(0, GetClipRgn(m, got));
    GetRgnBox(got, &box);
    EXPECT_TRUE(Eq(box, 1, 1, 2, 2));  // left as it was

    SetRectRgn(r, 50, 50, 60, 60);
    EXPECT_EQ(SIMPLEREGION, SelectClipRgn(m, r));
    EXPECT_TRUE(Eq(Box(m, &type), 0, 0, 0, 0));
    EXPECT_EQ(NULLREGION, type);

    // Selecting a region through SelectObject does the same and gives the region type.
    SetRectRgn(r, 0, 0, 5, 5);
    EXPECT_EQ(reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(SIMPLEREGION)), SelectObject(m, r));
    EXPECT_TRUE(Eq(Box(m), 0, 0, 5, 5));

    EXPECT_EQ(-1, GetClipRgn(nullptr, got));
    EXPECT_EQ(ERROR, SelectClipRgn(nullptr, r));
    DeleteObject(r);
    DeleteObject(got);
}

TEST(Clip, CombiningModes)
{
    struct Case {
        int mode;
        bool withClip;
        int type;
        RECT box;
    } cases[] = {
        {RGN_AND, false, SIMPLEREGION, {5, 5, 10, 10}},
        {RGN_AND, true, SIMPLEREGION, {5, 5, 8, 8}},
        {RGN_OR, true, COMPLEXREGION, {0, 0, 10, 10}},
        {RGN_DIFF, false, COMPLEXREGION, {0, 0, 10, 10}},
        {RGN_DIFF, true, COMPLEXREGION, {0, 0, 8, 8}},
        {RGN_XOR, true, COMPLEXREGION, {0, 0, 10, 10}},
        {RGN_COPY, true, SIMPLEREGION, {5, 5, 10, 10}},
    };
    for (const Case& c : cases) {
        MemDC m(10, 10);
        HRGN first = CreateRectRgn(0, 0, 8, 8), second = CreateRectRgn(5, 5, 15, 15);
        if (c.withClip) SelectClipRgn(m, first);
        EXPECT_EQ(c.type, ExtSelectClipRgn(m, second, c.mode)) << c.mode << c.withClip;
        const RECT b = Box(m);
        EXPECT_TRUE(Eq(b, c.box.left, c.box.top, c.box.right, c.box.bottom)) << c.mode << c.withClip;
        DeleteObject(first);
        DeleteObject(second);
    }
    MemDC m(4, 4);
    EXPECT_EQ(ERROR, ExtSelectClipRgn(m, nullptr, RGN_AND));
    EXPECT_EQ(SIMPLEREGION, ExtSelectClipRgn(m, nullptr, RGN_COPY));
}

TEST(Clip, RectangleCallsUseLogicalCoordinates)
{
    MemDC m(40, 40);
    SetViewportOrgEx(m, 10, 20, nullptr);
    EXPECT_EQ(SIMPLEREGION, IntersectClipRect(m, 0, 0, 10, 10));
    // Device (10, 20)-(20, 30); the clip box comes back in logical coordinates.
    EXPECT_TRUE(Eq(Box(m), 0, 0, 10, 10));
    HRGN got = CreateRectRgn(0, 0, 0, 0);
    GetClipRgn(m, got);
    RECT box;
    GetRgnBox(got, &box);
    EXPECT_TRUE(Eq(box, 10, 20, 20, 30));

    EXPECT_EQ(COMPLEXREGION, ExcludeClipRect(m, 2, 2, 4, 4));
    EXPECT_EQ(COMPLEXREGION, OffsetClipRgn(m, 1, 1));
    GetClipRgn(m, got);
    EXPECT_TRUE(PtInRegion(got, 11, 21));
    EXPECT_FALSE(PtInRegion(got, 13, 23));
    EXPECT_EQ(NULLREGION, ExcludeClipRect(m, -100, -100, 100, 100));
    DeleteObject(got);
}

TEST(Clip, RectanglesAcrossTheIntRangeClipToTheSurface)
{
    MemDC m(40, 40);
    SetViewportOrgEx(m, 10, 20, nullptr);
    EXPECT_EQ(SIMPLEREGION, IntersectClipRect(m, -2000000000, -2000000000, 2000000000, 2000000000));
    EXPECT_TRUE(Eq(Box(m), -10, -20, 30, 20));
    EXPECT_EQ(SIMPLEREGION, IntersectClipRect(m, 2147483647, -2147483647 - 1, -2147483647 - 1, 2147483647));
    EXPECT_TRUE(Eq(Box(m), -10, -20, 30, 20));
    EXPECT_EQ(NULLREGION, ExcludeClipRect(m, -2147483647 - 1, -2147483647 - 1, 2147483647, 2147483647));
}

TEST(Clip, SystemClipLimitsWithoutShowingInGetClipRgn)
{
    std::shared_ptr<gdi::Surface> s = gdi::Surface::Create(30, 30, false);
    HDC dc = gdi::CreateSurfaceDC(s);
    const QRegion paint(QRect(5, 5, 10, 10));
    gdi::SetSystemClip(dc, &paint);
    EXPECT_TRUE(Eq(Box(dc), 5, 5, 15, 15));
    HRGN got = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(0, GetClipRgn(dc, got));
    IntersectClipRect(dc, 10, 0, 30, 30);
    EXPECT_TRUE(Eq(Box(dc), 10, 5, 15, 15));
    SelectClipRgn(dc, nullptr);  // the paint area still holds
    EXPECT_TRUE(Eq(Box(dc), 5, 5, 15, 15));
    DeleteObject(got);
    DeleteDC(dc);
}

}  // namespace test_platform_gdi_clip
