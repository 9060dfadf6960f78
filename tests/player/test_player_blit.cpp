// The four blits on tiny bitmaps, pixel by pixel: colour keys and their tolerances, the
// top-left key, alpha modes, floor blending, bilinear stretching in 15-bit fixed point,
// clip regions (by rectangle, or by bounding box for the unstretched alpha blit) and
// source rectangles that reach outside the source.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/gdi/region.h"
#include "player/Blit.h"

namespace test_player_blit {

// A bitmap of the given pixels, listed top row first.
std::unique_ptr<PLWinBmp> Make(int w, int h, std::vector<DWORD> pixels = {}, bool alpha = false)
{
    auto bmp = std::make_unique<PLWinBmp>();
    bmp->Create(w, h, 32, alpha);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bmp->SetPixel(x, y, pixels.empty() ? 0 : pixels[static_cast<size_t>(y * w + x)]);
    return bmp;
}

std::unique_ptr<PLWinBmp> Filled(int w, int h, DWORD value) { return Make(w, h, std::vector<DWORD>(static_cast<size_t>(w * h), value)); }

std::vector<DWORD> Pixels(const PLBmp& bmp)
{
    std::vector<DWORD> out;
    for (int y = 0; y < bmp.GetHeight(); ++y)
        for (int x = 0; x < bmp.GetWidth(); ++x) out.push_back(bmp.GetPixel(x, y));
    return out;
}

RECT Rc(int l, int t, int r, int b) { return RECT{l, t, r, b}; }

const DWORD D0 = 0x11223344;  // what the destination holds before

TEST(BlitBitmap, PlainCopyMovesWholePixelsWithinBothBitmaps)
{
    auto src = Make(3, 2, {0x01000001, 0x02000002, 0x03000003, 0x04000004, 0x05000005, 0x06000006});
    for (int mode : {0, 1, 2}) {
        auto dst = Filled(4, 3, D0);
        EXPECT_EQ(BlitBitmap(dst.get(), 2, 1, src.get(), nullptr, FALSE, 0, nullptr, mode), 0);
        // Alpha bytes come along whatever the mode; what falls outside the destination is cut.
        EXPECT_EQ(Pixels(*dst), (std::vector<DWORD>{D0, D0, D0, D0, D0, D0, 0x01000001, 0x02000002, D0, D0, 0x04000004,
                                                   0x05000005}));
    }
    // Memory rows are bottom-up: the top row of the picture is the last memory line.
    auto dst = Filled(3, 2, 0);
    BlitBitmap(dst.get(), 0, 0, src.get(), nullptr, FALSE, 0, nullptr, 0);
    EXPECT_EQ(reinterpret_cast<DWORD*>(dst->GetLineArray()[1])[0], 0x01000001u);
    EXPECT_EQ(reinterpret_cast<DWORD*>(dst->GetLineArray()[0])[2], 0x06000006u);
}

TEST(BlitBitmap, SourceRectangleIsCutToTheSource)
{
    auto src = Make(2, 2, {1, 2, 3, 4});
    auto dst = Filled(4, 4, D0);
    // Only (1, 1, 2, 2) of the rectangle lies in the source; it lands at (x, y).
    const RECT part = Rc(1, 1, 9, 9);
    BlitBitmap(dst.get(), 0, 0, src.get(), &part, FALSE, 0, nullptr, 0);
    EXPECT_EQ(dst->GetPixel(0, 0), 4u);
    EXPECT_EQ(dst->GetPixel(1, 0), D0);
    EXPECT_EQ(dst->GetPixel(0, 1), D0);
    // Far outside both bitmaps nothing happens.
    BlitBitmap(dst.get(), -2000000000, 2000000000, src.get(), nullptr, FALSE, 0, nullptr, 0);
    const RECT outside = Rc(5, 5, 9, 9);
    BlitBitmap(dst.get(), 0, 0, src.get(), &outside, FALSE, 0, nullptr, 0);
    EXPECT_EQ(Pixels(*dst), (std::vector<DWORD>{4, D0, D0, D0, D0, D0, D0, D0, D0, D0, D0, D0, D0, D0, D0, D0}));
}

TEST(BlitBitmap, KeyLeavesOutColoursWithinTwoAndSetsTheAlphaByMode)
{
    const DWORD key = 0x00406080;
    // Distances on B, G, R; alpha is never compared.
    const std::vector<DWORD> pixels = {0xFF426282, 0x503E5E7E, 0x7F436080, 0x80406083, 0x90406080, 0xA0000000};
    const std::vector<bool> drawn = {false, false, true, true, false, true};
    auto src = Make(6, 1, pixels);
    const DWORD dstValue = 0x20FFFFFF;
    for (int mode : {0, 1, 2}) {
        auto dst = Filled(6, 1, dstValue);
        BlitBitmap(dst.get(), 0, 0, src.get(), nullptr, TRUE, key, nullptr, mode);
        for (size_t i = 0; i < pixels.size(); ++i) {
            const DWORD sa = pixels[i] >> 24, da = dstValue >> 24;
            const DWORD alpha = mode == 0 ? da : mode == 1 ? sa : (sa + da) / 2;
            const DWORD expected = drawn[i] ? (alpha << 24) | (pixels[i] & 0xFFFFFF) : dstValue;
            EXPECT_EQ(dst->GetPixel(static_cast<int>(i), 0), expected) << "mode " << mode << " pixel " << i;
        }
    }
}

TEST(BlitBitmap, KeyMinusOneIsTheTopLeftPixel)
{
    auto src = Make(2, 2, {0xFF00FF00, 0xFF0000FF, 0xFF00FF01, 0xFF00FF05});
    auto dst = Filled(2, 2, D0);
    BlitBitmap(dst.get(), 0, 0, src.get(), nullptr, TRUE, BLIT_KEY_TOP_LEFT, nullptr, 1);
    EXPECT_EQ(Pixels(*dst), (std::vector<DWORD>{D0, 0xFF0000FF, D0, 0xFF00FF05}));
}

TEST(BlitBitmap, RegionLimitsCopiesToItsRectanglesEvenBeyondTheStaticBuffer)
{
    // An L of two rectangles, then a checkerboard of 5000 one-pixel rectangles (80 KiB of
    // region data).
    HRGN ell = CreateRectRgn(0, 0, 3, 1);
    HRGN foot = CreateRectRgn(0, 1, 1, 3);
    CombineRgn(ell, ell, foot, RGN_OR);
    DeleteObject(foot);
    HRGN board = CreateRectRgn(0, 0, 0, 0);
    for (int y = 0; y < 100; ++y)
        for (int x = y % 2; x < 100; x += 2) {
            HRGN cell = CreateRectRgn(x, y, x + 1, y + 1);
            CombineRgn(board, board, cell, RGN_OR);
            DeleteObject(cell);
        }
    ASSERT_GT(GetRegionData(board, 0, nullptr), 65536u);

    for (BOOL keyOn : {FALSE, TRUE}) {
        auto src = Filled(3, 3, 0xFF123456);
        auto dst = Filled(3, 3, D0);
        BlitBitmap(dst.get(), 0, 0, src.get(), nullptr, keyOn, 0, ell, 1);
        const DWORD s = 0xFF123456;
        EXPECT_EQ(Pixels(*dst), (std::vector<DWORD>{s, s, s, s, D0, D0, s, D0, D0})) << keyOn;

        auto big = Filled(100, 100, 0xFF654321);
        auto target = Filled(100, 100, D0);
        BlitBitmap(target.get(), 0, 0, big.get(), nullptr, keyOn, 0, board, 1);
        int wrong = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) wrong += target->GetPixel(x, y) != ((x + y) % 2 == 0 ? 0xFF654321u : D0);
        EXPECT_EQ(wrong, 0) << keyOn;
    }
    // An empty region lets nothing through.
    HRGN empty = CreateRectRgn(0, 0, 0, 0);
    auto src = Filled(2, 2, 1);
    auto dst = Filled(2, 2, D0);
    BlitBitmap(dst.get(), 0, 0, src.get(), nullptr, FALSE, 0, empty, 0);
    EXPECT_EQ(dst->GetPixel(0, 0), D0);
    DeleteObject(empty);
    DeleteObject(ell);
    DeleteObject(board);
}

TEST(StretchBlitBitmap, SameSizeIsTheCopyWithAlphaModeZero)
{
    auto src = Make(2, 2, {0x80010203, 0x40040506, 0xC0070809, 0x10000000});
    auto a = Filled(3, 3, D0), b = Filled(3, 3, D0);
    const RECT target = Rc(1, 1, 3, 3);
    EXPECT_EQ(StretchBlitBitmap(a.get(), &target, src.get(), nullptr, TRUE, 0x00000000, nullptr, 1), 0);
    BlitBitmap(b.get(), 1, 1, src.get(), nullptr, TRUE, 0x00000000, nullptr, 0);
    EXPECT_EQ(Pixels(*a), Pixels(*b));
    EXPECT_EQ(a->GetPixel(1, 1), 0x11010203u);  // mode 0 although 1 was asked
}

TEST(StretchBlitBitmap, ExtentsOfOneOrLessDrawNothing)
{
    auto src = Filled(4, 4, 0xFFFFFFFF);
    auto dst = Filled(4, 4, D0);
    const RECT narrow = Rc(0, 0, 1, 4), flat = Rc(0, 0, 4, 1), inverted = Rc(4, 0, 0, 4);
    const RECT thinSource = Rc(0, 0, 1, 4);
    EXPECT_EQ(StretchBlitBitmap(dst.get(), &narrow, src.get(), nullptr, FALSE, 0, nullptr, 0), -1);
    EXPECT_EQ(StretchBlitBitmap(dst.get(), &flat, src.get(), nullptr, FALSE, 0, nullptr, 0), -1);
    EXPECT_EQ(StretchBlitBitmap(dst.get(), &inverted, src.get(), nullptr, FALSE, 0, nullptr, 0), -1);
    const RECT wide = Rc(0, 0, 3, 3);
    EXPECT_EQ(StretchBlitBitmap(dst.get(), &wide, src.get(), &thinSource, FALSE, 0, nullptr, 0), -1);
    EXPECT_EQ(AlphaStretchBlitBitmap(dst.get(), &narrow, src.get(), nullptr, 0, FALSE, 0, nullptr, 0), -1);
    EXPECT_EQ(Pixels(*dst), std::vector<DWORD>(16, D0));
}

// Blue channel of each pixel: 0, 100 / 200, 40.
std::unique_ptr<PLWinBmp> TwoByTwo() { return Make(2, 2, {0xFF000000, 0xFF000064, 0xFF0000C8, 0xFF000028}); }

TEST(StretchBlitBitmap, BilinearInFifteenBitFixedPoint)
{
    auto src = TwoByTwo();
    auto dst = Filled(4, 4, 0);
    const RECT target = Rc(0, 0, 4, 4);
    EXPECT_EQ(StretchBlitBitmap(dst.get(), &target, src.get(), nullptr, FALSE, 0, nullptr, 1), 0);
    // Steps of (2 - 0.5) / 4 = 0.375 source pixels: fractions 0, 0.25, 0.5, 0.75 of the way
    // from the first to the second column and row, never reaching the second.
    const int expected[4][4] = {{0, 25, 50, 75}, {50, 58, 67, 76}, {100, 92, 85, 77}, {150, 126, 102, 78}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(dst->GetPixel(x, y) & 0xFF, static_cast<DWORD>(expected[y][x])) << x << "," << y;
    EXPECT_EQ(dst->GetPixel(2, 2), 0xFF000055u);  // (0 + 100 + 200 + 40) / 4, source alpha
}

TEST(StretchBlitBitmap, NeverInterpolatesWithPixelsOutsideTheSourceRectangle)
{
    // A 3 by 3 source whose third column and row are white; only its 2 by 2 corner is shown.
    auto src = Make(3, 3, {0xFF000000, 0xFF000064, 0xFFFFFFFF, 0xFF0000C8, 0xFF000028, 0xFFFFFFFF, 0xFFFFFFFF,
                           0xFFFFFFFF, 0xFFFFFFFF});
    const RECT corner = Rc(0, 0, 2, 2);
    auto dst = Filled(8, 8, 0);
    const RECT target = Rc(0, 0, 8, 8);
    StretchBlitBitmap(dst.get(), &target, src.get(), &corner, FALSE, 0, nullptr, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(dst->GetPixel(x, y) & 0xFFFF00, 0u) << x << "," << y;
    // A target cut by the destination's edge interpolates columns only up to the cut share
    // of the source: here none.
    auto cut = Filled(3, 4, 0);
    const RECT four = Rc(0, 0, 4, 4);
    StretchBlitBitmap(cut.get(), &four, TwoByTwo().get(), nullptr, FALSE, 0, nullptr, 0);
    EXPECT_EQ(cut->GetPixel(1, 0) & 0xFF, 0u);
    EXPECT_EQ(cut->GetPixel(1, 1) & 0xFF, 50u);
}

TEST(StretchBlitBitmap, KeyedNeighboursTakeTheDestinationAndNearKeyResultsAreDropped)
{
    // The key is the top-left pixel (blue 0); its neighbours within 2 count as destination.
    auto src = Make(2, 2, {0xFF000000, 0xFF000002, 0xFF0000C8, 0xFF0000C8});
    auto dst = Filled(4, 4, 0x80000010);
    const RECT target = Rc(0, 0, 4, 4);
    StretchBlitBitmap(dst.get(), &target, src.get(), nullptr, TRUE, BLIT_KEY_TOP_LEFT, nullptr, 2);
    // Row 0 mixes only keyed neighbours: the destination's own colour, not written again.
    EXPECT_EQ(dst->GetPixel(0, 0), 0x80000010u);
    // Row 2, column 0: half the destination (16), half 200 -> 108; alpha (128+255)/2 blended
    // with the destination's 128 by mode 2.
    const DWORD p = dst->GetPixel(0, 2);
    EXPECT_EQ(p & 0xFF, 108u);
    EXPECT_EQ(p >> 24, ((((0x80 + 0xFF) / 2) + 0x80) / 2));
}

TEST(StretchBlitBitmap, SourceRectangleBeyondTheSourceDrawsOnlyWhatExists)
{
    auto src = Filled(2, 2, 0xFF0000FF);
    auto dst = Filled(8, 8, D0);
    const RECT beyond = Rc(0, 0, 4, 4), target = Rc(0, 0, 8, 8);
    EXPECT_EQ(StretchBlitBitmap(dst.get(), &target, src.get(), &beyond, FALSE, 0, nullptr, 1), 0);
    EXPECT_EQ(AlphaStretchBlitBitmap(dst.get(), &target, src.get(), &beyond, BLIT_CONSTANT_ALPHA | 255, FALSE, 0, nullptr, 0), 0);
    // Steps of 3.5 / 8: columns and rows 6 and 7 would read column and row 2.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool inside = x < 6 && y < 6;
            EXPECT_EQ(dst->GetPixel(x, y) == D0, !inside) << x << "," << y;
        }
}

TEST(StretchBlitBitmap, RegionIsHonouredPixelByPixel)
{
    HRGN region = CreateRectRgn(0, 0, 1, 1);
    HRGN other = CreateRectRgn(3, 3, 4, 4);
    CombineRgn(region, region, other, RGN_OR);
    DeleteObject(other);
    auto src = Filled(2, 2, 0xFF0000FF);
    for (int alpha : {0, 1}) {
        auto dst = Filled(4, 4, D0);
        const RECT target = Rc(0, 0, 4, 4);
        if (alpha)
            AlphaStretchBlitBitmap(dst.get(), &target, src.get(), nullptr, 0, FALSE, 0, region, 0);
        else
            StretchBlitBitmap(dst.get(), &target, src.get(), nullptr, FALSE, 0, region, 0);
        int drawn = 0;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) drawn += dst->GetPixel(x, y) != D0;
        EXPECT_EQ(drawn, 2);
        EXPECT_NE(dst->GetPixel(0, 0), D0);
        EXPECT_NE(dst->GetPixel(3, 3), D0);
    }
    DeleteObject(region);
}

TEST(AlphaBlitBitmap, BlendsWithFloorDivision)
{
    struct Row {
        DWORD src, dst, alpha;
        int mode;
        DWORD expected;
    } rows[] = {
        // a = 255 from 0 to 255 stops one short; the destination alpha stays (mode 0).
        {0x00FFFFFF, 0x40000000, BLIT_CONSTANT_ALPHA | 255, 0, 0x40FEFEFE},
        // A negative difference goes down: 255 + floor(-255 * 128 / 256) = 127.
        {0x00000000, 0x40FFFFFF, BLIT_CONSTANT_ALPHA | 128, 0, 0x407F7F7F},
        // Bit 31 clear: the source pixel's own alpha, whatever the other bits say.
        {0x80FF0000, 0x00000000, 0x12345678, 0, 0x007F0000},
        // Mode 1 takes the source's alpha byte, mode 2 blends it like a colour.
        {0x80FF0000, 0xFF000000, BLIT_CONSTANT_ALPHA | 64, 1, 0x803F0000},
        {0x00FF0000, 0xFF000000, BLIT_CONSTANT_ALPHA | 64, 2, 0xBF3F0000},
        // Factor 0 changes nothing.
        {0xFFFFFFFF, 0x11223344, BLIT_CONSTANT_ALPHA | 0, 2, 0x11223344},
    };
    for (const Row& row : rows) {
        auto src = Filled(1, 1, row.src);
        auto dst = Filled(1, 1, row.dst);
        EXPECT_EQ(AlphaBlitBitmap(dst.get(), 0, 0, src.get(), nullptr, row.alpha, FALSE, 0, nullptr, row.mode), 0);
        EXPECT_EQ(dst->GetPixel(0, 0), row.expected) << std::hex << row.src << " " << row.dst << " " << row.alpha;
    }
}

TEST(AlphaBlitBitmap, KeyToleranceIsOne)
{
    const DWORD key = 0x00406080;
    auto src = Make(4, 1, {0xFF416181, 0xFF426080, 0xFF3F5F7F, 0xFF406082});
    auto dst = Filled(4, 1, 0xFF000000);
    AlphaBlitBitmap(dst.get(), 0, 0, src.get(), nullptr, BLIT_CONSTANT_ALPHA | 255, TRUE, key, nullptr, 0);
    EXPECT_EQ(dst->GetPixel(0, 0), 0xFF000000u);
    EXPECT_NE(dst->GetPixel(1, 0), 0xFF000000u);
    EXPECT_EQ(dst->GetPixel(2, 0), 0xFF000000u);
    EXPECT_NE(dst->GetPixel(3, 0), 0xFF000000u);
    // Key -1: the top-left pixel.
    auto dst2 = Filled(4, 1, 0xFF000000);
    AlphaBlitBitmap(dst2.get(), 0, 0, src.get(), nullptr, BLIT_CONSTANT_ALPHA | 255, TRUE, BLIT_KEY_TOP_LEFT, nullptr, 0);
    EXPECT_EQ(dst2->GetPixel(0, 0), 0xFF000000u);
    EXPECT_EQ(dst2->GetPixel(1, 0), 0xFF000000u);  // within 1 of 0x416181 on every channel
    EXPECT_EQ(dst2->GetPixel(2, 0), 0xFF3E5E7Eu);  // blue 2 away: drawn, one short of the source at 255
}

TEST(AlphaBlitBitmap, RegionLimitsOnlyThroughItsBoundingBox)
{
    HRGN region = CreateRectRgn(0, 0, 1, 1);
    HRGN other = CreateRectRgn(2, 2, 3, 3);
    CombineRgn(region, region, other, RGN_OR);
    DeleteObject(other);
    auto src = Filled(4, 4, 0xFFFFFFFF);
    auto dst = Filled(4, 4, D0);
    EXPECT_EQ(AlphaBlitBitmap(dst.get(), 0, 0, src.get(), nullptr, BLIT_CONSTANT_ALPHA | 255, FALSE, 0, region, 0), 0);
    EXPECT_NE(dst->GetPixel(1, 1), D0);  // inside the box, outside the region: drawn
    EXPECT_NE(dst->GetPixel(2, 0), D0);
    EXPECT_EQ(dst->GetPixel(3, 3), D0);
    EXPECT_EQ(dst->GetPixel(3, 0), D0);
    DeleteObject(region);
    // Nothing inside the destination: -1.
    EXPECT_EQ(AlphaBlitBitmap(dst.get(), 4, 0, src.get(), nullptr, 0, FALSE, 0, nullptr, 0), -1);
}

TEST(AlphaBlitBitmap, SourceRectangleIsCutToTheSource)
{
    auto src = Make(2, 2, {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004});
    auto dst = Filled(3, 3, 0xFF000000);
    const RECT beyond = Rc(1, 0, 5, 5);
    EXPECT_EQ(AlphaBlitBitmap(dst.get(), 0, 0, src.get(), &beyond, 0, FALSE, 0, nullptr, 0), 0);
    EXPECT_EQ(Pixels(*dst), (std::vector<DWORD>{0xFF000001, 0xFF000000, 0xFF000000, 0xFF000003, 0xFF000000, 0xFF000000,
                                               0xFF000000, 0xFF000000, 0xFF000000}));
}

TEST(AlphaStretchBlitBitmap, SameSizeIsTheAlphaBlitWithModeZero)
{
    auto src = Make(2, 2, {0x80FF0000, 0x40000000, 0xFF00FF00, 0x000000FF});
    auto a = Filled(2, 2, 0x20000000), b = Filled(2, 2, 0x20000000);
    const RECT square = Rc(0, 0, 2, 2);
    EXPECT_EQ(AlphaStretchBlitBitmap(a.get(), &square, src.get(), nullptr, 0, FALSE, 0, nullptr, 1), 0);
    AlphaBlitBitmap(b.get(), 0, 0, src.get(), nullptr, 0, FALSE, 0, nullptr, 0);
    EXPECT_EQ(Pixels(*a), Pixels(*b));
    EXPECT_EQ(a->GetPixel(0, 0) >> 24, 0x20u);
}

TEST(AlphaStretchBlitBitmap, BlendsTheInterpolatedColourByTheInterpolatedAlpha)
{
    // Alpha 0 and 128 in the first row: the second column's weight 1/4 gives alpha 32.
    auto src = Make(2, 2, {0x00000000, 0x800000FF, 0x00000000, 0x800000FF});
    auto dst = Filled(4, 4, 0x10000000);
    const RECT target = Rc(0, 0, 4, 4);
    EXPECT_EQ(AlphaStretchBlitBitmap(dst.get(), &target, src.get(), nullptr, 0, FALSE, 0, nullptr, 2), 0);
    // Column 1: colour 255/4 = 63, alpha 128/4 = 32; blue 0 + floor(63 * 32 / 256) = 7;
    // mode 2: 16 + floor((32 - 16) * 32 / 256) = 18.
    EXPECT_EQ(dst->GetPixel(1, 0), 0x12000007u);
    // Column 0: alpha 0 leaves the colour; mode 2 moves alpha by floor(-16 * 0 / 256) = 0.
    EXPECT_EQ(dst->GetPixel(0, 0), 0x10000000u);
    // A constant factor replaces the interpolated alpha; mode 1 writes it.
    auto dst2 = Filled(4, 4, 0x10000000);
    AlphaStretchBlitBitmap(dst2.get(), &target, src.get(), nullptr, BLIT_CONSTANT_ALPHA | 255, FALSE, 0, nullptr, 1);
    EXPECT_EQ(dst2->GetPixel(1, 0), 0xFF00003Eu);  // 0 + floor(63 * 255 / 256) = 62
}

// The blends and keyed copies work on several pixels at a time where the processor allows;
// random rows of odd lengths hold them to the per-pixel rules.
TEST(Blit, WholeRowsFollowThePerPixelRules)
{
    unsigned seed = 99;
    auto next = [&seed]() { return seed = seed * 1103515245u + 12345u; };
    auto random = [&](int w, int h) {
        std::vector<DWORD> pixels(static_cast<size_t>(w * h));
        for (DWORD& p : pixels) {
            p = next() ^ (next() >> 16);
            if (next() % 4 == 0) p = (p & 0xFF000000u) | 0x00406080u;  // near the key, sometimes
            if (next() % 8 == 0) p += 0x00010101u;
        }
        return pixels;
    };
    auto near = [](DWORD p, DWORD k, int n) {
        for (int sh = 0; sh <= 16; sh += 8)
            if (std::abs(static_cast<int>((p >> sh) & 0xFF) - static_cast<int>((k >> sh) & 0xFF)) > n) return false;
        return true;
    };
    auto mix = [](int s, int d, int a) {
        const int v = (s - d) * a;
        return d + (v >= 0 ? v / 256 : -((-v + 255) / 256));  // floor
    };
    const DWORD key = 0x00406080;
    for (int w : {1, 3, 7, 8, 9, 17, 31}) {
        const std::vector<DWORD> sp = random(w, 3), dp = random(w, 3);
        for (int mode = 0; mode < 3; ++mode)
            for (BOOL keyOn : {FALSE, TRUE})
                for (DWORD alpha : {0u, BLIT_CONSTANT_ALPHA | 0u, BLIT_CONSTANT_ALPHA | 77u, BLIT_CONSTANT_ALPHA | 255u}) {
                    auto src = Make(w, 3, sp);
                    auto dst = Make(w, 3, dp);
                    AlphaBlitBitmap(dst.get(), 0, 0, src.get(), nullptr, alpha, keyOn, key, nullptr, mode);
                    auto keyed = Make(w, 3, dp);
                    if (alpha == 0) BlitBitmap(keyed.get(), 0, 0, src.get(), nullptr, keyOn, key, nullptr, mode);
                    for (size_t i = 0; i < sp.size(); ++i) {
                        const DWORD s = sp[i], d = dp[i];
                        const int a = (alpha & BLIT_CONSTANT_ALPHA) ? static_cast<int>(alpha & 0xFF) : static_cast<int>(s >> 24);
                        DWORD expected = d;
                        if (!(keyOn && near(s, key, 1))) {
                            expected = 0;
                            for (int sh = 0; sh <= 16; sh += 8)
                                expected |= static_cast<DWORD>(mix((s >> sh) & 0xFF, (d >> sh) & 0xFF, a)) << sh;
                            const int sa = static_cast<int>(s >> 24), da = static_cast<int>(d >> 24);
                            expected |= static_cast<DWORD>(mode == 0 ? da : mode == 1 ? sa : mix(sa, da, a)) << 24;
                        }
                        const int x = static_cast<int>(i) % w, y = static_cast<int>(i) / w;
                        ASSERT_EQ(dst->GetPixel(x, y), expected) << "w " << w << " mode " << mode << " key " << keyOn << " alpha "
                                                                 << std::hex << alpha << " pixel " << std::dec << i;
                        if (alpha != 0) continue;
                        DWORD copied = s;
                        if (keyOn) {
                            const DWORD sa = s >> 24, da = d >> 24;
                            copied = near(s, key, 2) ? d : (s & 0xFFFFFF) | ((mode == 0 ? da : mode == 1 ? sa : (sa + da) / 2) << 24);
                        }
                        ASSERT_EQ(keyed->GetPixel(x, y), copied) << "w " << w << " mode " << mode << " key " << keyOn << " pixel " << i;
                    }
                }
    }
}

// Plain copies of whole rows (the source as wide as the destination) are copied as one block
// where they can be: moved up and down, cut by either bitmap and by regions of whole and of
// part rows, they land where a copy pixel by pixel puts them.
TEST(BlitBitmap, WholeRowCopiesLandWherePixelsGo)
{
    const int w = 13, h = 9;
    std::vector<DWORD> sp(static_cast<size_t>(w * h));
    for (size_t i = 0; i < sp.size(); ++i) sp[i] = 0x01000000u * static_cast<DWORD>(i % 200 + 1) + static_cast<DWORD>(i);
    struct Case {
        const char* what;
        int x, y;
        RECT source;  // left empty: the whole source
        std::vector<RECT> region;  // none: no region
    } cases[] = {
        {"all of it", 0, 0, {}, {}},
        {"moved down", 0, 3, {}, {}},
        {"moved up", 0, -4, {}, {}},
        {"rows of the source", 0, 2, Rc(0, 1, w, 6), {}},
        {"rows of the source beyond it", 0, 0, Rc(0, 5, w, 20), {}},
        {"moved right", 2, 1, {}, {}},
        {"columns of the source", 0, 0, Rc(1, 0, w, h), {}},
        {"whole-row region", 0, 1, {}, {Rc(0, 0, w, 3), Rc(0, 5, w, 8)}},
        {"part-row region", 0, 0, {}, {Rc(0, 0, w, 2), Rc(3, 2, 9, 5), Rc(0, 6, w, 9)}},
    };
    for (const Case& c : cases) {
        auto src = Make(w, h, sp);
        auto dst = Filled(w, h, D0);
        HRGN region = nullptr;
        for (const RECT& r : c.region) {
            HRGN piece = CreateRectRgn(r.left, r.top, r.right, r.bottom);
            if (!region) {
                region = piece;
            } else {
                CombineRgn(region, region, piece, RGN_OR);
                DeleteObject(piece);
            }
        }
        const bool whole = c.source.right > c.source.left;
        BlitBitmap(dst.get(), c.x, c.y, src.get(), whole ? &c.source : nullptr, FALSE, 0, region, 0);
        const RECT s0 = whole ? RECT{c.source.left, c.source.top, std::min<LONG>(c.source.right, w),
                                     std::min<LONG>(c.source.bottom, h)}
                              : Rc(0, 0, w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int sx = x - c.x + s0.left, sy = y - c.y + s0.top;
                bool in = sx >= s0.left && sx < s0.right && sy >= s0.top && sy < s0.bottom;
                if (region) in = in && PtInRegion(region, x, y);
                const DWORD expected = in ? sp[static_cast<size_t>(sy * w + sx)] : D0;
                ASSERT_EQ(dst->GetPixel(x, y), expected) << c.what << " at " << x << "," << y;
            }
        if (region) DeleteObject(region);
    }
}

// Stretches of random pictures against the steps written out one by one (no key, no region).
TEST(Blit, StretchesFollowTheSteps)
{
    unsigned seed = 5;
    auto next = [&seed]() { return seed = seed * 1103515245u + 12345u; };
    const struct {
        int sw, sh, dw, dh;
    } sizes[] = {{5, 4, 13, 9}, {9, 7, 4, 3}, {2, 6, 7, 2}, {16, 16, 17, 15}, {40, 30, 35, 26}};
    for (const auto& size : sizes) {
        std::vector<DWORD> sp(static_cast<size_t>(size.sw * size.sh));
        for (DWORD& p : sp) p = next() ^ (next() >> 13);
        auto src = Make(size.sw, size.sh, sp);
        for (int mode = 0; mode < 3; ++mode) {
            auto dst = Filled(size.dw, size.dh, 0x40302010);
            auto blend = Filled(size.dw, size.dh, 0x40302010);
            const RECT target = Rc(0, 0, size.dw, size.dh);
            StretchBlitBitmap(dst.get(), &target, src.get(), nullptr, FALSE, 0, nullptr, mode);
            AlphaStretchBlitBitmap(blend.get(), &target, src.get(), nullptr, 0, FALSE, 0, nullptr, mode);
            const long long xs = ((static_cast<long long>(size.sw) << 15) - 0x8000) / size.dw;
            const long long ys = ((static_cast<long long>(size.sh) << 15) - 0x8000) / size.dh;
            for (int y = 0; y < size.dh; ++y)
                for (int x = 0; x < size.dw; ++x) {
                    const long long fx = x * xs, fy = y * ys;
                    const int c = static_cast<int>(fx >> 15), r = static_cast<int>(fy >> 15);
                    const int c1 = (fx >> 15) < size.dw * size.sw / size.dw - 1 ? c + 1 : c;
                    const int r1 = (fy >> 15) < size.sh - 1 ? r + 1 : r;
                    const unsigned u = static_cast<unsigned>(fx & 0x7FFF), v = static_cast<unsigned>(fy & 0x7FFF);
                    const unsigned w11 = (u * v) >> 15, w01 = (u * (0x8000 - v)) >> 15, w10 = v - w11,
                                   w00 = (0x8000 - v) - w01;
                    const DWORD p00 = sp[static_cast<size_t>(r * size.sw + c)], p01 = sp[static_cast<size_t>(r * size.sw + c1)];
                    const DWORD p10 = sp[static_cast<size_t>(r1 * size.sw + c)], p11 = sp[static_cast<size_t>(r1 * size.sw + c1)];
                    unsigned ch[4];
                    for (int i = 0; i < 4; ++i) {
                        const int sh = 8 * i;
                        ch[i] = (((p00 >> sh) & 0xFF) * w00 + ((p01 >> sh) & 0xFF) * w01 + ((p10 >> sh) & 0xFF) * w10 +
                                 ((p11 >> sh) & 0xFF) * w11) >>
                                15;
                    }
                    const unsigned da = 0x40;
                    const unsigned alpha = mode == 0 ? da : mode == 1 ? ch[3] : (ch[3] + da) / 2;
                    const DWORD expected = (alpha << 24) | (ch[2] << 16) | (ch[1] << 8) | ch[0];
                    ASSERT_EQ(dst->GetPixel(x, y), expected) << size.sw << "x" << size.sh << " to " << size.dw << "x" << size.dh
                                                             << " at " << x << "," << y << " mode " << mode;
                    // The blend of the same sample by its own alpha.
                    const unsigned a = ch[3];
                    auto mix = [a](unsigned s, unsigned d) { return (d * (256 - a) + s * a) >> 8; };
                    const unsigned na = mode == 0 ? da : mode == 1 ? a : mix(a, da);
                    const DWORD blended = (na << 24) | (mix(ch[2], 0x30) << 16) | (mix(ch[1], 0x20) << 8) | mix(ch[0], 0x10);
                    ASSERT_EQ(blend->GetPixel(x, y), blended) << " at " << x << "," << y << " mode " << mode;
                }
        }
    }
}

// An unkeyed stretch is worked several columns at a time where the processor allows; a key
// that no pixel comes near takes the pixel-by-pixel way through the same steps, so the two
// draw the same bytes: placed anywhere, cut by the destination's edges and by regions of
// several rectangles, from source rectangles partly outside the source.
TEST(StretchBlitBitmap, UnkeyedIsTheKeyedWayWithAKeyNothingIsNear)
{
    unsigned seed = 17;
    auto next = [&seed]() { return seed = seed * 1103515245u + 12345u; };
    // Red is never below 0x10: nothing is within 2 of the key, nor is any mix of pixels.
    auto random = [&](int w, int h) {
        std::vector<DWORD> pixels(static_cast<size_t>(w * h));
        for (DWORD& p : pixels) p = (next() ^ (next() >> 11)) | 0x00100000u;
        return pixels;
    };
    const DWORD key = 0x00000000;
    const struct {
        int sw, sh;
        RECT source, target;
        int dw, dh;
    } cases[] = {
        {20, 15, {0, 0, 20, 15}, {3, 2, 34, 29}, 40, 32},     // enlarged, widths past eight
        {37, 21, {0, 0, 37, 21}, {-5, -3, 22, 14}, 19, 12},   // reduced, cut on all sides
        {9, 9, {4, 4, 15, 15}, {1, 1, 38, 24}, 40, 26},       // source rectangle past the source
        {12, 5, {-6, 0, 12, 5}, {0, 0, 61, 9}, 64, 9},        // past the source on the left
        {150, 100, {0, 0, 150, 100}, {10, 20, 160, 132}, 170, 140},
    };
    HRGN pieces = CreateRectRgn(0, 0, 7, 5);
    for (const RECT& r : {Rc(9, 0, 30, 3), Rc(2, 6, 33, 7), Rc(13, 8, 150, 120), Rc(5, 12, 6, 40)}) {
        HRGN piece = CreateRectRgn(r.left, r.top, r.right, r.bottom);
        CombineRgn(pieces, pieces, piece, RGN_OR);
        DeleteObject(piece);
    }
    for (const auto& c : cases) {
        auto src = Make(c.sw, c.sh, random(c.sw, c.sh));
        const std::vector<DWORD> before = random(c.dw, c.dh);
        for (HRGN region : {static_cast<HRGN>(nullptr), pieces})
            for (int mode = 0; mode < 3; ++mode) {
                auto plain = Make(c.dw, c.dh, before);
                auto keyed = Make(c.dw, c.dh, before);
                EXPECT_EQ(StretchBlitBitmap(plain.get(), &c.target, src.get(), &c.source, FALSE, 0, region, mode), 0);
                EXPECT_EQ(StretchBlitBitmap(keyed.get(), &c.target, src.get(), &c.source, TRUE, key, region, mode), 0);
                EXPECT_EQ(Pixels(*plain), Pixels(*keyed)) << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh
                                                          << " mode " << mode << (region ? " in the region" : "");
                EXPECT_NE(Pixels(*plain), before);
            }
    }
    DeleteObject(pieces);
}

}  // namespace test_player_blit
