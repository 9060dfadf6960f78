// Bitmaps hold the platform's behaviour: a DIB section's bits pointer gives the rows in the
// order the header's height sign says (positive: bottom line first), GetObject describes
// bitmaps and DIB sections, and only 32-bit sections are made here.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/gdi/brush.h"
#include "platform/gdi/fill.h"
#include "support.h"

namespace test_platform_gdi_bitmap {

// Checks how bitmaps are created, laid out in memory, described by GetObject and refused for
// unsupported headers. Info builds the headers that the tests vary. For row order, MemoryRow reads
// the raw bits while MemDC::At counts lines from the top of the picture, so setting one against
// the other shows which memory row holds which line. The later tests cover starting pixels, the
// shared default bitmap and bitmaps laid over an existing surface.
BITMAPINFO Info(LONG w, LONG h, WORD bits = 32, DWORD compression = BI_RGB)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = bits;
    info.bmiHeader.biCompression = compression;
    return info;
}

// Returns the first pixel of a memory row. Rows of 32-bit pixels need no padding, so a row is
// exactly width elements long: row 2 at width 4 starts at element 8.
uint32_t MemoryRow(const void* bits, int row, int width) { return static_cast<const uint32_t*>(bits)[row * width]; }

TEST(Bitmap, DibRowOrderFollowsTheHeightSign)
{
    for (bool bottomUp : {true, false}) {
        MemDC m(4, 3, bottomUp);
        ASSERT_NE(nullptr, m.bits);
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        RECT top{0, 0, 4, 1};
        FillRect(m, &top, red);  // the top line of the picture
        DeleteObject(red);
        // With three lines, a bottom-up section keeps the top line in the last memory row, 2, and
        // a top-down one in row 0.
        const int topRow = bottomUp ? 2 : 0;
        const int otherRow = bottomUp ? 0 : 2;
        // The brush colour has red in its low byte, while the stored pixel has red in bits 16 to
        // 23 and comes out with alpha 0xFF.
        EXPECT_EQ(0xFFFF0000u, MemoryRow(m.bits, topRow, 4)) << bottomUp;
        EXPECT_EQ(0u, MemoryRow(m.bits, otherRow, 4)) << bottomUp;

        // Writing memory row 0 directly shows on the bottom line of a bottom-up section.
        static_cast<uint32_t*>(m.bits)[1] = 0xFF00FF00u;
        EXPECT_EQ(0xFF00FF00u, m.At(1, bottomUp ? 2 : 0)) << bottomUp;
    }
}

TEST(Bitmap, GetObjectDescribesSectionsAndBitmaps)
{
    BITMAPINFO info = Info(5, 7);
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(nullptr, dib);
    EXPECT_EQ(OBJ_BITMAP, static_cast<int>(GetObjectType(dib)));

    // A null buffer asks for the size needed, which for a section is that of the whole DIBSECTION.
    EXPECT_EQ(static_cast<int>(sizeof(DIBSECTION)), GetObject(dib, 0, nullptr));
    DIBSECTION ds;
    ASSERT_EQ(static_cast<int>(sizeof ds), GetObject(dib, sizeof ds, &ds));
    EXPECT_EQ(5, ds.dsBm.bmWidth);
    EXPECT_EQ(7, ds.dsBm.bmHeight);
    // Five pixels of 4 bytes make a row of 20 bytes, and seven such rows give the image size of
    // 140 checked below.
    EXPECT_EQ(20, ds.dsBm.bmWidthBytes);
    EXPECT_EQ(32, ds.dsBm.bmBitsPixel);
    EXPECT_EQ(bits, ds.dsBm.bmBits);
    EXPECT_EQ(7, ds.dsBmih.biHeight);
    EXPECT_EQ(140u, ds.dsBmih.biSizeImage);

    BITMAP bm;
    // A buffer of just BITMAP size is enough for the leading part of the description; one byte
    // less yields 0.
    ASSERT_EQ(static_cast<int>(sizeof bm), GetObject(dib, sizeof bm, &bm));
    EXPECT_EQ(bits, bm.bmBits);
    EXPECT_EQ(0, GetObject(dib, sizeof bm - 1, &bm));
    DeleteObject(dib);

    HBITMAP ddb = CreateCompatibleBitmap(nullptr, 3, 2);
    // A compatible bitmap has no section part, so the result is the size of a BITMAP even when a
    // larger size is offered, and its bits pointer is null.
    ASSERT_EQ(static_cast<int>(sizeof bm), GetObject(ddb, sizeof(DIBSECTION), &bm));
    EXPECT_EQ(3, bm.bmWidth);
    EXPECT_EQ(2, bm.bmHeight);
    EXPECT_EQ(nullptr, bm.bmBits);
    DeleteObject(ddb);
}

TEST(Bitmap, OnlyThirtyTwoBitSectionsAreMade)
{
    struct Case {
        BITMAPINFO info;
        bool made;
    } cases[] = {
        {Info(4, 4), true},
        {Info(4, -4), true},
        {Info(4, 4, 24), false},
        {Info(4, 4, 8), false},
        {Info(0, 4), false},
        {Info(-4, 4), false},
        {Info(4, 0), false},
        {Info(4, 4, 32, 1 /* BI_RLE8 */), false},
        {Info(100000, 100000), false},  // beyond what one image may address
    };
    for (Case& c : cases) {
        // Starts as a non-null dummy so that the check below proves a refused call resets the
        // pointer to null.
        void* bits = reinterpret_cast<void*>(1);
        HBITMAP b = CreateDIBSection(nullptr, &c.info, DIB_RGB_COLORS, &bits, nullptr, 0);
        EXPECT_EQ(c.made, b != nullptr) << c.info.bmiHeader.biWidth << "x" << c.info.bmiHeader.biHeight << " "
                                        << c.info.bmiHeader.biBitCount;
        EXPECT_EQ(c.made, bits != nullptr);
        DeleteObject(b);
    }
    BITMAPINFO info = Info(2, 2);
    EXPECT_EQ(nullptr, CreateDIBSection(nullptr, nullptr, DIB_RGB_COLORS, nullptr, nullptr, 0));
    // The header is acceptable here, so it is the non-null section handle that gets the call
    // refused.
    EXPECT_EQ(nullptr, CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, nullptr, reinterpret_cast<HANDLE>(1), 0));

    // The bit-field layout of 32-bit pixels is accepted; other masks are not.
    struct {
        // The three masks must follow the header directly, because that is where a BI_BITFIELDS
        // header's colour masks are read from.
        BITMAPINFOHEADER h;
        DWORD masks[3];
    } fields{Info(2, 2, 32, BI_BITFIELDS).bmiHeader, {0xFF0000u, 0xFF00u, 0xFFu}};
    HBITMAP b = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&fields), DIB_RGB_COLORS, nullptr, nullptr, 0);
    EXPECT_NE(nullptr, b);
    DeleteObject(b);
    // Changing the red mask alone is enough for a refusal, as green and blue keep their accepted
    // values.
    fields.masks[0] = 0xF800u;
    EXPECT_EQ(nullptr, CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&fields), DIB_RGB_COLORS, nullptr, nullptr, 0));
}

TEST(Bitmap, CompatibleBitmapsStartBlackAndTransparent)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP b = CreateCompatibleBitmap(dc, 6, 4);
    ASSERT_NE(nullptr, b);
    // The handle returned is the bitmap a new memory context starts with; it is kept to be put
    // back and to be compared with the default bitmap further down.
    HGDIOBJ old = SelectObject(dc, b);
    const gdi::Surface* s = gdi::DcOf(dc)->Target();
    ASSERT_EQ(6, s->Width());
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(0u, s->Line(y)[x]);
    // The bitmap has to leave the context before it is deleted, since GDI does not delete a bitmap
    // that is still selected.
    SelectObject(dc, old);
    DeleteObject(b);

    // A zero extent gives the 1 by 1 default bitmap, which is never deleted.
    HBITMAP one = CreateCompatibleBitmap(dc, 0, 5);
    BITMAP bm;
    ASSERT_TRUE(GetObject(one, sizeof bm, &bm));
    EXPECT_EQ(1, bm.bmWidth);
    // The zero-extent request returns the very handle the new context held, so both share one
    // default bitmap.
    EXPECT_EQ(old, one);
    // Deleting it reports success, yet the handle still names a bitmap afterwards.
    EXPECT_TRUE(DeleteObject(one));
    EXPECT_EQ(OBJ_BITMAP, static_cast<int>(GetObjectType(one)));
    EXPECT_EQ(nullptr, CreateCompatibleBitmap(dc, -1, 5));
    DeleteDC(dc);
}

TEST(Bitmap, SurfaceBitmapsShareTheirPixels)
{
    std::shared_ptr<gdi::Surface> s = gdi::Surface::Create(3, 3, true);
    HBITMAP b = gdi::CreateBitmapOnSurface(s);
    ASSERT_NE(nullptr, b);
    // The bitmap refers to the same surface object rather than a copy, so the bits pointer
    // reported below equals the surface's own.
    EXPECT_EQ(s, gdi::SurfaceOf(b));
    DIBSECTION ds;
    ASSERT_EQ(static_cast<int>(sizeof ds), GetObject(b, sizeof ds, &ds));
    EXPECT_EQ(s->Bits(), ds.dsBm.bmBits);
    EXPECT_EQ(3, ds.dsBmih.biHeight);  // bottom-up
    DeleteObject(b);
    EXPECT_EQ(nullptr, gdi::CreateBitmapOnSurface(nullptr));
}

}  // namespace test_platform_gdi_bitmap
