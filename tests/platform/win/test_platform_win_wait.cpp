// Events and waits: auto-reset events are consumed by the wait they satisfy (a 0 ms wait
// too), wait-any reports the lowest signalled index, wait-all takes all objects at once,
// timed waits never block under a manual clock, and MsgWaitForMultipleObjects wakes for
// input that the window layer reports.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "platform/win/clock.h"
#include "platform/win/error.h"
#include "platform/win/event.h"
#include "platform/win/thread.h"
#include "platform/win/wait.h"

namespace test_platform_win_wait {

// Closes the handles of a test.
struct Handles {
    std::vector<HANDLE> list;
    HANDLE Add(HANDLE h)
    {
        list.push_back(h);
        return h;
    }
    HANDLE Event(bool manual, bool set) { return Add(CreateEvent(nullptr, manual, set, nullptr)); }
    ~Handles()
    {
        for (HANDLE h : list) CloseHandle(h);
    }
};

TEST(Event, AutoResetIsConsumedByAZeroWait)
{
    Handles h;
    HANDLE e = h.Event(false, true);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(e, 0));
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(e, 0));
    EXPECT_TRUE(SetEvent(e));
    EXPECT_TRUE(SetEvent(e));  // setting twice still gives one wait
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(e, 0));
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(e, 0));
}

TEST(Event, ManualResetStaysSignalledUntilReset)
{
    Handles h;
    HANDLE e = h.Event(true, false);
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(e, 0));
    SetEvent(e);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(e, 0));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(e, 0));
    EXPECT_TRUE(ResetEvent(e));
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(e, 0));
}

TEST(Wait, AnyReturnsTheLowestSignalledIndexAndConsumesOnlyThat)
{
    Handles h;
    HANDLE e[3] = {h.Event(false, false), h.Event(false, true), h.Event(false, true)};
    EXPECT_EQ(WAIT_OBJECT_0 + 1, WaitForMultipleObjects(3, e, FALSE, 0));
    EXPECT_EQ(WAIT_OBJECT_0 + 2, WaitForMultipleObjects(3, e, FALSE, 0));
    EXPECT_EQ(WAIT_TIMEOUT, WaitForMultipleObjects(3, e, FALSE, 0));

    // A manual stop event listed first wins over a tick, and stays set.
    HANDLE stopAndTick[2] = {h.Event(true, true), h.Event(false, true)};
    EXPECT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(2, stopAndTick, FALSE, INFINITE));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(2, stopAndTick, FALSE, INFINITE));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(stopAndTick[1], 0));  // tick untouched
}

TEST(Wait, AllNeedsEveryObjectAndConsumesThemTogether)
{
    Handles h;
    HANDLE autoEvent = h.Event(false, true);
    HANDLE manualEvent = h.Event(true, false);
    HANDLE both[2] = {autoEvent, manualEvent};
    EXPECT_EQ(WAIT_TIMEOUT, WaitForMultipleObjects(2, both, TRUE, 0));
    // The failed wait-all took nothing.
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(autoEvent, 0));

    SetEvent(autoEvent);
    SetEvent(manualEvent);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(2, both, TRUE, 0));
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(autoEvent, 0));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(manualEvent, 0));
}

TEST(Wait, BadArgumentsFailWithTheirError)
{
    Handles h;
    HANDLE e = h.Event(true, true);
    HANDLE closed = CreateEvent(nullptr, TRUE, TRUE, nullptr);
    ASSERT_TRUE(CloseHandle(closed));

    SetLastError(0);
    EXPECT_EQ(WAIT_FAILED, WaitForSingleObject(closed, 0));
    EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());
    EXPECT_FALSE(SetEvent(closed));
    EXPECT_FALSE(CloseHandle(closed));
    EXPECT_EQ(WAIT_FAILED, WaitForSingleObject(nullptr, 0));

    HANDLE twice[2] = {e, e};
    EXPECT_EQ(WAIT_FAILED, WaitForMultipleObjects(2, twice, TRUE, 0));
    EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
    EXPECT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(2, twice, FALSE, 0));  // fine for wait-any
    EXPECT_EQ(WAIT_FAILED, WaitForMultipleObjects(0, twice, FALSE, 0));
    EXPECT_EQ(WAIT_FAILED, WaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS + 1, twice, FALSE, 0));

    // A closed handle among good ones fails the whole wait.
    HANDLE mixed[2] = {e, closed};
    EXPECT_EQ(WAIT_FAILED, WaitForMultipleObjects(2, mixed, FALSE, 0));
}

TEST(Wait, TimedWaitsDoNotBlockUnderAManualClock)
{
    zvclock::ScopedManualClock clock(1000);
    Handles h;
    HANDLE e[2] = {h.Event(false, false), h.Event(true, false)};
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(e[0], 60000));
    EXPECT_EQ(WAIT_TIMEOUT, WaitForMultipleObjects(2, e, FALSE, 60000));
    EXPECT_EQ(WAIT_TIMEOUT, WaitForMultipleObjects(2, e, TRUE, 60000));
    EXPECT_EQ(WAIT_TIMEOUT, MsgWaitForMultipleObjects(2, e, FALSE, 60000, QS_ALLINPUT));
    Sleep(60000);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_EQ(1000u, GetTickCount());  // waiting moved no time

    // A satisfied wait still succeeds and consumes.
    SetEvent(e[0]);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(e[0], 30));
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(e[0], 30));
}

DWORD SetEventProc(LPVOID event)
{
    SetEvent(static_cast<HANDLE>(event));
    return 0;
}

TEST(Wait, BlockedWaitsWakeWhenAnotherThreadSignals)
{
    Handles h;
    HANDLE e = h.Event(false, false);
    // An INFINITE wait blocks for real even under a manual clock.
    {
        zvclock::ScopedManualClock clock;
        h.Add(CreateThread(nullptr, 0, SetEventProc, e, 0, nullptr));
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(e, INFINITE));
    }
    // A long timeout on the system clock ends as soon as the event is set.
    h.Add(CreateThread(nullptr, 0, SetEventProc, e, 0, nullptr));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(e, 600000));
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(e, 0));
}

TEST(Wait, AnAutoResetEventReleasesOneWaiterPerSet)
{
    Handles h;
    HANDLE gate = h.Event(false, false);
    std::atomic<int> passed{0};
    auto waiter = [](LPVOID p) -> DWORD {
        auto* args = static_cast<std::pair<HANDLE, std::atomic<int>*>*>(p);
        WaitForSingleObject(args->first, INFINITE);
        args->second->fetch_add(1);
        return 0;
    };
    std::pair<HANDLE, std::atomic<int>*> args{gate, &passed};
    HANDLE threads[2] = {h.Add(CreateThread(nullptr, 0, waiter, &args, 0, nullptr)),
                         h.Add(CreateThread(nullptr, 0, waiter, &args, 0, nullptr))};
    SetEvent(gate);
    // One of the two ends; the other is still waiting on the consumed event.
    DWORD first = WaitForMultipleObjects(2, threads, FALSE, INFINITE);
    ASSERT_LT(first, WAIT_OBJECT_0 + 2);
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(threads[1 - (first - WAIT_OBJECT_0)], 0));
    SetEvent(gate);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(2, threads, TRUE, INFINITE));
    EXPECT_EQ(2, passed.load());
}

struct TimerArgs {
    HANDLE stop;
    HANDLE fired;
    uint64_t due;
    DWORD result;
};

// A timer thread: sleeps on the clock until its due time or until stopped.
DWORD TimerProc(LPVOID p)
{
    auto* args = static_cast<TimerArgs*>(p);
    args->result = zvwait::WaitUntil(1, &args->stop, FALSE, args->due);
    SetEvent(args->fired);
    return 0;
}

TEST(WaitUntil, SleepsOnTheManualClockUntilItIsAdvanced)
{
    zvclock::ScopedManualClock clock(1000);
    Handles h;
    TimerArgs args{h.Event(true, false), h.Event(true, false), 1030, 0};
    HANDLE thread = h.Add(CreateThread(nullptr, 0, TimerProc, &args, 0, nullptr));
    clock.Advance(10);
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(args.fired, 0));  // due at 1030, now 1010
    clock.Advance(20);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, INFINITE));
    EXPECT_EQ(WAIT_TIMEOUT, args.result);

    // A stop event ends it early; a deadline already passed returns at once.
    TimerArgs stopped{h.Event(true, true), h.Event(true, false), 999999, 0};
    HANDLE second = h.Add(CreateThread(nullptr, 0, TimerProc, &stopped, 0, nullptr));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(second, INFINITE));
    EXPECT_EQ(WAIT_OBJECT_0, stopped.result);
    EXPECT_EQ(WAIT_TIMEOUT, zvwait::WaitUntil(0, nullptr, FALSE, 1030));
}

// A stand-in for the window layer's queue: one pending-input mask for one thread.
std::atomic<DWORD> g_inputThread{0};
std::atomic<DWORD> g_pendingInput{0};

bool PendingInput(DWORD threadId, DWORD wakeMask)
{
    return threadId == g_inputThread.load() && (g_pendingInput.load() & wakeMask) != 0;
}

class MsgWait : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_inputThread = GetCurrentThreadId();
        g_pendingInput = 0;
        zvwait::SetInputQuery(PendingInput);
    }
    void TearDown() override { zvwait::SetInputQuery(nullptr); }
};

TEST_F(MsgWait, InputOfTheMaskWakesAndObjectsComeFirst)
{
    Handles h;
    HANDLE e = h.Event(false, false);
    g_pendingInput = QS_POSTMESSAGE;
    EXPECT_EQ(WAIT_TIMEOUT, MsgWaitForMultipleObjects(1, &e, FALSE, 0, QS_SENDMESSAGE));
    EXPECT_EQ(WAIT_OBJECT_0 + 1, MsgWaitForMultipleObjects(1, &e, FALSE, INFINITE, QS_ALLINPUT));
    EXPECT_EQ(WAIT_OBJECT_0, MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_POSTMESSAGE));

    SetEvent(e);
    EXPECT_EQ(WAIT_OBJECT_0, MsgWaitForMultipleObjects(1, &e, FALSE, INFINITE, QS_ALLINPUT));

    // Input of another thread does not count.
    g_inputThread = GetCurrentThreadId() + 1;
    EXPECT_EQ(WAIT_TIMEOUT, MsgWaitForMultipleObjects(1, &e, FALSE, 0, QS_ALLINPUT));
}

struct SendArgs {
    DWORD uiThread;
    HANDLE reply;
};

// Sends one "message" to the UI thread and blocks until it has been handled.
DWORD SendingThreadProc(LPVOID p)
{
    auto* args = static_cast<SendArgs*>(p);
    g_pendingInput = QS_SENDMESSAGE;
    zvwait::NotifyInput(args->uiThread);
    WaitForSingleObject(args->reply, INFINITE);
    return 7;
}

TEST_F(MsgWait, JoiningAThreadWhileServicingItsSentMessageDoesNotDeadlock)
{
    Handles h;
    SendArgs args{GetCurrentThreadId(), h.Event(false, false)};
    HANDLE thread = h.Add(CreateThread(nullptr, 0, SendingThreadProc, &args, 0, nullptr));
    int serviced = 0;
    for (;;) {
        DWORD r = MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_SENDMESSAGE);
        if (r == WAIT_OBJECT_0) break;
        ASSERT_EQ(WAIT_OBJECT_0 + 1, r);
        g_pendingInput = 0;  // the sent message is handled here
        ++serviced;
        SetEvent(args.reply);
    }
    EXPECT_EQ(1, serviced);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(7u, code);
}

}  // namespace test_platform_win_wait
