// The picture kit's any-format decoder plays metafiles by their names once the metafile
// decoder is installed: natural size on white, damaged files raise the kit's error.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/metafile/wmfdecoder.h"
#include "platform/picture/planydec.h"
#include "platform/picture/plexcept.h"
#include "tests/platform/gdi/support.h"
#include "tests/platform/metafile/metafile_writer.h"

namespace test_platform_metafile_wmfdecoder {

using namespace mftest;

int Decode(const std::string& bytes, const char* name, PLBmp* bmp)
{
    PLAnyPicDecoder decoder;
    try {
        decoder.MakeBmpFromMemory(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<int>(bytes.size()), bmp, 32,
                                  nullptr, name);
    } catch (const PLTextException& e) {
        return e.GetCode();
    }
    return 0;
}

TEST(WmfDecoder, MetafilesByNameAtNaturalSize)
{
    Wmf w(0, 0, 1440, 720, 1440);  // one inch by half an inch
    SolidNoPen(w, 0x0000FF).Rec(META_RECTANGLE, {720, 720, 0, 0});
    PLWinBmp bmp;
    EXPECT_EQ(Decode(w.Bytes(), "C:\\Pic\\a.wmf", &bmp), PL_ERRFORMAT_NOT_COMPILED);

    metafile::InstallMetafileDecoder();
    ASSERT_EQ(Decode(w.Bytes(), "OLEBase://x.zvb;Pic\\a.WMF", &bmp), 0);
    EXPECT_EQ(bmp.GetWidth(), 96);
    EXPECT_EQ(bmp.GetHeight(), 48);
    EXPECT_FALSE(bmp.HasAlpha());
    EXPECT_EQ(bmp.GetPixel(10, 10), 0xFFFF0000u);
    EXPECT_EQ(bmp.GetPixel(80, 10), 0xFFFFFFFFu);

    Emf e(30, 20);
    PLWinBmp emf;
    ASSERT_EQ(Decode(e.Bytes(), "b.emf", &emf), 0);
    EXPECT_EQ(emf.GetWidth(), 113);  // 30 mm at 96 dpi
    EXPECT_EQ(emf.GetPixel(5, 5), 0xFFFFFFFFu);

    // A damaged metafile is the kit's error and leaves the bitmap empty.
    PLWinBmp bad;
    EXPECT_EQ(Decode("not a metafile at all", "c.wmf", &bad), PL_ERRFORMAT_UNKNOWN);
    EXPECT_TRUE(bad.IsEmpty());
}

// An EMF with shapes, a path and a red "T" (font 14 units high) at (8, 4) in a window of
// 40 x 20 units, whose y runs upwards when yUp.
std::string TextPicture(bool yUp)
{
    enum : uint32_t { EMR_SETWINDOWORGEX = 10, EMR_EXTCREATEFONTINDIRECTW = 82, EMR_EXTTEXTOUTW = 84,
                      EMR_SETTEXTCOLOR = 24, EMR_SETBKMODE = 18, EMR_SETTEXTALIGN = 22 };
    Emf e(40, 20);
    e.Rec(EMR_SETMAPMODE, Longs({8})).Rec(EMR_SETWINDOWEXTEX, Longs({40, yUp ? -20 : 20}));
    e.Rec(EMR_SETVIEWPORTEXTEX, Longs({40, 20})).Rec(EMR_SETWINDOWORGEX, Longs({0, yUp ? 20 : 0}));
    SolidNoPen(e, 0xFF0000).Rec(EMR_ELLIPSE, Longs({24, 2, 38, 18}));
    e.Rec(EMR_BEGINPATH, "").Rec(EMR_RECTANGLE, Longs({2, yUp ? 18 : 2, 6, yUp ? 14 : 6})).Rec(EMR_ENDPATH, "");
    e.Rec(EMR_FILLPATH, Longs({0, 0, 0, 0}));
    std::string face;
    for (char c : std::string("DejaVu Sans")) face += Words({c});
    face.resize(64, '\0');
    e.Rec(EMR_EXTCREATEFONTINDIRECTW, Longs({2, -14, 0, 0, 0, 700}) + std::string(8, '\0') + face);
    e.Rec(EMR_SELECTOBJECT, Longs({2})).Rec(EMR_SETTEXTCOLOR, Longs({0x0000FF})).Rec(EMR_SETBKMODE, Longs({1}));
    e.Rec(EMR_SETTEXTALIGN, Longs({0}));  // top left
    const long long y = yUp ? 16 : 4;
    e.Rec(EMR_EXTTEXTOUTW, Longs({0, 0, 0, 0, 1, 0, 0, 8, y, 1, 76, 0, 0, 0, 0, 0, 0}) + Words({'T', 0}));
    return e.Bytes();
}

// The red pixels' top and bottom rows hold the bar of the "T" and its stem: the bar is wider.
bool Upright(const std::function<uint32_t(int, int)>& rgb, int w, int h)
{
    std::vector<int> counts;
    for (int y = 0; y < h; ++y) {
        int n = 0;
        for (int x = 0; x < w / 2; ++x)
            if (rgb(x, y) == 0xFF0000) ++n;
        if (n) counts.push_back(n);
    }
    return counts.size() > 2 && counts.front() > counts.back();
}

TEST(WmfDecoder, DecodedPixelsAreThoseOfPlayingOntoATopDownContext)
{
    EnsureGuiApp();
    if (!gdi::FontsAvailable()) GTEST_SKIP() << "no fonts";
    metafile::InstallMetafileDecoder();
    for (bool yUp : {false, true}) {
        const std::string bytes = TextPicture(yUp);
        PLWinBmp bmp;
        ASSERT_EQ(Decode(bytes, "t.emf", &bmp), 0);
        const int w = bmp.GetWidth(), h = bmp.GetHeight();
        auto mf = metafile::Metafile::FromBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        ASSERT_TRUE(mf);
        MemDC top(w, h), bottom(w, h, true);
        for (MemDC* dc : {&top, &bottom}) {
            dc->Fill(0xFFFFFFFF);
            ASSERT_TRUE(metafile::PlayMetafile(*dc, *mf, QRectF(0, 0, w, h)));
        }
        int differ = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if ((bmp.GetPixel(x, y) & 0xFFFFFF) != (top.At(x, y) & 0xFFFFFF)) ++differ;
        EXPECT_EQ(differ, 0) << (yUp ? "y up" : "y down");
        EXPECT_TRUE(Upright([&](int x, int y) { return bmp.GetPixel(x, y) & 0xFFFFFF; }, w, h)) << yUp;
        EXPECT_TRUE(Upright([&](int x, int y) { return bottom.At(x, y) & 0xFFFFFF; }, w, h)) << yUp;
        EXPECT_EQ(bmp.GetPixel(w * 3 / 4, h / 2) & 0xFFFFFF, 0x0000FFu);  // the blue ellipse
        EXPECT_EQ(bmp.GetPixel(w / 10, h / 5) & 0xFFFFFF, 0x0000FFu);     // the path
    }
}

TEST(WmfDecoder, PicturesLargerThanTheKitMakesAreScaledDown)
{
    metafile::InstallMetafileDecoder();
    Emf e(20000, 2);  // 75591 x 8 pixels at 96 dpi
    SolidNoPen(e, 0xFF0000).Rec(EMR_RECTANGLE, Longs({0, 0, 20000, 2}));
    PLWinBmp bmp;
    ASSERT_EQ(Decode(e.Bytes(), "wide.emf", &bmp), 0);
    EXPECT_EQ(bmp.GetWidth(), int{PLPicDecoder::kMaxSide});
    EXPECT_EQ(bmp.GetHeight(), 6);
    EXPECT_EQ(bmp.GetPixel(30000, 3), 0xFF0000FFu);
}

}  // namespace test_platform_metafile_wmfdecoder
