// The multimedia timer: periodic or one-shot callbacks on the replaceable clock
// (platform/win/clock.h). On the system clock they run on a timer thread of their own;
// on a manual clock they run only when the clock driver (clockdriver.h) fires them.
#pragma once

#include "platform/win/types.h"

typedef UINT MMRESULT;
typedef void (*LPTIMECALLBACK)(UINT timerId, UINT msg, DWORD_PTR user, DWORD_PTR dw1, DWORD_PTR dw2);

#define TIME_ONESHOT 0x0000u
#define TIME_PERIODIC 0x0001u
#define TIME_CALLBACK_FUNCTION 0x0000u
#define TIME_CALLBACK_EVENT_SET 0x0010u
#define TIME_CALLBACK_EVENT_PULSE 0x0020u
#define TIME_KILL_SYNCHRONOUS 0x0100u

#define TIMERR_NOERROR 0u
#define TIMERR_BASE 96u
#define TIMERR_NOCANDO (TIMERR_BASE + 1)
#define MMSYSERR_INVALPARAM 11u

struct TIMECAPS {
    UINT wPeriodMin;
    UINT wPeriodMax;
};
typedef TIMECAPS* LPTIMECAPS;

MMRESULT timeGetDevCaps(LPTIMECAPS caps, UINT size);
// Accepted for 1..1000 ms and counted; the timers here do not depend on it.
MMRESULT timeBeginPeriod(UINT period);
MMRESULT timeEndPeriod(UINT period);

// Returns the timer's id, 0 on failure (a delay of 0, no callback, or the pulse mode,
// which this platform does not offer). With TIME_CALLBACK_EVENT_SET the callback is an
// event handle, set at each expiry. A periodic timer's expiries stay on its grid (delay,
// 2 delay, ...) and one that fell behind catches up one call per missed period.
MMRESULT timeSetEvent(UINT delay, UINT resolution, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags);
// After it returns the timer's callback is not running and never runs again (unless the
// callback itself is the caller).
MMRESULT timeKillEvent(UINT timerId);

namespace zvui {
namespace detail {

// Earliest expiry of any multimedia timer on the current clock, or UINT64_MAX.
uint64_t NextMultimediaDue();
// On a manual clock: runs, on the calling thread, every expiry due at the clock's time,
// in time order. Returns the number of calls made.
int RunDueMultimediaTimers();

}  // namespace detail
}  // namespace zvui
