// Display properties and drawing as scripts see them: gradient fills of the drawing methods,
// scale and rotation set and read back, names of unnamed instances, opaque backgrounds.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <QImage>

#include "platform/flash/swf.h"
#include "platform/flash/swfplayer.h"
#include "tests/platform/flash/avmasm.h"
#include "tests/platform/flash/stage.h"
#include "tests/platform/flash/swfwriter.h"

namespace test_platform_flash_display {

using swftest::ActionAssembler;
using Lines = std::vector<std::string>;

constexpr uint32_t kWhite = 0xFFFFFFFF;

using swftest::Played;

std::unique_ptr<Played> Play(const swftest::Movie& m) { return swftest::PlayMovie(m); }

void Script(swftest::Movie& m, const std::string& source)
{
    m.Tag(12, ActionAssembler::Assemble(source));
}

std::string Get(const std::string& path)
{
    return "push \"" + path + "\"\ngetvariable\n";
}

// A call whose arguments are pushed by code, the last argument's first.
std::string CallWith(const std::string& path, const std::string& method, const std::string& pushArgs, int count)
{
    return pushArgs + "push " + std::to_string(count) + "\n" + Get(path) + "push \"" + method + "\"\ncallmethod\n";
}

std::string Call(const std::string& path, const std::string& method, const Lines& args = {})
{
    std::string push;
    for (auto it = args.rbegin(); it != args.rend(); ++it) push += "push " + *it + "\n";
    return CallWith(path, method, push, static_cast<int>(args.size()));
}

std::string Trace(const std::string& path)
{
    return Get(path) + "trace\n";
}

std::string SetMember(const std::string& path, const std::string& member, const std::string& literal)
{
    return Get(path) + "push \"" + member + "\", " + literal + "\nsetmember\n";
}

// A rectangle drawn by clip c with the fill begun before.
std::string Rect(int x0, int y0, int x1, int y1)
{
    auto n = [](int v) { return std::to_string(v); };
    return Call("c", "moveTo", {n(x0), n(y0)}) + "pop\n" + Call("c", "lineTo", {n(x1), n(y0)}) + "pop\n" +
           Call("c", "lineTo", {n(x1), n(y1)}) + "pop\n" + Call("c", "lineTo", {n(x0), n(y1)}) + "pop\n" +
           Call("c", "lineTo", {n(x0), n(y0)}) + "pop\n" + Call("c", "endFill") + "pop\n";
}

int Channel(uint32_t argb, int shift)
{
    return static_cast<int>((argb >> shift) & 0xFF);
}

// Writes the stage as a PNG when ZV_FLASH_PNG names a folder, to look at.
void Keep(swftest::Stage& stage, const std::string& name)
{
    if (const char* dir = std::getenv("ZV_FLASH_PNG"))
        QImage(static_cast<const uchar*>(stage.dc.bits), 200, 100, QImage::Format_ARGB32)
            .save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
}

TEST(FlashDisplay, GradientFillsOfTheDrawingMethodsDraw)
{
    // Red to blue across a box of 200 x 100: linear left to right; radial red at the centre of
    // the box (100, 50) to blue at its edge.
    const std::string stops = "push 255, 0, 2\ninitarray\npush 100, 100, 2\ninitarray\npush 255, 16711680, 2\ninitarray\n";
    const std::string box =
        "push \"matrixType\", \"box\", \"x\", 0, \"y\", 0, \"w\", 200, \"h\", 100, \"r\", 0, 6\ninitobject\n";
    for (const char* type : {"linear", "radial"}) {
        SCOPED_TRACE(type);
        swftest::Movie m;
        m.Background(kWhite);
        Script(m, Call("_root", "createEmptyMovieClip", {"\"c\"", "1"}) + "pop\n" +
                      CallWith("c", "beginGradientFill", box + stops + "push \"" + type + "\"\n", 5) + "pop\n" +
                      Rect(0, 0, 200, 100) + "stop");
        m.ShowFrame();
        auto p = Play(m);
        p->At(0, 0);
        Keep(p->stage, std::string("gradient-") + type);
        const uint32_t left = p->stage.At(2, 50), middle = p->stage.At(100, 50), right = p->stage.At(197, 50);
        if (std::string(type) == "linear") {
            EXPECT_GT(Channel(left, 16), 240);
            EXPECT_LT(Channel(left, 0), 15);
            EXPECT_GT(Channel(right, 0), 240);
            EXPECT_LT(Channel(right, 16), 15);
            EXPECT_NEAR(Channel(middle, 16), 128, 12);
            EXPECT_NEAR(Channel(middle, 0), 128, 12);
        } else {
            EXPECT_GT(Channel(middle, 16), 240);
            EXPECT_LT(Channel(middle, 0), 15);
            EXPECT_GT(Channel(left, 0), 240);  // the edge of the circle and beyond: the last stop
            EXPECT_GT(Channel(p->stage.At(2, 2), 0), 240);
            EXPECT_NEAR(Channel(p->stage.At(150, 50), 16), 128, 12);
        }
    }
}

TEST(FlashDisplay, AGradientItCannotUseFillsNothing)
{
    // An unknown type, and lists of different lengths.
    const std::string box = "push \"a\", 1, \"b\", 0, \"c\", 0, \"d\", 1, \"tx\", 0, \"ty\", 0, 6\ninitobject\n";
    const Lines cases[] = {
        {"push 255, 0, 2\ninitarray\npush 100, 100, 2\ninitarray\npush 255, 16711680, 2\ninitarray\n", "\"conic\""},
        {"push 0, 1\ninitarray\npush 100, 100, 2\ninitarray\npush 255, 16711680, 2\ninitarray\n", "\"linear\""},
    };
    for (const auto& c : cases) {
        swftest::Movie m;
        m.Background(kWhite);
        Script(m, Call("_root", "createEmptyMovieClip", {"\"c\"", "1"}) + "pop\n" +
                      CallWith("c", "beginGradientFill", box + c[0] + "push " + c[1] + "\n", 5) + "pop\n" +
                      Rect(0, 0, 200, 100) + "stop");
        m.ShowFrame();
        auto p = Play(m);
        EXPECT_EQ(p->At(100, 50), kWhite);
    }
}

TEST(FlashDisplay, ScaleAndRotationReadBackAsSet)
{
    // A 20 pixel square drawn by clip c; each row sets a property, then _xscale, _yscale,
    // _rotation and _width are read.
    const struct {
        const char* set;
        const char* want;
    } cases[] = {
        {"_rotation 370", "100 100 10 23.15"},
        {"_rotation -190", "100 100 170 23.15"},
        {"_xscale -50", "-50 100 0 10"},
        {"_rotation 45", "100 100 45 28.3"},
        // A scale of 0 keeps the rotation set before it.
        {"_rotation 30|_xscale 0|_yscale 0|_xscale 200|_yscale 50", "200 50 30 39.65"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        std::string sets;
        std::string list = c.set;
        for (size_t at = 0; at <= list.size();) {
            size_t bar = list.find('|', at);
            if (bar == std::string::npos) bar = list.size();
            const std::string one = list.substr(at, bar - at);
            const size_t space = one.find(' ');
            sets += SetMember("c", one.substr(0, space), one.substr(space + 1));
            at = bar + 1;
        }
        std::string read = Get("c") + "push \"_xscale\"\ngetmember\npush \" \"\nadd2\n";
        for (const char* prop : {"_yscale", "_rotation", "_width"})
            read += Get("c") + "push \"" + prop + "\"\ngetmember\nadd2\n" + (std::string(prop) != "_width" ? "push \" \"\nadd2\n" : "");
        swftest::Movie m;
        m.Background(kWhite);
        Script(m, Call("_root", "createEmptyMovieClip", {"\"c\"", "1"}) + "pop\n" + Call("c", "beginFill", {"255"}) +
                      "pop\n" + Rect(0, 0, 20, 20) + sets + read + "trace\nstop");
        m.ShowFrame();
        auto p = Play(m);
        EXPECT_EQ(p->Take(), (Lines{c.want}));
    }
}

TEST(FlashDisplay, UnnamedInstancesAreNamedInTheOrderPlaced)
{
    swftest::Movie m;
    m.Background(kWhite);
    swftest::Movie inner;
    inner.ShowFrame();
    m.Sprite(2, inner);
    m.Place(1, 2);
    m.Place(2, 2, 0, 0, "named");
    m.Place(3, 2);
    Script(m, Trace("instance1._target") + Trace("instance2._name") + Get("instance2") + "targetpath\ntrace\nstop");
    m.ShowFrame();
    auto p = Play(m);
    EXPECT_EQ(p->Take(), (Lines{"/instance1", "instance2", "_level0.instance2"}));
}

TEST(FlashDisplay, AnOpaqueBackgroundFillsTheClipsBoundsUnderIt)
{
    // A red triangle (0, 0), (40, 0), (0, 40) at (50, 20): its bounds' far corner is green.
    const std::string triangle = Call("_root", "createEmptyMovieClip", {"\"c\"", "1"}) + "pop\n" +
                                 Call("c", "beginFill", {"16711680"}) + "pop\n" + Call("c", "lineTo", {"40", "0"}) +
                                 "pop\n" + Call("c", "lineTo", {"0", "40"}) + "pop\n" + Call("c", "endFill") + "pop\n" +
                                 SetMember("c", "_x", "50") + SetMember("c", "_y", "20");
    for (bool clear : {false, true}) {
        swftest::Movie m;
        m.Background(kWhite);
        Script(m, triangle + SetMember("c", "opaqueBackground", "65280") + Trace("c.opaqueBackground") +
                      (clear ? SetMember("c", "opaqueBackground", "null") + Trace("c.opaqueBackground") : "") + "stop");
        m.ShowFrame();
        auto p = Play(m);
        EXPECT_EQ(p->Take(), clear ? (Lines{"65280", "undefined"}) : (Lines{"65280"}));
        EXPECT_EQ(p->At(85, 55), clear ? kWhite : 0xFF00FF00u);
        EXPECT_EQ(p->stage.At(55, 25), 0xFFFF0000u);
        EXPECT_EQ(p->stage.At(95, 25), kWhite);
    }
}

TEST(FlashDisplay, ATextFieldMasksWithItsGlyphs)
{
    // Field t (font "Sq": an A that fills its em) shows "A" at 20 pixels from (2, 2) to
    // (22, 18) of its box at (40, 30); as the mask of a blue clip over the stage, only the
    // glyph shows blue, and the field itself is not drawn.
    swftest::Movie m;
    m.Background(kWhite);
    swftest::ShapeBuilder glyph;
    glyph.fillBits = 1, glyph.lineBits = 0;
    glyph.Rect(0, -16384, 20480, 16384, 1);
    glyph.End();
    m.Font23(3, 1, "Sq", {glyph}, {'A'}, {20480}, 16384, 4096);
    m.EditText(2, 0, 2000, 0, 1000, 1, 400, 0xFF000000, "A", 0, 0x01);
    m.Place(1, 2, 40 * 20, 30 * 20, "t");
    Script(m, Call("_root", "createEmptyMovieClip", {"\"c\"", "2"}) + "pop\n" + Call("c", "beginFill", {"255"}) +
                  "pop\n" + Rect(0, 0, 200, 100) + CallWith("c", "setMask", Get("t"), 1) + "pop\nstop");
    m.ShowFrame();
    auto p = Play(m);
    p->At(0, 0);
    Keep(p->stage, "text-mask");
    EXPECT_EQ(p->stage.At(50, 40), 0xFF0000FFu);
    EXPECT_EQ(p->stage.At(70, 40), kWhite);
    EXPECT_EQ(p->stage.At(30, 40), kWhite);
}

TEST(FlashDisplay, StrokesCountInHitTestsAndBoundsButNotInRects)
{
    // A line 10 pixels wide from (0, 0) to (100, 0) in clip c at (50, 50), and shape 1, a
    // square whose file bounds (the writer's) are wider than its edges, in clip 2 at (0, 0).
    swftest::Movie m;
    m.Background(kWhite);
    m.SolidRect(1, 20 * 20, 20 * 20, 400, 400, 0xFF0000FF);
    swftest::Movie inner;
    inner.Place(1, 1);
    inner.ShowFrame();
    m.Sprite(2, inner);
    m.Place(1, 2, 0, 0, "s");
    auto bound = [](const std::string& clip, const std::string& method, const std::string& side) {
        return Call(clip, method, {"\"_root\""}) + "push \"" + side + "\"\ngetmember\ntrace\n";
    };
    Script(m, Call("_root", "createEmptyMovieClip", {"\"c\"", "1"}) + "pop\n" + Call("c", "lineStyle", {"10", "0"}) +
                  "pop\n" + Call("c", "lineTo", {"100", "0"}) + "pop\n" + SetMember("c", "_x", "50") +
                  SetMember("c", "_y", "50") + Call("c", "hitTest", {"100", "53", "true"}) + "trace\n" +
                  Call("c", "hitTest", {"100", "57", "true"}) + "trace\n" + bound("c", "getBounds", "yMin") +
                  bound("c", "getRect", "yMin") + bound("s", "getRect", "xMin") + bound("s", "getRect", "xMax") + "stop");
    m.ShowFrame();
    auto p = Play(m);
    EXPECT_EQ(p->Take(), (Lines{"true", "false", "45", "50", "20", "40"}));
}

}  // namespace test_platform_flash_display
