// How the SWF player draws, held against values worked out by hand: gradient ramps, the
// drawing quality, HTML text fields and their borders, video with an alpha plane.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/flash/swf.h"
#include "platform/flash/swfplayer.h"
#include "tests/platform/flash/swfwriter.h"
#include "tests/platform/gdi/support.h"

namespace test_platform_flash_look {

using swftest::Fill;
using swftest::ShapeBuilder;

constexpr uint32_t kWhite = 0xFFFFFFFF, kBlack = 0xFF000000;

std::shared_ptr<flash::Movie> Read(const swftest::Movie& m)
{
    auto bytes = m.Bytes();
    std::string error;
    auto movie = flash::ReadMovie(bytes.data(), bytes.size(), &error);
    EXPECT_TRUE(movie) << error;
    return movie;
}

// The player drawn at 1:1 (a 200 x 100 pixel movie) into a 200 x 100 context.
struct Stage {
    MemDC dc{200, 100};
    Stage() { EnsureGuiApp(); }
    void Draw(flash::Player& p)
    {
        dc.Fill(0xFF808080);
        p.Draw(dc.dc, RECT{0, 0, 200, 100}, false);
    }
    uint32_t At(int x, int y) const { return dc.At(x, y) | 0xFF000000u; }
};

uint32_t Rgb(int r, int g, int b) { return 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }

// A shape over the whole stage filled with one gradient.
swftest::Movie GradientStage(uint8_t kind, std::vector<std::pair<uint8_t, uint32_t>> stops, double scale,
                             int32_t tx, unsigned spread = 0)
{
    swftest::Movie m;
    m.Background(kWhite);
    ShapeBuilder b;
    b.Rect(0, 0, 4000, 2000, 1);
    b.End();
    m.Shape(1, {Fill::Gradient(kind, std::move(stops), scale, tx, 0, spread)}, {}, b);
    m.Place(1, 1);
    m.ShowFrame();
    return m;
}

// The gradient square 256 pixels wide from x 0: the centre of pixel x falls in the middle
// of ramp entry x.
constexpr double kSquare256 = 5120.0 / 32768;

TEST(FlashLook, GradientsShowTheRampEntryUnderEachPixel)
{
    // Ramp entries from the stops (10,200,0) at 0, (250,0,77) at 100, (0,255,255) at 180:
    // entry i mixes its two stops at (i - r0) / (r1 - r0), each channel rounded, halves up.
    struct Case {
        int x;  // pixel and entry
        uint32_t want;
    };
    const Case cases[] = {
        {1, Rgb(12, 198, 1)},       // 12.4, 198, 0.77
        {11, Rgb(36, 178, 8)},      // 36.4, 178, 8.47
        {49, Rgb(128, 102, 38)},    // 127.6, 102, 37.73
        {50, Rgb(130, 100, 39)},    // 130, 100, 38.5
        {75, Rgb(190, 50, 58)},     // 190, 50, 57.75
        {104, Rgb(238, 13, 86)},    // 237.5, 12.75, 85.9
        {112, Rgb(213, 38, 104)},   // 212.5, 38.25, 103.7
        {121, Rgb(184, 67, 124)},   // 184.375, 66.9375, 123.725
        {180, Rgb(0, 255, 255)},    // the last stop
        {199, Rgb(0, 255, 255)},    // after it
    };
    flash::Player p(Read(GradientStage(0x10, {{0, Rgb(10, 200, 0)}, {100, Rgb(250, 0, 77)}, {180, Rgb(0, 255, 255)}},
                                       kSquare256, 2560)));
    Stage s;
    s.Draw(p);
    for (const auto& c : cases)
        for (int y : {0, 50, 99}) EXPECT_EQ(s.At(c.x, y), c.want) << c.x << "," << y;
}

TEST(FlashLook, RampsMixStraightColoursAndTheirAlpha)
{
    // Transparent red to opaque blue; entry 127 is (128, 0, 127) at alpha 127, over white
    // (191.75, 128, 191.25). Mixed premultiplied it would be blue at alpha 127: (128, 128, 255).
    flash::Player p(Read(GradientStage(0x10, {{0, 0x00FF0000}, {255, 0xFF0000FF}}, kSquare256, 2560)));
    Stage s;
    s.Draw(p);
    const uint32_t px = s.At(127, 50);
    EXPECT_NEAR(int((px >> 16) & 0xFF), 192, 1);
    EXPECT_NEAR(int((px >> 8) & 0xFF), 128, 1);
    EXPECT_NEAR(int(px & 0xFF), 191, 1);
}

TEST(FlashLook, RadialRampsSpreadByEntries)
{
    // Black to white (entry i is level i) around the stage's corner, radius 64 pixels: the
    // pixel centre at distance r shows entry floor(4 r), padded, reflected or repeated
    // past 255.
    struct Case {
        int x, y;
        int pad, reflect, repeat;
    };
    const Case cases[] = {
        {10, 0, 42, 42, 42},       // r 10.512
        {40, 30, 202, 202, 202},   // r 50.700
        {70, 0, 255, 229, 26},     // r 70.502: entry 282
        {100, 20, 255, 101, 154},  // r 102.569: entry 410
    };
    for (unsigned spread : {0u, 1u, 2u}) {
        flash::Player p(Read(GradientStage(0x12, {{0, kBlack}, {255, kWhite}}, 1280.0 / 16384, 0, spread)));
        Stage s;
        s.Draw(p);
        for (const auto& c : cases) {
            const int level = spread == 0 ? c.pad : spread == 1 ? c.reflect : c.repeat;
            EXPECT_EQ(s.At(c.x, c.y), Rgb(level, level, level)) << c.x << "," << c.y << " spread " << spread;
        }
    }
}

}  // namespace test_platform_flash_look
