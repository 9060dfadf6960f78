// Driving time by hand: tests and headless hosts move a manual clock
// (zvclock::ScopedManualClock) and run everything that came due, without real waiting.
#pragma once

#include <cstdint>

namespace zvui {

// Fires the multimedia timers due now, then handles the calling thread's messages (sent,
// posted, painting, due window timers) until none is left, as the thread's message loop
// would (window objects' PreTranslateMessage first); never waits. Returns the number of
// messages handled. Messages that keep making new ones stop after a bound.
int PumpMessages();

// With a manual clock installed: moves it forward by ms, stopping at each moment a
// multimedia timer or a window timer of the calling thread comes due; at each stop, and
// at the end, runs PumpMessages. Other threads' queues are woken at each stop so that
// their own timers see the time. Returns the messages handled. With another clock it only
// runs PumpMessages.
int AdvanceClock(uint32_t ms);

}  // namespace zvui
