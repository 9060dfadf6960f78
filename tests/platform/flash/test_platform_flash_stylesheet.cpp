// TextField.StyleSheet: CSS read by parseCSS and kept by selector, its styles as TextFormat
// gives them, and an HTML field that applies them by tag name and class: colour, size,
// weight, alignment and margins, elements made paragraphs of their own or hidden.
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
#include "tests/platform/gdi/support.h"

namespace test_platform_flash_stylesheet {

using Lines = std::vector<std::string>;

// A player of a movie whose frame script (GBK here, UTF-8 in the movie) has run, its traces
// gathered.
struct Played {
    Lines traces;
    std::unique_ptr<flash::Player> player;
};

std::unique_ptr<Played> Play(const std::string& gbk, int version = 8)
{
    EnsureGuiApp();
    swftest::Movie m;
    m.version = version;
    m.Tag(12, swftest::ActionAssembler::Assemble(text::GbkToUtf8(gbk)));
    m.ShowFrame();
    auto bytes = m.Bytes();
    std::string error;
    auto movie = flash::ReadMovie(bytes.data(), bytes.size(), &error);
    EXPECT_TRUE(movie) << error;
    auto p = std::make_unique<Played>();
    Played* raw = p.get();
    p->player = std::make_unique<flash::Player>(movie, nullptr,
                                                [raw](const std::string& t) { raw->traces.push_back(text::Utf8ToGbk(t)); });
    return p;
}

Lines Traces(const std::string& gbk, int version = 8) { return Play(gbk, version)->traces; }

const std::string kNewSheet = "push \"css\", 0, \"TextField\"\ngetvariable\npush \"StyleSheet\"\nnewmethod\nsetvariable\n";

// css.method(args...), its result left on the stack; args as push operands, in order.
std::string Sheet(const std::string& method, const std::vector<std::string>& args = {})
{
    std::string push;
    for (auto it = args.rbegin(); it != args.rend(); ++it) push += *it + ", ";
    return "push " + push + std::to_string(args.size()) + ", \"css\"\ngetvariable\npush \"" + method + "\"\ncallmethod\n";
}

std::string Member(const std::string& name) { return "push \"" + name + "\"\ngetmember\n"; }

// The field f, made on the main timeline, HTML.
const std::string kField = "push 100, 300, 0, 0, 5, \"f\", 6, \"_root\"\ngetvariable\npush \"createTextField\"\ncallmethod\npop\n"
                           "push \"f\"\ngetvariable\npush \"html\", true\nsetmember\n"
                           "push \"f\"\ngetvariable\npush \"multiline\", true\nsetmember\n";

std::string SetField(const std::string& name, const std::string& value)
{
    return "push \"f\"\ngetvariable\npush \"" + name + "\", " + value + "\nsetmember\n";
}

// A part of the format of the field's character at an index, traced.
std::string FormatAt(int index, const std::string& part)
{
    return "push " + std::to_string(index) + ", 1, \"f\"\ngetvariable\npush \"getTextFormat\"\ncallmethod\n" + Member(part) +
           "trace\n";
}

const std::string kCss = "\"p { color: #FF0000; font-size: 20px; margin-left: 8px } /* 注 */ "
                         ".note, H1 { font-weight: bold; text-align: center; } .hide { display: none } "
                         "em { font-style: italic; display: inline } h1 { display: block }\"";

TEST(FlashStyleSheet, ParsedStylesAreKeptBySelectorAndGiveTheirFormats)
{
    const std::string transform = "push \"p\", 1, \"css\"\ngetvariable\npush \"getStyle\"\ncallmethod\n"
                                  "push 1, \"css\"\ngetvariable\npush \"transform\"\ncallmethod\nstoreregister 1\npop\n";
    const std::string setEm = "push \"s\", 0, \"Object\"\nnewobject\nsetvariable\n"
                              "push \"s\"\ngetvariable\npush \"color\", \"#00FF00\"\nsetmember\n"
                              "push \"s\"\ngetvariable\npush \"EM\", 2, \"css\"\ngetvariable\npush \"setStyle\"\ncallmethod\npop\n"
                              "push \"s\"\ngetvariable\npush \"color\", \"#0000FF\"\nsetmember\n";
    EXPECT_EQ(Traces(kNewSheet + Sheet("parseCSS", {kCss}) + "trace\n" + Sheet("getStyleNames") + Member("length") +
                     "trace\n" + Sheet("getStyle", {"\"P\""}) + Member("color") + "trace\n" +
                     Sheet("getStyle", {"\".note\""}) + Member("textAlign") + "trace\n" + transform + "push r:1\n" +
                     Member("color") + "trace\npush r:1\n" + Member("size") + "trace\npush r:1\n" + Member("leftMargin") +
                     "trace\npush r:1\n" + Member("bold") + "trace\n" + setEm + Sheet("getStyle", {"\"em\""}) +
                     Member("color") + "trace\n" + Sheet("setStyle", {"\"em\"", "null"}) + "pop\n" +
                     Sheet("getStyle", {"\"em\""}) + "trace\n" + Sheet("parseCSS", {"\"p { color: red\""}) + "trace\n"),
              (Lines{"true", "5", "#FF0000", "center", "16711680", "20", "8", "null", "#00FF00", "null", "false"}));
    // A class of version 7 on.
    const std::string kind = "push \"TextField\"\ngetvariable\npush \"StyleSheet\"\ngetmember\ntypeof\ntrace\n";
    EXPECT_EQ(Traces(kind, 6), Lines{"undefined"});
    EXPECT_EQ(Traces(kind, 7), Lines{"function"});
}

TEST(FlashStyleSheet, AnHtmlFieldAppliesTheRulesOfItsTagsAndClasses)
{
    const std::string html = "\"<p class='note'>AB</p><span class='hide'>X<b>Y</b></span>cd<em>e</em><h1>T</h1>z\"";
    const std::string sheet = kNewSheet + Sheet("parseCSS", {kCss}) + "pop\n" + kField;
    const std::string setSheet = "push \"f\"\ngetvariable\npush \"styleSheet\", \"css\"\ngetvariable\nsetmember\n";
    const std::string checks = "push \"f\"\ngetvariable\n" + Member("text") + "trace\n" + FormatAt(0, "color") +
                               FormatAt(0, "bold") + FormatAt(0, "align") + FormatAt(0, "size") + FormatAt(0, "leftMargin") +
                               FormatAt(3, "bold") + FormatAt(3, "color") + FormatAt(5, "italic") + FormatAt(7, "bold") +
                               FormatAt(7, "align") + FormatAt(9, "align") + FormatAt(9, "bold");
    const Lines want{"AB\ncde\nT\nz", "16711680", "true", "center", "20", "8", "false", "0", "true", "true",
                     "center", "left", "false"};
    // The sheet set before the text and after it.
    EXPECT_EQ(Traces(sheet + setSheet + SetField("htmlText", html) + checks), want);
    EXPECT_EQ(Traces(sheet + SetField("htmlText", html) + setSheet + checks), want);
    // Without a sheet the same HTML keeps the field's format and shows what was hidden.
    EXPECT_EQ(Traces(sheet + SetField("htmlText", html) + "push \"f\"\ngetvariable\n" + Member("text") + "trace\n" +
                     FormatAt(0, "color")),
              (Lines{"AB\nXYcdeTz", "0"}));
}

TEST(FlashStyleSheet, AFieldWithASheetTakesNoTyping)
{
    const std::string input = kNewSheet + kField + SetField("type", "\"input\"") +
                              "push \"f\"\ngetvariable\npush 1, \"Selection\"\ngetvariable\npush \"setFocus\"\ncallmethod\npop\n";
    const std::string setSheet = "push \"f\"\ngetvariable\npush \"styleSheet\", \"css\"\ngetvariable\nsetmember\n";
    EXPECT_TRUE(Play(input)->player->Char(u'x'));
    EXPECT_FALSE(Play(input + setSheet)->player->Char(u'x'));
}

// A megabyte of comments, read in one pass: the rule between them is kept, the style read back.
TEST(FlashStyleSheet, ASheetOfManyCommentsIsReadInOnePass)
{
    std::string grow = "push \"c\", \"/**/\"\nsetvariable\n";
    for (int i = 0; i < 18; ++i) grow += "push \"c\", \"c\"\ngetvariable\npush \"c\"\ngetvariable\nadd2\nsetvariable\n";
    const std::string css = "push \"c\"\ngetvariable\npush \"标题 { color: #FF0000 }\"\nadd2\npush \"c\"\ngetvariable\nadd2\n";
    EXPECT_EQ(Traces(grow + kNewSheet + css + "push 1, \"css\"\ngetvariable\npush \"parseCSS\"\ncallmethod\ntrace\n" +
                     Sheet("getStyle", {"\"标题\""}) + Member("color") + "trace\n" + Sheet("getStyleNames") +
                     Member("length") + "trace\n"),
              (Lines{"true", "#FF0000", "1"}));
}

// Each selector of a rule gets each declaration: 64 selectors of 512 declarations cost a
// step for each of the 32,768 members set. A selector named twice is set once, where it
// was named first.
TEST(FlashStyleSheet, ParsingPaysForEachMemberItSets)
{
    auto sheet = [](int selectors, int declarations) {
        std::string css;
        for (int i = 0; i < selectors; ++i) css += (i ? "," : "") + std::string("s") + std::to_string(i);
        css += "{";
        for (int i = 0; i < declarations; ++i) css += "d" + std::to_string(i) + ":1;";
        return kNewSheet + "push \"" + css + "}\", 1, \"css\"\ngetvariable\npush \"parseCSS\"\ncallmethod\npop\n";
    };
    const long idle = swftest::IdleTurns();
    const long parsed = swftest::TurnsLeft("", sheet(64, 512));
    ASSERT_GT(parsed, 0);
    EXPECT_GE((idle - parsed) * swftest::kStepsPerTurn, 64 * 512 * 9 / 10);
    EXPECT_EQ(Traces(kNewSheet + "push \"a, b, a { c: 1 }\", 1, \"css\"\ngetvariable\npush \"parseCSS\"\ncallmethod\npop\n" +
                     Sheet("getStyleNames") + "storeregister 1\npop\npush \",\", 1, r:1, \"join\"\ncallmethod\ntrace\n"),
              Lines{"b,a"});
}

}  // namespace test_platform_flash_stylesheet
