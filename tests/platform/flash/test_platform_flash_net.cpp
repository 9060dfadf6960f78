// Loading from movie scripts, as the player sees it: LoadVars, XML and loadVariables ask
// the player's load handler, and the answers reach the scripts on the next frame in the
// order the loads started. The fetch itself through the control and the transfer layer is
// tested with the Flash object (tests/objects/general/flash).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/flash/swf.h"
#include "platform/flash/swfplayer.h"
#include "platform/text/codepage.h"
#include "tests/platform/flash/avmasm.h"
#include "tests/platform/flash/swfwriter.h"

namespace test_platform_flash_net {

using swftest::ActionAssembler;
using Lines = std::vector<std::string>;

// One call of the load handler as the tests compare it. The url has been turned into GBK to match
// the literals here, while the body keeps the bytes the player gave, so a body with Chinese text
// in it is compared with GbkToUtf8 of the literal.
struct Request {
    int id;
    std::string url;
    bool post;
    std::string body;
};

// The player's callbacks write into traces and requests through a plain pointer to this object, so
// it must stay at one address while the player lives. The player is the last member and so is
// destroyed first, while both vectors still exist.
struct Played {
    Lines traces;
    std::vector<Request> requests;
    std::unique_ptr<flash::Player> player;
};

// A movie whose second frame runs source and stops, played up to it with loads recorded
// (or failing, without a handler).
std::unique_ptr<Played> Play(const std::string& source, bool handler = true)
{
    swftest::Movie m;
    // The first frame is left empty: the script sits in the second, which the single Advance at
    // the end of this function reaches after the load handler has been set.
    m.ShowFrame();
    // The tests write GBK; a movie of version 8 holds UTF-8.
    m.Tag(12, ActionAssembler::Assemble(text::GbkToUtf8(source) + "\nstop"));
    m.ShowFrame();
    auto bytes = m.Bytes();
    std::string error;
    auto movie = flash::ReadMovie(bytes.data(), bytes.size(), &error);
    EXPECT_TRUE(movie) << error;
    auto out = std::make_unique<Played>();
    // EXPECT_TRUE records the failure but does not return, so a movie that cannot be read leaves
    // here with a null player and no traces.
    if (!movie) return out;
    // The callbacks capture the heap object's address, which stays the same when the unique_ptr is
    // returned. A reference to the local variable out would dangle.
    Played* p = out.get();
    out->player = std::make_unique<flash::Player>(movie, nullptr,
                                                  [p](const std::string& t) { p->traces.push_back(text::Utf8ToGbk(t)); });
    if (handler)
        out->player->SetLoadHandler([p](int id, const std::string& url, bool post, const std::string& body) {
            p->requests.push_back({id, text::Utf8ToGbk(url), post, body});
        });
    out->player->Advance();
    return out;
}

// Loaded bytes: GBK text of the test in UTF-8.
std::vector<uint8_t> Bytes(const std::string& gbk)
{
    std::string utf8 = text::GbkToUtf8(gbk);
    return std::vector<uint8_t>(utf8.begin(), utf8.end());
}

// A new object of a class in register r.
std::string New(const std::string& cls, int r, const std::string& args = "", int argc = 0)
{
    // The stack wants the arguments, then their count, then the class name on top. New("XML", 1,
    // "\"<a/>\"", 1) begins with push "<a/>", 1, "XML". Storing to a register leaves the object on
    // the stack, hence the pop. The caller must keep argc in step with args.
    return "push " + (args.empty() ? "" : args + ", ") + std::to_string(argc) + ", \"" + cls + "\"\nnewobject\nstoreregister " +
           std::to_string(r) + "\npop\n";
}

// Traces a chain of members of register r ("firstChild.nodeName").
std::string TraceChain(int r, const std::string& chain)
{
    // The object is pushed once, and each getmember replaces the value on top with its member. For
    // "d._name" the code gets d, then _name of d, and traces what is left.
    std::string out = "push r:" + std::to_string(r) + "\n";
    size_t i = 0;
    // The last name has no dot after it, so dot becomes the length and i ends one past it. For
    // "a.b" i goes 0, 2, 4 and the loop stops, the length being 3.
    while (i <= chain.size()) {
        size_t dot = chain.find('.', i);
        if (dot == std::string::npos) dot = chain.size();
        out += "push \"" + chain.substr(i, dot - i) + "\"\ngetmember\n";
        i = dot + 1;
    }
    return out + "trace\n";
}

std::string CallTrace(int r, const std::string& method, const std::string& args = "", int argc = 0)
{
    // The order is arguments, count, object, method name. Several arguments have to be written
    // last first, as the scripts below do. The trace takes the returned value off the stack.
    return "push " + (args.empty() ? "" : args + ", ") + std::to_string(argc) + ", r:" + std::to_string(r) + ", \"" +
           method + "\"\ncallmethod\ntrace\n";
}

TEST(FlashNet, XmlParsesNavigatesAndPrints)
{
    // The quotes are escaped twice, once for C++ and once for the assembler's own string. The
    // attribute a stands in single quotes and so needs no escape.
    const std::string doc = "<?xml version=\\\"1.0\\\"?><课 名=\\\"物理\\\" a='1 &amp; 2'><章>第一&lt;章&#x41;</章>"
                            "<章 id=\\\"2\\\"/><!-- 注 --><![CDATA[<x>]]></课>";
    auto p = Play(New("XML", 1, "\"" + doc + "\"", 1) + TraceChain(1, "status") + TraceChain(1, "xmlDecl") +
                  TraceChain(1, "firstChild.nodeName") + TraceChain(1, "firstChild.nodeType") +
                  TraceChain(1, "firstChild.attributes.名") + TraceChain(1, "firstChild.attributes.a") +
                  TraceChain(1, "firstChild.childNodes.length") +
                  TraceChain(1, "firstChild.firstChild.firstChild.nodeValue") +
                  TraceChain(1, "firstChild.firstChild.firstChild.nodeType") +
                  TraceChain(1, "firstChild.lastChild.nodeValue") +
                  TraceChain(1, "firstChild.lastChild.previousSibling.attributes.id") +
                  TraceChain(1, "firstChild.firstChild.nextSibling.nextSibling.nodeValue") +
                  TraceChain(1, "firstChild.firstChild.parentNode.nodeName") +
                  TraceChain(1, "firstChild.firstChild.previousSibling") + CallTrace(1, "toString"));
    // The comment makes no node: 课 has three children, the two 章 and the CDATA section, which
    // reads as a text node (type 3). Printing does not give the source back: attributes come out
    // in double quotes, the empty element gets a space before its slash, &#x41; stays the letter
    // A, and the CDATA text is escaped.
    EXPECT_EQ(p->traces, (Lines{"0", "<?xml version=\"1.0\"?>", "课", "1", "物理", "1 & 2", "3", "第一<章A", "3", "<x>", "2",
                                "<x>", "课", "null",
                                "<?xml version=\"1.0\"?><课 名=\"物理\" a=\"1 &amp; 2\"><章>第一&lt;章A</章><章 id=\"2\" />"
                                "&lt;x&gt;</课>"}));
}

TEST(FlashNet, XmlStatusNamesTheFirstFaultAndKeepsWhatCameBefore)
{
    // An end tag that matches no open element gives -10 whether another element is open or none
    // is. An element still open at the end of the text gives -9.
    const std::pair<const char*, const char*> cases[] = {
        {"<a/>", "0"},
        {"<a><b>t</b></a>", "0"},
        {"<![CDATA[x", "-2"},
        {"<?xml ", "-3"},
        {"<!DOCTYPE x", "-4"},
        {"<a><!-- x", "-5"},
        {"<a b=1/>", "-6"},
        {"<a b=\\\"1/>", "-8"},
        {"<a><b>", "-9"},
        {"<a></b>", "-10"},
        {"</a>", "-10"},
    };
    for (auto& [source, status] : cases) {
        auto p = Play(New("XML", 1, std::string("\"") + source + "\"", 1) + TraceChain(1, "status"));
        EXPECT_EQ(p->traces, Lines{status}) << source;
    }
    // What came before the fault stays.
    auto p = Play(New("XML", 1, "\"<a>t</a><b>\"", 1) + TraceChain(1, "firstChild.firstChild.nodeValue"));
    // The text ends with b still open, which is a fault, yet the finished element a can be read
    // from the tree.
    EXPECT_EQ(p->traces, Lines{"t"});
    // Elements nested deeper than 256 end the parse.
    std::string deep;
    // These 300 elements are also never closed, which alone would give -9 as in the table. Getting
    // -6 shows that the depth limit stopped the parse before the end of the text was reached.
    for (int i = 0; i < 300; ++i) deep += "<a>";
    auto d = Play(New("XML", 1, "\"" + deep + "\"", 1) + TraceChain(1, "status"));
    EXPECT_EQ(d->traces, Lines{"-6"});
}

// References in text and in attribute values become their characters where they stand;
// what is no reference stays as written.
TEST(FlashNet, XmlReferencesAreDecodedWhereTheyStand)
{
    // In &#00000065; the eight digits put the ';' 10 bytes after the '&', so it decodes; a ninth
    // digit puts it at 11 and the text stays. Also kept as written are an unknown name, the number
    // zero, a number above the last code point 0x10FFFF, a reference without digits and one
    // without its ';'.
    const std::pair<const char*, const char*> cases[] = {
        {"第&#20013;&#x6587;课", "第中文课"},
        {"&lt;&gt;&amp;&quot;&apos;", "<>&\"'"},
        {"a&&amp;b&", "a&&b&"},
        {"&#65&#x41;", "&#65A"},
        {"&nbsp;&#0;&#x110000;&#;", "&nbsp;&#0;&#x110000;&#;"},
        {"&#00000065;&#000000065;", "A&#000000065;"},  // the ';' at most 10 bytes on
        {"课&amp;&amp;&#35;&#20013;", "课&&#中"},
    };
    for (auto& [source, decoded] : cases) {
        // The same source goes into a single-quoted attribute and into the element's text, so one
        // expected string serves for both. A case may hold no bare quote of either kind, or it
        // would end the attribute or the assembler's string.
        auto p = Play(New("XML", 1, std::string("\"<a v='") + source + "'>" + source + "</a>\"", 1) +
                      TraceChain(1, "firstChild.firstChild.nodeValue") + TraceChain(1, "firstChild.attributes.v"));
        EXPECT_EQ(p->traces, (Lines{decoded, decoded})) << source;
    }
}

TEST(FlashNet, UnloadMovieEmptiesTheClip)
{
    // _root.createEmptyMovieClip("c", 1).createEmptyMovieClip("d", 1); c.unloadMovie();
    auto p = Play("push 1, \"c\", 2, \"_root\"\ngetvariable\npush \"createEmptyMovieClip\"\ncallmethod\n"
                  "storeregister 1\npop\npush 1, \"d\", 2, r:1, \"createEmptyMovieClip\"\ncallmethod\npop\n" +
                  TraceChain(1, "d._name") + "push 0, r:1, \"unloadMovie\"\ncallmethod\npop\n" + TraceChain(1, "d") +
                  TraceChain(1, "_name"));
    // The child d is gone, but the unloaded clip itself remains: the register still reaches it and
    // it keeps its name.
    EXPECT_EQ(p->traces, (Lines{"d", "undefined", "c"}));
}

TEST(FlashNet, IgnoreWhiteDropsTextOfWhiteSpaceOnly)
{
    const std::string parse = "push \"<a>\\n  <b> t </b>\\n</a>\", 1, r:1, \"parseXML\"\ncallmethod\npop\n";
    auto kept = Play(New("XML", 1) + parse + TraceChain(1, "firstChild.childNodes.length"));
    // The three children are the white space before b, b itself and the line break after it.
    EXPECT_EQ(kept->traces, Lines{"3"});
    // The object is made empty and filled by parseXML so that ignoreWhite is already set when the
    // text is parsed. The text " t " holds more than white space, so it stays whole and is not
    // trimmed.
    auto dropped = Play(New("XML", 1) + "push r:1, \"ignoreWhite\", true\nsetmember\n" + parse +
                        TraceChain(1, "firstChild.childNodes.length") + TraceChain(1, "firstChild.firstChild.firstChild.nodeValue"));
    EXPECT_EQ(dropped->traces, (Lines{"1", " t "}));
}

TEST(FlashNet, XmlTreesAreBuiltAndChanged)
{
    // doc (r1) gets 列表 (r2) holding a text (r3); 头 (r0) goes before the text; k is a deep
    // clone of 列表 made before the text is removed.
    const std::string k = "push \"k\"\ngetvariable\n";
    // Arguments are pushed last first, so for insertBefore the text, found as firstChild of 列表,
    // goes under 头. For cloneNode the name k is pushed beneath the call's own values, where
    // setvariable then finds it below the returned node.
    std::string s = New("XML", 1) + "push \"列表\", 1, r:1, \"createElement\"\ncallmethod\nstoreregister 2\npop\n" +
                    "push r:2, 1, r:1, \"appendChild\"\ncallmethod\npop\n" +
                    "push \"b & c\", 1, r:1, \"createTextNode\"\ncallmethod\nstoreregister 3\npop\n" +
                    "push r:3, 1, r:2, \"appendChild\"\ncallmethod\npop\n" +
                    "push \"头\", 1, r:1, \"createElement\"\ncallmethod\nstoreregister 0\npop\n" +
                    "push r:2, \"firstChild\"\ngetmember\npush r:0, 2, r:2, \"insertBefore\"\ncallmethod\npop\n" +
                    "push r:0, \"attributes\"\ngetmember\npush \"n\", 5\nsetmember\n" + CallTrace(1, "toString") +
                    "push \"k\", true, 1, r:2, \"cloneNode\"\ncallmethod\nsetvariable\n" +
                    // The parent cannot go inside its own child.
                    "push r:2, 1, r:0, \"appendChild\"\ncallmethod\npop\n" +
                    "push 0, r:3, \"removeNode\"\ncallmethod\npop\n" + CallTrace(1, "toString") +
                    "push 0\n" + k + "push \"toString\"\ncallmethod\ntrace\n" + k +
                    "push \"parentNode\"\ngetmember\ntrace\n" + CallTrace(2, "hasChildNodes") +
                    TraceChain(0, "nextSibling") +
                    // A node moved to another parent leaves the first.
                    "push r:0, 1\n" + k + "push \"appendChild\"\ncallmethod\npop\n" + CallTrace(1, "toString") +
                    "push 0\n" + k + "push \"toString\"\ncallmethod\ntrace\n";
    auto p = Play(s);
    // The second print still has 头 inside 列表, so the attempt to put 列表 into its own child changed
    // nothing, and only the text is gone. The clone keeps its own text and 头 and has no parent.
    // The last two prints show 头 leaving 列表 empty and standing at the end of the clone.
    EXPECT_EQ(p->traces, (Lines{"<列表><头 n=\"5\" />b &amp; c</列表>", "<列表><头 n=\"5\" /></列表>",
                                "<列表><头 n=\"5\" />b &amp; c</列表>", "null", "true", "null", "<列表 />",
                                "<列表><头 n=\"5\" />b &amp; c<头 n=\"5\" /></列表>"}));
}

TEST(FlashNet, LoadVarsEncodesAndDecodesFormText)
{
    std::string s = New("LoadVars", 1) +
                    "push \"%E5%90%8D%E5%AD%97=%E5%BC%A0%E4%B8%89&n=1+2&empty=&=x&flag\", 1, r:1, \"decode\"\ncallmethod\npop\n" +
                    TraceChain(1, "名字") + TraceChain(1, "n") + TraceChain(1, "empty") + TraceChain(1, "flag") +
                    New("LoadVars", 2) + "push r:2, \"a\", \"x y&z\"\nsetmember\npush r:2, \"名\", \"中\"\nsetmember\n" +
                    "push r:2, \"onLoad\"\nfunction -\nend\nsetmember\n" + CallTrace(2, "toString");
    auto p = Play(s);
    // Decoding turns '+' into a space and gives flag, which has no '=', an empty value rather than
    // undefined. Encoding writes the space as %20, lists the variable set last first and leaves
    // out the onLoad function.
    EXPECT_EQ(p->traces, (Lines{"张三", "1 2", "", "", "%E5%90%8D=%E4%B8%AD&a=x%20y%26z"}));
}

// A LoadVars whose onLoad traces whether it came and a variable; sent by sendAndLoad.
const std::string kLoadVarsScript =
    New("LoadVars", 1) +
    "push r:1, \"onLoad\"\nfunction - ok\npush \"onLoad \", \"ok\"\ngetvariable\nadd2\npush \" \"\nadd2\n"
    "push \"this\"\ngetvariable\npush \"名字\"\ngetmember\nadd2\ntrace\nend\nsetmember\n"
    "push \"数据/名单.txt?班=1\", 1, r:1, \"load\"\ncallmethod\npop\n" +
    New("LoadVars", 2) + "push r:2, \"分数\", 98\nsetmember\n" +
    "push \"POST\", r:1, \"收.php\", 3, r:2, \"sendAndLoad\"\ncallmethod\npop\n" +
    "push \"GET\", r:1, \"收.php\", 3, r:2, \"sendAndLoad\"\ncallmethod\npop\n" + "push \"sent\"\ntrace\n";

TEST(FlashNet, LoadVarsLoadsAndSendsThroughTheHandlerAndHearsOnTheNextFrame)
{
    // Both sendAndLoad calls name r:1 as the target, so its onLoad hears all three answers, though
    // the variables sent are those of r:2.
    auto p = Play(kLoadVarsScript);
    EXPECT_EQ(p->traces, Lines{"sent"});
    ASSERT_EQ(p->requests.size(), 3u);
    EXPECT_EQ(p->requests[0].url, "数据/名单.txt?班=1");
    EXPECT_FALSE(p->requests[0].post);
    EXPECT_EQ(p->requests[1].url, "收.php");
    EXPECT_TRUE(p->requests[1].post);
    EXPECT_EQ(p->requests[1].body, "%E5%88%86%E6%95%B0=98");
    // With GET the variables follow the address after a '?'; with POST the same text is the body
    // and the address stays bare.
    EXPECT_EQ(p->requests[2].url, "收.php?%E5%88%86%E6%95%B0=98");
    EXPECT_FALSE(p->requests[2].post);
    // Answers wait for the next frame; those that ended by then come in the order the loads
    // started.
    const std::string bom = "\xEF\xBB\xBF%E5%90%8D%E5%AD%97=%E6%9D%8E%E5%9B%9B";
    // The second load is answered first. The byte order mark has to be dropped before decoding, or
    // it would become part of the first name and 名字 would keep its earlier value.
    p->player->LoadDone(p->requests[1].id, true, std::vector<uint8_t>(bom.begin(), bom.end()));
    p->player->LoadDone(p->requests[0].id, true, Bytes("名字=张三"));
    p->player->LoadDone(p->requests[2].id, false, {});
    // LoadDone runs no script itself, so nothing has been traced yet although all three loads are
    // answered.
    EXPECT_EQ(p->traces, Lines{"sent"});
    p->player->Advance();
    // The failed load still calls onLoad, with false, and leaves 名字 as the load before it set it.
    EXPECT_EQ(p->traces, (Lines{"sent", "onLoad true 张三", "onLoad true 李四", "onLoad false 李四"}));
    // A load answered twice, or never asked for, is heard once.
    p->player->LoadDone(p->requests[0].id, true, Bytes("名字=王五"));
    p->player->LoadDone(99, true, Bytes("名字=王五"));
    p->player->Advance();
    EXPECT_EQ(p->traces.size(), 4u);
}

TEST(FlashNet, WithoutAHandlerLoadsFailOnTheNextFrame)
{
    auto p = Play(kLoadVarsScript, false);
    EXPECT_EQ(p->traces, Lines{"sent"});
    p->player->Advance();
    // Even with nobody to ask, the failure is not told while the script runs: "sent" comes first.
    // 名字 was never set, so it traces as undefined.
    EXPECT_EQ(p->traces, (Lines{"sent", "onLoad false undefined", "onLoad false undefined", "onLoad false undefined"}));
}

TEST(FlashNet, XmlLoadsAndSendsItsText)
{
    std::string s = New("XML", 1) + "push r:1, \"ignoreWhite\", true\nsetmember\n" +
                    "push r:1, \"onLoad\"\nfunction - ok\npush \"onLoad \", \"ok\"\ngetvariable\nadd2\ntrace\n" +
                    "push \"this\"\ngetvariable\npush \"firstChild\"\ngetmember\npush \"attributes\"\ngetmember\n"
                    "push \"名\"\ngetmember\ntrace\nend\nsetmember\n" +
                    "push \"题库/第一课.xml\", 1, r:1, \"load\"\ncallmethod\npop\n" + New("XML", 2, "\"<答 n=\\\"1\\\"/>\"", 1) +
                    "push r:1, \"回.php\", 2, r:2, \"sendAndLoad\"\ncallmethod\npop\n" + TraceChain(1, "loaded");
    auto p = Play(s);
    // loaded reads false once a load has begun, until its answer arrives.
    EXPECT_EQ(p->traces, Lines{"false"});
    ASSERT_EQ(p->requests.size(), 2u);
    EXPECT_EQ(p->requests[0].url, "题库/第一课.xml");
    EXPECT_TRUE(p->requests[1].post);
    // The body is the document as toString prints it, hence the space before the slash that the
    // source did not have. With no method given, sendAndLoad posts.
    EXPECT_EQ(p->requests[1].body, text::GbkToUtf8("<答 n=\"1\" />"));
    // UTF-16 with its byte order mark becomes the scripts' UTF-8.
    std::string utf16 = "\xFF\xFE";
    // Each unit is written low byte first, to agree with the mark FF FE: '<' becomes 3C 00.
    for (char16_t c : std::u16string(u"<题 名=\"力\">\n</题>")) utf16 += std::string{char(c & 0xFF), char(c >> 8)};
    p->player->LoadDone(p->requests[0].id, true, std::vector<uint8_t>(utf16.begin(), utf16.end()));
    p->player->Advance();
    EXPECT_EQ(p->traces, (Lines{"false", "onLoad true", "力"}));
    p->player->LoadDone(p->requests[1].id, true, Bytes("<题 名=\"热\"/>"));
    p->player->Advance();
    // The second answer replaces the tree of the first, so firstChild is now the new 题 with 热.
    EXPECT_EQ(p->traces, (Lines{"false", "onLoad true", "力", "onLoad true", "热"}));
}

TEST(FlashNet, LoadVariablesSetsTheClipsVariablesAndItsDataEvent)
{
    // loadVariables("数据.txt", "_root", "GET") sends the timeline's variables;
    // loadVariablesNum("数据.txt", 0, "POST") names its clip by level.
    auto p = Play("push \"x\", \"1 2\"\nsetvariable\n"
                  "push \"数据.txt\", \"_root\"\ngeturl2 0xC1\n"
                  "push \"数据.txt\", \"_level0\"\ngeturl2 0x82\n"
                  "push \"onData\"\nfunction -\npush \"data \", \"名\"\ngetvariable\nadd2\ntrace\nend\nsetvariable\n");
    // The script sets onData after starting both loads and still hears the answer, since answers
    // wait for the next frame.
    ASSERT_EQ(p->requests.size(), 2u);
    EXPECT_EQ(p->requests[0].url, "数据.txt?x=1%202");
    EXPECT_FALSE(p->requests[0].post);
    EXPECT_EQ(p->requests[1].url, "数据.txt");
    EXPECT_TRUE(p->requests[1].post);
    EXPECT_EQ(p->requests[1].body, "x=1%202");
    p->player->LoadDone(p->requests[0].id, true, Bytes("%E5%90%8D=%E5%BC%A0%E4%B8%89"));
    p->player->LoadDone(p->requests[1].id, false, {});
    p->player->Advance();
    // The variables are set before onData runs, so it can already read 名. The failed second load
    // does not call onData, which leaves a single line.
    EXPECT_EQ(p->traces, Lines{"data 张三"});
}

}  // namespace test_platform_flash_net
