// Movies loaded by scripts into clips and levels: fetched through the player's load
// handler, drawn and run with their own characters, unloaded again.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/flash/swf.h"
#include "platform/flash/swfplayer.h"
#include "platform/picture/plbudget.h"
#include "platform/text/codepage.h"
#include "tests/platform/flash/avmasm.h"
#include "tests/platform/flash/swfwriter.h"
#include "tests/platform/gdi/support.h"

namespace test_platform_flash_loadmovie {

using swftest::ActionAssembler;
using Lines = std::vector<std::string>;

constexpr uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kGreen = 0xFF00FF00, kWhite = 0xFFFFFFFF;

struct Request {
    int id;
    std::string url;
};

struct Played {
    Lines traces;
    std::vector<Request> requests;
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
    // Answers the only load asked for and plays the frame that hears of it.
    void Answer(bool ok, const std::vector<uint8_t>& bytes)
    {
        ASSERT_EQ(requests.size(), 1u);
        player->LoadDone(requests[0].id, ok, bytes);
        requests.clear();
        player->Advance();
    }
};

// Texts of the tests are GBK; movies of version 6 and later hold UTF-8.
void Script(swftest::Movie& m, const std::string& gbk)
{
    m.Tag(12, ActionAssembler::Assemble(text::GbkToUtf8(gbk)));
}

// Plays a movie up to its second frame, the loads it asks for recorded; under a work's
// budget when given.
std::unique_ptr<Played> Play(const swftest::Movie& m, const std::shared_ptr<PLPictureBudget>& budget = nullptr,
                             flash::ScriptLimits limits = {})
{
    EnsureGuiApp();
    auto bytes = m.Bytes();
    std::string error;
    auto movie = flash::ReadMovie(bytes.data(), bytes.size(), &error, budget);
    EXPECT_TRUE(movie) << error;
    auto out = std::make_unique<Played>();
    Played* p = out.get();
    out->player = std::make_unique<flash::Player>(
        movie, nullptr, [p](const std::string& t) { p->traces.push_back(text::Utf8ToGbk(t)); }, nullptr,
        std::move(limits));
    out->player->SetViewSize(200, 100);
    out->player->SetLoadHandler([p](int id, const std::string& url, bool, const std::string&) {
        p->requests.push_back({id, text::Utf8ToGbk(url)});
    });
    out->player->Advance();
    return out;
}

// A movie to load: its shape 1 a square of side px pixels in colour at the origin, and a
// frame script that traces what it sees.
std::vector<uint8_t> Loaded(uint32_t argb, int px, const std::string& script)
{
    swftest::Movie m;
    m.SolidRect(1, 0, 0, px * 20, px * 20, argb);
    m.Place(1, 1);
    Script(m, script);
    m.ShowFrame();
    return m.Bytes();
}

std::string Trace(const std::string& path)
{
    return "push \"" + path + "\"\ngetvariable\ntrace\n";
}

// The main movie: a white stage with a red square as sprite 2, placed at (100, 40) as
// 框 with load and data events, scaled to twice its width, its variable x set.
swftest::Movie Stage(const std::string& script)
{
    swftest::Movie m;
    m.Background(kWhite);
    m.SolidRect(1, 0, 0, 20 * 20, 20 * 20, kRed);
    swftest::Movie inner;
    inner.Place(1, 1);
    inner.ShowFrame();
    m.Sprite(2, inner);
    m.PlaceWithEvents(1, 2, 100 * 20, 40 * 20, text::GbkToUtf8("框"),
                      {{flash::EventLoad, ActionAssembler::Assemble("push \"load\"\ntrace")},
                       {flash::EventData, ActionAssembler::Assemble("push \"data\"\ntrace")}});
    m.ShowFrame();
    Script(m, "push \"框\", 2, 200\nsetproperty\npush \"框.x\", 5\nsetvariable\n" + script + "stop");
    m.ShowFrame();
    return m;
}

TEST(FlashLoadMovie, LoadedMovieDrawsAndRunsInsideTheClip)
{
    // loadMovie("动画/小球.swf", "框") as the action and as the clip's method.
    const std::string asAction = "push \"动画/小球.swf\", \"框\"\ngeturl2 0x40\n";
    const std::string asMethod = "push \"动画/小球.swf\", 1, \"框\"\ngetvariable\npush \"loadMovie\"\ncallmethod\npop\n";
    for (const std::string& load : {asAction, asMethod}) {
        SCOPED_TRACE(load);
        auto p = Play(Stage(load));
        ASSERT_EQ(p->requests.size(), 1u);
        EXPECT_EQ(p->requests[0].url, "动画/小球.swf");
        EXPECT_EQ(p->At(135, 50), kRed);
        p->Take();
        // The loaded movie's shape 1 is blue: its own dictionary, not the main movie's.
        p->Answer(true, Loaded(kBlue, 20, Trace("this._url") + Trace("this._name") + Trace("x") +
                                              "push \"this\"\ngetvariable\npush \"_target\"\ngetmember\ntrace\n"));
        EXPECT_EQ(p->Take(), (Lines{"load", "动画/小球.swf", "框", "undefined", "/框", "data"}));
        // At the clip's place and scale.
        EXPECT_EQ(p->At(105, 45), kBlue);
        EXPECT_EQ(p->At(135, 58), kBlue);
        EXPECT_EQ(p->At(145, 50), kWhite);
        EXPECT_EQ(p->At(120, 62), kWhite);
    }
}

TEST(FlashLoadMovie, FailedOrBrokenLoadsLeaveTheClip)
{
    for (bool ok : {false, true}) {
        auto p = Play(Stage("push \"坏.swf\", \"框\"\ngeturl2 0x40\n"));
        p->Take();
        p->Answer(ok, {'F', 'W', 'S', 9, 0, 0, 0, 0});
        EXPECT_EQ(p->Take(), Lines{});
        EXPECT_EQ(p->At(135, 50), kRed);
    }
}

TEST(FlashLoadMovie, LevelsLoadAboveLevelZeroAndUnload)
{
    // loadMovieNum("层/一.swf", 1); its frame traces its path and address.
    auto p = Play(Stage("push \"层/一.swf\", \"_level1\"\ngeturl2 0\n"));
    ASSERT_EQ(p->requests.size(), 1u);
    EXPECT_EQ(p->requests[0].url, "层/一.swf");
    p->Take();
    p->Answer(true, Loaded(kGreen, 120, "push \"this\"\ngetvariable\npush \"_target\"\ngetmember\ntrace\n"
                                        "push \"_level1\"\ngetvariable\npush \"_url\"\ngetmember\ntrace\n"));
    EXPECT_EQ(p->Take(), (Lines{"_level1", "层/一.swf"}));
    // Drawn over the whole of level 0, its square at the stage's origin.
    EXPECT_EQ(p->At(110, 50), kGreen);
    EXPECT_EQ(p->At(5, 5), kGreen);
    EXPECT_EQ(p->At(150, 50), kWhite);

    // A level whose frame unloads it (unloadMovieNum(1)): level 0 shows again.
    auto q = Play(Stage("push \"层/一.swf\", \"_level1\"\ngeturl2 0\n"));
    q->Answer(true, Loaded(kGreen, 120, "push \"\", \"_level1\"\ngeturl2 0\n"));
    EXPECT_EQ(q->At(5, 5), kWhite);
    EXPECT_EQ(q->At(110, 50), kRed);
}

TEST(FlashLoadMovie, RootIsTheCodesLevelOrTheClipThatLockedIt)
{
    // _root and "/" of a movie in level 1 are level 1; in a clip, level 0, unless the
    // loaded movie set this._lockroot.
    const std::string sees = "push \"_root\"\ngetvariable\ntrace\npush \"/:x\"\ngetvariable\ntrace\n";
    auto p = Play(Stage("push \"层/一.swf\", \"_level1\"\ngeturl2 0\n"));
    p->Take();
    p->Answer(true, Loaded(kGreen, 120, "push \"x\", \"一\"\nsetvariable\n" + sees));
    EXPECT_EQ(p->Take(), (Lines{"_level1", "一"}));
    for (bool locked : {false, true}) {
        auto q = Play(Stage("push \"_root\"\ngetvariable\npush \"x\", \"零\"\nsetmember\n"
                            "push \"动画/小球.swf\", \"框\"\ngeturl2 0x40\n"));
        q->Take();
        const std::string lock = "push \"this\"\ngetvariable\npush \"_lockroot\", true\nsetmember\n";
        q->Answer(true, Loaded(kBlue, 20, "push \"x\", \"一\"\nsetvariable\n" + (locked ? lock : "") + sees));
        EXPECT_EQ(q->Take(), locked ? (Lines{"load", "_level0.框", "一", "data"}) : (Lines{"load", "_level0", "零", "data"}));
    }
}

TEST(FlashLoadMovie, ALevelsButtonsAnswerTheMouse)
{
    // loadMovieNum of a movie whose button, a 40-pixel square at its origin moved to
    // (20, 20), traces when released; the main movie's red square lies under it elsewhere.
    auto p = Play(Stage("push \"层/钮.swf\", \"_level1\"\ngeturl2 0\n"));
    p->Take();
    swftest::Movie level;
    level.SolidRect(1, 0, 0, 40 * 20, 40 * 20, kGreen);
    level.Button2(2, {{0x0F, 1, 1}}, 0x0008, {ActionAssembler::Assemble(text::GbkToUtf8("push \"按下\"\ntrace"), false)});
    level.Place(1, 2, 20 * 20, 20 * 20);
    Script(level, "push \"_root\"\ngetvariable\npush \"_target\"\ngetmember\ntrace\n");
    level.ShowFrame();
    p->Answer(true, level.Bytes());
    EXPECT_EQ(p->Take(), Lines{"_level1"});
    EXPECT_EQ(p->At(30, 30), kGreen);
    p->player->MouseMove(30, 30);
    p->player->MouseDown(30, 30);
    p->player->MouseUp(30, 30);
    EXPECT_EQ(p->Take(), Lines{"按下"});
    // Outside the button nothing answers.
    p->player->MouseDown(150, 80);
    p->player->MouseUp(150, 80);
    EXPECT_EQ(p->Take(), Lines{});
}

TEST(FlashLoadMovie, HiddenButtonsAndHiddenLevelsTakeNoClicks)
{
    // Two buttons in level 1: 藏 hides itself when released, 隐 hides its level.
    auto p = Play(Stage("push \"层/钮.swf\", \"_level1\"\ngeturl2 0\n"));
    p->Take();
    swftest::Movie level;
    level.SolidRect(1, 0, 0, 40 * 20, 40 * 20, kGreen);
    level.Button2(2, {{0x0F, 1, 1}}, 0x0008,
                  {ActionAssembler::Assemble(text::GbkToUtf8("push \"藏\"\ntrace\npush \"藏\", 7, false\nsetproperty"), false)});
    level.Button2(3, {{0x0F, 1, 1}}, 0x0008,
                  {ActionAssembler::Assemble(
                      text::GbkToUtf8("push \"隐\"\ntrace\npush \"_root\"\ngetvariable\npush \"_visible\", false\nsetmember"),
                      false)});
    level.Place(1, 2, 0, 0, text::GbkToUtf8("藏"));
    level.Place(2, 3, 100 * 20, 0);
    level.ShowFrame();
    p->Answer(true, level.Bytes());
    auto click = [&](int x, int y) {
        p->player->MouseMove(x, y);
        p->player->MouseDown(x, y);
        p->player->MouseUp(x, y);
        return p->Take();
    };
    EXPECT_EQ(click(10, 10), Lines{"藏"});
    EXPECT_EQ(click(10, 10), Lines{});
    EXPECT_EQ(click(110, 10), Lines{"隐"});
    EXPECT_EQ(click(110, 10), Lines{});
}

TEST(FlashLoadMovie, UnloadMovieAfterALoadEmptiesTheClip)
{
    auto p = Play(Stage("push \"小.swf\", \"框\"\ngeturl2 0x40\n"));
    p->Answer(true, Loaded(kBlue, 20, "push \"\", \"/框\"\ngeturl2 0x40\n"));
    EXPECT_EQ(p->At(110, 50), kWhite);
}

TEST(FlashLoadMovie, LoadsNestOnlySoDeep)
{
    // Each loaded movie loads itself again into a clip of its own.
    const std::string self = "push 1, \"内\", 2, \"this\"\ngetvariable\npush \"createEmptyMovieClip\"\ncallmethod\npop\n"
                             "push \"自.swf\", \"内\"\ngeturl2 0x40\n";
    auto p = Play(Stage("push \"自.swf\", \"框\"\ngeturl2 0x40\n"));
    const std::vector<uint8_t> bytes = Loaded(kBlue, 20, self);
    int loads = 0;
    while (!p->requests.empty() && loads < 100) {
        ++loads;
        p->Answer(true, bytes);
    }
    EXPECT_EQ(loads, 8);
    EXPECT_EQ(p->At(110, 50), kBlue);
}

// A picture of w x h pixels of one colour, as a JPEG, PNG or GIF file.
std::vector<uint8_t> Picture(const std::string& format, int w, int h, uint32_t argb)
{
    if (format == "jpg") return swftest::Movie::EncodeJpeg(w, h, std::vector<uint32_t>(static_cast<size_t>(w) * h, argb));
    if (format == "gif")
        return swftest::Movie::EncodeGif(w, h, {argb}, std::vector<uint8_t>(static_cast<size_t>(w) * h, 0));
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(argb);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Whether two colours differ by at most a few steps in each channel (JPEG is near).
bool Near(uint32_t a, uint32_t b)
{
    for (int shift : {24, 16, 8, 0})
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 6) return false;
    return true;
}

TEST(FlashLoadMovie, PicturesShowInTheClipOrLevelTheyLoadInto)
{
    for (const char* format : {"jpg", "png", "gif"}) {
        SCOPED_TRACE(format);
        const std::string url = std::string("图片/小猫.") + format;
        // Into 框, at its place and scale (twice as wide): 10 x 10 pixels of blue over 20 x 10.
        auto p = Play(Stage("push \"" + url + "\", \"框\"\ngeturl2 0x40\n"));
        ASSERT_EQ(p->requests.size(), 1u);
        EXPECT_EQ(p->requests[0].url, url);
        p->Take();
        p->Answer(true, Picture(format, 10, 10, kBlue));
        EXPECT_EQ(p->Take(), (Lines{"load", "data"}));
        EXPECT_TRUE(Near(p->At(101, 41), kBlue));
        EXPECT_TRUE(Near(p->At(118, 48), kBlue));
        EXPECT_EQ(p->At(122, 45), kWhite);
        EXPECT_EQ(p->At(110, 52), kWhite);
        // Into level 1, at the stage's origin over level 0.
        auto q = Play(Stage("push \"" + url + "\", \"_level1\"\ngeturl2 0\n"));
        q->Answer(true, Picture(format, 10, 10, kBlue));
        EXPECT_TRUE(Near(q->At(5, 5), kBlue));
        EXPECT_EQ(q->At(12, 5), kWhite);
        EXPECT_EQ(q->At(110, 50), kRed);
    }
}

// A loaded picture's pixels take their share of the work's budget, measured from its header
// before it is decoded; without room the clip stays as it was.
TEST(FlashLoadMovie, LoadedPicturesTakeTheirShareOfTheWorksBudget)
{
    constexpr long long kMiB = 1LL << 20, kPixels = 2048LL * 2048 * 4;
    const std::vector<uint8_t> big = Picture("png", 2048, 2048, kBlue);
    for (const bool room : {true, false}) {
        SCOPED_TRACE(room);
        const long long initial = room ? 4 * kPixels : kPixels - kMiB;
        auto budget = std::make_shared<PLPictureBudget>(initial);
        auto p = Play(Stage("push \"图片/大图.png\", \"框\"\ngeturl2 0x40\n"), budget);
        const long long before = budget->Left();
        p->Answer(true, big);
        if (room) {
            EXPECT_LE(budget->Left(), before - kPixels);
            EXPECT_EQ(p->At(105, 45), kBlue);
        } else {
            EXPECT_EQ(p->At(135, 50), kRed);
        }
        // Given back with the player.
        p.reset();
        EXPECT_EQ(budget->Left(), initial);
    }
}

// A movie whose frame traces its name, then holds bytes of noise in an action block that
// ends before them: it takes as long to read as its size, and packs to nothing.
std::vector<uint8_t> NoiseMovie(const std::string& name, size_t bytes)
{
    std::vector<uint8_t> block{0x00};
    for (uint64_t x = 0x9E3779B97F4A7C15ULL; block.size() < bytes;) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        block.push_back(static_cast<uint8_t>(x));
    }
    swftest::Movie m;
    Script(m, "push \"" + name + "\"\ntrace\n");
    m.Tag(12, block);
    m.ShowFrame();
    return m.Bytes('C');
}

// A movie a script loads is read from the frame's share, as the page's own is: one larger
// than what a frame has left arrives over frames, the loads that ended after it waiting
// behind it, and one whose reading fails leaves its clip as a broken file does.
TEST(FlashLoadMovie, LoadedMoviesAreReadFromTheFramesShare)
{
    const std::vector<uint8_t> big = NoiseMovie("大", 2u << 20);
    std::vector<uint8_t> broken = big;
    broken[broken.size() / 2] ^= 0x5A;  // noise is stored: only the stream's check finds it
    struct Case {
        const char* what;
        long long share;
        const std::vector<uint8_t>* bytes;
        bool overFrames;
        Lines traces;
    };
    const Case cases[] = {
        {"room in the frame", scriptshare::kFrameShare, &big, false, {"load", "大", "data", "小"}},
        {"a share smaller than the movie", 1000000, &big, true, {"load", "大", "data", "小"}},
        {"a reading that fails late", 1000000, &broken, true, {"小"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        flash::ScriptLimits limits;
        limits.ownShare = c.share;
        auto p = Play(Stage("push \"大.swf\", \"框\"\ngeturl2 0x40\npush \"层/小.swf\", \"_level1\"\ngeturl2 0\n"), nullptr,
                      std::move(limits));
        ASSERT_EQ(p->requests.size(), 2u);
        EXPECT_EQ(p->requests[1].url, "层/小.swf");
        p->Take();
        p->player->LoadDone(p->requests[0].id, true, *c.bytes);
        p->player->LoadDone(p->requests[1].id, true, Loaded(kGreen, 20, "push \"小\"\ntrace\n"));
        p->player->Advance();
        // Not read in the first frame: nothing of it shows yet, and level 1 waits behind it.
        Lines heard = p->Take();
        EXPECT_EQ(heard.empty(), c.overFrames);
        EXPECT_EQ(p->At(135, 50), c.overFrames || c.bytes != &big ? kRed : kWhite);
        EXPECT_EQ(p->At(5, 5), c.overFrames ? kWhite : kGreen);
        int frames = 1;
        for (; frames < 100 && (heard.empty() || heard.back() != "小"); ++frames) {
            p->player->Advance();
            for (const std::string& t : p->Take()) heard.push_back(t);
        }
        EXPECT_EQ(heard, c.traces);
        if (c.overFrames) {
            EXPECT_GT(frames, 2);
        }
        EXPECT_EQ(p->At(5, 5), kGreen);
        EXPECT_EQ(p->At(135, 50), c.bytes == &big ? kWhite : kRed);
    }
}

// What a movie loaded from a site asks for is asked by that movie, whoever's clip or level
// it names and when its functions run: its frame's own loads, a load through the main
// movie's level and one an interval of its own starts frames later all name it; the main
// movie's own load names none.
TEST(FlashLoadMovie, TheLoadsOfALoadedMovieNameThatMovie)
{
    const std::string child = "http://例子.cn/动画/子.swf";
    auto loadVars = [](const std::string& address) {
        return "push \"" + address + "\", 1, 0, \"LoadVars\"\nnewobject\npush \"load\"\ncallmethod\npop\n";
    };
    auto p = Play(Stage("push \"" + child + "\", \"_level1\"\ngeturl2 0\n" + loadVars("主.txt")));
    ASSERT_EQ(p->requests.size(), 2u);
    for (const Request& r : p->requests)
        EXPECT_EQ(p->player->LoadOrigin(r.id), "") << r.url;
    const int childLoad = p->requests[0].url == child ? p->requests[0].id : p->requests[1].id;
    p->requests.clear();
    p->player->LoadDone(childLoad, true,
                        Loaded(kBlue, 20,
                               loadVars("file:///本机/钥匙.txt") +
                                   "push \"file:///本机/甲.txt\", \"_level0\"\ngeturl2 0x80\n"
                                   "push 10\nfunction -\n" + loadVars("乙.txt") +
                                   "end\npush 2, \"setInterval\"\ncallfunction\npop\nstop\n"));
    for (int i = 0; i < 4; ++i) p->player->Advance();
    std::vector<std::string> asked;
    for (const Request& r : p->requests) {
        if (std::find(asked.begin(), asked.end(), r.url) == asked.end()) asked.push_back(r.url);
        EXPECT_EQ(p->player->LoadOrigin(r.id), text::GbkToUtf8(child)) << r.url;
    }
    EXPECT_EQ(asked, (std::vector<std::string>{"file:///本机/钥匙.txt", "file:///本机/甲.txt", "乙.txt"}));
}

}  // namespace test_platform_flash_loadmovie
