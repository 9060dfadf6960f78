#include "platform/ui/clockdriver.h"

#include <algorithm>

#include "platform/ui/CWnd.h"
#include "platform/ui/internal.h"
#include "platform/ui/mmtimer.h"
#include "platform/ui/queue.h"
#include "platform/win/clock.h"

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

}  // namespace zvui
