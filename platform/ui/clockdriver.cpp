#include "platform/ui/clockdriver.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/ui/CWnd.h"
#include "platform/ui/internal.h"
#include "platform/ui/mmtimer.h"
#include "platform/ui/queue.h"
#include "platform/win/clock.h"
#include "platform/win/pendingload.h"

using namespace zvui::detail;

namespace zvui {

namespace {

// A handler that posts a new message for every one it gets would pump for ever.
constexpr int kMaxMessages = 100000;

void WakeAll()
{
    std::lock_guard<std::mutex> guard(Lock());
    for (auto& q : AllQueues()) Wake(*q);
}

uint64_t NextThreadTimer()
{
    std::lock_guard<std::mutex> guard(Lock());
    return NextTimerDue(*CurrentQueue());
}

}  // namespace

int PumpMessages()
{
    RunDueMultimediaTimers();
    int handled = 0;
    MSG msg;
    while (handled < kMaxMessages && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // Left for the thread's own loop to see.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (!AfxPreTranslateMessage(&msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        ++handled;
    }
    return handled;
}

int AdvanceClock(uint32_t ms)
{
    auto* manual = dynamic_cast<zvclock::ManualClock*>(&zvclock::Current());
    if (!manual) return PumpMessages();
    const uint64_t target = manual->NowMs() + ms;
    int handled = PumpMessages();
    while (manual->NowMs() < target) {
        uint64_t now = manual->NowMs();
        uint64_t next = std::min({NextMultimediaDue(), NextThreadTimer(), target});
        // Only a pump that stopped at its bound leaves something due; time still moves.
        if (next <= now) next = now + 1;
        manual->Set(next);
        WakeAll();
        handled += PumpMessages();
    }
    return handled;
}

bool SettleLoads(int timeoutMs, std::string* late)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (zvclock::PendingLoads() > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (!zvclock::WaitForLoadArrivals(static_cast<int>(std::max<int64_t>(left.count(), 0)), late)) return false;
        // All of them are in the queue now, so the order they ended in does not show.
        PumpMessages();
        if (zvclock::PendingLoads(late) == 0) break;
        // Arrived but not yet handed over: its message is on the way.
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

bool StepManualClock(zvclock::ManualClock& clock, uint32_t ms, int loadTimeoutMs, std::string* late)
{
    if (!SettleLoads(loadTimeoutMs, late)) return false;
    clock.Advance(ms);
    return true;
}

}  // namespace zvui
