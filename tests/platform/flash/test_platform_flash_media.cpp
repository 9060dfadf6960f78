// Drawing details of the SWF player held against results worked out by hand: the movie's
// background colour, gradient stops and their interpolation, lines that ignore scaling.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/flash/swf.h"
#include "platform/flash/swfplayer.h"
#include "tests/platform/flash/stage.h"
#include "tests/platform/flash/swfwriter.h"
#include "tests/platform/gdi/support.h"

namespace test_platform_flash_media {

using swftest::Fill;
using swftest::Read;
using swftest::ShapeBuilder;
using swftest::Stage;

constexpr uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF, kBlack = 0xFF000000;

TEST(FlashMedia, TheFirstBackgroundColourHolds)
{
    struct Case {
        const char* name;
        std::vector<std::vector<uint32_t>> colours;  // set in each frame, in order
        std::vector<uint32_t> shown;                  // frames 0, 1, 2, then 0 again
    };
    const Case cases[] = {
        {"two in the first frame", {{kRed, kBlue}, {}, {}}, {kRed, kRed, kRed, kRed}},
        {"a later frame's", {{kRed}, {kBlue}, {}}, {kRed, kRed, kRed, kRed}},
        {"none until the second frame", {{}, {kBlue}, {kRed}}, {kWhite, kBlue, kBlue, kBlue}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        swftest::Movie m;
        for (const auto& frame : c.colours) {
            for (uint32_t colour : frame) m.Background(colour);
            m.ShowFrame();
        }
        auto movie = Read(m);
        flash::Player p(movie);
        Stage s;
        for (size_t i = 0; i < c.shown.size(); ++i) {
            s.Draw(p);
            EXPECT_EQ(p.CurrentFrame(), int(i % 3));
            EXPECT_EQ(s.At(100, 50), c.shown[i]) << "step " << i;
            EXPECT_EQ(p.BackgroundColor() | 0xFF000000u, c.shown[i]);
            p.Advance();
        }
    }
}

// A 100-pixel square at the left whose gradient runs from x 0 to x 100, so that pixel x
// shows the ramp at (x + 0.5) / 100.
swftest::Movie GradientSquare(std::vector<std::pair<uint8_t, uint32_t>> stops, unsigned interpolation)
{
    swftest::Movie m;
    m.Background(kWhite);
    ShapeBuilder b;
    b.Rect(0, 0, 2000, 2000, 1);
    b.End();
    m.Shape(1, {Fill::Gradient(0x10, std::move(stops), 2000.0 / 32768, 1000, 0, 0, interpolation)}, {}, b);
    m.Place(1, 1);
    m.ShowFrame();
    return m;
}

TEST(FlashMedia, GradientStopsAtOrBeforeTheirPredecessorMakeHardSteps)
{
    // The step at ratio 128 falls at x 50.2: pixel 49 is black, pixel 50 white.
    struct Case {
        const char* name;
        std::vector<std::pair<uint8_t, uint32_t>> stops;
    };
    const Case cases[] = {
        {"equal ratios", {{0, kBlack}, {128, kBlack}, {128, kWhite}, {255, kWhite}}},
        {"a ratio going back", {{0, kBlack}, {128, kBlack}, {64, kWhite}, {255, kWhite}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        flash::Player p(Read(GradientSquare(c.stops, 0)));
        Stage s;
        s.Draw(p);
        for (int x : {2, 25, 48, 49}) EXPECT_EQ(s.At(x, 50), kBlack) << x;
        for (int x : {50, 51, 75, 97}) EXPECT_EQ(s.At(x, 50), kWhite) << x;
    }
}

TEST(FlashMedia, GradientsMixInLinearRgbWhenTheyAskForIt)
{
    // Black to white: pixel x at t = (x + 0.5) / 100 is 255 t as stored; in linear light it
    // is 255 times the sRGB encoding of t.
    struct Case {
        int x;
        int stored, linear;
    };
    const Case cases[] = {{10, 27, 91}, {49, 126, 187}, {90, 231, 244}};
    for (unsigned interpolation : {0u, 1u}) {
        flash::Player p(Read(GradientSquare({{0, kBlack}, {255, kWhite}}, interpolation)));
        Stage s;
        s.Draw(p);
        for (const auto& c : cases) {
            uint32_t px = s.At(c.x, 50);
            int want = interpolation ? c.linear : c.stored;
            for (int shift : {0, 8, 16}) EXPECT_NEAR(int((px >> shift) & 0xFF), want, 4) << c.x << " " << interpolation;
        }
    }
}

TEST(FlashMedia, SpreadAndInterpolationShareTheGradientsCountByte)
{
    swftest::Movie m;
    ShapeBuilder b;
    b.Rect(0, 0, 2000, 2000, 1);
    b.End();
    m.Shape(1, {Fill::Gradient(0x12, {{0, kBlack}, {255, kWhite}}, 0.1, 0, 0, 1, 1)}, {}, b);
    m.ShowFrame();
    auto movie = Read(m);
    ASSERT_TRUE(movie);
    const flash::FillStyle& f = movie->characters.at(1).shape->fills.at(0);
    EXPECT_EQ(f.spread, 1);
    EXPECT_TRUE(f.linearRgb);
    EXPECT_EQ(f.stops.size(), 2u);
}

TEST(FlashMedia, LinesThatIgnoreScalingKeepTheirWidthInThatDirection)
{
    // A black line across a clip scaled four times along one axis, centred on pixel row (or
    // column) 50; its ink summed across the line is its width in pixels.
    struct Case {
        bool horizontal;
        bool noH, noV;
        uint16_t width;  // twips
        double pixels;
    };
    const Case cases[] = {
        {true, false, false, 20, 4}, {true, true, false, 20, 4}, {true, false, true, 20, 1}, {true, true, true, 20, 1},
        {true, false, true, 40, 2},  {false, false, false, 20, 4}, {false, true, false, 20, 1},
        {false, false, true, 20, 4}, {false, true, true, 40, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.horizontal) + std::to_string(c.noH) + std::to_string(c.noV) + " " +
                     std::to_string(c.width));
        swftest::Movie m;
        m.Background(kWhite);
        ShapeBuilder b;
        if (c.horizontal) {
            b.Style(0, 0, 1, true, 400, 250);  // y 250 twips, scaled 4: row 50
            b.Line(3200, 0);
        } else {
            b.Style(0, 0, 1, true, 250, 400);  // x 250 twips, scaled 4: column 50
            b.Line(0, 1200);
        }
        b.End();
        swftest::Line line{c.width, kBlack, 1, 0};
        line.noHScale = c.noH, line.noVScale = c.noV;
        m.Shape(1, {}, {line}, b, 4);
        m.PlaceScaled(1, 1, c.horizontal ? 1 : 4, c.horizontal ? 4 : 1);
        m.ShowFrame();
        flash::Player p(Read(m));
        Stage s;
        s.Draw(p);
        double ink = 0;
        for (int i = 30; i < 70; ++i) ink += c.horizontal ? s.Ink(100, i) : s.Ink(i, 50);
        EXPECT_NEAR(ink, c.pixels, 0.3);
    }
}

TEST(FlashMedia, AGradientAlongALineThatIgnoresScalingStretchesWithTheLine)
{
    // An 8-pixel line from x 100 to 1900 twips, red to blue over 0 to 2000 twips, in a clip
    // scaled twice across: the line runs from pixel 10 to 190 and so does its gradient,
    // purple halfway.
    swftest::Movie m;
    m.Background(kWhite);
    ShapeBuilder b;
    b.Style(0, 0, 1, true, 100, 1000);
    b.Line(1800, 0);
    b.End();
    swftest::Line line{160, kBlack, 1, 0};
    line.noHScale = true;
    line.fill = Fill::Gradient(0x10, {{0, kRed}, {255, kBlue}}, 2000.0 / 32768, 1000, 0).bytes;
    m.Shape(1, {}, {line}, b, 4);
    m.PlaceScaled(1, 1, 2, 1);
    m.ShowFrame();
    flash::Player p(Read(m));
    Stage s;
    s.Draw(p);
    EXPECT_EQ(s.At(5, 50), kWhite);
    EXPECT_EQ(s.At(100, 44), kWhite);
    for (auto [x, red] : {std::pair{20, 229}, {100, 127}, {180, 25}}) {
        uint32_t px = s.At(x, 50);
        EXPECT_NEAR(int((px >> 16) & 0xFF), red, 8) << x;
        EXPECT_NEAR(int(px & 0xFF), 255 - red, 8) << x;
    }
}

}  // namespace test_platform_flash_media
