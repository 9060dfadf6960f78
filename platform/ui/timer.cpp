#include "platform/ui/timer.h"

#include <algorithm>

#include "platform/ui/internal.h"
#include "platform/ui/queue.h"
#include "platform/win/clock.h"
#include "platform/win/error.h"

using namespace zvui::detail;

namespace zvui {
namespace detail {

bool TakeDueTimer(ThreadQueue& q, HWND filter, bool remove, MSG* out, uint64_t* arrival)
{
    if (q.timers.empty()) return false;
    uint64_t now = zvclock::Current().NowMs();
    WindowTimer* best = nullptr;
    for (WindowTimer& t : q.timers) {
        if (t.due > now) continue;
        if (filter && t.hwnd != filter) {
            bool child = false;
            for (WindowRecord* w = Find(t.hwnd); w && !child; w = Find(w->parent))
                child = w->parent == filter;
            if (!child) continue;
        }
        if (!best || t.due < best->due) best = &t;
    }
    if (!best) return false;
    MSG m{};
    m.hwnd = best->hwnd;
    m.message = WM_TIMER;
    m.wParam = best->id;
    m.lParam = reinterpret_cast<LPARAM>(best->proc);
    m.time = static_cast<DWORD>(now);
    *out = m;
    if (arrival) *arrival = best->arrival;
    // Missed periods are not made up: the next one counts from now.
    if (remove) {
        best->due = now + best->elapse;
        best->arrival = 0;
    }
    return true;
}

void NoteDueTimers(ThreadQueue& q)
{
    if (q.timers.empty()) return;
    uint64_t now = zvclock::Current().NowMs();
    for (WindowTimer& t : q.timers)
        if (t.due <= now && !t.arrival) t.arrival = ++q.arrivals;
}

uint64_t NextTimerDue(const ThreadQueue& q)
{
    uint64_t next = UINT64_MAX;
    for (const WindowTimer& t : q.timers) next = std::min(next, t.due);
    return next;
}

void KillTimersOf(ThreadQueue& q, HWND hwnd)
{
    q.timers.erase(std::remove_if(q.timers.begin(), q.timers.end(), [&](const WindowTimer& t) { return t.hwnd == hwnd; }),
                   q.timers.end());
}

}  // namespace detail
}  // namespace zvui

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc)
{
    std::lock_guard<std::mutex> guard(Lock());
    std::shared_ptr<ThreadQueue> q;
    if (hwnd) {
        WindowRecord* w = Find(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        q = w->queue;
    } else {
        q = CurrentQueue();
    }
    elapse = std::max(USER_TIMER_MINIMUM, std::min(elapse, USER_TIMER_MAXIMUM));
    uint64_t due = zvclock::Current().NowMs() + elapse;
    auto same = [&](const WindowTimer& t) { return t.hwnd == hwnd && t.id == id; };
    auto it = std::find_if(q->timers.begin(), q->timers.end(), same);
    if (!hwnd && (id == 0 || it == q->timers.end())) {
        // A new thread timer gets an id no other thread timer of this thread has.
        UINT_PTR next = 1;
        for (;;) {
            bool used = false;
            for (const WindowTimer& t : q->timers)
                if (!t.hwnd && t.id == next) used = true;
            if (!used) break;
            ++next;
        }
        id = next;
        it = q->timers.end();
    }
    if (it == q->timers.end()) {
        WindowTimer t;
        t.hwnd = hwnd;
        t.id = id;
        q->timers.push_back(t);
        it = q->timers.end() - 1;
    }
    it->elapse = elapse;
    it->due = due;
    it->proc = proc;
    it->arrival = 0;
    Wake(*q);
    return (hwnd && id == 0) ? 1 : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id)
{
    std::lock_guard<std::mutex> guard(Lock());
    std::shared_ptr<ThreadQueue> q;
    if (hwnd) {
        WindowRecord* w = Find(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        q = w->queue;
    } else {
        q = CurrentQueue();
    }
    auto it = std::find_if(q->timers.begin(), q->timers.end(),
                           [&](const WindowTimer& t) { return t.hwnd == hwnd && t.id == id; });
    if (it == q->timers.end()) return FALSE;
    q->timers.erase(it);
    return TRUE;
}
