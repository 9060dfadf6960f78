// The decoders against ImageMagick: pictures of every format the kit reads, made by
// ImageMagick over a table of sizes, depths and alpha, decode to the same pixels as
// ImageMagick's own decoding of the same file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/picture/planydec.h"
#include "platform/picture/plexcept.h"
#include "tests/platform/picture/imagemagick.h"

namespace test_platform_picture_decode {

// The pictures a case starts from: a colour plasma, the same with an alpha ramp, and
// quantised forms of them (ImageMagick's quantiser is slow, so they are made once).
enum Base { kPlain, kAlpha, kColours16, kColours100, kMono, kBinaryAlpha, kBaseCount };

struct Case {
    const char* name;
    PLPicFormat format;
    const char* target;                // output file, with ImageMagick's format prefix when needed
    std::vector<std::string> options;  // applied to the base picture before writing
    Base base;
    bool alpha;                        // the kit's alpha flag expected
    int tolerance;                     // per channel
    // ImageMagick cannot read back what it wrote: the reference is the pixels it wrote.
    bool referenceFromPng = false;
    // ImageMagick packs rows shorter than 8 bytes, which the format stores plain.
    bool noTinyRows = false;
    // Stored on its side: the picture's width is the base's height.
    bool turned = false;
};

const std::vector<Case>& Cases()
{
    static const std::vector<Case> cases = {
        // PNG
        {"png rgb", PL_FT_PNG, "PNG24:x.png", {}, kPlain, false, 0},
        {"png rgba", PL_FT_PNG, "PNG32:x.png", {}, kAlpha, true, 0},
        {"png grey", PL_FT_PNG, "x.png", {"-colorspace", "Gray", "-define", "png:color-type=0"}, kPlain, false, 0},
        {"png grey alpha", PL_FT_PNG, "x.png", {"-colorspace", "Gray", "-define", "png:color-type=4"}, kAlpha, true, 0},
        {"png palette", PL_FT_PNG, "PNG8:x.png", {}, kColours16, false, 0},
        {"png palette trns", PL_FT_PNG, "PNG8:x.png", {}, kBinaryAlpha, true, 0},
        {"png 16 rgb", PL_FT_PNG, "PNG48:x.png", {"-depth", "16", "-evaluate", "multiply", "0.9973"}, kPlain, false, 0},
        {"png 16 rgba", PL_FT_PNG, "PNG64:x.png", {"-depth", "16", "-evaluate", "multiply", "0.9973"}, kAlpha, true, 0},
        {"png 1 bit", PL_FT_PNG, "x.png", {}, kMono, false, 0},
        {"png interlaced", PL_FT_PNG, "PNG32:x.png", {"-interlace", "PNG"}, kAlpha, true, 0},
        {"png interlaced rgb", PL_FT_PNG, "PNG24:x.png", {"-interlace", "PNG"}, kPlain, false, 0},
        {"png interlaced palette", PL_FT_PNG, "PNG8:x.png", {"-interlace", "PNG"}, kColours16, false, 0},
        // JPEG
        {"jpeg colour", PL_FT_JPEG, "x.jpg", {"-quality", "90"}, kPlain, false, 0},
        {"jpeg 444", PL_FT_JPEG, "x.jpg", {"-sampling-factor", "1x1", "-quality", "75"}, kPlain, false, 0},
        {"jpeg grey", PL_FT_JPEG, "x.jpg", {"-colorspace", "Gray"}, kPlain, false, 0},
        {"jpeg progressive", PL_FT_JPEG, "x.jpg", {"-interlace", "JPEG"}, kPlain, false, 0},
        {"jpeg cmyk", PL_FT_JPEG, "x.jpg", {"-colorspace", "CMYK"}, kPlain, false, 1},
        // GIF
        {"gif", PL_FT_GIF, "x.gif", {}, kColours16, false, 0},
        {"gif transparent", PL_FT_GIF, "x.gif", {}, kBinaryAlpha, true, 0},
        {"gif interlaced", PL_FT_GIF, "x.gif", {"-interlace", "GIF"}, kPlain, false, 0},
        // BMP
        {"bmp 24", PL_FT_WINBMP, "BMP3:x.bmp", {"-type", "TrueColor"}, kPlain, false, 0},
        {"bmp 32 alpha", PL_FT_WINBMP, "BMP:x.bmp", {}, kAlpha, true, 0},
        {"bmp 8", PL_FT_WINBMP, "BMP3:x.bmp", {}, kColours100, false, 0},
        {"bmp 4", PL_FT_WINBMP, "BMP3:x.bmp", {}, kColours16, false, 0},
        {"bmp 1", PL_FT_WINBMP, "BMP3:x.bmp", {}, kMono, false, 0},
        {"bmp rle8", PL_FT_WINBMP, "BMP3:x.bmp", {"-compress", "RLE"}, kColours100, false, 0},
        {"bmp 16", PL_FT_WINBMP, "BMP:x.bmp", {"-define", "bmp:subtype=RGB565"}, kPlain, false, 0},
        {"bmp os2", PL_FT_WINBMP, "BMP2:x.bmp", {}, kColours100, false, 0},
        // TGA
        {"tga 24", PL_FT_TGA, "x.tga", {"-compress", "None"}, kPlain, false, 0},
        {"tga 32", PL_FT_TGA, "x.tga", {"-compress", "None"}, kAlpha, true, 0},
        {"tga rle", PL_FT_TGA, "x.tga", {"-compress", "RLE"}, kAlpha, true, 0},
        {"tga grey", PL_FT_TGA, "x.tga", {"-colorspace", "Gray", "-compress", "None"}, kPlain, false, 0},
        {"tga palette", PL_FT_TGA, "x.tga", {"-compress", "None"}, kColours16, false, 0},
        {"tga palette rle", PL_FT_TGA, "x.tga", {"-compress", "RLE"}, kColours16, false, 0},
        // TIFF
        {"tiff rgb", PL_FT_TIFF, "x.tif", {"-compress", "None"}, kPlain, false, 0},
        {"tiff lzw", PL_FT_TIFF, "x.tif", {"-compress", "LZW"}, kPlain, false, 0},
        {"tiff zip rgba", PL_FT_TIFF, "x.tif", {"-compress", "Zip"}, kAlpha, true, 0},
        {"tiff grey", PL_FT_TIFF, "x.tif", {"-colorspace", "Gray"}, kPlain, false, 0},
        {"tiff grey 16", PL_FT_TIFF, "x.tif", {"-colorspace", "Gray", "-depth", "16", "-evaluate", "multiply", "0.9973"}, kPlain, false, 0},
        {"tiff rgb 16", PL_FT_TIFF, "x.tif", {"-depth", "16", "-evaluate", "multiply", "0.9973"}, kPlain, false, 0},
        {"tiff palette", PL_FT_TIFF, "x.tif", {}, kColours16, false, 0},
        {"tiff group4", PL_FT_TIFF, "x.tif", {"-compress", "Group4"}, kMono, false, 0},
        {"tiff min-is-white", PL_FT_TIFF, "x.tif", {"-colorspace", "Gray", "-define", "tiff:photometric=min-is-white"}, kPlain, false, 0},
        {"tiff tiled", PL_FT_TIFF, "x.tif", {"-define", "tiff:tile-geometry=16x16"}, kPlain, false, 0},
        {"tiff planes", PL_FT_TIFF, "x.tif", {"-interlace", "Plane"}, kPlain, false, 0},
        {"tiff cmyk", PL_FT_TIFF, "x.tif", {"-colorspace", "CMYK"}, kPlain, false, 1},
        // (ImageMagick reads 8-bit a* and b* half a unit off what it wrote and scales 16-bit
        // ones by 257 where the format says 256: dark channels of saturated colours differ by a
        // few levels. Exact values are checked in test_platform_picture_formats.)
        {"tiff lab 16", PL_FT_TIFF, "x.tif", {"-colorspace", "Lab", "-depth", "16"}, kPlain, false, 6},
        {"tiff top right", PL_FT_TIFF, "x.tif", {"-orient", "TopRight"}, kPlain, false, 0},
        {"tiff bottom right", PL_FT_TIFF, "x.tif", {"-orient", "BottomRight"}, kPlain, false, 0},
        {"tiff bottom left", PL_FT_TIFF, "x.tif", {"-orient", "BottomLeft"}, kPlain, false, 0},
        {"tiff left top", PL_FT_TIFF, "x.tif", {"-orient", "LeftTop"}, kPlain, false, 0, false, false, true},
        {"tiff right top", PL_FT_TIFF, "x.tif", {"-orient", "RightTop"}, kPlain, false, 0, false, false, true},
        {"tiff right bottom", PL_FT_TIFF, "x.tif", {"-orient", "RightBottom"}, kPlain, false, 0, false, false, true},
        {"tiff left bottom", PL_FT_TIFF, "x.tif", {"-orient", "LeftBottom"}, kPlain, false, 0, false, false, true},
        {"tiff left bottom tiled", PL_FT_TIFF, "x.tif", {"-orient", "LeftBottom", "-define", "tiff:tile-geometry=16x16"},
         kPlain, false, 0, false, false, true},
        // PCX (ImageMagick writes every PCX with 8-bit planes; the 1-bit and 4-bit kinds are
        // checked with pictures made by hand in test_platform_picture_formats)
        {"pcx 24", PL_FT_PCX, "x.pcx", {}, kPlain, false, 0},
        {"pcx 8", PL_FT_PCX, "x.pcx", {}, kColours100, false, 0},
        {"pcx rgba", PL_FT_PCX, "x.pcx", {}, kAlpha, true, 0},
        // netpbm
        {"pgm binary", PL_FT_PGM, "x.pgm", {}, kPlain, false, 0},
        {"pgm text", PL_FT_PGM, "x.pgm", {"-compress", "None"}, kPlain, false, 0},
        {"pgm 16", PL_FT_PGM, "x.pgm", {"-depth", "16", "-evaluate", "multiply", "0.9973"}, kPlain, false, 0},
        {"ppm binary", PL_FT_PPM, "x.ppm", {}, kPlain, false, 0},
        {"ppm text", PL_FT_PPM, "x.ppm", {"-compress", "None"}, kPlain, false, 0},
        {"ppm 16", PL_FT_PPM, "x.ppm", {"-depth", "16", "-evaluate", "multiply", "0.9973"}, kPlain, false, 0},
        // PSD
        // (ImageMagick writes pictures of few colours as indexed PSD it cannot read back,
        // so true colour is asked for.)
        {"psd rgb", PL_FT_PSD, "x.psd", {"-type", "TrueColor"}, kPlain, false, 0},
        {"psd rgb raw", PL_FT_PSD, "x.psd", {"-type", "TrueColor", "-compress", "None"}, kPlain, false, 0},
        // (ImageMagick writes colours as they are but reads them as blended onto white,
        // which wraps dark ones; a light picture reads the same either way.)
        {"psd rgba", PL_FT_PSD, "x.psd",
         {"-channel", "RGB", "-evaluate", "multiply", "0.25", "-evaluate", "add", "75%", "-channel", "A", "-evaluate",
          "multiply", "0.5", "-evaluate", "add", "40%", "+channel", "-type", "TrueColorAlpha"},
         kAlpha, true, 1},
        {"psd grey", PL_FT_PSD, "x.psd", {"-colorspace", "Gray"}, kPlain, false, 0},
        {"psd 16", PL_FT_PSD, "x.psd", {"-depth", "16", "-evaluate", "multiply", "0.9973"}, kPlain, false, 0},
        {"psd palette", PL_FT_PSD, "x.psd", {"-depth", "8"}, kColours16, false, 0, true},
        {"psd cmyk", PL_FT_PSD, "x.psd", {"-colorspace", "CMYK"}, kPlain, false, 1},
        // PICT
        {"pict rgb", PL_FT_PICT, "x.pict", {}, kPlain, false, 0, false, true},
        {"pict palette", PL_FT_PICT, "x.pict", {}, kColours16, false, 0, false, true},
        {"pict rgba", PL_FT_PICT, "x.pict", {}, kAlpha, false, 0, false, true},
    };
    return cases;
}

struct Size {
    int w, h;
};

const Size kSizes[] = {{37, 23}, {8, 3}, {1, 1}, {300, 2}};

std::string FileOf(const std::string& target)
{
    const size_t colon = target.find(':');
    return colon == std::string::npos ? target : target.substr(colon + 1);
}

// The target in the folder, its format prefix kept in front.
std::string TargetIn(const imtest::TempDir& dir, const std::string& target)
{
    const size_t colon = target.find(':');
    if (colon == std::string::npos) return dir.File(target);
    return target.substr(0, colon + 1) + dir.File(target.substr(colon + 1));
}

// The base pictures, made once per size: a colour plasma and the same with an alpha ramp.
class Differential : public ::testing::TestWithParam<size_t> {
protected:
    static void SetUpTestSuite() { dir_ = new imtest::TempDir; }
    static void TearDownTestSuite()
    {
        delete dir_;
        dir_ = nullptr;
    }

    static std::string MakeBase(const Size& size, Base base)
    {
        const std::string geometry = std::to_string(size.w) + "x" + std::to_string(size.h);
        const std::string file = dir_->File("base" + geometry + "_" + std::to_string(base) + ".png");
        if (std::ifstream(file).good()) return file;
        bool made = false;
        switch (base) {
        case kPlain:
            made = imtest::Convert({"-seed", "7", "-size", geometry, "plasma:fractal", "-depth", "8", file});
            break;
        case kAlpha:
            made = imtest::Convert({MakeBase(size, kPlain), "(", "-size", geometry, "gradient:white-black", "-rotate", "30",
                                    "-resize", geometry + "!", ")", "-alpha", "off", "-compose", "CopyOpacity", "-composite",
                                    "-channel", "A", "-evaluate", "multiply", "0.9", "+channel", "-depth", "8", file});
            break;
        case kColours16: made = imtest::Convert({MakeBase(size, kPlain), "-colors", "16", "PNG8:" + file}); break;
        case kColours100: made = imtest::Convert({MakeBase(size, kPlain), "-colors", "100", "PNG8:" + file}); break;
        case kMono: made = imtest::Convert({MakeBase(size, kPlain), "-monochrome", file}); break;
        case kBinaryAlpha:
            made = imtest::Convert({MakeBase(size, kAlpha), "-channel", "A", "-threshold", "50%", "+channel", "-colors", "20",
                                    "PNG8:" + file});
            break;
        default: break;
        }
        return made ? file : "";
    }

    static imtest::TempDir* dir_;
};

imtest::TempDir* Differential::dir_ = nullptr;

TEST_P(Differential, SamePixelsAsImageMagick)
{
    if (!imtest::HaveConvert()) GTEST_SKIP() << "ImageMagick's /usr/bin/convert is not installed (package imagemagick)";
    const Case& c = Cases()[GetParam()];
    imtest::TempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    for (const Size& size : kSizes) {
        if (c.noTinyRows && size.w * 4 < 8) continue;
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(size.w) + "x" + std::to_string(size.h));
        const std::string base = MakeBase(size, c.base);
        ASSERT_FALSE(base.empty());
        const std::string file = dir.File(FileOf(c.target));
        const std::string raw = dir.File("ref.rgba");
        // One run writes the picture and decodes it again. ImageMagick keeps a TGA's rows in
        // file order and notes the orientation; -auto-orient applies it. Samples come at 16
        // bits and are rounded to 8 here.
        std::vector<std::string> args{"-respect-parentheses", "(", base};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), {"-write", TargetIn(dir, c.target), ")"});
        if (!c.referenceFromPng) args.insert(args.end(), {"+delete", "(", file + "[0]", "-auto-orient", ")"});
        args.insert(args.end(), {"-depth", "16", "-endian", "MSB", "rgba:" + raw});
        ASSERT_TRUE(imtest::Convert(args)) << "ImageMagick could not make or read " << c.target;
        const std::vector<unsigned char> data = imtest::ReadFile(file);
        const std::vector<unsigned char> ref16 = imtest::ReadFile(raw);
        std::vector<unsigned char> ref(ref16.size() / 2);
        for (size_t i = 0; i < ref.size(); ++i)
            ref[i] = static_cast<unsigned char>((((ref16[2 * i] << 8) | ref16[2 * i + 1]) * 255u + 32767u) / 65535u);

        PLAnyPicDecoder decoder;
        PLWinBmp bmp;
        try {
            decoder.MakeBmpFromMemory(data.data(), static_cast<int>(data.size()), &bmp, 32, nullptr, FileOf(c.target).c_str());
        } catch (const PLTextException& e) {
            ADD_FAILURE() << "kit error " << e.GetCode() << ": " << e.what();
            continue;
        }
        const int w = c.turned ? size.h : size.w, h = c.turned ? size.w : size.h;
        ASSERT_EQ(bmp.GetWidth(), w);
        ASSERT_EQ(bmp.GetHeight(), h);
        ASSERT_EQ(ref.size(), static_cast<size_t>(w) * h * 4);
        // A picture whose alpha came out wholly opaque may be written without it.
        bool transparent = false;
        for (size_t i = 3; i < ref.size(); i += 4) transparent = transparent || ref[i] != 255;
        if (transparent || !c.alpha) {
            EXPECT_EQ(bmp.HasAlpha(), c.alpha);
        }
        int bad = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const unsigned char* r = &ref[(static_cast<size_t>(y) * w + x) * 4];
                const DWORD p = bmp.GetPixel(x, y);
                const int got[4] = {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
                                    static_cast<int>(p & 0xFF), static_cast<int>(p >> 24)};
                // The colour of a wholly transparent pixel shows nowhere.
                const int channels = r[3] == 0 && got[3] == 0 ? 0 : 4;
                bool same = true;
                for (int i = 0; i < channels; ++i) same = same && std::abs(got[i] - r[i]) <= c.tolerance;
                if (!same && ++bad <= 3) {
                    char text[160];
                    std::snprintf(text, sizeof text, "pixel (%d, %d): kit %d %d %d %d, ImageMagick %d %d %d %d", x, y, got[0],
                                  got[1], got[2], got[3], r[0], r[1], r[2], r[3]);
                    ADD_FAILURE() << text;
                }
            }
        }
        EXPECT_EQ(bad, 0);
    }
}

std::string CaseName(const ::testing::TestParamInfo<size_t>& info)
{
    std::string name = Cases()[info.param].name;
    for (char& ch : name)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Formats, Differential, ::testing::Range<size_t>(0, Cases().size()), CaseName);

}  // namespace test_platform_picture_decode
