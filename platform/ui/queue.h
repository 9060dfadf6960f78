// Message queues: one per thread that uses windows or messages, with posted messages,
// messages sent from other threads, WM_QUIT, WM_PAINT and WM_TIMER.
//
// Order in which a thread takes its messages: messages sent from other threads are
// handled first (inside the call that takes messages, never returned), then posted
// messages (input included) in the order they were posted, then WM_QUIT, then WM_PAINT,
// then WM_TIMER. A window that became invalid, or a timer that fell due, before the first
// posted message waiting was posted, has its WM_PAINT or WM_TIMER first: a thread flooded
// with posted messages still paints and ticks, and input waits only for what came before it.
// On the Qt application's thread every call that takes messages first lets Qt deliver
// its own events, which become messages of the windows they belong to.
#pragma once

#include "platform/ui/messages.h"
#include "platform/win/wait.h"

#define PM_NOREMOVE 0x0000u
#define PM_REMOVE 0x0001u
#define PM_NOYIELD 0x0002u

// hwnd NULL posts a thread message to the calling thread. Fails for a window that is not
// (or no longer) there.
BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Fails when the thread has no message queue yet (it never took or peeked a message,
// nor created a window).
BOOL PostThreadMessage(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);

// On the window's own thread the procedure is called at once. From another thread the
// caller blocks until the window's thread has handled the message, and meanwhile still
// handles messages sent to its own thread (two threads sending to each other never
// deadlock). 0 when the window is gone, or goes or its thread ends before handling it.
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Sent without waiting for the answer; on the window's own thread the same as SendMessage.
BOOL SendNotifyMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// TRUE while the calling thread handles a message sent from another thread.
BOOL InSendMessage();

// hwnd NULL takes messages of every window of the thread and thread messages; (HWND)-1
// only thread messages; a window takes its own and its children's. min and max 0 take
// every message. With PM_NOYIELD, Qt's events are left for the next call without it: a
// loop that only takes posted messages of its own need not let the window system run.
BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMsg);
// Blocks until a message is there; FALSE for WM_QUIT, -1 for a window that is not there.
BOOL GetMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax);
// Blocks until the thread has a message of a kind in wakeMask (QS_ bits).
BOOL WaitMessage();
// Calls the window procedure (or the TIMERPROC of a WM_TIMER) and returns its answer.
LRESULT DispatchMessage(const MSG* msg);
// Turns WM_KEYDOWN into WM_CHAR (WM_SYSKEYDOWN into WM_SYSCHAR) when the key types a
// character: the text that came with a key press, as GBK bytes one WM_CHAR each, or
// else the character of the virtual key with the shift state of the key message.
BOOL TranslateMessage(const MSG* msg);
// QS_ bits of what is waiting in the calling thread's queue (high word as low word).
DWORD GetQueueStatus(UINT flags);
DWORD GetMessageTime();
DWORD GetMessagePos();

namespace zvui {

// Waits for a kernel object while handling the messages other threads send to this thread
// (not posted ones): how a user-interface thread joins a thread that may be sending to it.
// Returns the wait's result as WaitForSingleObject would.
DWORD WaitServicingSentMessages(HANDLE handle, DWORD ms);

}  // namespace zvui
