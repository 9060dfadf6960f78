// What a movie asks of the player around it, played by the real player: the version
// strings, System's members and its code page flag, shared objects kept on disk per origin
// (a new player of the same movie reads what the last one wrote), Accessibility, the context
// menu classes and printing, which does nothing here.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/flash/avm_vm.h"
#include "platform/flash/swf.h"
#include "platform/flash/swfplayer.h"
#include "platform/text/codepage.h"
#include "tests/platform/flash/avmasm.h"
#include "tests/platform/flash/stage.h"
#include "tests/platform/flash/swfwriter.h"

namespace test_platform_flash_system {

namespace fs = std::filesystem;
using swftest::ActionAssembler;
using Lines = std::vector<std::string>;

struct Played {
    Lines traces;  // GBK
    Lines urls;
    std::vector<int> loads;
    std::unique_ptr<flash::Player> player;
};

// A movie of one frame running source (GBK; UTF-8 in the movie from version 6 on), read
// from address (GBK), played.
std::unique_ptr<Played> Play(const std::string& source, int version = 8, const std::string& address = "")
{
    swftest::Movie m;
    m.version = version;
    m.Tag(12, ActionAssembler::Assemble((version >= 6 ? text::GbkToUtf8(source) : source) + "\nstop"));
    m.ShowFrame();
    auto bytes = m.Bytes();
    std::string error;
    auto movie = flash::ReadMovie(bytes.data(), bytes.size(), &error);
    EXPECT_TRUE(movie) << error;
    auto out = std::make_unique<Played>();
    if (!movie) return out;
    movie->address = text::GbkToUtf8(address);
    Played* p = out.get();
    const bool utf8 = version >= 6;
    out->player = std::make_unique<flash::Player>(
        movie, [p](const std::string& url, const std::string&) { p->urls.push_back(url); },
        [p, utf8](const std::string& t) { p->traces.push_back(utf8 ? text::Utf8ToGbk(t) : t); });
    out->player->SetLoadHandler([p](int id, const std::string&, bool, const std::string&) { p->loads.push_back(id); });
    return out;
}

Lines Traces(const std::string& source, int version = 8, const std::string& address = "")
{
    return Play(source, version, address)->traces;
}

// A value by a dotted chain from a variable ("System.capabilities.version") or a register
// ("r:1.data.n").
std::string Get(const std::string& chain)
{
    size_t dot = chain.find('.');
    std::string first = chain.substr(0, dot);
    std::string out = first.compare(0, 2, "r:") == 0 ? "push " + first + "\n" : "push \"" + first + "\"\ngetvariable\n";
    while (dot != std::string::npos) {
        size_t next = chain.find('.', dot + 1);
        out += "push \"" + chain.substr(dot + 1, next == std::string::npos ? std::string::npos : next - dot - 1) +
               "\"\ngetmember\n";
        dot = next;
    }
    return out;
}

std::string Trace(const std::string& chain)
{
    return Get(chain) + "trace\n";
}

// A method called on what chain names, with arguments (as pushed, the last first), its
// result left on the stack.
std::string Call(const std::string& chain, const std::string& method, const std::string& args = "", int argc = 0)
{
    return (args.empty() ? "" : "push " + args + "\n") + "push " + std::to_string(argc) + "\n" + Get(chain) +
           "push \"" + method + "\"\ncallmethod\n";
}

std::string Store(int r)
{
    return "storeregister " + std::to_string(r) + "\npop\n";
}

// SharedObject.getLocal(name[, localPath]) into register r.
std::string GetLocal(int r, const std::string& name, const std::string& localPath = "")
{
    auto quoted = [](const std::string& s) {
        std::string out = "\"";
        for (char c : s) out += c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
        return out + "\"";
    };
    return (localPath.empty() ? Call("SharedObject", "getLocal", quoted(name), 1)
                              : Call("SharedObject", "getLocal", quoted(localPath) + ", " + quoted(name), 2)) +
           Store(r);
}

const char kMovie[] = "/home/学生/课件/物理.swf";

// The settings store (and the shared objects beside it) in a folder of the test's own.
class FlashSystem : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/flash-system-XXXXXX";
        ASSERT_TRUE(mkdtemp(pattern));
        dir_ = pattern;
        if (const char* old = getenv("ZV_REGISTRY")) old_ = old, hadOld_ = true;
        setenv("ZV_REGISTRY", (dir_ / "registry").c_str(), 1);
    }
    void TearDown() override
    {
        if (hadOld_)
            setenv("ZV_REGISTRY", old_.c_str(), 1);
        else
            unsetenv("ZV_REGISTRY");
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // The files under the test's folder, relative to it, in UTF-8.
    std::vector<std::string> Files() const
    {
        std::vector<std::string> out;
        for (auto& e : fs::recursive_directory_iterator(dir_))
            if (e.is_regular_file()) out.push_back(fs::relative(e.path(), dir_).string());
        std::sort(out.begin(), out.end());
        return out;
    }
    fs::path dir_;
    std::string old_;
    bool hadOld_ = false;
};

TEST(FlashSystemScript, VersionStringsAgreeWithTheCapabilities)
{
    EXPECT_EQ(Traces(Trace("$version") + "push 0, \"getVersion\"\ncallfunction\ntrace\n" + Trace("System.capabilities.version") +
                     Trace("_root.$version")),
              (Lines{"WIN 8,0,22,0", "WIN 8,0,22,0", "WIN 8,0,22,0", "WIN 8,0,22,0"}));
    // Movies of version 4 read it as a variable of the main timeline.
    EXPECT_EQ(Traces("push \"/:$version\"\ngetvariable\ntrace", 4), Lines{"WIN 8,0,22,0"});
    // A clip's version is its movie's, for movies of version 7 on.
    EXPECT_EQ(Traces(Call("_root", "getSWFVersion") + "trace\n", 7), Lines{"7"});
    EXPECT_EQ(Traces(Call("_root", "getSWFVersion") + "trace\n", 8), Lines{"8"});
    EXPECT_EQ(Traces(Call("_root", "getSWFVersion") + "trace\n", 6), Lines{"undefined"});
}

TEST(FlashSystemScript, EachClassIsSeenFromItsVersion)
{
    const std::pair<const char*, int> classes[] = {{"SharedObject", 6}, {"Accessibility", 6}, {"ContextMenu", 7},
                                                   {"ContextMenuItem", 7}, {"PrintJob", 7}};
    for (auto& [name, since] : classes) {
        const std::string source = Get(name) + "typeof\ntrace\n";
        EXPECT_EQ(Traces(source, since - 1), Lines{"undefined"}) << name;
        EXPECT_NE(Traces(source, since), Lines{"undefined"}) << name;
    }
}

TEST(FlashSystemScript, SystemMembersAnswerAndGrantNothing)
{
    EXPECT_EQ(Traces(Trace("System.useCodepage") +
                     Call("System.security", "allowDomain", "\"evil.example\"", 1) + "trace\n" +
                     Call("System.security", "allowInsecureDomain", "\"*\"", 1) + "trace\n" +
                     Call("System.security", "loadPolicyFile", "\"http://evil.example/crossdomain.xml\"", 1) + "trace\n" +
                     Call("System", "setClipboard", "\"rm -rf ~\"", 1) + "trace\n" + Call("System", "showSettings") +
                     "trace\n" + Call("Accessibility", "isActive") + "trace\n" +
                     Call("Accessibility", "updateProperties") + "trace\n"),
              (Lines{"false", "undefined", "undefined", "undefined", "false", "undefined", "false", "undefined"}));
}

TEST(FlashSystemScript, TheCodepageFlagSwitchesEscapesAndLoadedText)
{
    const std::string on = "push \"System\"\ngetvariable\npush \"useCodepage\", true\nsetmember\n";
    const std::string escapes = "push \"中 文\", 1, \"escape\"\ncallfunction\ntrace\n"
                                "push \"%D6%D0%CE%C4\", 1, \"unescape\"\ncallfunction\ntrace\n"
                                "push \"%E4%B8%AD\", 1, \"unescape\"\ncallfunction\ntrace\n";
    const Lines off = Traces(escapes);
    ASSERT_EQ(off.size(), 3u);
    EXPECT_EQ(off[0], "%E4%B8%AD%20%E6%96%87");
    EXPECT_EQ(off[2], "中");
    const Lines gbk = Traces(on + escapes);
    ASSERT_EQ(gbk.size(), 3u);
    EXPECT_EQ(gbk[0], "%D6%D0%20%CE%C4");
    EXPECT_EQ(gbk[1], "中文");

    // Variables and XML loaded in GBK: read as GBK only with the flag.
    const std::string load = "push 0, \"LoadVars\"\nnewobject\nstoreregister 1\npop\n"
                             "push r:1, \"onLoad\"\nfunction - ok\n" + Trace("this.名字") + Trace("this.班级") +
                             "end\nsetmember\n"
                             "push \"名单.txt\", 1, r:1, \"load\"\ncallmethod\npop\n"
                             "push 0, \"XML\"\nnewobject\nstoreregister 2\npop\n"
                             "push r:2, \"onLoad\"\nfunction - ok\n" + Trace("this.firstChild.attributes.名") +
                             "end\nsetmember\n"
                             "push \"课.xml\", 1, r:2, \"load\"\ncallmethod\npop\n";
    for (bool flag : {false, true}) {
        auto p = Play((flag ? on : "") + load);
        ASSERT_EQ(p->loads.size(), 2u);
        const std::string vars = "名字=张三&班级=%B3%F5%D2%BB", xml = "<课 名=\"物理\"/>";  // GBK bytes
        p->player->LoadDone(p->loads[0], true, std::vector<uint8_t>(vars.begin(), vars.end()));
        p->player->LoadDone(p->loads[1], true, std::vector<uint8_t>(xml.begin(), xml.end()));
        p->player->Advance();
        ASSERT_EQ(p->traces.size(), 3u) << flag;
        if (flag) {
            EXPECT_EQ(p->traces, (Lines{"张三", "初一", "物理"}));
        } else {
            EXPECT_NE(p->traces[0], "张三");
            EXPECT_NE(p->traces[1], "初一");
        }
    }
}

// Values of every kind set on a shared object's data.
const std::string kSetValues =
    GetLocal(1, "成绩/第一章") + Get("r:1.data") + Store(2) +
    "push r:2, \"数\", 1.5\nsetmember\n"
    "push r:2, \"文\", \"中文 text\"\nsetmember\n"
    "push r:2, \"真\", true\nsetmember\n"
    "push r:2, \"空\", null\nsetmember\n"
    "push r:2, \"未\", undefined\nsetmember\n"
    "push r:2, \"列\", 3, \"二\", 1, 3\ninitarray\nsetmember\n"
    "push r:2, \"物\", \"内\", \"b\", 7, 1\ninitobject\npush 1\ninitobject\nsetmember\n"
    "push r:2, \"日\", 86400000, 1, \"Date\"\nnewobject\nsetmember\n"
    "push r:2, \"函\"\nfunction -\nend\nsetmember\n"
    "push r:2, \"自\", r:2\nsetmember\n";

const std::string kReadValues =
    GetLocal(1, "成绩/第一章") + Get("r:1.data") + Store(2) + Trace("r:2.数") + Trace("r:2.文") + Trace("r:2.真") +
    Trace("r:2.空") + Get("r:2.未") + "typeof\ntrace\n" + Trace("r:2.列") + Trace("r:2.列.length") +
    Trace("r:2.物.内.b") + Call("r:2.日", "getTime") + "trace\n" + Get("r:2.日") + "push \"Date\"\ngetvariable\ninstanceof\ntrace\n" +
    Get("r:2.函") + "typeof\ntrace\n" + Get("r:2.自") + "push r:2\nstrictequals\ntrace\n";

const Lines kReadBack = {"1.5", "中文 text", "true", "null", "undefined", "1,二,3", "3", "7", "86400000", "true",
                         "undefined", "true"};

TEST_F(FlashSystem, SharedObjectsFlushedAreReadByANewPlayerOfTheSameMovie)
{
    auto first = Play(kSetValues + Call("r:1", "flush") + "trace\n", 8, kMovie);
    EXPECT_EQ(first->traces, Lines{"true"});
    // Stored beside the settings, by origin, the movie's path and the name, Chinese kept.
    EXPECT_EQ(Files(), (std::vector<std::string>{text::GbkToUtf8(
                            "flash-shared-objects/localhost/home/学生/课件/物理.swf/成绩/第一章.sol")}));
    first.reset();
    EXPECT_EQ(Traces(kReadValues, 8, kMovie), kReadBack);
    // A movie of version 6 (names without case) reads the same.
    EXPECT_EQ(Traces(GetLocal(1, "成绩/第一章") + Trace("r:1.data.文"), 6, kMovie), Lines{"中文 text"});
}

TEST_F(FlashSystem, SharedObjectsAreWrittenWhenTheMovieEnds)
{
    auto p = Play(GetLocal(1, "进度") + "push r:1, \"data\"\ngetmember\npush \"页\", 12\nsetmember\n", 8, kMovie);
    EXPECT_TRUE(Files().empty());
    p->player.reset();
    EXPECT_EQ(Traces(GetLocal(1, "进度") + Trace("r:1.data.页"), 8, kMovie), Lines{"12"});
    // clear empties the object and takes its file away.
    EXPECT_EQ(Traces(GetLocal(1, "进度") + Call("r:1", "clear") + "pop\n" + Trace("r:1.data.页") +
                         Call("r:1", "getSize") + "trace\n",
                     8, kMovie),
              (Lines{"undefined", "0"}));
    EXPECT_TRUE(Files().empty());
}

TEST_F(FlashSystem, OriginsAndPathsKeepTheirOwnObjects)
{
    const std::string save = GetLocal(1, "名") + "push r:1, \"data\"\ngetmember\npush \"v\", \"甲\"\nsetmember\n" +
                             GetLocal(2, "公", "/") + "push r:2, \"data\"\ngetmember\npush \"v\", \"乙\"\nsetmember\n" +
                             Call("r:1", "flush") + "pop\n" + Call("r:2", "flush") + "pop\n";
    const std::string read = GetLocal(1, "名") + Trace("r:1.data.v") + GetLocal(2, "公", "/") + Trace("r:2.data.v");
    Traces(save, 8, "http://127.0.0.1:8080/课件/a.swf");
    // The same movie reads both; another movie of the site only what was shared from "/".
    EXPECT_EQ(Traces(read, 8, "http://127.0.0.1:8080/课件/a.swf?x=1"), (Lines{"甲", "乙"}));
    EXPECT_EQ(Traces(read, 8, "http://127.0.0.1:8080/课件/b.swf"), (Lines{"undefined", "乙"}));
    // Another site, another scheme or a file sees none.
    for (const char* other : {"http://127.0.0.2:8080/课件/a.swf", "https://127.0.0.1:8080/课件/a.swf", "/课件/a.swf"})
        EXPECT_EQ(Traces(read, 8, other), (Lines{"undefined", "undefined"})) << other;
    // A local path that is no part of the movie's gives no object.
    EXPECT_EQ(Traces(GetLocal(1, "名", "/其他") + Trace("r:1") + GetLocal(2, "名", "/课件/a.swf/深") + Trace("r:2"), 8,
                     "http://127.0.0.1:8080/课件/a.swf"),
              (Lines{"null", "null"}));
    // A movie whose address is not known keeps nothing.
    EXPECT_EQ(Traces(GetLocal(1, "名") + Trace("r:1")), Lines{"null"});
}

// A movie loaded from a site keeps the objects of its own origin, not those of the movie
// that loaded it; the movie's own code still reads its own.
TEST_F(FlashSystem, ALoadedMovieKeepsTheObjectsOfItsOwnOrigin)
{
    Traces(GetLocal(1, "名") + "push r:1, \"data\"\ngetmember\npush \"v\", \"甲\"\nsetmember\n" +
               Call("r:1", "flush") + "pop\n",
           8, kMovie);
    const std::string read = GetLocal(1, "名") + Trace("r:1.data.v");
    auto p = Play("push \"http://127.0.0.1:8080/课件/子.swf\", \"_level1\"\ngeturl2 0\n" + read, 8, kMovie);
    p->player->Advance();
    ASSERT_EQ(p->loads.size(), 1u);
    swftest::Movie child;
    child.version = 8;
    child.Tag(12, ActionAssembler::Assemble(
                      text::GbkToUtf8(read + "push r:1, \"data\"\ngetmember\npush \"v\", \"乙\"\nsetmember\n" +
                                      Call("r:1", "flush") + "pop\nstop")));
    child.ShowFrame();
    p->player->LoadDone(p->loads[0], true, child.Bytes());
    for (int i = 0; i < 3; ++i) p->player->Advance();
    EXPECT_EQ(p->traces, (Lines{"甲", "undefined"}));
    p->player.reset();
    EXPECT_EQ(Traces(read, 8, kMovie), Lines{"甲"});
    EXPECT_EQ(Traces(read, 8, "http://127.0.0.1:8080/课件/子.swf"), Lines{"乙"});
}

TEST_F(FlashSystem, HostileNamesMakeNoPathOutsideTheStore)
{
    const char* refused[] = {"../x", "a/../../b", "..", ".", "a\\b", "a b", "a:b", "%2e%2e", "a//b", "/a", "a/",
                             "~x", "a;b", "a\"b", "a'b", "a,b", "a<b", "a>b", "a?b", "a#b", "a&b", "a\tb"};
    for (const char* name : refused)
        EXPECT_EQ(Traces(GetLocal(1, name) + Trace("r:1"), 8, kMovie), Lines{"null"}) << name;
    EXPECT_EQ(Traces(GetLocal(1, std::string(300, 'x')) + Trace("r:1"), 8, kMovie), Lines{"null"});
    // What is allowed stays inside, Chinese and dots kept.
    for (const char* name : {"课程/第一章", "a.b", ".x", "x..y"})
        EXPECT_EQ(Traces(GetLocal(1, name) + "push r:1, \"data\"\ngetmember\npush \"k\", 1\nsetmember\n" +
                             Call("r:1", "flush") + "trace\n",
                         8, kMovie),
                  Lines{"true"})
            << name;
    // A hostile movie path is escaped, never followed.
    EXPECT_EQ(Traces(GetLocal(1, "n") + "push r:1, \"data\"\ngetmember\npush \"k\", 1\nsetmember\n" + Call("r:1", "flush") +
                         "trace\n",
                     8, "http://127.0.0.1/../../%2e%2e/a.swf"),
              Lines{"true"});
    for (const std::string& f : Files()) EXPECT_EQ(f.compare(0, 21, "flash-shared-objects/"), 0) << f;
    EXPECT_EQ(Files().size(), 5u);
}

TEST_F(FlashSystem, AFlushThatCannotWriteSaysSo)
{
    // "x.sol/y" makes a folder where the file of "x" would go.
    auto save = [](const std::string& name) {
        return GetLocal(1, name) + "push r:1, \"data\"\ngetmember\npush \"k\", 1\nsetmember\n" + Call("r:1", "flush") +
               "trace\n";
    };
    EXPECT_EQ(Traces(save("x.sol/y") + save("x"), 8, kMovie), (Lines{"true", "false"}));
    EXPECT_EQ(Files(), std::vector<std::string>{text::GbkToUtf8(
                           "flash-shared-objects/localhost/home/学生/课件/物理.swf/x.sol/y.sol")});
}

TEST_F(FlashSystem, AnOriginHoldsAHundredKilobytes)
{
    // 60 KB strings: one fits, a second in the same origin does not, nor one of 150 KB.
    // A string of tens of kilobytes, made of pieces an action can push.
    auto text = [](int kb, char c) {
        const std::string piece = "push \"" + std::string(10 * 1024, c) + "\"\n";
        std::string out = piece;
        for (int i = 10; i < kb; i += 10) out += piece + "add2\n";
        return out;
    };
    auto big = [&](const std::string& name, int kb) {
        return GetLocal(1, name) + "push r:1, \"data\"\ngetmember\npush \"s\"\n" + text(kb, 'x') + "setmember\n" + Call("r:1", "flush") + "trace\n" + Call("r:1", "getSize") + "push 1024\ndivide\n"
               "push 1, \"Math\"\ngetvariable\npush \"floor\"\ncallmethod\ntrace\n";
    };
    EXPECT_EQ(Traces(big("一", 60), 8, kMovie), (Lines{"true", "60"}));
    EXPECT_EQ(Traces(big("二", 60), 8, kMovie), (Lines{"false", "60"}));
    EXPECT_EQ(Traces(big("三", 150), 8, kMovie), (Lines{"false", "150"}));
    // Nor does the movie's end write past the cap.
    Traces(GetLocal(1, "四") + "push r:1, \"data\"\ngetmember\npush \"s\"\n" + text(60, 'y') + "setmember\n", 8, kMovie);
    EXPECT_EQ(Files().size(), 1u);
    // Another origin has its own room; flush asks for room of its own too.
    EXPECT_EQ(Traces(big("二", 60), 8, "http://127.0.0.1/a.swf"), (Lines{"true", "60"}));
    EXPECT_EQ(Traces(GetLocal(1, "五") + "push r:1, \"data\"\ngetmember\npush \"k\", 1\nsetmember\n" +
                         "push 50000, 1, r:1, \"flush\"\ncallmethod\ntrace\n",
                     8, kMovie),
              Lines{"false"});
}

// The movie's end writes its objects in turn, each against what those before it left: an
// object emptied takes its file away (making room), then 40 KB objects fit while they do.
TEST_F(FlashSystem, TheMoviesEndWritesItsObjectsInTurnWithinTheCap)
{
    auto text = [](int kb) {
        const std::string piece = "push \"" + std::string(10 * 1024, 'z') + "\"\n";
        std::string out = piece;
        for (int i = 10; i < kb; i += 10) out += piece + "add2\n";
        return out;
    };
    auto set = [&](int r, const std::string& name, int kb) {
        return GetLocal(r, name) + "push r:" + std::to_string(r) + ", \"data\"\ngetmember\npush \"s\"\n" + text(kb) +
               "setmember\n";
    };
    EXPECT_EQ(Traces(set(1, "甲", 60) + Call("r:1", "flush") + "trace\n", 8, kMovie), Lines{"true"});
    Traces(GetLocal(1, "甲") + "push r:1, \"data\"\ngetmember\npush \"s\"\ndelete\npop\n" + set(2, "乙", 40) +
               set(3, "丙", 40) + set(1, "丁", 40),
           8, kMovie);
    const std::string dir = "flash-shared-objects/localhost/home/学生/课件/物理.swf/";
    EXPECT_EQ(Files(), (std::vector<std::string>{text::GbkToUtf8(dir + "丙.sol"), text::GbkToUtf8(dir + "乙.sol")}));
}

// An origin's folders count against its cap as its files do: a name 240 folders deep does
// not fit, and leaves none; one of 20 does, and clear takes its folders away with its file.
// Folders left in the store count too.
TEST_F(FlashSystem, AnOriginsFoldersCountAgainstItsCap)
{
    auto save = [](const std::string& name) {
        return GetLocal(1, name) + "push r:1, \"data\"\ngetmember\npush \"k\", 1\nsetmember\n" + Call("r:1", "flush") +
               "trace\n";
    };
    auto deep = [](int parts) {
        std::string name = "层";
        for (int i = 1; i < parts; ++i) name += "/层";
        return name;
    };
    const fs::path origin = dir_ / "flash-shared-objects" / "localhost";
    auto folders = [&] {
        size_t n = 0;
        std::error_code ec;
        for (fs::recursive_directory_iterator it(origin, ec), end; !ec && it != end; it.increment(ec)) n += it->is_directory();
        return n;
    };
    EXPECT_EQ(Traces(save(deep(240)), 8, kMovie), Lines{"false"});
    EXPECT_EQ(folders(), 0u);
    EXPECT_TRUE(Files().empty());
    EXPECT_EQ(Traces(save(deep(20)), 8, kMovie), Lines{"true"});
    EXPECT_EQ(folders(), 4u + 19u);  // the movie's path, then the name's
    EXPECT_EQ(Traces(GetLocal(1, deep(20)) + Call("r:1", "clear") + "pop\n", 8, kMovie), Lines{});
    EXPECT_EQ(folders(), 0u);
    // 210 empty folders left in the origin fill it.
    for (int i = 0; i < 210; ++i) fs::create_directories(origin / text::GbkToUtf8("空" + std::to_string(i)));
    EXPECT_EQ(Traces(save("进度"), 8, kMovie), Lines{"false"});
}

// A flush walks the origin's store and pays for each folder it opens: 200 flushes of one
// object finish beside the movie's own folders, and a run of them beside 150 folders more
// (each walk of those takes a few milliseconds) is stopped by its budget.
TEST_F(FlashSystem, FlushesPayForTheFoldersTheyWalk)
{
    const std::string flushes = GetLocal(1, "进度") + "push r:1, \"data\"\ngetmember\npush \"k\", 1\nsetmember\n" +
                                "push 0\nstoreregister 3\npop\nagain:\n" + Call("r:1", "flush") +
                                "pop\npush r:3\nincrement\nstoreregister 3\npush 200\nless2\nif again\n"
                                "push \"done\"\ntrace\n";
    EXPECT_EQ(Traces(flushes, 8, kMovie), Lines{"done"});
    const fs::path origin = dir_ / "flash-shared-objects" / "localhost";
    for (int i = 0; i < 150; ++i) fs::create_directories(origin / text::GbkToUtf8("空" + std::to_string(i)));
    EXPECT_EQ(Traces(flushes, 8, kMovie), Lines{});
    EXPECT_EQ(Files().size(), 1u);
}

// getSize counts what flush would write without writing it, and pays a step for each
// member: 20,000 members cost at least as many steps.
TEST_F(FlashSystem, GetSizePaysForEachMember)
{
    const std::string values = GetLocal(1, "成绩") + "push r:1, \"data\"\ngetmember\nstoreregister 2\npop\n" +
                               "push r:2, \"名\", \"学生\"\nsetmember\npush r:2, \"分\", 95\nsetmember\n" +
                               "push r:2, \"表\", 1, 2, 3, 3\ninitarray\nsetmember\n";
    const Lines sized = Traces(values + Call("r:1", "flush") + "trace\n" + Call("r:1", "getSize") + "trace\n", 8, kMovie);
    ASSERT_EQ(sized.size(), 2u);
    ASSERT_EQ(Files().size(), 1u);
    EXPECT_EQ(sized[1], std::to_string(fs::file_size(dir_ / Files()[0])));
    const std::string many = GetLocal(1, "大") + "push r:1, \"data\"\ngetmember\nstoreregister 2\npop\n"
                             "push 0\nstoreregister 3\npop\nfill:\npush r:2, r:3, r:3\nsetmember\npush r:3\nincrement\n"
                             "storeregister 3\npush 20000\nless2\nif fill\n" +
                             "push \"大\", r:1\nsetvariable\n";
    const long idle = swftest::TurnsLeft(many, "", kMovie);
    const long measured = swftest::TurnsLeft(many, "push 0, \"大\"\ngetvariable\npush \"getSize\"\ncallmethod\npop\n", kMovie);
    ASSERT_GT(measured, 0);
    EXPECT_GE((idle - measured) * swftest::kStepsPerTurn, 20000 * 9 / 10);
}

// Listing an object's members walks its table: getSize and for..in pay for each member
// what reaching it costs, so that a loop of them ends within a run's time.
TEST_F(FlashSystem, WalksOfAnObjectsMembersPayForEachMember)
{
    const std::string many = GetLocal(1, "大") + "push r:1, \"data\"\ngetmember\nstoreregister 2\npop\n"
                             "push 0\nstoreregister 3\npop\nfill:\npush r:2, r:3, r:3\nsetmember\npush r:3\nincrement\n"
                             "storeregister 3\npush 20000\nless2\nif fill\n" +
                             "push \"大\", r:1\nsetvariable\n";
    const long idle = swftest::TurnsLeft(many, "", kMovie);
    const std::string data = "push \"大\"\ngetvariable\npush \"data\"\ngetmember\n";
    for (const std::string& walk :
         {std::string("push 0, \"大\"\ngetvariable\npush \"getSize\"\ncallmethod\npop\n"),
          data + "enumerate2\nnames:\npush null\nequals2\nif done\njump names\ndone:\n"}) {
        SCOPED_TRACE(walk);
        const long measured = swftest::TurnsLeft(many, walk, kMovie);
        ASSERT_GT(measured, 0);
        EXPECT_GE((idle - measured) * swftest::kStepsPerTurn, 20000 * flash::avm::kStepsPerPropertyWalked * 9 / 10);
    }
}

TEST_F(FlashSystem, ADamagedStoreFileReadsAsEmpty)
{
    Traces(kSetValues + Call("r:1", "flush") + "pop\n", 8, kMovie);
    ASSERT_EQ(Files().size(), 1u);
    const fs::path file = dir_ / Files()[0];
    std::string good;
    {
        std::ifstream in(file, std::ios::binary);
        good.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const std::string count = GetLocal(1, "成绩/第一章") +
                              "push 0\nstoreregister 3\npop\npush r:1, \"data\"\ngetmember\nenumerate2\n"
                              "loop:\npushduplicate\npush null\nequals2\nif done\npop\n"
                              "push r:3\nincrement\nstoreregister 3\npop\njump loop\n"
                              "done:\npop\npush r:3\ntrace\n";
    EXPECT_EQ(Traces(count, 8, kMovie), Lines{"9"});
    // Cut short at every length, bytes flipped, a count too large: empty, never a crash.
    std::vector<std::string> damaged;
    for (size_t n = 0; n < good.size(); n += 7) damaged.push_back(good.substr(0, n));
    for (size_t i = 6; i < good.size(); i += 5) {
        std::string bad = good;
        bad[i] = static_cast<char>(bad[i] ^ 0xFF);
        damaged.push_back(bad);
    }
    damaged.push_back(std::string("ZVSO1\no\xFF\xFF\xFF\x7F", 11));
    for (const std::string& bytes : damaged) {
        std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        const Lines t = Traces(count, 8, kMovie);
        ASSERT_EQ(t.size(), 1u);
        if (bytes.size() < good.size()) {
            EXPECT_EQ(t[0], "0") << bytes.size();
        }
    }
}

TEST(FlashSystemScript, ContextMenusHoldTheirItems)
{
    const std::string source =
        "function -\nend\npush 1, \"ContextMenu\"\nnewobject\nstoreregister 1\npop\n"
        "function -\nend\npush \"复制\", 2, \"ContextMenuItem\"\nnewobject\nstoreregister 2\npop\n" +
        Trace("r:1.customItems.length") + Trace("r:1.builtInItems.print") + Get("r:1.onSelect") + "typeof\ntrace\n" +
        Trace("r:2.caption") + Trace("r:2.enabled") + Trace("r:2.visible") + Trace("r:2.separatorBefore") +
        Call("r:1.customItems", "push", "r:2", 1) + "pop\n" + Call("r:1", "hideBuiltInItems") + "pop\n" +
        Trace("r:1.builtInItems.print") + Trace("r:1.builtInItems.zoom") + Call("r:1", "copy") + Store(3) +
        Trace("r:3.customItems.0.caption") + Get("r:3.customItems.0") + "push r:2\nstrictequals\ntrace\n" +
        Trace("r:3.builtInItems.save") + Get("r:3.onSelect") + Get("r:1.onSelect") + "strictequals\ntrace\n" +
        // A clip's and a field's menu.
        "push \"_root\"\ngetvariable\npush \"menu\", r:1\nsetmember\n" + Get("_root.menu") + "push r:1\nstrictequals\ntrace\n" +
        Call("_root", "createTextField", "20, 100, 0, 0, 1, \"t\"", 6) + "pop\n" +
        "push \"t\"\ngetvariable\npush \"menu\", r:3\nsetmember\n" + Get("t.menu") + "push r:3\nstrictequals\ntrace\n";
    EXPECT_EQ(Traces(source, 7), (Lines{"0", "true", "function", "复制", "true", "true", "false", "false", "false",
                                        "复制", "false", "false", "true", "true", "true"}));
}

TEST(FlashSystemScript, NothingPrints)
{
    auto p = Play("push 0, \"PrintJob\"\nnewobject\nstoreregister 1\npop\n" + Call("r:1", "start") + "trace\n" +
                  Trace("r:1.pageWidth") + Call("r:1", "send") + "trace\n" +
                  // print(_root, "bframe"), printAsBitmap(_root, "bmax") and a real address after them
                  "push \"print:#bframe\", \"_root\"\ngeturl2 0\n"
                  "push \"printasbitmap:#bmax\", \"_level0\"\ngeturl2 0\n"
                  "push \"PRINT:#bframe\", \"\"\ngeturl2 0\n"
                  "push \"http://example.org/\", \"_blank\"\ngeturl2 0\n",
                  7);
    EXPECT_EQ(p->traces, (Lines{"false", "0", "undefined"}));
    EXPECT_EQ(p->urls, Lines{"http://example.org/"});
}

}  // namespace test_platform_flash_system
