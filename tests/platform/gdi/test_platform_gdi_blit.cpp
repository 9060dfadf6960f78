// Blits hold the platform's behaviour: only the destination's clip region limits them (the
// source's does not), SRCCOPY moves all four bytes, the other raster operations combine the
// colours, overlapping moves within one bitmap read the old pixels, and source pixels
// outside the source leave the destination alone.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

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

// A colour (top-down or bottom-up) or monochrome memory context filled with a fixed
// pseudo-random picture in which some pixels have the colour `key`.
struct BlitPane : MemDC {
    BlitPane(int w, int h, bool mono, bool bottomUp, uint32_t seed, COLORREF key) : MemDC(w, h, bottomUp, mono)
    {
        const uint32_t keyPixel = gdi::ColorToPixel(key) & 0x00FFFFFFu;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                seed = seed * 1103515245u + 12345u;
                const uint32_t r = seed >> 8;
                uint32_t v;
                if (mono)
                    v = (r & 1) ? 0xFFFFFFFFu : 0xFF000000u;
                else if (r % 3 == 0)
                    v = keyPixel | (r & 0xFF000000u);  // the key colour, any alpha
                else
                    v = r * 2654435761u;
                Set(x, y, v);
            }
    }
    std::vector<uint32_t> Pixels() const
    {
        std::vector<uint32_t> out;
        for (int y = 0; y < Surface().Height(); ++y)
            out.insert(out.end(), Surface().Line(y), Surface().Line(y) + Surface().Width());
        return out;
    }
};

struct FastPathsOff {
    FastPathsOff() { gdi::SetBlitFastPaths(false); }
    ~FastPathsOff() { gdi::SetBlitFastPaths(true); }
};

// The copies between colour and monochrome contexts and the masked blits that choose
// between source and destination skip the per-pixel operation: they must give the same
// pixels as the per-pixel operation does.
TEST(Blit, FastPathsGiveThePixelsOfTheRasterOperation)
{
    const COLORREF key = RGB(0x10, 0x20, 0x30);
    struct Case {
        const char* name;
        bool srcMono, dstMono, bottomUp;
        int x, y, w, h, sx, sy;  // destination rectangle and source point (logical)
        QRect clip;              // destination clip; empty for none
        QPoint origin;           // destination viewport origin
    } cases[] = {
        {"colour to mono, whole", false, true, false, 0, 0, 13, 7, 0, 0, {}, {}},
        {"colour to mono, odd offsets", false, true, true, 3, 1, 9, 5, 2, 1, {}, {}},
        {"colour to mono, source partly outside", false, true, false, 1, 2, 13, 7, -3, -2, {}, {}},
        {"colour to mono, clipped", false, true, false, 0, 0, 13, 7, 0, 0, QRect(2, 1, 5, 3), {}},
        {"mono to colour, offsets", true, false, true, 2, 1, 11, 6, 1, 0, {}, {}},
        {"mono to colour, clipped, moved origin", true, false, false, 0, 0, 13, 7, 0, 0, QRect(1, 1, 7, 4), {2, 1}},
        {"colour to colour", false, false, false, 1, 1, 11, 5, 0, 1, QRect(0, 2, 13, 2), {}},
        {"mono to mono", true, true, false, 0, 1, 13, 5, 1, 0, {}, {}},
    };
    const DWORD maskOps[] = {MAKEROP4(0x00AA0029u, SRCCOPY), MAKEROP4(SRCCOPY, 0x00AA0029u),
                             MAKEROP4(SRCCOPY, SRCCOPY), MAKEROP4(0x00AA0029u, 0x00AA0029u)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BlitPane src(13, 7, c.srcMono, c.bottomUp, 7, key);
        BlitPane mask(15, 9, true, false, 11, key);
        SetBkColor(src.dc, key);
        // The blit, the masked blits (mask shifted by one pixel), and a masked blit of the
        // destination onto itself one pixel further on, each with and without fast paths.
        auto run = [&](bool fast, int op) {
            std::unique_ptr<FastPathsOff> off(fast ? nullptr : new FastPathsOff);
            auto dst = std::make_unique<BlitPane>(15, 9, c.dstMono, c.bottomUp, 3, key);
            SetBkColor(dst->dc, RGB(0xF0, 0xE0, 0xD0));
            SetTextColor(dst->dc, RGB(0x01, 0x02, 0x03));
            SetViewportOrgEx(dst->dc, c.origin.x(), c.origin.y(), nullptr);
            if (!c.clip.isEmpty()) {
                HRGN clip = CreateRectRgn(c.clip.left(), c.clip.top(), c.clip.right() + 1, c.clip.bottom() + 1);
                SelectClipRgn(dst->dc, clip);
                DeleteObject(clip);
            }
            if (op < 0)
                EXPECT_TRUE(BitBlt(dst->dc, c.x, c.y, c.w, c.h, src.dc, c.sx, c.sy, SRCCOPY));
            else if (op < 4)
                EXPECT_TRUE(MaskBlt(dst->dc, c.x, c.y, c.w, c.h, src.dc, c.sx, c.sy, mask.bitmap, 1, 1, maskOps[op]));
            else
                EXPECT_TRUE(MaskBlt(dst->dc, c.x + 1, c.y, c.w, c.h, dst->dc, c.x, c.y, mask.bitmap, 0, 2,
                                    maskOps[op - 4]));
            return dst->Pixels();
        };
        for (int op = -1; op < 8; ++op) EXPECT_EQ(run(false, op), run(true, op)) << "operation " << op;
    }
}

}  // namespace test_platform_gdi_blit
