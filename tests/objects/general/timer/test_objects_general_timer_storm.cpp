// All the script runs of a page spend one share a frame together: a timer that restarts a
// looping timer spends no more than a frame's share in any frame, and what the looping
// timer's stops take is owed for by it alone; a periodic timer beside looping ones is never
// stopped for what they spent: it waits for a frame with share left and keeps ticking; and
// timers that each spend more than half a share take turns.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

#include "docmodel/ObjTypeRegistry.h"
#include "objects/general/timer/ZVDTimer.h"
#include "platform/script/budget.h"
#include "platform/script/frameshare.h"
#include "platform/text/codepage.h"
#include "tests/player/pages_fixture.h"

namespace test_objects_general_timer_storm {

class TimerStormTest : public pagestest::PagesTest {
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        ASSERT_EQ(ZVDRegisterTimerTypes(), 1);
    }
    void TearDown() override
    {
        PagesTest::TearDown();
        ZVDRegisterCreateFunction("Zaventa.Timer", nullptr);
    }
};

std::string Timer(const char* name, int delay, const char* script)
{
    return std::string("<ZaventaObj Stamp=\"Zaventa.Timer\" name=\"") + name +
           "\"><Location Left=\"0\" Top=\"0\" Right=\"1\" Bottom=\"1\"/><TriggerTime>" + std::to_string(delay) +
           "</TriggerTime><SimpleEventMap>512</SimpleEventMap><SimpleEvent Seq=\"9\"><Script>" + script +
           "</Script></SimpleEvent></ZaventaObj>";
}

// A share and a run's bound of a million steps, set for the test.
constexpr long long kShare = 1000000;

pagestest::PagesCtrl* Share(pagestest::PagesCtrl* c)
{
    if (!c->Lua()) return c;
    luacompat::SetBudget(c->Lua(), kShare, luacompat::kMemoryLimit);
    c->GetFrameShare()->SetWhole(kShare);
    return c;
}

TEST_F(TimerStormTest, RestartsSpendAtMostAShareAFrame)
{
    constexpr int kFrames = 40;
    pagestest::TempFolder dir;
    for (const bool storm : {false, true}) {
        SCOPED_TRACE(storm);
        std::string objects = Timer("钟", 0, "n = (n or 0) + 1 while 1 do end");
        if (storm) objects += Timer("启", 90, "ExecObjMethod('钟', 'ObjEnter')");
        pagestest::PagesCtrl* c = Share(NewControl(RECT{0, 0, 400, 300}));
        ASSERT_TRUE(c->Lua());
        Open(c, text::Utf8ToGbk(dir.WriteWork(
                    storm ? u8"风暴.xzv" : u8"单独.xzv",
                    pagestest::WorkXml({{"页", pagestest::SolidBackground(255, 255, 255), objects}}, "",
                                       " ScreenWidth=\"400\" ScreenHeight=\"300\""))));
        testing::internal::CaptureStderr();
        long long most = 0;
        for (int frame = 0; frame < kFrames; ++frame) {
            Step();
            most = std::max(most, c->GetFrameShare()->Spent());
        }
        const std::string told = testing::internal::GetCapturedStderr();
        const long long runs = std::atoll(c->LuaGlobal("n").c_str());
        EXPECT_NE(told.find(u8"object \"钟\", event \"时钟事件\": script stopped after " + std::to_string(kShare) +
                            " instructions"),
                  std::string::npos)
            << told;
        // A run that starts with something left may spend its whole bound.
        EXPECT_LE(most, 2 * kShare);
        if (!storm) {
            // Stopped once, and not fired again by itself.
            EXPECT_EQ(runs, 1);
        } else {
            // Each restart runs it again, once its last stop is paid back.
            EXPECT_GE(runs, 2);
            EXPECT_LE(runs, kFrames / scriptshare::kStopRepayment + 1);
        }
    }
}

TEST_F(TimerStormTest, APeriodicTimerBesideRunawaysKeepsTicking)
{
    constexpr int kFrames = 30;
    pagestest::TempFolder dir;
    const std::string objects = Timer("甲", 0, "while 1 do end") + Timer("乙", 0, "while 1 do end") +
                                Timer("计数", 30, "m = (m or 0) + 1");
    // The two one-shot timers.
    std::string work = pagestest::WorkXml({{"页", pagestest::SolidBackground(255, 255, 255), objects}}, "",
                                          " ScreenWidth=\"400\" ScreenHeight=\"300\"");
    for (const char* name : {"\"甲\"", "\"乙\""}) {
        const std::string object = std::string("name=") + name + ">";
        const size_t at = work.find(object);
        ASSERT_NE(at, std::string::npos);
        work.insert(at + object.size(), "<Type>1</Type>");
    }
    pagestest::PagesCtrl* c = Share(NewControl(RECT{0, 0, 400, 300}));
    ASSERT_TRUE(c->Lua());
    Open(c, text::Utf8ToGbk(dir.WriteWork(u8"计数.xzv", work)));
    testing::internal::CaptureStderr();
    for (int frame = 0; frame < kFrames; ++frame) Step();
    const std::string told = testing::internal::GetCapturedStderr();
    // Both runaways stopped, each by its own bound; the counting timer never.
    for (const char* name : {u8"甲", u8"乙"})
        EXPECT_NE(told.find(std::string("object \"") + name + "\", event \"" + u8"时钟事件" + "\": script stopped"),
                  std::string::npos)
            << told;
    EXPECT_EQ(told.find(u8"计数"), std::string::npos) << told;
    // It lost the frames the runaways took, and no more.
    EXPECT_GE(std::atoi(c->LuaGlobal("m").c_str()), kFrames - 4);
}

// A timer restarted after every stop of its loop, beside a periodic timer counting: the
// counting one fires in nearly every frame, and the loop's stops take a sixteenth of a share
// a frame over time.
TEST_F(TimerStormTest, ARestartedRunawayLeavesItsNeighbourItsRhythm)
{
    constexpr int kFrames = 200;
    pagestest::TempFolder dir;
    const std::string objects = Timer("钟", 0, "while 1 do end") + Timer("启", 90, "ExecObjMethod('钟', 'ObjEnter')") +
                                Timer("计数", 30, "m = (m or 0) + 1");
    pagestest::PagesCtrl* c = Share(NewControl(RECT{0, 0, 400, 300}));
    ASSERT_TRUE(c->Lua());
    Open(c, text::Utf8ToGbk(dir.WriteWork(
                u8"重启.xzv", pagestest::WorkXml({{"页", pagestest::SolidBackground(255, 255, 255), objects}}, "",
                                                 " ScreenWidth=\"400\" ScreenHeight=\"300\""))));
    testing::internal::CaptureStderr();
    long long spent = 0;
    for (int frame = 0; frame < kFrames; ++frame) {
        Step();
        spent += c->GetFrameShare()->Spent();
    }
    const std::string told = testing::internal::GetCapturedStderr();
    int stops = 0;
    for (size_t at = 0; (at = told.find("script stopped", at)) != std::string::npos; ++at) ++stops;
    EXPECT_GE(stops, 2) << told;
    EXPECT_LE(stops, kFrames / scriptshare::kStopRepayment + 1) << told;
    EXPECT_LE(spent, (kFrames / scriptshare::kStopRepayment + 1) * kShare + kFrames * kShare / 20);
    EXPECT_GE(std::atoi(c->LuaGlobal("m").c_str()), kFrames - kFrames / 10);
}

// Three periodic timers each spending more than half a share: each runs every third frame,
// whichever the page ticks first.
TEST_F(TimerStormTest, WaitingTimersTakeTurns)
{
    constexpr int kFrames = 30;
    pagestest::TempFolder dir;
    const std::pair<const char*, const char*> timers[] = {{"甲", "a"}, {"乙", "b"}, {"丙", "c"}};
    std::string objects;
    for (const auto& [name, count] : timers)
        objects += Timer(name, 0, (std::string("local s = 0 for i = 1, 300000 do s = s + i end ") + count + " = (" +
                                   count + " or 0) + 1")
                                      .c_str());
    pagestest::PagesCtrl* c = Share(NewControl(RECT{0, 0, 400, 300}));
    ASSERT_TRUE(c->Lua());
    Open(c, text::Utf8ToGbk(dir.WriteWork(
                u8"轮流.xzv", pagestest::WorkXml({{"页", pagestest::SolidBackground(255, 255, 255), objects}}, "",
                                                 " ScreenWidth=\"400\" ScreenHeight=\"300\""))));
    testing::internal::CaptureStderr();
    for (int frame = 0; frame < kFrames; ++frame) Step();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    for (const auto& [name, count] : timers) EXPECT_GE(std::atoi(c->LuaGlobal(count).c_str()), kFrames / 3 - 1) << count;
}

}  // namespace test_objects_general_timer_storm
