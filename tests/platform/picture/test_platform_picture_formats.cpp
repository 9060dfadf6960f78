// The kit's format test and the kinds of picture ImageMagick cannot write, made by hand
// here: the any-format decoder's choice, 1-bit and planar PCX, RLE4 and top-down BMP, 16-bit
// and mirrored TGA, version 1 PICT.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/picture/planydec.h"
#include "platform/picture/plexcept.h"

namespace test_platform_picture_formats {

typedef std::vector<unsigned char> Bytes;

void Put16(Bytes& b, unsigned v) { b.push_back(v & 0xFF), b.push_back((v >> 8) & 0xFF); }
void Put32(Bytes& b, unsigned v) { Put16(b, v & 0xFFFF), Put16(b, v >> 16); }
void Put16BE(Bytes& b, unsigned v) { b.push_back((v >> 8) & 0xFF), b.push_back(v & 0xFF); }

void Decode(const Bytes& data, PLBmp* bmp, const char* name = "picture")
{
    PLAnyPicDecoder decoder;
    decoder.MakeBmpFromMemory(data.data(), static_cast<int>(data.size()), bmp, 32, nullptr, name);
}

int ErrorOf(const Bytes& data, const char* name = "picture")
{
    PLWinBmp bmp;
    try {
        Decode(data, &bmp, name);
    } catch (const PLTextException& e) {
        EXPECT_TRUE(bmp.IsEmpty());
        return e.GetCode();
    }
    return 0;
}

TEST(AnyDecoder, TellsTheFormatFromTheFirstBytes)
{
    struct Row {
        std::string head;
        PLPicFormat format;
    } rows[] = {
        {"\x89PNG\r\n\x1a\n", PL_FT_PNG},
        {"\xFF\xD8\xFF\xE0", PL_FT_JPEG},
        {"GIF89a", PL_FT_GIF},
        {"GIF87a", PL_FT_GIF},
        {std::string("II*\0", 4), PL_FT_TIFF},
        {std::string("MM\0*", 4), PL_FT_TIFF},
        {"8BPS", PL_FT_PSD},
        {std::string("BM\0\0\0\0\0\0\0\0\0\0\0\0\x28\0\0\0", 18), PL_FT_WINBMP},
        {std::string("BM\0\0\0\0\0\0\0\0\0\0\0\0\x7B\x7B\0\0", 18), PL_FT_UNKNOWN},  // no such header
        {"P5\n", PL_FT_PGM},
        {"P2 ", PL_FT_PGM},
        {"P6\n", PL_FT_PPM},
        {"P3\t", PL_FT_PPM},
        {"P4\n", PL_FT_UNKNOWN},  // bitmaps are not among the formats
        {"GIF", PL_FT_UNKNOWN},
        {"", PL_FT_UNKNOWN},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.head);
        EXPECT_EQ(PLAnyPicDecoder::DetermineFormat(reinterpret_cast<const BYTE*>(row.head.data()),
                                                   static_cast<int>(row.head.size()), "x"),
                  row.format);
    }
    // PCX and TGA by their headers, PICT by its version opcode behind the file header.
    Bytes pcx(128, 0);
    pcx[0] = 0x0A, pcx[1] = 5, pcx[2] = 1, pcx[3] = 8;
    EXPECT_EQ(PLAnyPicDecoder::DetermineFormat(pcx.data(), 128, "x"), PL_FT_PCX);
    Bytes tga(18, 0);
    tga[2] = 2, tga[12] = 4, tga[14] = 4, tga[16] = 24;
    EXPECT_EQ(PLAnyPicDecoder::DetermineFormat(tga.data(), 18, "x"), PL_FT_TGA);
    tga[16] = 7;
    EXPECT_EQ(PLAnyPicDecoder::DetermineFormat(tga.data(), 18, "x"), PL_FT_UNKNOWN);
    Bytes pict(540, 0);
    pict[522] = 0x00, pict[523] = 0x11, pict[524] = 0x02, pict[525] = 0xFF;
    EXPECT_EQ(PLAnyPicDecoder::DetermineFormat(pict.data(), 540, "x"), PL_FT_PICT);
}

TEST(AnyDecoder, MetafilesGoByNameAndAreRefusedWithoutAPlayer)
{
    const Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const char* metafiles[] = {"a.wmf", "C:\\图片\\B.WMF", "x.Emf", "dir.emf\\picture", "图.wMf"};
    for (const char* name : metafiles) {
        SCOPED_TRACE(name);
        EXPECT_EQ(PLAnyPicDecoder::DetermineFormat(png.data(), static_cast<int>(png.size()), name), PL_FT_WMF);
        EXPECT_EQ(ErrorOf(png, name), PL_ERRFORMAT_NOT_COMPILED);
    }
    EXPECT_EQ(PLAnyPicDecoder::DetermineFormat(png.data(), static_cast<int>(png.size()), "a.wm"), PL_FT_PNG);
    EXPECT_EQ(PLAnyPicDecoder::DetermineFormat(png.data(), static_cast<int>(png.size()), "awmf"), PL_FT_PNG);
}

TEST(AnyDecoder, RefusesWhatItCannotRead)
{
    EXPECT_EQ(ErrorOf({}), PL_ERRUNKNOWN_FILE_TYPE);
    EXPECT_EQ(ErrorOf({'h', 'e', 'l', 'l', 'o'}), PL_ERRUNKNOWN_FILE_TYPE);
    // Only 32 bits per pixel are made.
    Bytes pgm = {'P', '5', ' ', '1', ' ', '1', ' ', '2', '5', '5', '\n', 7};
    PLAnyPicDecoder decoder;
    PLWinBmp bmp;
    try {
        decoder.MakeBmpFromMemory(pgm.data(), static_cast<int>(pgm.size()), &bmp, 8);
        FAIL();
    } catch (const PLTextException& e) {
        EXPECT_EQ(e.GetCode(), PL_ERRFORMAT_NOT_SUPPORTED);
    }
    decoder.MakeBmpFromMemory(pgm.data(), static_cast<int>(pgm.size()), &bmp, 32);
    EXPECT_EQ(bmp.GetPixel(0, 0), 0xFF070707u);
    // Sizes beyond the kit's limit are refused before anything is made.
    const std::string huge = "P5 65536 1 255\n";
    EXPECT_EQ(ErrorOf(Bytes(huge.begin(), huge.end())), PL_ERRFORMAT_UNKNOWN);  // not a number the format allows
    const std::string large = "P5 60000 60000 255\n";
    EXPECT_EQ(ErrorOf(Bytes(large.begin(), large.end())), PL_ERRDIB_TOO_LARGE);
    const std::string shortData = "P6 100 100 255\n\x01\x02";
    EXPECT_EQ(ErrorOf(Bytes(shortData.begin(), shortData.end())), PL_ERREND_OF_FILE);
}

Bytes PcxHeader(int w, int h, int bits, int planes, int bytesPerLine)
{
    Bytes b(128, 0);
    b[0] = 0x0A, b[1] = 5, b[2] = 1, b[3] = static_cast<unsigned char>(bits);
    b[8] = static_cast<unsigned char>(w - 1), b[10] = static_cast<unsigned char>(h - 1);
    b[65] = static_cast<unsigned char>(planes);
    b[66] = static_cast<unsigned char>(bytesPerLine);
    return b;
}

TEST(PCX, OneBitIsBlackAndWhite)
{
    Bytes b = PcxHeader(10, 2, 1, 1, 2);
    // Row 0: 1010 1010 11xx (a byte of two high bits is written as a run of one); row 1 a
    // run of two 0x00 bytes.
    for (int v : {0xAA, 0xC1, 0xC0, 0xC2, 0x00}) b.push_back(static_cast<unsigned char>(v));
    PLWinBmp bmp;
    Decode(b, &bmp);
    ASSERT_EQ(bmp.GetWidth(), 10);
    const DWORD white = 0xFFFFFFFF, black = 0xFF000000;
    const DWORD row0[10] = {white, black, white, black, white, black, white, black, white, white};
    for (int x = 0; x < 10; ++x) {
        EXPECT_EQ(bmp.GetPixel(x, 0), row0[x]) << x;
        EXPECT_EQ(bmp.GetPixel(x, 1), black) << x;
    }
}

TEST(PCX, FourPlanesIndexTheHeaderPalette)
{
    Bytes b = PcxHeader(2, 1, 1, 4, 2);
    for (int i = 0; i < 16; ++i) b[16 + 3 * i] = static_cast<unsigned char>(i * 16), b[17 + 3 * i] = 1, b[18 + 3 * i] = 2;
    // Pixel 0 has bits in planes 0 and 2 (index 5), pixel 1 in plane 3 (index 8).
    for (int v : {0x80, 0x00, 0x00, 0x00, 0x80, 0x00, 0x40, 0x00}) b.push_back(static_cast<unsigned char>(v));
    PLWinBmp bmp;
    Decode(b, &bmp);
    EXPECT_EQ(bmp.GetPixel(0, 0), 0xFF500102u);
    EXPECT_EQ(bmp.GetPixel(1, 0), 0xFF800102u);
}

Bytes BmpHeader(int w, int h, int bits, unsigned compression, int colours, size_t dataSize)
{
    Bytes b = {'B', 'M'};
    const unsigned offset = 14 + 40 + 4 * colours;
    Put32(b, static_cast<unsigned>(offset + dataSize));
    Put32(b, 0);
    Put32(b, offset);
    Put32(b, 40);
    Put32(b, static_cast<unsigned>(w));
    Put32(b, static_cast<unsigned>(h));
    Put16(b, 1);
    Put16(b, static_cast<unsigned>(bits));
    Put32(b, compression);
    Put32(b, static_cast<unsigned>(dataSize));
    Put32(b, 0), Put32(b, 0);
    Put32(b, static_cast<unsigned>(colours)), Put32(b, 0);
    for (int i = 0; i < colours; ++i) Put32(b, 0x00101010u * static_cast<unsigned>(i));
    return b;
}

TEST(BMP, RunLengthFourBitsWithMovesAndLineEnds)
{
    // 6 by 3, bottom-up. Bottom row: a run "1 2 1 2", end of line. Middle row: literal
    // pixels 5 6 7 (padded to a word), then a move of 0 right and 1 up. Top row: a run "3 4"
    // from where the move ended, then the end of the bitmap.
    const Bytes data = {0x04, 0x12, 0x00, 0x00, 0x00, 0x03, 0x56, 0x70, 0x00, 0x02,
                        0x00, 0x01, 0x02, 0x34, 0x00, 0x01};
    Bytes b = BmpHeader(6, 3, 4, 2, 16, data.size());
    b.insert(b.end(), data.begin(), data.end());
    PLWinBmp bmp;
    Decode(b, &bmp);
    const DWORD grey[8] = {0xFF000000u, 0xFF101010u, 0xFF202020u, 0xFF303030u,
                           0xFF404040u, 0xFF505050u, 0xFF606060u, 0xFF707070u};
    const int expected[3][6] = {{0, 0, 0, 3, 4, 0}, {5, 6, 7, 0, 0, 0}, {1, 2, 1, 2, 0, 0}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(bmp.GetPixel(x, y), grey[expected[y][x]]) << x << "," << y;
    // Codes that run out before the end of the bitmap are damage.
    Bytes cut(b.begin(), b.end() - 4);
    EXPECT_EQ(ErrorOf(cut), PL_ERREND_OF_FILE);
}

TEST(BMP, TopDownThirtyTwoBitsWithoutMasksIsOpaque)
{
    Bytes b = BmpHeader(2, -2 & 0xFFFFFFFF, 32, 0, 0, 16);
    for (unsigned v : {0x00112233u, 0x00445566u, 0x80778899u, 0x00AABBCCu}) Put32(b, v);
    PLWinBmp bmp;
    Decode(b, &bmp);
    EXPECT_FALSE(bmp.HasAlpha());
    EXPECT_EQ(bmp.GetPixel(0, 0), 0xFF112233u);  // first row is the top one
    EXPECT_EQ(bmp.GetPixel(0, 1), 0xFF778899u);
}

TEST(TGA, SixteenBitsTopDownMirroredWithAlphaBit)
{
    Bytes b(18, 0);
    b[2] = 2, b[12] = 2, b[14] = 1, b[16] = 16, b[17] = 0x20 | 0x10 | 1;
    Put16(b, 0x7C00);  // red, alpha bit clear
    Put16(b, 0x801F);  // blue, opaque
    PLWinBmp bmp;
    Decode(b, &bmp);
    EXPECT_TRUE(bmp.HasAlpha());
    // Stored right to left.
    EXPECT_EQ(bmp.GetPixel(1, 0), 0x00FF0000u);
    EXPECT_EQ(bmp.GetPixel(0, 0), 0xFF0000FFu);
}

TEST(PICT, VersionOneBitmap)
{
    Bytes b;
    Put16BE(b, 0);
    for (int v : {0, 0, 2, 8}) Put16BE(b, static_cast<unsigned>(v));  // frame: 8 wide, 2 high
    b.push_back(0x11), b.push_back(0x01);                             // version 1
    b.push_back(0x90);                                                // BitsRect, plain rows
    Put16BE(b, 2);                                                    // row bytes, a BitMap
    for (int v : {0, 0, 2, 8}) Put16BE(b, static_cast<unsigned>(v)); // bounds
    for (int v : {0, 0, 2, 8}) Put16BE(b, static_cast<unsigned>(v)); // source
    for (int v : {0, 0, 2, 8}) Put16BE(b, static_cast<unsigned>(v)); // target
    Put16BE(b, 0);                                                    // mode
    for (int v : {0xF0, 0x00, 0x0F, 0x00}) b.push_back(static_cast<unsigned char>(v));
    b.push_back(0xFF);
    PLWinBmp bmp;
    Decode(b, &bmp);
    ASSERT_EQ(bmp.GetWidth(), 8);
    EXPECT_EQ(bmp.GetPixel(0, 0), 0xFF000000u);  // bit set: black
    EXPECT_EQ(bmp.GetPixel(4, 0), 0xFFFFFFFFu);
    EXPECT_EQ(bmp.GetPixel(0, 1), 0xFFFFFFFFu);
    EXPECT_EQ(bmp.GetPixel(7, 1), 0xFF000000u);
    // Without any bitmap there is nothing to show.
    Bytes empty(b.begin(), b.begin() + 12);
    empty.push_back(0xFF);
    EXPECT_EQ(ErrorOf(empty), PL_ERRFORMAT_NOT_SUPPORTED);
}

// An uncompressed one-line TIFF of 8-bit CIELab pixels (L* 0..255, a* and b* signed).
Bytes LabTiff(const std::vector<std::array<int, 3>>& pixels)
{
    const unsigned w = static_cast<unsigned>(pixels.size());
    const unsigned tags = 10, ifd = 8, bits = ifd + 2 + tags * 12 + 4, strip = bits + 6;
    Bytes b{'I', 'I', 42, 0};
    Put32(b, ifd);
    Put16(b, tags);
    auto tag = [&](unsigned id, unsigned type, unsigned count, unsigned value) {
        Put16(b, id), Put16(b, type), Put32(b, count), Put32(b, value);
    };
    tag(256, 4, 1, w);
    tag(257, 4, 1, 1);
    tag(258, 3, 3, bits);
    tag(259, 3, 1, 1);
    tag(262, 3, 1, 8);  // CIELab
    tag(273, 4, 1, strip);
    tag(277, 3, 1, 3);
    tag(278, 4, 1, 1);
    tag(279, 4, 1, w * 3);
    tag(284, 3, 1, 1);
    Put32(b, 0);
    for (int i = 0; i < 3; ++i) Put16(b, 8);
    for (const auto& p : pixels)
        for (int v : p) b.push_back(static_cast<unsigned char>(v & 0xFF));
    return b;
}

TEST(TIFF, CieLabIsSrgbRelativeToItsWhite)
{
    // White, mid grey, black, then sRGB's red, green and blue rounded to whole units.
    const Bytes file = LabTiff({{255, 0, 0}, {136, 0, 0}, {0, 0, 0}, {136, 80, 67}, {224, -86, 83}, {82, 79, -108}});
    PLWinBmp bmp;
    Decode(file, &bmp, "lab.tif");
    ASSERT_EQ(bmp.GetWidth(), 6);
    const uint32_t expected[] = {0xFFFFFF, 0x7F7F7F, 0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    for (int x = 0; x < 6; ++x) {
        const uint32_t got = bmp.GetPixel(x, 0);
        for (int shift : {16, 8, 0}) {
            const int g = static_cast<int>((got >> shift) & 0xFF), e = static_cast<int>((expected[x] >> shift) & 0xFF);
            // Whole units of a* and b* leave the primaries a few levels from pure.
            EXPECT_LE(std::abs(g - e), x < 3 ? 1 : 8) << "pixel " << x << " channel " << shift;
        }
    }
}

}  // namespace test_platform_picture_formats
