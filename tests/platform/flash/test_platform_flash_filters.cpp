// Filters and blend modes of placed objects held against pixels worked out by hand: blend
// modes on two flat colours, box blurs of a one-pixel line, shadows, glows and bevels of a
// square, colour matrices and convolutions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/flash/swf.h"
#include "platform/flash/swffilter.h"
#include "platform/flash/swfplayer.h"
#include "tests/platform/flash/avmasm.h"
#include "tests/platform/flash/stage.h"
#include "tests/platform/flash/swfwriter.h"
#include "tests/platform/gdi/support.h"

namespace test_platform_flash_filters {

using swftest::Effect;
using swftest::Read;
using swftest::ShapeBuilder;
using swftest::Stage;

constexpr uint32_t kRed = 0xFFFF0000, kWhite = 0xFFFFFFFF, kBlack = 0xFF000000;
const double kPi = std::acos(-1.0);

std::string Hex(uint32_t v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08X", v);
    return buf;
}

// Each channel within one step of the colour wanted.
::testing::AssertionResult Near(uint32_t got, uint32_t want)
{
    for (int shift : {0, 8, 16, 24})
        if (std::abs(int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF)) > 1)
            return ::testing::AssertionFailure() << Hex(got) << " wanted " << Hex(want);
    return ::testing::AssertionSuccess();
}

// A square of 20 pixels from pixel (40, 40) to (59, 59) in its own colour, as shape 1.
void Square(swftest::Movie& m, uint32_t argb = kRed)
{
    m.SolidRect(1, 800, 800, 400, 400, argb);
}

TEST(FlashFilters, PlaceObject3ReadsEveryFilterItsBlendModeAndCaching)
{
    swftest::Movie m;
    Square(m);
    Effect shadow;
    shadow.kind = 0, shadow.colour = 0x80112233, shadow.blurX = 4.5, shadow.blurY = 2, shadow.angle = 0.5;
    shadow.distance = 7, shadow.strength = 1.5, shadow.inner = true, shadow.hideObject = true, shadow.passes = 3;
    Effect blur;
    blur.blurX = 8, blur.blurY = 16, blur.passes = 2;
    Effect glow;
    glow.kind = 2, glow.colour = 0xFF00FF00, glow.knockout = true, glow.passes = 15;
    Effect bevel;
    bevel.kind = 3, bevel.colour = 0xFF000001, bevel.highlight = 0xFFFFFFFE, bevel.onTop = true, bevel.passes = 2;
    Effect gradient;
    gradient.kind = 7, gradient.gradient = {{0, 0xFFFFFFFF}, {128, 0x00808080}, {255, 0xFF000000}};
    Effect convolution;
    convolution.kind = 5, convolution.matrixX = 3, convolution.matrixY = 1, convolution.matrix = {1, 2, 3};
    convolution.divisor = 6, convolution.bias = 10, convolution.colour = 0x40FF0000, convolution.clamp = false;
    Effect matrix;
    matrix.kind = 6;
    for (int i = 0; i < 20; ++i) matrix.matrix.push_back(float(i) / 4);
    Effect tooWide = convolution;
    tooWide.matrixX = 16, tooWide.matrixY = 1, tooWide.matrix.assign(16, 1.0f);
    m.Place3(1, 1, 0, 0, {shadow, blur, glow, bevel, gradient, convolution, tooWide, matrix}, flash::BlendHardlight, 1);
    m.ShowFrame();
    auto movie = Read(m);
    ASSERT_TRUE(movie);
    const flash::ControlTag& t = movie->main.frames.at(0).tags.at(0);
    EXPECT_TRUE(t.hasFilters && t.hasBlend && t.hasCache);
    EXPECT_EQ(t.blend, flash::BlendHardlight);
    EXPECT_TRUE(t.cacheAsBitmap);
    ASSERT_TRUE(t.filters);
    ASSERT_EQ(t.filters->size(), 7u);  // the convolution wider than 15 is left out
    EXPECT_EQ(movie->skipped["filters the player cannot draw"], 1);
    const auto& f = *t.filters;
    EXPECT_EQ(f[0].kind, flash::Filter::DropShadow);
    EXPECT_EQ(f[0].colour, 0x80112233u);
    EXPECT_DOUBLE_EQ(f[0].blurX, 4.5);
    EXPECT_DOUBLE_EQ(f[0].blurY, 2);
    EXPECT_NEAR(f[0].angle, 0.5, 1e-4);
    EXPECT_DOUBLE_EQ(f[0].distance, 7);
    EXPECT_DOUBLE_EQ(f[0].strength, 1.5);
    EXPECT_TRUE(f[0].inner && f[0].hideObject && !f[0].knockout);
    EXPECT_EQ(f[0].passes, 3);
    EXPECT_EQ(f[1].kind, flash::Filter::Blur);
    EXPECT_DOUBLE_EQ(f[1].blurY, 16);
    EXPECT_EQ(f[1].passes, 2);
    EXPECT_EQ(f[2].kind, flash::Filter::Glow);
    EXPECT_TRUE(f[2].knockout && !f[2].hideObject);
    EXPECT_EQ(f[2].passes, 15);
    EXPECT_EQ(f[3].kind, flash::Filter::Bevel);
    EXPECT_EQ(f[3].highlight, 0xFFFFFFFEu);
    EXPECT_EQ(f[3].colour, 0xFF000001u);
    EXPECT_TRUE(f[3].onTop);
    EXPECT_EQ(f[3].passes, 2);
    EXPECT_EQ(f[4].kind, flash::Filter::GradientBevel);
    ASSERT_EQ(f[4].gradient.size(), 3u);
    EXPECT_EQ(f[4].gradient[1].ratio, 128);
    EXPECT_EQ(f[4].gradient[1].argb, 0x00808080u);
    EXPECT_EQ(f[5].kind, flash::Filter::Convolution);
    EXPECT_EQ(f[5].matrix, (std::vector<float>{1, 2, 3}));
    EXPECT_DOUBLE_EQ(f[5].divisor, 6);
    EXPECT_DOUBLE_EQ(f[5].bias, 10);
    EXPECT_EQ(f[5].colour, 0x40FF0000u);
    EXPECT_TRUE(!f[5].clamp && f[5].preserveAlpha);
    EXPECT_EQ(f[6].kind, flash::Filter::ColorMatrix);
    ASSERT_EQ(f[6].matrix.size(), 20u);
    EXPECT_FLOAT_EQ(f[6].matrix[19], 4.75f);
}

TEST(FlashFilters, EveryBlendModeOnTwoFlatColours)
{
    // Backdrop (51, 102, 153), object (224, 64, 128), both opaque; each channel worked out
    // from the backdrop b and the object's c on 0..255.
    constexpr uint32_t kBackdrop = 0xFF336699, kTop = 0xFFE04080;
    struct Case {
        int mode;
        uint32_t want;
    };
    const Case cases[] = {
        {0, kTop},                               // normal
        {flash::BlendNormal, kTop},
        {flash::BlendLayer, kTop},
        {flash::BlendMultiply, 0xFF2D1A4D},     // b c / 255: 44.8, 25.6, 76.8
        {flash::BlendScreen, 0xFFE68CCC},       // b + c - b c / 255: 230.2, 140.4, 204.2
        {flash::BlendLighten, 0xFFE06699},
        {flash::BlendDarken, 0xFF334080},
        {flash::BlendDifference, 0xFFAD2619},   // |b - c|: 173, 38, 25
        {flash::BlendAdd, 0xFFFFA6FF},          // 275, 166, 281 cut at 255
        {flash::BlendSubtract, 0xFF002619},     // b - c: 0, 38, 25
        {flash::BlendInvert, 0xFFCC9966},       // 255 - b
        {flash::BlendAlpha, kBackdrop},         // on the stage itself: nothing
        {flash::BlendErase, kBackdrop},
        {flash::BlendOverlay, 0xFF5A3399},      // by b: 2 b c / 255 below 128 (89.6, 51.2), else 153.4
        {flash::BlendHardlight, 0xFFCD3399},    // by c: 205.4, 51.2, 153.4
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        swftest::Movie m;
        m.Background(kBackdrop);
        m.SolidRect(1, 0, 0, 2000, 2000, kTop);  // the left half
        m.Place3(1, 1, 0, 0, {}, c.mode);
        m.ShowFrame();
        flash::Player p(Read(m));
        Stage s;
        s.Draw(p);
        EXPECT_TRUE(Near(s.At(50, 50), c.want));
        EXPECT_EQ(s.At(150, 50), kBackdrop);
    }
}

// Where a layer holds nothing, the backdrop stays as it was in every mode, whatever its
// alpha (one of none reads as nothing at all).
TEST(FlashFilters, ALayersEmptyPixelsLeaveTheBackdrop)
{
    const float none[4] = {0, 0, 0, 0};
    for (int mode = 0; mode <= flash::BlendHardlight; ++mode)
        for (bool grouped : {false, true})
            for (uint32_t alpha = 0; alpha < 256; ++alpha)
                for (uint32_t colour : {0x000000u, 0xFFFFFFu, 0x336699u, 0x01FE80u, 0x7F8081u}) {
                    const uint32_t backdrop = alpha << 24 | colour;
                    uint32_t want = alpha ? backdrop : 0;
                    if (mode == flash::BlendAlpha || mode == flash::BlendErase)
                        want = grouped && mode == flash::BlendAlpha ? colour : backdrop;
                    ASSERT_EQ(flash::BlendPixel(none, backdrop, static_cast<uint8_t>(mode), grouped), want)
                        << "mode " << mode << (grouped ? " grouped" : "") << " backdrop " << std::hex << backdrop;
                }
}

TEST(FlashFilters, AlphaAndEraseCutTheirLayeredParent)
{
    // A clip in layer mode holds a red stage-wide rectangle and, over the left half, a
    // rectangle of alpha 128 in alpha or erase mode: the left half keeps 128 or 127 of the
    // red's alpha over the white stage, the right half stays red.
    struct Case {
        int mode;
        uint32_t left;
    };
    const Case cases[] = {{flash::BlendAlpha, 0xFFFF7F7F}, {flash::BlendErase, 0xFFFF8080}, {flash::BlendNormal, 0xFF7F0080}};
    for (const auto& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        swftest::Movie m;
        m.Background(kWhite);
        m.SolidRect(1, 0, 0, 4000, 2000, kRed);
        m.SolidRect(2, 0, 0, 2000, 2000, 0x800000FF);
        swftest::Movie inner;
        inner.Place(1, 1);
        inner.Place3(2, 2, 0, 0, {}, c.mode);
        inner.ShowFrame();
        m.Sprite(3, inner);
        m.Place3(1, 3, 0, 0, {}, flash::BlendLayer);
        m.ShowFrame();
        flash::Player p(Read(m));
        Stage s;
        s.Draw(p);
        EXPECT_TRUE(Near(s.At(50, 50), c.left));
        EXPECT_EQ(s.At(150, 50), kRed);
    }
}

TEST(FlashFilters, BlurOfAOnePixelLineSpreadsByItsBoxAndPasses)
{
    // A black line one pixel wide on column (or row) 50; the box of width w spreads it over
    // w pixels (an even width gives half weights at its ends), each pass once more.
    struct Case {
        double width;
        int passes;
        bool across;  // a horizontal line blurred along y
        std::vector<double> ink;  // from column 50 - ink.size() / 2
    };
    const Case cases[] = {
        {3, 1, false, {0, 1 / 3.0, 1 / 3.0, 1 / 3.0, 0}},
        {3, 2, false, {0, 1 / 9.0, 2 / 9.0, 3 / 9.0, 2 / 9.0, 1 / 9.0, 0}},
        {3, 3, false, {0, 1 / 27.0, 3 / 27.0, 6 / 27.0, 7 / 27.0, 6 / 27.0, 3 / 27.0, 1 / 27.0, 0}},
        {2, 1, false, {0, 0.25, 0.5, 0.25, 0}},
        {5, 1, false, {0, 0.2, 0.2, 0.2, 0.2, 0.2, 0}},
        {1, 3, false, {0, 1, 0}},
        {3, 0, false, {0, 1, 0}},
        {3, 2, true, {0, 1 / 9.0, 2 / 9.0, 3 / 9.0, 2 / 9.0, 1 / 9.0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("width " + std::to_string(c.width) + " passes " + std::to_string(c.passes) +
                     (c.across ? " across" : ""));
        swftest::Movie m;
        m.Background(kWhite);
        if (c.across)
            m.SolidRect(1, 0, 1000, 4000, 20, kBlack);
        else
            m.SolidRect(1, 1000, 0, 20, 2000, kBlack);
        Effect blur;
        blur.kind = 1, blur.passes = c.passes;
        (c.across ? blur.blurY : blur.blurX) = c.width;
        m.Place3(1, 1, 0, 0, {blur});
        m.ShowFrame();
        flash::Player p(Read(m));
        Stage s;
        s.Draw(p);
        const int first = 50 - int(c.ink.size() / 2);
        for (size_t i = 0; i < c.ink.size(); ++i) {
            const int at = first + int(i);
            EXPECT_NEAR(c.across ? s.Ink(100, at) : s.Ink(at, 50), c.ink[i], 1.5 / 255) << at;
        }
        // Along the line nothing changes.
        EXPECT_NEAR(c.across ? s.Ink(10, 50) : s.Ink(50, 10), c.across ? s.Ink(190, 50) : s.Ink(50, 90), 1e-9);
    }
}

TEST(FlashFilters, DropShadowFallsAtItsAngleAndDistanceInItsColour)
{
    // The red square with an unblurred shadow of blue at alpha 128, 45 degrees down to the
    // right, 10 pixels each way: over white the shadow is (127, 127, 255), over red
    // (127, 0, 128).
    constexpr uint32_t kShadow = 0xFF7F7FFF, kOnRed = 0xFF7F0080;
    struct Case {
        const char* name;
        bool inner, knockout, hide;
        uint32_t at45, at55, at65;  // pixels (45, 45), (55, 55), (65, 65)
    };
    const Case cases[] = {
        {"outer", false, false, false, kRed, kRed, kShadow},
        {"knockout", false, true, false, kWhite, kWhite, kShadow},
        {"hide object", false, false, true, kWhite, kShadow, kShadow},
        {"inner", true, false, false, kOnRed, kRed, kWhite},
        {"inner knockout", true, true, false, kShadow, kWhite, kWhite},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        swftest::Movie m;
        m.Background(kWhite);
        Square(m);
        Effect shadow;
        shadow.kind = 0, shadow.colour = 0x800000FF, shadow.angle = kPi / 4, shadow.distance = 10 * std::sqrt(2.0);
        shadow.inner = c.inner, shadow.knockout = c.knockout, shadow.hideObject = c.hide;
        m.Place3(1, 1, 0, 0, {shadow});
        m.ShowFrame();
        flash::Player p(Read(m));
        Stage s;
        s.Draw(p);
        EXPECT_TRUE(Near(s.At(45, 45), c.at45));
        EXPECT_TRUE(Near(s.At(55, 55), c.at55));
        EXPECT_TRUE(Near(s.At(65, 65), c.at65));
        EXPECT_EQ(s.At(35, 35), kWhite);
        EXPECT_EQ(s.At(65, 45), kWhite);  // beside the square, above the shadow
        EXPECT_EQ(s.At(69, 69), c.inner ? kWhite : kShadow);
        EXPECT_EQ(s.At(70, 70), kWhite);
    }
}

TEST(FlashFilters, GlowsSpreadByTheirBlurTimesTheirStrength)
{
    // A 3 x 3 box around the red square: the column just right of it (60) gets a third of
    // its alpha, the corner (60, 60) a ninth; inside, the column at its edge (59) misses a
    // third, which an inner glow fills.
    struct Case {
        const char* name;
        Effect glow;
        uint32_t edge, corner, inside;  // pixels (60, 50), (60, 60), (59, 50)
    };
    Effect plain;
    plain.kind = 2, plain.colour = 0xFF00FF00, plain.blurX = plain.blurY = 3;
    Effect strong = plain;
    strong.strength = 2;
    Effect inner = plain;
    inner.inner = true;
    Effect ramp = plain;
    ramp.kind = 4, ramp.gradient = {{0, 0x0000FF00}, {255, 0xFF00FF00}};
    const Case cases[] = {
        {"glow", plain, 0xFFAAFFAA, 0xFFE3FFE3, kRed},
        {"strength 2", strong, 0xFF55FF55, 0xFFC6FFC6, kRed},
        {"inner", inner, kWhite, kWhite, 0xFFAA5500},
        {"gradient", ramp, 0xFFAAFFAA, 0xFFE3FFE3, kRed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        swftest::Movie m;
        m.Background(kWhite);
        Square(m);
        m.Place3(1, 1, 0, 0, {c.glow});
        m.ShowFrame();
        flash::Player p(Read(m));
        Stage s;
        s.Draw(p);
        EXPECT_TRUE(Near(s.At(60, 50), c.edge));
        EXPECT_TRUE(Near(s.At(60, 60), c.corner));
        EXPECT_TRUE(Near(s.At(59, 50), c.inside));
        EXPECT_EQ(s.At(50, 50), kRed);
        EXPECT_EQ(s.At(61, 50), kWhite);
    }
}

TEST(FlashFilters, BevelLightsTheSideTowardsItsAngle)
{
    // Unblurred, one pixel each way at 45 degrees: green highlight at the top and left
    // edges, blue shadow at the bottom and right, inside the square (inner), outside it
    // (outer) or both (full).
    constexpr uint32_t kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;
    struct Case {
        const char* name;
        bool inner, onTop, knockout;
        uint32_t left, right, top, bottom;  // (40, 50), (59, 50), (50, 40), (50, 59) inside
        uint32_t outLeft, outRight;         // (39, 50), (60, 50)
    };
    const Case cases[] = {
        {"inner", true, false, false, kGreen, kBlue, kGreen, kBlue, kWhite, kWhite},
        {"outer", false, false, false, kRed, kRed, kRed, kRed, kGreen, kBlue},
        {"full", false, true, false, kGreen, kBlue, kGreen, kBlue, kGreen, kBlue},
        {"outer knockout", false, false, true, kWhite, kWhite, kWhite, kWhite, kGreen, kBlue},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        swftest::Movie m;
        m.Background(kWhite);
        Square(m);
        Effect bevel;
        bevel.kind = 3, bevel.highlight = kGreen, bevel.colour = kBlue, bevel.angle = kPi / 4;
        bevel.distance = std::sqrt(2.0), bevel.inner = c.inner, bevel.onTop = c.onTop, bevel.knockout = c.knockout;
        m.Place3(1, 1, 0, 0, {bevel});
        m.ShowFrame();
        flash::Player p(Read(m));
        Stage s;
        s.Draw(p);
        EXPECT_TRUE(Near(s.At(40, 50), c.left));
        EXPECT_TRUE(Near(s.At(59, 50), c.right));
        EXPECT_TRUE(Near(s.At(50, 40), c.top));
        EXPECT_TRUE(Near(s.At(50, 59), c.bottom));
        EXPECT_TRUE(Near(s.At(39, 50), c.outLeft));
        EXPECT_TRUE(Near(s.At(60, 50), c.outRight));
        EXPECT_EQ(s.At(50, 50), c.knockout ? kWhite : kRed);
    }
}

TEST(FlashFilters, ColourMatricesAndConvolutionsWorkOnTheObjectsPixels)
{
    Effect swap;
    swap.kind = 6, swap.matrix = {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0};
    Effect offset;
    offset.kind = 6, offset.matrix = {0.5, 0, 0, 0, 0, 0, 1, 0, 0, 64, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
    // Each pixel takes its right neighbour's colour; beyond the square's box lies the
    // default colour (transparent) or, clamped, the box's edge.
    Effect shift;
    shift.kind = 5, shift.matrixX = 3, shift.matrixY = 3, shift.matrix = {0, 0, 0, 0, 0, 1, 0, 0, 0};
    shift.preserveAlpha = false, shift.clamp = false, shift.colour = 0;
    Effect clamped = shift;
    clamped.clamp = true;
    Effect halve;
    halve.kind = 5, halve.matrixX = 1, halve.matrixY = 1, halve.matrix = {1}, halve.divisor = 2;
    struct Case {
        const char* name;
        Effect filter;
        uint32_t inside, edge, beside;  // (50, 50), (59, 50), (39, 50)
    };
    const Case cases[] = {
        {"swap red and blue", swap, 0xFF0000FF, 0xFF0000FF, kWhite},
        {"halve red, add to green", offset, 0xFF804000, 0xFF804000, kWhite},
        {"shifted left", shift, kRed, kWhite, kWhite},
        {"shifted left, clamped", clamped, kRed, kRed, kWhite},
        {"halved", halve, 0xFF800000, 0xFF800000, kWhite},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        swftest::Movie m;
        m.Background(kWhite);
        Square(m);
        m.Place3(1, 1, 0, 0, {c.filter});
        m.ShowFrame();
        flash::Player p(Read(m));
        Stage s;
        s.Draw(p);
        EXPECT_TRUE(Near(s.At(50, 50), c.inside));
        EXPECT_TRUE(Near(s.At(59, 50), c.edge));
        EXPECT_TRUE(Near(s.At(39, 50), c.beside));
        EXPECT_TRUE(Near(s.At(58, 50), c.inside));
    }
}

TEST(FlashFilters, TheColourTransformFadesTheFilteredObjectAsAWhole)
{
    // At alpha 128/256 the square and its opaque blue shadow fade together: where the
    // square covers the shadow only the square shows, at half.
    swftest::Movie m;
    m.Background(kWhite);
    Square(m);
    Effect shadow;
    shadow.kind = 0, shadow.colour = 0xFF0000FF, shadow.angle = kPi / 4, shadow.distance = 10 * std::sqrt(2.0);
    m.Place3(1, 1, 0, 0, {shadow}, -1, -1, 0.5);
    m.ShowFrame();
    flash::Player p(Read(m));
    Stage s;
    s.Draw(p);
    EXPECT_TRUE(Near(s.At(45, 45), 0xFFFF7F7F));
    EXPECT_TRUE(Near(s.At(55, 55), 0xFFFF7F7F));
    EXPECT_TRUE(Near(s.At(65, 65), 0xFF7F7FFF));
}

TEST(FlashFilters, MasksLimitFilteredAndBlendedObjects)
{
    // A mask over the left half: a red bar across the stage in difference mode with a
    // glow shows only there; the right half keeps the backdrop.
    constexpr uint32_t kBackdrop = 0xFF336699;
    swftest::Movie m;
    m.Background(kBackdrop);
    m.SolidRect(1, 0, 0, 2000, 2000, kBlack);  // the mask
    m.SolidRect(2, 0, 800, 4000, 400, kRed);    // rows 40 to 59
    Effect glow;
    glow.kind = 2, glow.colour = 0xFF00FF00, glow.blurX = glow.blurY = 3;
    m.Place3(1, 1, 0, 0, {}, -1, -1, 1, 3);
    m.Place3(2, 2, 0, 0, {glow}, flash::BlendDifference);
    m.ShowFrame();
    flash::Player p(Read(m));
    Stage s;
    s.Draw(p);
    EXPECT_TRUE(Near(s.At(50, 50), 0xFFCC6699));  // |b - red|
    EXPECT_TRUE(Near(s.At(99, 50), 0xFFCC6699));
    for (int x : {100, 150, 199}) EXPECT_EQ(s.At(x, 50), kBackdrop) << x;
    // The glow's third above the bar, by difference: green 102 (2/3) + |102 - 255| (1/3).
    EXPECT_TRUE(Near(s.At(50, 39), 0xFF337799));
    EXPECT_EQ(s.At(150, 39), kBackdrop);
}

TEST(FlashFilters, FiltersGrowWithTheView)
{
    // Drawn twice as large, the shadow's 10 pixels become 20: the square covers 80 to 119,
    // its shadow 100 to 139.
    swftest::Movie m;
    m.Background(kWhite);
    Square(m);
    Effect shadow;
    shadow.kind = 0, shadow.colour = 0xFF0000FF, shadow.angle = kPi / 4, shadow.distance = 10 * std::sqrt(2.0);
    m.Place3(1, 1, 0, 0, {shadow});
    m.ShowFrame();
    flash::Player p(Read(m));
    EnsureGuiApp();
    MemDC dc(400, 200);
    dc.Fill(0xFF808080);
    p.Draw(dc.dc, RECT{0, 0, 400, 200}, false);
    EXPECT_EQ(dc.At(110, 110), kRed);
    EXPECT_EQ(dc.At(130, 130), 0xFF0000FFu);
    EXPECT_EQ(dc.At(139, 139), 0xFF0000FFu);
    EXPECT_EQ(dc.At(140, 140), kWhite);
    EXPECT_EQ(dc.At(125, 95), kWhite);
}

TEST(FlashFilters, ExtremeFiltersAreBoundedAndTheRestOfTheStageDraws)
{
    // Blurs of 30000 pixels in 31 passes, shadows 30000 pixels away, strengths of -128 and
    // 127, a 15 x 15 convolution dividing by zero, a gradient glow without colours, forty
    // times over, on forty clips: drawn within the player's bounds, and the blue bar above
    // them all still shows.
    swftest::Movie m;
    m.Background(kWhite);
    Square(m);
    m.SolidRect(2, 0, 1800, 4000, 200, 0xFF0000FF);  // rows 90 to 99
    Effect blur;
    blur.blurX = blur.blurY = 30000, blur.passes = 31;
    Effect shadow;
    shadow.kind = 0, shadow.distance = 30000, shadow.strength = 127, shadow.blurX = 30000, shadow.passes = 31;
    Effect weak = shadow;
    weak.strength = -128, weak.distance = -30000;
    Effect convolution;
    convolution.kind = 5, convolution.matrixX = convolution.matrixY = 15, convolution.divisor = 0;
    convolution.matrix.assign(225, 1e30f);
    Effect empty;
    empty.kind = 4;
    std::vector<Effect> many;
    for (int i = 0; i < 40; ++i) many.insert(many.end(), {blur, shadow, weak, convolution, empty});
    for (int depth = 1; depth <= 40; ++depth) m.Place3(uint16_t(depth), 1, 0, 0, many, flash::BlendDifference, 1);
    m.Place(41, 2);
    m.ShowFrame();
    auto movie = Read(m);
    ASSERT_TRUE(movie);
    flash::Player p(movie);
    Stage s;
    s.Draw(p);
    for (int x : {0, 100, 199}) EXPECT_EQ(s.At(x, 95), 0xFF0000FFu) << x;
}

TEST(FlashFilters, ScriptsSetAClipsBlendModeAndCaching)
{
    // The clip "影子" holds the object of the blend table; its script sets the blend mode by
    // name, then by number (3, multiply), and caches it.
    swftest::Movie m;
    m.Background(0xFF336699);
    m.SolidRect(1, 0, 0, 2000, 2000, 0xFFE04080);
    swftest::Movie inner;
    inner.Place(1, 1);
    inner.ShowFrame();
    m.Sprite(2, inner);
    m.Place(1, 2, 0, 0, "影子");
    const std::string c = "push \"影子\"\ngetvariable\n";
    auto show = [&](const std::string& member) { return c + "push \"" + member + "\"\ngetmember\ntrace\n"; };
    m.Tag(12, swftest::ActionAssembler::Assemble(
                  show("blendMode") + show("cacheAsBitmap") + c + "push \"blendMode\", \"difference\"\nsetmember\n" +
                  show("blendMode") + c + "push \"blendMode\", \"nothing\"\nsetmember\n" + show("blendMode") + c +
                  "push \"blendMode\", 3\nsetmember\n" + show("blendMode") + c +
                  "push \"cacheAsBitmap\", true\nsetmember\n" + show("cacheAsBitmap")));
    m.ShowFrame();
    std::vector<std::string> traced;
    flash::Player p(Read(m), nullptr, [&](const std::string& t) { traced.push_back(t); });
    EXPECT_EQ(traced, (std::vector<std::string>{"normal", "false", "difference", "difference", "multiply", "true"}));
    Stage s;
    s.Draw(p);
    EXPECT_TRUE(Near(s.At(50, 50), 0xFF2D1A4D));
}

TEST(FlashFilters, ScriptsGiveAClipFiltersOfTheFilterClasses)
{
    // c.filters = [new flash.filters.DropShadowFilter(10 * sqrt(2), 45, 0x0000FF, 0.5, 0, 0), 7]:
    // the number is left out; what is read back is a copy.
    swftest::Movie m;
    m.Background(kWhite);
    Square(m);
    swftest::Movie inner;
    inner.Place(1, 1);
    inner.ShowFrame();
    m.Sprite(2, inner);
    m.Place(1, 2, 0, 0, "阴影");
    const std::string c = "push \"阴影\"\ngetvariable\n";
    const std::string first = c + "push \"filters\"\ngetmember\npush 0\ngetmember\n";
    auto show = [&](const std::string& member) { return first + "push \"" + member + "\"\ngetmember\ntrace\n"; };
    m.Tag(12, swftest::ActionAssembler::Assemble(
                  std::string("push \"f\", 0, 0, 0.5, 255, 45, 14.142135623730951, 6, \"flash\"\ngetvariable\n"
                              "push \"filters\"\ngetmember\npush \"DropShadowFilter\"\nnewmethod\nsetvariable\n") +
                  c + "push \"filters\", 7, \"f\"\ngetvariable\npush 2\ninitarray\nsetmember\n" + c +
                  "push \"filters\"\ngetmember\npush \"length\"\ngetmember\ntrace\n" + show("color") +
                  show("blurX") + show("quality") + show("hideObject") + first +
                  "push \"flash\"\ngetvariable\npush \"filters\"\ngetmember\npush \"DropShadowFilter\"\n"
                  "getmember\ninstanceof\ntrace\n" + first + "push \"color\", 65280\nsetmember\n" + show("color")));
    m.ShowFrame();
    std::vector<std::string> traced;
    flash::Player p(Read(m), nullptr, [&](const std::string& t) { traced.push_back(t); });
    EXPECT_EQ(traced, (std::vector<std::string>{"1", "255", "0", "1", "false", "true", "255"}));
    Stage s;
    s.Draw(p);
    EXPECT_EQ(s.At(45, 45), kRed);
    EXPECT_TRUE(Near(s.At(65, 65), 0xFF7F7FFF));
    EXPECT_EQ(s.At(70, 70), kWhite);
}

}  // namespace test_platform_flash_filters
