// Metafiles as another program writes them: a PostScript page of our own turned into EMF
// by pstoedit (in its form for office suites), decoded here and compared with
// Ghostscript's rendering of the same page.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/metafile/wmfdecoder.h"
#include "platform/picture/planydec.h"
#include "platform/picture/plexcept.h"
#include "tests/platform/gdi/support.h"
#include "tests/platform/picture/imagemagick.h"

namespace test_platform_metafile_realfiles {

const char* const kPstoedit = "/usr/bin/pstoedit";
const char* const kGhostscript = "/usr/bin/gs";

// 200 x 100 points on a light grey ground (so the metafile's frame is the page): a red
// square, a blue disc, a green curved shape, a black line drawn as one path of segments
// and a word with a Latin-1 letter.
const char* const kPage = R"(%!PS-Adobe-3.0
%%BoundingBox: 0 0 200 100
0.9 setgray 0 0 moveto 200 0 lineto 200 100 lineto 0 100 lineto closepath fill
1 0 0 setrgbcolor 10 10 moveto 70 10 lineto 70 70 lineto 10 70 lineto closepath fill
0 0 1 setrgbcolor newpath 150 60 30 0 360 arc closepath fill
0 0.6 0 setrgbcolor 90 10 moveto 100 60 130 60 140 10 curveto closepath fill
0 setgray 4 setlinewidth 10 90 moveto 60 90 lineto 60 80 lineto 110 80 lineto stroke
/Helvetica findfont 12 scalefont setfont 100 85 moveto (caf\351) show
showpage
)";

PLWinBmp* Decode(const std::vector<unsigned char>& data, const char* name, PLWinBmp* bmp)
{
    PLAnyPicDecoder decoder;
    try {
        decoder.MakeBmpFromMemory(data.data(), static_cast<int>(data.size()), bmp, 32, nullptr, name);
    } catch (const PLTextException& e) {
        ADD_FAILURE() << name << ": kit error " << e.GetCode() << ": " << e.what();
        return nullptr;
    }
    return bmp;
}

int Distance(uint32_t a, uint32_t b)
{
    int d = 0;
    for (int shift : {16, 8, 0}) d += std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
    return d;
}

TEST(RealMetafiles, PstoeditEmfLooksLikeGhostscriptsPage)
{
    if (access(kPstoedit, X_OK) != 0 || access(kGhostscript, X_OK) != 0)
        GTEST_SKIP() << "pstoedit or Ghostscript is not installed (packages pstoedit, ghostscript)";
    EnsureGuiApp();
    metafile::InstallMetafileDecoder();
    imtest::TempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    const std::string ps = dir.File("page.ps"), emf = dir.File("page.emf"), png = dir.File("page.png");
    imtest::WriteFile(ps, std::vector<unsigned char>(kPage, kPage + std::char_traits<char>::length(kPage)));
    // (Its other form keeps the frame in logical units while mapping them 15 to 1, which
    // shows nothing on any player.)
    ASSERT_TRUE(imtest::Run(kPstoedit, {"-q", "-f", "emf:-OO", ps, emf}));
    ASSERT_TRUE(imtest::Run(kGhostscript, {"-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=png16m", "-r96",
                                           "-dDEVICEWIDTHPOINTS=200", "-dDEVICEHEIGHTPOINTS=100", "-dFIXEDMEDIA",
                                           "-sOutputFile=" + png, ps}));
    PLWinBmp ours, ref;
    ASSERT_TRUE(Decode(imtest::ReadFile(emf), "page.emf", &ours));
    ASSERT_TRUE(Decode(imtest::ReadFile(png), "page.png", &ref));
    ASSERT_GT(ours.GetWidth(), 100);
    // Both show the page: compare them on a grid of points in page fractions.
    auto at = [](const PLWinBmp& b, double fx, double fy) {
        return b.GetPixel(static_cast<int>(fx * (b.GetWidth() - 1)), static_cast<int>(fy * (b.GetHeight() - 1))) & 0xFFFFFFu;
    };
    const struct {
        double fx, fy;
        uint32_t rgb;
    } probes[] = {{0.2, 0.6, 0xFF0000}, {0.75, 0.4, 0x0000FF}, {0.575, 0.8, 0x009900}, {0.95, 0.95, 0xE6E6E6}};
    for (const auto& p : probes) {
        EXPECT_LE(Distance(at(ours, p.fx, p.fy), p.rgb), 6) << p.fx << "," << p.fy;
        EXPECT_LE(Distance(at(ref, p.fx, p.fy), p.rgb), 6) << p.fx << "," << p.fy;
    }
    int same = 0, all = 0;
    for (int gy = 0; gy < 50; ++gy)
        for (int gx = 0; gx < 100; ++gx, ++all)
            if (Distance(at(ours, (gx + 0.5) / 100, (gy + 0.5) / 50), at(ref, (gx + 0.5) / 100, (gy + 0.5) / 50)) <= 30) ++same;
    // Text (another face) and the ends of the thick line (the pen's round caps against
    // PostScript's butt caps) may differ.
    EXPECT_GE(same * 100, all * 95) << same << " of " << all << " points agree";
}

}  // namespace test_platform_metafile_realfiles
