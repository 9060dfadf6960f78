// Threads, critical sections and interlocked operations: a thread handle is signalled
// when the thread ends and then gives its exit code; ids are per thread; a critical
// section is a recursive lock; interlocked operations return the platform's values.
#include <gtest/gtest.h>

#include <atomic>

#include "platform/win/critsec.h"
#include "platform/win/event.h"
#include "platform/win/interlocked.h"
#include "platform/win/thread.h"
#include "platform/win/wait.h"

namespace test_platform_win_thread {

// Starts real threads and observes them through their handles, exit codes and the data they write.
// Events hold a thread at a known point, so the tests need no sleeps to see it running. Arguments
// live on the test's stack and are passed by pointer, so a test must wait for the thread's last
// use of them before it returns. Results written by a thread are read after a wait on it, which
// also orders the memory accesses. The last test checks interlocked return values on a single
// thread.
struct GateArgs {
    HANDLE gate;
    DWORD seenId;
};

DWORD WaitForGateProc(LPVOID p)
{
    auto* args = static_cast<GateArgs*>(p);
    // Stored before the wait, so the id is in place by the time the thread ends.
    args->seenId = GetCurrentThreadId();
    WaitForSingleObject(args->gate, INFINITE);
    return 42;
}

TEST(Thread, HandleIsSignalledAtExitAndKeepsTheExitCode)
{
    // The gate starts unset, which keeps the thread alive while the checks before SetEvent run.
    GateArgs args{CreateEvent(nullptr, TRUE, FALSE, nullptr), 0};
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, WaitForGateProc, &args, 0, &id);
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(0u, id);
    EXPECT_NE(GetCurrentThreadId(), id);

    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    // The thread cannot have returned 42 yet, as it is either starting or held at the gate.
    EXPECT_EQ(STILL_ACTIVE, code);
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(thread, 0));

    SetEvent(args.gate);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, INFINITE));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, 0));  // stays signalled
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(42u, code);
    // Reading seenId is free of a race only because the waits above have seen the thread end.
    EXPECT_EQ(id, args.seenId);
    EXPECT_TRUE(CloseHandle(thread));
    // The handle is closed by now, so the query has to fail although the same call worked before.
    EXPECT_FALSE(GetExitCodeThread(thread, &code));
    CloseHandle(args.gate);
}

TEST(Thread, CurrentThreadIdIsStableAndDistinct)
{
    DWORD mine = GetCurrentThreadId();
    EXPECT_NE(0u, mine);
    EXPECT_EQ(mine, GetCurrentThreadId());
    // The gate is created set and manual-reset, so it lets both threads through. b borrows the
    // handle from a, which is why it is closed once.
    GateArgs a{CreateEvent(nullptr, TRUE, TRUE, nullptr), 0}, b{a.gate, 0};
    HANDLE t[2] = {CreateThread(nullptr, 0, WaitForGateProc, &a, 0, nullptr),
                   CreateThread(nullptr, 0, WaitForGateProc, &b, 0, nullptr)};
    EXPECT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(2, t, TRUE, INFINITE));
    EXPECT_NE(a.seenId, b.seenId);
    EXPECT_NE(mine, a.seenId);
    CloseHandle(t[0]);
    CloseHandle(t[1]);
    CloseHandle(a.gate);
}

unsigned BeginThreadProc(void* p)
{
    *static_cast<unsigned*>(p) = GetCurrentThreadId();
    return 0xBEEF;
}

TEST(Thread, BeginThreadExGivesAWaitableHandle)
{
    unsigned seen = 0, id = 0;
    // The result is an integer with 0 for failure, so it is tested before the cast to HANDLE. The
    // caller owns the handle and closes it.
    uintptr_t h = _beginthreadex(nullptr, 0, BeginThreadProc, &seen, 0, &id);
    ASSERT_NE(0u, h);
    HANDLE thread = reinterpret_cast<HANDLE>(h);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, INFINITE));
    DWORD code = 0;
    GetExitCodeThread(thread, &code);
    EXPECT_EQ(0xBEEFu, code);
    // The id handed to the creator must match what the thread sees for itself.
    EXPECT_EQ(id, seen);
    CloseHandle(thread);
}

DWORD SetFlagProc(LPVOID p)
{
    static_cast<std::atomic<bool>*>(p)->store(true);
    return 1;
}

TEST(Thread, SuspendedThreadRunsOnlyAfterResume)
{
    // Atomic, because it is read while the other thread exists and may write it.
    std::atomic<bool> ran{false};
    HANDLE thread = CreateThread(nullptr, 0, SetFlagProc, &ran, CREATE_SUSPENDED, nullptr);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(thread, 0));
    EXPECT_FALSE(ran.load());
    // ResumeThread returns the suspend count from before the call: 1 here, and 0 below once the
    // thread has ended.
    EXPECT_EQ(1u, ResumeThread(thread));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, INFINITE));
    EXPECT_TRUE(ran.load());
    EXPECT_EQ(0u, ResumeThread(thread));
    CloseHandle(thread);
}

TEST(Thread, ClosingTheHandleLeavesTheThreadRunning)
{
    HANDLE gate = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE done = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    // Without a thread handle to wait on, done reports the end. Fetching a->done is the thread's
    // last use of args, so the test may leave after that wait.
    struct Args {
        HANDLE gate, done;
    } args{gate, done};
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            auto* a = static_cast<Args*>(p);
            WaitForSingleObject(a->gate, INFINITE);
            SetEvent(a->done);
            return 0;
        },
        &args, 0, nullptr);
    EXPECT_TRUE(CloseHandle(thread));
    SetEvent(gate);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(done, INFINITE));
    CloseHandle(gate);
    CloseHandle(done);
}

// counter is a plain long guarded by cs, while interlocked is changed outside the lock and relies
// on the atomic operation alone.
struct Shared {
    CRITICAL_SECTION cs;
    long counter = 0;
    LONG interlocked = 0;
};

DWORD CountProc(LPVOID p)
{
    auto* s = static_cast<Shared*>(p);
    for (int i = 0; i < 20000; ++i) {
        EnterCriticalSection(&s->cs);
        EnterCriticalSection(&s->cs);  // recursive
        ++s->counter;
        LeaveCriticalSection(&s->cs);
        // The section is freed only by this second leave, as each enter needs its own.
        LeaveCriticalSection(&s->cs);
        InterlockedIncrement(&s->interlocked);
    }
    return 0;
}

TEST(CriticalSection, SerializesThreadsAndIsRecursive)
{
    Shared s;
    InitializeCriticalSection(&s.cs);
    HANDLE t[4];
    for (HANDLE& h : t) h = CreateThread(nullptr, 0, CountProc, &s, 0, nullptr);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(4, t, TRUE, INFINITE));
    // Four threads add 20,000 each; a lost update would leave the sum short.
    EXPECT_EQ(80000, s.counter);
    EXPECT_EQ(80000, s.interlocked);
    for (HANDLE h : t) CloseHandle(h);

    // Held here, so another thread cannot enter.
    EnterCriticalSection(&s.cs);
    // The owner may enter again, and the leave below undoes just this entry, so the section is
    // still held when the probe runs.
    EXPECT_TRUE(TryEnterCriticalSection(&s.cs));
    LeaveCriticalSection(&s.cs);
    HANDLE probe = CreateThread(
        nullptr, 0,
        [](LPVOID p) -> DWORD {
            auto* cs = static_cast<CRITICAL_SECTION*>(p);
            // Trying instead of entering lets the probe end while the section is held; a blocking
            // enter would hang the INFINITE wait below.
            if (!TryEnterCriticalSection(cs)) return 0;
            LeaveCriticalSection(cs);
            return 1;
        },
        &s.cs, 0, nullptr);
    WaitForSingleObject(probe, INFINITE);
    // 2 is neither of the probe's results, so a failed query cannot pass for "not entered".
    DWORD entered = 2;
    GetExitCodeThread(probe, &entered);
    EXPECT_EQ(0u, entered);
    LeaveCriticalSection(&s.cs);
    CloseHandle(probe);
    DeleteCriticalSection(&s.cs);
}

TEST(Interlocked, ReturnValuesFollowThePlatform)
{
    LONG v = 5;
    EXPECT_EQ(6, InterlockedIncrement(&v));  // new value
    EXPECT_EQ(5, InterlockedDecrement(&v));
    EXPECT_EQ(5, InterlockedExchange(&v, 9));  // old value
    EXPECT_EQ(9, v);
    // Returns the old 9 and stores 9 - 4 = 5.
    EXPECT_EQ(9, InterlockedExchangeAdd(&v, -4));
    EXPECT_EQ(5, v);
    EXPECT_EQ(5, InterlockedCompareExchange(&v, 1, 4));  // no match: unchanged
    EXPECT_EQ(5, v);
    EXPECT_EQ(5, InterlockedCompareExchange(&v, 1, 5));
    EXPECT_EQ(1, v);
    LONG m = 0x7FFFFFFF;
    EXPECT_EQ(static_cast<LONG>(0x80000000u), InterlockedIncrement(&m));  // wraps

    int a = 0, b = 0;
    void* p = &a;
    EXPECT_EQ(&a, InterlockedExchangePointer(&p, &b));
    // p already holds &b, which differs from the comparand &a, so nothing is stored and the
    // current pointer comes back.
    EXPECT_EQ(&b, InterlockedCompareExchangePointer(&p, &a, &a));
    EXPECT_EQ(&b, p);
}

}  // namespace test_platform_win_thread
