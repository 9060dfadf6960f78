// Depths and display properties as movies use them: sizes of rotated and skewed clips,
// the depth methods against the timeline, the main movie moved by its scripts, and the
// built-ins each movie version sees.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/flash/swf.h"
#include "platform/flash/swfplayer.h"
#include "tests/platform/flash/avmasm.h"
#include "tests/platform/flash/stage.h"
#include "tests/platform/flash/swfwriter.h"

namespace test_platform_flash_depths {

using swftest::ActionAssembler;
using swftest::Played;
using Lines = std::vector<std::string>;

constexpr uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF;

std::unique_ptr<Played> Play(const swftest::Movie& m) { return swftest::PlayMovie(m); }

void Script(swftest::Movie& m, const std::string& source)
{
    m.Tag(12, ActionAssembler::Assemble(source));
}

std::string Get(const std::string& path)
{
    return "push \"" + path + "\"\ngetvariable\n";
}

// A method call with literal arguments, its result left on the stack.
std::string Call(const std::string& path, const std::string& method, const Lines& args = {})
{
    std::string push = "push ";
    for (auto it = args.rbegin(); it != args.rend(); ++it) push += *it + ", ";
    return push + std::to_string(args.size()) + "\n" + Get(path) + "push \"" + method + "\"\ncallmethod\n";
}

std::string Set(const std::string& path, const std::string& member, const std::string& literal)
{
    return Get(path) + "push \"" + member + "\", " + literal + "\nsetmember\n";
}

std::string Trace(const std::string& path)
{
    return Get(path) + "trace\n";
}

// Traces a value rounded to a whole number.
std::string TraceRounded(const std::string& path)
{
    return Get(path) + "push 1\n" + Get("Math") + "push \"round\"\ncallmethod\ntrace\n";
}

// DefineShape3 of one filled rectangle at the origin, with its bounds, in pixels.
void Bar(swftest::Movie& m, uint16_t id, int w, int h, uint32_t argb)
{
    swftest::ShapeBuilder edges;
    edges.Rect(0, 0, w * 20, h * 20, 1);
    edges.End();
    swftest::Bits b;
    b.U16(id);
    b.Rect(0, w * 20, 0, h * 20);
    b.U8(1);
    b.Raw(swftest::Fill::Solid(argb).bytes);
    b.U8(0);
    b.UB(edges.fillBits, 4), b.UB(edges.lineBits, 4);
    b.Raw(edges.b.bytes);
    m.Tag(32, b.bytes);
}

// A red bar of w x h pixels as shape 1, a sprite of it as 2; a blue one as 3 and 4.
void Bars(swftest::Movie& m, int w = 40, int h = 20)
{
    m.Background(kWhite);
    Bar(m, 1, w, h, kRed);
    swftest::Movie red;
    red.Place(1, 1);
    red.ShowFrame();
    m.Sprite(2, red);
    Bar(m, 3, w, h, kBlue);
    swftest::Movie blue;
    blue.Place(1, 3);
    blue.ShowFrame();
    m.Sprite(4, blue);
}

// PlaceObject2 of a new named instance with a full matrix (translation in pixels).
void PlaceMatrix(swftest::Movie& m, uint16_t depth, uint16_t id, double a, double b, double c, double d, int x, int y,
                 const std::string& name)
{
    swftest::Bits bits;
    bits.U8(0x02 | 0x04 | 0x20);
    bits.U16(depth);
    bits.U16(id);
    bits.Matrix(a, b, c, d, x * 20, y * 20);
    bits.Str(name);
    m.Tag(26, bits.bytes);
}

TEST(FlashDepths, WidthAndHeightOfRotatedAndSkewedClipsAreTheirBoxInTheParent)
{
    // A 40 x 20 bar turned 30 degrees spans 40 cos 30 + 20 sin 30 across and 40 sin 30 +
    // 20 cos 30 down. Setting the width scales the bar's own x axis until the box is as
    // wide as asked ((60 - 10) / (40 cos 30) = 144%); the height, its y axis.
    swftest::Movie m;
    Bars(m);
    m.Place(1, 2, 0, 0, "a");
    m.Place(2, 2, 0, 0, "b");
    PlaceMatrix(m, 3, 2, 1, 0, 0.5, 1, 0, 0, "s");  // skewed: x + y / 2 across
    PlaceMatrix(m, 4, 2, 1, 0, 0.5, 1, 0, 0, "t");
    Script(m, Set("a", "_rotation", "30") + TraceRounded("a._width") + TraceRounded("a._height") +
                  Set("a", "_width", "60") + TraceRounded("a._width") + TraceRounded("a._xscale") +
                  TraceRounded("a._yscale") + TraceRounded("a._rotation") + Set("b", "_rotation", "30") +
                  Set("b", "_height", "50") + TraceRounded("b._height") + TraceRounded("b._yscale") +
                  TraceRounded("b._xscale") + TraceRounded("s._width") + Set("s", "_width", "70") +
                  TraceRounded("s._width") + TraceRounded("s._height") + Set("t", "_height", "30") +
                  TraceRounded("t._height") + TraceRounded("t._width") + "stop");
    m.ShowFrame();
    auto p = Play(m);
    EXPECT_EQ(p->Take(), (Lines{"45", "37", "60", "144", "100", "30", "50", "173", "100", "50", "70", "20", "30", "55"}));
}

TEST(FlashDepths, SizesOfAClipTurnedAQuarterStay)
{
    // Turned 90 degrees, the bar's x axis runs down and its y axis across: neither size
    // can come from the axis it would scale, and both stay.
    swftest::Movie m;
    Bars(m);
    m.Place(1, 2, 0, 0, "a");
    Script(m, Set("a", "_rotation", "90") + Set("a", "_width", "80") + TraceRounded("a._width") +
                  TraceRounded("a._xscale") + Set("a", "_height", "10") + TraceRounded("a._height") +
                  TraceRounded("a._xscale") + "stop");
    m.ShowFrame();
    auto p = Play(m);
    EXPECT_EQ(p->Take(), (Lines{"20", "100", "40", "100"}));
}

TEST(FlashDepths, NextHighestDepthCountsScriptDepthsOnly)
{
    swftest::Movie m;
    Bars(m);
    m.Place(1, 2, 0, 0, "a");
    m.Place(7, 4, 100, 0, "b");
    Script(m, Call("_root", "getNextHighestDepth") + "trace\n" + Call("a", "getNextHighestDepth") + "trace\n" +
                  Call("a", "getDepth") + "trace\n" + Call("_root", "createEmptyMovieClip", {"\"low\"", "-5"}) +
                  "pop\n" + Call("_root", "getNextHighestDepth") + "trace\n" +
                  Call("_root", "createEmptyMovieClip", {"\"c\"", "12"}) + "pop\n" +
                  Call("_root", "getNextHighestDepth") + "trace\n" + Call("_root", "getInstanceAtDepth", {"12"}) +
                  "push \"_name\"\ngetmember\ntrace\n" + Call("_root", "getInstanceAtDepth", {"-16377"}) +
                  "push \"_name\"\ngetmember\ntrace\n" + Call("_root", "getInstanceAtDepth", {"3"}) +
                  "typeof\ntrace\nstop");
    m.ShowFrame();
    auto p = Play(m);
    EXPECT_EQ(p->Take(), (Lines{"0", "0", "-16383", "0", "13", "c", "b", "undefined"}));
}

TEST(FlashDepths, SwappedTimelineClipsAreLeftAloneByTheirTimeline)
{
    // a (red, depth 1) and b (blue, depth 2) trade depths, c (red) goes to script depth 5.
    // The second frame removes depths 1 and 3 and moves depth 2: all three stay put.
    swftest::Movie m;
    Bars(m);
    m.Place(1, 2, 0, 0, "a");
    m.Place(2, 4, 400, 0, "b");  // over a's right half
    m.Place(3, 2, 2000, 1000, "c");
    Script(m, Call("a", "swapDepths", {"\"b\""}) + "pop\n" + Call("a", "getDepth") + "trace\n" +
                  Call("b", "getDepth") + "trace\n" + Call("c", "swapDepths", {"5"}) + "pop\n" +
                  Call("c", "getDepth") + "trace\n" + Call("_root", "getInstanceAtDepth", {"5"}) +
                  "push \"_name\"\ngetmember\ntrace\n");
    m.ShowFrame();
    m.Remove(1);
    m.Remove(3);
    m.Place(2, -1, 3000, 0, "", true);
    Script(m, "stop");
    m.ShowFrame();
    auto p = Play(m);
    EXPECT_EQ(p->Take(), (Lines{"-16382", "-16383", "5", "c"}));
    EXPECT_EQ(p->At(30, 10), kRed);  // a now above b
    p->player->Advance();
    EXPECT_EQ(p->player->CurrentFrame(), 1);
    EXPECT_EQ(p->At(50, 10), kBlue);  // b stays at its new depth, unmoved
    EXPECT_EQ(p->At(160, 10), kWhite);
    EXPECT_EQ(p->At(30, 10), kRed);
    EXPECT_EQ(p->At(110, 60), kRed);  // c stays at depth 5
}

TEST(FlashDepths, SwappedTimelineClipsStayWhenTheTimelineGoesBack)
{
    // Back at the first frame, a and b are not placed again over their swapped selves.
    swftest::Movie m;
    Bars(m);
    m.Place(1, 2, 0, 0, "a");
    m.Place(2, 4, 400, 0, "b");
    m.ShowFrame();
    Script(m, Call("a", "swapDepths", {"\"b\""}) + "pop\nstop");
    m.ShowFrame();
    auto p = Play(m);
    EXPECT_EQ(p->At(30, 10), kBlue);
    p->player->Advance();
    EXPECT_EQ(p->At(30, 10), kRed);
    p->player->GotoFrame(0);
    EXPECT_EQ(p->player->CurrentFrame(), 0);
    EXPECT_EQ(p->At(30, 10), kRed);
    EXPECT_EQ(p->At(50, 10), kBlue);
}

TEST(FlashDepths, ScriptClipsSwappedIntoATimelineDepthGoWhenTheTimelineRemovesIt)
{
    // 复本, a copy of the red a moved down to y 50, trades depths with the blue b at depth 2;
    // the second frame removes depth 2: 复本 goes, b (placed by the timeline) stays.
    swftest::Movie m;
    Bars(m);
    m.version = 7;
    m.Place(1, 2, 0, 0, "a");
    m.Place(2, 4, 400, 0, "b");
    Script(m, Call("a", "duplicateMovieClip", {"\"复本\"", "10"}) + "pop\n" + Set("复本", "_y", "50") +
                  Call("复本", "swapDepths", {"\"b\""}) + "pop\n" + Call("复本", "getDepth") + "trace\n");
    m.ShowFrame();
    m.Remove(2);
    Script(m, Get("复本") + "typeof\ntrace\n" + Call("b", "getDepth") + "trace\nstop");
    m.ShowFrame();
    auto p = Play(m);
    EXPECT_EQ(p->Take(), (Lines{"-16382"}));
    EXPECT_EQ(p->At(10, 60), kRed);
    p->player->Advance();
    EXPECT_EQ(p->Take(), (Lines{"undefined", "10"}));
    EXPECT_EQ(p->At(10, 60), kWhite);
    EXPECT_EQ(p->At(50, 10), kBlue);
}

TEST(FlashDepths, ClipsMadeAtAnOccupiedDepthReplaceTheOccupant)
{
    // r, a copy of the red a, sits at depth 3 at (100, 50); x is made at depth 3 and put
    // there in turn.
    struct Case {
        std::string make;
        uint32_t shown;  // what x shows there
    };
    const Case cases[] = {
        {Call("_root", "createEmptyMovieClip", {"\"x\"", "3"}), kWhite},
        {Call("_root", "attachMovie", {"\"blue\"", "\"x\"", "3"}), kBlue},
        {Call("a", "duplicateMovieClip", {"\"x\"", "3"}), kRed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.make);
        swftest::Movie m;
        Bars(m);
        m.Export(4, "blue");
        m.Place(1, 2, 0, 0, "a");
        Script(m, Call("a", "duplicateMovieClip", {"\"r\"", "3"}) + "pop\n" + Set("r", "_x", "100") +
                      Set("r", "_y", "50") + c.make + "pop\n" + Get("r") + "typeof\ntrace\n" +
                      Call("_root", "getInstanceAtDepth", {"3"}) + "push \"_name\"\ngetmember\ntrace\n" +
                      Set("x", "_x", "100") + Set("x", "_y", "60") + "stop");
        m.ShowFrame();
        auto p = Play(m);
        EXPECT_EQ(p->Take(), (Lines{"undefined", "x"}));  // r is gone
        EXPECT_EQ(p->At(105, 55), kWhite);
        EXPECT_EQ(p->At(105, 65), c.shown);
        EXPECT_EQ(p->At(5, 5), kRed);
    }
}

TEST(FlashDepths, DisplayPropertiesOfTheMainMovieMoveItsDrawing)
{
    struct Case {
        std::string script;
        int x, y;
        uint32_t expected;
    };
    const Case cases[] = {
        {Set("_root", "_x", "100"), 105, 5, kRed},
        {Set("_root", "_x", "100"), 5, 5, kWhite},
        {Set("_level0", "_y", "50"), 5, 55, kRed},
        {Set("_level0", "_y", "50"), 5, 5, kWhite},
        {Set("_root", "_xscale", "300"), 100, 5, kRed},
        {Set("_root", "_width", "80"), 70, 5, kRed},
        {Set("_root", "_height", "10"), 5, 15, kWhite},
        {Set("_root", "_rotation", "90"), 5, 5, kWhite},  // turned about the stage's corner, off it
        {Set("_root", "_visible", "false"), 5, 5, kWhite},
        {Set("_root", "_alpha", "0"), 5, 5, kWhite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        swftest::Movie m;
        Bars(m);
        m.Place(1, 2, 0, 0, "a");
        Script(m, c.script + "stop");
        m.ShowFrame();
        auto p = Play(m);
        EXPECT_EQ(p->At(c.x, c.y), c.expected);
    }
    // Read back, and points of its clips on the stage follow it.
    swftest::Movie m;
    Bars(m);
    m.Place(1, 2, 200, 0, "a");
    Script(m, Set("_root", "_x", "100") + Set("_root", "_alpha", "40") + Trace("_root._x") +
                  Trace("_level0._alpha") + "push \"p\", 0\ninitobject\nsetvariable\n" + Set("p", "x", "0") +
                  Set("p", "y", "0") + Get("p") + "push 1\n" + Get("a") + "push \"localToGlobal\"\ncallmethod\npop\n" +
                  Trace("p.x") + "stop");
    m.ShowFrame();
    auto p = Play(m);
    EXPECT_EQ(p->Take(), (Lines{"100", "40", "110"}));
    const uint32_t faded = p->At(115, 5);
    EXPECT_NE(faded, kRed);
    EXPECT_NE(faded, kWhite);
}

TEST(FlashDepths, BuiltInsOfLaterVersionsAreHiddenFromEarlierMovies)
{
    struct Case {
        int version;
        std::string expression;  // leaves a value for typeof
        const char* expected;
    };
    const std::string clip = Get("_root");
    const Case cases[] = {
        {6, clip + "push \"getNextHighestDepth\"\ngetmember\n", "undefined"},
        {7, clip + "push \"getNextHighestDepth\"\ngetmember\n", "function"},
        {6, clip + "push \"getInstanceAtDepth\"\ngetmember\n", "undefined"},
        {5, clip + "push \"createEmptyMovieClip\"\ngetmember\n", "undefined"},
        {6, clip + "push \"createEmptyMovieClip\"\ngetmember\n", "function"},
        {5, clip + "push \"beginFill\"\ngetmember\n", "undefined"},
        {5, Get("Array") + "push \"prototype\"\ngetmember\npush \"sortOn\"\ngetmember\n", "undefined"},
        {6, Get("Array") + "push \"prototype\"\ngetmember\npush \"sortOn\"\ngetmember\n", "function"},
        {5, Get("LoadVars"), "undefined"},
        {5, Get("Function") + "push \"prototype\"\ngetmember\npush \"apply\"\ngetmember\n", "undefined"},
        {6, Get("Function") + "push \"prototype\"\ngetmember\npush \"apply\"\ngetmember\n", "function"},
        {5, Get("Object") + "push \"registerClass\"\ngetmember\n", "undefined"},
        {6, Get("Object") + "push \"registerClass\"\ngetmember\n", "function"},
        {5, "push 0\ninitobject\npush \"watch\"\ngetmember\n", "undefined"},
        {6, Get("MovieClipLoader"), "undefined"},
        {7, Get("MovieClipLoader"), "function"},
        {7, Get("flash"), "undefined"},
        {8, Get("flash"), "object"},
        {7, clip + "push \"getRect\"\ngetmember\n", "undefined"},
        {8, clip + "push \"getRect\"\ngetmember\n", "function"},
        {5, Get("System"), "undefined"},
        {6, Get("System"), "object"},
        // Names fold case up to version 6.
        {6, "push \"Foo\", 1\nsetvariable\n" + Get("foo"), "number"},
        {7, "push \"Foo\", 1\nsetvariable\n" + Get("foo"), "undefined"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression + " v" + std::to_string(c.version));
        swftest::Movie m;
        m.version = c.version;
        Script(m, c.expression + "typeof\ntrace\nstop");
        m.ShowFrame();
        auto p = Play(m);
        EXPECT_EQ(p->Take(), (Lines{c.expected}));
    }
    // A movie of an earlier version may take a hidden name for its own.
    swftest::Movie m;
    m.version = 6;
    Script(m, Get("MovieClip") + "push \"prototype\"\ngetmember\npush \"getNextHighestDepth\"\n"
                                 "function -\npush \"mine\"\nreturn\nend\nsetmember\n" +
                  Call("_root", "getNextHighestDepth") + "trace\nstop");
    m.ShowFrame();
    auto p = Play(m);
    EXPECT_EQ(p->Take(), (Lines{"mine"}));
}

}  // namespace test_platform_flash_depths
