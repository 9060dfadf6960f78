// What all the script runs of a page spend together is bounded frame after frame: a timer
// that restarts a looping timer at every tick does not give it a fresh budget each time,
// while one run alone keeps its whole budget.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "docmodel/ObjTypeRegistry.h"
#include "objects/general/timer/ZVDTimer.h"
#include "platform/script/budget.h"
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

TEST_F(TimerStormTest, RestartsEveryTickSpendWhatOneRunSpends)
{
    constexpr long long kBudget = 1000000;
    constexpr int kFrames = 20;
    pagestest::TempFolder dir;
    // Turns of the loop: the run alone, then the storm.
    long long alone = 0;
    for (const bool storm : {false, true}) {
        SCOPED_TRACE(storm);
        std::string objects = Timer("钟", 0, "n = (n or 0) + 1 k = k or 0 while 1 do k = k + 1 end");
        if (storm) objects += Timer("启", 90, "ExecObjMethod('钟', 'ObjEnter')");
        pagestest::PagesCtrl* c = NewControl(RECT{0, 0, 400, 300});
        ASSERT_TRUE(c->Lua());
        luacompat::SetBudget(c->Lua(), kBudget, luacompat::kMemoryLimit);
        Open(c, dir.WriteWork(storm ? "storm.xzv" : "alone.xzv",
                              pagestest::WorkXml({{"页", pagestest::SolidBackground(255, 255, 255), objects}}, "",
                                                 " ScreenWidth=\"400\" ScreenHeight=\"300\"")));
        testing::internal::CaptureStderr();
        for (int frame = 0; frame < kFrames; ++frame) Step();
        const std::string told = testing::internal::GetCapturedStderr();
        const long long runs = std::atoll(c->LuaGlobal("n").c_str());
        const long long turns = std::atoll(c->LuaGlobal("k").c_str());
        if (!storm) {
            // Stopped once, by its whole budget, and not fired again.
            EXPECT_EQ(runs, 1);
            EXPECT_NE(told.find("script stopped after " + std::to_string(kBudget) + " instructions"),
                      std::string::npos)
                << told;
            alone = turns;
        } else {
            // Restarted again and again, the runs together go about as far as the one.
            EXPECT_GE(runs, kFrames / 4);
            EXPECT_LE(turns, alone + alone * kFrames / luacompat::kFramesToRefill + alone / 10);
        }
    }
    EXPECT_GT(alone, 0);
}

}  // namespace test_objects_general_timer_storm
