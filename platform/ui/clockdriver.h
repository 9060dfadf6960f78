// Driving time by hand: tests and headless hosts move a manual clock
// (zvclock::ScopedManualClock) and run everything that came due, without real waiting.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win/clock.h"

namespace zvui {

// How long, by default, a headless step waits for the loads of its thread.
constexpr int kDefaultLoadTimeoutMs = 30000;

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

// Before a headless host moves the manual clock: waits, in real time and at most
// timeoutMs in all, until every load of the calling thread (platform/win/pendingload.h)
// has arrived, then runs PumpMessages to hand them over, all results being in the queue
// by then; again while that began more. Takes no message when no load is pending. False
// on time out, with late set to the text of the oldest load not yet handed over.
bool SettleLoads(int timeoutMs, std::string* late = nullptr);

// The one frame step of headless hosts and of the tests' hosts: SettleLoads, then the
// clock moves by ms (what came due is left to the caller). False, with the clock unmoved,
// when a load did not arrive in time.
bool StepManualClock(zvclock::ManualClock& clock, uint32_t ms, int loadTimeoutMs = kDefaultLoadTimeoutMs,
                     std::string* late = nullptr);

}  // namespace zvui
