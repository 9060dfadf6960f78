// The flash.geom classes of version 8 movies (Point, Rectangle, Matrix, ColorTransform,
// Transform) and the transform property of clips, through scripts of the test's
// assembler played by the player.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/flash/swf.h"
#include "platform/flash/swfplayer.h"
#include "tests/platform/flash/avmasm.h"
#include "tests/platform/flash/swfwriter.h"

namespace test_platform_flash_geom {

using swftest::ActionAssembler;
using Lines = std::vector<std::string>;

Lines Traces(const std::string& source, int version = 8)
{
    swftest::Movie m;
    m.version = version;
    m.Tag(12, ActionAssembler::Assemble(source));
    m.ShowFrame();
    auto bytes = m.Bytes();
    std::string error;
    auto movie = flash::ReadMovie(bytes.data(), bytes.size(), &error);
    EXPECT_TRUE(movie) << error;
    Lines traces;
    if (!movie) return traces;
    flash::Player player(movie, nullptr, [&](const std::string& t) { traces.push_back(t); });
    return traces;
}

// Script pieces that each push one value.
std::string Lit(const std::string& v) { return "push " + v + "\n"; }
std::string Var(const std::string& name) { return "push \"" + name + "\"\ngetvariable\n"; }

// The arguments pushed last first, then their count.
std::string Args(const std::vector<std::string>& args)
{
    std::string out;
    for (auto it = args.rbegin(); it != args.rend(); ++it) out += *it;
    return out + "push " + std::to_string(args.size()) + "\n";
}

std::string New(const std::string& cls, const std::vector<std::string>& args = {})
{
    return Args(args) + "push \"flash\"\ngetvariable\npush \"geom\"\ngetmember\npush \"" + cls + "\"\nnewmethod\n";
}

std::string Static(const std::string& cls, const std::string& method, const std::vector<std::string>& args)
{
    return Args(args) + "push \"flash\"\ngetvariable\npush \"geom\"\ngetmember\npush \"" + cls +
           "\"\ngetmember\npush \"" + method + "\"\ncallmethod\n";
}

std::string Call(const std::string& var, const std::string& method, const std::vector<std::string>& args = {})
{
    return Args(args) + Var(var) + "push \"" + method + "\"\ncallmethod\n";
}

std::string Let(const std::string& name, const std::string& value)
{
    return "push \"" + name + "\"\n" + value + "setvariable\n";
}

std::string SetMember(const std::string& var, const std::string& member, const std::string& value)
{
    return Var(var) + "push \"" + member + "\"\n" + value + "setmember\n";
}

std::string Member(const std::string& var, const std::string& member)
{
    return Var(var) + "push \"" + member + "\"\ngetmember\n";
}

std::string Trace(const std::string& value) { return value + "trace\n"; }

TEST(FlashGeom, PointsMeasureMoveAndPrint)
{
    const std::string p = Let("p", New("Point", {Lit("3"), Lit("4")})) + Let("o", New("Point"));
    EXPECT_EQ(Traces(p + Trace(Member("p", "length")) + Trace(Var("p")) + Trace(Var("o")) +
                     Trace(Static("Point", "distance", {Var("p"), Var("o")})) +
                     Trace(Static("Point", "interpolate", {Var("o"), New("Point", {Lit("10"), Lit("20")}), Lit("0.25")})) +
                     Trace(Static("Point", "polar", {Lit("2"), Lit("0")})) +
                     Trace(Call("p", "add", {New("Point", {Lit("1"), Lit("1")})})) +
                     Trace(Call("p", "subtract", {Var("p")})) + Trace(Call("p", "equals", {Call("p", "clone")})) +
                     Trace(Call("p", "equals", {Var("o")})) + Call("p", "normalize", {Lit("10")}) + "pop\n" +
                     Trace(Var("p")) + Call("p", "offset", {Lit("-6"), Lit("2")}) + "pop\n" + Trace(Var("p"))),
              (Lines{"5", "(x=3, y=4)", "(x=0, y=0)", "5", "(x=7.5, y=15)", "(x=2, y=0)", "(x=4, y=5)", "(x=0, y=0)",
                     "true", "false", "(x=6, y=8)", "(x=0, y=10)"}));
}

TEST(FlashGeom, RectanglesKeepTheirEdgesAndCombine)
{
    const std::string r = Let("r", New("Rectangle", {Lit("10"), Lit("20"), Lit("30"), Lit("40")}));
    EXPECT_EQ(Traces(r + Trace(Var("r")) + Trace(Member("r", "right")) + Trace(Member("r", "bottom")) +
                     Trace(Member("r", "bottomRight")) + SetMember("r", "left", Lit("0")) + Trace(Var("r")) +
                     SetMember("r", "bottom", Lit("70")) + Trace(Member("r", "size")) +
                     Trace(Call("r", "contains", {Lit("39"), Lit("69")})) +
                     Trace(Call("r", "contains", {Lit("40"), Lit("69")})) +
                     Trace(Call("r", "intersection", {New("Rectangle", {Lit("20"), Lit("30"), Lit("100"), Lit("100")})})) +
                     Trace(Call("r", "intersection", {New("Rectangle", {Lit("50"), Lit("0"), Lit("5"), Lit("5")})})) +
                     Trace(Call("r", "union", {New("Rectangle", {Lit("20"), Lit("30"), Lit("100"), Lit("100")})})) +
                     Trace(Call("r", "containsRectangle", {New("Rectangle", {Lit("1"), Lit("21"), Lit("5"), Lit("5")})})) +
                     Trace(New("Rectangle")) + Trace(Call("r", "isEmpty")) +
                     Call("r", "inflate", {Lit("5"), Lit("10")}) + "pop\n" + Trace(Var("r")) +
                     Call("r", "setEmpty") + "pop\n" + Trace(Call("r", "isEmpty"))),
              (Lines{"(x=10, y=20, w=30, h=40)", "40", "60", "(x=40, y=60)", "(x=0, y=20, w=40, h=40)", "(x=40, y=50)",
                     "true", "false", "(x=20, y=30, w=20, h=40)", "(x=0, y=0, w=0, h=0)", "(x=0, y=20, w=120, h=110)",
                     "true", "(x=0, y=0, w=0, h=0)", "false", "(x=-5, y=10, w=50, h=70)", "true"}));
}

TEST(FlashGeom, MatricesComposeTransformAndInvert)
{
    const std::string m = Let("m", New("Matrix")) + Trace(Var("m")) + Call("m", "scale", {Lit("2"), Lit("3")}) + "pop\n" +
                          Call("m", "translate", {Lit("10"), Lit("20")}) + "pop\n";
    const std::string pt = New("Point", {Lit("1"), Lit("1")});
    EXPECT_EQ(Traces(m + Trace(Var("m")) + Trace(Call("m", "transformPoint", {pt})) +
                     Trace(Call("m", "deltaTransformPoint", {pt})) + Let("n", Call("m", "clone")) +
                     Call("n", "invert") + "pop\n" + Trace(Var("n")) +
                     Trace(Call("n", "transformPoint", {New("Point", {Lit("12"), Lit("23")})})) +
                     Call("m", "concat", {Var("n")}) + "pop\n" + Trace(Var("m")) +
                     Call("m", "createBox", {Lit("2"), Lit("4"), Lit("0"), Lit("5"), Lit("6")}) + "pop\n" + Trace(Var("m")) +
                     Call("m", "createGradientBox", {Lit("1638.4"), Lit("819.2")}) + "pop\n" + Trace(Var("m")) +
                     Call("m", "identity") + "pop\n" + Trace(Var("m"))),
              (Lines{"(a=1, b=0, c=0, d=1, tx=0, ty=0)", "(a=2, b=0, c=0, d=3, tx=10, ty=20)", "(x=12, y=23)", "(x=2, y=3)",
                     "(a=0.5, b=0, c=0, d=0.333333333333333, tx=-5, ty=-6.66666666666667)", "(x=1, y=1)",
                     "(a=1, b=0, c=0, d=1, tx=0, ty=0)", "(a=2, b=0, c=0, d=4, tx=5, ty=6)",
                     "(a=1, b=0, c=0, d=0.5, tx=819.2, ty=409.6)", "(a=1, b=0, c=0, d=1, tx=0, ty=0)"}));
}

TEST(FlashGeom, ColorTransformsSetAColourAndConcatenate)
{
    const std::string c = Let("c", New("ColorTransform")) + Trace(Var("c")) + SetMember("c", "rgb", Lit("16744448"));
    EXPECT_EQ(Traces(c + Trace(Var("c")) + Trace(Member("c", "rgb")) +
                     Let("d", New("ColorTransform", {Lit("0.5"), Lit("1"), Lit("1"), Lit("0.5"), Lit("10"), Lit("0"),
                                                     Lit("0"), Lit("0")})) +
                     Let("e", New("ColorTransform", {Lit("2"), Lit("1"), Lit("1"), Lit("1"), Lit("1"), Lit("2"), Lit("3"),
                                                     Lit("4")})) +
                     Call("d", "concat", {Var("e")}) + "pop\n" + Trace(Var("d"))),
              (Lines{"(redMultiplier=1, greenMultiplier=1, blueMultiplier=1, alphaMultiplier=1, redOffset=0, "
                     "greenOffset=0, blueOffset=0, alphaOffset=0)",
                     "(redMultiplier=0, greenMultiplier=0, blueMultiplier=0, alphaMultiplier=1, redOffset=255, "
                     "greenOffset=128, blueOffset=0, alphaOffset=0)",
                     "16744448",
                     "(redMultiplier=1, greenMultiplier=1, blueMultiplier=1, alphaMultiplier=0.5, redOffset=21, "
                     "greenOffset=2, blueOffset=3, alphaOffset=4)"}));
}

TEST(FlashGeom, TransformReadsAndSetsTheClip)
{
    // c = createEmptyMovieClip("片", 1) inside b = createEmptyMovieClip("外", 2), b at (100, 0).
    const std::string clips = u8"push 2, \"外\", 2, \"_root\"\ngetvariable\npush \"createEmptyMovieClip\"\ncallmethod\n"
                              "push \"b\"\nstackswap\nsetvariable\n" + SetMember("b", "_x", Lit("100")) +
                              u8"push 1, \"片\", 2, \"b\"\ngetvariable\npush \"createEmptyMovieClip\"\ncallmethod\n"
                              "push \"c\"\nstackswap\nsetvariable\n";
    const std::string t = Let("t", Member("c", "transform"));
    EXPECT_EQ(Traces(clips + t + Trace(Member("t", "matrix")) +
                     // A scale a script set gives way to the matrix set after it.
                     SetMember("c", "_xscale", Lit("50")) +
                     SetMember("t", "matrix", New("Matrix", {Lit("2"), Lit("0"), Lit("0"), Lit("2"), Lit("30"), Lit("40")})) +
                     Trace(Member("c", "_x")) + Trace(Member("c", "_xscale")) +
                     Trace(Member("t", "concatenatedMatrix")) +
                     SetMember("t", "colorTransform",
                               New("ColorTransform", {Lit("0.5"), Lit("1"), Lit("1"), Lit("1"), Lit("10"), Lit("0"),
                                                      Lit("0"), Lit("0")})) +
                     "push 0, \"c\"\ngetvariable\npush 1, \"Color\"\nnewobject\npush \"getTransform\"\ncallmethod\n"
                     "push \"ra\"\ngetmember\ntrace\n" +
                     Trace(Member("t", "colorTransform")) +
                     // Setting a clip's transform takes the other's matrix and colour.
                     SetMember("b", "transform", Var("t")) + Trace(Member("b", "_x")) + Trace(Member("b", "_yscale"))),
              (Lines{"(a=1, b=0, c=0, d=1, tx=0, ty=0)", "30", "200", "(a=2, b=0, c=0, d=2, tx=130, ty=40)", "50",
                     "(redMultiplier=0.5, greenMultiplier=1, blueMultiplier=1, alphaMultiplier=1, redOffset=10, "
                     "greenOffset=0, blueOffset=0, alphaOffset=0)",
                     "30", "200"}));
}

TEST(FlashGeom, OnlyVersionEightMoviesHaveThem)
{
    EXPECT_EQ(Traces(Trace(Var("flash") + "typeof\n"), 7), (Lines{"undefined"}));
    EXPECT_EQ(Traces(Trace(Member("flash", "geom") + "push \"Point\"\ngetmember\ntypeof\n"), 8), (Lines{"function"}));
}

}  // namespace test_platform_flash_geom
