// The picture kit's any-format decoder plays metafiles by their names once the metafile
// decoder is installed: natural size on white, damaged files raise the kit's error.
#include <gtest/gtest.h>

#include "platform/metafile/wmfdecoder.h"
#include "platform/picture/planydec.h"
#include "platform/picture/plexcept.h"
#include "tests/platform/metafile/metafile_writer.h"

using namespace mftest;

namespace {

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

}  // namespace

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
