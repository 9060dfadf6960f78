// flash.display.BitmapData of version 8 movies and the clip methods that show bitmaps
// (attachBitmap, beginBitmapFill), through scripts of the test's assembler played by the
// player: traced pixel values, frames drawn, the work's memory budget and the step budget.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/flash/swf.h"
#include "platform/flash/swfplayer.h"
#include "platform/picture/plbudget.h"
#include "tests/platform/flash/avmasm.h"
#include "tests/platform/flash/stage.h"
#include "tests/platform/flash/swfwriter.h"

namespace test_platform_flash_bitmap {

using swftest::ActionAssembler;
using Lines = std::vector<std::string>;

// A movie with one script a frame, each frame's script given.
swftest::Movie Scripted(const std::vector<std::string>& frames, int version = 8)
{
    swftest::Movie m;
    m.version = version;
    for (const std::string& f : frames) {
        // Tag 12 is DoAction. An empty script writes no tag but still gets its ShowFrame, so the
        // number of frames stays equal to the number of strings given.
        if (!f.empty()) m.Tag(12, ActionAssembler::Assemble(f));
        m.ShowFrame();
    }
    return m;
}

// Reads the movie from its written bytes and starts a player on it. The first frame has already
// run when this returns: tests read its traces at once and call Advance() for the second frame
// onwards.
std::unique_ptr<swftest::Played> Play(const swftest::Movie& m, const std::shared_ptr<PLPictureBudget>& budget = nullptr)
{
    auto out = std::make_unique<swftest::Played>();
    auto bytes = m.Bytes();
    std::string error;
    auto movie = flash::ReadMovie(bytes.data(), bytes.size(), &error, budget);
    EXPECT_TRUE(movie) << error;
    // An unreadable movie fails the test through the EXPECT above, and the result then has no
    // player. Its empty list of traces can still be taken.
    if (!movie) return out;
    // The trace callback keeps this raw pointer for as long as the player lives. It stays valid
    // because the Played is on the heap and owns the player: returning the unique_ptr moves the
    // pointer, not the object.
    swftest::Played* p = out.get();
    out->player = std::make_unique<flash::Player>(movie, nullptr, [p](const std::string& t) { p->traces.push_back(t); },
                                                  nullptr, swftest::Limits());
    return out;
}

// Runs a one-frame movie and gives what its script traced. The player is destroyed at the end of
// the statement, so a test that needs a later frame or a drawn pixel must hold the result of Play
// itself.
Lines Traces(const std::string& source, int version = 8)
{
    return Play(Scripted({source}, version))->Take();
}

// Script pieces that each push one value.
std::string Lit(const std::string& v) { return "push " + v + "\n"; }
// Pushes the variable's value as it is when the script gets here, not when the C++ string is
// built. A test can therefore set the same name again later in one script.
std::string Var(const std::string& name) { return "push \"" + name + "\"\ngetvariable\n"; }

// Pushes the last argument first, so that the first one lies just below the count, where calls
// expect it. Args({Lit("7"), Lit("9")}) gives push 9, push 7, push 2. Argument code with side
// effects thus runs from right to left.
std::string Args(const std::vector<std::string>& args)
{
    std::string out;
    for (auto it = args.rbegin(); it != args.rend(); ++it) out += *it;
    return out + "push " + std::to_string(args.size()) + "\n";
}

// Leaves the package object, such as flash.display, on the stack. A class name must follow, with
// newmethod to construct it or getmember to reach the class itself.
std::string Package(const std::string& package)
{
    return "push \"flash\"\ngetvariable\npush \"" + package + "\"\ngetmember\n";
}

// Leaves the new object on the stack for Let, Call or Trace to consume. The order is fixed by
// newmethod: arguments, their count, the object holding the class, then the class name on top.
std::string Bmp(const std::vector<std::string>& args)
{
    return Args(args) + Package("display") + "push \"BitmapData\"\nnewmethod\n";
}

std::string Geom(const std::string& cls, const std::vector<std::string>& args = {})
{
    return Args(args) + Package("geom") + "push \"" + cls + "\"\nnewmethod\n";
}

std::string Rect(int x, int y, int w, int h)
{
    return Geom("Rectangle", {Lit(std::to_string(x)), Lit(std::to_string(y)), Lit(std::to_string(w)), Lit(std::to_string(h))});
}

// The result stays on the stack, so the caller must use it up, as Trace and Let do. Where it is
// not wanted, Do pops it, so that long scripts do not pile up values.
std::string Call(const std::string& var, const std::string& method, const std::vector<std::string>& args = {})
{
    return Args(args) + Var(var) + "push \"" + method + "\"\ncallmethod\n";
}

// A call whose result is not wanted.
std::string Do(const std::string& var, const std::string& method, const std::vector<std::string>& args = {})
{
    return Call(var, method, args) + "pop\n";
}

// The value's code stands between the name and setvariable, because setvariable takes the value
// from the top and the name from below it. The value must leave exactly one item on the stack.
std::string Let(const std::string& name, const std::string& value) { return "push \"" + name + "\"\n" + value + "setvariable\n"; }
std::string Member(const std::string& var, const std::string& member) { return Var(var) + "push \"" + member + "\"\ngetmember\n"; }
std::string SetMember(const std::string& var, const std::string& member, const std::string& value)
{
    return Var(var) + "push \"" + member + "\"\n" + value + "setmember\n";
}
std::string Trace(const std::string& value) { return value + "trace\n"; }

// With alpha the traced number is a signed 32-bit ARGB value, so opaque colours come out negative:
// 0xFFFF0000 is traced as -65536. Without alpha it is plain RGB, and the same red is 16711680.
std::string Pixel(const std::string& var, int x, int y, bool alpha = false)
{
    return Trace(Call(var, alpha ? "getPixel32" : "getPixel", {Lit(std::to_string(x)), Lit(std::to_string(y))}));
}

// Adds two lines to the traces, the width and then the height. A bitmap without pixels gives "-1"
// twice.
std::string Size(const std::string& var) { return Trace(Member(var, "width")) + Trace(Member(var, "height")); }

// A clip "c" at depth 1 of the root holding a square of the colour from 0 to size pixels.
std::string Square(const std::string& name, int depth, const std::string& rgb, int size)
{
    // The path has three drawn sides, right to (size, 0), down, and back to (0, size). The fourth
    // side is left to endFill, which closes the outline.
    const std::string s = std::to_string(size);
    return Let(name, Call("_root", "createEmptyMovieClip", {Lit("\"" + name + "\""), Lit(std::to_string(depth))})) +
           Do(name, "beginFill", {Lit(rgb)}) + Do(name, "moveTo", {Lit("0"), Lit("0")}) +
           Do(name, "lineTo", {Lit(s), Lit("0")}) + Do(name, "lineTo", {Lit(s), Lit(s)}) +
           Do(name, "lineTo", {Lit("0"), Lit(s)}) + Do(name, "endFill");
}

TEST(FlashBitmap, OnlyVersionEightMoviesHaveIt)
{
    // Each probe traces a type name, so a missing member shows as the text "undefined" and the
    // script carries on to the next probe.
    const std::string probe = Trace(Var("flash") + "typeof\n") + Trace(Member("_root", "attachBitmap") + "typeof\n") +
                              Trace(Member("_root", "beginBitmapFill") + "typeof\n");
    EXPECT_EQ(Traces(probe, 7), (Lines{"undefined", "undefined", "undefined"}));
    EXPECT_EQ(Traces(Trace(Package("display") + "push \"BitmapData\"\ngetmember\ntypeof\n") +
                     Trace(Member("_root", "attachBitmap") + "typeof\n") +
                     Trace(Member("_root", "beginBitmapFill") + "typeof\n")),
              (Lines{"function", "function", "function"}));
}

TEST(FlashBitmap, SizesOutsideTheLimitsMakeAnInvalidBitmap)
{
    // The sizes are written as script source, so a text value needs its own quotes. Fractions are
    // cut off (10.9 gives 10) and 2880 is the largest side accepted. A bad side spoils both: 0 x 5
    // reads -1 x -1, yet transparent still says true.
    struct Case {
        std::string width, height;
        Lines traced;  // width, height, transparent
    } cases[] = {
        {"10", "5", {"10", "5", "true"}},
        {"10.9", "1", {"10", "1", "true"}},
        {"2880", "2880", {"2880", "2880", "true"}},
        {"0", "5", {"-1", "-1", "true"}},
        {"-3", "4", {"-1", "-1", "true"}},
        {"2881", "1", {"-1", "-1", "true"}},
        {"1", "1e300", {"-1", "-1", "true"}},
        {"\"abc\"", "4", {"-1", "-1", "true"}},
        {"undefined", "undefined", {"-1", "-1", "true"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Traces(Let("b", Bmp({Lit(c.width), Lit(c.height)})) + Size("b") + Trace(Member("b", "transparent"))),
                  c.traced)
            << c.width << " x " << c.height;
    }
    // NaN is read from a variable because it is not a literal number. An invalid bitmap still
    // answers its methods: the pixel reads 0, the fill changes nothing, and rectangle gives -1 in
    // place of a Rectangle.
    EXPECT_EQ(Traces(Let("b", Bmp({Var("NaN"), Lit("3")})) + Size("b") + Pixel("b", 0, 0) +
                     Do("b", "fillRect", {Rect(0, 0, 5, 5), Lit("255")}) + Trace(Member("b", "rectangle"))),
              (Lines{"-1", "-1", "0", "-1"}));
    EXPECT_EQ(Traces(Let("b", Bmp({Lit("6"), Lit("3"), Lit("false")})) + Trace(Member("b", "rectangle")) +
                     Trace(Member("b", "transparent"))),
              (Lines{"(x=0, y=0, w=6, h=3)", "false"}));
}

TEST(FlashBitmap, PixelsKeepWhatPremultipliedAlphaLeaves)
{
    const std::string b = Let("b", Bmp({Lit("4"), Lit("4"), Lit("true"), Lit("0")}));
    // Writes in row 0. The colours are passed as decimal text, with the hexadecimal form beside
    // the less obvious ones.
    auto set = [](const std::string& var, const char* method, int x, const std::string& colour) {
        return Do(var, method, {Lit(std::to_string(x)), Lit("0"), Lit(colour)});
    };
    // Colours are stored multiplied by alpha, so reading back can lose a little. For 0x80FF8040,
    // green 128 * 128 / 255 is kept as 64, and 64 * 255 / 128 reads as 127; blue 64 becomes 63 the
    // same way. The result is 0x80FF7F3F, or -2130739393. At alpha 0 no colour survives, so
    // setPixel there still reads 0, while on an opaque pixel it keeps the alpha of 255.
    EXPECT_EQ(Traces(b + set("b", "setPixel32", 0, "2164228160") /* 0x80FF8040 */ + Pixel("b", 0, 0, true) +
                     set("b", "setPixel32", 1, "16777215") /* 0x00FFFFFF */ + Pixel("b", 1, 0, true) +
                     set("b", "setPixel32", 2, "4279383126") /* 0xFF123456 */ + Pixel("b", 2, 0, true) + Pixel("b", 2, 0) +
                     set("b", "setPixel", 3, "11259375") /* 0xABCDEF on alpha 0 */ + Pixel("b", 3, 0, true) +
                     set("b", "setPixel", 2, "255") + Pixel("b", 2, 0, true) +
                     // Outside, or at no number, there is nothing.
                     Pixel("b", -1, 0) + Pixel("b", 4, 0) + Trace(Call("b", "getPixel", {Var("NaN"), Lit("0")}))),
              (Lines{"-2130739393", "0", "-15584170", "1193046", "0", "-16776961", "0", "0", "0"}));
    // Without transparency the alpha given is not kept.
    const std::string c = Let("c", Bmp({Lit("2"), Lit("2"), Lit("false"), Lit("16711680")}));
    // The fill 16711680 has alpha 0 and 0x20000080 has alpha 0x20, but both read back opaque. The
    // colour itself is not dimmed by the alpha given: blue stays 128.
    EXPECT_EQ(Traces(c + Pixel("c", 0, 0, true) + set("c", "setPixel32", 1, "536871040") /* 0x20000080 */ +
                     Pixel("c", 1, 0, true) + Pixel("c", 1, 0)),
              (Lines{"-65536", "-16777088", "128"}));
    // The fill colour defaults to opaque white.
    EXPECT_EQ(Traces(Let("d", Bmp({Lit("2"), Lit("2")})) + Pixel("d", 1, 1, true)), (Lines{"-1"}));
}

TEST(FlashBitmap, FillsFloodsClonesAndColourBounds)
{
    // The red square covers columns and rows 2 to 4, so (5, 5) stays white. The green rectangle
    // reaches past three edges and is cut down to row 9, the last one.
    const std::string b = Let("b", Bmp({Lit("10"), Lit("10"), Lit("false"), Lit("16777215")})) +
                          Do("b", "fillRect", {Rect(2, 2, 3, 3), Lit("16711680")}) +
                          Do("b", "fillRect", {Rect(-5, 9, 100, 100), Lit("65280")});
    // The flood from (0, 0) turns the joined white area blue and stops at red and green. With
    // findColor false the bounds are of what is not blue: red begins at row 2 and green fills row
    // 9, giving y=2, h=8 over the full width. A colour not found gives an empty rectangle. The
    // clone is taken before dispose and keeps its own pixels; cloning afterwards gives an invalid
    // bitmap.
    EXPECT_EQ(Traces(b + Pixel("b", 2, 2) + Pixel("b", 5, 5) + Pixel("b", 0, 9) + Pixel("b", 9, 9) +
                     Do("b", "floodFill", {Lit("0"), Lit("0"), Lit("255")}) + Pixel("b", 9, 0) + Pixel("b", 3, 3) +
                     Pixel("b", 5, 9) +
                     Trace(Call("b", "getColorBoundsRect", {Lit("16777215"), Lit("16711680")})) +
                     Trace(Call("b", "getColorBoundsRect", {Lit("16777215"), Lit("255"), Lit("false")})) +
                     Trace(Call("b", "getColorBoundsRect", {Lit("16777215"), Lit("1")})) + Let("c", Call("b", "clone")) +
                     Do("b", "dispose") + Size("b") + Pixel("b", 3, 3) + Size("c") + Pixel("c", 3, 3) +
                     Trace(Call("b", "clone") + "push \"width\"\ngetmember\n")),
              (Lines{"16711680", "16777215", "65280", "65280", "255", "16711680", "65280", "(x=2, y=2, w=3, h=3)",
                     "(x=0, y=2, w=10, h=8)", "(x=0, y=0, w=0, h=0)", "-1", "-1", "0", "10", "10", "16711680", "-1"}));
}

TEST(FlashBitmap, CopiesTransformsNoiseAndThresholds)
{
    const std::string setup = Let("s", Bmp({Lit("4"), Lit("4"), Lit("true"), Lit("4294901760")})) /* opaque red */ +
                              Do("s", "setPixel32", {Lit("1"), Lit("1"), Lit("2147483903")}) /* 0x800000FF */ +
                              Let("d", Bmp({Lit("6"), Lit("6"), Lit("true"), Lit("4278255360")})) /* opaque green */ +
                              Let("p", Geom("Point", {Lit("2"), Lit("2")}));
    // A plain copy replaces the pixel with its alpha, so (3, 3) becomes 0x800000FF. With
    // mergeAlpha, half blue over green gives green 127 and blue 128, which is 0xFF007F80. In the
    // last copy, cutting the source rectangle at -2 moves the target by the same amount: source
    // (0, 0) lands on (3 + 2, -1 + 2) = (5, 1), and its neighbours at (4, 1) and (5, 0) stay
    // green.
    EXPECT_EQ(Traces(setup + Do("d", "copyPixels", {Var("s"), Rect(0, 0, 2, 2), Var("p")}) + Pixel("d", 2, 2, true) +
                     Pixel("d", 3, 3, true) + Pixel("d", 1, 1, true) + Pixel("d", 4, 4, true) +
                     // Blended over what is there.
                     Do("d", "copyPixels", {Var("s"), Rect(1, 1, 1, 1), Geom("Point", {Lit("0"), Lit("0")}), Var("undefined"),
                                            Var("undefined"), Lit("true")}) +
                     Pixel("d", 0, 0, true) +
                     // Off the edge: what falls outside is left out.
                     Do("d", "copyPixels", {Var("s"), Rect(-2, -2, 40, 40), Geom("Point", {Lit("3"), Lit("-1")})}) +
                     Pixel("d", 5, 1, true) + Pixel("d", 4, 1, true) + Pixel("d", 5, 0, true)),
              (Lines{"-65536", "-2147483393", "-16711936", "-16711936", "-16744576", "-65536", "-16711936", "-16711936"}));
    // Four multipliers of 1, then the offsets for red, green, blue and alpha. Adding 255 to green
    // turns red into yellow.
    const std::string ct = Geom("ColorTransform", {Lit("1"), Lit("1"), Lit("1"), Lit("1"), Lit("0"), Lit("255"), Lit("0"), Lit("0")});
    // The transform covers column 0 alone, so column 2 stays red. The threshold then counts the
    // pixels of s that equal opaque red: 16 less the 4 yellow ones and the half-transparent one at
    // (1, 1) leaves 11. Those places turn blue in d, and the others keep d's green.
    EXPECT_EQ(Traces(setup + Do("s", "colorTransform", {Rect(0, 0, 1, 4), ct}) + Pixel("s", 0, 3) + Pixel("s", 2, 3) +
                     Trace(Call("d", "threshold", {Var("s"), Rect(0, 0, 4, 4), Geom("Point"), Lit("\"==\""),
                                                   Lit("4294901760"), Lit("4278190335")})) +
                     Pixel("d", 3, 0, true) + Pixel("d", 1, 1, true) + Pixel("d", 5, 5, true)),
              (Lines{"16776960", "16711680", "11", "-16776961", "-16711936", "-16711936"}));
    // The same seed makes the same noise, within the levels asked for.
    const std::string noise = Let("n", Bmp({Lit("8"), Lit("8"), Lit("false")})) +
                              Do("n", "noise", {Lit("7"), Lit("100"), Lit("101"), Lit("1")}) + Pixel("n", 3, 3) +
                              Let("m", Bmp({Lit("8"), Lit("8")})) +
                              Do("m", "noise", {Lit("42"), Lit("0"), Lit("255"), Lit("7"), Lit("true")}) +
                              Let("g", Call("m", "getPixel", {Lit("5"), Lit("6")})) +
                              Trace(Var("g") + "push 255\nbitand\n" + Var("g") + "push 16\nbitrshift\nequals2\n");
    // The script traces two lines. The first is a pixel of red-channel noise between 100 and 101;
    // the second compares the blue and red of a grey noise pixel, which must be equal. getPixel
    // carries no alpha, so shifting by 16 leaves red alone.
    const Lines once = Traces(noise);
    ASSERT_EQ(once.size(), 2u);
    EXPECT_TRUE(once[0] == std::to_string(100 << 16) || once[0] == std::to_string(101 << 16)) << once[0];
    EXPECT_EQ(once[1], "true");
    // A second run builds a new movie and player, so equal traces show that the noise depends on
    // the seed and not on state left from the first run.
    EXPECT_EQ(Traces(noise), once);
}

TEST(FlashBitmap, LoadBitmapCopiesAnExportedBitmap)
{
    swftest::Movie m;
    m.Lossless2(1, 2, 1, {0xFFFF0000u, 0x80FFFFFFu});
    // The script finds the bitmap by this exported name, not by its id. The name is not ASCII, so
    // it must come through both the movie writer and the assembler as the same UTF-8 text.
    m.Export(1, u8"图片");
    // loadBitmap is called on the class itself, hence getmember and callmethod where Bmp uses
    // newmethod. Both pixels must keep their alpha, 0x80FFFFFF being traced as -2130706433. A name
    // that was not exported gives undefined, not an invalid bitmap.
    m.Tag(12, ActionAssembler::Assemble(
                  Let("b", Args({Lit(u8"\"图片\"")}) + Package("display") + "push \"BitmapData\"\ngetmember\npush \"loadBitmap\"\ncallmethod\n") +
                  Size("b") + Trace(Member("b", "transparent")) + Pixel("b", 0, 0, true) + Pixel("b", 1, 0, true) +
                  Trace(Args({Lit("\"none\"")}) + Package("display") +
                        "push \"BitmapData\"\ngetmember\npush \"loadBitmap\"\ncallmethod\ntypeof\n")));
    m.ShowFrame();
    EXPECT_EQ(Play(m)->Take(), (Lines{"2", "1", "true", "-65536", "-2130706433", "undefined"}));
}

TEST(FlashBitmap, BitmapsTakeTheirPixelsFromTheWorkBudget)
{
    // The room is 1048576 bytes at 4 bytes a pixel. With c's 640000 taken, about 400000 are left:
    // too few for the copy that drawing on c needs, so c stays white, but enough for the 1600 of
    // t, which turns red.
    const long long room = 1 << 20;
    auto budget = std::make_shared<PLPictureBudget>(room);
    // 400 x 400 pixels take 640000 bytes: one fits, a second not until the first is disposed.
    auto played = Play(Scripted({Let("a", Bmp({Lit("400"), Lit("400")})) + Size("a") +
                                     Let("b", Bmp({Lit("400"), Lit("400")})) + Size("b") + Do("a", "dispose") +
                                     Let("c", Bmp({Lit("400"), Lit("400"), Lit("false"), Lit("16777215")})) + Size("c") +
                                     // Drawing needs room for a copy of the pixels drawn on.
                                     Let("e", Bmp({Lit("10"), Lit("10"), Lit("false"), Lit("16711680")})) +
                                     Let("t", Bmp({Lit("20"), Lit("20"), Lit("false"), Lit("16777215")})) +
                                     Do("c", "draw", {Var("e")}) + Do("t", "draw", {Var("e")}) + Pixel("c", 0, 0) +
                                     Pixel("t", 0, 0),
                                 // Dropped, and collected when the heap is next due.
                                 Let("c", Lit("undefined")) + Let("d", Bmp({Lit("1"), Lit("1")})) + "stop\n"}),
                       budget);
    EXPECT_EQ(played->Take(), (Lines{"400", "400", "-1", "-1", "400", "400", "16777215", "16711680"}));
    // The bytes of e and t, which stay referenced to the end of the test.
    const long long small = 4 * (10 * 10 + 20 * 20);
    // What the movie itself still holds of the budget, found by taking the live bitmaps c, e and t
    // from the total used. The bitmaps a and b must count for nothing here, one disposed and the
    // other never given pixels.
    const long long movieShare = room - budget->Left() - 640000 - small;
    EXPECT_GE(movieShare, 0);
    EXPECT_LT(movieShare, 4096);
    played->player->Advance();
    // The 640000 bytes of c have come back although the script never disposed of it, and the 4 are
    // the single pixel of d.
    EXPECT_EQ(room - budget->Left(), movieShare + small + 4);
    // Ending the player must give back the bitmaps still alive and the movie's own share. The test
    // keeps its own reference to the budget, so it can still be asked afterwards.
    played.reset();
    EXPECT_EQ(budget->Left(), room);
}

TEST(FlashBitmap, PixelWorkIsPaidFromTheStepBudget)
{
    // 40 fills of 2880 x 2880 pixels are more than a script may do in one run.
    std::string loop = "push 0\nstoreregister 1\npop\nagain:\npush r:1, 40\nless2\nnot\nif done\n" +
                       Do("b", "fillRect", {Member("b", "rectangle"), Lit("4278190335")}) +
                       "push r:1\nincrement\nstoreregister 1\npop\njump again\ndone:\n";
    // One fill covers 8294400 pixels, so forty come to over 331 million. The loop itself takes few
    // actions, so it is the charge for pixels that must stop it.
    auto played = Play(Scripted({Let("b", Bmp({Lit("2880"), Lit("2880")})) + loop + Trace(Lit("\"finished\"")),
                                 Trace(Member("b", "width")) + Pixel("b", 2879, 2879) + "stop\n"}));
    // The script was cut off inside the loop, before it reached the trace.
    EXPECT_EQ(played->Take(), Lines{});
    played->player->Advance();
    // Running out of steps ends that script, not the movie: the next frame's script runs and finds
    // the bitmap intact. Its last pixel is blue and not the default white, so at least one fill
    // was completed.
    EXPECT_EQ(played->Take(), (Lines{"2880", "255"}));
}

TEST(FlashBitmap, AttachedBitmapShowsItsPixelsLive)
{
    auto played = Play(Scripted({Let("b", Bmp({Lit("40"), Lit("20"), Lit("false"), Lit("16711680")})) +
                                     Do("_root", "attachBitmap", {Var("b"), Lit("1")}) +
                                     // Scaled up by its clip, without smoothing its pixels stay sharp.
                                     Let("h", Call("_root", "createEmptyMovieClip", {Lit("\"h\""), Lit("2")})) +
                                     SetMember("h", "_x", Lit("100")) + SetMember("h", "_xscale", Lit("1000")) +
                                     SetMember("h", "_yscale", Lit("1000")) + Let("k", Bmp({Lit("2"), Lit("1"), Lit("false"), Lit("0")})) +
                                     Do("k", "setPixel", {Lit("1"), Lit("0"), Lit("16777215")}) +
                                     Do("h", "attachBitmap", {Var("k"), Lit("0"), Lit("\"auto\""), Lit("false")}) +
                                     Trace(Member("_root", "_width")),
                                 Do("b", "fillRect", {Rect(0, 0, 20, 20), Lit("255")}), Do("b", "dispose") + "stop\n"}));
    // The clip h starts at 100 and shows 2 pixels at ten times their size, so the root reaches
    // from 0 to 120.
    EXPECT_EQ(played->Take(), (Lines{"120"}));
    EXPECT_EQ(played->At(10, 10), 0xFFFF0000u);
    EXPECT_EQ(played->At(30, 19), 0xFFFF0000u);
    EXPECT_EQ(played->At(50, 10), 0xFFFFFFFFu);  // the stage
    // The two bitmap pixels meet at x = 110. Black at 109 next to white at 110 shows that nothing
    // was blended across the edge.
    EXPECT_EQ(played->At(109, 5), 0xFF000000u);
    EXPECT_EQ(played->At(110, 5), 0xFFFFFFFFu);
    EXPECT_EQ(played->At(115, 9), 0xFFFFFFFFu);
    played->player->Advance();
    // The script filled the left half of b and did not attach it again, so the change must reach
    // the stage through the bitmap itself.
    EXPECT_EQ(played->At(10, 10), 0xFF0000FFu);
    EXPECT_EQ(played->At(30, 10), 0xFFFF0000u);
    played->player->Advance();
    // After dispose the attached bitmap shows nothing, and the white stage is seen in its place.
    EXPECT_EQ(played->At(10, 10), 0xFFFFFFFFu);
    EXPECT_EQ(played->At(30, 10), 0xFFFFFFFFu);
}

TEST(FlashBitmap, DrawRendersAClipOrABitmapIntoThePixels)
{
    // A green square of 10 pixels on a clip placed far off: drawn as in its own space.
    const std::string clip = Square("c", 1, "65280", 10) + SetMember("c", "_x", Lit("150"));
    const std::string white = "16777215";
    // The matrix moves the square to 5 through 15 in b, and the clip's own _x of 150 has no part
    // in it. In e the square is doubled to 20 pixels, but the clipping rectangle ends at 8: (4, 4)
    // is green plus 255 red, which is yellow, while (12, 4) lies inside the square and stays
    // white. The last two draws, given a text and nothing at all, must not stop the script before
    // "done".
    EXPECT_EQ(Traces(clip + Let("b", Bmp({Lit("30"), Lit("30"), Lit("false"), Lit(white)})) +
                     Do("b", "draw", {Var("c"), Geom("Matrix", {Lit("1"), Lit("0"), Lit("0"), Lit("1"), Lit("5"), Lit("5")})}) +
                     Pixel("b", 6, 6) + Pixel("b", 14, 14) + Pixel("b", 3, 3) + Pixel("b", 16, 16) +
                     // Within a clipping rectangle, through a colour transform.
                     Let("e", Bmp({Lit("30"), Lit("30"), Lit("false"), Lit(white)})) +
                     Do("e", "draw", {Var("c"), Geom("Matrix", {Lit("2"), Lit("0"), Lit("0"), Lit("2"), Lit("0"), Lit("0")}),
                                      Geom("ColorTransform", {Lit("1"), Lit("1"), Lit("1"), Lit("1"), Lit("255"), Lit("0"), Lit("0"), Lit("0")}),
                                      Lit("\"normal\""), Rect(0, 0, 8, 8)}) +
                     Pixel("e", 4, 4) + Pixel("e", 12, 4) +
                     // A bitmap drawn into a transparent one keeps its own alpha.
                     Let("t", Bmp({Lit("30"), Lit("30"), Lit("true"), Lit("0")})) +
                     Do("t", "draw", {Var("b")}) + Pixel("t", 10, 10, true) + Pixel("t", 0, 0, true) +
                     Do("t", "draw", {Lit("\"c\"")}) + Do("t", "draw", {}) + Trace(Lit("\"done\""))),
              (Lines{"65280", "65280", white, white, "16776960", white, "-16711936", "-1", "done"}));
}

TEST(FlashBitmap, BitmapFillPaintsTheDrawingApisShapes)
{
    // A 2 x 1 bitmap (red, blue) scaled ten times, repeated over a 40 x 10 rectangle.
    const std::string k = Let("k", Bmp({Lit("2"), Lit("1"), Lit("false"), Lit("16711680")})) +
                          Do("k", "setPixel", {Lit("1"), Lit("0"), Lit("255")});
    const std::string shape = Let("c", Call("_root", "createEmptyMovieClip", {Lit("\"c\""), Lit("1")})) +
                              Do("c", "beginBitmapFill", {Var("k"), Geom("Matrix", {Lit("10"), Lit("0"), Lit("0"), Lit("10"), Lit("0"), Lit("0")})}) +
                              Do("c", "moveTo", {Lit("0"), Lit("0")}) + Do("c", "lineTo", {Lit("40"), Lit("0")}) +
                              Do("c", "lineTo", {Lit("40"), Lit("10")}) + Do("c", "lineTo", {Lit("0"), Lit("10")}) +
                              Do("c", "endFill");
    // The second frame changes the bitmap and leaves the shape alone, to see whether the fill
    // follows its bitmap.
    auto played = Play(Scripted({k + shape, Do("k", "setPixel", {Lit("0"), Lit("0"), Lit("65280")}) + "stop\n"}));
    EXPECT_EQ(played->At(5, 5), 0xFFFF0000u);
    EXPECT_EQ(played->At(15, 5), 0xFF0000FFu);
    // The pattern repeats every 20 pixels: red from 0, blue from 10, red again from 20 and blue
    // from 30. The next two points lie to the right of the rectangle and below it.
    EXPECT_EQ(played->At(25, 5), 0xFFFF0000u);
    EXPECT_EQ(played->At(45, 5), 0xFFFFFFFFu);
    EXPECT_EQ(played->At(5, 15), 0xFFFFFFFFu);
    played->player->Advance();
    // The green pixel shows through the old shape, and the blue half of the pattern is unchanged.
    EXPECT_EQ(played->At(5, 5), 0xFF00FF00u);
    EXPECT_EQ(played->At(35, 5), 0xFF0000FFu);
}

TEST(FlashBitmap, BadArgumentsDoNothing)
{
    // b has real pixels. z is invalid from the start, and serves both as a bad source and as an
    // object to call methods on.
    const std::string b = Let("b", Bmp({Lit("5"), Lit("5")})) + Let("z", Bmp({Lit("0"), Lit("0")}));
    // The calls mix numbers that are not finite or fit no integer, missing arguments, negative
    // sizes, plain numbers and texts in place of objects, and the bitmap as its own source and
    // alpha source. The traces come last, so they appear only if the script gets through the whole
    // list.
    const std::string calls =
        Do("b", "setPixel32", {Var("NaN"), Var("Infinity"), Lit("1")}) + Do("b", "setPixel", {}) +
        Do("b", "fillRect", {Geom("Rectangle", {Var("NaN"), Lit("0"), Lit("3"), Lit("3")}), Lit("0")}) +
        Do("b", "fillRect", {Rect(3, 3, -10, -10), Lit("0")}) + Do("b", "fillRect", {Lit("7"), Lit("0")}) +
        Do("b", "floodFill", {Lit("-1"), Lit("99"), Lit("0")}) + Do("b", "floodFill", {}) +
        Do("b", "copyPixels", {Var("z"), Rect(0, 0, 5, 5), Geom("Point")}) +
        Do("b", "copyPixels", {Var("b"), Rect(0, 0, 5, 5), Geom("Point", {Lit("1e300"), Lit("-1e300")})}) +
        Do("b", "copyPixels", {Var("b"), Rect(1, 1, 4, 4), Geom("Point"), Var("b"), Geom("Point", {Lit("-9"), Lit("99")})}) +
        Do("b", "draw", {Var("z")}) + Do("b", "draw", {Var("_root"), Lit("5")}) +
        Do("b", "colorTransform", {Rect(0, 0, 5, 5), Lit("3")}) + Do("b", "noise", {Var("NaN"), Lit("300"), Lit("-4")}) +
        Do("b", "threshold", {Var("b"), Rect(0, 0, 5, 5), Geom("Point"), Lit("\"?\""), Lit("0")}) +
        Do("z", "dispose") + Do("z", "dispose") + Do("z", "clone") +
        Do("_root", "attachBitmap", {Var("z"), Lit("1")}) + Do("_root", "attachBitmap", {Var("b"), Var("NaN")}) +
        Do("_root", "attachBitmap", {Lit("3"), Lit("1")}) + Do("_root", "beginBitmapFill", {Var("z")}) +
        Do("_root", "beginBitmapFill", {Var("b"), Lit("\"x\"")}) + Do("_root", "lineTo", {Lit("10"), Lit("10")}) +
        Trace(Call("b", "getColorBoundsRect", {})) + Size("b");
    const Lines traced = Traces(b + calls);
    // One line for the bounds rectangle and two for the size. The count is asserted first because
    // the lines below index into the list.
    ASSERT_EQ(traced.size(), 3u);
    EXPECT_EQ(traced[1], "5");
    EXPECT_EQ(traced[2], "5");
}

TEST(FlashBitmap, ArgumentsThatDisposeTheBitmapLeaveNothingBehind)
{
    // o's valueOf disposes of b: what the method goes on to do finds no pixels.
    const std::string o = "function disposing\npush 0, \"b\"\ngetvariable\npush \"dispose\"\ncallmethod\npop\n"
                          "push 4278190335\nreturn\nend\n" +
                          Let("o", "push 0, \"Object\"\nnewobject\n") + SetMember("o", "valueOf", Var("disposing"));
    // Made anew before each case, since the case before has disposed of it. Its size must read -1
    // after each call, which proves that valueOf really ran.
    const std::string big = Let("b", Bmp({Lit("1000"), Lit("1000")}));
    // Converting an argument can run script in the middle of a native method. A method must
    // therefore look for the pixels again after its conversions, or it would write to memory
    // already given back. The object o stands in turn for a colour, a point's x, a flood's y and a
    // matrix entry; in the copy and the draw, b is both source and target.
    EXPECT_EQ(Traces(o + big + Do("b", "setPixel32", {Lit("999"), Lit("999"), Var("o")}) + Size("b") + big +
                     Do("b", "fillRect", {Member("b", "rectangle"), Var("o")}) + Size("b") + big +
                     Do("b", "copyPixels", {Var("b"), Rect(0, 0, 1000, 1000), Geom("Point", {Var("o"), Lit("0")})}) +
                     Size("b") + big + Do("b", "floodFill", {Lit("0"), Var("o"), Lit("0")}) + Size("b") + big +
                     Do("b", "draw", {Var("b"), Geom("Matrix", {Var("o")})}) + Size("b")),
              (Lines{"-1", "-1", "-1", "-1", "-1", "-1", "-1", "-1", "-1", "-1"}));
}

// Drawing a clip of 60,000 edges into a bitmap costs a step for each edge, as the actions
// that made them did; a clip's pixels covered, over and over, cost as BitmapData's own do.
TEST(FlashBitmap, DrawingAClipPaysForItsEdgesAndPixels)
{
    // Ten lines a pass keep the loop's own actions few beside the edges. The ten share one end
    // point, so nine have no length, yet they count as edges too: 6000 passes make 60000.
    std::string ten;
    for (int i = 0; i < 10; ++i) ten += "push r:2, r:2, 2, r:1, \"lineTo\"\ncallmethod\npop\n";
    // Register 1 holds the clip and register 2 the counter. The values are pushed in reverse, so
    // the style is lineStyle(1, 0), a thin black line. At the end of a pass storeregister leaves
    // the counter on the stack for the comparison.
    const std::string lines = "push 1, \"画\", 2, \"_root\"\ngetvariable\npush \"createEmptyMovieClip\"\ncallmethod\n"
                              "storeregister 1\npop\npush 0, 1, 2, r:1, \"lineStyle\"\ncallmethod\npop\n"
                              "push 0\nstoreregister 2\npop\nmore:\n" + ten +
                              "push r:2\nincrement\nstoreregister 2\npush 6000\nless2\nif more\n";
    const std::string bitmap = "push \"b\"\n" + Bmp({Lit("100"), Lit("100")}) + "setvariable\n";
    const std::string draw = Var("画") + "push 1\n" + Var("b") + "push \"draw\"\ncallmethod\npop\n";
    // The same setup runs with and without the draw, so the difference in turns left is the cost
    // of the draw alone.
    const long idle = swftest::TurnsLeft(lines + bitmap, "");
    const long drawn = swftest::TurnsLeft(lines + bitmap, draw);
    // With no turns left the budget might have run out during the draw, and the difference would
    // then understate its cost.
    ASSERT_GT(drawn, 0);
    // Turns are coarser than steps, so a tenth is allowed for rounding: at least 54000 steps for
    // 60000 edges.
    EXPECT_GE((idle - drawn) * swftest::kStepsPerTurn, 60000 * 9 / 10);
    // 20 squares each over the whole of a 1000 x 1000 bitmap: 20 million pixels.
    std::string squares = "push 1, \"方\", 2, \"_root\"\ngetvariable\npush \"createEmptyMovieClip\"\ncallmethod\n"
                          "storeregister 1\npop\npush 0\nstoreregister 2\npop\nmore:\n"
                          "push r:2, \"s\", 2, r:1, \"createEmptyMovieClip\"\ncallmethod\nstoreregister 3\npop\n"
                          "push 255, 1, r:3, \"beginFill\"\ncallmethod\npop\n";
    // Each text is y and then x, as arguments are pushed in reverse. The path goes down the left
    // side, along the bottom, up the right side and back to the start, covering the whole bitmap.
    for (const char* corner : {"1000, 0", "1000, 1000", "0, 1000", "0, 0"})
        squares += std::string("push ") + corner + ", 2, r:3, \"lineTo\"\ncallmethod\npop\n";
    squares += "push r:2\nincrement\nstoreregister 2\npush 20\nless2\nif more\n";
    const std::string large = "push \"b\"\n" + Bmp({Lit("1000"), Lit("1000")}) + "setvariable\n";
    const long plain = swftest::TurnsLeft(squares + large, "");
    const long covered = swftest::TurnsLeft(squares + large, Var("方") + "push 1\n" + Var("b") + "push \"draw\"\ncallmethod\npop\n");
    ASSERT_GT(plain, 0);
    // At one step for 16 pixels, 20 million pixels cost 1250000 steps, and nine tenths of that is
    // 1125000. The 20 squares hide one another completely, yet each must be paid for.
    EXPECT_GE((plain - covered) * swftest::kStepsPerTurn, 20000000 / 16 * 9 / 10);
}

}  // namespace test_platform_flash_bitmap
