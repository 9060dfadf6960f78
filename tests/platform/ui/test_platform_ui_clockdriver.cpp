// The headless frame step: the manual clock moves only once every load the thread began
// has arrived and been handed over, loads begun while handing over included; nothing is
// taken from the queue when no load is pending; a load that never arrives stops the step
// within its bound, naming the load and leaving the clock where it was.
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/clockdriver.h"
#include "platform/win/clock.h"
#include "platform/win/pendingload.h"
#include "testwindow.h"

namespace test_platform_ui_clockdriver {

using uitest::Log;

::testing::Environment* const g_qt = ::testing::AddGlobalTestEnvironment(new uitest::QtEnvironment);

constexpr UINT kLoaded = WM_APP + 7;
constexpr UINT kOther = WM_APP + 8;

// What another thread does with a load: posts its result to the window, then marks it
// arrived.
void Deliver(HWND hwnd, uint64_t load)
{
    PostMessage(hwnd, kLoaded, 0, static_cast<LPARAM>(load));
    zvclock::LoadArrived(load);
}

TEST(ClockDriver, TheClockMovesOnceEveryLoadHasBeenHandedOver)
{
    zvclock::ScopedManualClock clock(100);
    Log log;
    std::vector<std::thread> workers;
    uint64_t second = 0;
    uitest::Handler handler = [&](HWND hwnd, UINT msg, WPARAM, LPARAM lParam) -> std::optional<LRESULT> {
        if (msg == kOther) log.Add("other@" + std::to_string(GetTickCount()));
        if (msg != kLoaded) return std::nullopt;
        const auto load = static_cast<uint64_t>(lParam);
        log.Add("load" + std::to_string(load == second ? 2 : 1) + "@" + std::to_string(GetTickCount()));
        zvclock::EndLoad(load);
        // The first result asks for more.
        if (!second) {
            second = zvclock::BeginLoad("更多.png");
            workers.emplace_back(Deliver, hwnd, second);
        }
        return 0;
    };
    HWND hwnd = uitest::MakeWindow(&handler);
    ASSERT_NE(hwnd, nullptr);

    // No load pending: the step takes nothing from the queue.
    PostMessage(hwnd, kOther, 0, 0);
    ASSERT_TRUE(zvui::StepManualClock(clock.clock(), 30));
    EXPECT_EQ(130u, GetTickCount());
    EXPECT_TRUE(log.Entries().empty());

    workers.emplace_back(Deliver, hwnd, zvclock::BeginLoad("图片.png"));
    ASSERT_TRUE(zvui::StepManualClock(clock.clock(), 30));
    EXPECT_EQ(log.Entries(), (std::vector<std::string>{"other@130", "load1@130", "load2@130"}));
    EXPECT_EQ(160u, GetTickCount());
    EXPECT_EQ(0u, zvclock::PendingLoads());
    for (std::thread& t : workers) t.join();
    DestroyWindow(hwnd);
}

TEST(ClockDriver, ALoadThatNeverArrivesStopsTheStepWithinItsBound)
{
    zvclock::ScopedManualClock clock(100);
    const uint64_t load = zvclock::BeginLoad("http://127.0.0.1:9/永不.png");
    std::string late;
    EXPECT_FALSE(zvui::StepManualClock(clock.clock(), 30, 1, &late));
    EXPECT_EQ("http://127.0.0.1:9/永不.png", late);
    EXPECT_EQ(100u, GetTickCount());

    // Arrived, but its result never reaches the thread.
    zvclock::LoadArrived(load);
    late.clear();
    EXPECT_FALSE(zvui::SettleLoads(1, &late));
    EXPECT_EQ("http://127.0.0.1:9/永不.png", late);
    zvclock::EndLoad(load);
    EXPECT_TRUE(zvui::SettleLoads(0));
}

}  // namespace test_platform_ui_clockdriver
