// Message boxes. Every box is shown, and answered, on Qt's thread: a box of another thread
// is handed to it as a sent message would be, and its thread waits until the box is closed.
// Headless (no display, or the offscreen platform) a box is written to stderr and answered
// at once with its default button (IDOK for an MB_OK box). Otherwise it is a real, modal Qt
// message box over the owner (else the active window), during which Qt's thread keeps
// running its messages. A box of a thread with no Qt thread to show it is answered at once.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/win/types.h"

#define MB_OK 0x00000000u
#define MB_OKCANCEL 0x00000001u
#define MB_ABORTRETRYIGNORE 0x00000002u
#define MB_YESNOCANCEL 0x00000003u
#define MB_YESNO 0x00000004u
#define MB_RETRYCANCEL 0x00000005u
#define MB_TYPEMASK 0x0000000Fu
#define MB_ICONHAND 0x00000010u
#define MB_ICONQUESTION 0x00000020u
#define MB_ICONEXCLAMATION 0x00000030u
#define MB_ICONASTERISK 0x00000040u
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_ICONMASK 0x000000F0u
#define MB_DEFBUTTON1 0x00000000u
#define MB_DEFBUTTON2 0x00000100u
#define MB_DEFBUTTON3 0x00000200u
#define MB_DEFMASK 0x00000F00u
#define MB_APPLMODAL 0x00000000u
#define MB_SYSTEMMODAL 0x00001000u
#define MB_TASKMODAL 0x00002000u
#define MB_SETFOREGROUND 0x00010000u
#define MB_TOPMOST 0x00040000u

#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7

// text and caption are GBK; a null caption reads "错误".
int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
BOOL MessageBeep(UINT type);

namespace zvui {

struct MessageBoxRecord {
    HWND owner = nullptr;
    std::string text;     // GBK
    std::string caption;  // GBK
    UINT type = 0;
    int answer = 0;
};

// The answer the next box gives in place of its default (used once each, in order).
void ScriptMessageBoxAnswer(int answer);
// Called for every box instead of the script and the default, on the thread that shows the
// box; answers the box (0: the default answer). Empty removes it.
void SetMessageBoxHandler(std::function<int(const MessageBoxRecord&)> handler);
// The boxes shown since the last call, oldest first.
std::vector<MessageBoxRecord> TakeMessageBoxLog();

}  // namespace zvui
