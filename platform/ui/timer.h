// Window timers: WM_TIMER by id, timed on the replaceable clock (platform/win/clock.h).
#pragma once

#include "platform/win/types.h"

typedef void (*TIMERPROC)(HWND hwnd, UINT msg, UINT_PTR id, DWORD time);

#define USER_TIMER_MINIMUM 0x0000000Au
#define USER_TIMER_MAXIMUM 0x7FFFFFFFu

// Setting an id of the window again restarts that timer with the new period. With no
// window the id is chosen here (an id given is reused only when it names a timer of the
// calling thread) and WM_TIMER is a thread message. A WM_TIMER is made when the thread
// takes messages and a timer is due, after posted messages and painting; a timer that
// missed several periods fires once and is due again one period after it was taken.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);
