// How the SWF player draws, held against values worked out by hand: gradient ramps, the
// drawing quality, HTML text fields and their borders, video with an alpha plane.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/flash/swf.h"
#include "platform/flash/swfplayer.h"
#include "tests/platform/flash/avmasm.h"
#include "tests/platform/flash/ffmpegswf.h"
#include "tests/platform/flash/stage.h"
#include "tests/platform/flash/swfwriter.h"
#include "tests/platform/gdi/support.h"

namespace test_platform_flash_look {

using swftest::ActionAssembler;
using swftest::Fill;
using swftest::Read;
using swftest::ShapeBuilder;

constexpr uint32_t kWhite = 0xFFFFFFFF, kBlack = 0xFF000000;

// Pixels read as opaque.
struct Stage : swftest::Stage {
    uint32_t At(int x, int y) const { return swftest::Stage::At(x, y) | 0xFF000000u; }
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

// A gradient drawn again shows the ramp where it now lies: moved a pixel right and back, or
// in a movie of its own with the same stops.
TEST(FlashLook, AGradientDrawnAgainShowsWhereItLies)
{
    const std::vector<std::pair<uint8_t, uint32_t>> stops{{0, Rgb(10, 200, 0)}, {100, Rgb(250, 0, 77)},
                                                          {180, Rgb(0, 255, 255)}};
    for (int shift : {0, 1, 0, 3, 1}) {
        flash::Player p(Read(GradientStage(0x10, stops, kSquare256, 2560 + 20 * shift)));
        Stage s;
        for (int again = 0; again < 2; ++again) {
            s.Draw(p);
            EXPECT_EQ(s.At(50 + shift, 20), Rgb(130, 100, 39)) << shift;
            EXPECT_EQ(s.At(121 + shift, 20), Rgb(184, 67, 124)) << shift;
        }
    }
}

// Shapes of the same edges whose edges name other styles (another fill, another line, the
// other side) are drawn with their own, one movie after another on a thread (each player a
// renderer of its own), as each is drawn first on a thread of its own.
TEST(FlashLook, ShapesOfTheSameEdgesDrawWithTheirOwnStyles)
{
    struct Variant {
        uint32_t fill0, fill1, line;
        bool curve;
    };
    const Variant variants[] = {
        {0, 1, 0, false}, {0, 2, 0, false}, {2, 0, 0, false}, {0, 0, 1, false},
        {0, 0, 2, false}, {0, 1, 2, false}, {0, 1, 0, true},  {0, 1, 0, false},
    };
    auto MovieOf = [](const Variant& v) {
        swftest::Movie m;
        m.Background(kWhite);
        ShapeBuilder b;
        b.Style(v.fill0, v.fill1, v.line, true, 400, 300);
        b.Line(2400, 0), b.Line(0, 1200);
        if (v.curve) b.Curve(-1200, 400, -1200, -400);
        else b.Line(-2400, 0);
        b.Line(0, -1200);
        b.End();
        m.Shape(1, {Fill::Solid(Rgb(200, 30, 30)), Fill::Solid(Rgb(30, 30, 200))},
                {{200, Rgb(20, 160, 20)}, {40, Rgb(160, 20, 160)}}, b);
        m.Place(1, 1);
        m.ShowFrame();
        return Read(m);
    };
    auto Pixels = [](std::shared_ptr<flash::Movie> movie) {
        flash::Player p(std::move(movie));
        Stage s;
        s.Draw(p);
        std::vector<uint32_t> out;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x) out.push_back(s.At(x, y));
        return out;
    };
    std::vector<std::vector<uint32_t>> alone;
    for (const Variant& v : variants) {
        std::vector<uint32_t> pixels;
        std::thread([&] { pixels = Pixels(MovieOf(v)); }).join();
        alone.push_back(std::move(pixels));
    }
    for (size_t i = 0; i < std::size(variants); ++i)
        EXPECT_TRUE(Pixels(MovieOf(variants[i])) == alone[i]) << "variant " << i;
    // The variants do look different.
    EXPECT_FALSE(alone[0] == alone[1]);
    EXPECT_FALSE(alone[3] == alone[4]);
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

// A black rectangle whose left edge lies a quarter into pixel 10 (rows 0 to 49), and a
// two-pixel bitmap (black, white) scaled 20 times at y 60 (x 0 to 39); frame actions set
// the quality and trace "_quality _highquality".
swftest::Movie QualityMovie(const std::string& script)
{
    swftest::Movie m;
    m.Background(kWhite);
    m.SolidRect(1, 205, 0, 1000, 1000, kBlack);
    m.Lossless2(2, 2, 1, {kBlack, kWhite});
    m.Place(1, 1);
    m.PlaceScaled(2, 2, 20, 20, 0, 1200);
    m.Tag(12, ActionAssembler::Assemble(script + "\npush \"_quality\"\ngetvariable\npush \" \"\nstringadd\n"
                                                 "push \"_highquality\"\ngetvariable\nstringadd\ntrace"));
    m.ShowFrame();
    return m;
}

TEST(FlashLook, QualityFromTheHostAndTheScripts)
{
    // Pixel 10 is three quarters covered: 64 when anti-aliased, black when not. Pixel 15 of
    // the bitmap lies 0.275 of the way from its black texel's centre to the white one's:
    // 70 when smoothed, black when not.
    struct Case {
        const char* name;
        std::string script;
        int host;  // -1: none, else the quality the host sets afterwards
        flash::Quality quality;
        const char* traced;
    };
    using Q = flash::Quality;
    const Case cases[] = {
        {"high at the start", "", -1, Q::High, "HIGH 1"},
        {"_quality low", "push \"_quality\"\npush \"LOW\"\nsetvariable", -1, Q::Low, "LOW 0"},
        {"_quality medium, any case", "push \"_quality\"\npush \"medium\"\nsetvariable", -1, Q::Medium, "MEDIUM 1"},
        {"_quality best", "push \"_quality\"\npush \"Best\"\nsetvariable", -1, Q::Best, "BEST 2"},
        {"_quality autolow", "push \"_quality\"\npush \"AUTOLOW\"\nsetvariable", -1, Q::Low, "LOW 0"},
        {"an unknown name", "push \"_quality\"\npush \"ULTRA\"\nsetvariable", -1, Q::High, "HIGH 1"},
        {"_highquality 0", "push \"_highquality\"\npush 0\nsetvariable", -1, Q::Low, "LOW 0"},
        {"_highquality 2", "push \"_highquality\"\npush 2\nsetvariable", -1, Q::Best, "BEST 2"},
        {"toggled", "togglequality", -1, Q::Low, "LOW 0"},
        {"toggled twice", "togglequality\ntogglequality", -1, Q::High, "HIGH 1"},
        {"the host's low", "", int(Q::Low), Q::Low, nullptr},
        {"the host's medium", "", int(Q::Medium), Q::Medium, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string traced;
        flash::Player p(Read(QualityMovie(c.script)), nullptr, [&](const std::string& t) { traced = t; });
        if (c.host >= 0) p.SetQuality(static_cast<Q>(c.host));
        EXPECT_EQ(p.GetQuality(), c.quality);
        if (c.traced) {
            EXPECT_EQ(traced, c.traced);
        }
        Stage s;
        s.Draw(p);
        const int edge = int(s.At(10, 25) & 0xFF), texel = int(s.At(15, 70) & 0xFF);
        EXPECT_NEAR(edge, c.quality == Q::Low ? 0 : 64, c.quality == Q::Low ? 0 : 2);
        const bool smooth = c.quality == Q::High || c.quality == Q::Best;
        EXPECT_NEAR(texel, smooth ? 70 : 0, smooth ? 3 : 0);
        EXPECT_EQ(s.At(9, 25), kWhite);
        EXPECT_EQ(s.At(11, 25), kBlack);
    }
}

// Square glyphs of embedded fonts (third kind, em 20480) named "Sq": the regular A is
// 10240 wide advancing 12288, the bold one 16384 advancing 20480 (and only the bold font
// has a B and a 中, the same), the italic one 4096 advancing 8192; all stand 16384 high on the
// baseline; ascent 16384, descent 4096; the regular font has a space advancing 6144.
// "Wide" has an A 20480 wide advancing 20480.
void SquareFonts(swftest::Movie& m)
{
    auto glyph = [](int32_t width) {
        ShapeBuilder g;
        g.fillBits = 1, g.lineBits = 0;
        g.Rect(0, -16384, width, 16384, 1);
        g.End();
        return g;
    };
    ShapeBuilder space;
    space.fillBits = 1, space.lineBits = 0;
    space.End();
    m.Font23(3, 1, "Sq", {glyph(10240), space}, {'A', ' '}, {12288, 6144}, 16384, 4096);
    m.Font23(3, 2, "Sq", {glyph(16384), glyph(16384), glyph(16384)}, {'A', 'B', u'中'}, {20480, 20480, 20480}, 16384,
             4096, true);
    m.Font23(3, 3, "Sq", {glyph(4096)}, {'A'}, {8192}, 16384, 4096, false, true);
    m.Font23(3, 4, "Wide", {glyph(20480)}, {'A'}, {20480}, 16384, 4096);
}

// An HTML field over the stage with the embedded regular "Sq" at 20 pixels, black.
flash::Player HtmlField(const std::string& html, unsigned flags1 = 0x20)
{
    swftest::Movie m;
    m.Background(kWhite);
    SquareFonts(m);
    m.EditText(5, 0, 4000, 0, 2000, 1, 400, kBlack, html, flags1, 0x02 | 0x01);
    m.Place(1, 5);
    m.ShowFrame();
    return flash::Player(Read(m));
}

struct Expect {
    int x, y;
    uint32_t colour;
};

void ExpectPixels(flash::Player& p, const std::vector<Expect>& pixels)
{
    Stage s;
    s.Draw(p);
    for (const auto& e : pixels) EXPECT_EQ(s.At(e.x, e.y), e.colour) << e.x << "," << e.y;
}

TEST(FlashLook, HtmlFieldsTakeBoldItalicAndUnderlineFromTheirFonts)
{
    // At 20 pixels the em is 20 pixels: from the gutter at 2, A 2..12 (next at 14), bold A
    // 14..30 and B 34..50 (next at 54), italic A 54..58 (next at 62), underlined A 62..72
    // with its rule on row 19 (the baseline is at 18) from 62 to 74; glyphs rows 2 to 17.
    flash::Player p = HtmlField("A<b>AB</b><i>A</i><u>A</u>");
    ExpectPixels(p, {{3, 10, kBlack},  {11, 10, kBlack}, {12, 10, kWhite}, {13, 10, kWhite}, {14, 10, kBlack},
                     {29, 10, kBlack}, {30, 10, kWhite}, {34, 10, kBlack}, {49, 10, kBlack}, {50, 10, kWhite},
                     {54, 10, kBlack}, {57, 10, kBlack}, {58, 10, kWhite}, {61, 10, kWhite}, {62, 10, kBlack},
                     {71, 10, kBlack}, {72, 10, kWhite}, {5, 2, kBlack},   {5, 1, kWhite},  {5, 17, kBlack},
                     {5, 19, kWhite},  {62, 19, kBlack}, {73, 19, kBlack}, {74, 19, kWhite}, {61, 19, kWhite},
                     {73, 18, kWhite}, {73, 20, kWhite}});
}

TEST(FlashLook, HtmlFieldsTakeFontsParagraphAlignmentAndBreaks)
{
    // Line 1, right: a red A at 20 pixels ends at the right gutter (186..196), baseline 18,
    // descent 4. Line 2, centred: an A at 10 pixels (5 wide, advancing 6) at 2 + 95, rows
    // 22 to 29, baseline 30, descent 2. After the break, still centred: "Wide"'s A, 20
    // wide, at 2 + 88 = 90, rows 32 to 47.
    flash::Player p = HtmlField("<p align=\"right\"><font color=\"#FF0000\">A</font></p>"
                                "<p align='center'><font size=\"10\">A</font><br/><font face=\"Wide\">A</font></p>");
    const uint32_t kRed = 0xFFFF0000;
    ExpectPixels(p, {{186, 10, kRed},   {195, 10, kRed},   {185, 10, kWhite}, {196, 10, kWhite}, {3, 10, kWhite},
                     {97, 22, kBlack},  {101, 29, kBlack}, {96, 25, kWhite},  {102, 25, kWhite}, {99, 21, kWhite},
                     {99, 30, kWhite},  {90, 32, kBlack},  {109, 47, kBlack}, {89, 40, kWhite},  {110, 40, kWhite},
                     {100, 31, kWhite}, {100, 48, kWhite}});
}

TEST(FlashLook, HtmlFacesWithChineseNamesFindTheirStyledFont)
{
    // "方块" regular has a narrow A (4 pixels), "方块" bold a wide one (16 pixels): bold text in
    // that face takes the bold font's glyph; the regular face the narrow one after it
    // (advances 20 and 8 pixels).
    swftest::Movie m;
    m.Background(kWhite);
    SquareFonts(m);
    auto glyph = [](int32_t width) {
        ShapeBuilder g;
        g.fillBits = 1, g.lineBits = 0;
        g.Rect(0, -16384, width, 16384, 1);
        g.End();
        return g;
    };
    m.Font23(3, 6, u8"方块", {glyph(4096)}, {'A'}, {8192}, 16384, 4096);
    m.Font23(3, 7, u8"方块", {glyph(16384)}, {'A'}, {20480}, 16384, 4096, true);
    m.EditText(5, 0, 4000, 0, 2000, 1, 400, kBlack, u8"<font face=\"方块\"><b>A</b>A</font>", 0x20, 0x02 | 0x01);
    m.Place(1, 5);
    m.ShowFrame();
    flash::Player p(Read(m));
    ExpectPixels(p, {{2, 10, kBlack}, {17, 10, kBlack}, {18, 10, kWhite}, {22, 10, kBlack}, {25, 10, kBlack},
                     {26, 10, kWhite}});
}

TEST(FlashLook, HtmlDeviceTextIsBoldItalicAndUnderlined)
{
    // The same letters in the device face "_sans": bold takes more ink, italic leans
    // (its ink box is wider at the same height), underlined adds a row of ink under the
    // text as wide as its advance.
    auto ink = [](const std::string& html) {
        swftest::Movie m;
        m.Background(kWhite);
        m.Font23(3, 1, "_sans", {}, {});
        m.EditText(5, 0, 4000, 0, 2000, 1, 600, kBlack, html, 0x20, 0x02);
        m.Place(1, 5);
        m.ShowFrame();
        flash::Player p(Read(m));
        Stage s;
        s.Draw(p);
        struct {
            int count = 0, x0 = 1000, x1 = -1, widestRow = 0;
            int topLeft = -1, bottomLeft = -1;  // the first ink of the top and bottom rows of the letters
        } out;
        for (int y = 0; y < 100; ++y) {
            int row = 0, first = -1;
            for (int x = 0; x < 200; ++x)
                if ((s.At(x, y) & 0xFF) < 128) {
                    ++out.count, ++row;
                    out.x0 = std::min(out.x0, x), out.x1 = std::max(out.x1, x);
                    if (first < 0) first = x;
                }
            out.widestRow = std::max(out.widestRow, row);
            if (first >= 0 && out.topLeft < 0) out.topLeft = first;
            if (first >= 0 && row < 20) out.bottomLeft = first;  // rows of stems, not a rule
        }
        return out;
    };
    const auto plain = ink("HIH"), bold = ink("<b>HIH</b>"), italic = ink("<i>HIH</i>"), underlined = ink("<u>HIH</u>");
    ASSERT_GT(plain.count, 40);
    EXPECT_GT(bold.count, plain.count * 11 / 10);
    EXPECT_EQ(plain.topLeft, plain.bottomLeft);
    EXPECT_GT(italic.topLeft, italic.bottomLeft + 1);
    EXPECT_GT(underlined.count, plain.count);
    EXPECT_GE(underlined.widestRow, (plain.x1 - plain.x0) * 9 / 10);
    EXPECT_EQ(underlined.x0, 2);
}

TEST(FlashLook, HtmlFieldsWrapAtSpaces)
{
    // Two words of eight As (the eighth of the first an entity) with a space: 96 + 6 + 96
    // pixels do not fit in the 196 between the gutters, so a wrapping field puts the
    // second word on a line of its own (rows 22 to 37); else it starts at 2 + 102.
    for (bool wrap : {false, true}) {
        SCOPED_TRACE(wrap);
        flash::Player p = HtmlField("AAAAAAA&#65; AAAAAAAA", 0x20 | (wrap ? 0x40 : 0));
        const uint32_t there = wrap ? kWhite : kBlack, below = wrap ? kBlack : kWhite;
        ExpectPixels(p, {{87, 10, kBlack}, {95, 10, kBlack}, {100, 10, kWhite}, {105, 10, there}, {5, 30, below},
                         {5, 21, kWhite}});
    }
}

TEST(FlashLook, HtmlFieldsOfHostileDepthAndLengthStayBounded)
{
    // 100000 open bold tags and 100000 breaks: the first A still shows bold (2..18), and
    // the field is drawn without holding a style or a line for each.
    std::string html;
    for (int i = 0; i < 100000; ++i) html += "<b>";
    html += "A";
    for (int i = 0; i < 100000; ++i) html += "<br>";
    html += "A<font size=\"999999\" color=\"#zzzzzz\" face=\"\">A</font>&#99999999;&#;&bogus;<";
    flash::Player p = HtmlField(html);
    ExpectPixels(p, {{3, 10, kBlack}, {17, 10, kBlack}, {18, 10, kWhite}, {5, 30, kWhite}});
}

TEST(FlashLook, GlyphAdvancesAreWholeTwipsOfTheFontsEmSquare)
{
    // Glyphs 0.25 em wide at 20 pixels (5 pixels): advances of 512 (em 1024) and 10240
    // (em 20480) are both 10 pixels; an advance of 700 (em 1024) is 273.4375 twips, laid
    // out as 273: the ninth glyph starts at 40 + 8 x 273 = 2224 twips, 0.2 into pixel 111.
    struct Case {
        unsigned version;
        int32_t em, advance;
        std::vector<Expect> pixels;
    };
    const Case cases[] = {
        {2, 1024, 512, {{2, 10, kBlack}, {6, 10, kBlack}, {7, 10, kWhite}, {12, 10, kBlack}, {92, 10, kBlack},
                        {96, 10, kBlack}, {97, 10, kWhite}}},
        {3, 20480, 10240, {{2, 10, kBlack}, {6, 10, kBlack}, {7, 10, kWhite}, {12, 10, kBlack}, {92, 10, kBlack},
                           {96, 10, kBlack}, {97, 10, kWhite}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        swftest::Movie m;
        m.Background(kWhite);
        ShapeBuilder g;
        g.fillBits = 1, g.lineBits = 0;
        g.Rect(0, -c.em * 4 / 5, c.em / 4, c.em * 4 / 5, 1);
        g.End();
        m.Font23(c.version, 1, "Narrow", {g}, {'A'}, {int16_t(c.advance)}, uint16_t(c.em * 4 / 5), uint16_t(c.em / 5));
        m.EditText(5, 0, 4000, 0, 2000, 1, 400, kBlack, "AAAAAAAAAA", 0, 0x01);
        m.Place(1, 5);
        m.ShowFrame();
        flash::Player p(Read(m));
        ExpectPixels(p, c.pixels);
    }
    swftest::Movie m;
    m.Background(kWhite);
    ShapeBuilder g;
    g.fillBits = 1, g.lineBits = 0;
    g.Rect(0, -819, 256, 819, 1);
    g.End();
    m.Font23(2, 1, "Narrow", {g}, {'A'}, {700}, 819, 205);
    m.EditText(5, 0, 4000, 0, 2000, 1, 400, kBlack, "AAAAAAAAA", 0, 0x01);
    m.Place(1, 5);
    m.ShowFrame();
    flash::Player p(Read(m));
    Stage s;
    s.Draw(p);
    EXPECT_NEAR(int(s.At(111, 10) & 0xFF), 51, 3);  // 0.8 covered
    EXPECT_EQ(s.At(112, 10), kBlack);
}

// An FLV file of one video packet: its header byte (frame kind and codec), no size
// adjustment, then the coded frame as a SWF movie carries it.
void WriteFlv(const std::string& path, uint8_t header, const std::vector<uint8_t>& packet)
{
    std::vector<uint8_t> data = {header, 0x00};
    data.insert(data.end(), packet.begin(), packet.end());
    std::vector<uint8_t> flv = {'F', 'L', 'V', 1, 1, 0, 0, 0, 9, 0, 0, 0, 0};
    const uint32_t size = uint32_t(data.size());
    std::vector<uint8_t> tag = {9, uint8_t(size >> 16), uint8_t(size >> 8), uint8_t(size), 0, 0, 0, 0, 0, 0, 0};
    tag.insert(tag.end(), data.begin(), data.end());
    flv.insert(flv.end(), tag.begin(), tag.end());
    const uint32_t tagSize = uint32_t(tag.size());
    flv.insert(flv.end(), {uint8_t(tagSize >> 24), uint8_t(tagSize >> 16), uint8_t(tagSize >> 8), uint8_t(tagSize)});
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(flv.data()), std::streamsize(flv.size()));
}

// A movie over the background whose video stream (codec, width x height) shows one frame
// at the stage's top left.
std::shared_ptr<flash::Movie> OneVideoFrame(uint32_t background, uint8_t codec, uint16_t width, uint16_t height,
                                            const std::vector<uint8_t>& packet)
{
    swftest::Movie m;
    m.Background(background);
    swftest::Bits stream;
    stream.U16(7), stream.U16(1), stream.U16(width), stream.U16(height), stream.U8(0), stream.U8(codec);
    m.Tag(60, stream.bytes);
    m.Place(1, 7, 0, 0, "", false, 0, 0);
    swftest::Bits frame;
    frame.U16(7), frame.U16(0);
    frame.Raw(packet);
    m.Tag(61, frame.bytes);
    m.ShowFrame();
    return Read(m);
}

// A VP6 key frame (version 8, loop filter header) of 2 x 2 macroblocks whose coded data
// is all zero: the range decoder's code word stays 0, so every bit it reads is 0 and
// every coefficient is zero. libavcodec makes it Y 128, U and V 255 (magenta).
std::vector<uint8_t> ZeroVp6KeyFrame()
{
    std::vector<uint8_t> f = {10 << 1, (8 << 3) | 0x06, 2, 2, 2, 2};
    f.resize(f.size() + 64, 0);
    return f;
}

TEST(FlashLook, Vp6WithAlphaDrawsItsAlphaPlane)
{
    // The packet: the offset of the alpha data (3 bytes), the colour frame, then the alpha
    // frame, which decodes to a plane of 128.
    const std::vector<uint8_t> colour = ZeroVp6KeyFrame(), alpha = ZeroVp6KeyFrame();
    std::vector<uint8_t> packet = {0, 0, uint8_t(colour.size())};
    packet.insert(packet.end(), colour.begin(), colour.end());
    packet.insert(packet.end(), alpha.begin(), alpha.end());

    // ffmpeg's own decode of the packet in an FLV file, as RGBA.
    char tmpl[] = "/tmp/swfvp6aXXXXXX";
    const std::string dir = mkdtemp(tmpl);
    WriteFlv(dir + "/a.flv", 0x15, packet);  // key frame, VP6 with alpha
    ASSERT_TRUE(swftest::RunFfmpeg("-i " + swftest::ShellQuoted(dir + "/a.flv") + " -f rawvideo -pix_fmt rgba " +
                                   swftest::ShellQuoted(dir + "/a.rgba")));
    const std::vector<uint8_t> rgba = swftest::ReadFileBytes(dir + "/a.rgba");
    std::filesystem::remove_all(dir);
    ASSERT_EQ(rgba.size(), 32u * 32 * 4);
    EXPECT_EQ(std::vector<uint8_t>(rgba.begin(), rgba.begin() + 4), (std::vector<uint8_t>{255, 0, 255, 128}));

    // The same packet in a movie over green: magenta at alpha 128 over green is
    // (128, 127, 128).
    flash::Player p(OneVideoFrame(0xFF00FF00, 5, 32, 32, packet));
    Stage s;
    s.Draw(p);
    for (auto [x, y] : {std::pair{0, 0}, std::pair{16, 16}, std::pair{31, 31}}) {
        const uint32_t px = s.At(x, y);
        EXPECT_NEAR(int((px >> 16) & 0xFF), 128, 1) << x;
        EXPECT_NEAR(int((px >> 8) & 0xFF), 127, 1) << x;
        EXPECT_NEAR(int(px & 0xFF), 128, 1) << x;
    }
    EXPECT_EQ(s.At(40, 40), 0xFF00FF00);
}

TEST(FlashLook, Vp6PicturesShowTheStreamsSizeFromTheTopLeft)
{
    // A key frame of 2 x 2 macroblocks (32 x 32) whose coded data is a byte pattern, in a
    // stream of 30 x 30: the movie shows the decoded picture's top left 30 x 30 pixel for
    // pixel, as ffmpeg decodes it, not the whole picture squeezed.
    std::vector<uint8_t> coded = {10 << 1, (8 << 3) | 0x06, 2, 2, 2, 2};
    for (int i = 0; i < 200; ++i) coded.push_back(uint8_t(i * 73 + 41));
    char tmpl[] = "/tmp/swfvp6XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    WriteFlv(dir + "/a.flv", 0x14, coded);  // key frame, VP6
    const auto want = swftest::FfmpegFrames(dir + "/a.flv", dir + "/a.rgb", 32, 32);
    std::filesystem::remove_all(dir);
    ASSERT_EQ(want.size(), 1u);

    flash::Player p(OneVideoFrame(kWhite, 4, 30, 30, coded));
    Stage s;
    s.Draw(p);
    int off = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            const uint8_t* rgb = want[0].data() + (y * 32 + x) * 3;
            const uint32_t px = s.At(x, y);
            for (int c = 0; c < 3; ++c) off += std::abs(int((px >> (16 - 8 * c)) & 0xFF) - int(rgb[c])) > 3;
        }
    EXPECT_EQ(off, 0);
    EXPECT_EQ(s.At(30, 10), kWhite);
    EXPECT_EQ(s.At(10, 30), kWhite);
}

// A field "f" over the stage with the embedded regular "Sq" at 20 pixels, black, showing
// text, and a script run on its frame.
flash::Player FormattedField(const std::string& text, const std::string& script, unsigned flags1 = 0)
{
    swftest::Movie m;
    m.Background(kWhite);
    SquareFonts(m);
    m.EditText(5, 0, 4000, 0, 2000, 1, 400, kBlack, text, flags1, 0x01);
    m.Place(1, 5, 0, 0, "f");
    m.Tag(12, ActionAssembler::Assemble(script));
    m.ShowFrame();
    return flash::Player(Read(m));
}

// new TextFormat() in register 1 with the members set, given to f.setTextFormat(args).
std::string FormatScript(const std::string& members, const std::string& args, int count)
{
    return "push 0, \"TextFormat\"\nnewobject\nstoreregister 1\npop\n" + members + "push r:1, " + args + ", " +
           std::to_string(count) + ", \"f\"\ngetvariable\npush \"setTextFormat\"\ncallmethod\npop\n";
}

TEST(FlashLook, TextFormatRangesDrawTheirOwnFontsSizesAndColours)
{
    // AAA with the second A bold (its font's glyph, 14..30, next at 34) and the third red at
    // 10 pixels (34..39, rows 10 to 17 on the baseline at 18).
    flash::Player p = FormattedField(
        "AAA", FormatScript("push r:1, \"bold\", true\nsetmember\n", "2, 1", 3) +
                   FormatScript("push r:1, \"color\", 16711680\nsetmember\npush r:1, \"size\", 10\nsetmember\n", "2", 2));
    const uint32_t red = 0xFFFF0000;
    ExpectPixels(p, {{3, 10, kBlack}, {11, 10, kBlack}, {12, 10, kWhite}, {14, 10, kBlack}, {29, 10, kBlack},
                     {30, 10, kWhite}, {33, 14, kWhite}, {34, 14, red}, {38, 14, red}, {39, 14, kWhite},
                     {36, 10, red}, {36, 9, kWhite}, {36, 17, red}, {36, 18, kWhite}});
}

TEST(FlashLook, TextFormatParagraphsTakeMarginsIndentAndLeading)
{
    // A\rA: the first paragraph with 4 pixels of leading (the second line's top from 22 to
    // 26); the second indented 5 past a margin of 10 (its A from 17 to 27, rows 26 to 41).
    flash::Player p = FormattedField(
        "A\rA",
        FormatScript("push r:1, \"leading\", 4\nsetmember\n", "0", 2) +
            FormatScript("push r:1, \"leftMargin\", 10\nsetmember\npush r:1, \"indent\", 5\nsetmember\n", "2", 2),
        0x20);
    ExpectPixels(p, {{3, 10, kBlack}, {11, 10, kBlack}, {12, 10, kWhite}, {3, 30, kWhite}, {16, 30, kWhite},
                     {17, 30, kBlack}, {26, 30, kBlack}, {27, 30, kWhite}, {20, 25, kWhite}, {20, 26, kBlack},
                     {20, 41, kBlack}, {20, 42, kWhite}});
}

TEST(FlashLook, HtmlTextSetByScriptsDrawsItsRuns)
{
    // htmlText with a bold 中 (only the bold font has it) in red after a plain A, then a
    // paragraph of A with a margin of 20: 中 from 14 to 30 in red, the second A from 22.
    swftest::Movie m;
    m.Background(kWhite);
    SquareFonts(m);
    m.EditText(5, 0, 4000, 0, 2000, 1, 400, kBlack, "", 0x20, 0x02 | 0x01);
    m.Place(1, 5, 0, 0, "f");
    m.Tag(12, ActionAssembler::Assemble(
                  u8"push \"f\"\ngetvariable\npush \"htmlText\", \"A<b><font color='#FF0000'>中</font></b>"
                  u8"<textformat leftmargin='20'><p>A</p></textformat>\"\nsetmember\n"));
    m.ShowFrame();
    flash::Player p(Read(m));
    const uint32_t red = 0xFFFF0000;
    ExpectPixels(p, {{3, 10, kBlack}, {14, 10, red}, {29, 10, red}, {30, 10, kWhite}, {21, 30, kWhite},
                     {22, 30, kBlack}, {31, 30, kBlack}, {32, 30, kWhite}});
}

}  // namespace test_platform_flash_look
