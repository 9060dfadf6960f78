// Window timers keep the platform's rules on the replaceable clock: an id set again starts
// over, a timer fires only when the clock says it is due, missed periods do not pile up,
// WM_TIMER comes after the messages posted before the timer fell due, and a stream of
// posted messages never keeps a timer or a paint from their turn.
#include "platform/ui/clockdriver.h"
#include "platform/ui/paint.h"
#include "platform/ui/timer.h"
#include "platform/win/clock.h"
#include "testwindow.h"

namespace test_platform_ui_timer {

using uitest::Handler;
using uitest::Log;

::testing::Environment* const g_qt = ::testing::AddGlobalTestEnvironment(new uitest::QtEnvironment);

// Logs "T<id>@<clock>" for each WM_TIMER and "U<n>" for WM_USER + n.
Handler TimerLog(Log& log)
{
    return [&log](HWND, UINT msg, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_TIMER) {
            log.Add("T" + std::to_string(wParam) + "@" + std::to_string(GetTickCount()));
            return 0;
        }
        if (msg >= WM_USER && msg < WM_USER + 100) {
            log.Add("U" + std::to_string(msg - WM_USER));
            return 0;
        }
        return std::nullopt;
    };
}

using Entries = std::vector<std::string>;

TEST(WindowTimer, FiresOnlyWhenTheManualClockReachesIt)
{
    zvclock::ScopedManualClock clock(1000);
    Log log;
    Handler h = TimerLog(log);
    HWND hwnd = uitest::MakeWindow(&h);
    EXPECT_EQ(SetTimer(hwnd, 777, 30, nullptr), 777u);

    zvui::PumpMessages();
    EXPECT_TRUE(log.Entries().empty());
    clock.Advance(29);
    zvui::PumpMessages();
    EXPECT_TRUE(log.Entries().empty());
    clock.Advance(1);
    zvui::PumpMessages();
    EXPECT_EQ(log.Entries(), (Entries{"T777@1030"}));
    DestroyWindow(hwnd);
}

TEST(WindowTimer, SettingAnIdAgainStartsItOver)
{
    zvclock::ScopedManualClock clock(0);
    Log log;
    Handler h = TimerLog(log);
    HWND hwnd = uitest::MakeWindow(&h);
    SetTimer(hwnd, 3, 30, nullptr);
    clock.Advance(20);
    SetTimer(hwnd, 3, 30, nullptr);  // due at 50 now, not 30
    zvui::AdvanceClock(29);
    EXPECT_TRUE(log.Entries().empty());
    zvui::AdvanceClock(1);
    EXPECT_EQ(log.Entries(), (Entries{"T3@50"}));
    // A new period replaces the old one.
    SetTimer(hwnd, 3, 100, nullptr);
    zvui::AdvanceClock(99);
    EXPECT_EQ(log.Entries().size(), 1u);
    zvui::AdvanceClock(1);
    EXPECT_EQ(log.Entries(), (Entries{"T3@50", "T3@150"}));
    DestroyWindow(hwnd);
}

TEST(WindowTimer, MissedPeriodsFireOnceAndTheNextCountsFromThen)
{
    zvclock::ScopedManualClock clock(0);
    Log log;
    Handler h = TimerLog(log);
    HWND hwnd = uitest::MakeWindow(&h);
    SetTimer(hwnd, 1, 30, nullptr);
    clock.Advance(100);  // three periods pass without anyone taking messages
    zvui::PumpMessages();
    EXPECT_EQ(log.Entries(), (Entries{"T1@100"}));
    clock.Advance(29);
    zvui::PumpMessages();
    EXPECT_EQ(log.Entries().size(), 1u);
    clock.Advance(1);
    zvui::PumpMessages();
    EXPECT_EQ(log.Entries(), (Entries{"T1@100", "T1@130"}));
    DestroyWindow(hwnd);
}

TEST(WindowTimer, AdvanceClockStopsAtEveryExpiryOfEveryTimer)
{
    zvclock::ScopedManualClock clock(0);
    Log log;
    Handler h = TimerLog(log);
    HWND hwnd = uitest::MakeWindow(&h);
    SetTimer(hwnd, 777, 30, nullptr);
    SetTimer(hwnd, 3, 45, nullptr);
    zvui::AdvanceClock(100);
    EXPECT_EQ(log.Entries(), (Entries{"T777@30", "T3@45", "T777@60", "T777@90", "T3@90"}));
    EXPECT_EQ(GetTickCount(), 100u);
    DestroyWindow(hwnd);
}

TEST(WindowTimer, KilledTimersAndTimersOfDestroyedWindowsStop)
{
    zvclock::ScopedManualClock clock(0);
    Log log;
    Handler h = TimerLog(log);
    HWND hwnd = uitest::MakeWindow(&h);
    SetTimer(hwnd, 1, 10, nullptr);
    SetTimer(hwnd, 2, 10, nullptr);
    EXPECT_TRUE(KillTimer(hwnd, 1));
    EXPECT_FALSE(KillTimer(hwnd, 1));
    EXPECT_FALSE(KillTimer(hwnd, 99));
    zvui::AdvanceClock(10);
    EXPECT_EQ(log.Entries(), (Entries{"T2@10"}));
    DestroyWindow(hwnd);
    zvui::AdvanceClock(50);
    EXPECT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(SetTimer(hwnd, 1, 10, nullptr), 0u);
    EXPECT_FALSE(KillTimer(hwnd, 2));
}

TEST(WindowTimer, TimerMessagesComeAfterPostedMessages)
{
    zvclock::ScopedManualClock clock(0);
    Log log;
    Handler h = TimerLog(log);
    HWND hwnd = uitest::MakeWindow(&h);
    SetTimer(hwnd, 9, 10, nullptr);
    clock.Advance(10);
    PostMessage(hwnd, WM_USER + 1, 0, 0);
    PostMessage(hwnd, WM_USER + 2, 0, 0);
    zvui::PumpMessages();
    EXPECT_EQ(log.Entries(), (Entries{"U1", "U2", "T9@10"}));
    DestroyWindow(hwnd);
}

// Every message of this window posts the next one, so its queue never empties: a paint and
// a timer that arrive meanwhile come right after the messages posted before them.
TEST(WindowTimer, AStreamOfPostedMessagesLetsPaintAndTimersIn)
{
    zvclock::ScopedManualClock clock(0);
    Log log;
    Handler timerLog = TimerLog(log);
    Handler h = [&](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
        if (msg == WM_PAINT) {
            PAINTSTRUCT ps;
            BeginPaint(hwnd, &ps);
            EndPaint(hwnd, &ps);
            log.Add("P");
            return 0;
        }
        if (msg == WM_USER + 1) {
            log.Add("U" + std::to_string(wParam));
            PostMessage(hwnd, WM_USER + 1, wParam + 1, 0);
            return 0;
        }
        return timerLog(hwnd, msg, wParam, lParam);
    };
    HWND hwnd = uitest::MakeWindow(&h, nullptr, WS_VISIBLE);
    SetTimer(hwnd, 9, 10, nullptr);
    zvui::PumpMessages();
    log.Clear();
    auto takeOne = [] {
        MSG msg;
        ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
        DispatchMessage(&msg);
    };

    PostMessage(hwnd, WM_USER + 1, 1, 0);
    takeOne();  // U1 posts U2
    clock.Advance(10);
    InvalidateRect(hwnd, nullptr, FALSE);
    for (int i = 0; i < 4; ++i) takeOne();
    EXPECT_EQ(log.Entries(), (Entries{"U1", "U2", "P", "T9@10", "U3"}));

    // The next period comes in its turn too.
    log.Clear();
    clock.Advance(10);
    for (int i = 0; i < 3; ++i) takeOne();
    EXPECT_EQ(log.Entries(), (Entries{"U4", "T9@20", "U5"}));
    DestroyWindow(hwnd);
    uitest::Drain();
}

// A tick handler that kills its own timer first and arms it again at the end never
// overlaps itself and never queues ticks, however long it takes.
TEST(WindowTimer, ATickThatRearmsItselfDelaysTheNextOne)
{
    zvclock::ScopedManualClock clock(0);
    Log log;
    Handler h = [&](HWND hwnd, UINT msg, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (msg != WM_TIMER) return std::nullopt;
        KillTimer(hwnd, wParam);
        log.Add("tick@" + std::to_string(GetTickCount()));
        clock.Advance(50);  // a slow frame
        SetTimer(hwnd, 777, 30, nullptr);
        return 0;
    };
    HWND hwnd = uitest::MakeWindow(&h);
    SetTimer(hwnd, 777, 30, nullptr);
    zvui::AdvanceClock(200);
    EXPECT_EQ(log.Entries(), (Entries{"tick@30", "tick@110", "tick@190"}));
    DestroyWindow(hwnd);
}

Log* g_procLog = nullptr;

void CALLBACK_Proc(HWND hwnd, UINT msg, UINT_PTR id, DWORD time)
{
    g_procLog->Add("proc " + std::to_string(msg == WM_TIMER) + " " + std::to_string(time));
}

TEST(WindowTimer, ThreadTimersCallTheirProcedureThroughDispatch)
{
    zvclock::ScopedManualClock clock(0);
    Log log;
    g_procLog = &log;
    UINT_PTR id = SetTimer(nullptr, 0, 20, &CALLBACK_Proc);
    ASSERT_NE(id, 0u);
    UINT_PTR other = SetTimer(nullptr, 0, 20, &CALLBACK_Proc);
    EXPECT_NE(other, id);
    EXPECT_TRUE(KillTimer(nullptr, other));
    // Setting the id it was given again resets that timer instead of making a new one.
    EXPECT_EQ(SetTimer(nullptr, id, 40, &CALLBACK_Proc), id);
    zvui::AdvanceClock(40);
    EXPECT_EQ(log.Entries(), (Entries{"proc 1 40"}));
    MSG msg;
    clock.Advance(40);
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
    EXPECT_EQ(msg.hwnd, nullptr);
    EXPECT_EQ(msg.wParam, id);
    EXPECT_TRUE(KillTimer(nullptr, id));
    g_procLog = nullptr;
}

}  // namespace test_platform_ui_timer
