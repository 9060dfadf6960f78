// Blits hold the platform's behaviour: only the destination's clip region limits them (the
// source's does not), SRCCOPY moves all four bytes, the other raster operations combine the
// colours, overlapping moves within one bitmap read the old pixels, and source pixels
// outside the source leave the destination alone.
#include <gtest/gtest.h>

#include "platform/gdi/blit.h"
#include "platform/gdi/brush.h"
#include "platform/gdi/clip.h"
#include "platform/gdi/region.h"
#include "support.h"

namespace test_platform_gdi_blit {

TEST(Blit, BitBltHonoursTheDestinationClipOnly)
{
    MemDC src(8, 8), dst(8, 8, true);
    src.Fill(0x80112233u);  // alpha 0x80 travels with SRCCOPY
    // A clip region on the source is no limit.
    HRGN tiny = CreateRectRgn(0, 0, 1, 1);
    SelectClipRgn(src, tiny);
    // An L-shaped clip on the destination.
    HRGN clip = CreateRectRgn(0, 0, 4, 8);
    HRGN foot = CreateRectRgn(4, 6, 8, 8);
    CombineRgn(clip, clip, foot, RGN_OR);
    SelectClipRgn(dst, clip);

    ASSERT_TRUE(BitBlt(dst, 0, 0, 8, 8, src, 0, 0, SRCCOPY));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(PtInRegion(clip, x, y) ? 0x80112233u : 0u, dst.At(x, y)) << x << "," << y;
    DeleteObject(tiny);
    DeleteObject(clip);
    DeleteObject(foot);
}

TEST(Blit, BitBltOffsetsAndSourceBounds)
{
    MemDC src(4, 4), dst(8, 8);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) src.Set(x, y, 0xFF000000u | static_cast<uint32_t>(y * 16 + x));
    dst.Fill(0xFFFFFFFFu);
    // The source rectangle reaches one pixel past the source's left and top edges.
    ASSERT_TRUE(BitBlt(dst, 2, 3, 4, 4, src, -1, -1, SRCCOPY));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const int sx = x - 2 - 1, sy = y - 3 - 1;
            const bool copied = x >= 2 && x < 6 && y >= 3 && y < 7 && sx >= 0 && sy >= 0;
            const uint32_t want = copied ? 0xFF000000u | static_cast<uint32_t>(sy * 16 + sx) : 0xFFFFFFFFu;
            EXPECT_EQ(want, dst.At(x, y)) << x << "," << y;
        }
    // The viewport origin moves logical coordinates on both sides.
    SetViewportOrgEx(dst, 1, 1, nullptr);
    SetViewportOrgEx(src, -1, 0, nullptr);
    ASSERT_TRUE(BitBlt(dst, 0, 0, 1, 1, src, 2, 1, SRCCOPY));
    EXPECT_EQ(0xFF000000u | (1 * 16 + 1), dst.At(1, 1));
}

TEST(Blit, OverlappingMovesReadTheOldPixels)
{
    for (int dy : {-1, 1}) {
        MemDC m(6, 6);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 6; ++x) m.Set(x, y, static_cast<uint32_t>(y * 6 + x));
        ASSERT_TRUE(BitBlt(m, 1, 1 + dy, 4, 4, m, 1, 1, SRCCOPY));
        for (int y = 1 + dy; y < 5 + dy; ++y)
            for (int x = 1; x < 5; ++x) EXPECT_EQ(static_cast<uint32_t>((y - dy) * 6 + x), m.At(x, y)) << dy;
    }
}

TEST(Blit, RasterOperations)
{
    const uint32_t s = 0x00F0F00Fu, d = 0x7F0FF0F0u;
    HBRUSH brush = CreateSolidBrush(RGB(0x12, 0x34, 0x56));
    const uint32_t p = 0xFF123456u;
    struct Case {
        const char* name;
        DWORD rop;
        uint32_t want;
    } cases[] = {
        {"SRCCOPY keeps the source alpha", SRCCOPY, s},
        {"SRCPAINT", SRCPAINT, 0xFF000000u | ((s | d) & 0xFFFFFFu)},
        {"SRCAND", SRCAND, 0xFF000000u | ((s & d) & 0xFFFFFFu)},
        {"SRCINVERT", SRCINVERT, 0xFF000000u | ((s ^ d) & 0xFFFFFFu)},
        {"SRCERASE", SRCERASE, 0xFF000000u | ((s & ~d) & 0xFFFFFFu)},
        {"NOTSRCCOPY", NOTSRCCOPY, 0xFF000000u | (~s & 0xFFFFFFu)},
        {"NOTSRCERASE", NOTSRCERASE, 0xFF000000u | (~(s | d) & 0xFFFFFFu)},
        {"MERGECOPY", MERGECOPY, 0xFF000000u | ((s & p) & 0xFFFFFFu)},
        {"MERGEPAINT", MERGEPAINT, 0xFF000000u | ((~s | d) & 0xFFFFFFu)},
        {"PATCOPY", PATCOPY, p},
        {"PATPAINT", PATPAINT, 0xFF000000u | ((p | ~s | d) & 0xFFFFFFu)},
        {"PATINVERT", PATINVERT, 0xFF000000u | ((p ^ d) & 0xFFFFFFu)},
        {"DSTINVERT", DSTINVERT, 0xFF000000u | (~d & 0xFFFFFFu)},
        {"BLACKNESS", BLACKNESS, 0xFF000000u},
        {"WHITENESS", WHITENESS, 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        MemDC src(2, 2), dst(2, 2);
        src.Fill(s);
        dst.Fill(d);
        SelectObject(dst, brush);
        ASSERT_TRUE(BitBlt(dst, 0, 0, 2, 2, src, 0, 0, c.rop)) << c.name;
        EXPECT_EQ(c.want, dst.At(1, 1)) << c.name;
        SelectObject(dst, GetStockObject(WHITE_BRUSH));
    }
    DeleteObject(brush);
}

TEST(Blit, OperationsWithoutSourceNeedNoSourceContext)
{
    MemDC dst(4, 4);
    dst.Fill(0xFF00FF00u);
    EXPECT_TRUE(BitBlt(dst, 1, 1, 2, 2, nullptr, 0, 0, DSTINVERT));
    EXPECT_EQ(0xFFFF00FFu, dst.At(1, 1));
    EXPECT_EQ(0xFF00FF00u, dst.At(0, 0));
    EXPECT_FALSE(BitBlt(dst, 0, 0, 2, 2, nullptr, 0, 0, SRCCOPY));
    EXPECT_FALSE(BitBlt(nullptr, 0, 0, 2, 2, dst, 0, 0, SRCCOPY));
    // PatBlt normalises negative extents and refuses operations that read a source.
    EXPECT_TRUE(PatBlt(dst, 4, 4, -2, -2, BLACKNESS));
    EXPECT_EQ(0xFF000000u, dst.At(3, 3));
    EXPECT_EQ(0xFF000000u, dst.At(2, 2));
    EXPECT_EQ(0xFFFF00FFu, dst.At(1, 1));
    EXPECT_FALSE(PatBlt(dst, 0, 0, 1, 1, SRCCOPY));
}

TEST(Blit, StretchBltScalesMirrorsAndClips)
{
    MemDC src(2, 2), dst(4, 4);
    src.Set(0, 0, 1);
    src.Set(1, 0, 2);
    src.Set(0, 1, 3);
    src.Set(1, 1, 4);
    ASSERT_TRUE(StretchBlt(dst, 0, 0, 4, 4, src, 0, 0, 2, 2, SRCCOPY));
    const uint32_t doubled[4][4] = {{1, 1, 2, 2}, {1, 1, 2, 2}, {3, 3, 4, 4}, {3, 3, 4, 4}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(doubled[y][x], dst.At(x, y));

    // A negative destination width mirrors left to right.
    dst.Fill(0);
    ASSERT_TRUE(StretchBlt(dst, 4, 0, -4, 2, src, 0, 0, 2, 2, SRCCOPY));
    EXPECT_EQ(2u, dst.At(0, 0));
    EXPECT_EQ(1u, dst.At(3, 0));
    EXPECT_EQ(4u, dst.At(0, 1));

    // Shrinking takes the pixel under each destination pixel's centre; the clip still holds.
    MemDC big(4, 4), small(2, 2);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) big.Set(x, y, static_cast<uint32_t>(10 * y + x));
    IntersectClipRect(small, 0, 0, 1, 2);
    ASSERT_TRUE(StretchBlt(small, 0, 0, 2, 2, big, 0, 0, 4, 4, SRCCOPY));
    EXPECT_EQ(11u, small.At(0, 0));
    EXPECT_EQ(31u, small.At(0, 1));
    EXPECT_EQ(0u, small.At(1, 0));  // clipped away
}

TEST(Blit, MonochromeMasksCutOutAndPasteIn)
{
    // The transparent 3D text recipe: a mask from the rendering (black is background),
    // AND it onto a copy of the scene, OR the rendering on top.
    MemDC scene(4, 1), render(4, 1), temp(4, 1);
    for (int x = 0; x < 4; ++x) scene.Set(x, 0, 0xFF336699u);
    render.Set(0, 0, 0xFF000000u);
    render.Set(1, 0, 0xFFFF0000u);
    render.Set(2, 0, 0xFF000000u);
    render.Set(3, 0, 0xFF00FF00u);
    BitBlt(temp, 0, 0, 4, 1, scene, 0, 0, SRCCOPY);

    HDC maskDc = CreateCompatibleDC(nullptr);
    HBITMAP mask = CreateBitmap(4, 1, 1, 1, nullptr);
    HGDIOBJ old = SelectObject(maskDc, mask);
    SetBkColor(render, RGB(0, 0, 0));  // black pixels become 1 (white)
    BitBlt(maskDc, 0, 0, 4, 1, render, 0, 0, SRCCOPY);
    EXPECT_EQ(0xFFFFFFFFu, gdi::DcOf(maskDc)->Target()->Line(0)[0]);
    EXPECT_EQ(0xFF000000u, gdi::DcOf(maskDc)->Target()->Line(0)[1]);

    SetBkColor(temp, RGB(255, 255, 255));
    SetTextColor(temp, RGB(0, 0, 0));
    BitBlt(temp, 0, 0, 4, 1, maskDc, 0, 0, SRCAND);
    BitBlt(temp, 0, 0, 4, 1, render, 0, 0, SRCPAINT);
    EXPECT_EQ(0xFF336699u, temp.At(0, 0));
    EXPECT_EQ(0xFFFF0000u, temp.At(1, 0));
    EXPECT_EQ(0xFF336699u, temp.At(2, 0));
    EXPECT_EQ(0xFF00FF00u, temp.At(3, 0));

    BITMAP bm;
    ASSERT_EQ(static_cast<int>(sizeof bm), GetObject(mask, sizeof bm, &bm));
    EXPECT_EQ(1, bm.bmBitsPixel);
    EXPECT_EQ(2, bm.bmWidthBytes);
    SelectObject(maskDc, old);
    DeleteDC(maskDc);
    DeleteObject(mask);
}

TEST(Blit, MaskBltChoosesTheOperationPerPixel)
{
    MemDC src(4, 1), dst(4, 1);
    src.Fill(0xFF0000FFu);
    dst.Fill(0xFFFFFFFFu);
    const uint16_t bits[1] = {0x00A0};  // 1 0 1 0
    HBITMAP mask = CreateBitmap(4, 1, 1, 1, bits);
    // Foreground: copy the source; background: leave the destination.
    ASSERT_TRUE(MaskBlt(dst, 0, 0, 4, 1, src, 0, 0, mask, 0, 0, MAKEROP4(SRCCOPY, 0x00AA0029u)));
    EXPECT_EQ(0xFF0000FFu, dst.At(0, 0));
    EXPECT_EQ(0xFFFFFFFFu, dst.At(1, 0));
    EXPECT_EQ(0xFF0000FFu, dst.At(2, 0));
    EXPECT_EQ(0xFFFFFFFFu, dst.At(3, 0));
    HBITMAP colour = CreateCompatibleBitmap(dst, 4, 1);
    EXPECT_FALSE(MaskBlt(dst, 0, 0, 4, 1, src, 0, 0, colour, 0, 0, SRCCOPY));
    DeleteObject(colour);
    DeleteObject(mask);
}

TEST(Blit, HalftoneAveragesWhenShrinking)
{
    MemDC src(4, 2), dst(2, 1), plain(2, 1);
    for (int x = 0; x < 4; ++x) {
        src.Set(x, 0, x % 2 ? 0xFFFFFFFFu : 0xFF000000u);
        src.Set(x, 1, x % 2 ? 0xFFFFFFFFu : 0xFF000000u);
    }
    SetStretchBltMode(dst, HALFTONE);
    ASSERT_TRUE(StretchBlt(dst, 0, 0, 2, 1, src, 0, 0, 4, 2, SRCCOPY));
    EXPECT_EQ(0xFF808080u, dst.At(0, 0));
    EXPECT_EQ(0xFF808080u, dst.At(1, 0));
    StretchBlt(plain, 0, 0, 2, 1, src, 0, 0, 4, 2, SRCCOPY);  // nearest pixel
    EXPECT_TRUE(plain.At(0, 0) == 0xFF000000u || plain.At(0, 0) == 0xFFFFFFFFu);
}

}  // namespace test_platform_gdi_blit
