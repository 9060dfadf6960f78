/*
 * Keeps one process-wide clock pointer, null while the system clock is in use, and answers both
 * tick functions from the clock it selects. Moving a manual clock or swapping clocks stores the
 * new value first and signals waiters afterwards, so that a woken thread reads the new time.
 */
#include "platform/win/clock.h"

#include <atomic>
#include <chrono>
#include <mutex>

#include "platform/win/kobject.h"

namespace zvclock {
namespace {

class SteadyClock : public Clock {
public:
    uint64_t NowMs() override
    {
        auto d = std::chrono::steady_clock::now() - start_;
        return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
    }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// Not owned: whoever installs a clock keeps it alive until another one is set.
std::atomic<Clock*> g_current{nullptr};

// Threads in zvwait::WaitUntil and timed waits look at the clock again: all waiting
// threads when the clock is replaced, otherwise those whose wait looks at the clock.
void WakeClockWaiters(bool replaced)
{
    std::lock_guard<std::mutex> guard(zvkernel::Lock());
    if (replaced || zvkernel::ClockAwaited()) zvkernel::StateChanged();
}

}  // namespace

uint64_t ManualClock::NowMs() { return __atomic_load_n(&now_, __ATOMIC_ACQUIRE); }

void ManualClock::Advance(uint64_t ms)
{
    __atomic_add_fetch(&now_, ms, __ATOMIC_ACQ_REL);
    WakeClockWaiters(false);
}

void ManualClock::Set(uint64_t ms)
{
    __atomic_store_n(&now_, ms, __ATOMIC_RELEASE);
    WakeClockWaiters(false);
}

Clock& SystemClock()
{
    static SteadyClock clock;
    return clock;
}

Clock& Current()
{
    Clock* c = g_current.load(std::memory_order_acquire);
    return c ? *c : SystemClock();
}

void SetClock(Clock* clock)
{
    g_current.store(clock, std::memory_order_release);
    WakeClockWaiters(true);
}

ScopedManualClock::ScopedManualClock(uint64_t startMs)
    : clock_(startMs), previous_(g_current.load(std::memory_order_acquire))
{
    // Scopes must end in reverse order, since each one puts back the pointer it found, null
    // included.
    SetClock(&clock_);
}

ScopedManualClock::~ScopedManualClock() { SetClock(previous_); }

}  // namespace zvclock

// Keeps the low 32 bits, so the count returns to 0 after 4294967296 ms, about 49.7 days.
DWORD GetTickCount() { return static_cast<DWORD>(zvclock::Current().NowMs()); }

DWORD timeGetTime() { return static_cast<DWORD>(zvclock::Current().NowMs()); }
