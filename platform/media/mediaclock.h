// The clock media pipelines run on. Normally the system's audio clock; tests switch to a
// manual media clock that moves only when they advance it, so playback never waits for
// real time and needs no sound card.
#pragma once

#include <cstdint>

namespace zvmedia {

// Pipelines built while the manual clock is on run on it; pipelines already built keep
// the clock they have.
void UseManualClock(bool on);
bool IsManualClock();
// Moves the manual clock forward (no effect when it is off).
void AdvanceClock(uint64_t ms);
// Milliseconds on the media clock since it was made (the manual one or the system one).
uint64_t ClockNowMs();

// Switches the manual clock on for the lifetime of the object (tests).
class ScopedManualClock {
public:
    ScopedManualClock() { UseManualClock(true); }
    ~ScopedManualClock() { UseManualClock(false); }
    ScopedManualClock(const ScopedManualClock&) = delete;
    ScopedManualClock& operator=(const ScopedManualClock&) = delete;
    void Advance(uint64_t ms) { AdvanceClock(ms); }
};

}  // namespace zvmedia
