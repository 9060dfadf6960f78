// Animated GIFs as other programs write them: ImageMagick's frames with their disposals,
// gifsicle's optimised and interlaced rewrites of them, each frame compared with
// ImageMagick's own coalesced frames.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "objects/general/animpic/PLAnimGif.h"
#include "platform/storage/memstream.h"
#include "tests/platform/picture/imagemagick.h"

namespace test_animpic_realfiles {

const char* const kGifsicle = "/usr/bin/gifsicle";
// These must agree with the picture that Convert builds in the test: a 24x16 canvas, and one frame
// for the ground plus one for each of the three squares.
const int kW = 24, kH = 16, kFrames = 4;

// Frame n's pixels as 0xRRGGBB, top-down.
std::vector<uint32_t> Reference(const imtest::TempDir& dir, int n)
{
    const std::vector<unsigned char> raw = imtest::ReadFile(dir.File("f" + std::to_string(n) + ".rgb"));
    std::vector<uint32_t> out;
    // The raw file has no header, just three bytes a pixel, so a full frame is 24 * 16 * 3 = 1152
    // bytes and gives 384 entries. An incomplete pixel at the end is dropped; the test's size
    // check then reports the short frame.
    for (size_t i = 0; i + 2 < raw.size(); i += 3) out.push_back((raw[i] << 16) | (raw[i + 1] << 8) | raw[i + 2]);
    return out;
}

TEST(RealGifs, FramesMatchImageMagicksCoalescedOnes)
{
    if (!imtest::HaveConvert() || access(kGifsicle, X_OK) != 0)
        GTEST_SKIP() << "ImageMagick or gifsicle is not installed (packages imagemagick, gifsicle)";
    imtest::TempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    // A red ground, then squares each put back afterwards (disposal 3), the last one to the
    // ground colour (disposal 2).
    const std::string made = dir.File("made.gif");
    ASSERT_TRUE(imtest::Convert({"-dispose", "none", "-size", "24x16", "xc:red", "-dispose", "previous", "-page",
                                 "24x16+2+2", "-size", "6x6", "xc:lime", "-page", "24x16+10+6", "-size", "6x6",
                                 "xc:blue", "-dispose", "background", "-page", "24x16+16+1", "-size", "5x5",
                                 "xc:white", "-loop", "0", made}));
    const struct {
        const char* name;
        std::vector<std::string> gifsicle;  // a rewrite by gifsicle; none when empty
    } files[] = {
        {"ImageMagick's", {}},
        {"gifsicle's optimised", {"-O3"}},
        {"gifsicle's interlaced", {"-i"}},
        {"gifsicle's with comments", {"--comment", "x", "--name", "y"}},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        std::string file = made;
        // An empty argument list leaves file equal to made, so the first round reads ImageMagick's
        // own output.
        if (!f.gifsicle.empty()) {
            file = dir.File("rewritten.gif");
            std::vector<std::string> args = f.gifsicle;
            args.insert(args.end(), {made, "-o", file});
            ASSERT_TRUE(imtest::Run(kGifsicle, args));
        }
        // The reference comes from the file under test, not from made.gif. With +adjoin each frame
        // gets its own file, f0.rgb to f3.rgb, the names that Reference reads; each round writes
        // them anew.
        ASSERT_TRUE(imtest::Convert({file, "-coalesce", "+adjoin", "-depth", "8", dir.File("f%d.rgb")}));
        const std::vector<unsigned char> bytes = imtest::ReadFile(file);
        auto source = new PLMemSource;
        source->Open(bytes.data(), static_cast<int>(bytes.size()), "real.gif");
        PLAnimGif gif;
        ASSERT_TRUE(gif.OpenSource(source));
        ASSERT_EQ(gif.m_nWidth, kW);
        for (int n = 0; n < kFrames; ++n) {
            // The call comes before the comparison even for frame 0: opening the source does not
            // count as showing the first frame.
            ASSERT_EQ(gif.NextFrame(0), 1);
            const std::vector<uint32_t> ref = Reference(dir, n);
            ASSERT_EQ(ref.size(), static_cast<size_t>(kW * kH)) << "frame " << n;
            // Mismatches are counted, so a wrong frame gives one failure with its extent instead
            // of up to 384.
            int bad = 0;
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x)
                    if ((gif.GetFrameBitmap()->GetPixel(x, y) & 0xFFFFFFu) != ref[static_cast<size_t>(y * kW + x)]) ++bad;
            EXPECT_EQ(bad, 0) << "frame " << n;
        }
    }
}

}  // namespace test_animpic_realfiles
