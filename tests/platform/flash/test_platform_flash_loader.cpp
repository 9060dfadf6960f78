// MovieClipLoader: a movie loaded into a clip or a level through the player's load handler,
// its listeners told how the load went, in the order of a load that came whole.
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

namespace test_platform_flash_loader {

using swftest::ActionAssembler;
using Lines = std::vector<std::string>;

struct Played {
    Lines traces;
    std::vector<std::pair<int, std::string>> requests;  // id, address (GBK)
    std::unique_ptr<flash::Player> player;
    Lines Take()
    {
        Lines out;
        out.swap(traces);
        return out;
    }
    void Answer(bool ok, const std::vector<uint8_t>& bytes)
    {
        ASSERT_EQ(requests.size(), 1u);
        player->LoadDone(requests[0].first, ok, bytes);
        requests.clear();
        player->Advance();
    }
};

std::unique_ptr<Played> Play(const swftest::Movie& m)
{
    EnsureGuiApp();
    auto out = std::make_unique<Played>();
    Played* p = out.get();
    out->player = std::make_unique<flash::Player>(
        swftest::Read(m), nullptr, [p](const std::string& t) { p->traces.push_back(text::Utf8ToGbk(t)); });
    out->player->SetLoadHandler([p](int id, const std::string& url, bool, const std::string&) {
        p->requests.push_back({id, text::Utf8ToGbk(url)});
    });
    out->player->Advance();
    return out;
}

// Sets a method of the object in register 1 that traces its name, its first argument's
// target path, then the others given, each with a space before it.
std::string Handler(const std::string& method)
{
    std::string s = "push r:1, \"" + method + "\"\nfunction - a b c\npush \"" + method + "\"\n" +
                    "push \" \", \"a\"\ngetvariable\npush \"_target\"\ngetmember\nadd2\nadd2\n";
    for (const char* arg : {"b", "c"})
        s += std::string("push \"") + arg + "\"\ngetvariable\ntypeof\npush \"undefined\"\nequals2\nif done\n" +
             "push \" \", \"" + arg + "\"\ngetvariable\nadd2\nadd2\n";
    return s + "done:\ntrace\nend\nsetmember\n";
}

// The main movie: an empty clip 框 at (100, 40); its script makes a loader with every
// handler, another listener that hears onLoadInit, and calls loadClip(url, target).
swftest::Movie Stage(const std::string& url, const std::string& target)
{
    swftest::Movie m;
    swftest::Movie holder;
    holder.ShowFrame();
    m.Sprite(2, holder);
    m.Place(1, 2, 100 * 20, 40 * 20, text::GbkToUtf8("框"));
    std::string s = "push 0, \"MovieClipLoader\"\nnewobject\nstoreregister 1\npop\n";
    for (const char* h : {"onLoadStart", "onLoadProgress", "onLoadComplete", "onLoadInit", "onLoadError"})
        s += Handler(h);
    s += "push 0, \"Object\"\nnewobject\nstoreregister 2\npop\n"
         // trace("listener " + t.v + " " + l.getProgress(t).bytesLoaded + " " + t.getBytesTotal())
         "push r:2, \"onLoadInit\"\nfunction - t\npush \"listener \", \"t\"\ngetvariable\npush \"v\"\ngetmember\n"
         "add2\npush \" \"\nadd2\npush \"t\"\ngetvariable\npush 1, \"l\"\ngetvariable\npush \"getProgress\"\n"
         "callmethod\npush \"bytesLoaded\"\ngetmember\nadd2\npush \" \"\nadd2\n"
         "push 0, \"t\"\ngetvariable\npush \"getBytesTotal\"\ncallmethod\nadd2\ntrace\nend\nsetmember\n"
         "push r:2, 1, r:1, \"addListener\"\ncallmethod\npop\n"
         "push \"l\", r:1\nsetvariable\n"
         "push " + target + ", \"" + url + "\", 2, r:1, \"loadClip\"\ncallmethod\ntrace\n"
         // getProgress while the load is under way
         "push \"框\"\ngetvariable\npush 1, r:1, \"getProgress\"\ncallmethod\nstoreregister 3\npop\n"
         "push r:3, \"bytesLoaded\"\ngetmember\npush \"/\"\nadd2\npush r:3, \"bytesTotal\"\ngetmember\nadd2\ntrace\n"
         "stop\n";
    m.Tag(12, ActionAssembler::Assemble(text::GbkToUtf8(s)));
    m.ShowFrame();
    return m;
}

// A movie to load: its first frame sets v and traces.
std::vector<uint8_t> Child()
{
    swftest::Movie c;
    c.Tag(12, ActionAssembler::Assemble("push \"v\", \"ready\"\nsetvariable\npush \"first frame\"\ntrace\n"));
    c.ShowFrame();
    return c.Bytes();
}

TEST(FlashLoader, ListenersHearStartProgressCompleteThenInitAfterTheFirstFrame)
{
    auto p = Play(Stage("子/小球.swf", "\"框\""));
    EXPECT_EQ(p->Take(), (Lines{"true", "0/0"}));
    ASSERT_EQ(p->requests.size(), 1u);
    EXPECT_EQ(p->requests[0].second, "子/小球.swf");
    const std::vector<uint8_t> child = Child();
    const std::string n = std::to_string(child.size());
    p->Answer(true, child);
    // Once loaded, the clip's bytes are the loaded movie's.
    EXPECT_EQ(p->Take(), (Lines{"onLoadStart /框", "onLoadProgress /框 " + n + " " + n,
                                "onLoadComplete /框 0", "first frame", "onLoadInit /框",
                                "listener ready " + n + " " + n}));
}

TEST(FlashLoader, FailuresTellTheError)
{
    const struct {
        bool ok;
        std::vector<uint8_t> bytes;
        Lines heard;
    } cases[] = {
        {false, {}, {"onLoadError /框 URLNotFound 0"}},
        {true, {'n', 'o', 't'}, {"onLoadStart /框", "onLoadError /框 LoadNeverCompleted 0"}},
    };
    for (const auto& c : cases) {
        auto p = Play(Stage("坏.swf", "\"框\""));
        p->Take();
        p->Answer(c.ok, c.bytes);
        EXPECT_EQ(p->Take(), c.heard);
    }
}

TEST(FlashLoader, ALevelNumberLoadsALevel)
{
    // 框 is not loading: its bytes are the main movie's.
    const swftest::Movie stage = Stage("层.swf", "3");
    const std::string size = std::to_string(stage.Bytes().size());
    auto p = Play(stage);
    EXPECT_EQ(p->Take(), (Lines{"true", size + "/" + size}));
    const std::vector<uint8_t> child = Child();
    const std::string n = std::to_string(child.size());
    p->Answer(true, child);
    EXPECT_EQ(p->Take(), (Lines{"onLoadStart _level3", "onLoadProgress _level3 " + n + " " + n,
                                "onLoadComplete _level3 0", "first frame", "onLoadInit _level3",
                                "listener ready " + n + " " + n}));
}

TEST(FlashLoader, APictureLoadsAsAMovieWould)
{
    // A GIF of 4 x 4 pixels into 框: heard as a movie is, with nothing of its own to trace.
    const std::vector<uint8_t> gif = swftest::Movie::EncodeGif(4, 4, {0xFF0000FF}, std::vector<uint8_t>(16, 0));
    const std::string n = std::to_string(gif.size());
    auto p = Play(Stage("图片/小猫.gif", "\"框\""));
    p->Take();
    p->Answer(true, gif);
    EXPECT_EQ(p->Take(), (Lines{"onLoadStart /框", "onLoadProgress /框 " + n + " " + n, "onLoadComplete /框 0",
                                "onLoadInit /框", "listener undefined " + n + " " + n}));
}

TEST(FlashLoader, LoadVarsAndXmlCountTheBytesTheirLoadBrought)
{
    for (const char* cls : {"LoadVars", "XML"}) {
        SCOPED_TRACE(cls);
        swftest::Movie m;
        m.Tag(12, ActionAssembler::Assemble(
                      std::string("push 0, \"") + cls + "\"\nnewobject\nstoreregister 1\npop\n" +
                      "push 0, r:1, \"getBytesTotal\"\ncallmethod\ntrace\n"
                      "push r:1, \"onLoad\"\nfunction - ok\npush \"ok\"\ngetvariable\npush \" \"\nadd2\n"
                      "push 0, \"this\"\ngetvariable\npush \"getBytesLoaded\"\ncallmethod\nadd2\npush \" \"\nadd2\n"
                      "push 0, \"this\"\ngetvariable\npush \"getBytesTotal\"\ncallmethod\nadd2\ntrace\nend\nsetmember\n"
                      "push \"a.txt\", 1, r:1, \"load\"\ncallmethod\npop\nstop\n"));
        m.ShowFrame();
        auto p = Play(m);
        EXPECT_EQ(p->Take(), (Lines{"undefined"}));
        p->Answer(true, {'a', '=', '1'});
        EXPECT_EQ(p->Take(), (Lines{"true 3 3"}));
    }
}

}  // namespace test_platform_flash_loader
