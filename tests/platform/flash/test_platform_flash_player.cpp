// The SWF player on movies written by the test's own writer: reading (three compressions,
// damaged files), drawing (fills, lines, bitmaps, masks), timelines, actions, sprites
// and buttons, all headless and one frame per Advance.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/flash/swf.h"
#include "platform/flash/swfplayer.h"
#include "tests/platform/flash/stage.h"
#include "tests/platform/flash/swfwriter.h"
#include "tests/platform/gdi/support.h"

namespace test_platform_flash_player {

using swftest::Fill;
using swftest::Read;
using swftest::ShapeBuilder;
using swftest::Stage;

constexpr uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kGreen = 0xFF00FF00, kWhite = 0xFFFFFFFF;

bool Near(uint32_t a, uint32_t b, int tol = 8)
{
    for (int s = 0; s < 32; s += 8)
        if (std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)) > tol) return false;
    return true;
}

// Frame f of a movie of n frames shows a rectangle at x = 20 f pixels.
swftest::Movie Walker(int n)
{
    swftest::Movie m;
    m.Background(kWhite);
    m.SolidRect(1, 0, 0, 200, 200, kRed);
    for (int f = 0; f < n; ++f) {
        if (f == 0) {
            m.Place(1, 1, 0, 0);
        } else {
            m.Place(1, -1, f * 400, 0, "", true);
        }
        m.Label("f" + std::to_string(f));
        m.ShowFrame();
    }
    return m;
}

// Squares of a side (twips) filled with each bitmap unsmoothed at a scale, step twips apart
// from the left; shapes and depths 1, 2, ...
void BitmapSquares(swftest::Movie& m, const std::vector<uint16_t>& bitmaps, int32_t side, double scale, int32_t step)
{
    uint16_t shape = 1;
    for (uint16_t id : bitmaps) {
        ShapeBuilder b;
        b.Rect(0, 0, side, side, 1);
        b.End();
        m.Shape(shape, {Fill::Bitmap(id, 0x43, scale, 0, 0)}, {}, b);
        m.Place(shape, shape, (shape - 1) * step, 0);
        ++shape;
    }
}

int WalkerX(Stage& s, flash::Player& p)
{
    s.Draw(p);
    for (int x = 0; x < 200; ++x)
        if (s.At(x, 5) == kRed) return x;
    return -1;
}

TEST(FlashRead, TheThreeCompressionsGiveTheSameMovie)
{
    auto m = Walker(3);
    m.rate = 24;
    for (char c : {'F', 'C', 'Z'}) {
        SCOPED_TRACE(c);
        auto movie = Read(m, c);
        ASSERT_TRUE(movie);
        EXPECT_EQ(movie->compression, c);
        EXPECT_EQ(movie->frameRate, 24);
        EXPECT_EQ(movie->main.frames.size(), 3u);
        EXPECT_EQ(movie->frameSize.xmax, 4000);
        flash::Player p(movie);
        Stage s;
        p.GotoFrame(2);
        EXPECT_EQ(WalkerX(s, p), 40);
    }
}

// What the real player plays despite the damage: a tag running past the end (the frames
// before it play), an empty stage rectangle, a header length of 0, glyph offsets out of
// order, more than 4,096 fill styles, a button that ends without its actions.
TEST(FlashRead, DamageThePlayerPlaysThroughIsRead)
{
    {
        auto bytes = Walker(3).Bytes('F');
        // A long tag whose length is far beyond the end, after the three frames.
        bytes.insert(bytes.end() - 2, {0x7F, 0x02, 0xFF, 0xFF, 0, 0, 1, 2, 3});
        bytes[4] = static_cast<uint8_t>(bytes.size());
        bytes[5] = static_cast<uint8_t>(bytes.size() >> 8);
        std::string error;
        auto movie = flash::ReadMovie(bytes.data(), bytes.size(), &error);
        ASSERT_TRUE(movie) << error;
        EXPECT_EQ(movie->main.frames.size(), 3u);
        EXPECT_EQ(movie->skipped.at("tags cut short by the end of the file"), 1);
    }
    {
        auto m = Walker(2);
        m.width = 0;
        auto movie = Read(m);
        ASSERT_TRUE(movie);
        EXPECT_EQ(movie->frameSize.xmax, 550 * 20);
        EXPECT_EQ(movie->frameSize.ymax, 400 * 20);
    }
    for (char c : {'F', 'C', 'Z'}) {
        auto bytes = Walker(2).Bytes(c);
        std::fill(bytes.begin() + 4, bytes.begin() + 8, 0);
        std::string error;
        auto movie = flash::ReadMovie(bytes.data(), bytes.size(), &error);
        ASSERT_TRUE(movie) << c << ": " << error;
        EXPECT_EQ(movie->main.frames.size(), 2u) << c;
    }
    {
        // Two glyphs, the offset table naming the second one's outline first.
        swftest::Movie m;
        ShapeBuilder full, half;
        full.fillBits = half.fillBits = 1, full.lineBits = half.lineBits = 0;
        full.Rect(0, -1024, 1024, 1024, 1), full.End();
        half.Rect(0, -512, 1024, 512, 1), half.End();
        auto a = swftest::Movie::GlyphBytes(half), b = swftest::Movie::GlyphBytes(full);
        // DefineFont2: id, flags, language, name, two glyphs, their offsets, the codes' offset.
        std::vector<uint8_t> body{7, 0, 0, 0, 1, 'x', 2, 0};
        size_t codes = 6 + a.size() + b.size();
        for (size_t offset : {6 + a.size(), size_t(6), codes})
            body.push_back(uint8_t(offset)), body.push_back(uint8_t(offset >> 8));
        body.insert(body.end(), a.begin(), a.end());
        body.insert(body.end(), b.begin(), b.end());
        body.push_back('A'), body.push_back('B');
        m.Tag(48, body);
        m.ShowFrame();
        auto movie = Read(m);
        ASSERT_TRUE(movie);
        const auto& glyphs = movie->characters.at(7).font->glyphs;
        ASSERT_EQ(glyphs.size(), 2u);
        auto top = [](const flash::Shape& g) {
            int32_t y = 0;
            for (const auto& e : g.edges) y = std::min({y, e.y0, e.y1});
            return y;
        };
        EXPECT_EQ(top(glyphs[0]), -1024);
        EXPECT_EQ(top(glyphs[1]), -512);
    }
    {
        swftest::Movie m;
        std::vector<Fill> fills(5000, Fill::Solid(kRed));
        ShapeBuilder edges;
        edges.fillBits = 13;
        edges.Rect(0, 0, 400, 400, 4999);
        edges.End();
        swftest::Bits b;
        b.U16(1);
        b.Rect(0, 400, 0, 400);
        b.U8(0xFF), b.U16(5000);
        for (auto& f : fills) b.Raw(f.bytes);
        b.U8(0);
        b.UB(13, 4), b.UB(0, 4);
        b.Raw(edges.b.bytes);
        m.Tag(32, b.bytes);
        m.Place(1, 1);
        m.ShowFrame();
        auto movie = Read(m);
        ASSERT_TRUE(movie);
        EXPECT_EQ(movie->characters.at(1).shape->fills.size(), 5000u);
    }
    {
        // A button whose records end with the tag: no end mark, no actions.
        swftest::Movie m;
        m.SolidRect(1, 0, 0, 400, 400, kRed);
        swftest::Bits b;
        b.U16(10);
        b.U8(0x0F), b.U16(1), b.U16(1);
        b.Matrix();
        m.Tag(7, b.bytes);
        m.Place(1, 10);
        m.ShowFrame();
        auto movie = Read(m);
        ASSERT_TRUE(movie);
        EXPECT_EQ(movie->characters.at(10).button->records.size(), 1u);
        flash::Player p(movie);
        Stage s;
        s.Draw(p);
        EXPECT_EQ(s.At(5, 5), kRed);
        p.SetViewSize(200, 100);
        p.MouseMove(5, 5);
        p.MouseDown(5, 5);
        p.MouseUp(5, 5);
    }
}

TEST(FlashRead, DamagedFilesAreRefusedWithAReason)
{
    auto good = Walker(2).Bytes('F');
    auto zipped = Walker(2).Bytes('C');
    auto packed = Walker(2).Bytes('Z');
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases{{"empty", {}}, {"other signature", {'G', 'W', 'S', 8, 20, 0, 0, 0}}};
    auto bigLength = good;
    bigLength[7] = 0x7F;
    cases.push_back({"length beyond the limit", bigLength});
    for (auto& c : cases) {
        std::string error;
        EXPECT_FALSE(flash::ReadMovie(c.bytes.data(), c.bytes.size(), &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    // Every cut of every compression is refused or plays: nothing crashes.
    EnsureGuiApp();
    MemDC dc(40, 20);
    for (const auto* file : {&good, &zipped, &packed})
        for (size_t n = 0; n < file->size(); ++n) {
            auto movie = flash::ReadMovie(file->data(), n, nullptr);
            if (!movie) continue;
            flash::Player p(movie);
            p.Advance();
            p.Draw(dc.dc, RECT{0, 0, 40, 20}, false);
        }
}

TEST(FlashRead, StyleIndexBeyondTheStylesIsRefused)
{
    swftest::Movie m;
    ShapeBuilder s;
    s.Rect(0, 0, 100, 100, 3);  // only one fill style
    s.End();
    m.Shape(1, {Fill::Solid(kRed)}, {}, s);
    m.ShowFrame();
    auto bytes = m.Bytes();
    std::string error;
    EXPECT_FALSE(flash::ReadMovie(bytes.data(), bytes.size(), &error));
    EXPECT_EQ(error, "style index out of range");
}

TEST(FlashDraw, FillsAndLines)
{
    swftest::Movie m;
    m.Background(kWhite);
    // A solid rectangle with a 4-pixel blue outline on the left.
    ShapeBuilder a;
    a.Rect(200, 200, 1000, 1000, 1, 1);
    a.End();
    m.Shape(1, {Fill::Solid(kGreen)}, {{80, kBlue}}, a);
    // A linear gradient red to blue across 100 pixels (the square scaled to 2000 twips).
    ShapeBuilder b;
    b.Rect(1600, 0, 2000, 1000, 1);
    b.End();
    m.Shape(2, {Fill::Gradient(0x10, {{0, kRed}, {255, kBlue}}, 2000.0 / 32768, 2600, 0)}, {}, b);
    // A circle of curves with a radial gradient: green centre, red rim.
    ShapeBuilder c;
    c.Style(0, 1, 0, true, 3600 + 400, 1600);
    c.Curve(0, 400, -400, 0), c.Curve(-400, 0, 0, -400), c.Curve(0, -400, 400, 0), c.Curve(400, 0, 0, 400);
    c.End();
    m.Shape(3, {Fill::Gradient(0x12, {{0, kGreen}, {255, kRed}}, 400.0 / 16384, 3600, 1600)}, {}, c);
    m.Place(1, 1);
    m.Place(2, 2);
    m.Place(3, 3);
    m.ShowFrame();
    auto movie = Read(m);
    flash::Player p(movie);
    Stage s;
    s.Draw(p);
    EXPECT_EQ(s.At(5, 5), kWhite);            // background
    EXPECT_EQ(s.At(30, 30), kGreen);          // solid fill
    EXPECT_EQ(s.At(10, 30), kBlue);           // its outline
    EXPECT_TRUE(Near(s.At(82, 20), kRed, 12));   // gradient start
    EXPECT_TRUE(Near(s.At(178, 20), kBlue, 12));  // gradient end
    uint32_t mid = s.At(130, 20);
    EXPECT_TRUE(((mid >> 16) & 0xFF) > 80 && (mid & 0xFF) > 80) << std::hex << mid;
    EXPECT_TRUE(Near(s.At(180, 80), kGreen, 12));  // radial centre
    EXPECT_TRUE(Near(s.At(180, 98), 0xFFE01F00, 64)) << std::hex << s.At(180, 98);  // near the rim
    EXPECT_EQ(s.At(162, 62), kWhite);              // outside the circle's curves
    // Transparent drawing leaves what was there.
    s.Draw(p, true);
    EXPECT_EQ(s.At(5, 5), 0xFF808080u);
    EXPECT_EQ(s.At(30, 30), kGreen);
}

TEST(FlashDraw, LineCapsOfTheFourthShapeKind)
{
    // A 10-pixel line from x 20 to 80 at y 50, beside a mitred corner: flat ends stop at the
    // end points, square ends reach 5 pixels beyond them.
    for (uint8_t cap : {1, 2}) {
        SCOPED_TRACE(int(cap));
        swftest::Movie m;
        m.Background(kWhite);
        ShapeBuilder b;
        b.Style(0, 0, 1, true, 400, 1000);
        b.Line(1200, 0);
        b.End();
        m.Shape(1, {}, {{200, kBlue, cap, 2}}, b, 4);
        m.Place(1, 1);
        m.ShowFrame();
        flash::Player p(Read(m));
        Stage s;
        s.Draw(p);
        EXPECT_EQ(s.At(50, 50), kBlue);
        EXPECT_EQ(s.At(50, 44), kWhite);
        EXPECT_EQ(s.At(17, 50), cap == 2 ? kBlue : kWhite);
        EXPECT_EQ(s.At(83, 50), cap == 2 ? kBlue : kWhite);
    }
}

TEST(FlashDraw, MorphShapesFollowTheirRatio)
{
    // A red 20-pixel square at (0, 0) with a thin line becomes a blue 40-pixel square at
    // (100, 40) with a 10-pixel green line; frames at ratio 0, a half and the end.
    for (unsigned version : {1u, 2u}) {
        SCOPED_TRACE(version);
        swftest::Movie m;
        m.Background(kWhite);
        ShapeBuilder a, b;
        a.fillBits = b.fillBits = 1, a.lineBits = b.lineBits = 1;
        a.Rect(0, 0, 400, 400, 1, 1);
        a.End();
        b.Rect(2000, 800, 800, 800, 1, 1);
        b.End();
        m.Morph(version, 1, {{kRed, kBlue}}, {{20, 200, kRed, kGreen}}, a, b);
        m.Place(1, 1, 0, 0, "", false, 0, 0);
        m.ShowFrame();
        m.Place(1, -1, 0, 0, "", true, 0, 32768);
        m.ShowFrame();
        m.Place(1, -1, 0, 0, "", true, 0, 65535);
        m.ShowFrame();
        auto movie = Read(m);
        ASSERT_TRUE(movie);
        EXPECT_EQ(movie->skipped.count("morph shapes"), 0u);
        flash::Player p(movie);
        p.Stop();
        Stage s;
        s.Draw(p);
        EXPECT_EQ(s.At(10, 10), kRed);
        EXPECT_EQ(s.At(30, 30), kWhite);
        p.GotoFrame(1);  // (50, 20) to (80, 50), purple, a line about 5 pixels wide
        s.Draw(p);
        EXPECT_EQ(s.At(10, 10), kWhite);
        EXPECT_TRUE(Near(s.At(65, 35), 0xFF800080, 2)) << std::hex << s.At(65, 35);
        EXPECT_TRUE(Near(s.At(65, 21), 0xFF808000, 40)) << std::hex << s.At(65, 21);
        EXPECT_EQ(s.At(65, 16), kWhite);
        p.GotoFrame(2);
        s.Draw(p);
        EXPECT_EQ(s.At(120, 60), kBlue);
        EXPECT_EQ(s.At(120, 38), kGreen);  // the line, 5 pixels either side of the edge
        EXPECT_EQ(s.At(93, 60), kWhite);
    }
    // End edges that do not pair with the start: skipped and counted.
    swftest::Movie m;
    ShapeBuilder a, b;
    a.fillBits = b.fillBits = 1, a.lineBits = b.lineBits = 0;
    a.Rect(0, 0, 400, 400, 1);
    a.End();
    b.Rect(0, 0, 400, 400, 1);
    b.Line(10, 10);
    b.End();
    m.Morph(1, 1, {{kRed, kBlue}}, {}, a, b);
    m.ShowFrame();
    auto movie = Read(m);
    ASSERT_TRUE(movie);
    EXPECT_EQ(movie->skipped.at("damaged morph shapes"), 1);
    EXPECT_EQ(movie->characters.count(1), 0u);
}

TEST(FlashDraw, BitmapFillsAndMasks)
{
    swftest::Movie m;
    m.Background(kWhite);
    // A 2 x 2 bitmap, each pixel 10 x 10 screen pixels, not smoothed.
    m.Lossless2(5, 2, 2, {kRed, kGreen, kBlue, 0xFF000000});
    ShapeBuilder b;
    b.Rect(0, 0, 400, 400, 1);
    b.End();
    m.Shape(1, {Fill::Bitmap(5, 0x43, 200, 0, 0)}, {}, b);
    // A mask over a wide blue bar: only the masked middle shows.
    m.SolidRect(2, 0, 1000, 4000, 400, kBlue);
    m.SolidRect(3, 1000, 0, 1000, 2000, kRed);
    m.Place(1, 1);
    m.Place(2, 3, 0, 0, "", false, 3);
    m.Place(3, 2);
    m.ShowFrame();
    flash::Player p(Read(m));
    Stage s;
    s.Draw(p);
    EXPECT_TRUE(Near(s.At(5, 5), kRed));
    EXPECT_TRUE(Near(s.At(15, 5), kGreen));
    EXPECT_TRUE(Near(s.At(5, 15), kBlue));
    EXPECT_TRUE(Near(s.At(15, 15), 0xFF000000));
    EXPECT_EQ(s.At(75, 60), kBlue);   // inside the mask
    EXPECT_EQ(s.At(30, 60), kWhite);  // outside it
    EXPECT_EQ(s.At(75, 10), kWhite);  // the mask itself is not drawn
}

TEST(FlashDraw, AnIdFreedByTheTimelineTakesItsNextDefinitionFromThatFrameOn)
{
    swftest::Movie m;
    m.Lossless2(5, 1, 1, {kRed});
    ShapeBuilder b;
    b.Rect(0, 0, 400, 400, 1);
    b.End();
    m.Shape(1, {Fill::Bitmap(5, 0x43, 8000, 0, 0)}, {}, b);
    m.Place(1, 1);
    m.ShowFrame();
    m.Lossless2(5, 1, 1, {kGreen});  // not freed: the first definition stays
    m.ShowFrame();
    m.Tag(3, {5, 0});
    m.Lossless2(5, 1, 1, {kBlue});
    m.ShowFrame();
    flash::Player p(Read(m));
    Stage s;
    for (auto [frame, colour] : std::vector<std::pair<int, uint32_t>>{{0, kRed}, {1, kRed}, {2, kBlue}, {0, kRed}}) {
        SCOPED_TRACE(frame);
        p.GotoFrame(frame);
        s.Draw(p);
        EXPECT_TRUE(Near(s.At(10, 10), colour));
    }
}

TEST(FlashDraw, JpegBitmapsOfTheThreeKinds)
{
    swftest::Movie m;
    m.Background(kWhite);
    auto solid = [](uint32_t c) { return swftest::Movie::EncodeJpeg(8, 8, std::vector<uint32_t>(64, c)); };
    // DefineBits after JPEGTables (here empty tables; the image brings its own), written
    // behind the end-and-start pair old tools put first.
    m.JpegTables({0xFF, 0xD8, 0xFF, 0xD9});
    auto red = solid(kRed);
    red.insert(red.begin(), {0xFF, 0xD9, 0xFF, 0xD8});
    m.Jpeg(6, 11, red);
    m.Jpeg(21, 12, solid(kBlue));
    m.Jpeg(35, 13, solid(kGreen), std::vector<uint8_t>(64, 0x80));  // half transparent
    m.Jpeg(21, 14, {0xFF, 0xD8, 0x00, 0x01, 0x02});                   // damaged: skipped
    BitmapSquares(m, {11, 12, 13, 14}, 160, 20, 400);
    m.ShowFrame();
    auto movie = Read(m);
    EXPECT_EQ(movie->skipped.at("damaged bitmaps"), 1);
    flash::Player p(movie);
    Stage s;
    s.Draw(p);
    EXPECT_TRUE(Near(s.At(4, 4), kRed, 12)) << std::hex << s.At(4, 4);
    EXPECT_TRUE(Near(s.At(24, 4), kBlue, 12)) << std::hex << s.At(24, 4);
    EXPECT_TRUE(Near(s.At(44, 4), 0xFF80FF80, 12)) << std::hex << s.At(44, 4);
    EXPECT_EQ(s.At(64, 4), kWhite);  // the damaged one draws nothing
}

TEST(FlashDraw, PngAndGifDataInTheJpegTags)
{
    // A 2 x 2 PNG with a half-transparent pixel and a 2 x 2 GIF with a transparent one, each
    // in the second and third JPEG tags (whose alpha plane they do not use), each pixel 10
    // pixels wide; a damaged PNG is skipped.
    QImage image(2, 2, QImage::Format_ARGB32);
    image.setPixel(0, 0, kRed), image.setPixel(1, 0, kGreen), image.setPixel(0, 1, kBlue);
    image.setPixel(1, 1, 0x800000FF);
    QByteArray pngBytes;
    QBuffer buffer(&pngBytes);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "PNG"));
    std::vector<uint8_t> png(pngBytes.begin(), pngBytes.end());
    auto gif = swftest::Movie::EncodeGif(2, 2, {kRed, kGreen, kBlue}, {0, 1, 2, 3}, 3);
    swftest::Movie m;
    m.Background(kWhite);
    m.Jpeg(21, 11, png);
    m.Jpeg(35, 12, png, {0, 0, 0, 0});
    m.Jpeg(21, 13, gif);
    m.Jpeg(35, 14, gif, {0, 0, 0, 0});
    auto cut = png;
    cut.resize(cut.size() / 2);
    m.Jpeg(21, 15, cut);
    BitmapSquares(m, {11, 12, 13, 14, 15}, 400, 200, 600);
    m.ShowFrame();
    auto movie = Read(m);
    ASSERT_TRUE(movie);
    EXPECT_EQ(movie->skipped.at("damaged bitmaps"), 1);
    EXPECT_EQ(movie->skipped.count("png and gif bitmaps"), 0u);
    flash::Player p(movie);
    Stage s;
    s.Draw(p);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const int x = i * 30;
        EXPECT_EQ(s.At(x + 5, 5), kRed);
        EXPECT_EQ(s.At(x + 15, 5), kGreen);
        EXPECT_EQ(s.At(x + 5, 15), kBlue);
        EXPECT_TRUE(Near(s.At(x + 15, 15), i < 2 ? 0xFF7F7FFF : kWhite, 2)) << std::hex << s.At(x + 15, 15);
    }
    EXPECT_EQ(s.At(125, 5), kWhite);
}

TEST(FlashTimeline, PlayStopGotoAndLoop)
{
    flash::Player p(Read(Walker(4)));
    Stage s;
    EXPECT_EQ(p.TotalFrames(), 4);
    EXPECT_EQ(p.CurrentFrame(), 0);
    EXPECT_TRUE(p.IsPlaying());
    EXPECT_EQ(WalkerX(s, p), 0);
    p.Advance();
    EXPECT_EQ(WalkerX(s, p), 20);
    p.Stop();
    p.Advance();
    EXPECT_EQ(p.CurrentFrame(), 1);
    p.GotoFrame(3);
    EXPECT_EQ(WalkerX(s, p), 60);
    p.GotoFrame(99);  // beyond the end: the last
    EXPECT_EQ(p.CurrentFrame(), 3);
    p.Play();
    p.Advance();  // loops
    EXPECT_EQ(p.CurrentFrame(), 0);
    EXPECT_EQ(WalkerX(s, p), 0);
    p.SetLoop(false);
    p.GotoFrame(3);
    p.Advance();
    EXPECT_EQ(p.CurrentFrame(), 3);
    EXPECT_FALSE(p.IsPlaying());
    p.Rewind();
    EXPECT_EQ(p.CurrentFrame(), 0);
    EXPECT_FALSE(p.IsPlaying());
}

TEST(FlashTimeline, FrameActionsOfTheFirstModel)
{
    auto m = Walker(0);
    m.Place(1, 1);
    m.ShowFrame();                                            // 0
    m.ShowFrame();                                            // 1
    m.DoAction({swftest::Movie::GotoLabel("END"), swftest::Movie::Act(0x06)});
    m.ShowFrame();                                            // 2: jumps to "end" and plays
    m.DoAction({swftest::Movie::Act(0x07)});
    m.ShowFrame();                                            // 3: stops
    m.Label("end");
    m.DoAction({swftest::Movie::GetUrl("http://example.org/a", "_blank"),
                swftest::Movie::GetUrl("FSCommand:quit", ""), swftest::Movie::GetUrl("b.swf", "_level1")});
    m.ShowFrame();                                            // 4
    m.DoAction({swftest::Movie::Goto(3)});
    m.ShowFrame();                                            // 5
    // A damaged push ends its block: the stop after it does not run.
    m.Tag(12, {0x96, 1, 0, 0, 0x07, 0});
    m.ShowFrame();                                            // 6
    flash::Player p(Read(m));
    std::vector<std::string> urls;
    p.SetUrlHandler([&](const std::string& url, const std::string& target) { urls.push_back(url + " " + target); });
    p.Advance();
    p.Advance();  // frame 2: to "end" (4), its actions run
    EXPECT_EQ(p.CurrentFrame(), 4);
    EXPECT_EQ(urls, std::vector<std::string>{"http://example.org/a _blank"});
    p.Advance();  // 5: back to 3, which stops
    EXPECT_EQ(p.CurrentFrame(), 3);
    EXPECT_FALSE(p.IsPlaying());
    p.GotoFrame(6);
    p.Play();
    p.Advance();
    EXPECT_EQ(p.CurrentFrame(), 0);  // the stop after the damaged push did not run
}

TEST(FlashTimeline, SpritesPlayTheirOwnTimelineAndAnswerSetTarget)
{
    swftest::Movie m;
    m.Background(kWhite);
    m.SolidRect(1, 0, 0, 200, 200, kRed);
    swftest::Movie inner;
    inner.Place(1, 1, 0, 0);
    inner.ShowFrame();
    inner.Place(1, -1, 400, 0, "", true);
    inner.ShowFrame();
    inner.Place(1, -1, 800, 0, "", true);
    inner.ShowFrame();
    m.Sprite(2, inner);
    m.Place(1, 2, 0, 0, "walker");
    m.DoAction({swftest::Movie::Act(0x07)});  // the main timeline stops
    m.ShowFrame();
    m.ShowFrame();
    flash::Player p(Read(m));
    Stage s;
    EXPECT_EQ(WalkerX(s, p), 0);
    p.Advance();
    EXPECT_EQ(p.CurrentFrame(), 0);
    EXPECT_EQ(WalkerX(s, p), 20);
    p.Advance();
    EXPECT_EQ(WalkerX(s, p), 40);
    p.Advance();
    EXPECT_EQ(WalkerX(s, p), 0);  // the sprite loops
}

TEST(FlashButton, StatesAndReleaseActionsFollowTheMouse)
{
    swftest::Movie m;
    m.Background(kWhite);
    m.SolidRect(1, 0, 0, 1000, 1000, kRed);    // up
    m.SolidRect(2, 0, 0, 1000, 1000, kGreen);  // over
    m.SolidRect(3, 0, 0, 1000, 1000, kBlue);   // down and hit area
    m.Button2(10, {{0x01, 1, 1}, {0x02, 2, 1}, {0x0C, 3, 1}}, 0x0008,  // over-down to over-up
              {swftest::Movie::Goto(2)});
    m.Place(1, 10, 400, 400);
    m.DoAction({swftest::Movie::Act(0x07)});
    m.ShowFrame();
    m.ShowFrame();
    m.ShowFrame();
    flash::Player p(Read(m));
    Stage s;
    s.Draw(p);
    EXPECT_EQ(s.At(40, 40), kRed);
    EXPECT_TRUE(p.MouseMove(40, 40));
    s.Draw(p);
    EXPECT_EQ(s.At(40, 40), kGreen);
    EXPECT_TRUE(p.MouseDown(40, 40));
    s.Draw(p);
    EXPECT_EQ(s.At(40, 40), kBlue);
    EXPECT_EQ(p.CurrentFrame(), 0);
    EXPECT_TRUE(p.MouseUp(40, 40));
    EXPECT_EQ(p.CurrentFrame(), 2);
    // Pressed on the button, released away from it: no action.
    p.GotoFrame(0);
    p.MouseMove(40, 40);
    p.MouseDown(40, 40);
    p.MouseMove(150, 90);
    p.MouseUp(150, 90);
    EXPECT_EQ(p.CurrentFrame(), 0);
    EXPECT_FALSE(p.MouseMove(150, 80));
}

// Glyphs in an em square of em units above the baseline: 0 fills the whole em, 1 its
// lower half.
std::vector<ShapeBuilder> Glyphs(int32_t em)
{
    std::vector<ShapeBuilder> out(2);
    for (int i = 0; i < 2; ++i) {
        out[i].fillBits = 1, out[i].lineBits = 0;
        int32_t h = i == 0 ? em : em / 2;
        out[i].Rect(0, -h, em, h, 1);
        out[i].End();
    }
    return out;
}

// The bounding box of the pixels near a colour.
struct Ink {
    int x0 = 1000, y0 = 1000, x1 = -1, y1 = -1, count = 0;
};

Ink InkOf(const Stage& s, uint32_t colour, int tol = 80)
{
    Ink ink;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            if (Near(s.At(x, y), colour, tol)) {
                ink.x0 = std::min(ink.x0, x), ink.y0 = std::min(ink.y0, y);
                ink.x1 = std::max(ink.x1, x), ink.y1 = std::max(ink.y1, y);
                ++ink.count;
            }
    return ink;
}

TEST(FlashText, StaticTextDrawsGlyphsOfEachKindOfFont)
{
    // The same two glyphs from each kind of font definition, drawn 20 pixels high: the
    // whole square at x 10..30, the lower half at 35..55, then a blue square after them.
    struct Case {
        const char* what;
        unsigned fontTag, textVersion;
    };
    for (const Case& c : {Case{"font and info", 1, 1}, Case{"font and info 2", 2, 2}, Case{"font 2", 3, 1},
                          Case{"font 3", 4, 2}}) {
        SCOPED_TRACE(c.what);
        swftest::Movie m;
        m.Background(kWhite);
        const std::vector<uint16_t> codes{'A', 'B'};
        if (c.fontTag <= 2) {
            m.Font1(1, Glyphs(1024));
            m.FontInfo(c.fontTag, 1, "Arial", codes);
        } else {
            m.Font23(c.fontTag - 1, 1, "Arial", Glyphs(c.fontTag == 4 ? 20480 : 1024), codes);
        }
        m.Text(c.textVersion, 2,
               {{1, kRed, 100, 1000, 400, {{0, 500}, {1, 500}}}, {0, kBlue, -1, -1, 0, {{0, 500}}}}, 100, 0);
        m.Place(1, 2);
        m.ShowFrame();
        auto movie = Read(m);
        ASSERT_TRUE(movie);
        EXPECT_EQ(movie->skipped.count("fonts and text"), 0u);
        flash::Player p(movie);
        Stage s;
        s.Draw(p);
        EXPECT_EQ(s.At(8, 40), kWhite);
        EXPECT_EQ(s.At(12, 32), kRed);
        EXPECT_EQ(s.At(28, 48), kRed);
        EXPECT_EQ(s.At(32, 40), kWhite);
        EXPECT_EQ(s.At(45, 35), kWhite);  // the upper half of the second glyph is empty
        EXPECT_EQ(s.At(45, 45), kRed);
        EXPECT_EQ(s.At(62, 32), kBlue);   // the run without a position follows on
        EXPECT_EQ(s.At(78, 48), kBlue);
        EXPECT_EQ(s.At(20, 52), kWhite);  // nothing below the baseline
    }
}

TEST(FlashText, TextReadsItsNamesInTheFilesEncoding)
{
    // Names and texts are UTF-8 from version 6 on and GBK before it; an HTML field keeps
    // its text without the tags.
    struct Case {
        int version;
        std::string fontName, text;
        unsigned flags2;
        std::u16string wantFont, wantText;
    };
    const std::vector<Case> cases{
        {8, u8"宋体", u8"汉字 ab", 0, u"宋体", u"汉字 ab"},
        {5, "宋体", "汉字 ab", 0, u"宋体", u"汉字 ab"},
        {8, "_sans", u8"<p><b>A&amp;B</b> &lt;x&gt;</p><p>二<BR>三</p>", 0x02, u"_sans", u"A&B <x>\n二\n三"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        swftest::Movie m;
        m.version = c.version;
        m.Font23(2, 1, c.fontName, {}, {});
        m.EditText(2, 0, 2000, 0, 400, 1, 240, kRed, c.text, 0, c.flags2);
        m.ShowFrame();
        auto movie = Read(m);
        ASSERT_TRUE(movie);
        EXPECT_TRUE(movie->characters.at(1).font->name == c.wantFont);
        EXPECT_TRUE(movie->characters.at(2).edit->text == c.wantText);
    }
}

TEST(FlashText, EditTextDrawsItsInitialTextInTheDeviceFace)
{
    // Chinese text in 宋体, left and right aligned in a wide field; a bordered field.
    auto draw = [](uint8_t align, unsigned flags2) {
        swftest::Movie m;
        m.Background(kWhite);
        m.Font23(2, 1, u8"宋体", {}, {});
        m.EditText(2, 200, 3800, 200, 1000, 1, 400, kRed, u8"汉字", 0, flags2, align);
        m.Place(1, 2);
        m.ShowFrame();
        auto s = std::make_unique<Stage>();
        flash::Player p(Read(m));
        s->Draw(p);
        return s;
    };
    auto left = draw(0, 0), right = draw(1, 0), bordered = draw(0, 0x08);
    Ink l = InkOf(*left, kRed), r = InkOf(*right, kRed);
    ASSERT_GT(l.count, 20);
    ASSERT_GT(r.count, 20);
    // Inside the field and its two-pixel gutter; two characters about 20 pixels each.
    EXPECT_GE(l.x0, 12);
    EXPECT_LE(l.x0, 18);
    EXPECT_GE(l.y0, 12);
    EXPECT_LE(l.y1, 50);
    EXPECT_GT(l.x1 - l.x0, 25);
    EXPECT_LT(l.x1 - l.x0, 45);
    EXPECT_LE(r.x1, 188);
    EXPECT_GE(r.x1, 180);
    EXPECT_NEAR(r.x1 - r.x0, l.x1 - l.x0, 2);
    // The border: white inside, a black frame on the field's edge (right and bottom on the
    // pixels at x 190 and y 50), the text as before.
    EXPECT_EQ(left->At(100, 30), kWhite);
    EXPECT_EQ(bordered->At(100, 10), 0xFF000000u);
    EXPECT_EQ(bordered->At(10, 30), 0xFF000000u);
    EXPECT_EQ(bordered->At(190, 30), 0xFF000000u);
    EXPECT_EQ(bordered->At(189, 30), kWhite);
    EXPECT_EQ(bordered->At(100, 50), 0xFF000000u);
    EXPECT_EQ(bordered->At(100, 49), kWhite);
    EXPECT_EQ(bordered->At(100, 9), kWhite);
    EXPECT_EQ(bordered->At(100, 30), kWhite);
    EXPECT_EQ(InkOf(*bordered, kRed).count, l.count);
}

TEST(FlashText, EditTextWithOutlinesLaysOutTheFontsGlyphs)
{
    // Glyphs 20 pixels high (the font's ascent a whole em), advancing 25 pixels; a second
    // line below; a single-line field stops at the first line end; a clipped field.
    swftest::Movie m;
    m.Background(kWhite);
    m.Font23(2, 1, "Outlines", Glyphs(1024), {'A', 'B'}, {1280, 1280}, 1024, 256);
    // Field at (0, 0), gutter 2 pixels: baseline at 2 + 20 pixels.
    m.EditText(2, 0, 4000, 0, 2000, 1, 400, kBlue, "AB\rBA", 0x20, 0x01);
    m.EditText(3, 0, 4000, 0, 2000, 1, 400, kRed, "B\rA", 0, 0x01);
    m.Place(1, 2);
    m.Place(2, 3, 2000, 0);
    m.ShowFrame();
    flash::Player p(Read(m));
    Stage s;
    s.Draw(p);
    EXPECT_EQ(s.At(12, 10), kBlue);   // A on the first line: 2..22 x 2..22
    EXPECT_EQ(s.At(30, 10), kWhite);  // B: only its lower half, 12..22
    EXPECT_EQ(s.At(30, 18), kBlue);
    EXPECT_EQ(s.At(12, 40), kBlue);   // B on the second line (baseline 22 + 25 = 47)
    EXPECT_EQ(s.At(12, 30), kWhite);
    EXPECT_EQ(s.At(30, 30), kBlue);   // A after it
    EXPECT_EQ(s.At(110, 18), kRed);   // the single-line field: B only
    EXPECT_EQ(s.At(110, 40), kWhite);
}

TEST(FlashText, DamagedFontsAndTextsAreRefused)
{
    struct Case {
        const char* what;
        std::function<void(swftest::Movie&)> write;
        std::string error;
    };
    const std::vector<Case> cases{
        {"info without font", [](swftest::Movie& m) { m.FontInfo(1, 7, "x", {}); }, "font info without a font"},
        {"glyph offset beyond the tag",
         [](swftest::Movie& m) { m.Tag(10, {1, 0, 4, 0, 0x40, 0}); }, "bad glyph offset"},
        {"code table cut short",
         [](swftest::Movie& m) { m.Font23(2, 1, "x", Glyphs(1024), {'A'}); }, "truncated"},
        {"text record cut short", [](swftest::Movie& m) {
             m.Tag(11, {2, 0, 0, 0, 1, 1, 0x8C, 1, 0});
         }, "truncated"},
        {"more glyphs than a movie holds", [](swftest::Movie& m) {
             // Fonts of 32767 empty glyphs each: their outlines are cheap in the file only.
             for (uint16_t id = 1; id <= 5; ++id) {
                 std::vector<uint8_t> body{uint8_t(id), 0};
                 for (int i = 0; i < 32767; ++i) body.push_back(0xFE), body.push_back(0xFF);
                 m.Tag(10, body);
             }
         }, "too many glyphs"},
    };
    for (const auto& c : cases) {
        swftest::Movie m;
        c.write(m);
        m.ShowFrame();
        auto bytes = m.Bytes();
        std::string error;
        EXPECT_FALSE(flash::ReadMovie(bytes.data(), bytes.size(), &error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
}

}  // namespace test_platform_flash_player
