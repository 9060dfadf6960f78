// Text fields scrolled sideways (by scripts and by typing), the mouse wheel over a field,
// the device fonts' names, focus given by the mouse, a device-font field as a mask, and
// the target paths of fields and buttons.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <QFontDatabase>
#include <QImage>

#include "platform/flash/swf.h"
#include "platform/flash/swfplayer.h"
#include "tests/platform/flash/avmasm.h"
#include "tests/platform/flash/stage.h"
#include "tests/platform/flash/swfwriter.h"

namespace test_platform_flash_textmore {

using swftest::ActionAssembler;
using swftest::Played;
using Lines = std::vector<std::string>;

// A movie (of that version) whose first frame makes field t at (10, 10), w x h pixels,
// then runs script; _root.onMouseMove runs probe, so Probe() runs it at any time.
struct Movie {
    std::unique_ptr<Played> p;
    Lines Probe()
    {
        p->player->MouseMove(199, 99);
        return p->Take();
    }
};

std::string Field(const std::string& name, int x, int y, int w, int h, int depth)
{
    return "push " + std::to_string(h) + ", " + std::to_string(w) + ", " + std::to_string(y) + ", " +
           std::to_string(x) + ", " + std::to_string(depth) + ", \"" + name + "\", 6, \"_root\"\n" +
           "getvariable\npush \"createTextField\"\ncallmethod\npop\n";
}

Movie Play(int w, int h, const std::string& script, const std::string& probe = "", int version = 8)
{
    swftest::Movie m;
    m.version = static_cast<uint8_t>(version);
    m.Background(0xFFFFFFFF);
    std::string s = Field("t", 10, 10, w, h, 1) + script;
    if (!probe.empty())
        s += "push \"_root\"\ngetvariable\npush \"onMouseMove\"\nfunction\n" + probe + "end\nsetmember\n";
    m.Tag(12, ActionAssembler::Assemble(s + "stop"));
    m.ShowFrame();
    Movie out{std::make_unique<Played>()};
    Played* p = out.p.get();
    p->player = std::make_unique<flash::Player>(swftest::Read(m), nullptr,
                                                [p](const std::string& t) { p->traces.push_back(t); });
    p->player->SetViewSize(200, 100);
    return out;
}

// Writes the stage as a PNG when ZV_FLASH_PNG names a folder, to look at.
void Keep(swftest::Stage& stage, const std::string& name)
{
    if (const char* dir = std::getenv("ZV_FLASH_PNG"))
        QImage(static_cast<const uchar*>(stage.dc.bits), 200, 100, QImage::Format_ARGB32)
            .save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
}

std::string Set(const std::string& member, const std::string& literal, const std::string& field = "t")
{
    return "push \"" + field + "\"\ngetvariable\npush \"" + member + "\", " + literal + "\nsetmember\n";
}

std::string Trace(const std::string& member, const std::string& field = "t")
{
    return "push \"" + field + "\"\ngetvariable\npush \"" + member + "\"\ngetmember\ntrace\n";
}

// How much ink the pixels of [x0, x1) x [y0, y1) hold.
double InkIn(swftest::Stage& stage, int x0, int x1, int y0, int y1)
{
    double ink = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) ink += stage.Ink(x, y);
    return ink;
}

// "XXXX", spaces, "XXXX": wider than a box of 60 pixels.
const char* const kWide = "\"XXXX                                        XXXX\"";

TEST(FlashTextMore, HScrollIsClampedAndMovesTheTextLeft)
{
    auto m = Play(60, 20, Set("text", kWide) + Trace("hscroll") + Set("hscroll", "10") + Trace("hscroll") +
                              Set("hscroll", "100000") + "push \"t\"\ngetvariable\npush \"hscroll\"\ngetmember\n"
                              "push \"t\"\ngetvariable\npush \"maxhscroll\"\ngetmember\nequals2\ntrace\n" +
                              Set("hscroll", "-5") + Trace("hscroll") + Set("maxhscroll", "3") +
                              "push \"t\"\ngetvariable\npush \"maxhscroll\"\ngetmember\npush 40\ngreater\ntrace\n");
    EXPECT_EQ(m.p->Take(), (Lines{"0", "10", "true", "0", "true"}));
    // A field that wraps, or whose text fits, does not move.
    auto fits = Play(180, 20, Set("text", "\"XX\"") + Set("hscroll", "10") + Trace("hscroll") + Trace("maxhscroll"));
    EXPECT_EQ(fits.p->Take(), (Lines{"0", "0"}));
    auto wraps = Play(60, 20, Set("wordWrap", "true") + Set("text", kWide) + Set("hscroll", "10") +
                                  Trace("hscroll") + Trace("maxhscroll"));
    EXPECT_EQ(wraps.p->Take(), (Lines{"0", "0"}));

    // Drawn: unscrolled the left X's show at the field's left; scrolled to the end the right
    // ones show at its right and the left ones are gone.
    auto a = Play(60, 20, Set("text", kWide));
    a.p->stage.Draw(*a.p->player);
    const double leftBefore = InkIn(a.p->stage, 11, 35, 10, 30), rightBefore = InkIn(a.p->stage, 45, 70, 10, 30);
    auto b = Play(60, 20, Set("text", kWide) + Set("hscroll", "1000"));
    b.p->stage.Draw(*b.p->player);
    Keep(b.p->stage, "field-hscrolled");
    const double leftAfter = InkIn(b.p->stage, 11, 35, 10, 30), rightAfter = InkIn(b.p->stage, 45, 70, 10, 30);
    EXPECT_GT(leftBefore, 5);
    EXPECT_LT(rightBefore, 0.5);
    EXPECT_LT(leftAfter, 0.5);
    EXPECT_GT(rightAfter, 5);
    // Nothing is drawn outside the box.
    EXPECT_LT(InkIn(b.p->stage, 0, 10, 0, 100) + InkIn(b.p->stage, 71, 200, 0, 100), 0.5);
}

TEST(FlashTextMore, TypingScrollsAnInputFieldToKeepTheCaretShown)
{
    auto m = Play(60, 20,
                  Set("type", "\"input\"") + "push \"t\", 1, \"Selection\"\ngetvariable\npush \"setFocus\"\ncallmethod\npop\n",
                  Trace("hscroll") + "push \"t\"\ngetvariable\npush \"hscroll\"\ngetmember\n"
                                     "push \"t\"\ngetvariable\npush \"maxhscroll\"\ngetmember\nequals2\ntrace\n");
    flash::Player& player = *m.p->player;
    for (char c : std::string("abcdefghij")) player.Char(static_cast<char16_t>(c));
    EXPECT_EQ(m.Probe(), (Lines{"0", "true"}));  // still fits
    for (char c : std::string("klmnopqrstuvwxyz0123456789")) player.Char(static_cast<char16_t>(c));
    Lines end = m.Probe();
    ASSERT_EQ(end.size(), 2u);
    EXPECT_GT(std::atoi(end[0].c_str()), 20);
    EXPECT_EQ(end[1], "true");  // the caret at the end: scrolled as far as it goes
    player.KeyDown(36, 0);      // Home
    player.KeyUp(36, 0);
    EXPECT_EQ(m.Probe()[0], "0");
    player.KeyDown(35, 0);  // End
    player.KeyUp(35, 0);
    EXPECT_EQ(m.Probe()[0], end[0]);
}

// Field t, multiline, ten lines in a box of two, at (10, 10) to (110, 46).
std::string TenLines()
{
    return Set("multiline", "true") + Set("text", "\"1\\n2\\n3\\n4\\n5\\n6\\n7\\n8\\n9\\n10\"");
}

TEST(FlashTextMore, TheWheelScrollsAMultilineFieldByLines)
{
    const struct {
        const char* script;
        int x, y;
        std::vector<int> deltas;
        Lines scrolls;
    } cases[] = {
        // A notch away from the user scrolls up, towards down; three lines a notch, within
        // 1 .. maxscroll.
        {"", 50, 20, {-120, -120, 120, -360, 240}, {"4", "7", "4", "9", "3"}},
        // Half a notch: a line.
        {"", 50, 20, {-60}, {"2"}},
        // Not when mouseWheelEnabled is false, nor beside the field, nor single-line.
        {"push \"t\"\ngetvariable\npush \"mouseWheelEnabled\", false\nsetmember\n", 50, 20, {-120}, {"1"}},
        {"", 150, 80, {-120}, {"1"}},
        {"push \"t\"\ngetvariable\npush \"multiline\", false\nsetmember\n", 50, 20, {-120}, {"1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        auto m = Play(100, 36, TenLines() + c.script, Trace("scroll"));
        for (size_t i = 0; i < c.deltas.size(); ++i) {
            m.p->player->MouseWheel(c.x, c.y, c.deltas[i]);
            EXPECT_EQ(m.Probe(), Lines{c.scrolls[i]}) << i;
        }
    }
    auto m = Play(100, 36, Trace("mouseWheelEnabled"));
    EXPECT_EQ(m.p->Take(), Lines{"true"});
}

TEST(FlashTextMore, GetFontListNamesTheSystemsFonts)
{
    std::string expected;
    for (const QString& family : QFontDatabase::families())
        if (!QFontDatabase::isPrivateFamily(family)) expected += (expected.empty() ? "" : "|") + family.toStdString();
    ASSERT_FALSE(expected.empty());
    // The names joined, in a movie of today and in one of version 5, whose strings are GBK
    // (traces come out as UTF-8 from both).
    const std::string script = "push \"|\", 1, 0, \"TextField\"\ngetvariable\npush \"getFontList\"\ncallmethod\n"
                               "push \"join\"\ncallmethod\ntrace\n";
    for (int version : {8, 5}) {
        SCOPED_TRACE(version);
        auto m = Play(10, 10, script, "", version);
        Lines traced = m.p->Take();
        ASSERT_EQ(traced.size(), 1u);
        EXPECT_EQ(traced[0], expected);
    }
}

}  // namespace test_platform_flash_textmore
