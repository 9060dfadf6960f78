// The movie object: its data, and the play model playing test movies headless on the
// manual clock: each page frame shows the frame the clock had reached at the frame
// before (the frame number read back from the back buffer), through pauses, restarts,
// runs and clip changes, the same pixels on every run.
#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "docmodel/ObjTypeRegistry.h"
#include "objects/general/movie/ZVDMovie.h"
#include "objects/general/group/ZVDPlayMGroup.h"
#include "objects/general/movie/ZVDPlayMMovie.h"
#include "platform/media/mmstream.h"
#include "platform/media/voice.h"
#include "platform/ui/clockdriver.h"
#include "platform/ui/messagebox.h"
#include "tests/objects/general/movie/movie_test_fixture.h"
#include "tests/docmodel/material_fixture.h"
#include "tests/platform/net/http_test_server.h"
#include "tests/player/pages_fixture.h"

namespace test_objects_general_movie {

using pmtest::ScopedLink;
using pmtest::TestCtrl;
using movietest::Materials;
using zvtest::MovieKind;

constexpr uint32_t kPageFrameMs = 30;

// Movies written to a folder of their own; paths resolve into it.
struct MovieTest : ::testing::Test {
    zvclock::ScopedManualClock clock{1000};
    TestCtrl ctrl;
    ScopedLink link;
    std::vector<std::unique_ptr<CZVDPlayMMovie>> models;

    static void SetUpTestSuite()
    {
        Materials::Open();
        Materials::Write("m.avi", zvtest::MakeMovie(MovieKind::Avi, 40));
        Materials::Write("影片.wmv", zvtest::MakeMovie(MovieKind::Wmv, 40));
        Materials::Write("m.mov", zvtest::MakeMovie(MovieKind::Mov, 40));
        Materials::Write("影片.mpg", zvtest::MakeMovie(MovieKind::Mpeg1, 40));
        Materials::Write("short.avi", zvtest::MakeMovie(MovieKind::Avi, 5));
        Materials::Write("sound.mov", zvtest::MakeMovie(MovieKind::Mov, 5, true));
        Materials::Write("noise.mpg", std::vector<uint8_t>(4000, 0x5A));
    }
    static void TearDownTestSuite() { Materials::Close(); }
    void SetUp() override
    {
        Materials::Resolve(ctrl);
        zvui::TakeMessageBoxLog();
    }
    CZVDPlayMMovie* Make(std::vector<const char*> files, UINT loop = 1, BOOL playOn = 1, BOOL endThenExit = 1)
    {
        auto* data = new CZVDMovie;
        for (const char* f : files) data->MaterialSource.Add(f);
        data->Loop = loop;
        data->PlayOn = playOn;
        data->EndThenExit = endThenExit;
        data->Location = RECT{movietest::kAtX, movietest::kAtY, movietest::kAtX + zvtest::kMovieWidth,
                              movietest::kAtY + zvtest::kMovieHeight};
        auto* m = static_cast<CZVDPlayMMovie*>(data->CreatePlayModel());
        m->m_rcCurrent = data->Location;
        models.emplace_back(m);
        return m;
    }
    // A clip opens once it has arrived: each call waits for what it fetched.
    static BOOL Call(CZVDPlayMMovie* m, const char* name, double arg = 0)
    {
        void* args[1] = {&arg};
        const BOOL handled = m->ExecuteMethod(name, args);
        EXPECT_TRUE(zvui::SettleLoads(10000));
        return handled;
    }
    // Init and the arrival of the default clip: whether it opened.
    BOOL Start(CZVDPlayMMovie* m)
    {
        if (!m->Init(&ctrl)) return 0;
        EXPECT_TRUE(zvui::SettleLoads(10000));
        return m->m_pMMStream != nullptr;
    }
    // One page frame, as the page plays it: what was fetched arrives, the clock moves on,
    // the object draws; the frame number shown at the object's place (-1 when it is not a
    // movie frame).
    int Frame(CZVDPlayMMovie* m, std::vector<uint8_t>* pixels = nullptr, DWORD flags = 0)
    {
        EXPECT_TRUE(zvui::SettleLoads(10000));
        clock.Advance(kPageFrameMs);
        movietest::ClearBack(ctrl);
        m->Draw(0, flags);
        const std::vector<uint8_t> shown = movietest::ReadBack(ctrl);
        if (pixels) pixels->insert(pixels->end(), shown.begin(), shown.end());
        return movietest::Number(shown);
    }
    static int Expected(uint64_t positionMs) { return static_cast<int>(positionMs / zvtest::kMovieFrameMs); }
};

TEST(MovieData, DefaultsTablesAndPackedTimes)
{
    CZVDMovie m;
    EXPECT_EQ(m.name, CString("视频"));
    EXPECT_EQ(m.Loop, 1u);
    EXPECT_EQ(m.PlayOn, 1);
    EXPECT_EQ(m.EndThenExit, 1);
    EXPECT_EQ(m.SimpleEventEnableMask, 0u);
    ZVDActionRow* rows = nullptr;
    int count = 0;
    ASSERT_TRUE(m.GetActionTable(&rows, &count));
    ASSERT_EQ(count, 23);
    EXPECT_STREQ(rows[18].Name, "Stop");
    EXPECT_STREQ(rows[20].Caption, "从指定影片开始播放");
    EXPECT_EQ(rows[21].ArgCount, 1);
    std::free(rows);
    ZVDPropertyRow* props = nullptr;
    ASSERT_TRUE(m.GetPropertyTable(&props, &count));
    EXPECT_EQ(count, 7);
    std::free(props);
    EXPECT_EQ(CZVDMovie::PackedTimeTo100ns(0x00010203), 6203LL * 100000);
    EXPECT_EQ(CZVDMovie::PackedTimeTo100ns(0x02000000), 720000LL * 100000);
    ZVDRegisterMovieTypes();
    std::unique_ptr<CZVDObjData> d(CreateObjectByStamp("Zaventa.Movie"));
    EXPECT_TRUE(dynamic_cast<CZVDMovie*>(d.get()));
}

class MovieFormats : public MovieTest, public ::testing::WithParamInterface<const char*> {};

// Frames 0, 1, 2 and 30 after entering, then a pause, its resume and a restart; twice.
TEST_P(MovieFormats, ShowsTheFrameOfTheClockTheSameEveryRun)
{
    std::vector<std::vector<uint8_t>> runs;
    for (int run = 0; run < 2; ++run) {
        CZVDPlayMMovie* m = Make({GetParam()});
        ASSERT_TRUE(Start(m));
        EXPECT_EQ(m->m_nVideoWidth, zvtest::kMovieWidth);
        EXPECT_EQ(m->m_nVideoHeight, zvtest::kMovieHeight);
        EXPECT_EQ(m->m_llRangeStop, m->m_llDuration);
        m->ObjEnter();
        EXPECT_EQ(m->m_nEffectState, ZVD_EFFECT_SHOWN);
        m->Draw(0, 0);  // asks for the first frame
        std::vector<uint8_t> pixels;
        uint64_t requested = 0;  // position of the frame asked for at the last draw
        for (int frame = 1; frame <= 31; ++frame) {
            const int shown = Frame(m, &pixels);
            if (frame <= 3 || frame == 31) {
                EXPECT_EQ(shown, Expected(requested)) << "page frame " << frame;
            }
            requested += kPageFrameMs;
        }
        // Paused, the picture stands; resumed, it goes on from there.
        EXPECT_TRUE(Call(m, "Pause"));
        EXPECT_EQ(m->m_nPlayState, 1);
        const int held = Frame(m, &pixels);
        EXPECT_EQ(held, Expected(requested));
        for (int i = 0; i < 10; ++i) EXPECT_EQ(Frame(m), held);
        EXPECT_TRUE(Call(m, "Pause"));
        EXPECT_EQ(m->m_nPlayState, 0);
        EXPECT_EQ(Frame(m, &pixels), held);
        EXPECT_EQ(Frame(m, &pixels), Expected(requested + kPageFrameMs));
        // The open clip again: from its start.
        EXPECT_TRUE(Call(m, "PlayAt", 1));
        Frame(m);
        EXPECT_EQ(Frame(m, &pixels), Expected(kPageFrameMs));
        EXPECT_EQ(Frame(m, &pixels), Expected(2 * kPageFrameMs));
        EXPECT_TRUE(zvui::TakeMessageBoxLog().empty());
        runs.push_back(pixels);
    }
    EXPECT_TRUE(runs[0] == runs[1]);
}

INSTANTIATE_TEST_SUITE_P(Containers, MovieFormats, ::testing::Values("m.avi", "影片.wmv", "m.mov", "影片.mpg"));

// Runs count across restarts; at the last end the object exits or stays on its last frame.
TEST_F(MovieTest, RunsEndsAndClipOrder)
{
    struct Case {
        UINT loop;
        BOOL playOn, endThenExit;
        int runs;  // of the 5-frame clip (200 ms) before it stops
    } cases[] = {{1, 1, 1, 1}, {2, 0, 1, 2}, {3, 1, 1, 3}, {1, 0, 0, 1}};
    for (const Case& c : cases) {
        CZVDPlayMMovie* m = Make({"short.avi"}, c.loop, c.playOn, c.endThenExit);
        ASSERT_TRUE(Start(m));
        m->ObjEnter();
        m->Draw(0, 0);
        int frames = 0;
        while (m->m_nPlayState == 0 && frames < 100) {
            Frame(m);
            ++frames;
        }
        const std::string what = std::to_string(c.loop) + "/" + std::to_string(c.playOn);
        // Each run ends at the first page frame past its 200 ms; the next starts there.
        EXPECT_EQ(frames, c.runs * static_cast<int>((200 + kPageFrameMs - 1) / kPageFrameMs)) << what;
        EXPECT_EQ(m->m_nPlayState, 2) << what;
        EXPECT_EQ(m->m_nEffectState, c.endThenExit ? ZVD_EFFECT_EXITING : ZVD_EFFECT_SHOWN) << what;
        if (!c.endThenExit) {
            EXPECT_EQ(Frame(m, nullptr, ZVD_DRAW_VISIBLE), 4) << what;  // the last frame stays
        }
    }

    // Play on through three clips, then the first again; PlayAt 0, 1, -5 all the first.
    CZVDPlayMMovie* m = Make({"short.avi", "m.avi", "影片.wmv"}, 2);
    ASSERT_TRUE(Start(m));
    m->ObjEnter();
    m->Draw(0, 0);
    std::vector<int> order{m->m_nCurrent};
    for (int i = 0; i < 200 && order.size() < 4; ++i) {
        Frame(m);
        if (m->m_nCurrent != order.back()) order.push_back(m->m_nCurrent);
    }
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 0}));
    for (double n : {3.0, 0.0, 2.0, 1.0, -5.0}) {
        EXPECT_TRUE(Call(m, "PlayAt", n));
        EXPECT_EQ(m->m_nCurrent, n >= 2 ? static_cast<int>(n) - 1 : 0) << n;
        EXPECT_EQ(m->m_bPlayOn, 0);
    }
    EXPECT_TRUE(Call(m, "PlayOn", 2));
    EXPECT_EQ(m->m_bPlayOn, 1);
    EXPECT_TRUE(Call(m, "Stop"));
    EXPECT_EQ(m->m_nPlayState, 2);
    EXPECT_TRUE(Call(m, "Pause"));  // stopped: nothing
    EXPECT_EQ(m->m_nPlayState, 2);
    EXPECT_FALSE(Call(m, "Rewind"));
}

// Drawn as the page draws it from entry on, every page frame shows a frame of the movie:
// never the blank surface of a clip just opened, at entry or at the switch to the next clip.
TEST_F(MovieTest, NoBlankFrameAtEntryOrClipSwitch)
{
    CZVDPlayMMovie* m = Make({"short.avi", "影片.wmv"}, 1, 1, 0);
    ASSERT_TRUE(Start(m));
    m->ObjEnter();
    int switchedAt = -1;
    for (int frame = 0; frame < 20; ++frame) {
        const int shown = Frame(m, nullptr, ZVD_DRAW_VISIBLE);
        EXPECT_GE(shown, 0) << "page frame " << frame;
        if (switchedAt < 0 && m->m_nCurrent == 1) switchedAt = frame;
    }
    EXPECT_GT(switchedAt, 0);
}

TEST_F(MovieTest, NaturalSizeSoundOnlyFailures)
{
    CZVDPlayMMovie* fit = Make({"m.avi"});
    fit->m_pData->Location = RECT{5, 6, 7, 8};
    static_cast<CZVDMovie*>(fit->m_pData)->CycAll = 1;
    ASSERT_TRUE(Start(fit));
    const RECT natural{5, 6, 5 + zvtest::kMovieWidth, 6 + zvtest::kMovieHeight};
    EXPECT_TRUE(EqualRect(&fit->m_pData->Location, &natural));

    CZVDPlayMMovie* sound = Make({"sound.mov"});
    ASSERT_TRUE(Start(sound));
    ASSERT_TRUE(sound->m_pMMStream->AudioVoice());
    zvmedia::Voice* voice = sound->m_pMMStream->AudioVoice();
    EXPECT_NEAR(static_cast<double>(voice->DurationMs()), 200.0, 60.0);  // MP3 adds its encoder delay
    // The sound track goes and stands with the pictures.
    sound->ObjEnter();
    clock.Advance(100);
    EXPECT_EQ(voice->PositionMs(), 100u);
    EXPECT_TRUE(Call(sound, "Pause"));
    clock.Advance(500);
    EXPECT_EQ(voice->PositionMs(), 100u);
    EXPECT_TRUE(Call(sound, "Pause"));
    clock.Advance(50);
    EXPECT_EQ(voice->PositionMs(), 150u);

    for (std::vector<const char*> files : {std::vector<const char*>{}, {"noise.mpg"}, {"missing.avi"}}) {
        CZVDPlayMMovie* bad = Make(files);
        EXPECT_FALSE(Start(bad));
    }
    EXPECT_TRUE(zvui::TakeMessageBoxLog().empty());
}

// The pictures a movie holds come out of the work's budget: with room for two, a third
// movie does not open (its object's failure), and one that goes gives its room back. A
// movie's file, read as it plays, keeps its bytes' share too.
TEST_F(MovieTest, PicturesTakeTheirRoomFromTheWorksBudget)
{
    constexpr long long kEach = 7LL * zvtest::kMovieWidth * 4 * zvtest::kMovieHeight;
    ctrl.SetPictureBudget(kEach * 5 / 2);
    struct Current {  // the control's budget is the work's while the test plays
        explicit Current(const std::shared_ptr<PLPictureBudget>& b) { PLPictureBudget::SetCurrent(b); }
        ~Current() { PLPictureBudget::SetCurrent(nullptr); }
    } current(ctrl.GetPictureBudget());
    CZVDPlayMMovie* first = Make({"m.avi"});
    CZVDPlayMMovie* second = Make({"影片.wmv"});
    ASSERT_TRUE(Start(first));
    ASSERT_TRUE(Start(second));
    auto file = [](const char* name) {
        struct stat st {};
        ::stat((Materials::Folder() + "/" + text::GbkToUtf8(name)).c_str(), &st);
        return static_cast<long long>(st.st_size);
    };
    EXPECT_EQ(ctrl.GetPictureBudget()->Left(), kEach / 2 - file("m.avi") - file("影片.wmv"));
    EXPECT_FALSE(Start(Make({"m.mov"})));
    models.erase(models.begin());
    EXPECT_TRUE(Start(Make({"m.mov"})));
    // What the work fetched stays kept for it while its budget has room (m.avi made way).
    const long long shown = kEach / 2 - file("影片.wmv") - file("m.mov");
    EXPECT_LE(ctrl.GetPictureBudget()->Left(), shown);
    EXPECT_GE(ctrl.GetPictureBudget()->Left(), shown - file("m.avi") - file("m.mov"));
    EXPECT_TRUE(zvui::TakeMessageBoxLog().empty());
}

// Pages that play movies, from this machine or from a site.
class MoviePageTest : public pagestest::PagesTest {
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        ZVDRegisterMovieTypes();
        ZVDRegisterGroupTypes();
    }
    void TearDown() override
    {
        PagesTest::TearDown();
        SceneGroupLink() = tagSceneGroupLink();
    }
    static std::string MovieObj(const std::string& name, RECT loc, const std::string& material,
                                const std::string& more = "")
    {
        return "<ZaventaObj Stamp=\"Zaventa.Movie\" name=\"" + name + "\"><Location Left=\"" +
               std::to_string(loc.left) + "\" Top=\"" + std::to_string(loc.top) + "\" Right=\"" +
               std::to_string(loc.right) + "\" Bottom=\"" + std::to_string(loc.bottom) +
               "\"/><MaterialSource><ELEMENT0>" + material + "</ELEMENT0></MaterialSource><Loop>0</Loop>" + more +
               "</ZaventaObj>";
    }
    // What a page script reads of the object's left edge ("" when it finds no such object).
    static std::string LeftOf(pagestest::PagesCtrl* c, const std::string& name)
    {
        const std::string script = "left = GetObjProp('" + name + "', 'Left')";
        EXPECT_EQ(lua_dostring(c->Lua(), script.c_str()), LUA40_OK);
        return c->LuaGlobal("left");
    }
};

// A movie that takes its video's natural size (160 x 120 in a Location of 90 x 60) shows the
// whole video from the frame its clip arrives, after the page placed it: the region, the hit
// test and the drawing are the video's.
TEST_F(MoviePageTest, TheNaturalSizeHoldsFromTheFrameTheClipArrives)
{
    pagestest::TempFolder dir;
    ASSERT_TRUE(zvtest::WriteFile(dir.Path() + "/" + text::GbkToUtf8("大影片.avi"),
                                  zvtest::MakeMovie(MovieKind::Avi, 40, false, 160, 120)));
    const RECT loc{100, 100, 190, 160};
    const std::string objects = MovieObj("影片", loc, "大影片.avi", "<CycAll>1</CycAll>");
    pagestest::PagesCtrl* c = NewControl();
    // The work's name on the disk is UTF-8; the system names it in GBK.
    dir.WriteWork(text::GbkToUtf8("影片.xzv"), pagestest::WorkXml({{"页", pagestest::SolidBackground(0, 128, 0), objects}}));
    Open(c, dir.Path() + "/影片.xzv");
    Steps(4);
    auto* m = dynamic_cast<CZVDPlayMMovie*>(c->FindObject("影片"));
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->m_pMMStream, nullptr);
    EXPECT_EQ(m->m_rcCurrent.right - m->m_rcCurrent.left, 160);
    EXPECT_EQ(m->m_rcCurrent.bottom - m->m_rcCurrent.top, 120);
    EXPECT_TRUE(m->HitTest(100 + 150, 100 + 110));
    EXPECT_FALSE(m->HitTest(100 + 165, 100 + 110));
    int page = 0, outside = 0;
    for (int y = 90; y < 240; ++y)
        for (int x = 90; x < 280; ++x) {
            const bool video = x >= 100 && x < 260 && y >= 100 && y < 220;
            const bool green = BackPixel(c, x, y) == 0x008000u;
            page += video && green;
            outside += !video && !green;
        }
    EXPECT_EQ(page, 0) << "the page shows through the video";
    EXPECT_EQ(outside, 0);
}

// A movie whose default clip cannot open leaves the page as an object whose Init fails does:
// scripts no longer find it. Where the answer is known at once (a file of this machine that
// is not there, an item missing from a library that is there, a library that is not there,
// which gives no moniker) the page never holds it; where it comes later (bytes that are no
// movie, a download that fails) the page lets it go then, in a group too. A movie that
// opens stays.
TEST_F(MoviePageTest, AMovieWhoseClipFailsLeavesThePage)
{
    pagestest::TempFolder dir;
    const std::vector<uint8_t> good = zvtest::MakeMovie(MovieKind::Avi, 40);
    ASSERT_TRUE(zvtest::WriteFile(dir.Path() + "/" + text::GbkToUtf8("好.avi"), good));
    ASSERT_TRUE(zvtest::WriteFile(dir.Path() + "/" + text::GbkToUtf8("坏.avi"), std::vector<uint8_t>(4000, 0x5A)));
    const std::string library = dir.Path() + "/素材.zvb";  // the system's name, in GBK
    ASSERT_TRUE(mattest::WriteLibrary(library, {{"视频\\好.avi", std::string(good.begin(), good.end())}}));
    const std::string item = "OLEBase://" + library + ";";
    const struct {
        const char* name;
        std::string material;
        int group;
    } movies[] = {
        {"好", "好.avi", 0},
        {"没有的文件", "没有.avi", 0},
        {"库中好", item + "视频\\好.avi", 0},
        {"库中没有", item + "视频\\没有.avi", 0},
        {"没有的库", "OLEBase://没有的库.zvb;视频\\好.avi", 0},
        {"不是影片", "坏.avi", 0},
        {"组中好", "好.avi", 2},
        {"组中坏", "坏.avi", 2},
    };
    std::string objects;
    int row = 0;
    for (const auto& mv : movies) {
        const std::string group = mv.group ? "<ObjectGroup>" + std::to_string(mv.group) + "</ObjectGroup>" : "";
        objects += MovieObj(mv.name, RECT{200, 10 + 60 * row, 264, 58 + 60 * row}, mv.material, group);
        ++row;
    }
    pagestest::PagesCtrl* c = NewControl();
    // The work's name on the disk is UTF-8; the system names it in GBK.
    dir.WriteWork(text::GbkToUtf8("影片.xzv"), pagestest::WorkXml({{"页", pagestest::SolidBackground(0, 128, 0), objects}}));
    Open(c, dir.Path() + "/影片.xzv");
    for (const char* gone : {"没有的文件", "库中没有", "没有的库"}) {
        SCOPED_TRACE(gone);
        EXPECT_EQ(c->FindObject(gone), nullptr);
        EXPECT_EQ(LeftOf(c, gone), "");
    }
    Steps(4);
    for (const auto& mv : movies) {
        SCOPED_TRACE(mv.name);
        const bool stays = std::string(mv.name).find("好") != std::string::npos;
        EXPECT_EQ(c->FindObject(mv.name) != nullptr, stays);
        EXPECT_EQ(LeftOf(c, mv.name), stays ? "200" : "");
    }
    auto* group = dynamic_cast<CZVDPlayMGroup*>(c->FindObject("组对象2"));
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->GetMembers().GetCount(), 1);
    EXPECT_EQ(group->GetMembers().GetHead(), c->FindObject("组中好"));
    Steps(2);
}

// From a site: a clip the site does not have fails when its answer comes; the page lets the
// object go then, and plays on with the movie whose clip came.
TEST_F(MoviePageTest, AMovieWhoseDownloadFailsLeavesThePageThen)
{
    nettest::HttpTestServer site;
    const std::vector<uint8_t> good = zvtest::MakeMovie(MovieKind::Avi, 40);
    site.Set("/%E5%A5%BD.avi", {200, std::string(good.begin(), good.end()), "", false});
    site.Set("/%E6%B2%A1%E6%9C%89.avi", {404, "", "", false});
    const std::string objects =
        MovieObj("好", RECT{200, 10, 264, 58}, "好.avi") + MovieObj("下载失败", RECT{200, 70, 264, 118}, "没有.avi");
    const std::string work = pagestest::WorkXml({{"页", pagestest::SolidBackground(0, 128, 0), objects}});
    site.Set("/w.xzv", {200, work, "", false});
    pagestest::PagesCtrl* c = NewControl();
    Open(c, site.Url("/w.xzv"));
    Steps(4);
    EXPECT_NE(c->FindObject("好"), nullptr);
    EXPECT_EQ(LeftOf(c, "好"), "200");
    EXPECT_EQ(c->FindObject("下载失败"), nullptr);
    EXPECT_EQ(LeftOf(c, "下载失败"), "");
    int video = 0;
    for (int y = 10; y < 58; ++y)
        for (int x = 200; x < 264; ++x) video += BackPixel(c, x, y) != 0x008000u;
    EXPECT_EQ(video, 64 * 48);
}

}  // namespace test_objects_general_movie
