// The one millisecond clock behind GetTickCount, timeGetTime and every timer.
// Tests replace it with a manual clock so that frame loops never wait for real.
#pragma once

#include <cstdint>

#include "platform/win/types.h"

namespace zvclock {

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds since an arbitrary start; never goes backwards.
    virtual uint64_t NowMs() = 0;
    // True when time only moves by Advance: waits with a timeout then never block for real
    // (see platform/win/wait.h), and only zvwait::WaitUntil waits for Advance.
    virtual bool IsManual() const { return false; }
};

// A clock moved only by Advance or Set, which also wake threads in zvwait::WaitUntil.
class ManualClock : public Clock {
public:
    explicit ManualClock(uint64_t startMs = 0) : now_(startMs) {}
    uint64_t NowMs() override;
    bool IsManual() const override { return true; }
    void Advance(uint64_t ms);
    void Set(uint64_t ms);

private:
    uint64_t now_;
};

// The steady system clock (the default).
Clock& SystemClock();

// The current clock; SetClock(nullptr) restores the system clock.
Clock& Current();
void SetClock(Clock* clock);

// Installs a manual clock for the lifetime of the object (tests).
class ScopedManualClock {
public:
    explicit ScopedManualClock(uint64_t startMs = 0);
    ~ScopedManualClock();
    ScopedManualClock(const ScopedManualClock&) = delete;
    ScopedManualClock& operator=(const ScopedManualClock&) = delete;
    ManualClock& clock() { return clock_; }
    void Advance(uint64_t ms) { clock_.Advance(ms); }

private:
    ManualClock clock_;
    Clock* previous_;
};

}  // namespace zvclock

DWORD GetTickCount();
DWORD timeGetTime();
