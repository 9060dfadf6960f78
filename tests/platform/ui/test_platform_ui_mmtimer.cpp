// The multimedia timer keeps its period on the replaceable clock: on a manual clock it
// calls back only when the clock driver moves time, once per period, in time order with
// the window timers, and an event-set timer sets its event.
#include <atomic>

#include "platform/ui/clockdriver.h"
#include "platform/ui/mmtimer.h"
#include "platform/ui/timer.h"
#include "platform/win/clock.h"
#include "platform/win/event.h"
#include "platform/win/wait.h"
#include "testwindow.h"

namespace test_platform_ui_mmtimer {

using uitest::Log;

::testing::Environment* const g_qt = ::testing::AddGlobalTestEnvironment(new uitest::QtEnvironment);

using Entries = std::vector<std::string>;

void RecordCall(UINT id, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR)
{
    reinterpret_cast<Log*>(user)->Add("mm" + std::to_string(id > 0) + "@" + std::to_string(timeGetTime()));
}

TEST(MultimediaTimer, PeriodicCallbacksFollowTheManualClock)
{
    zvclock::ScopedManualClock clock(500);
    Log log;
    UINT id = timeSetEvent(30, 15, &RecordCall, reinterpret_cast<DWORD_PTR>(&log), TIME_PERIODIC | TIME_CALLBACK_FUNCTION);
    ASSERT_NE(id, 0u);
    zvui::AdvanceClock(29);
    EXPECT_TRUE(log.Entries().empty());
    zvui::AdvanceClock(1);
    EXPECT_EQ(log.Entries(), (Entries{"mm1@530"}));
    zvui::AdvanceClock(90);
    EXPECT_EQ(log.Entries(), (Entries{"mm1@530", "mm1@560", "mm1@590", "mm1@620"}));
    EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
    zvui::AdvanceClock(300);
    EXPECT_EQ(log.Entries().size(), 4u);
    EXPECT_EQ(timeKillEvent(id), MMSYSERR_INVALPARAM);
}

TEST(MultimediaTimer, MissedPeriodsAreCaughtUpOnThePeriodGrid)
{
    zvclock::ScopedManualClock clock(0);
    Log log;
    UINT id = timeSetEvent(30, 15, &RecordCall, reinterpret_cast<DWORD_PTR>(&log), TIME_PERIODIC);
    clock.Advance(100);  // moved by hand, not by the driver
    zvui::PumpMessages();
    // Three periods were due; each call sees the time when it ran.
    EXPECT_EQ(log.Entries(), (Entries{"mm1@100", "mm1@100", "mm1@100"}));
    zvui::AdvanceClock(20);
    EXPECT_EQ(log.Entries().size(), 4u);  // the next one stayed on the grid, at 120
    timeKillEvent(id);
}

TEST(MultimediaTimer, OneShotFiresOnce)
{
    zvclock::ScopedManualClock clock(0);
    Log log;
    UINT id = timeSetEvent(10, 0, &RecordCall, reinterpret_cast<DWORD_PTR>(&log), TIME_ONESHOT);
    ASSERT_NE(id, 0u);
    zvui::AdvanceClock(100);
    EXPECT_EQ(log.Entries(), (Entries{"mm1@10"}));
    EXPECT_EQ(timeKillEvent(id), MMSYSERR_INVALPARAM);
}

TEST(MultimediaTimer, EventSetModeSetsTheEventEachPeriod)
{
    zvclock::ScopedManualClock clock(0);
    HANDLE tick = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    UINT id = timeSetEvent(30, 15, reinterpret_cast<LPTIMECALLBACK>(tick), 0, TIME_PERIODIC | TIME_CALLBACK_EVENT_SET);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(WaitForSingleObject(tick, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    zvui::AdvanceClock(30);
    EXPECT_EQ(WaitForSingleObject(tick, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(tick, 0), static_cast<DWORD>(WAIT_TIMEOUT));  // auto-reset
    timeKillEvent(id);
    CloseHandle(tick);
}

TEST(MultimediaTimer, RefusesWhatItCannotDo)
{
    EXPECT_EQ(timeSetEvent(0, 0, &RecordCall, 0, TIME_PERIODIC), 0u);
    EXPECT_EQ(timeSetEvent(10, 0, nullptr, 0, TIME_PERIODIC), 0u);
    EXPECT_EQ(timeBeginPeriod(0), TIMERR_NOCANDO);
    EXPECT_EQ(timeBeginPeriod(15), TIMERR_NOERROR);
    EXPECT_EQ(timeEndPeriod(15), TIMERR_NOERROR);
    TIMECAPS caps;
    EXPECT_EQ(timeGetDevCaps(&caps, sizeof(caps)), TIMERR_NOERROR);
    EXPECT_GE(caps.wPeriodMin, 1u);
}

std::atomic<int> g_selfKillCalls{0};

void KillMyself(UINT id, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR)
{
    ++g_selfKillCalls;
    EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
}

TEST(MultimediaTimer, ACallbackMayKillItsOwnTimer)
{
    zvclock::ScopedManualClock clock(0);
    g_selfKillCalls = 0;
    ASSERT_NE(timeSetEvent(10, 0, &KillMyself, 0, TIME_PERIODIC), 0u);
    zvui::AdvanceClock(50);
    EXPECT_EQ(g_selfKillCalls.load(), 1);
}

// The frame loop's two clocks: window timer 777 and a 30 ms multimedia tick setting an
// event, stepped together by the driver.
TEST(MultimediaTimer, InterleavesWithWindowTimersInTimeOrder)
{
    zvclock::ScopedManualClock clock(0);
    Log log;
    uitest::Handler h = [&](HWND, UINT msg, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (msg != WM_TIMER) return std::nullopt;
        log.Add("T" + std::to_string(wParam) + "@" + std::to_string(GetTickCount()));
        return 0;
    };
    HWND hwnd = uitest::MakeWindow(&h);
    SetTimer(hwnd, 777, 40, nullptr);
    UINT id = timeSetEvent(30, 15, &RecordCall, reinterpret_cast<DWORD_PTR>(&log), TIME_PERIODIC);
    zvui::AdvanceClock(90);
    EXPECT_EQ(log.Entries(), (Entries{"mm1@30", "T777@40", "mm1@60", "T777@80", "mm1@90"}));
    timeKillEvent(id);
    DestroyWindow(hwnd);
}

}  // namespace test_platform_ui_mmtimer
