// Waits on kernel objects (events, threads), Sleep, and the message-queue wake-up
// that lets a window layer service its messages while a thread waits.
//
// Timeouts are measured on the replaceable clock (platform/win/clock.h). When that
// clock is manual, a wait with a finite timeout that is not satisfied when called
// returns WAIT_TIMEOUT at once and the clock does not move (time passes only by
// ManualClock::Advance); Sleep returns at once. INFINITE waits always block for real
// until satisfied.
#pragma once

#include <cstdint>

#include "platform/win/types.h"

#define WAIT_OBJECT_0 0u
#define WAIT_ABANDONED_0 0x80u
#define WAIT_TIMEOUT 258u
#define WAIT_FAILED 0xFFFFFFFFu
#define MAXIMUM_WAIT_OBJECTS 64u

// Queue-status bits of MsgWaitForMultipleObjects.
#define QS_KEY 0x0001u
#define QS_MOUSEMOVE 0x0002u
#define QS_MOUSEBUTTON 0x0004u
#define QS_POSTMESSAGE 0x0008u
#define QS_TIMER 0x0010u
#define QS_PAINT 0x0020u
#define QS_SENDMESSAGE 0x0040u
#define QS_HOTKEY 0x0080u
#define QS_ALLPOSTMESSAGE 0x0100u
#define QS_MOUSE (QS_MOUSEMOVE | QS_MOUSEBUTTON)
#define QS_INPUT (QS_MOUSE | QS_KEY)
#define QS_ALLEVENTS (QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY)
#define QS_ALLINPUT (QS_INPUT | QS_POSTMESSAGE | QS_TIMER | QS_PAINT | QS_HOTKEY | QS_SENDMESSAGE)

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);

// Wait-any returns WAIT_OBJECT_0 + the lowest index that is signalled, and only that
// object is consumed. Wait-all returns WAIT_OBJECT_0 once every object is signalled at
// the same moment, and consumes them all together. A satisfied wait clears each
// auto-reset event it is satisfied by, a 0 ms wait included.
// Bad arguments (no handles, more than MAXIMUM_WAIT_OBJECTS, a handle twice in a
// wait-all, a handle that is not open) give WAIT_FAILED with GetLastError set.
DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll,
                             DWORD dwMilliseconds);

// As WaitForMultipleObjects, and also returns WAIT_OBJECT_0 + nCount when the calling
// thread has queued input of a kind in dwWakeMask (QS_ bits), as the window layer
// reports it through zvwait::SetInputQuery. Objects are checked before input, so a
// signalled object wins. nCount may be 0; at most MAXIMUM_WAIT_OBJECTS - 1.
DWORD MsgWaitForMultipleObjects(DWORD nCount, const HANDLE* pHandles, BOOL fWaitAll,
                                DWORD dwMilliseconds, DWORD dwWakeMask);

// Sleep(0) only yields.
void Sleep(DWORD dwMilliseconds);

namespace zvwait {

// For threads that keep time on the clock (timers): waits until an object is signalled
// (as WaitForMultipleObjects; count may be 0) or the current clock reads deadlineMs or
// more, then returns WAIT_TIMEOUT. Unlike the timed waits above it blocks under a manual
// clock too, until ManualClock::Advance or Set reaches the deadline (or the clock is
// replaced); a thread that must come back at once uses a timeout instead.
DWORD WaitUntil(DWORD count, const HANDLE* handles, BOOL waitAll, uint64_t deadlineMs);

// The window layer's answer to "has this thread queued input of a kind in wakeMask?".
// Called on the waiting thread with no kernel lock held.
typedef bool (*InputQuery)(DWORD threadId, DWORD wakeMask);
void SetInputQuery(InputQuery query);

// The window layer calls this after it queued input for a thread (a posted or sent
// message), once the input is visible to its InputQuery: a MsgWaitForMultipleObjects
// blocked on that thread then asks again. Safe to call with the window layer's own
// locks held.
void NotifyInput(DWORD threadId);

}  // namespace zvwait
