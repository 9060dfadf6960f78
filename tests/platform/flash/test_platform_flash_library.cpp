// Shared libraries: characters a movie imports by name from another movie, fetched through
// the player's load handler; the main timeline waits at the frame of the import.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/flash/swf.h"
#include "platform/flash/swfplayer.h"
#include "platform/text/codepage.h"
#include "tests/platform/flash/avmasm.h"
#include "tests/platform/flash/stage.h"
#include "tests/platform/flash/swfwriter.h"

namespace test_platform_flash_library {

using swftest::ActionAssembler;
using Lines = std::vector<std::string>;

constexpr uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF, kGrey = 0xFF808080;

// ImportAssets (57) or ImportAssets2 (71) of names (GBK) from url (GBK), by the ids given.
void Import(swftest::Movie& m, const std::string& url, const std::vector<std::pair<uint16_t, std::string>>& names,
            bool second = true)
{
    swftest::Bits b;
    b.Str(text::GbkToUtf8(url));
    if (second) b.U8(1), b.U8(0);
    b.U16(static_cast<uint32_t>(names.size()));
    for (const auto& [id, name] : names) {
        b.U16(id);
        b.Str(text::GbkToUtf8(name));
    }
    m.Tag(second ? 71 : 57, b.bytes);
}

void Script(swftest::Movie& m, const std::string& gbk)
{
    m.Tag(12, ActionAssembler::Assemble(text::GbkToUtf8(gbk)));
}

// A library: its shape 1 a red square of 20 pixels, sprite 2 placing it, exported as 红球;
// shape 3 a blue square of 20 pixels exported as 蓝块.
std::vector<uint8_t> Library()
{
    swftest::Movie lib;
    lib.SolidRect(1, 0, 0, 20 * 20, 20 * 20, kRed);
    swftest::Movie inner;
    inner.Place(1, 1);
    inner.ShowFrame();
    lib.Sprite(2, inner);
    lib.SolidRect(3, 0, 0, 20 * 20, 20 * 20, kBlue);
    lib.Export(2, text::GbkToUtf8("红球"));
    lib.Export(3, text::GbkToUtf8("蓝块"));
    lib.ShowFrame();
    return lib.Bytes();
}

using Played = swftest::LoadingPlayed;

std::unique_ptr<Played> Play(const swftest::Movie& m) { return swftest::PlayLoading(m); }

// The main movie: its own shape 1 is white (the library's 1 is red), imported 红球 as 7 and
// 蓝块 as 8 in its first frame, 7 placed at (20, 20) as 球 and 8 at (120, 20).
swftest::Movie Importer(bool second = true)
{
    swftest::Movie m;
    m.Background(kWhite);
    m.SolidRect(1, 0, 0, 10 * 20, 10 * 20, kWhite);
    Import(m, "库/共享.swf", {{7, "红球"}, {8, "蓝块"}}, second);
    m.Place(1, 7, 20 * 20, 20 * 20, text::GbkToUtf8("球"));
    m.Place(2, 8, 120 * 20, 20 * 20);
    Script(m, "push \"first\", \"_framesloaded\"\ngetvariable\nadd2\ntrace\n"
              "push \"球._x\"\ngetvariable\ntrace\nstop\n");
    m.ShowFrame();
    return m;
}

TEST(FlashLibrary, TheFirstFrameWaitsForTheLibraryThenDrawsItsCharacters)
{
    for (bool second : {true, false}) {
        SCOPED_TRACE(second ? "ImportAssets2" : "ImportAssets");
        auto p = Play(Importer(second));
        ASSERT_EQ(p->requests.size(), 1u);
        EXPECT_EQ(p->requests[0].url, "库/共享.swf");
        // Nothing plays or shows until the library has come.
        for (int i = 0; i < 3; ++i) p->player->Advance();
        EXPECT_TRUE(p->Take().empty());
        EXPECT_EQ(p->At(30, 30), kWhite);
        p->Answer("库/共享.swf", true, Library());
        EXPECT_EQ(p->Take(), (Lines{"first1", "20"}));
        // The sprite's parts are the library's: its shape 1 is red.
        EXPECT_EQ(p->At(30, 30), kRed);
        EXPECT_EQ(p->At(130, 30), kBlue);
        EXPECT_EQ(p->At(5, 5), kWhite);
    }
}

TEST(FlashLibrary, AFailedOrDamagedLibraryLetsTheMoviePlayWithoutIt)
{
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "damaged" : "failed");
        auto p = Play(Importer());
        p->Answer("库/共享.swf", ok, {'n', 'o', 't'});
        EXPECT_EQ(p->Take(), (Lines{"first1", "undefined"}));
        EXPECT_EQ(p->At(30, 30), kWhite);
    }
}

TEST(FlashLibrary, ImportedSpritesAttachByTheirImportedNames)
{
    swftest::Movie m;
    m.Background(kWhite);
    Import(m, "共享.swf", {{4, "红球"}});
    Script(m, "push 5, \"乙\", \"红球\", 3, \"_root\"\ngetvariable\npush \"attachMovie\"\ncallmethod\n"
              "push \"_x\", 150\nsetmember\npush \"乙\"\ngetvariable\ntypeof\ntrace\nstop\n");
    m.ShowFrame();
    auto p = Play(m);
    p->Answer("共享.swf", true, Library());
    EXPECT_EQ(p->Take(), (Lines{"movieclip"}));
    EXPECT_EQ(p->At(160, 10), kRed);
}

TEST(FlashLibrary, LibrariesLoadOnceAndRelativeToTheMovieThatImports)
{
    // Two imports of one library ask for it once. A movie loaded from 子/动画.swf imports
    // 共享.swf beside itself, and its own frame waits for it.
    swftest::Movie m;
    m.Background(kWhite);
    Import(m, "共享.swf", {{4, "红球"}});
    Import(m, "共享.swf", {{5, "蓝块"}});
    swftest::Movie holder;
    holder.ShowFrame();
    m.Sprite(6, holder);
    m.Place(1, 6, 100 * 20, 50 * 20, text::GbkToUtf8("框"));
    Script(m, "push \"子/动画.swf\", \"框\"\ngeturl2 0x40\nstop\n");
    m.ShowFrame();
    auto p = Play(m);
    ASSERT_EQ(p->requests.size(), 1u);
    p->Answer("共享.swf", true, Library());
    swftest::Movie child;
    Import(child, "共享.swf", {{9, "蓝块"}});
    child.Place(1, 9);
    Script(child, "push \"child\"\ntrace\n");
    child.ShowFrame();
    p->Answer("子/动画.swf", true, child.Bytes());
    EXPECT_TRUE(p->Take().empty());
    EXPECT_EQ(p->At(110, 60), kWhite);
    p->Answer("子/共享.swf", true, Library());
    EXPECT_EQ(p->Take(), (Lines{"child"}));
    EXPECT_EQ(p->At(110, 60), kBlue);
}

TEST(FlashLibrary, ATextFieldDrawsWithAFontTheLibraryShares)
{
    // The library's font 1, "Sq", has an A that is a square filling its em; the main movie's
    // field shows "A" at 20 pixels in it: a black square from (2, 2) to (22, 18).
    swftest::Movie lib;
    swftest::ShapeBuilder glyph;
    glyph.fillBits = 1, glyph.lineBits = 0;
    glyph.Rect(0, -16384, 20480, 16384, 1);
    glyph.End();
    lib.Font23(3, 1, "Sq", {glyph}, {'A'}, {20480}, 16384, 4096);
    lib.Export(1, text::GbkToUtf8("字体"));
    lib.ShowFrame();
    swftest::Movie m;
    m.Background(kWhite);
    Import(m, "字体.swf", {{9, "字体"}});
    m.EditText(2, 0, 2000, 0, 1000, 9, 400, 0xFF000000, "A", 0, 0x01);
    m.Place(1, 2);
    m.ShowFrame();
    auto p = Play(m);
    p->Answer("字体.swf", true, lib.Bytes());
    EXPECT_EQ(p->At(10, 10), 0xFF000000u);
    EXPECT_EQ(p->At(30, 10), kWhite);
}

// The stage's pixels.
std::vector<uint32_t> Pixels(Played& p)
{
    p.stage.Draw(*p.player);
    std::vector<uint32_t> out;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) out.push_back(p.stage.At(x, y));
    return out;
}

TEST(FlashLibrary, AFieldDrawnBeforeItsFontCameRedrawsInIt)
{
    // The first frame shows a field in font 9, "A中" in its outlines; the second imports font
    // 9 from a library whose A and 中 are squares filling their em. Until the library has
    // come the field shows the device face; once it has, the field shows the squares, as it
    // does to a player that never drew it before.
    swftest::Movie lib;
    swftest::ShapeBuilder glyph;
    glyph.fillBits = 1, glyph.lineBits = 0;
    glyph.Rect(0, -16384, 20480, 16384, 1);
    glyph.End();
    lib.Font23(3, 1, "Sq", {glyph, glyph}, {'A', u'中'}, {20480, 20480}, 16384, 4096);
    lib.Export(1, text::GbkToUtf8("字体"));
    lib.ShowFrame();
    swftest::Movie m;
    m.Background(kWhite);
    m.EditText(2, 0, 3000, 0, 1000, 9, 400, 0xFF000000, u8"A中", 0, 0x01);
    m.Place(1, 2);
    m.ShowFrame();
    Import(m, "字体.swf", {{9, "字体"}});
    Script(m, "stop\n");
    m.ShowFrame();
    auto drawn = Play(m);
    const std::vector<uint32_t> before = Pixels(*drawn);
    drawn->Answer("字体.swf", true, lib.Bytes());
    const std::vector<uint32_t> after = Pixels(*drawn);
    auto fresh = Play(m);
    fresh->Answer("字体.swf", true, lib.Bytes());
    EXPECT_TRUE(Pixels(*fresh) == after);
    EXPECT_FALSE(before == after);
    // The squares: from the gutter at 2 pixels, 20 wide and advancing 20, rows 2 to 17.
    EXPECT_EQ(drawn->stage.At(10, 10), 0xFF000000u);
    EXPECT_EQ(drawn->stage.At(30, 10), 0xFF000000u);
    EXPECT_EQ(drawn->stage.At(50, 10), kWhite);
}

TEST(FlashLibrary, ALibrarysBitmapsAreItsOwnWhateverTheImporterRedefined)
{
    // The library's shape 6 fills 20 pixels with its bitmap 5, blue. The main movie frees its
    // own 5 and defines it again green before it imports the shape.
    auto square = [](uint32_t argb) { return std::vector<uint32_t>(4, argb); };
    swftest::Movie lib;
    lib.Lossless2(5, 2, 2, square(kBlue));
    swftest::ShapeBuilder edges;
    edges.Rect(0, 0, 400, 400, 1);
    edges.End();
    lib.Shape(6, {swftest::Fill::Bitmap(5, 0x41, 200, 0, 0)}, {}, edges);
    lib.Export(6, text::GbkToUtf8("图"));
    lib.ShowFrame();
    swftest::Movie m;
    m.Background(kWhite);
    m.Lossless2(5, 2, 2, square(kRed));
    m.ShowFrame();
    swftest::Bits freed;
    freed.U16(5);
    m.Tag(3, freed.bytes);
    m.Lossless2(5, 2, 2, square(0xFF00FF00));
    Import(m, "图.swf", {{7, "图"}});
    m.Place(1, 7, 100 * 20, 20 * 20);
    m.Tag(12, ActionAssembler::Assemble("stop"));
    m.ShowFrame();
    auto p = Play(m);
    p->player->Advance();
    p->Answer("图.swf", true, lib.Bytes());
    EXPECT_EQ(p->At(110, 30), kBlue);
}

}  // namespace test_platform_flash_library
