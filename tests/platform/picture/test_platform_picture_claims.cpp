// Pictures whose header claims far more than their data holds (inputs the fuzz target
// found): they are refused while the header is read, before the memory of the picture
// they claim is taken.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/picture/plexcept.h"
#include "platform/picture/plgifdec.h"

namespace test_platform_picture_claims {

std::string Hex(const char* hex)
{
    std::string out;
    for (const char* p = hex; p[0] && p[1]; p += 2) out += static_cast<char>(std::stoi(std::string(p, 2), nullptr, 16));
    return out;
}

TEST(PictureClaims, AGifWhoseRowsAreMissingFailsBeforeItsBitmap)
{
    // A 128 x 35840 image placed at (256, 24576) of a 2 x 2 screen, with a few bytes of data.
    const std::string file = Hex(
        "47494638396102000200800000000000ffffff21f904040a0000002c000100608000008c2c00000002007d0000012204"
        "086000010047494638396102000200800000000000ffffff21f904040a0000002c0000000040007d0000012204080001"
        "002c0000000001000100400202004401003b3b");
    ASSERT_EQ(file.substr(0, 6), "GIF89a");
    auto source = std::make_unique<PLMemSource>();
    source->Open(reinterpret_cast<const BYTE*>(file.data()), static_cast<int>(file.size()), "claims.gif");
    PLGIFDecoder decoder;
    EXPECT_THROW(decoder.Open(source.release()), PLTextException);
}

TEST(PictureClaims, AnEmptyImageFarOutDoesNotGrowTheScreen)
{
    // A 2 x 2 screen whose only image is 11272 x 0 at (18759, 2118): the picture is the
    // screen, not a canvas of 63 million pixels around an image of none.
    const std::string file = Hex(
        "47494638396102000200800000000000ffffff21f90400000000002c47494608082c00000002003b");
    ASSERT_EQ(file.substr(0, 6), "GIF89a");
    auto source = std::make_unique<PLMemSource>();
    source->Open(reinterpret_cast<const BYTE*>(file.data()), static_cast<int>(file.size()), "empty.gif");
    PLGIFDecoder decoder;
    decoder.Open(source.release());
    EXPECT_EQ(decoder.GetWidth(), 2);
    EXPECT_EQ(decoder.GetHeight(), 2);
}

}  // namespace test_platform_picture_claims
