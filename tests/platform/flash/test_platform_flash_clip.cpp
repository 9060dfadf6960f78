// Scripts that drive the stage: the order frame, init and clip actions run in, paths and
// display properties, movie clip methods, clips as buttons, dragging, text fields and
// intervals; drawn headless and driven by the player's mouse input.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/flash/swf.h"
#include "platform/flash/swfplayer.h"
#include "tests/platform/flash/avmasm.h"
#include "tests/platform/flash/stage.h"
#include "tests/platform/flash/swfwriter.h"
#include "tests/platform/gdi/support.h"

namespace test_platform_flash_clip {

using swftest::ActionAssembler;
using Lines = std::vector<std::string>;

constexpr uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF;

struct Played {
    Lines traces;
    std::unique_ptr<flash::Player> player;
    MemDC dc{200, 100};
    uint32_t At(int x, int y)
    {
        dc.Fill(0xFF808080);
        player->Draw(dc.dc, RECT{0, 0, 200, 100}, false);
        return dc.At(x, y);
    }
    Lines Take()
    {
        Lines out;
        out.swap(traces);
        return out;
    }
};

std::unique_ptr<Played> Play(const swftest::Movie& m)
{
    EnsureGuiApp();
    auto bytes = m.Bytes();
    std::string error;
    auto movie = flash::ReadMovie(bytes.data(), bytes.size(), &error);
    EXPECT_TRUE(movie) << error;
    auto out = std::make_unique<Played>();
    Played* p = out.get();
    out->player = std::make_unique<flash::Player>(movie, nullptr, [p](const std::string& t) { p->traces.push_back(t); });
    out->player->SetViewSize(200, 100);
    return out;
}

void Script(swftest::Movie& m, const std::string& source)
{
    m.Tag(12, ActionAssembler::Assemble(source));
}

// Assembly of common expressions: a variable or path's value, a method call with literal
// arguments (as push writes them), a member set to a literal, a trace.
std::string Get(const std::string& path)
{
    return "push \"" + path + "\"\ngetvariable\n";
}

std::string Call(const std::string& path, const std::string& method, const Lines& args = {})
{
    std::string push = "push ";
    for (auto it = args.rbegin(); it != args.rend(); ++it) push += *it + ", ";
    return push + std::to_string(args.size()) + "\n" + Get(path) + "push \"" + method + "\"\ncallmethod\n";
}

std::string SetMember(const std::string& path, const std::string& member, const std::string& literal)
{
    return Get(path) + "push \"" + member + "\", " + literal + "\nsetmember\n";
}

std::string Trace(const std::string& path)
{
    return Get(path) + "trace\n";
}

// A red square of side px pixels as shape 1, a sprite of it as 2.
void RedSquare(swftest::Movie& m, int px = 20)
{
    m.Background(kWhite);
    m.SolidRect(1, 0, 0, px * 20, px * 20, kRed);
    swftest::Movie inner;
    inner.Place(1, 1);
    inner.ShowFrame();
    m.Sprite(2, inner);
}

TEST(FlashClip, InitFrameAndClipActionsRunInThePlayersOrder)
{
    swftest::Movie m;
    m.version = 6;
    swftest::Movie inner;
    Script(inner, "push \"child frame\"\ntrace");
    inner.ShowFrame();
    m.Sprite(2, inner);
    m.InitAction(2, ActionAssembler::Assemble("push \"init\"\ntrace"));
    m.PlaceWithEvents(1, 2, 0, 0, "kid",
                      {{flash::EventLoad, ActionAssembler::Assemble("push \"load\"\ntrace")},
                       {flash::EventEnterFrame, ActionAssembler::Assemble("push \"enter\"\ntrace")}});
    Script(m, "push \"root frame\"\ntrace");
    m.ShowFrame();
    Script(m, "push \"root frame 2\"\ntrace\nstop");
    m.ShowFrame();
    auto p = Play(m);
    EXPECT_EQ(p->Take(), (Lines{"init", "load", "child frame", "root frame"}));
    p->player->Advance();
    EXPECT_EQ(p->Take(), (Lines{"enter", "root frame 2"}));
    p->player->Advance();
    EXPECT_EQ(p->Take(), (Lines{"enter"}));
}

TEST(FlashClip, ConstructAndInitializeRunBeforeTheClipsFirstFrame)
{
    // The frame's init actions and its script before or after the placement in the file: the
    // init actions run first, then construction (the class's prototype already on the clip
    // for the construct event), then the frame's actions.
    const Lines scriptLast{"construct function", "ctor k", "initialize", "load", "onLoad", "frame", "root frame k"};
    const Lines scriptFirst{"construct function", "ctor k", "root frame k", "initialize", "load", "onLoad", "frame"};
    const struct {
        bool initFirst, scriptFirst;
        const Lines& expected;
    } cases[] = {
        {true, false, scriptLast},
        {true, true, scriptFirst},
        {false, false, scriptLast},
        {false, true, scriptFirst},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "init first " << c.initFirst << ", script first " << c.scriptFirst);
        swftest::Movie m;
        m.version = 7;
        swftest::Movie inner;
        Script(inner, "push \"frame\"\ntrace");
        inner.ShowFrame();
        m.Sprite(2, inner);
        m.Export(2, "kid");
        // The sprite's init actions register its class, with an onLoad method; the clip placed
        // in the same frame is made by it.
        const auto init =
            ActionAssembler::Assemble("function -\npush \"ctor \", \"this\"\ngetvariable\npush \"_name\"\n"
                                      "getmember\nadd2\ntrace\nend\nstoreregister 1\npush \"prototype\"\n"
                                      "getmember\npush \"onLoad\"\nfunction -\npush \"onLoad\"\ntrace\nend\n"
                                      "setmember\npush r:1, \"kid\", 2\n" +
                                      Get("Object") + "push \"registerClass\"\ncallmethod\npop");
        auto say = [](const char* what) { return ActionAssembler::Assemble(std::string("push \"") + what + "\"\ntrace"); };
        const std::string script = "push \"root frame \"\n" + Get("k._name") + "add2\ntrace\nstop";
        if (c.initFirst) m.InitAction(2, init);
        if (c.scriptFirst) Script(m, script);
        // Written in another order than they run.
        m.PlaceWithEvents(1, 2, 0, 0, "k",
                          {{flash::EventLoad, say("load")},
                           {flash::EventInitialize, say("initialize")},
                           {flash::EventConstruct, ActionAssembler::Assemble("push \"construct \"\n" + Get("this.onLoad") +
                                                                             "typeof\nadd2\ntrace")}});
        if (!c.scriptFirst) Script(m, script);
        if (!c.initFirst) m.InitAction(2, init);
        m.ShowFrame();
        auto p = Play(m);
        EXPECT_EQ(p->Take(), c.expected);
        p->player->Advance();
        EXPECT_TRUE(p->Take().empty());
    }
}

TEST(FlashClip, ClipsAClipPlacesLaterAreConstructedBeforeTheFramesActions)
{
    // 外 places 球 on its second frame, as the main timeline enters a frame with actions:
    // 球's construct event runs before them, its load event after.
    swftest::Movie m;
    m.version = 7;
    RedSquare(m);
    auto say = [](const char* what) { return ActionAssembler::Assemble(std::string("push \"") + what + "\"\ntrace"); };
    swftest::Movie outer;
    outer.ShowFrame();
    outer.PlaceWithEvents(1, 2, 0, 0, "球", {{flash::EventLoad, say("load")}, {flash::EventConstruct, say("construct")}});
    Script(outer, "stop");
    outer.ShowFrame();
    m.Sprite(3, outer);
    m.Place(1, 3, 0, 0, "外");
    m.ShowFrame();
    Script(m, "push \"root frame\"\ntrace\nstop");
    m.ShowFrame();
    auto p = Play(m);
    EXPECT_TRUE(p->Take().empty());
    p->player->Advance();
    EXPECT_EQ(p->Take(), (Lines{"construct", "root frame", "load"}));
}

TEST(FlashClip, ClipsLeavingTheStageRunTheirUnloadEvents)
{
    swftest::Movie m;
    m.version = 7;
    RedSquare(m);
    // 3: a sprite with a child clip that has an unload method of its own.
    swftest::Movie outer;
    outer.Place(1, 2, 0, 0, "child");
    Script(outer, Get("child") + "push \"onUnload\"\nfunction -\npush \"child unload\"\ntrace\nend\nsetmember");
    outer.ShowFrame();
    m.Sprite(3, outer);
    const auto unload = ActionAssembler::Assemble("push \"event unload \", \"this\"\ngetvariable\npush \"n\"\n"
                                                  "getmember\nadd2\ntrace");
    m.PlaceWithEvents(1, 3, 0, 0, "a", {{flash::EventUnload, unload}});
    m.PlaceWithEvents(2, 2, 0, 0, "b", {{flash::EventUnload, unload}});
    Script(m, SetMember("a", "n", "1") + SetMember("b", "n", "2") + Get("a") +
                  "push \"onUnload\"\nfunction -\npush \"method unload\"\ntrace\nend\nsetmember\n" +
                  Call("_root", "createEmptyMovieClip", {"\"s\"", "5"}) + "pop\n" + Get("s") +
                  "push \"onUnload\"\nfunction -\npush \"script clip unload\"\ntrace\nend\nsetmember\nstop");
    m.ShowFrame();
    // Frame 1: a leaves by the timeline, before the frame's script; the script removes s.
    m.Remove(1);
    Script(m, "push \"frame 1\"\ntrace\n" + Call("s", "removeMovieClip") + "pop\nstop");
    m.ShowFrame();
    auto p = Play(m);
    p->Take();
    p->player->GotoFrame(1);
    EXPECT_EQ(p->Take(), (Lines{"child unload", "event unload 1", "method unload", "frame 1", "script clip unload"}));
    // Back to the start: b, placed by the timeline, leaves and comes again.
    p->player->GotoFrame(0);
    EXPECT_EQ(p->Take().front(), "event unload 2");
    p->player->Advance();
    EXPECT_EQ(p->At(5, 5), kRed);
}

// Unload events reach _root as the level the clip left, however deep they run: the clip is
// off the stage by then, its parent possibly too.
TEST(FlashClip, UnloadEventsWriteToTheirLevelsRoot)
{
    swftest::Movie m;
    m.version = 7;
    RedSquare(m);
    // 3: a sprite holding 子 (sprite 2) whose onUnload adds 10 to _root.x.
    swftest::Movie outer;
    outer.Place(1, 2, 0, 0, "子");
    Script(outer, Get("子") + "push \"onUnload\"\nfunction -\npush \"_root\"\ngetvariable\npush \"x\"\n" +
                      Get("_root.x") + "push 10\nadd2\nsetmember\nend\nsetmember");
    outer.ShowFrame();
    m.Sprite(3, outer);
    // 框 adds 1 to _root.x when it leaves, and traces what its own x is then.
    const auto unload = ActionAssembler::Assemble("push \"_root\"\ngetvariable\npush \"x\"\n" + Get("_root.x") +
                                                  "push 1\nadd2\nsetmember\n" + Trace("this.x") + Trace("_root.x"));
    m.PlaceWithEvents(1, 3, 0, 0, "框", {{flash::EventUnload, unload}});
    Script(m, "push \"x\", 0\nsetvariable\nstop");
    m.ShowFrame();
    m.Remove(1);
    Script(m, Trace("x") + "stop");
    m.ShowFrame();
    auto p = Play(m);
    p->Take();
    p->player->GotoFrame(1);
    EXPECT_EQ(p->Take(), (Lines{"undefined", "11", "11"}));
}

// A clip leaving the stage has lost its name and parent when its unload event runs: it
// names itself _level0, in whatever level it was, while _root is still the level it left.
TEST(FlashClip, ClipsBeingUnloadedNameThemselvesLevelZero)
{
    for (const int level : {0, 1}) {
        SCOPED_TRACE(level);
        swftest::Movie loaded;
        loaded.version = 7;
        RedSquare(loaded);
        loaded.PlaceWithEvents(1, 2, 0, 0, "框",
                               {{flash::EventUnload, ActionAssembler::Assemble(Trace("this") + Trace("this._name") +
                                                                               Get("this._parent") + "typeof\ntrace\n" +
                                                                               Trace("_root"))}});
        loaded.ShowFrame();
        loaded.Remove(1);
        Script(loaded, "stop");
        loaded.ShowFrame();
        swftest::Movie m;
        m.version = 7;
        Script(m, "push \"l.swf\", \"_level" + std::to_string(level) + "\"\ngeturl2 0\nstop");
        m.ShowFrame();
        auto p = swftest::PlayLoading(m);
        p->Answer("l.swf", true, loaded.Bytes());
        EXPECT_EQ(p->Take(), (Lines{"_level0", "", "undefined", "_level" + std::to_string(level)}));
    }
}

// Level 0 is the main timeline; no movie is loaded onto another level, so they name nothing.
TEST(FlashClip, LevelZeroIsTheRootAndOtherLevelsAreEmpty)
{
    for (int version : {5, 7}) {
        swftest::Movie m;
        m.version = version;
        RedSquare(m);
        m.Place(1, 2, 0, 0, "a");
        Script(m, "push \"_level0\"\ngetvariable\npush \"_root\"\ngetvariable\nequals2\ntrace\n" +
                      SetMember("_level0", "v", "5") + Trace("_root.v") + Trace("_level0.a._name") +
                      Trace("_level0/a:_name") + "push \"_level1\"\ngetvariable\ntypeof\ntrace\n" +
                      "push \"_level99999999999999\"\ngetvariable\ntypeof\ntrace\n" +
                      "push \"_levelx\", 1\nsetvariable\n" + Trace("_levelx") +
                      "settarget \"_level0/a\"\npush \"w\", 2\nsetvariable\nsettarget\n" + Trace("a.w") +
                      "push \"_level1\", 0, 50\nsetproperty\n" + Trace("a._x") + "stop");
        m.ShowFrame();
        auto p = Play(m);
        EXPECT_EQ(p->Take(), (Lines{"true", "5", "a", "a", "undefined", "undefined", "1", "2", "0"})) << version;
    }
}

TEST(FlashClip, PathsAndDisplayPropertiesReachNestedClips)
{
    swftest::Movie m;
    RedSquare(m);
    swftest::Movie outer;
    outer.Place(1, 2, 0, 0, "b");
    outer.ShowFrame();
    m.Sprite(3, outer);
    m.Place(1, 3, 0, 0, "a");
    Script(m, "push \"/a/b:v\", 5\nsetvariable\n" + Trace("_root.a.b.v") +
                  SetMember("_root.a.b", "_x", "100") +
                  "push \"a/b\", 1, 50\nsetproperty\n"
                  "push \"/a/b\", 0\ngetproperty\ntrace\n" +
                  Get("_root.a.b") + "targetpath\ntrace\n" + Trace("_root.a.b._target") +
                  "settarget \"/a/b\"\n" + Trace("_name") + Trace("v") + "settarget\n" + Trace("_name") +
                  SetMember("a", "_alpha", "50") + Trace("a._alpha") + "stop");
    m.ShowFrame();
    auto p = Play(m);
    EXPECT_EQ(p->Take(), (Lines{"5", "100", "_level0.a.b", "/a/b", "b", "5", "", "50"}));
    EXPECT_NE(p->At(110, 60), kWhite);  // moved to (100, 50), half transparent
    EXPECT_EQ(p->At(5, 5), kWhite);
}

TEST(FlashClip, EmptyClipsDrawWhatTheDrawingMethodsDraw)
{
    swftest::Movie m;
    m.Background(kWhite);
    Script(m, Call("_root", "createEmptyMovieClip", {"\"c\"", "5"}) + "pop\n" +
                  Call("c", "beginFill", {"255", "100"}) + "pop\n" + Call("c", "moveTo", {"0", "0"}) + "pop\n" +
                  Call("c", "lineTo", {"40", "0"}) + "pop\n" + Call("c", "lineTo", {"40", "40"}) + "pop\n" +
                  Call("c", "lineTo", {"0", "40"}) + "pop\n" + Call("c", "endFill") + "pop\n" +
                  SetMember("c", "_x", "100") + Call("c", "getDepth") + "trace\n" +
                  Call("_root", "getNextHighestDepth") + "trace\n" + Call("c", "getBounds", {"\"_root\""}) +
                  "push \"xMin\"\ngetmember\ntrace\n" + Call("c", "getBounds", {"\"_root\""}) +
                  "push \"xMax\"\ngetmember\ntrace\n" + Call("c", "hitTest", {"120", "20", "true"}) + "trace\n" +
                  Call("c", "hitTest", {"50", "20", "true"}) + "trace\n" + Trace("c._width") + "stop");
    m.ShowFrame();
    auto p = Play(m);
    EXPECT_EQ(p->Take(), (Lines{"5", "6", "100", "140", "true", "false", "40"}));
    EXPECT_EQ(p->At(120, 20), kBlue);
    EXPECT_EQ(p->At(20, 20), kWhite);
}

// of.method(space).side, of and space named by paths (as a script reads them).
std::string BoundsSide(const std::string& of, const std::string& space, const std::string& side = "xMin",
                       const std::string& method = "getBounds")
{
    return Get(space) + "push 1\n" + Get(of) + "push \"" + method + "\"\ncallmethod\npush \"" + side +
           "\"\ngetmember\n";
}

// An empty clip has no bounds: each side is the player's large number. In the clip's own
// space it is 6710886.35; in another's, 6710886.4 while level 0 holds a movie of version 8
// or later, and for the rest of the player's life once code of such a movie asked for
// bounds (in any space), else 6710886.35. Here the movie in level 1 asks for its empty
// clip's bounds in its own space (or for its own, being empty, in its own space), then
// level 0's function for its own empty clip's (by getRect, which version 7 movies do not
// have), then level 1 for its empty clip's again, and in the clip's own space.
TEST(FlashClip, AnEmptyClipsBoundsAreTheLargeNumber)
{
    const std::string kept = "6710886.35", rounded = "6710886.4";
    const struct {
        int level0, level1;
        bool ownFirst;  // level 1 asks first for its own bounds
        Lines expected;
    } cases[] = {
        {8, 8, false, {rounded, rounded, rounded, kept}},
        {7, 7, false, {kept, kept, kept, kept}},  // a player of its own: the one before has no say
        {8, 7, false, {rounded, rounded, rounded, kept}},
        {7, 8, false, {rounded, rounded, rounded, kept}},
        {7, 8, true, {kept, rounded, rounded, kept}},
        {7, 7, true, {kept, kept, kept, kept}},
        {8, 8, true, {kept, rounded, rounded, kept}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "level 0 version " << c.level0 << ", level 1 version " << c.level1
                                        << (c.ownFirst ? ", its own bounds first" : ""));
        swftest::Movie loaded;
        loaded.version = c.level1;
        Script(loaded, Call("this", "createEmptyMovieClip", {"\"e\"", "1"}) + "pop\n" +
                           BoundsSide(c.ownFirst ? "this" : "e", "this") + "trace\n" + Call("_level0", "ask") +
                           "pop\n" + BoundsSide("e", "this", "yMax") + "trace\n" + BoundsSide("e", "e") +
                           "trace\nstop");
        loaded.ShowFrame();
        swftest::Movie m;
        m.version = c.level0;
        Script(m, Call("_root", "createEmptyMovieClip", {"\"r\"", "5"}) + "pop\npush \"ask\"\nfunction -\n" +
                      BoundsSide("r", "_level0", "xMin", c.level0 >= 8 ? "getRect" : "getBounds") +
                      "trace\nend\nsetvariable\npush \"l.swf\", \"_level1\"\ngeturl2 0\nstop");
        m.ShowFrame();
        auto p = swftest::PlayLoading(m);
        EXPECT_TRUE(p->Take().empty());
        p->Answer("l.swf", true, loaded.Bytes());
        EXPECT_EQ(p->Take(), c.expected);
    }
}

// A movie loaded into a clip of another movie by MovieClipLoader, as the player's recordings
// have it: the parent asks for its empty clip's bounds in its own space before the load,
// as the load ends and two frames later; between the last two the child, at its first
// frame after loading, asks in the clip's space for an empty clip's bounds or its own.
// Members a version added are those of the version of the movie whose code asks, wherever
// it was loaded: getRect (version 8) is there for code of a version 8 child of a version 7
// parent, and not for code of a version 7 child of a version 8 parent.
TEST(FlashClip, ALoadedMovieAsksForBoundsByItsOwnVersion)
{
    const std::string kept = "6710886.35", rounded = "6710886.4";
    const struct {
        int parent, child;
        const char* of;      // the clip whose bounds the child asks for
        const char* space;   // in which clip's space
        const char* method;
        std::string parentBefore, parentAfter, asked;
    } cases[] = {
        {7, 8, "this", "内", "getBounds", kept, rounded, rounded},
        {7, 8, "this", "内", "getRect", kept, rounded, rounded},
        {7, 8, "this", "this", "getBounds", kept, rounded, kept},
        {7, 7, "this", "内", "getBounds", kept, kept, kept},
        {7, 7, "this", "内", "getRect", kept, kept, "undefined"},
        {8, 7, "this", "内", "getRect", rounded, rounded, "undefined"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "parent " << c.parent << ", child " << c.child << ": " << c.of << "."
                                        << c.method << "(" << text::GbkToUtf8(c.space) << ")");
        const std::string parent = "Parent (" + std::to_string(c.parent) + ") ";
        const std::string child = "Child (" + std::to_string(c.child) + ") ";
        swftest::Movie loaded;
        loaded.version = c.child;
        // Names in the scripts are UTF-8 from version 6 on.
        Script(loaded, text::GbkToUtf8("push \"" + child + "loaded\"\ntrace\n" +
                                       Call("this", "createEmptyMovieClip", {"\"内\"", "1"}) + "pop\n" + Get("this") +
                                       "push \"onEnterFrame\"\nfunction -\npush \"" + child + "\"\n" +
                                       BoundsSide(c.of, c.space, "xMin", c.method) + "add2\ntrace\n" + Get("this") +
                                       "push \"onEnterFrame\", null\nsetmember\nend\nsetmember\nstop"));
        loaded.ShowFrame();
        swftest::Movie m;
        m.version = c.parent;
        const std::string ask = "push 0\n" + Get("this") + "push \"问\"\ncallmethod\npop\n";
        Script(m, text::GbkToUtf8(
                      Call("_root", "createEmptyMovieClip", {"\"片\"", "1"}) + "pop\npush \"n\", 0\nsetvariable\n" +
                      "push \"问\"\nfunction -\npush \"" + parent + "\"\n" + BoundsSide("片", "this") +
                      "add2\ntrace\nend\nsetvariable\n" + ask +
                      "push 0, \"MovieClipLoader\"\nnewobject\nstoreregister 1\npop\n" + Get("this") +
                      "push 1, r:1, \"addListener\"\ncallmethod\npop\n" + Get("this") +
                      "push \"onLoadInit\"\nfunction - mc\n" + ask + Get("this") +
                      "push \"onEnterFrame\"\nfunction -\npush \"n\"\n" + Get("n") + "increment\nsetvariable\n" +
                      Get("n") + "push 2\nequals2\nnot\nif later\n" + ask + Get("this") +
                      "push \"onEnterFrame\", null\nsetmember\nlater:\nend\nsetmember\nend\nsetmember\n"
                      "push \"片\", \"子片.swf\", 2, r:1, \"loadClip\"\ncallmethod\npop\nstop"));
        m.ShowFrame();
        auto p = swftest::PlayLoading(m);
        EXPECT_EQ(p->Take(), (Lines{parent + c.parentBefore}));
        p->Answer("子片.swf", true, loaded.Bytes());
        for (int frame = 0; frame < 4; ++frame) p->player->Advance();
        EXPECT_EQ(p->Take(), (Lines{child + "loaded", parent + c.parentBefore, child + c.asked, parent + c.parentAfter}));
    }
}

TEST(FlashClip, ClipsOfScriptsOutliveTheTimelineGoingBack)
{
    swftest::Movie m;
    RedSquare(m);
    m.Place(1, 2, 0, 0, "a");
    m.ShowFrame();
    Script(m, Call("_root", "createEmptyMovieClip", {"\"c\"", "1"}) + "pop\n" + Call("c", "beginFill", {"255"}) +
                  "pop\n" + Call("c", "moveTo", {"100", "0"}) + "pop\n" + Call("c", "lineTo", {"120", "0"}) + "pop\n" +
                  Call("c", "lineTo", {"120", "20"}) + "pop\n" + Call("c", "lineTo", {"100", "20"}) + "pop\n" +
                  Call("c", "endFill") + "pop\ngotoframe 0\nstop");
    m.ShowFrame();
    auto p = Play(m);
    p->player->Advance();
    EXPECT_EQ(p->player->CurrentFrame(), 0);
    EXPECT_EQ(p->At(110, 10), kBlue);
    EXPECT_EQ(p->At(5, 5), kRed);
}

TEST(FlashClip, AttachedClipsAreMadeByTheirRegisteredClass)
{
    swftest::Movie m;
    RedSquare(m);
    m.Export(2, "ball");
    Script(m, "function Ball\npush \"ctor \", \"this\"\ngetvariable\npush \"_name\"\ngetmember\nadd2\ntrace\nend\n" +
                  Get("Ball") + "push \"prototype\"\ngetmember\npush \"onLoad\"\n"
                                "function -\npush \"loaded\"\ntrace\nend\nsetmember\n" +
                  Get("Ball") + "push \"ball\", 2\n" + Get("Object") + "push \"registerClass\"\ncallmethod\npop\n" +
                  Call("_root", "attachMovie", {"\"ball\"", "\"b1\"", "3"}) + "pop\n" + Get("b1") + Get("Ball") +
                  "instanceof\ntrace\n" + SetMember("b1", "_x", "150") + "stop");
    m.ShowFrame();
    auto p = Play(m);
    EXPECT_EQ(p->Take(), (Lines{"ctor b1", "true", "loaded"}));
    EXPECT_EQ(p->At(155, 5), kRed);
}

// A class whose constructor removes the clip it makes: attachMovie still answers that clip,
// now off the stage.
TEST(FlashClip, AttachedClipsTheirClassRemovesAreAnsweredOffTheStage)
{
    swftest::Movie m;
    RedSquare(m);
    m.Export(2, "ball");
    Script(m, "function Ball\n" + Get("this") + "removesprite\nend\n" + Get("Ball") + "push \"ball\", 2\n" +
                  Get("Object") + "push \"registerClass\"\ncallmethod\npop\n" +
                  Call("_root", "attachMovie", {"\"ball\"", "\"b1\"", "3"}) + "storeregister 1\ntypeof\ntrace\n" +
                  "push r:1, \"_name\"\ngetmember\ntrace\n" + Get("b1") + "typeof\ntrace\nstop");
    m.ShowFrame();
    auto p = Play(m);
    EXPECT_EQ(p->Take(), (Lines{"movieclip", "undefined", "undefined"}));
    EXPECT_EQ(p->At(5, 5), kWhite);
}

TEST(FlashClip, DuplicatesDepthsAndRemoval)
{
    swftest::Movie m;
    RedSquare(m);
    m.SolidRect(3, 0, 0, 400, 400, kBlue);
    swftest::Movie blue;
    blue.Place(1, 3);
    blue.ShowFrame();
    m.Sprite(4, blue);
    m.Place(1, 2, 0, 0, "red");
    m.Place(2, 4, 200, 200, "blue");  // over the red one's lower right quarter
    Script(m, Call("red", "duplicateMovieClip", {"\"red2\"", "7"}) + "pop\n" + SetMember("red2", "_x", "100") +
                  Call("red2", "getDepth") + "trace\n" + "stop");
    m.ShowFrame();
    Script(m, Call("red", "swapDepths", {"\"blue\""}) + "pop\n" + Call("red2", "removeMovieClip") + "pop\n" +
                  Call("red", "removeMovieClip") + "pop\n" + "stop");
    m.ShowFrame();
    auto p = Play(m);
    EXPECT_EQ(p->Take(), (Lines{"7"}));
    EXPECT_EQ(p->At(105, 5), kRed);
    EXPECT_EQ(p->At(15, 15), kBlue);
    p->player->GotoFrame(1);
    EXPECT_EQ(p->At(105, 5), kWhite);  // the duplicate is gone
    EXPECT_EQ(p->At(15, 15), kRed);    // the timeline's clip stays, now above
}

TEST(FlashClip, EnterFrameMethodsMoveClipsEachFrame)
{
    swftest::Movie m;
    RedSquare(m);
    m.Place(1, 2, 0, 0, "a");
    Script(m, Get("a") + "push \"onEnterFrame\"\nfunction2 - 2 0x01\npush r:1, \"_x\", r:1, \"_x\"\ngetmember\n"
                         "push 30\nadd2\nsetmember\nend\nsetmember\nstop");
    m.ShowFrame();
    auto p = Play(m);
    EXPECT_EQ(p->At(5, 5), kRed);
    for (int i = 0; i < 3; ++i) p->player->Advance();
    EXPECT_EQ(p->At(95, 5), kRed);
    EXPECT_EQ(p->At(85, 5), kWhite);
}

TEST(FlashClip, ClipsWithButtonMethodsAnswerTheMouse)
{
    swftest::Movie m;
    RedSquare(m);
    m.Place(1, 2, 0, 0, "a");
    std::string handlers;
    for (const char* name : {"onRollOver", "onRollOut", "onPress", "onRelease", "onReleaseOutside"})
        handlers += Get("a") + "push \"" + name + "\"\nfunction -\npush \"" + name + "\"\ntrace\nend\nsetmember\n";
    Script(m, handlers + "stop");
    m.ShowFrame();
    auto p = Play(m);
    p->player->MouseMove(100, 50);
    p->player->MouseMove(5, 5);
    p->player->MouseDown(5, 5);
    p->player->MouseUp(6, 6);
    EXPECT_EQ(p->Take(), (Lines{"onRollOver", "onPress", "onRelease"}));
    p->player->MouseDown(5, 5);
    p->player->MouseMove(100, 50);
    p->player->MouseUp(100, 50);
    EXPECT_EQ(p->Take(), (Lines{"onPress", "onReleaseOutside"}));
}

TEST(FlashClip, DraggedClipsFollowTheMouse)
{
    swftest::Movie m;
    RedSquare(m);
    m.Place(1, 2, 0, 0, "a");
    Script(m, Get("a") + "push \"onPress\"\nfunction2 - 2 0x01\npush 0, r:1, \"startDrag\"\ncallmethod\nend\nsetmember\n" +
                  Get("a") + "push \"onRelease\"\nfunction2 - 2 0x01\npush 0, r:1, \"stopDrag\"\ncallmethod\nend\n"
                             "setmember\nstop");
    m.ShowFrame();
    auto p = Play(m);
    p->player->MouseMove(5, 5);
    p->player->MouseDown(5, 5);
    p->player->MouseMove(105, 55);
    EXPECT_EQ(p->At(110, 60), kRed);
    EXPECT_EQ(p->At(5, 5), kWhite);
    p->player->MouseUp(105, 55);
    p->player->MouseMove(150, 90);
    EXPECT_EQ(p->At(110, 60), kRed);
}

TEST(FlashClip, AButtonCountsClicksIntoABoundTextField)
{
    swftest::Movie m;
    m.Background(kWhite);
    m.SolidRect(1, 0, 0, 400, 400, kRed);
    m.Button2(10, {{0x0F, 1, 1}}, 0x0008,
              {ActionAssembler::Assemble("push \"count\", \"count\"\ngetvariable\nincrement\nsetvariable", false)});
    m.Place(1, 10, 0, 0);
    m.EditText(11, 0, 2000, 0, 400, 0, 240, 0xFF000000, "0", 0, 0, 0, "count");
    m.Place(2, 11, 1000, 1000, "field");
    Script(m, "stop");
    m.ShowFrame();
    Script(m, Trace("field.text") + Trace("count") + "stop");
    m.ShowFrame();
    auto p = Play(m);
    for (int i = 0; i < 3; ++i) {
        p->player->MouseMove(5, 5);
        p->player->MouseDown(5, 5);
        p->player->MouseUp(5, 5);
    }
    p->player->GotoFrame(1);
    EXPECT_EQ(p->Take(), (Lines{"3", "3"}));
}

TEST(FlashClip, TextFieldsMadeByScriptsKeepTheirText)
{
    swftest::Movie m;
    m.Background(kWhite);
    Script(m, Call("_root", "createTextField", {"\"t\"", "1", "0", "0", "100", "20"}) + "pop\n" +
                  SetMember("t", "text", u8"\"汉字\"") + Trace("t.text") + Trace("t._width") +
                  SetMember("t", "htmlText", "\"<p><b>bold</b> &amp; plain</p>\"") + Trace("t.text") +
                  SetMember("t", "variable", "\"v\"") + "push \"v\", 7\nsetvariable\nstop");
    m.ShowFrame();
    Script(m, Trace("t.text") + "stop");
    m.ShowFrame();
    auto p = Play(m);
    p->player->GotoFrame(1);
    EXPECT_EQ(p->Take(), (Lines{u8"汉字", "100", "bold & plain", "7"}));
}

TEST(FlashClip, ButtonObjectsMouseListenersStageAndColor)
{
    swftest::Movie m;
    m.version = 6;
    RedSquare(m);
    m.SolidRect(3, 0, 0, 400, 400, kBlue);
    m.Button2(10, {{0x0F, 3, 1}}, 0, {});
    m.Place(1, 2, 0, 0, "a");
    m.Place(2, 10, 2000, 0, "btn");
    Script(m, Get("btn") + "push \"onRelease\"\nfunction2 - 2 0x01\npush \"pressed \", r:1, \"_name\"\ngetmember\n"
                           "add2\ntrace\nend\nsetmember\n"
                           "push \"l\", 0\ninitobject\nsetvariable\n" +
                  Get("l") + "push \"onMouseDown\"\nfunction -\npush \"down\"\ntrace\nend\nsetmember\n" + Get("l") +
                  "push 1\n" + Get("Mouse") + "push \"addListener\"\ncallmethod\npop\n" + Trace("Stage.width") +
                  "push \"c\", \"a\", 1, \"Color\"\nnewobject\nsetvariable\n" + Call("c", "setRGB", {"255"}) + "pop\n" +
                  Call("c", "getRGB") + "trace\n" + Trace("Key.LEFT") + "stop");
    m.ShowFrame();
    auto p = Play(m);
    EXPECT_EQ(p->Take(), (Lines{"200", "255", "37"}));
    EXPECT_EQ(p->At(5, 5), kBlue);  // the red square coloured blue
    p->player->MouseMove(105, 5);
    p->player->MouseDown(105, 5);
    p->player->MouseUp(105, 5);
    EXPECT_EQ(p->Take(), (Lines{"down", "pressed btn"}));
}

TEST(FlashClip, KeysReachClipEventsListenersAndKeyPresses)
{
    swftest::Movie m;
    m.version = 6;
    RedSquare(m);
    auto enter = ActionAssembler::Assemble("push \"enter pressed\"\ntrace");
    enter.insert(enter.begin(), 13);  // the key the press event waits for
    m.PlaceWithEvents(1, 2, 0, 0, "a",
                      {{flash::EventKeyDown, ActionAssembler::Assemble("push \"clip keydown\"\ntrace")},
                       {flash::EventKeyPress, enter}});
    Script(m, "push \"l\", 0\ninitobject\nsetvariable\n" + Get("l") +
                  "push \"onKeyDown\"\nfunction -\npush \"listener \"\n" + Call("Key", "getCode") +
                  "add2\ntrace\nend\nsetmember\n" + Get("l") + "push 1\n" + Get("Key") +
                  "push \"addListener\"\ncallmethod\npop\nstop");
    m.ShowFrame();
    Script(m, Call("Key", "isDown", {"37"}) + "trace\n" + Call("Key", "isDown", {"13"}) + "trace\nstop");
    m.ShowFrame();
    auto p = Play(m);
    EXPECT_TRUE(p->player->KeyDown(13, 13));
    EXPECT_EQ(p->Take(), (Lines{"clip keydown", "listener 13", "enter pressed"}));
    p->player->KeyUp(13, 13);
    p->player->KeyDown(37, 0);
    EXPECT_EQ(p->Take(), (Lines{"clip keydown", "listener 37"}));
    p->player->GotoFrame(1);
    EXPECT_EQ(p->Take(), (Lines{"true", "false"}));
}

TEST(FlashClip, MasksSetByScriptsClipTheirClip)
{
    swftest::Movie m;
    RedSquare(m);
    m.Place(1, 2, 0, 0, "a");
    Script(m, Call("_root", "createEmptyMovieClip", {"\"mask\"", "3"}) + "pop\n" +
                  Call("mask", "beginFill", {"0"}) + "pop\n" + Call("mask", "lineTo", {"10", "0"}) + "pop\n" +
                  Call("mask", "lineTo", {"10", "10"}) + "pop\n" + Call("mask", "lineTo", {"0", "10"}) + "pop\n" +
                  Call("mask", "endFill") + "pop\n" + Get("mask") + "push 1\n" + Get("a") +
                  "push \"setMask\"\ncallmethod\npop\nstop");
    m.ShowFrame();
    auto p = Play(m);
    EXPECT_EQ(p->At(5, 5), kRed);
    EXPECT_EQ(p->At(15, 15), kWhite);  // outside the mask
}

TEST(FlashClip, DatesFollowThePlayersClock)
{
    swftest::Movie m;
    Script(m, "stop");
    m.ShowFrame();
    Script(m, "push \"d\", 0, \"Date\"\nnewobject\nsetvariable\n" + Call("d", "getUTCFullYear") + "trace\n" +
                  Call("d", "getUTCMonth") + "trace\n" + Call("d", "getUTCDate") + "trace\n" + Call("d", "getUTCHours") +
                  "trace\n" + Call("d", "getUTCDay") + "trace\n" + Call("Date", "UTC", {"2000", "1", "29"}) + "trace\n" +
                  "push 31, 0, 2000, 3, \"Date\"\nnewobject\npush \"e\"\nstackswap\nsetvariable\n" +
                  Call("e", "setMonth", {"1"}) + "pop\n" + Call("e", "getMonth") + "trace\n" + Call("e", "getDate") +
                  "trace\nstop");
    m.ShowFrame();
    auto p = Play(m);
    p->player->SetDateOrigin(1797298200000.0);  // 2026-12-15 01:30 UTC
    p->player->GotoFrame(1);
    EXPECT_EQ(p->Take(), (Lines{"2026", "11", "15", "1", "2", "951782400000", "2", "2"}));
}

TEST(FlashClip, IntervalsRunOnTheFramesClock)
{
    swftest::Movie m;
    m.rate = 10;  // 100 ms a frame
    Script(m, "push 250\nfunction -\npush 0, \"getTimer\"\ncallfunction\ntrace\nend\npush 2, \"setInterval\"\n"
              "callfunction\npush \"id\"\nstackswap\nsetvariable\nstop");
    m.ShowFrame();
    auto p = Play(m);
    p->player->Advance();
    p->player->Advance();
    EXPECT_TRUE(p->Take().empty());
    p->player->Advance();
    EXPECT_EQ(p->Take(), (Lines{"300"}));
    for (int i = 0; i < 3; ++i) p->player->Advance();
    EXPECT_EQ(p->Take(), (Lines{"500"}));
}

}  // namespace test_platform_flash_clip
