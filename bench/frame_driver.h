// What the frame benchmarks share: one frame interval on the manual clock, and a control
// playing a page that never has anything to draw (the idle frame's yardstick).
#pragma once

#include <cstdint>

#include "platform/ui/clockdriver.h"
#include "platform/ui/mmtimer.h"
#include "platform/ui/queue.h"
#include "platform/win/clock.h"
#include "player/ZVOCXPlayerCtrl.h"

namespace bench {

// One frame interval: the present request of the multimedia tick, then the frame tick.
inline void FrameStep(zvclock::ManualClock& clock)
{
    clock.Advance(FRAME_INTERVAL);
    zvui::detail::RunDueMultimediaTimers();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_SENDMESSAGE);
    MSG msg;
    PeekMessage(&msg, reinterpret_cast<HWND>(static_cast<intptr_t>(-1)), WM_APP + 0x3FFF, WM_APP + 0x3FFF, PM_NOREMOVE);
    zvui::PumpMessages();
}

class IdleControl : public CZVOCXPlayerCtrl {
public:
    bool Create(int width, int height)
    {
        RECT rc{0, 0, width, height};
        if (FAILED(DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, nullptr, 0, nullptr, &rc))) return false;
        m_rcView = ComputeViewRect(m_rcWindow, width, height);
        if (!CreateBackBuffer()) return false;
        m_nPlayState = PLAYSTATE_PLAYING;
        return true;
    }

protected:
    BOOL HasCurrentPage() const override { return TRUE; }
};

}  // namespace bench
