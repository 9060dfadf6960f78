// The picture kit's bitmaps: bottom-up memory rows behind the line array, pixels shared
// with a device context, and the kit's error for sizes and depths it cannot make.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/gdi/brush.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/fill.h"
#include "platform/picture/plbmp.h"
#include "platform/picture/plexcept.h"

namespace test_platform_picture_plbmp {

DWORD Row(const PLBmp& bmp, int line, int x) { return reinterpret_cast<DWORD*>(bmp.GetLineArray()[line])[x]; }

TEST(PLBmp, LineZeroIsTheBottomLine)
{
    PLWinBmp bmp;
    bmp.Create(3, 4, 32, true);
    EXPECT_EQ(bmp.GetWidth(), 3);
    EXPECT_EQ(bmp.GetHeight(), 4);
    EXPECT_EQ(bmp.GetBytesPerLine(), 12);
    EXPECT_TRUE(bmp.HasAlpha());
    bmp.SetPixel(1, 0, 0x11223344);  // top line
    bmp.SetPixel(2, 3, 0x55667788);  // bottom line
    EXPECT_EQ(Row(bmp, 3, 1), 0x11223344u);
    EXPECT_EQ(Row(bmp, 0, 2), 0x55667788u);
    EXPECT_EQ(bmp.GetLineArray()[0], bmp.GetPixels());
    // Bytes are B G R A.
    EXPECT_EQ(bmp.GetLineArray()[3][4], 0x44);
    EXPECT_EQ(bmp.GetLineArray()[3][7], 0x11);
    // Outside reads 0 and writes nothing.
    bmp.SetPixel(3, 0, 1);
    EXPECT_EQ(bmp.GetPixel(-1, 0), 0u);
}

TEST(PLBmp, CopyAndEmpty)
{
    PLWinBmp a;
    a.Create(2, 2);
    a.SetPixel(0, 1, 0xFF0000FF);
    PLWinBmp b;
    b.CreateCopy(a);
    EXPECT_EQ(b.GetPixel(0, 1), 0xFF0000FFu);
    a.SetPixel(0, 1, 0);
    EXPECT_EQ(b.GetPixel(0, 1), 0xFF0000FFu);
    b.Empty();
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_EQ(b.GetLineArray(), nullptr);
    EXPECT_EQ(b.GetWidth(), 0);
}

TEST(PLBmp, MadeWhereAnotherWasItIsCleared)
{
    // Bitmaps of a megabyte and more reuse the memory of those just dropped.
    for (int pass = 0; pass < 2; ++pass) {
        PLWinBmp bmp;
        bmp.Create(1024, 768);
        const DWORD* pixels = reinterpret_cast<const DWORD*>(bmp.GetPixels());
        for (size_t i = 0; i < size_t(1024) * 768; ++i) ASSERT_EQ(pixels[i], 0u) << pass << " " << i;
        std::fill_n(reinterpret_cast<DWORD*>(bmp.GetPixels()), size_t(1024) * 768, 0xFFFFFFFFu);
    }
}

TEST(PLBmp, RefusesWhatItCannotMake)
{
    PLWinBmp bmp;
    EXPECT_THROW(bmp.Create(0, 5), PLTextException);
    EXPECT_THROW(bmp.Create(-3, 5), PLTextException);
    EXPECT_THROW(bmp.Create(1 << 20, 1 << 20), PLTextException);
    try {
        bmp.Create(4, 4, 8);
        FAIL();
    } catch (const PLTextException& e) {
        EXPECT_EQ(e.GetCode(), PL_ERRFORMAT_NOT_SUPPORTED);
    }
}

TEST(PLDIBSection, DrawingThroughADeviceContextLandsInTheSamePixels)
{
    PLDIBSection dib;
    dib.Create(4, 4);
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    HGDIOBJ old = SelectObject(dc, dib.GetHandle());
    ASSERT_NE(old, nullptr);
    RECT top = {0, 0, 4, 1};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &top, red);
    SelectObject(dc, old);
    DeleteObject(red);
    DeleteDC(dc);
    // The top line is the last memory row.
    EXPECT_EQ(Row(dib, 3, 0) & 0x00FFFFFF, 0x00FF0000u);
    EXPECT_EQ(Row(dib, 0, 0), 0u);
}

}  // namespace test_platform_picture_plbmp
