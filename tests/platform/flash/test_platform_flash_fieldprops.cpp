// Text field properties scripts read and set: the text's measures, scrolling by lines, a
// box that follows its text, background and border colours, the box's size.
#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <QImage>

#include "platform/flash/swf.h"
#include "platform/flash/swfplayer.h"
#include "tests/platform/flash/avmasm.h"
#include "tests/platform/flash/stage.h"
#include "tests/platform/flash/swfwriter.h"

namespace test_platform_flash_fieldprops {

using swftest::ActionAssembler;
using Lines = std::vector<std::string>;

using swftest::Played;

// A movie whose first frame makes field t at (10, 10), w x h pixels, then runs script.
std::unique_ptr<Played> Play(int w, int h, const std::string& script)
{
    swftest::Movie m;
    m.Background(0xFFFFFFFF);
    m.Tag(12, ActionAssembler::Assemble("push " + std::to_string(h) + ", " + std::to_string(w) +
                                        ", 10, 10, 1, \"t\", 6, \"_root\"\n"
                                        "getvariable\npush \"createTextField\"\ncallmethod\npop\n" +
                                        script + "stop"));
    m.ShowFrame();
    auto out = std::make_unique<Played>();
    Played* p = out.get();
    out->player = std::make_unique<flash::Player>(swftest::Read(m), nullptr,
                                                  [p](const std::string& t) { p->traces.push_back(t); });
    out->player->SetViewSize(200, 100);
    return out;
}

// Writes the stage as a PNG when ZV_FLASH_PNG names a folder, to look at.
void Keep(swftest::Stage& stage, const std::string& name)
{
    if (const char* dir = std::getenv("ZV_FLASH_PNG"))
        QImage(static_cast<const uchar*>(stage.dc.bits), 200, 100, QImage::Format_ARGB32)
            .save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
}

std::string Set(const std::string& member, const std::string& literal)
{
    return "push \"t\"\ngetvariable\npush \"" + member + "\", " + literal + "\nsetmember\n";
}

std::string Trace(const std::string& member)
{
    return "push \"t\"\ngetvariable\npush \"" + member + "\"\ngetmember\ntrace\n";
}

// A trace of whether a < b, for two members of t.
std::string TraceLess(const std::string& a, const std::string& b)
{
    return "push \"t\"\ngetvariable\npush \"" + a + "\"\ngetmember\npush \"t\"\ngetvariable\npush \"" + b +
           "\"\ngetmember\nless2\ntrace\n";
}

TEST(FlashFieldProps, ScrollingGoesByLinesUpToTheLastThatShowsTheEnd)
{
    // Five lines in a box one line high: the last line can be the top one.
    auto p = Play(100, 20, Set("multiline", "true") + Set("text", "\"one\\ntwo\\nthree\\nfour\\nfive\"") +
                               Trace("scroll") + Trace("maxscroll") + Trace("bottomScroll") + Set("scroll", "3") +
                               Trace("scroll") + Trace("bottomScroll") + Set("scroll", "99") + Trace("scroll") +
                               Set("scroll", "0") + Trace("scroll") + Set("maxscroll", "1") + Trace("maxscroll"));
    EXPECT_EQ(p->Take(), (Lines{"1", "5", "1", "3", "3", "5", "1", "5"}));
    // Shown from the third line: a line of text at the top of a box of two lines.
    auto q = Play(100, 36, Set("multiline", "true") + Set("border", "true") +
                               Set("text", "\"one\\ntwo\\nthree\\nfour\\nfive\"") + Set("scroll", "3"));
    q->At(0, 0);
    Keep(q->stage, "field-scrolled");
}

TEST(FlashFieldProps, TextMeasuresGrowWithTheText)
{
    auto p = Play(100, 20, Set("multiline", "true") + Set("text", "\"a\"") +
                               "push \"w\"\npush \"t\"\ngetvariable\npush \"textWidth\"\ngetmember\nsetvariable\n"
                               "push \"h\"\npush \"t\"\ngetvariable\npush \"textHeight\"\ngetmember\nsetvariable\n" +
                               Set("text", "\"a wider line\\nand a second\"") +
                               "push \"w\"\ngetvariable\npush \"t\"\ngetvariable\npush \"textWidth\"\ngetmember\nless2\ntrace\n"
                               "push \"h\"\ngetvariable\npush \"t\"\ngetvariable\npush \"textHeight\"\ngetmember\nless2\ntrace\n"
                               "push \"w\"\ngetvariable\npush 0\ngreater\ntrace\n");
    EXPECT_EQ(p->Take(), (Lines{"true", "true", "true"}));
}

TEST(FlashFieldProps, AutoSizedBoxesFollowTheirTextFromTheirAnchor)
{
    // A box of 150 pixels from x 10 to 160 with a blue background: the box becomes the text
    // and a gutter of 2 pixels each side; left keeps its left edge, right its right edge,
    // center its centre; a wrapping field keeps its width, and so does one that is not sized.
    const struct {
        const char* mode;
        const char* name;
        bool wrap;
        bool sized;
        std::vector<int> blue, white;  // x of pixels on the line y 11, in the box's top gutter
    } cases[] = {
        {"\"left\"", "left", false, true, {15}, {155}},     {"true", "left", false, true, {15}, {155}},
        {"\"right\"", "right", false, true, {155}, {15}},   {"\"center\"", "center", false, true, {85}, {15, 155}},
        {"\"left\"", "left", true, false, {15, 155}, {}},   {"\"none\"", "none", false, false, {15, 155}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + (c.wrap ? " wrapping" : ""));
        auto p = Play(150, 20, Set("background", "true") + Set("backgroundColor", "255") +
                                   Set("wordWrap", c.wrap ? "true" : "false") + Set("autoSize", c.mode) +
                                   Set("text", "\"some text\"") + Trace("_x") + Trace("_width") + Trace("textWidth") +
                                   Trace("autoSize"));
        const Lines got = p->Take();
        ASSERT_EQ(got.size(), 4u);
        EXPECT_EQ(got[0], "10");  // the box moves inside the field's own space
        const double width = std::stod(got[1]), text = std::stod(got[2]);
        if (c.sized)
            EXPECT_NEAR(width - text, 4, 1);
        else
            EXPECT_EQ(width, 150);
        EXPECT_EQ(got[3], c.name);
        p->At(0, 0);
        for (int x : c.blue) EXPECT_EQ(p->stage.At(x, 11), 0xFF0000FFu) << x;
        for (int x : c.white) EXPECT_EQ(p->stage.At(x, 11), 0xFFFFFFFFu) << x;
    }
}

TEST(FlashFieldProps, BackgroundAndBorderDrawInTheirColours)
{
    auto p = Play(100, 20, Set("background", "true") + Set("backgroundColor", "65280") + Set("border", "true") +
                               Set("borderColor", "16711680") + Trace("backgroundColor") + Trace("borderColor"));
    EXPECT_EQ(p->Take(), (Lines{"65280", "16711680"}));
    EXPECT_EQ(p->At(50, 20), 0xFF00FF00u);  // inside
    EXPECT_EQ(p->stage.At(10, 20), 0xFFFF0000u);  // the left frame
    EXPECT_EQ(p->stage.At(50, 50), 0xFFFFFFFFu);  // outside
}

TEST(FlashFieldProps, SettingTheWidthResizesTheBoxNotTheText)
{
    auto p = Play(100, 20, Set("_width", "50") + Trace("_width") + Trace("_xscale") + Set("background", "true") +
                               Set("backgroundColor", "255"));
    EXPECT_EQ(p->Take(), (Lines{"50", "100"}));
    EXPECT_EQ(p->At(55, 20), 0xFF0000FFu);
    EXPECT_EQ(p->stage.At(70, 20), 0xFFFFFFFFu);
}

TEST(FlashFieldProps, ReplacingTextKeepsTheFormatOfWhatItReplaces)
{
    // "hello world" with "hello" red: replaceText(0, 5, "HELLO") stays red, replaceText(11,
    // 11, "!") appends; replaceSel replaces the focused field's selection, the caret after it.
    const std::string red = "push 0, \"TextFormat\"\nnewobject\nstoreregister 1\npop\n"
                            "push r:1, \"color\", 16711680\nsetmember\n"
                            "push r:1, 5, 0, 3, \"t\"\ngetvariable\npush \"setTextFormat\"\ncallmethod\npop\n";
    auto call = [](const std::string& args, int n, const std::string& method) {
        return "push " + args + ", " + std::to_string(n) + ", \"t\"\ngetvariable\npush \"" + method +
               "\"\ncallmethod\npop\n";
    };
    auto p = Play(100, 20, Set("text", "\"hello world\"") + red + call("\"HELLO\", 5, 0", 3, "replaceText") +
                               call("\"!\", 11, 11", 3, "replaceText") + Trace("text") +
                               "push 0, 1, \"t\"\ngetvariable\npush \"getTextFormat\"\ncallmethod\npush \"color\"\n"
                               "getmember\ntrace\n"
                               "push \"t\"\ngetvariable\npush 1, \"Selection\"\ngetvariable\npush \"setFocus\"\n"
                               "callmethod\npop\npush 5, 0, 2, \"Selection\"\ngetvariable\npush \"setSelection\"\n"
                               "callmethod\npop\n" +
                               call("\"bye\"", 1, "replaceSel") + Trace("text") +
                               "push 0, \"Selection\"\ngetvariable\npush \"getCaretIndex\"\ncallmethod\ntrace\n");
    EXPECT_EQ(p->Take(), (Lines{"HELLO world!", "16711680", "bye world!", "3"}));
}

TEST(FlashFieldProps, TextExtentsMeasureInTheFormatsFace)
{
    // getTextExtent of "a" and "aaaa" at 12 and of a text wrapped at 30 pixels.
    auto extent = [](const std::string& text, const std::string& width, const std::string& reg) {
        return "push " + width + "\"" + text + "\", " + (width.empty() ? "1" : "2") +
               ", r:1, \"getTextExtent\"\ncallmethod\nstoreregister " + reg + "\npop\n";
    };
    auto less = [](const std::string& a, const std::string& b) { return a + b + "less2\ntrace\n"; };
    auto member = [](const std::string& reg, const std::string& name) {
        return "push r:" + reg + ", \"" + name + "\"\ngetmember\n";
    };
    auto p = Play(100, 20, "push 0, \"TextFormat\"\nnewobject\nstoreregister 1\npop\npush r:1, \"size\", 12\nsetmember\n" +
                               extent("a", "", "2") + extent("aaaa", "", "3") + extent("aaa aaa aaa aaa", "30, ", "0") +
                               less(member("2", "width"), member("3", "width")) +
                               less(member("2", "height"), member("0", "height")) +
                               less("push 0\n", member("2", "height")) + less("push 0\n", member("2", "ascent")) +
                               member("2", "textFieldWidth") + member("2", "width") + "subtract\ntrace\n" +
                               Set("embedFonts", "true") + Trace("embedFonts"));
    EXPECT_EQ(p->Take(), (Lines{"true", "true", "true", "true", "4", "true"}));
}

TEST(FlashFieldProps, CondensedHtmlMakesEachRunOfWhiteSpaceOneSpace)
{
    for (bool condense : {false, true}) {
        SCOPED_TRACE(condense ? "condensed" : "as given");
        auto p = Play(100, 20, Set("multiline", "true") + Set("html", "true") +
                                   Set("condenseWhite", condense ? "true" : "false") +
                                   Set("htmlText", "\"<b>a</b>\\n\\n   b\"") + Trace("text") + Trace("condenseWhite"));
        // trace breaks lines where the field's text has \r.
        EXPECT_EQ(p->Take(), condense ? (Lines{"a b", "true"}) : (Lines{"a\n\n   b", "false"}));
    }
}

// Field t's picture at w x h pixels (the movie's 200 x 100 stretched over them).
std::vector<uint32_t> Picture(flash::Player& p, int w = 200, int h = 100)
{
    MemDC dc(w, h);
    dc.Fill(0xFF808080);
    p.SetViewSize(w, h);
    p.Draw(dc.dc, RECT{0, 0, w, h}, false);
    std::vector<uint32_t> out;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) out.push_back(dc.At(x, y));
    return out;
}

int Differ(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    if (a.size() != b.size()) return -1;
    int n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
}

TEST(FlashFieldProps, AFieldAScriptChangesRedrawsAsAFreshPlayerDrawsIt)
{
    // Each frame changes what field t shows; drawn after each, the field looks as it does to
    // a player of the same movie that reaches that frame without drawing on the way. The
    // measures scripts read follow the change in the same frame.
    EnsureGuiApp();
    const std::string measures = Trace("maxscroll") + Set("text", "\"一\"") + Trace("maxscroll") +
                                 Set("text", u8"\"汉字 text 一\\n第二行\\n三\\n四\\n五\"") + Trace("maxscroll");
    const struct {
        const char* what;
        std::string script;
    } frames[] = {
        {"made",
         "push 40, 120, 10, 10, 1, \"t\", 6, \"_root\"\ngetvariable\npush \"createTextField\"\ncallmethod\npop\n" +
             Set("multiline", "true") + Set("wordWrap", "true") + Set("border", "true") +
             Set("text", u8"\"汉字 text 一\\n第二行\"")},
        {"text", Set("text", u8"\"汉字 text 一\\n第二行\\n三\\n四\\n五\"") + measures},
        {"format", "push 0, \"TextFormat\"\nnewobject\nstoreregister 1\npop\n"
                   "push r:1, \"color\", 13369344\nsetmember\npush r:1, \"size\", 18\nsetmember\n"
                   "push r:1, \"underline\", true\nsetmember\n"
                   "push r:1, 4, 0, 3, \"t\"\ngetvariable\npush \"setTextFormat\"\ncallmethod\npop\n"},
        {"width", Set("_width", "70")},
        {"scroll", Set("scroll", "2")},
        {"html", Set("html", "true") + Set("htmlText", u8"\"<b>粗体字</b> <font color='#0000FF'>蓝色</font> x\"")},
        {"bound", Set("scroll", "1") + u8"push \"v\", \"变量的字\"\nsetvariable\n" + Set("variable", "\"v\"")},
        {"variable", u8"push \"v\", \"再变一次\"\nsetvariable\n"},
        {"password", Set("password", "true")},
        {"scaled", Set("password", "false") + Set("_xscale", "150")},
        {"sideways", Set("wordWrap", "false") + Set("multiline", "false") +
                         Set("text", u8"\"一行很长的字 that runs far past the box\"") + Set("hscroll", "25")},
    };
    swftest::Movie m;
    m.Background(0xFFFFFFFF);
    for (const auto& f : frames) {
        m.Tag(12, ActionAssembler::Assemble(f.script));
        m.ShowFrame();
    }
    m.Tag(12, ActionAssembler::Assemble("stop"));
    m.ShowFrame();
    std::vector<std::string> traces;
    auto movie = swftest::Read(m);
    flash::Player shown(movie, nullptr, [&](const std::string& t) { traces.push_back(t); });
    std::vector<uint32_t> before = Picture(shown);
    for (size_t k = 1; k < std::size(frames); ++k) {
        SCOPED_TRACE(frames[k].what);
        shown.Advance();
        const std::vector<uint32_t> now = Picture(shown);
        flash::Player fresh(movie);
        for (size_t i = 0; i < k; ++i) fresh.Advance();
        EXPECT_EQ(0, Differ(Picture(fresh), now));
        EXPECT_GT(Differ(before, now), 0);
        before = now;
    }
    // The same at a larger view: a pixel of the field's space is smaller, its underline
    // thinner.
    flash::Player fresh(movie);
    for (size_t i = 1; i < std::size(frames); ++i) fresh.Advance();
    const std::vector<uint32_t> larger = Picture(shown, 300, 150);
    EXPECT_EQ(0, Differ(Picture(fresh, 300, 150), larger));
    // maxscroll of five lines in a box of two, of one line, of the five again.
    ASSERT_EQ(traces.size(), 3u);
    EXPECT_EQ(traces[0], traces[2]);
    EXPECT_EQ(traces[1], "1");
    EXPECT_NE(traces[0], "1");
}

TEST(FlashFieldProps, TextWidthsStayWhateverWasMeasuredBefore)
{
    // One text's width in four faces and styles, then in seventy faces more (more than are
    // kept measured), then in the four again: each the same the second time, and faces and
    // styles kept apart, in one text too: its bold and plain runs the same width whichever
    // comes first.
    const struct {
        const char* face;
        bool bold;
    } faces[] = {{"_serif", false}, {"_sans", false}, {"_sans", true}, {u8"黑体", false}};
    auto width = [](const std::string& face, bool bold) {
        return "push 0, \"TextFormat\"\nnewobject\nstoreregister 1\npop\npush r:1, \"font\", \"" + face +
               "\"\nsetmember\npush r:1, \"bold\", " + (bold ? "true" : "false") +
               "\nsetmember\npush r:1, \"size\", 24\nsetmember\n"
               "push r:1, 1, \"t\"\ngetvariable\npush \"setTextFormat\"\ncallmethod\npop\n" +
               Trace("textWidth");
    };
    std::string script = Set("text", u8"\"汉字 Text of several widths 一二\"");
    for (const auto& f : faces) script += width(f.face, f.bold);
    for (int i = 0; i < 70; ++i) script += width(u8"没有的字体" + std::to_string(i), i % 2 == 1);
    for (const auto& f : faces) script += width(f.face, f.bold);
    // Each HTML text over the plain format.
    const std::string plain = "push 0, \"TextFormat\"\nnewobject\nstoreregister 1\npop\npush r:1, \"bold\", false\n"
                              "setmember\npush r:1, 1, \"t\"\ngetvariable\npush \"setTextFormat\"\ncallmethod\npop\n";
    script += Set("html", "true") + plain + Set("htmlText", u8"\"<font face='_sans'><b>Bold 粗体</b> thin 细</font>\"") +
              Trace("textWidth") + plain +
              Set("htmlText", u8"\"<font face='_sans'> thin 细<b>Bold 粗体</b></font>\"") + Trace("textWidth");
    auto p = Play(190, 40, script);
    const Lines traces = p->Take();
    ASSERT_EQ(traces.size(), 80u);
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(traces[i], traces[74 + i]) << faces[i].face << (faces[i].bold ? " bold" : "");
    EXPECT_NE(traces[0], traces[1]);
    EXPECT_NE(traces[1], traces[2]);
    EXPECT_NE(traces[1], traces[3]);
    EXPECT_EQ(traces[78], traces[79]);
}

}  // namespace test_platform_flash_fieldprops
