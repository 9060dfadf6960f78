// gluScaleImage: sizes change by averaging the covered pixels, rows follow the packing,
// bad arguments are refused.
#include <gtest/gtest.h>

#include <vector>

#include "tests/platform/gl/gl_support.h"

namespace test_platform_gl_scaleimage {

TEST(GlScaleImage, AveragesCoveredPixelsAndRefusesBadArguments)
{
    gltest::GlDC g(4, 4);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // 4 x 2 RGB to 2 x 1: each target pixel is the mean of a 2 x 2 block.
    const std::vector<uint8_t> in = {0,  0,  0, 100, 100, 100, 10, 20, 30, 10, 20, 30,
                                     50, 50, 50, 50, 50,  50,  10, 20, 30, 10, 20, 30};
    std::vector<uint8_t> out(6, 0xEE);
    ASSERT_EQ(gluScaleImage(GL_RGB, 4, 2, GL_UNSIGNED_BYTE, in.data(), 2, 1, GL_UNSIGNED_BYTE, out.data()), 0);
    EXPECT_EQ(out, (std::vector<uint8_t>{50, 50, 50, 10, 20, 30}));
    // Growing repeats pixels.
    std::vector<uint8_t> big(4 * 4 * 3);
    ASSERT_EQ(gluScaleImage(GL_RGB, 2, 1, GL_UNSIGNED_BYTE, out.data(), 4, 4, GL_UNSIGNED_BYTE, big.data()), 0);
    EXPECT_EQ(big[0], 50);
    EXPECT_EQ(big[3 * 3 + 1], 20);
    EXPECT_EQ(big[(3 * 4 + 3) * 3 + 2], 30);

    // Packed rows of 4: a 1 x 2 target holds 3 bytes and a pad byte per row.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    std::vector<uint8_t> padded(8, 0xEE);
    ASSERT_EQ(gluScaleImage(GL_RGB, 2, 1, GL_UNSIGNED_BYTE, out.data(), 1, 2, GL_UNSIGNED_BYTE, padded.data()), 0);
    EXPECT_EQ(padded, (std::vector<uint8_t>{30, 35, 40, 0xEE, 30, 35, 40, 0xEE}));

    EXPECT_EQ(gluScaleImage(0x1234, 2, 1, GL_UNSIGNED_BYTE, out.data(), 1, 1, GL_UNSIGNED_BYTE, padded.data()),
              GLU_INVALID_ENUM);
    EXPECT_EQ(gluScaleImage(GL_RGB, -2, 1, GL_UNSIGNED_BYTE, out.data(), 1, 1, GL_UNSIGNED_BYTE, padded.data()),
              GLU_INVALID_VALUE);
    EXPECT_EQ(gluScaleImage(GL_RGB, 2, 1, GL_UNSIGNED_BYTE, nullptr, 1, 1, GL_UNSIGNED_BYTE, padded.data()),
              GLU_INVALID_VALUE);
}

}  // namespace test_platform_gl_scaleimage
