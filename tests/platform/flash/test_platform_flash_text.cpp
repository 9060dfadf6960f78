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
                  // A range formats the whole field: a field has one format.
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
        {"multiline=1", "a\rb", "a\rb"},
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
                      "push \"_root\"\ngetvariable\npush \"f\"\ngetmember\npush \"text\"\ngetmember\ntrace\n");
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

}  // namespace test_platform_flash_text
