// A decoder that writes every pixel gets a bitmap that is not cleared first: a JPEG decoded
// into memory that held another picture shows none of it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include <jpeglib.h>

#include "platform/picture/planydec.h"

namespace test_platform_picture_overwrite {

enum Kind { kColour, kGrey, kProgressive, kCmyk };

// A JPEG of w x h with a pattern that changes every few pixels.
std::vector<unsigned char> MakeJpeg(Kind kind, int w, int h)
{
    const int components = kind == kGrey ? 1 : kind == kCmyk ? 4 : 3;
    std::vector<unsigned char> samples(static_cast<size_t>(w) * h * components);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<unsigned char>((i * 37 + i / 7) & 0xFF);
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = static_cast<JDIMENSION>(w);
    c.image_height = static_cast<JDIMENSION>(h);
    c.input_components = components;
    c.in_color_space = kind == kGrey ? JCS_GRAYSCALE : kind == kCmyk ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&c);
    if (kind == kProgressive) jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = &samples[static_cast<size_t>(c.next_scanline) * w * components];
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    std::vector<unsigned char> out(mem, mem + size);
    jpeg_destroy_compress(&c);
    std::free(mem);
    return out;
}

TEST(DecodeOverwrite, JpegInMemoryThatHeldAnotherPictureShowsNoneOfIt)
{
    // From a megabyte on, a bitmap gets the memory of the one of its size just dropped.
    const struct {
        const char* name;
        Kind kind;
        int w, h;
    } cases[] = {{"colour", kColour, 523, 517}, {"grey", kGrey, 601, 437},  {"progressive", kProgressive, 700, 401},
                 {"cmyk", kCmyk, 515, 509},     {"small", kColour, 37, 23}, {"one pixel", kColour, 1, 1}};
    PLAnyPicDecoder decoder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<unsigned char> jpeg = MakeJpeg(c.kind, c.w, c.h);
        {
            PLWinBmp old;
            old.Create(c.w, c.h);
            for (int y = 0; y < c.h; ++y)
                for (int x = 0; x < c.w; ++x) old.SetPixel(x, y, 0x12345678);
        }
        PLWinBmp bmp;
        decoder.MakeBmpFromMemory(jpeg.data(), static_cast<int>(jpeg.size()), &bmp, 32, nullptr,
                                  "旧图片上的照片.jpg");
        ASSERT_EQ(bmp.GetWidth(), c.w);
        ASSERT_EQ(bmp.GetHeight(), c.h);
        EXPECT_FALSE(bmp.HasAlpha());
        // Every pixel of a JPEG is opaque; an old one is not.
        int stale = 0;
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                if (bmp.GetPixel(x, y) >> 24 != 0xFF && ++stale <= 3)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") is old";
        EXPECT_EQ(stale, 0);
    }
}

}  // namespace test_platform_picture_overwrite
