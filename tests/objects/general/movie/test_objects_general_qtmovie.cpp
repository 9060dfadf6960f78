// The QuickTime movie object: its data, and the play model playing a QuickTime test movie
// headless on the manual clock: the frame of the movie's own time (which runs from Init
// and through pauses) each shown frame, its restarts, the clock actions and cutting.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "docmodel/ObjTypeRegistry.h"
#include "objects/general/movie/ZVDPlayMQTMovie.h"
#include "objects/general/movie/ZVDQTMovie.h"
#include "tests/objects/general/movie/movie_test_fixture.h"

namespace test_objects_general_qtmovie {

using pmtest::ScopedLink;
using pmtest::TestCtrl;
using movietest::Materials;
using zvtest::MovieKind;

constexpr uint32_t kPageFrameMs = 30;

struct QTMovieTest : ::testing::Test {
    zvclock::ScopedManualClock clock{1000};
    TestCtrl ctrl;
    ScopedLink link;
    std::vector<std::unique_ptr<CZVDPlayMQTMovie>> models;
    uint64_t started = 0;  // clock time the movie was opened

    static void SetUpTestSuite()
    {
        Materials::Open();
        Materials::Write("影片.mov", zvtest::MakeMovie(MovieKind::Mov, 10));
        Materials::Write("noise.mov", std::vector<uint8_t>(4000, 0x5A));
    }
    static void TearDownTestSuite() { Materials::Close(); }
    void SetUp() override { Materials::Resolve(ctrl); }
    CZVDPlayMQTMovie* Make(const char* file, UINT loop, UINT sizeStyle = 1, LONG width = zvtest::kMovieWidth,
                           LONG height = zvtest::kMovieHeight)
    {
        auto* data = new CZVDQTMovie;
        if (file) data->MaterialSource.Add(file);
        data->Loop = loop;
        data->SizeStyle = sizeStyle;
        data->Location = RECT{movietest::kAtX, movietest::kAtY, movietest::kAtX + width, movietest::kAtY + height};
        auto* m = static_cast<CZVDPlayMQTMovie*>(data->CreatePlayModel());
        models.emplace_back(m);
        started = clock.clock().NowMs();
        return m;
    }
    static BOOL Call(CZVDPlayMQTMovie* m, const char* name)
    {
        double none = 0;
        void* args[1] = {&none};
        return m->ExecuteMethod(name, args);
    }
    // One shown frame: the clock moves, the object ticks and draws on a grey back buffer;
    // the pixels at the object's place.
    std::vector<uint8_t> Frame(CZVDPlayMQTMovie* m, uint32_t ms = kPageFrameMs)
    {
        clock.Advance(ms);
        movietest::ClearBack(ctrl);
        m->Tick(0);
        m->Draw(0, 0);
        return movietest::ReadBack(ctrl);
    }
    void ExpectOnTime(CZVDPlayMQTMovie* m, int step)
    {
        const int shown = ShownFrame(m);
        EXPECT_EQ(shown, FrameOfTime()) << step;
    }
    int ShownFrame(CZVDPlayMQTMovie* m, uint32_t ms = kPageFrameMs) { return movietest::Number(Frame(m, ms)); }
    // The movie's frame at its own time (10 frames of 40 ms), counting restarts from ends.
    int FrameOfTime()
    {
        return static_cast<int>((clock.clock().NowMs() - started) / zvtest::kMovieFrameMs);
    }
};

TEST(QTMovieData, DefaultsAndTables)
{
    CZVDQTMovie q;
    EXPECT_EQ(q.name, CString("QuickTime视频"));
    EXPECT_EQ(q.Loop, 0u);
    EXPECT_EQ(q.SizeStyle, 0u);
    ZVDActionRow* rows = nullptr;
    int count = 0;
    ASSERT_TRUE(q.GetActionTable(&rows, &count));
    ASSERT_EQ(count, 21);
    EXPECT_STREQ(rows[18].Name, "Pause");
    EXPECT_STREQ(rows[20].Caption, "开始播放");
    std::free(rows);
    ZVDRegisterQTMovieTypes();
    std::unique_ptr<CZVDObjData> d(CreateObjectByStamp("Zaventa.QTMovie"));
    EXPECT_TRUE(dynamic_cast<CZVDQTMovie*>(d.get()));
}

// A movie named relative to the work, as works name their materials, plays.
TEST_F(QTMovieTest, RelativeNamesOpenFromTheWorkFolder)
{
    for (const char* name : {"影片.mov", ".\\影片.mov", "影片.MOV"}) {
        CZVDPlayMQTMovie* m = Make(name, 0);
        pmtest::Show(*m, &ctrl);
        EXPECT_EQ(m->m_nEffectState, ZVD_EFFECT_SHOWN) << name;
        EXPECT_EQ(m->m_frame.width, zvtest::kMovieWidth) << name;
    }
}

// With Loop 1 the movie plays twice from Init on, then its last frame stays.
TEST_F(QTMovieTest, FrameOfTheMovieTimeThenOneRestart)
{
    CZVDPlayMQTMovie* m = Make("影片.mov", 1);
    pmtest::Show(*m, &ctrl);
    ASSERT_EQ(m->m_nEffectState, ZVD_EFFECT_SHOWN);
    EXPECT_EQ(m->m_frame.width, zvtest::kMovieWidth);
    EXPECT_EQ(m->m_frame.height, zvtest::kMovieHeight);
    for (int i = 0; i < 13; ++i) ExpectOnTime(m, i);  // 390 ms
    // Each drawing marks the object dirty.
    EXPECT_EQ(m->m_dwPendingFlags & ZVD_DRAW_DIRTY, static_cast<DWORD>(ZVD_DRAW_DIRTY));
    EXPECT_EQ(ShownFrame(m, 20), 0);  // 410 ms: done, starts again
    EXPECT_EQ(m->m_nLoopsLeft, 0);
    started = clock.clock().NowMs();
    for (int i = 0; i < 13; ++i) ExpectOnTime(m, i);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(ShownFrame(m), 9);  // done for good: the last frame
}

TEST_F(QTMovieTest, PauseDrawsNothingAndItsTimeRunsOn)
{
    CZVDPlayMQTMovie* m = Make("影片.mov", 0);
    pmtest::Show(*m, &ctrl);
    EXPECT_EQ(ShownFrame(m), 0);
    EXPECT_TRUE(Call(m, "Pause"));
    EXPECT_EQ(m->m_nClockState, ZVD_CLOCK_PAUSED);
    EXPECT_EQ(ShownFrame(m), -1);  // nothing of its own: the grey below
    EXPECT_TRUE(Call(m, "Stop"));  // paused: only marks it dirty
    EXPECT_EQ(m->m_nClockState, ZVD_CLOCK_PAUSED);
    EXPECT_TRUE(Call(m, "Play"));
    EXPECT_EQ(m->m_nClockState, ZVD_CLOCK_RUNNING);
    ExpectOnTime(m, 0);  // 90 ms on: further on
    EXPECT_TRUE(Call(m, "stop"));
    EXPECT_EQ(m->m_nClockState, ZVD_CLOCK_PAUSED);
    EXPECT_FALSE(Call(m, "Rewind"));
    // Loop 0: it starts again at every end.
    EXPECT_TRUE(Call(m, "Play"));
    for (int run = 0; run < 3; ++run) {
        std::vector<int> seen;
        for (int i = 0; i < 14; ++i) seen.push_back(ShownFrame(m));
        EXPECT_FALSE(std::is_sorted(seen.begin(), seen.end())) << run;  // went round within 420 ms
    }
}

TEST_F(QTMovieTest, NaturalSizeIsCutToTheObjectAndFailures)
{
    CZVDPlayMQTMovie* m = Make("影片.mov", 0, 0, 32, 24);
    pmtest::Show(*m, &ctrl);
    const std::vector<uint8_t> px = Frame(m);  // frame 0: all bars black
    auto level = [&](int x, int y) { return px[(y * zvtest::kMovieWidth + x) * 4]; };
    EXPECT_EQ(level(31, 23), 0);     // the movie's top-left part
    EXPECT_EQ(level(33, 10), 128);   // beside the object: untouched
    EXPECT_EQ(level(10, 25), 128);   // below it

    for (const char* file : {static_cast<const char*>(nullptr), "noise.mov", "missing.mov"}) {
        CZVDPlayMQTMovie* bad = Make(file, 0);
        EXPECT_FALSE(bad->Init(&ctrl)) << (file ? file : "none");
    }
}

// The movie is a file of this machine: a work from a site, or one whose origin cannot be
// told, does not open it, however its path resolves.
TEST_F(QTMovieTest, OnlyAWorkOfThisMachineOpensIt)
{
    for (const char* src : {"http://例子.cn/课件/w.xzv", "w.xzv"}) {
        ctrl.SetWorkSource(src);
        EXPECT_FALSE(Make("影片.mov", 0)->Init(&ctrl)) << src;
    }
    ctrl.SetWorkSource("/works/w.xzv");
    EXPECT_TRUE(Make("影片.mov", 0)->Init(&ctrl));
}

}  // namespace test_objects_general_qtmovie
