#include "platform/ui/mmtimer.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "platform/win/clock.h"
#include "platform/win/event.h"

namespace {

// A clock other than the system's may run at another speed: the timer thread looks at it
// again this often.
constexpr uint64_t kMaxSliceMs = 50;
// A timer that fell this many periods behind skips ahead instead of catching up.
constexpr uint64_t kMaxCatchUp = 1000;
// With no timer left the thread waits this long for a new one before it ends: a player
// kills and sets its frame timer at every change of page.
constexpr auto kIdleLinger = std::chrono::seconds(2);

struct MmTimer {
    UINT delay = 0;
    uint64_t due = 0;
    LPTIMECALLBACK callback = nullptr;
    DWORD_PTR user = 0;
    UINT flags = 0;
};

struct Timers {
    std::mutex lock;
    std::condition_variable changed;
    std::condition_variable finished;
    std::map<UINT, MmTimer> timers;
    UINT nextId = 1;
    bool threadRunning = false;
    UINT running = 0;  // the timer whose callback runs now
    std::thread::id runner;
    int periods = 0;
};

Timers& T()
{
    static auto* timers = new Timers;
    return *timers;
}

// The earliest timer due by now, if any (lock held).
std::map<UINT, MmTimer>::iterator DueTimer(uint64_t now)
{
    auto best = T().timers.end();
    for (auto it = T().timers.begin(); it != T().timers.end(); ++it)
        if (it->second.due <= now && (best == T().timers.end() || it->second.due < best->second.due)) best = it;
    return best;
}

// Calls one expiry and moves the timer on; the lock is dropped during the call.
void Fire(std::unique_lock<std::mutex>& lock, std::map<UINT, MmTimer>::iterator it, uint64_t now)
{
    UINT id = it->first;
    MmTimer t = it->second;
    if (t.flags & TIME_PERIODIC) {
        it->second.due += t.delay;
        if (now >= it->second.due && now - it->second.due > kMaxCatchUp * t.delay) it->second.due = now + t.delay;
    } else {
        T().timers.erase(it);
    }
    T().running = id;
    T().runner = std::this_thread::get_id();
    lock.unlock();
    if (t.flags & TIME_CALLBACK_EVENT_SET)
        SetEvent(reinterpret_cast<HANDLE>(t.callback));
    else
        t.callback(id, 0, t.user, 0, 0);
    lock.lock();
    T().running = 0;
    T().finished.notify_all();
}

void ThreadMain()
{
    std::unique_lock<std::mutex> lock(T().lock);
    for (;;) {
        if (T().timers.empty() && !T().changed.wait_for(lock, kIdleLinger, [] { return !T().timers.empty(); })) {
            T().threadRunning = false;
            return;
        }
        zvclock::Clock& clock = zvclock::Current();
        if (clock.IsManual()) {
            // The clock driver fires them; look again in case the clock is replaced.
            T().changed.wait_for(lock, std::chrono::milliseconds(kMaxSliceMs));
            continue;
        }
        uint64_t now = clock.NowMs();
        auto it = DueTimer(now);
        if (it != T().timers.end()) {
            Fire(lock, it, now);
            continue;
        }
        uint64_t next = UINT64_MAX;
        for (auto& e : T().timers) next = std::min(next, e.second.due);
        uint64_t wait = std::min(next - now, kMaxSliceMs);
        T().changed.wait_for(lock, std::chrono::milliseconds(wait));
    }
}

}  // namespace

MMRESULT timeGetDevCaps(LPTIMECAPS caps, UINT size)
{
    if (!caps || size < sizeof(TIMECAPS)) return MMSYSERR_INVALPARAM;
    caps->wPeriodMin = 1;
    caps->wPeriodMax = 1000000;
    return TIMERR_NOERROR;
}

MMRESULT timeBeginPeriod(UINT period)
{
    if (period < 1 || period > 1000) return TIMERR_NOCANDO;
    std::lock_guard<std::mutex> guard(T().lock);
    ++T().periods;
    return TIMERR_NOERROR;
}

MMRESULT timeEndPeriod(UINT period)
{
    if (period < 1 || period > 1000) return TIMERR_NOCANDO;
    std::lock_guard<std::mutex> guard(T().lock);
    if (T().periods == 0) return TIMERR_NOCANDO;
    --T().periods;
    return TIMERR_NOERROR;
}

MMRESULT timeSetEvent(UINT delay, UINT, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags)
{
    if (delay == 0 || !callback || (flags & TIME_CALLBACK_EVENT_PULSE)) return 0;
    std::lock_guard<std::mutex> guard(T().lock);
    MmTimer t;
    t.delay = delay;
    t.due = zvclock::Current().NowMs() + delay;
    t.callback = callback;
    t.user = user;
    t.flags = flags;
    UINT id = T().nextId++;
    if (T().nextId == 0) T().nextId = 1;
    T().timers[id] = t;
    if (!T().threadRunning) {
        T().threadRunning = true;
        std::thread(ThreadMain).detach();
    }
    T().changed.notify_all();
    return id;
}

MMRESULT timeKillEvent(UINT timerId)
{
    std::unique_lock<std::mutex> lock(T().lock);
    if (!T().timers.erase(timerId) && T().running != timerId) return MMSYSERR_INVALPARAM;
    T().changed.notify_all();
    bool fromOwnCallback = T().running == timerId && T().runner == std::this_thread::get_id();
    if (!fromOwnCallback) T().finished.wait(lock, [&] { return T().running != timerId; });
    return TIMERR_NOERROR;
}

namespace zvui {
namespace detail {

uint64_t NextMultimediaDue()
{
    std::lock_guard<std::mutex> guard(T().lock);
    uint64_t next = UINT64_MAX;
    for (auto& e : T().timers) next = std::min(next, e.second.due);
    return next;
}

int RunDueMultimediaTimers()
{
    zvclock::Clock& clock = zvclock::Current();
    if (!clock.IsManual()) return 0;
    int calls = 0;
    std::unique_lock<std::mutex> lock(T().lock);
    // One at a time, so that a callback running elsewhere is never overtaken.
    T().finished.wait(lock, [] { return T().running == 0; });
    for (;;) {
        uint64_t now = clock.NowMs();
        auto it = DueTimer(now);
        if (it == T().timers.end()) return calls;
        Fire(lock, it, now);
        ++calls;
    }
}

}  // namespace detail
}  // namespace zvui
