// Damaged pictures: every cut-off prefix and many corrupted copies of a picture of each
// format either decode or raise the kit's error; none crashes, hangs or raises anything
// else, and a picture cut in half is always refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/picture/planydec.h"
#include "platform/picture/plexcept.h"
#include "tests/platform/picture/imagemagick.h"

namespace test_platform_picture_damage {

// Each test case is an index into a table of ImageMagick targets and options. The case writes one
// small picture to a temporary folder, checks that it decodes whole, then feeds its prefixes and
// altered copies to a fresh decoder. The decoding helper sorts each outcome into a code and
// records test failures itself, so callers may ignore the code and ask HasFailure() instead.
struct Sample {
    const char* target;
    std::vector<std::string> options;
};

const Sample kSamples[] = {
    {"PNG32:x.png", {"-interlace", "PNG"}},
    {"x.jpg", {"-interlace", "JPEG"}},
    {"x.jpg", {}},
    {"x.gif", {}},
    {"BMP3:x.bmp", {"-type", "TrueColor"}},
    {"BMP3:x.bmp", {"-colors", "20", "-compress", "RLE"}},
    {"BMP:x.bmp", {}},
    {"x.tga", {"-compress", "RLE"}},
    {"x.tif", {"-compress", "LZW"}},
    {"x.tif", {"-compress", "Zip", "-define", "tiff:tile-geometry=16x16"}},
    {"x.pcx", {"-colors", "30"}},
    {"x.pcx", {}},
    {"x.pgm", {}},
    {"x.ppm", {"-compress", "None"}},
    {"x.psd", {"-type", "TrueColorAlpha"}},
    {"x.pict", {}},
};

// 0: decoded, 1: the kit's error. Anything else fails the test.
int TryDecode(const std::vector<unsigned char>& data)
{
    PLAnyPicDecoder decoder;
    PLWinBmp bmp;
    try {
        decoder.MakeBmpFromMemory(data.data(), static_cast<int>(data.size()), &bmp, 32);
    } catch (const PLTextException&) {
        // A refusal must also leave the bitmap empty, with no half-decoded picture in it.
        EXPECT_TRUE(bmp.IsEmpty());
        return 1;
    } catch (const std::exception& e) {
        ADD_FAILURE() << "unexpected exception: " << e.what();
        return 2;
    }
    EXPECT_GT(bmp.GetWidth(), 0);
    return 0;
}

class Damage : public ::testing::TestWithParam<size_t> {};

TEST_P(Damage, CutAndCorruptedPicturesAreRefusedCleanly)
{
    if (!imtest::HaveConvert()) GTEST_SKIP() << "ImageMagick's /usr/bin/convert is not installed (package imagemagick)";
    const Sample& sample = kSamples[GetParam()];
    imtest::TempDir dir;
    // The fixed seed makes the plasma repeatable. Every prefix is decoded, so the work grows
    // roughly with the square of the file's size, and a small picture keeps it short.
    std::vector<std::string> args{"-seed", "3", "-size", "23x17", "plasma:fractal", "-depth", "8", "-alpha", "set",
                                  "-channel", "A", "-evaluate", "multiply", "0.8", "+channel"};
    args.insert(args.end(), sample.options.begin(), sample.options.end());
    const std::string target = sample.target;
    const size_t colon = target.find(':');
    const std::string name = colon == std::string::npos ? target : target.substr(colon + 1);
    // The format prefix must stay ahead of the folder: "BMP3:x.bmp" becomes "BMP3:", the folder,
    // then "/x.bmp", while the file is read back as plain "x.bmp".
    args.push_back(colon == std::string::npos ? dir.File(name) : target.substr(0, colon + 1) + dir.File(name));
    ASSERT_TRUE(imtest::Convert(args));
    const std::vector<unsigned char> whole = imtest::ReadFile(dir.File(name));
    ASSERT_FALSE(whole.empty());
    // Unless the intact picture decodes, the refusals below would prove nothing.
    ASSERT_EQ(TryDecode(whole), 0);

    for (size_t cut = 0; cut < whole.size(); ++cut) {
        const std::vector<unsigned char> part(whole.begin(), whole.begin() + static_cast<long>(cut));
        const int result = TryDecode(part);
        // For 101 bytes, cuts 0 to 50 must be refused; a longer prefix may do either, as it can
        // hold enough to decode.
        if (cut <= whole.size() / 2) {
            EXPECT_EQ(result, 1) << "a prefix of " << cut << " of " << whole.size() << " bytes was accepted";
        }
        if (HasFailure()) return;
    }

    // Corrupted copies: a few bytes replaced at places a fixed generator picks.
    unsigned seed = 12345u + static_cast<unsigned>(GetParam());
    // Unsigned overflow wraps, and the shift drops the low bits, which repeat in short cycles.
    auto next = [&seed]() { return (seed = seed * 1103515245u + 12345u) >> 8; };
    for (int round = 0; round < 400; ++round) {
        std::vector<unsigned char> copy = whole;
        const int changes = 1 + static_cast<int>(next() % 4);
        for (int i = 0; i < changes; ++i) {
            const size_t at = next() % copy.size();
            const unsigned kind = next() % 3;
            copy[at] = kind == 0 ? static_cast<unsigned char>(next()) : kind == 1 ? 0xFF : 0x00;
        }
        // The result is ignored because a changed byte may be harmless, or even equal to the old
        // one.
        TryDecode(copy);
        if (HasFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, Damage, ::testing::Range<size_t>(0, sizeof kSamples / sizeof kSamples[0]));

}  // namespace test_platform_picture_damage
