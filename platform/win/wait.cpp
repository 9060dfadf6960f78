#include "platform/win/wait.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/win/clock.h"
#include "platform/win/error.h"
#include "platform/win/kobject.h"
#include "platform/win/thread.h"

namespace {

std::atomic<zvwait::InputQuery> g_inputQuery{nullptr};

// A non-manual clock other than the system one may run at another speed, so timed
// waits look at it again at least this often.
constexpr uint64_t kMaxSliceMs = 50;

// Releases the references taken on the waited objects.
struct Held {
    std::vector<zvkernel::Object*> objects;
    ~Held()
    {
        for (zvkernel::Object* obj : objects) obj->Release();
    }
};

// The threads of the waits that look at their input (Lock() held).
std::vector<DWORD>& InputWaiters()
{
    static std::vector<DWORD>* waiters = new std::vector<DWORD>;  // outlives detached threads
    return *waiters;
}

// Counts the wait on each of its objects, on its thread's input when it looks at it and
// on the clock when it has a deadline or a timeout, while it runs; made and ended with
// Lock() held.
struct Watching {
    const std::vector<zvkernel::Object*>& objects;
    const bool input;
    const DWORD threadId;
    const bool clock;
    Watching(const std::vector<zvkernel::Object*>& objs, bool withInput, DWORD thread, bool timed)
        : objects(objs), input(withInput), threadId(thread), clock(timed)
    {
        for (zvkernel::Object* obj : objects) obj->AddWaiter();
        if (input) InputWaiters().push_back(threadId);
        if (clock) zvkernel::CountClockWaiter(1);
    }
    ~Watching()
    {
        for (zvkernel::Object* obj : objects) obj->RemoveWaiter();
        if (clock) zvkernel::CountClockWaiter(-1);
        if (input) {
            std::vector<DWORD>& waiters = InputWaiters();
            waiters.erase(std::find(waiters.begin(), waiters.end(), threadId));
        }
    }
    Watching(const Watching&) = delete;
    Watching& operator=(const Watching&) = delete;
};

DWORD Fail(DWORD error)
{
    SetLastError(error);
    return WAIT_FAILED;
}

// Checks the objects with the lock held; consumes and returns the result when satisfied.
bool TrySatisfy(const std::vector<zvkernel::Object*>& objs, bool waitAll, DWORD* result)
{
    if (objs.empty()) return false;
    if (waitAll) {
        for (zvkernel::Object* obj : objs)
            if (!obj->IsSignalled()) return false;
        for (zvkernel::Object* obj : objs) obj->OnWaitSatisfied();
        *result = WAIT_OBJECT_0;
        return true;
    }
    for (size_t i = 0; i < objs.size(); ++i) {
        if (objs[i]->IsSignalled()) {
            objs[i]->OnWaitSatisfied();
            *result = WAIT_OBJECT_0 + static_cast<DWORD>(i);
            return true;
        }
    }
    return false;
}

// A wait's end: a timeout in milliseconds from now (never blocking under a manual
// clock), or a deadline on the clock that is awaited even on a manual one.
struct Until {
    DWORD ms;
    bool absolute;
    uint64_t deadline;
};

DWORD Wait(DWORD count, const HANDLE* handles, bool waitAll, Until until, bool withInput,
           DWORD wakeMask)
{
    const DWORD ms = until.ms;
    DWORD limit = withInput ? MAXIMUM_WAIT_OBJECTS - 1 : MAXIMUM_WAIT_OBJECTS;
    if ((count == 0 && !withInput && !until.absolute) || count > limit || (count > 0 && !handles))
        return Fail(ERROR_INVALID_PARAMETER);
    if (waitAll) {
        for (DWORD i = 0; i < count; ++i)
            for (DWORD j = i + 1; j < count; ++j)
                if (handles[i] == handles[j]) return Fail(ERROR_INVALID_PARAMETER);
    }
    Held held;
    held.objects.reserve(count);
    for (DWORD i = 0; i < count; ++i) {
        zvkernel::Object* obj = zvkernel::Reference(handles[i]);
        if (!obj) return Fail(ERROR_INVALID_HANDLE);
        held.objects.push_back(obj);
    }
    const std::vector<zvkernel::Object*>& objs = held.objects;

    zvwait::InputQuery query = withInput ? g_inputQuery.load() : nullptr;
    DWORD threadId = withInput ? GetCurrentThreadId() : 0;
    const uint64_t start = zvclock::Current().NowMs();

    std::unique_lock<std::mutex> lock(zvkernel::Lock());
    const Watching watching(objs, query != nullptr, threadId, until.absolute || (ms != 0 && ms != INFINITE));
    for (;;) {
        DWORD result;
        if (TrySatisfy(objs, waitAll, &result)) return result;
        if (query) {
            // Asked without the lock: the window layer takes its own locks and may call
            // NotifyInput with them held.
            uint64_t seen = zvkernel::ChangeCount();
            lock.unlock();
            bool input = query(threadId, wakeMask);
            lock.lock();
            if (input) return WAIT_OBJECT_0 + count;
            if (zvkernel::ChangeCount() != seen) continue;
        }
        if (until.absolute) {
            zvclock::Clock& clock = zvclock::Current();
            uint64_t now = clock.NowMs();
            if (now >= until.deadline) return WAIT_TIMEOUT;
            if (clock.IsManual()) {
                zvkernel::Changed().wait(lock);  // ManualClock::Advance and Set notify
            } else {
                uint64_t slice = std::min<uint64_t>(until.deadline - now, kMaxSliceMs);
                zvkernel::Changed().wait_for(lock, std::chrono::milliseconds(slice));
            }
            continue;
        }
        if (ms == 0) return WAIT_TIMEOUT;
        if (ms == INFINITE) {
            zvkernel::Changed().wait(lock);
            continue;
        }
        zvclock::Clock& clock = zvclock::Current();
        if (clock.IsManual()) return WAIT_TIMEOUT;
        uint64_t now = clock.NowMs();
        uint64_t elapsed = now > start ? now - start : 0;
        if (elapsed >= ms) return WAIT_TIMEOUT;
        uint64_t slice = std::min<uint64_t>(ms - elapsed, kMaxSliceMs);
        zvkernel::Changed().wait_for(lock, std::chrono::milliseconds(slice));
    }
}

}  // namespace

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds)
{
    return Wait(1, &hHandle, false, Until{dwMilliseconds, false, 0}, false, 0);
}

DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll,
                             DWORD dwMilliseconds)
{
    return Wait(nCount, lpHandles, bWaitAll != FALSE, Until{dwMilliseconds, false, 0}, false, 0);
}

DWORD MsgWaitForMultipleObjects(DWORD nCount, const HANDLE* pHandles, BOOL fWaitAll,
                                DWORD dwMilliseconds, DWORD dwWakeMask)
{
    return Wait(nCount, pHandles, fWaitAll != FALSE, Until{dwMilliseconds, false, 0}, true, dwWakeMask);
}

void Sleep(DWORD dwMilliseconds)
{
    if (dwMilliseconds == 0) {
        std::this_thread::yield();
        return;
    }
    zvclock::Clock& clock = zvclock::Current();
    if (clock.IsManual()) {
        std::this_thread::yield();
        return;
    }
    if (dwMilliseconds == INFINITE) {
        for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
    }
    const uint64_t start = clock.NowMs();
    for (;;) {
        uint64_t now = zvclock::Current().NowMs();
        uint64_t elapsed = now > start ? now - start : 0;
        if (elapsed >= dwMilliseconds || zvclock::Current().IsManual()) return;
        uint64_t slice = std::min<uint64_t>(dwMilliseconds - elapsed, kMaxSliceMs);
        std::this_thread::sleep_for(std::chrono::milliseconds(slice));
    }
}

namespace zvwait {

DWORD WaitUntil(DWORD count, const HANDLE* handles, BOOL waitAll, uint64_t deadlineMs)
{
    return Wait(count, handles, waitAll != FALSE, Until{0, true, deadlineMs}, false, 0);
}

void SetInputQuery(InputQuery query) { g_inputQuery.store(query); }

void NotifyInput(DWORD threadId)
{
    std::lock_guard<std::mutex> guard(zvkernel::Lock());
    const std::vector<DWORD>& waiters = InputWaiters();
    if (threadId == 0 ? !waiters.empty() : std::find(waiters.begin(), waiters.end(), threadId) != waiters.end())
        zvkernel::StateChanged();
}

}  // namespace zvwait
