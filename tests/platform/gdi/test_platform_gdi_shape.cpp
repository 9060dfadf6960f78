// Shapes: the box's right and bottom edges are left out, the outline lies on the box's
// edge pixels, the interior is one pixel less with a null pen; ellipses, rounded rectangles
// and polygons by fill mode; arcs, pies and chords counter-clockwise between the rays;
// inside-frame pens stay in the box; hatch and pattern brushes; single pixels.
#include <gtest/gtest.h>

#include "platform/gdi/bitmap.h"
#include "platform/gdi/brush.h"
#include "platform/gdi/dcobj.h"
#include "platform/gdi/fill.h"
#include "platform/gdi/hatch.h"
#include "platform/gdi/pen.h"
#include "platform/gdi/shape.h"
#include "support.h"

namespace test_platform_gdi_shape {

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kBlue = 0xFF0000FFu;

struct Board : MemDC {
    Board(int w, int h) : MemDC(w, h) { Fill(kWhite); }
    RECT Box(uint32_t v) const
    {
        RECT r{1 << 20, 1 << 20, -1, -1};
        for (int y = 0; y < Surface().Height(); ++y)
            for (int x = 0; x < Surface().Width(); ++x)
                if (At(x, y) == v) {
                    r.left = std::min<LONG>(r.left, x);
                    r.top = std::min<LONG>(r.top, y);
                    r.right = std::max<LONG>(r.right, x + 1);
                    r.bottom = std::max<LONG>(r.bottom, y + 1);
                }
        return r;
    }
};

struct Tools {
    HDC dc;
    HGDIOBJ oldPen, oldBrush;
    HPEN pen;
    HBRUSH brush;
    Tools(HDC d, HPEN p, HBRUSH b) : dc(d), pen(p), brush(b)
    {
        oldPen = SelectObject(dc, pen ? static_cast<HGDIOBJ>(pen) : GetStockObject(NULL_PEN));
        oldBrush = SelectObject(dc, brush ? static_cast<HGDIOBJ>(brush) : GetStockObject(NULL_BRUSH));
    }
    ~Tools()
    {
        SelectObject(dc, oldPen);
        SelectObject(dc, oldBrush);
        if (pen) DeleteObject(pen);
        if (brush) DeleteObject(brush);
    }
};

TEST(Shapes, RectangleOutlineAndInterior)
{
    Board b(20, 20);
    {
        Tools t(b, CreatePen(PS_SOLID, 1, RGB(255, 0, 0)), CreateSolidBrush(RGB(0, 0, 255)));
        Rectangle(b, 2, 3, 12, 9);
    }
    const RECT red = b.Box(kRed), blue = b.Box(kBlue);
    EXPECT_EQ(2, red.left);
    EXPECT_EQ(3, red.top);
    EXPECT_EQ(12, red.right);
    EXPECT_EQ(9, red.bottom);
    EXPECT_EQ(3, blue.left);
    EXPECT_EQ(4, blue.top);
    EXPECT_EQ(11, blue.right);
    EXPECT_EQ(8, blue.bottom);

    // With the null pen the interior is one pixel less: (2..10) x (3..7).
    Board n(20, 20);
    {
        Tools t(n, nullptr, CreateSolidBrush(RGB(0, 0, 255)));
        Rectangle(n, 12, 9, 2, 3);  // reversed corners are put in order
    }
    const RECT inner = n.Box(kBlue);
    EXPECT_EQ(2, inner.left);
    EXPECT_EQ(3, inner.top);
    EXPECT_EQ(11, inner.right);
    EXPECT_EQ(8, inner.bottom);
}

TEST(Shapes, EllipseStaysInItsBoxSymmetrically)
{
    Board b(40, 40);
    {
        Tools t(b, CreatePen(PS_SOLID, 1, RGB(255, 0, 0)), CreateSolidBrush(RGB(0, 0, 255)));
        Ellipse(b, 5, 8, 35, 28);
    }
    const RECT red = b.Box(kRed);
    EXPECT_EQ(5, red.left);
    EXPECT_EQ(8, red.top);
    EXPECT_EQ(35, red.right);
    EXPECT_EQ(28, red.bottom);
    EXPECT_EQ(kBlue, b.At(20, 18));
    EXPECT_EQ(kWhite, b.At(6, 9));  // outside, at the corner
    for (int y = 8; y < 28; ++y)
        for (int x = 5; x < 35; ++x) EXPECT_EQ(b.At(x, y) == kRed, b.At(39 - x, y) == kRed) << x << "," << y;
}

TEST(Shapes, PolygonFillModes)
{
    // A five-pointed star: its centre is a hole with ALTERNATE, filled with WINDING.
    const POINT star[] = {{20, 2}, {32, 36}, {2, 14}, {38, 14}, {8, 36}};
    for (int mode : {ALTERNATE, WINDING}) {
        Board b(40, 40);
        Tools t(b, nullptr, CreateSolidBrush(RGB(0, 0, 255)));
        EXPECT_EQ(ALTERNATE, SetPolyFillMode(b, mode));
        Polygon(b, star, 5);
        EXPECT_EQ(kBlue, b.At(20, 6));
        EXPECT_EQ(mode == WINDING ? kBlue : kWhite, b.At(20, 20)) << mode;
        SetPolyFillMode(b, ALTERNATE);
    }
}

TEST(Shapes, ArcsRunCounterClockwiseBetweenTheRays)
{
    // From the right end (start ray to the right) to the top: the upper-right quarter.
    Board b(101, 101);
    {
        Tools t(b, CreatePen(PS_SOLID, 1, RGB(255, 0, 0)), nullptr);
        Arc(b, 0, 0, 101, 101, 100, 50, 50, 0);
    }
    RECT r = b.Box(kRed);
    EXPECT_EQ(50, r.left);
    EXPECT_EQ(0, r.top);
    EXPECT_EQ(101, r.right);
    EXPECT_EQ(51, r.bottom);
    // Clockwise direction: the other three quarters.
    Board c(101, 101);
    {
        Tools t(c, CreatePen(PS_SOLID, 1, RGB(255, 0, 0)), nullptr);
        SetArcDirection(c, AD_CLOCKWISE);
        Arc(c, 0, 0, 101, 101, 100, 50, 50, 0);
    }
    r = c.Box(kRed);
    EXPECT_EQ(0, r.left);
    EXPECT_EQ(101, r.bottom);
    EXPECT_EQ(kWhite, c.At(85, 15));

    // A pie fills its sector; a chord the part its chord cuts off.
    Board p(101, 101);
    {
        Tools t(p, nullptr, CreateSolidBrush(RGB(0, 0, 255)));
        Pie(p, 0, 0, 101, 101, 100, 50, 50, 0);
    }
    EXPECT_EQ(kBlue, p.At(70, 30));
    EXPECT_EQ(kWhite, p.At(30, 30));
    EXPECT_EQ(kWhite, p.At(70, 70));
    Board ch(101, 101);
    {
        Tools t(ch, nullptr, CreateSolidBrush(RGB(0, 0, 255)));
        Chord(ch, 0, 0, 101, 101, 100, 50, 50, 0);
    }
    EXPECT_EQ(kBlue, ch.At(85, 15));
    EXPECT_EQ(kWhite, ch.At(60, 40));  // below the chord
}

TEST(Shapes, RoundRectCornersAndInsideFrame)
{
    Board b(40, 40);
    {
        Tools t(b, CreatePen(PS_SOLID, 1, RGB(255, 0, 0)), CreateSolidBrush(RGB(0, 0, 255)));
        RoundRect(b, 0, 0, 40, 30, 20, 20);
    }
    EXPECT_EQ(kWhite, b.At(1, 1));
    EXPECT_EQ(kRed, b.At(20, 0));
    EXPECT_EQ(kBlue, b.At(20, 15));
    const RECT r = b.Box(kRed);
    EXPECT_EQ(40, r.right);
    EXPECT_EQ(30, r.bottom);

    Board f(40, 40);
    {
        Tools t(f, CreatePen(PS_INSIDEFRAME, 6, RGB(255, 0, 0)), nullptr);
        Rectangle(f, 5, 5, 35, 35);
    }
    const RECT in = f.Box(kRed);
    EXPECT_EQ(5, in.left);
    EXPECT_EQ(5, in.top);
    EXPECT_EQ(35, in.right);
    EXPECT_EQ(35, in.bottom);
}

TEST(Shapes, HatchAndPatternBrushes)
{
    Board b(32, 32);
    HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(255, 0, 0));
    ASSERT_NE(nullptr, hatch);
    SetBkColor(b, RGB(0, 0, 255));
    RECT all{0, 0, 32, 32};
    FillRect(b, &all, hatch);
    uint8_t rows[8];
    gdi::HatchTile(HS_CROSS, rows);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) ASSERT_EQ(gdi::HatchBit(rows, x, y) ? kRed : kBlue, b.At(x, y));
    // Transparent: the gaps keep what was there; the brush origin shifts the tile.
    b.Fill(kWhite);
    SetBkMode(b, TRANSPARENT);
    SetBrushOrgEx(b, 3, 0, nullptr);
    FillRect(b, &all, hatch);
    EXPECT_EQ(kRed, b.At(3, 5));
    EXPECT_EQ(kWhite, b.At(4, 5));
    DeleteObject(hatch);
    EXPECT_EQ(nullptr, CreateHatchBrush(7, 0));

    // A monochrome pattern paints black in the text colour and white in the background.
    const uint16_t bits[2] = {0x00C0, 0x0000};  // 2 x 2: top row white white, bottom black
    HBITMAP mono = CreateBitmap(2, 2, 1, 1, bits);
    HBRUSH pattern = CreatePatternBrush(mono);
    Board p(4, 4);
    SetTextColor(p, RGB(0, 0, 255));
    SetBkColor(p, RGB(255, 0, 0));
    FillRect(p, &all, pattern);
    EXPECT_EQ(kRed, p.At(0, 0));
    EXPECT_EQ(kRed, p.At(3, 2));
    EXPECT_EQ(kBlue, p.At(1, 1));
    DeleteObject(pattern);
    DeleteObject(mono);
}

TEST(Shapes, PixelsAndTheRecord)
{
    Board b(20, 20);
    EXPECT_EQ(RGB(1, 2, 3), SetPixel(b, 4, 5, RGB(1, 2, 3)));
    EXPECT_EQ(RGB(1, 2, 3), GetPixel(b, 4, 5));
    EXPECT_EQ(0xFF010203u, b.At(4, 5));
    EXPECT_EQ(CLR_INVALID, SetPixel(b, 40, 5, 0));

    CallLog log;
    HDC dc = gdi::CreateRecordingDC(&log);
    Ellipse(dc, 0, 0, 10, 6);
    ASSERT_EQ(1u, log.calls.size());
    EXPECT_EQ("Ellipse", log.calls[0].op);
    EXPECT_EQ((std::vector<long>{0, 0, 10, 6}), log.calls[0].args);
    EXPECT_EQ(0x80 | 1, log.calls[0].types.back());
    EXPECT_EQ(BS_SOLID, log.calls[0].Value("brush.style"));
    DeleteDC(dc);
}

TEST(Shapes, OutlandishCoordinatesNeitherCrashNorHang)
{
    Board b(30, 30);
    Tools t(b, CreatePen(PS_DASH, 1, RGB(255, 0, 0)), CreateSolidBrush(RGB(0, 0, 255)));
    const int big = 2000000000;
    Ellipse(b, -big, -big, big, big);
    RoundRect(b, -big, -big, big, big, big, big);
    Arc(b, -big, -big, big, big, 0, 0, 1, 1);
    Pie(b, -big, 0, big, 30, big, 0, -big, 0);
    const POINT tri[] = {{-big, -big}, {big, -big}, {0, big}};
    Polygon(b, tri, 3);
    EXPECT_EQ(kBlue, b.At(15, 15));
    HRGN rgn = CreatePolygonRgn(tri, 3, WINDING);
    EXPECT_TRUE(PtInRegion(rgn, 0, 0));
    DeleteObject(rgn);
    HRGN ell = CreateEllipticRgn(-big, -big, big, big);
    EXPECT_TRUE(PtInRegion(ell, 0, 0));
    DeleteObject(ell);
}

}  // namespace test_platform_gdi_shape
