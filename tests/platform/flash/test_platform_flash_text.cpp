// Text fields from movie scripts: TextFormat read from and set on fields, the Selection
// object, and typing into input fields through the player's key and character input.
// Typing through the Flash control's window messages is tested with the Flash object.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/flash/swf.h"
#include "platform/flash/swfplayer.h"
#include "platform/text/codepage.h"
#include "tests/platform/flash/avmasm.h"
#include "tests/platform/flash/swfwriter.h"
#include "tests/platform/gdi/support.h"

namespace test_platform_flash_text {

using swftest::ActionAssembler;
using Lines = std::vector<std::string>;

struct Played {
    Lines traces;
    std::unique_ptr<flash::Player> player;
};

// A movie of 200 x 100 pixels whose first frame runs setup and stops; its second frame
// runs report (reached with GotoFrame(1)). Sources in GBK, the movie in UTF-8.
std::unique_ptr<Played> Play(const std::string& setup, const std::string& report = "")
{
    EnsureGuiApp();  // typing measures the device text
    swftest::Movie m;
    m.width = 200 * 20, m.height = 100 * 20;
    m.Tag(12, ActionAssembler::Assemble(text::GbkToUtf8(setup) + "\nstop"));
    m.ShowFrame();
    m.Tag(12, ActionAssembler::Assemble(text::GbkToUtf8(report + "\npush 0\npop")));
    m.ShowFrame();
    auto bytes = m.Bytes();
    std::string error;
    auto movie = flash::ReadMovie(bytes.data(), bytes.size(), &error);
    EXPECT_TRUE(movie) << error;
    auto out = std::make_unique<Played>();
    Played* p = out.get();
    out->player = std::make_unique<flash::Player>(movie, nullptr,
                                                  [p](const std::string& t) { p->traces.push_back(text::Utf8ToGbk(t)); });
    out->player->SetViewSize(200, 100);
    return out;
}

// _root.createTextField("f", 1, 10, 10, 100, 20), kept in register 1.
const std::string kField = "push 20, 100, 10, 10, 1, \"f\", 6, \"_root\"\ngetvariable\npush \"createTextField\"\n"
                           "callmethod\nstoreregister 1\npop\n";

std::string SetMember(const std::string& name, const std::string& value)
{
    return "push r:1, \"" + name + "\", " + value + "\nsetmember\n";
}

std::string TraceMember(int r, const std::string& chain)
{
    std::string out = "push r:" + std::to_string(r) + "\n";
    size_t i = 0;
    while (i <= chain.size()) {
        size_t dot = chain.find('.', i);
        if (dot == std::string::npos) dot = chain.size();
        out += "push \"" + chain.substr(i, dot - i) + "\"\ngetmember\n";
        i = dot + 1;
    }
    return out + "trace\n";
}

// Traces the text on the stack with each carriage return written as a backslash and "r"
// (trace itself breaks the line there).
const std::string kTraceBreaks = "push \"\\\\r\"\nstackswap\npush \"\\r\"\nstackswap\npush 1\nstackswap\n"
                                 "push \"split\"\ncallmethod\npush 1\nstackswap\npush \"join\"\ncallmethod\ntrace\n";

// Types GBK text, one UTF-16 unit a character.
void Type(flash::Player& p, const std::string& gbk)
{
    for (char16_t c : text::GbkToUtf16(gbk)) p.Char(c);
}

TEST(FlashTextInput, TextFormatIsReadFromAndSetOnFields)
{
    const std::string format = "push 0, r:1, \"getTextFormat\"\ncallmethod\nstoreregister 2\npop\n";
    const std::string all = "font.size.color.bold.italic.underline.align.leftMargin.rightMargin.indent.leading";
    auto traceAll = [&] {
        std::string out = format;
        size_t i = 0;
        while (i <= all.size()) {
            size_t dot = all.find('.', i);
            if (dot == std::string::npos) dot = all.size();
            out += TraceMember(2, all.substr(i, dot - i));
            i = dot + 1;
        }
        return out;
    };
    // new TextFormat("黑体", 20, 0xFF0000, true) with align, margins, indent and leading set.
    const std::string set = "push true, 16711680, 20, \"黑体\", 4, \"TextFormat\"\nnewobject\nstoreregister 3\npop\n"
                            "push r:3, \"align\", \"center\"\nsetmember\npush r:3, \"leftMargin\", 4\nsetmember\n"
                            "push r:3, \"indent\", -2\nsetmember\npush r:3, \"leading\", 3\nsetmember\n"
                            "push r:3, 1, r:1, \"setTextFormat\"\ncallmethod\npop\n";
    auto p = Play(kField + traceAll() + set + traceAll() + TraceMember(3, "italic") + TraceMember(3, "url"));
    EXPECT_EQ(p->traces, (Lines{"Times New Roman", "12", "0", "false", "false", "false", "left", "0", "0", "0", "0",
                                "黑体", "20", "16711680", "true", "false", "false", "center", "4", "0", "-2", "3",
                                "null", "null"}));
}

TEST(FlashTextInput, NewTextFormatWaitsForTheNextText)
{
    const std::string size = "push 0, r:1, \"getTextFormat\"\ncallmethod\npush \"size\"\ngetmember\ntrace\n";
    auto p = Play(kField + "push 30, 0, \"TextFormat\"\nnewobject\nstoreregister 2\npop\n"
                           "push r:2, \"size\", 30\nsetmember\n" +
                  "push r:2, 1, r:1, \"setNewTextFormat\"\ncallmethod\npop\n" + size + SetMember("text", "\"新\"") + size +
                  // A range past the end formats what the field has.
                  "push r:2, \"size\", 8\nsetmember\npush r:2, 1, 0, 3, r:1, \"setTextFormat\"\ncallmethod\npop\n" + size);
    EXPECT_EQ(p->traces, (Lines{"12", "30", "8"}));
}

TEST(FlashTextInput, SelectionFocusesFieldsAndTypingEditsThem)
{
    // An input field bound to 名字 that traces its text when it changes and its focus.
    const std::string setup =
        kField + SetMember("type", "\"input\"") + SetMember("variable", "\"名字\"") +
        "push r:1, \"onChanged\"\nfunction -\npush \"changed \", \"this\"\ngetvariable\npush \"text\"\ngetmember\n"
        "add2\ntrace\nend\nsetmember\n" +
        "push r:1, \"onSetFocus\"\nfunction - old\npush \"focus from \", \"old\"\ngetvariable\nadd2\ntrace\nend\nsetmember\n" +
        "push 0, \"Selection\"\ngetvariable\npush \"getFocus\"\ncallmethod\ntrace\n"
        "push r:1, 1, \"Selection\"\ngetvariable\npush \"setFocus\"\ncallmethod\ntrace\n"
        "push 0, \"Selection\"\ngetvariable\npush \"getFocus\"\ncallmethod\ntrace\n";
    const std::string report = "push \"名字\"\ngetvariable\ntrace\n"
                               "push 0, \"Selection\"\ngetvariable\npush \"getBeginIndex\"\ncallmethod\ntrace\n"
                               "push 0, \"Selection\"\ngetvariable\npush \"getEndIndex\"\ncallmethod\ntrace\n"
                               "push 0, \"Selection\"\ngetvariable\npush \"getCaretIndex\"\ncallmethod\ntrace\n"
                               "push 2, 1, 2, \"Selection\"\ngetvariable\npush \"setSelection\"\ncallmethod\npop\n"
                               "push 0, \"Selection\"\ngetvariable\npush \"getBeginIndex\"\ncallmethod\ntrace\n";
    auto p = Play(setup, report);
    EXPECT_EQ(p->traces, (Lines{"null", "focus from null", "true", "_level0.f"}));
    p->traces.clear();
    flash::Player& player = *p->player;
    Type(player, "a中");
    EXPECT_TRUE(player.KeyDown(37, 0));  // Left
    Type(player, "b");
    player.KeyDown(39, 0);  // Right, to the end
    player.KeyDown(8, 8);   // Backspace
    Type(player, "文");
    player.KeyDown(36, 0);  // Home
    player.KeyDown(46, 0);  // Delete
    EXPECT_FALSE(player.Char(u'\r'));  // one line only
    EXPECT_EQ(p->traces, (Lines{"changed a", "changed a中", "changed ab中", "changed ab", "changed ab文", "changed b文"}));
    p->traces.clear();
    player.GotoFrame(1);
    EXPECT_EQ(p->traces, (Lines{"b文", "0", "0", "0", "1"}));
}

TEST(FlashTextInput, RestrictMaxCharsAndLinesLimitWhatIsTyped)
{
    const struct {
        const char* props;  // set on the field
        const char* typed;
        const char* text;
    } cases[] = {
        {"", "a1 中", "a1 中"},
        {"restrict=0-9", "a1b2中", "12"},
        {"restrict=^a-c", "abcd中", "d中"},
        {"restrict=a-z^x", "axz9", "az"},
        {"restrict=\\\\-", "a-b", "-"},
        {"restrict=", "a1", ""},
        {"restrict=\\u4e00-\\u9fa5", "a中文1", "中文"},
        {"maxChars=3", "12345", "123"},
        {"multiline=1", "a\rb", "a\\rb"},
        {"password=1", "密码", "密码"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.props) + " / " + c.typed);
        std::string props = c.props, set;
        if (!props.empty()) {
            size_t eq = props.find('=');
            std::string name = props.substr(0, eq), value = props.substr(eq + 1);
            if (value.compare(0, 2, "\\u") == 0) value = text::Utf8ToGbk(u8"\u4e00-\u9fa5");
            bool flag = name == "multiline" || name == "password";
            set = SetMember(name, flag ? "true" : name == "maxChars" ? value : "\"" + value + "\"");
        }
        auto p = Play(kField + SetMember("type", "\"input\"") + set +
                          "push r:1, 1, \"Selection\"\ngetvariable\npush \"setFocus\"\ncallmethod\npop\n",
                      "push \"_root\"\ngetvariable\npush \"f\"\ngetmember\npush \"text\"\ngetmember\n" + kTraceBreaks);
        Type(*p->player, c.typed);
        p->player->GotoFrame(1);
        EXPECT_EQ(p->traces, Lines{c.text});
    }
}

TEST(FlashTextInput, AClickFocusesAnInputFieldAndOnlyThat)
{
    // Two fields: an input one at (10, 10) and a dynamic one at (10, 50); the view is the
    // stage, one pixel a pixel.
    const std::string second = "push 20, 100, 50, 10, 2, \"g\", 6, \"_root\"\ngetvariable\npush \"createTextField\"\n"
                               "callmethod\npop\n";
    auto p = Play(kField + SetMember("type", "\"input\"") + second,
                  "push 0, \"Selection\"\ngetvariable\npush \"getFocus\"\ncallmethod\ntrace\n"
                  "push \"_root\"\ngetvariable\npush \"f\"\ngetmember\npush \"text\"\ngetmember\ntrace\n");
    flash::Player& player = *p->player;
    EXPECT_FALSE(player.Char(u'x'));  // nothing has the focus
    player.MouseDown(15, 55);         // the dynamic field takes no typing
    player.MouseUp(15, 55);
    EXPECT_FALSE(player.Char(u'x'));
    player.MouseDown(50, 20);
    player.MouseUp(50, 20);
    Type(player, "输入");
    player.GotoFrame(1);
    EXPECT_EQ(p->traces, (Lines{"_level0.f", "输入"}));
    player.MouseDown(150, 90);  // outside every field: the focus goes
    EXPECT_FALSE(player.Char(u'x'));
}

// getTextFormat(args).member traced; args as the script passes them ("1, 3").
std::string TraceFormat(const std::string& args, const std::string& member)
{
    std::string pushed;  // the arguments last to first, then their count
    int count = 0;
    for (size_t i = 0; i <= args.size() && !args.empty(); ++count) {
        size_t comma = args.find(',', i);
        if (comma == std::string::npos) comma = args.size();
        std::string arg = args.substr(i, comma - i);
        arg.erase(0, arg.find_first_not_of(' '));
        pushed = arg + (pushed.empty() ? "" : ", " + pushed);
        i = comma + 1;
    }
    return "push " + (pushed.empty() ? "" : pushed + ", ") + std::to_string(count) +
           ", r:1, \"getTextFormat\"\ncallmethod\npush \"" + member + "\"\ngetmember\ntrace\n";
}

// new TextFormat() in register r with member set to value.
std::string NewFormat(int r, const std::string& member, const std::string& value)
{
    return "push 0, \"TextFormat\"\nnewobject\nstoreregister " + std::to_string(r) + "\npop\npush r:" +
           std::to_string(r) + ", \"" + member + "\", " + value + "\nsetmember\n";
}

const std::string kFont = "<FONT FACE=\"Times New Roman\" SIZE=\"12\" COLOR=\"#000000\" LETTERSPACING=\"0\" KERNING=\"0\">";

TEST(FlashTextInput, TextFormatRangesFormatOnlyTheirCharacters)
{
    // 二三 bold with setTextFormat(1, 3, f), 四 blue with setTextFormat(3, f).
    const std::string setup = kField + SetMember("text", "\"一二三四\"") + NewFormat(2, "bold", "true") +
                              "push r:2, 3, 1, 3, r:1, \"setTextFormat\"\ncallmethod\npop\n" +
                              NewFormat(3, "color", "255") + "push r:3, 3, 2, r:1, \"setTextFormat\"\ncallmethod\npop\n";
    const struct {
        const char* args;
        const char* member;
        const char* want;
    } cases[] = {
        {"", "bold", "null"},     {"0", "bold", "false"},  {"1, 3", "bold", "true"}, {"2", "bold", "true"},
        {"0, 4", "size", "12"},   {"3", "color", "255"},   {"0, 4", "color", "null"}, {"1, 3", "color", "0"},
        {"3, 9", "bold", "false"}, {"0, 2", "font", "Times New Roman"},
    };
    std::string report;
    Lines want;
    for (const auto& c : cases) report += TraceFormat(c.args, c.member), want.push_back(c.want);
    report += TraceMember(1, "htmlText") + SetMember("html", "true") + TraceMember(1, "htmlText") + TraceMember(1, "text");
    want.push_back("一二三四");
    want.push_back("<P ALIGN=\"LEFT\">" + kFont + "一<B>二三</B></FONT>" +
                   "<FONT FACE=\"Times New Roman\" SIZE=\"12\" COLOR=\"#0000FF\" LETTERSPACING=\"0\" KERNING=\"0\">四"
                   "</FONT></P>");
    want.push_back("一二三四");
    auto p = Play(setup + report);
    EXPECT_EQ(p->traces, want);
}

TEST(FlashTextInput, ParagraphFormatsTakeWholeParagraphs)
{
    // align right on the 二 of the second paragraph; a left margin on the first paragraph's
    // break and 二: the first two paragraphs.
    const std::string setup = kField + SetMember("multiline", "true") + SetMember("text", "\"一\r二三\r四\"") +
                              NewFormat(2, "align", "\"right\"") +
                              "push r:2, 2, 2, r:1, \"setTextFormat\"\ncallmethod\npop\n" +
                              NewFormat(3, "leftMargin", "6") +
                              "push r:3, 3, 1, 3, r:1, \"setTextFormat\"\ncallmethod\npop\n";
    auto p = Play(setup + TraceFormat("0", "align") + TraceFormat("2, 4", "align") + TraceFormat("5", "align") +
                  TraceFormat("0, 6", "align") + TraceFormat("0", "leftMargin") + TraceFormat("3", "leftMargin") +
                  TraceFormat("5", "leftMargin"));
    EXPECT_EQ(p->traces, (Lines{"left", "right", "left", "null", "6", "6", "0"}));
}

TEST(FlashTextInput, HtmlTextIsReadIntoRunsAndWrittenBack)
{
    const struct {
        const char* html;  // set, with single quotes
        const char* text;  // the field's text after
        const char* written;  // htmlText after; "F" stands for the field's own FONT tag
    } cases[] = {
        {"<p align='center'><font face='黑体' size='20' color='#ff0000'>红<b>粗</b></font></p><p>二</p>", "红粗\\r二",
         "<P ALIGN=\"CENTER\"><FONT FACE=\"黑体\" SIZE=\"20\" COLOR=\"#FF0000\" LETTERSPACING=\"0\" KERNING=\"0\">"
         "红<B>粗</B></FONT></P><P ALIGN=\"LEFT\">F二</FONT></P>"},
        {"<textformat leftmargin='4' leading='2'><p>A</p></textformat>", "A",
         "<TEXTFORMAT LEFTMARGIN=\"4\" LEADING=\"2\"><P ALIGN=\"LEFT\">FA</FONT></P></TEXTFORMAT>"},
        {"<i><u>斜</u></i>&lt;&amp;", "斜<&", "<P ALIGN=\"LEFT\">F<I><U>斜</U></I>&lt;&amp;</FONT></P>"},
        {"", "", "<P ALIGN=\"LEFT\">F</FONT></P>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.html);
        auto p = Play(kField + SetMember("html", "true") + SetMember("htmlText", std::string("\"") + c.html + "\"") +
                      "push r:1, \"text\"\ngetmember\n" + kTraceBreaks + TraceMember(1, "htmlText"));
        std::string written = c.written;
        for (size_t at; (at = written.find(">F")) != std::string::npos;) written.replace(at + 1, 1, kFont);
        EXPECT_EQ(p->traces, (Lines{c.text, written}));
    }
    // The runs read: 粗 bold, 红 in 黑体 at 20 pixels in red, centred; 二 in the field's format.
    auto p = Play(kField + SetMember("html", "true") + SetMember("htmlText", std::string("\"") + cases[0].html + "\"") +
                  TraceFormat("1", "bold") + TraceFormat("0", "bold") + TraceFormat("0", "font") +
                  TraceFormat("0", "size") + TraceFormat("0", "color") + TraceFormat("0", "align") +
                  TraceFormat("3", "align") + TraceFormat("3", "font") + TraceFormat("", "size"));
    EXPECT_EQ(p->traces,
              (Lines{"true", "false", "黑体", "20", "16711680", "center", "left", "Times New Roman", "null"}));
}

TEST(FlashTextInput, TypingTakesTheNewTextFormat)
{
    // 甲乙 plain; the caret at the end; new text bold.
    const std::string setup = kField + SetMember("type", "\"input\"") + SetMember("text", "\"甲乙\"") +
                              NewFormat(2, "bold", "true") +
                              "push r:2, 1, r:1, \"setNewTextFormat\"\ncallmethod\npop\n"
                              "push r:1, 1, \"Selection\"\ngetvariable\npush \"setFocus\"\ncallmethod\npop\n"
                              "push 2, 2, 2, \"Selection\"\ngetvariable\npush \"setSelection\"\ncallmethod\npop\n";
    const std::string report = "push \"f\"\ngetvariable\nstoreregister 1\npop\n" + TraceMember(1, "text") +
                               TraceFormat("0, 2", "bold") + TraceFormat("2, 4", "bold") +
                               TraceFormat("", "bold") + TraceFormat("", "size");
    auto p = Play(setup, report);
    Type(*p->player, "丙丁");
    p->player->KeyDown(36, 0);  // Home: the caret before 甲, where the text is plain
    p->player->KeyDown(46, 0);  // Delete
    p->player->GotoFrame(1);
    EXPECT_EQ(p->traces, (Lines{"乙丙丁", "null", "true", "null", "12"}));
}

TEST(FlashTextInput, BoundFieldsKeepTheirFormatsFromFrameToFrame)
{
    // A field bound to 内容 with a bold range, and an HTML one bound to 网页: a frame later
    // the variables hold the text and the HTML, and the formats are still there.
    const std::string setup = kField + SetMember("variable", "\"内容\"") + SetMember("text", "\"甲乙\"") +
                              NewFormat(2, "bold", "true") +
                              "push r:2, 1, 2, r:1, \"setTextFormat\"\ncallmethod\npop\n"
                              "push 20, 100, 40, 10, 2, \"g\", 6, \"_root\"\ngetvariable\npush \"createTextField\"\n"
                              "callmethod\nstoreregister 3\npop\npush r:3, \"html\", true\nsetmember\n"
                              "push r:3, \"variable\", \"网页\"\nsetmember\npush r:3, \"htmlText\", \"<b>丙</b>\"\nsetmember\n";
    const std::string report = "push \"f\"\ngetvariable\nstoreregister 1\npop\npush \"内容\"\ngetvariable\ntrace\n" +
                               TraceFormat("1", "bold") + "push \"网页\"\ngetvariable\ntrace\n" +
                               "push \"g\"\ngetvariable\nstoreregister 1\npop\n" + TraceFormat("0", "bold");
    auto p = Play(setup, report);
    p->player->Advance();
    p->player->GotoFrame(1);
    EXPECT_EQ(p->traces, (Lines{"甲乙", "true", "<b>丙</b>", "true"}));
}

}  // namespace test_platform_flash_text
