// Keyboard focus: Tab through input fields, buttons and clips in the tab order (by tabIndex,
// else by place), the focus events, Selection's listeners, Enter on a focused clip, and the
// focus rectangle drawn.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/flash/swf.h"
#include "platform/flash/swfplayer.h"
#include "tests/platform/flash/avmasm.h"
#include "tests/platform/flash/stage.h"
#include "tests/platform/flash/swfwriter.h"

namespace test_platform_flash_focus {

using swftest::ActionAssembler;
using Lines = std::vector<std::string>;

constexpr int kTab = 9, kShift = 16, kEnter = 13;

struct Played {
    Lines traces;
    std::unique_ptr<flash::Player> player;
    swftest::Stage stage;
    Lines Take()
    {
        Lines out;
        out.swap(traces);
        return out;
    }
    void Key(int code, int ascii = 0)
    {
        player->KeyDown(code, ascii);
        player->KeyUp(code, ascii);
    }
    void Tab(bool back = false)
    {
        if (back) player->KeyDown(kShift, 0);
        Key(kTab, 9);
        if (back) player->KeyUp(kShift, 0);
    }
};

std::string Get(const std::string& path)
{
    return "push \"" + path + "\"\ngetvariable\n";
}

std::string Set(const std::string& path, const std::string& member, const std::string& literal)
{
    return Get(path) + "push \"" + member + "\", " + literal + "\nsetmember\n";
}

std::string Call(const std::string& path, const std::string& method, const Lines& args = {})
{
    std::string push;
    for (auto it = args.rbegin(); it != args.rend(); ++it) push += "push " + *it + "\n";
    return push + "push " + std::to_string(args.size()) + "\n" + Get(path) + "push \"" + method + "\"\ncallmethod\n";
}

// Clip name at (x, y): a 20 pixel square drawn by it, an onPress and an onRelease that
// trace, and focus methods that trace.
std::string Clip(const std::string& name, int depth, int x, int y)
{
    const std::string n = "\"" + name + "\"";
    std::string s = Call("_root", "createEmptyMovieClip", {n, std::to_string(depth)}) + "pop\n" +
                    Call(name, "beginFill", {"255"}) + "pop\n" + Call(name, "lineTo", {"20", "0"}) + "pop\n" +
                    Call(name, "lineTo", {"20", "20"}) + "pop\n" + Call(name, "lineTo", {"0", "20"}) + "pop\n" +
                    Call(name, "endFill") + "pop\n" + Set(name, "_x", std::to_string(x)) +
                    Set(name, "_y", std::to_string(y));
    for (const char* event : {"onPress", "onRelease"})
        s += Get(name) + "push \"" + event + "\"\nfunction\npush \"" + name + " " + event + "\"\ntrace\nend\nsetmember\n";
    s += Get(name) + "push \"onKillFocus\"\nfunction - to\npush \"" + name + " loses\"\ntrace\nend\nsetmember\n";
    return s;
}

// Clips a (10, 10) and b (100, 10), an input field f at (10, 60), and a Selection listener
// that traces the name of what gets the focus; then script.
std::unique_ptr<Played> Play(const std::string& script)
{
    swftest::Movie m;
    m.Background(0xFFFFFFFF);
    std::string s = Clip("b", 2, 100, 10) + Clip("a", 1, 10, 10) +
                    Call("_root", "createTextField", {"\"f\"", "3", "10", "60", "50", "20"}) + "pop\n" +
                    Set("f", "type", "\"input\"") +
                    "push 0, \"Object\"\nnewobject\nstoreregister 1\npop\n"
                    "push r:1, \"onSetFocus\"\nfunction - from to\npush \"focus \", \"to\"\ngetvariable\n"
                    "push null\nequals2\nnot\nif named\npush \"null\"\njump done\n"
                    "named:\npush \"to\"\ngetvariable\npush \"_name\"\ngetmember\ndone:\nadd2\ntrace\nend\n"
                    "setmember\npush r:1, 1, \"Selection\"\ngetvariable\npush \"addListener\"\ncallmethod\npop\n";
    m.Tag(12, ActionAssembler::Assemble(s + script + "stop"));
    m.ShowFrame();
    auto out = std::make_unique<Played>();
    Played* p = out.get();
    out->player = std::make_unique<flash::Player>(swftest::Read(m), nullptr,
                                                  [p](const std::string& t) { p->traces.push_back(t); });
    out->player->SetViewSize(200, 100);
    return out;
}

TEST(FlashFocus, TabGoesByPlaceThenByTabIndex)
{
    const struct {
        const char* script;
        Lines heard;
    } cases[] = {
        // Top to bottom, then left to right; around again.
        {"", {"focus a", "a loses", "focus b", "b loses", "focus f", "focus a"}},
        // By tabIndex; what has none is left out.
        {"push \"f\"\ngetvariable\npush \"tabIndex\", 1\nsetmember\npush \"a\"\ngetvariable\npush \"tabIndex\", 2\nsetmember\n",
         {"focus f", "focus a", "a loses", "focus f", "focus a"}},
        // tabEnabled false leaves b out.
        {"push \"b\"\ngetvariable\npush \"tabEnabled\", false\nsetmember\n",
         {"focus a", "a loses", "focus f", "focus a", "a loses", "focus f"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        auto p = Play(c.script);
        for (int i = 0; i < 4; ++i) p->Tab();
        EXPECT_EQ(p->Take(), c.heard);
    }
}

TEST(FlashFocus, ShiftTabGoesBackAndSelectionNamesTheFocus)
{
    auto p = Play("");
    p->Tab(true);
    p->Tab(true);
    EXPECT_EQ(p->Take(), (Lines{"focus f", "focus b"}));
    // Selection.setFocus("a") and getFocus().
    auto q = Play("push \"a\", 1, \"Selection\"\ngetvariable\npush \"setFocus\"\ncallmethod\ntrace\n"
                  "push 0, \"Selection\"\ngetvariable\npush \"getFocus\"\ncallmethod\ntrace\n"
                  "push null, 1, \"Selection\"\ngetvariable\npush \"setFocus\"\ncallmethod\ntrace\n"
                  "push 0, \"Selection\"\ngetvariable\npush \"getFocus\"\ncallmethod\ntrace\n");
    EXPECT_EQ(q->Take(), (Lines{"focus a", "true", "_level0.a", "a loses", "focus null", "true", "null"}));
}

TEST(FlashFocus, EnterPressesTheFocusedClipAndItsRectangleShows)
{
    // The movie's _focusrect, and the clip's own over it.
    const struct {
        const char* script;
        bool rect;
    } cases[] = {
        {"", true},
        {"push \"_focusrect\", false\nsetvariable\n", false},
        {"push \"a\"\ngetvariable\npush \"_focusrect\", false\nsetmember\n", false},
        {"push \"_focusrect\", false\nsetvariable\npush \"a\"\ngetvariable\npush \"_focusrect\", true\nsetmember\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        const bool rect = c.rect;
        auto p = Play(c.script);
        p->Tab();
        p->Take();
        p->Key(kEnter, 13);
        EXPECT_EQ(p->Take(), (Lines{"a onPress", "a onRelease"}));
        p->stage.Draw(*p->player);
        // Yellow just outside the clip (10..30, 10..30), blue inside.
        EXPECT_EQ(p->stage.At(20, 9), rect ? 0xFFFFFF00u : 0xFFFFFFFFu);
        EXPECT_EQ(p->stage.At(30, 20), rect ? 0xFFFFFF00u : 0xFFFFFFFFu);
        EXPECT_EQ(p->stage.At(20, 10), 0xFF0000FFu);
        EXPECT_EQ(p->stage.At(20, 5), 0xFFFFFFFFu);
    }
}

TEST(FlashFocus, KeyListenersHearTabBeforeTheFocusMoves)
{
    // A key listener that traces the focus and gives it to 甲 (at 100, 60, last in the tab
    // order); Tab then moves it on from there, to a, whose rectangle shows.
    auto p = Play(Clip("甲", 4, 100, 60) +
                  "push 0, \"Object\"\nnewobject\nstoreregister 2\npop\n"
                  "push r:2, \"onKeyDown\"\nfunction -\npush \"key \"\n" +
                  Call("Selection", "getFocus") + "add2\ntrace\n" + Call("Selection", "setFocus", {"\"甲\""}) +
                  "pop\nend\nsetmember\n" + Call("Key", "addListener", {"r:2"}) + "pop\n");
    p->Take();
    p->Tab();
    EXPECT_EQ(p->Take(), (Lines{"key null", "focus 甲", "甲 loses", "focus a"}));
    p->stage.Draw(*p->player);
    EXPECT_EQ(p->stage.At(20, 9), 0xFFFFFF00u);
    EXPECT_EQ(p->stage.At(30, 20), 0xFFFFFF00u);
    EXPECT_EQ(p->stage.At(110, 59), 0xFFFFFFFFu);
}

TEST(FlashFocus, TabFocusesAButtonWhichEnterReleases)
{
    // Shape 1: a blue square of 20 pixels whose bounds are its own; button 2 shows it and
    // traces on release; placed at (60, 40).
    swftest::Movie m;
    m.Background(0xFFFFFFFF);
    swftest::Bits shape;
    shape.U16(1);
    shape.Rect(0, 400, 0, 400);
    shape.U8(1);
    shape.Raw(swftest::Fill::Solid(0xFF0000FF).bytes);
    shape.U8(0);
    swftest::ShapeBuilder edges;
    edges.fillBits = 1, edges.lineBits = 0;
    edges.Rect(0, 0, 400, 400, 1);
    edges.End();
    shape.UB(1, 4), shape.UB(0, 4);
    shape.Raw(edges.b.bytes);
    m.Tag(32, shape.bytes);
    m.Button2(2, {{0x0F, 1, 1}}, 0x0008, {ActionAssembler::Assemble("push \"released\"\ntrace", false)});
    m.Place(1, 2, 60 * 20, 40 * 20, "knopf");
    m.Tag(12, ActionAssembler::Assemble("stop"));
    m.ShowFrame();
    Played p;
    p.player = std::make_unique<flash::Player>(swftest::Read(m), nullptr,
                                               [&p](const std::string& t) { p.traces.push_back(t); });
    p.player->SetViewSize(200, 100);
    p.Tab();
    p.Key(kEnter, 13);
    EXPECT_EQ(p.Take(), (Lines{"released"}));
    p.stage.Draw(*p.player);
    EXPECT_EQ(p.stage.At(70, 39), 0xFFFFFF00u);
    EXPECT_EQ(p.stage.At(80, 50), 0xFFFFFF00u);
    EXPECT_EQ(p.stage.At(70, 50), 0xFF0000FFu);
}

}  // namespace test_platform_flash_focus
