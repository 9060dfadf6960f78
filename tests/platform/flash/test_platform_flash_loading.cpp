// Loads as the scripts live them: a movie's bytes growing while it comes, the ends of loads
// heard at a frame's start in the order they started, and what a shared library brings
// with its characters (its init actions, its sounds).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/flash/swf.h"
#include "platform/flash/swfplayer.h"
#include "platform/media/audioout.h"
#include "platform/media/voice.h"
#include "platform/text/codepage.h"
#include "platform/win/clock.h"
#include "tests/platform/flash/avmasm.h"
#include "tests/platform/flash/stage.h"
#include "tests/platform/flash/swfwriter.h"

namespace test_platform_flash_loading {

using swftest::ActionAssembler;
using Lines = std::vector<std::string>;

using Played = swftest::LoadingPlayed;

std::unique_ptr<Played> Play(const swftest::Movie& m) { return swftest::PlayLoading(m); }

void Script(swftest::Movie& m, const std::string& gbk)
{
    m.Tag(12, ActionAssembler::Assemble(text::GbkToUtf8(gbk)));
}

// An empty sprite 2 placed at depth d as name.
void Holder(swftest::Movie& m, uint16_t depth, const std::string& name)
{
    if (depth == 1) {
        swftest::Movie empty;
        empty.ShowFrame();
        m.Sprite(2, empty);
    }
    m.Place(depth, 2, 0, 0, text::GbkToUtf8(name));
}

// A method of register 1 that traces its name and its second and third arguments.
std::string Tracer(const std::string& method)
{
    return "push r:1, \"" + method + "\"\nfunction - a b c\npush \"" + method +
           " \", \"b\"\ngetvariable\nadd2\npush \" \"\nadd2\npush \"c\"\ngetvariable\nadd2\ntrace\nend\nsetmember\n";
}

// Every frame of the stage traces the bytes of clip 框 as getBytesLoaded/getBytesTotal.
const char* kTraceBytes =
    "push \"_root\"\ngetvariable\npush \"onEnterFrame\"\nfunction -\npush \"bytes \", 0, \"框\"\ngetvariable\n"
    "push \"getBytesLoaded\"\ncallmethod\nadd2\npush \"/\"\nadd2\npush 0, \"框\"\ngetvariable\n"
    "push \"getBytesTotal\"\ncallmethod\nadd2\ntrace\nend\nsetmember\n";

std::vector<uint8_t> ChildMovie(const std::string& gbk)
{
    swftest::Movie c;
    Script(c, "push \"" + gbk + "\"\ntrace\n");
    c.ShowFrame();
    return c.Bytes();
}

TEST(FlashLoading, AMovieOnItsWayTellsItsLoaderAndItsClipHowManyBytesCame)
{
    swftest::Movie m;
    m.version = 8;
    Holder(m, 1, "框");
    std::string s = "push 0, \"MovieClipLoader\"\nnewobject\nstoreregister 1\npop\n";
    for (const char* h : {"onLoadStart", "onLoadProgress", "onLoadComplete", "onLoadInit"}) s += Tracer(h);
    s += "push \"框\"\ngetvariable\npush \"子/小球.swf\", 2, r:1, \"loadClip\"\ncallmethod\npop\n";
    Script(m, s + kTraceBytes + "stop\n");
    m.ShowFrame();
    auto p = Play(m);
    p->Take();
    const int id = p->Id("子/小球.swf");
    const std::vector<uint8_t> child = ChildMovie("小球到了");
    const std::string n = std::to_string(child.size());
    // Nothing came yet: nothing is told.
    EXPECT_EQ(p->Frame(), Lines{"bytes 0/0"});
    // The first bytes: the load starts, and progresses each frame new bytes came; the
    // movie plays only once whole.
    p->player->LoadProgress(id, 10, child.size());
    EXPECT_EQ(p->Frame(), (Lines{"onLoadStart undefined undefined", "onLoadProgress 10 " + n, "bytes 10/" + n}));
    EXPECT_EQ(p->Frame(), Lines{"bytes 10/" + n});
    p->player->LoadProgress(id, 25, child.size());
    p->player->LoadProgress(id, 30, child.size());
    EXPECT_EQ(p->Frame(), (Lines{"onLoadProgress 30 " + n, "bytes 30/" + n}));
    p->player->LoadDone(id, true, child);
    EXPECT_EQ(p->Frame(), (Lines{"onLoadProgress " + n + " " + n, "onLoadComplete 0 undefined", "小球到了",
                                 "onLoadInit undefined undefined", "bytes " + n + "/" + n}));
    // Without a size known the total stays 0 until the movie is there.
    auto q = Play(m);
    q->Take();
    const int id2 = q->Id("子/小球.swf");
    q->player->LoadProgress(id2, child.size(), 0);
    EXPECT_EQ(q->Frame(), (Lines{"onLoadStart undefined undefined", "onLoadProgress " + n + " 0", "bytes " + n + "/0"}));
    q->player->LoadDone(id2, true, child);
    EXPECT_EQ(q->Frame(), (Lines{"onLoadProgress " + n + " " + n, "onLoadComplete 0 undefined", "小球到了",
                                 "onLoadInit undefined undefined", "bytes " + n + "/" + n}));
}

TEST(FlashLoading, TextOnItsWayShowsItsBytesToItsLoadVars)
{
    // lv.load("数据/表.txt"), and at each frame lv's bytes loaded and total.
    swftest::Movie m;
    m.version = 8;
    const std::string bytes = "push \"bytes \", 0, \"lv\"\ngetvariable\npush \"getBytesLoaded\"\ncallmethod\n"
                              "push \"/\"\nadd2\nadd2\npush 0, \"lv\"\ngetvariable\npush \"getBytesTotal\"\ncallmethod\n"
                              "add2\ntrace\n";
    Script(m, "push \"lv\", 0, \"LoadVars\"\nnewobject\nsetvariable\n"
              "push \"数据/表.txt\", 1, \"lv\"\ngetvariable\npush \"load\"\ncallmethod\npop\n");
    m.ShowFrame();
    Script(m, bytes);
    m.ShowFrame();
    Script(m, "gotoframe 1\n");  // back to the frame before, its script again
    m.ShowFrame();
    auto p = Play(m);
    p->Take();
    const int id = p->Id("数据/表.txt");
    EXPECT_EQ(p->Frame(), Lines{"bytes undefined/undefined"});
    p->player->LoadProgress(id, 4, 12);
    EXPECT_EQ(p->Frame(), Lines{"bytes 4/12"});
    p->player->LoadDone(id, true, {'a', '=', '1', '&', 'b', '=', '2', '&', 'c', '=', '3', '&'});
    EXPECT_EQ(p->Frame(), Lines{"bytes 12/12"});
}

TEST(FlashLoading, LoadsEndingTogetherAreHeardAtTheFramesStartInTheOrderTheyStarted)
{
    swftest::Movie m;
    m.version = 8;
    Holder(m, 1, "框");
    Holder(m, 2, "槽");
    Script(m,
           // LoadVars, XML, loadVariables into 槽, loadMovie into 框, in that order.
           "push 0, \"LoadVars\"\nnewobject\nstoreregister 1\npop\n"
           "push r:1, \"onLoad\"\nfunction - ok\npush \"LoadVars \", \"this\"\ngetvariable\npush \"名\"\ngetmember\n"
           "add2\ntrace\nend\nsetmember\n"
           "push \"甲.txt\", 1, r:1, \"load\"\ncallmethod\npop\n"
           "push 0, \"XML\"\nnewobject\nstoreregister 2\npop\n"
           "push r:2, \"onLoad\"\nfunction - ok\npush \"XML \", \"this\"\ngetvariable\npush \"firstChild\"\ngetmember\n"
           "push \"nodeName\"\ngetmember\nadd2\ntrace\nend\nsetmember\n"
           "push \"乙.xml\", 1, r:2, \"load\"\ncallmethod\npop\n"
           "push \"槽\"\ngetvariable\npush \"onData\"\nfunction -\npush \"onData \", \"this\"\ngetvariable\n"
           "push \"分\"\ngetmember\nadd2\ntrace\nend\nsetmember\n"
           "push \"丙.txt\", \"槽\"\ngeturl2 0xC0\n"
           "push \"丁.swf\", \"框\"\ngeturl2 0x40\n"
           "push \"_root\"\ngetvariable\npush \"onEnterFrame\"\nfunction -\npush \"frame\"\ntrace\nend\nsetmember\n"
           "stop\n");
    m.ShowFrame();
    auto p = Play(m);
    p->Take();
    ASSERT_EQ(p->requests.size(), 4u);
    auto text = [](const std::string& gbk) {
        const std::string utf8 = text::GbkToUtf8(gbk);
        return std::vector<uint8_t>(utf8.begin(), utf8.end());
    };
    // They end in the reverse order, between two frames.
    p->player->LoadDone(p->Id("丁.swf"), true, ChildMovie("丁来了"));
    p->player->LoadDone(p->Id("丙.txt"), true, text("分=98"));
    p->player->LoadDone(p->Id("乙.xml"), true, text("<课/>"));
    p->player->LoadDone(p->Id("甲.txt"), true, text("名=张三"));
    EXPECT_TRUE(p->Take().empty());
    // The next frame starts with them, in the order they started; loadVariables' variables
    // are there when its clip hears onData, the loaded movie's first frame runs in 框; the
    // frame's own scripts come after.
    EXPECT_EQ(p->Frame(), (Lines{"LoadVars 张三", "XML 课", "onData 98", "丁来了", "frame"}));
    EXPECT_EQ(p->Frame(), Lines{"frame"});
}

// ------------------------------------------------------------------ shared libraries

// ImportAssets2 of names (GBK) from url (GBK), by the ids given.
void Import(swftest::Movie& m, const std::string& url, const std::vector<std::pair<uint16_t, std::string>>& names)
{
    swftest::Bits b;
    b.Str(text::GbkToUtf8(url));
    b.U8(1), b.U8(0);
    b.U16(static_cast<uint32_t>(names.size()));
    for (const auto& [id, name] : names) {
        b.U16(id);
        b.Str(text::GbkToUtf8(name));
    }
    m.Tag(71, b.bytes);
}

// The library's address, answered and the frame that hears of it played.
void AnswerLibrary(Played& p, const std::vector<uint8_t>& lib)
{
    ASSERT_EQ(p.requests.size(), 1u);
    p.player->LoadDone(p.requests[0].id, true, lib);
    p.requests.clear();
}

TEST(FlashLoading, ALibrarysInitActionsRunOnceBeforeItsSpriteIsFirstUsedInItsOwnScope)
{
    swftest::Movie lib;
    lib.version = 8;
    lib.SolidRect(1, 0, 0, 20 * 20, 20 * 20, 0xFFFF0000);
    swftest::Movie inner;
    inner.Place(1, 1);
    Script(inner, "push \"球的第一帧 \", \"_global\"\ngetvariable\npush \"库\"\ngetmember\nadd2\ntrace\n");
    inner.ShowFrame();
    lib.Sprite(2, inner);
    lib.Export(2, text::GbkToUtf8("红球"));
    // Its init actions: a trace, a global the importer sees, a variable of the library's
    // own scope.
    lib.InitAction(2, ActionAssembler::Assemble(text::GbkToUtf8(
                          "push \"库的初始化\"\ntrace\npush \"_global\"\ngetvariable\npush \"库\", \"共享\"\nsetmember\n"
                          "push \"v\", 1\nsetvariable\n")));
    lib.ShowFrame();

    swftest::Movie m;
    m.version = 8;
    Import(m, "库/共享.swf", {{7, "红球"}});
    m.Place(1, 7, 20 * 20, 20 * 20, text::GbkToUtf8("一"));
    m.Place(2, 7, 80 * 20, 20 * 20, text::GbkToUtf8("二"));
    Script(m, "push \"主 \", \"_global\"\ngetvariable\npush \"库\"\ngetmember\nadd2\npush \" \", \"v\"\ngetvariable\n"
              "typeof\nadd2\nadd2\ntrace\n");
    m.ShowFrame();
    // A third one, attached by its name.
    Script(m, "push 5, \"三\", \"红球\", 3, \"_root\"\ngetvariable\npush \"attachMovie\"\ncallmethod\npop\nstop\n");
    m.ShowFrame();
    auto p = Play(m);
    EXPECT_TRUE(p->Take().empty());
    AnswerLibrary(*p, lib.Bytes());
    EXPECT_EQ(p->Frame(), (Lines{"库的初始化", "球的第一帧 共享", "球的第一帧 共享", "主 共享 undefined"}));
    EXPECT_EQ(p->Frame(), Lines{"球的第一帧 共享"});
    EXPECT_EQ(p->Frame(), Lines{});
    EXPECT_EQ(p->Frame(), Lines{});
}

// A library is read from the frame's share as a loaded movie is: one larger than the share
// arrives over frames, and its importer waits at the frame of the import until it has.
TEST(FlashLoading, ALibraryLargerThanTheFramesShareArrivesOverFrames)
{
    swftest::Movie lib;
    lib.version = 8;
    lib.SolidRect(1, 0, 0, 20 * 20, 20 * 20, 0xFFFF0000);
    swftest::Movie inner;
    inner.Place(1, 1);
    inner.ShowFrame();
    lib.Sprite(2, inner);
    lib.Export(2, text::GbkToUtf8("红球"));
    lib.InitAction(2, ActionAssembler::Assemble(text::GbkToUtf8("push \"库的初始化\"\ntrace\n")));
    // Two megabytes of noise after an action block's end: read, never run.
    std::vector<uint8_t> noise{0x00};
    for (uint64_t x = 0x9E3779B97F4A7C15ULL; noise.size() < (2u << 20);) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        noise.push_back(static_cast<uint8_t>(x));
    }
    lib.Tag(12, noise);
    lib.ShowFrame();
    const std::vector<uint8_t> bytes = lib.Bytes('C');

    swftest::Movie m;
    m.version = 8;
    Import(m, "库/大库.swf", {{7, "红球"}});
    m.Place(1, 7, 20 * 20, 20 * 20, text::GbkToUtf8("一"));
    Script(m, "push \"主\"\ntrace\nstop\n");
    m.ShowFrame();
    for (const long long share : {scriptshare::kFrameShare, 1000000LL}) {
        SCOPED_TRACE(share);
        flash::ScriptLimits limits;
        limits.ownShare = share;
        auto p = swftest::PlayLoading(m, std::move(limits));
        EXPECT_TRUE(p->Take().empty());
        AnswerLibrary(*p, bytes);
        int frames = 1;
        Lines heard = p->Frame();
        for (; heard.empty() && frames < 100; ++frames) heard = p->Frame();
        EXPECT_EQ(heard, (Lines{"库的初始化", "主"}));
        if (share == scriptshare::kFrameShare) {
            EXPECT_EQ(frames, 1);
        } else {
            EXPECT_GT(frames, 2);
        }
    }
}

uint8_t Pcm16Mono5k()
{
    return static_cast<uint8_t>(3 << 4 | 0 << 2 | 2);
}

// DefineSound of 1102 samples all of one value.
void ToneSound(swftest::Movie& m, uint16_t id, int16_t value)
{
    swftest::Bits b;
    b.U16(id);
    b.U8(Pcm16Mono5k());
    b.U32(1102);
    for (int i = 0; i < 1102; ++i) b.U16(static_cast<uint16_t>(value));
    m.Tag(14, b.bytes);
}

class FlashLoadingSound : public ::testing::Test {
protected:
    void SetUp() override { zvmedia::RecordReceivedSamples(true); }
    void TearDown() override { zvmedia::RecordReceivedSamples(false); }
    // The first sample a voice's sink received once the clock moved on.
    int16_t Heard(const std::shared_ptr<const zvmedia::Voice>& voice)
    {
        clock.Advance(50);
        EXPECT_TRUE(zvmedia::SyncOutput());
        auto s = voice ? voice->Received() : std::vector<int16_t>();
        return s.empty() ? 0 : s.front();
    }
    zvclock::ScopedManualClock clock{10000};
};

TEST_F(FlashLoadingSound, ImportedCharactersPlayTheLibrarysSounds)
{
    // The library: sound 1, a sprite that starts it, a button whose roll over plays it.
    swftest::Movie lib;
    ToneSound(lib, 1, 900);
    swftest::Movie inner;
    swftest::Bits start;
    start.U16(1);
    start.U8(0);
    inner.Tag(15, start.bytes);
    inner.Tag(12, ActionAssembler::Assemble("stop"));
    inner.ShowFrame();
    lib.Sprite(2, inner);
    lib.SolidRect(3, 0, 0, 200 * 20, 100 * 20, 0xFFFF0000);
    lib.Button2(4, {{0x0F, 3, 1}}, 0, {});
    swftest::Bits sounds;
    sounds.U16(4);
    sounds.U16(0);
    sounds.U16(1), sounds.U8(0);
    sounds.U16(0);
    sounds.U16(0);
    lib.Tag(17, sounds.bytes);
    lib.Export(2, text::GbkToUtf8("响球"));
    lib.Export(4, text::GbkToUtf8("响钮"));
    lib.ShowFrame();

    // The importer has a sound 1 of its own.
    swftest::Movie m;
    ToneSound(m, 1, -700);
    Import(m, "库/声.swf", {{7, "响球"}, {8, "响钮"}});
    m.Place(1, 7);
    m.Place(2, 8);
    Script(m, "stop");
    m.ShowFrame();
    auto p = Play(m);
    AnswerLibrary(*p, lib.Bytes());
    p->player->Advance();
    auto heard = p->player->Sounds();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(Heard(heard[0].voice), 900);
    p->player->MouseMove(50, 50);
    heard = p->player->Sounds();
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(Heard(heard[1].voice), 900);
}

TEST_F(FlashLoadingSound, AMovieLoadedIntoAClipPlaysItsOwnSounds)
{
    // The loaded movie starts its sound 1 on its first frame; the main movie has a sound 1
    // of its own, and loads the other into an empty clip.
    swftest::Movie loaded;
    ToneSound(loaded, 1, 900);
    swftest::Bits start;
    start.U16(1);
    start.U8(0);
    loaded.Tag(15, start.bytes);
    loaded.ShowFrame();
    swftest::Movie m;
    ToneSound(m, 1, -700);
    Script(m, "push 1, \"框\", 2, \"_root\"\ngetvariable\npush \"createEmptyMovieClip\"\ncallmethod\npop\n"
              "push \"章节/一.swf\", \"框\"\ngeturl2 0x40\nstop\n");
    m.ShowFrame();
    auto p = Play(m);
    EXPECT_TRUE(p->player->Sounds().empty());
    AnswerLibrary(*p, loaded.Bytes());
    p->player->Advance();
    const auto heard = p->player->Sounds();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(Heard(heard[0].voice), 900);
}

}  // namespace test_platform_flash_loading
