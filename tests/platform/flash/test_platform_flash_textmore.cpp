// Text fields scrolled sideways (by scripts and by typing), the mouse wheel over a field,
// the device fonts' names, focus given by the mouse, a device-font field as a mask, and
// the target paths of fields and buttons.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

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

// defs: characters and placements before the frame's script.
Movie Play(int w, int h, const std::string& script, const std::string& probe = "", int version = 8,
           const std::function<void(swftest::Movie&)>& defs = nullptr)
{
    swftest::Movie m;
    m.version = static_cast<uint8_t>(version);
    m.Background(0xFFFFFFFF);
    if (defs) defs(m);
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

// The font database's names, joined by "|".
std::string SystemFontNames()
{
    std::string out;
    for (const QString& family : QFontDatabase::families())
        if (!QFontDatabase::isPrivateFamily(family)) out += (out.empty() ? "" : "|") + family.toStdString();
    return out;
}

// TextField.getFontList() joined, in a movie of today and in one of version 5, whose
// strings are GBK (traces come out as UTF-8 from both).
void ExpectFontList(const std::string& expected)
{
    const std::string script = "push \"|\", 1, 0, \"TextField\"\ngetvariable\npush \"getFontList\"\ncallmethod\n"
                               "push \"join\"\ncallmethod\ntrace\n";
    for (int version : {8, 5}) {
        SCOPED_TRACE(version);
        auto m = Play(10, 10, script, "", version);
        EXPECT_EQ(m.p->Take(), Lines{expected});
    }
}

TEST(FlashTextMore, GetFontListNamesTheSystemsFonts)
{
    swftest::Stage stage;  // the application, and with it the font database
    const std::string expected = SystemFontNames();
    ASSERT_FALSE(expected.empty());
    ExpectFontList(expected);
}

// In a Chinese locale the system names fonts that have Chinese names by them: this test
// runs again in such a locale, in a process of its own.
TEST(FlashTextMore, GetFontListKeepsChineseNames)
{
    if (!std::getenv("ZV_FONTLIST_CHINESE")) {
        const pid_t child = fork();
        if (child == 0) {
            setenv("ZV_FONTLIST_CHINESE", "1", 1);
            setenv("LANG", "zh_CN.UTF-8", 1);
            setenv("LC_ALL", "zh_CN.UTF-8", 1);
            execl("/proc/self/exe", "test_platform_flash", "--gtest_filter=FlashTextMore.GetFontListKeepsChineseNames",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        ASSERT_GT(child, 0);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        return;
    }
    swftest::Stage stage;
    const std::string expected = SystemFontNames();
    bool chinese = false;
    for (unsigned char c : expected) chinese = chinese || c >= 0x80;
    if (!chinese) GTEST_SKIP() << "no font with a Chinese name here";
    ExpectFontList(expected);
}

// A blue square of 20 pixels (shape 1) in button 2, which traces "released", placed as
// knopf at (120, 50).
void Knopf(swftest::Movie& m)
{
    m.SolidRect(1, 0, 0, 400, 400, 0xFF0000FF);
    m.Button2(2, {{0x0F, 1, 1}}, 0x0008, {ActionAssembler::Assemble("push \"released\"\ntrace", false)});
    m.Place(5, 2, 120 * 20, 50 * 20, "knopf");
}

TEST(FlashTextMore, TargetPathOfFieldsAndButtonsIsTheirDotPath)
{
    auto m = Play(50, 20,
                  "push 2, \"c\", 2, \"_root\"\ngetvariable\npush \"createEmptyMovieClip\"\ncallmethod\npop\n"
                  "push 20, 50, 0, 0, 1, \"u\", 6, \"c\"\ngetvariable\npush \"createTextField\"\ncallmethod\npop\n"
                  "push \"t\"\ngetvariable\ntargetpath\ntrace\n"
                  "push \"c\"\ngetvariable\npush \"u\"\ngetmember\ntargetpath\ntrace\n"
                  "push \"knopf\"\ngetvariable\ntargetpath\ntrace\n"
                  "push \"c\"\ngetvariable\ntargetpath\ntrace\n"
                  // String(field) and targetPath(field) agree; a string or plain object has none.
                  "push \"t\"\ngetvariable\ntostring\npush \"t\"\ngetvariable\ntargetpath\nequals2\ntrace\n"
                  "push \"knopf\"\ngetvariable\npush \"\"\nadd2\ntrace\n"
                  "push \"t\"\ntargetpath\ntypeof\ntrace\n"
                  "push 0, \"Object\"\nnewobject\ntargetpath\ntypeof\ntrace\n",
                  "", 8, Knopf);
    EXPECT_EQ(m.p->Take(), (Lines{"_level0.t", "_level0.c.u", "_level0.knopf", "_level0.c", "true", "_level0.knopf",
                                  "undefined", "undefined"}));
}

// Input field t at (10, 10), 100 x 20, holding "abc", whose focus events trace; knopf; the
// probe traces what has the focus and the caret.
Movie FocusMovie(const std::string& script)
{
    const std::string events =
        "push \"t\"\ngetvariable\npush \"onSetFocus\"\nfunction - old\npush \"t gets \", \"old\"\ngetvariable\n"
        "add2\ntrace\nend\nsetmember\n"
        "push \"t\"\ngetvariable\npush \"onKillFocus\"\nfunction - now\npush \"t loses \", \"now\"\ngetvariable\n"
        "add2\ntrace\nend\nsetmember\n";
    return Play(100, 20, Set("type", "\"input\"") + Set("text", "\"abc\"") + events + script,
                "push 0, \"Selection\"\ngetvariable\npush \"getFocus\"\ncallmethod\ntrace\n"
                "push 0, \"Selection\"\ngetvariable\npush \"getCaretIndex\"\ncallmethod\ntrace\n",
                8, Knopf);
}

TEST(FlashTextMore, AClickFocusesAnInputFieldAndAButtonPressTakesItAway)
{
    auto m = FocusMovie("");
    flash::Player& player = *m.p->player;
    player.MouseDown(50, 20);
    player.MouseUp(50, 20);
    EXPECT_EQ(m.p->Take(), (Lines{"t gets null"}));
    EXPECT_EQ(m.Probe(), (Lines{"_level0.t", "3"}));  // the caret after the text
    player.Char(u'd');
    // A press on the button (the pointer brought over it probes first): the field loses the
    // focus and the button does not get it (the keyboard's focus goes to buttons by Tab only).
    player.MouseMove(130, 60);
    player.MouseDown(130, 60);
    player.MouseUp(130, 60);
    EXPECT_EQ(m.p->Take(), (Lines{"_level0.t", "4", "t loses null", "released"}));
    EXPECT_EQ(m.Probe(), (Lines{"null", "-1"}));
    EXPECT_FALSE(player.Char(u'e'));
    // A field that is not selectable takes the focus from scripts only.
    auto n = FocusMovie(Set("selectable", "false"));
    n.p->player->MouseDown(50, 20);
    n.p->player->MouseUp(50, 20);
    EXPECT_EQ(n.Probe(), (Lines{"null", "-1"}));
}

TEST(FlashTextMore, AClickPutsTheCaretWhereItWas)
{
    // Field t at (10, 10), 150 x 60, the lines about 14 pixels high from y 12.
    const struct {
        const char* text;
        bool multiline;
        int x, y;
        int at;  // -1: inside the first line's text, neither end
    } cases[] = {
        {"\"abcdefghij\"", false, 11, 20, 0},  {"\"abcdefghij\"", false, 155, 20, 10},
        {"\"abcdefghij\"", false, 40, 20, -1},
        {"\"ab\\ncd\"", true, 11, 33, 3},     {"\"ab\\ncd\"", true, 155, 33, 5},
        {"\"ab\\r\\ncd\"", true, 11, 33, 4}, {"\"ab\\ncd\"", true, 155, 20, 2},
        {"\"ab\\ncd\"", true, 155, 65, 5},  // below the text: its last line
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.x) + "," + std::to_string(c.y));
        auto m = Play(150, 60, Set("type", "\"input\"") + Set("multiline", c.multiline ? "true" : "false") +
                                   Set("text", c.text),
                      "push 0, \"Selection\"\ngetvariable\npush \"getCaretIndex\"\ncallmethod\ntrace\n");
        m.p->player->MouseDown(c.x, c.y);
        m.p->player->MouseUp(c.x, c.y);
        const Lines at = m.Probe();
        ASSERT_EQ(at.size(), 1u);
        if (c.at >= 0) {
            EXPECT_EQ(at[0], std::to_string(c.at));
        } else {
            EXPECT_GT(std::atoi(at[0].c_str()), 0);
            EXPECT_LT(std::atoi(at[0].c_str()), 10);
        }
    }
}

// Device text has no outlines the player could mask with: a clip masked by a device-font
// field shows nothing, as does what a device-font field masks as a mask layer; the field
// itself is not drawn either. Unmasked, the red shows.
int RedPixels(swftest::Stage& stage)
{
    int red = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) red += stage.At(x, y) == 0xFFFF0000u;
    return red;
}

TEST(FlashTextMore, ADeviceFontFieldMasksEverything)
{
    // Clip c, a red square over the stage; field t shows "XXXX" 40 pixels high.
    const std::string c = "push \"c\"\ngetvariable\n";
    const std::string clip =
        "push 2, \"c\", 2, \"_root\"\ngetvariable\npush \"createEmptyMovieClip\"\ncallmethod\npop\n"
        "push 16711680, 1\n" + c + "push \"beginFill\"\ncallmethod\npop\n"
        "push 0, 200, 2\n" + c + "push \"lineTo\"\ncallmethod\npop\n"
        "push 100, 200, 2\n" + c + "push \"lineTo\"\ncallmethod\npop\n"
        "push 100, 0, 2\n" + c + "push \"lineTo\"\ncallmethod\npop\n"
        "push 0, 0, 2\n" + c + "push \"lineTo\"\ncallmethod\npop\n"
        "push 0\n" + c + "push \"endFill\"\ncallmethod\npop\n" + Set("html", "true") +
        Set("htmlText", "\"<font size='40'>XXXX</font>\"");
    auto plain = Play(180, 60, clip);
    plain.p->stage.Draw(*plain.p->player);
    EXPECT_GT(RedPixels(plain.p->stage), 15000);
    auto masked = Play(180, 60, clip + "push \"t\"\ngetvariable\npush 1\n" + c + "push \"setMask\"\ncallmethod\npop\n");
    masked.p->stage.Draw(*masked.p->player);
    Keep(masked.p->stage, "field-device-mask");
    EXPECT_EQ(RedPixels(masked.p->stage), 0);
    EXPECT_LT(InkIn(masked.p->stage, 0, 200, 0, 100), 0.5);

    // A mask layer: the field (character 2, device text) masks depths up to 3, where the
    // red square is.
    for (bool mask : {false, true}) {
        SCOPED_TRACE(mask);
        swftest::Movie m;
        m.Background(0xFFFFFFFF);
        m.SolidRect(1, 0, 0, 4000, 2000, 0xFFFF0000);
        m.EditText(2, 200, 3800, 200, 1800, 0, 800, 0xFF000000, "XXXX");
        m.Place(1, 2, 0, 0, "", false, mask ? 3 : 0);
        m.Place(2, 1);
        m.ShowFrame();
        flash::Player player(swftest::Read(m));
        swftest::Stage stage;
        stage.Draw(player);
        if (mask) EXPECT_EQ(RedPixels(stage), 0);
        else EXPECT_GT(RedPixels(stage), 15000);
    }
}

}  // namespace test_platform_flash_textmore
