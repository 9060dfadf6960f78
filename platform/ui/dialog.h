// Dialog boxes: a window of the dialog class made from a template, with its controls laid
// out in dialog units, its font, its dialog procedure, keyboard navigation (Tab, Enter for
// the default button, Esc for Cancel) and its end.
#pragma once

#include <functional>

#include "platform/ui/dialogtemplate.h"
#include "platform/ui/handles.h"
#include "platform/ui/messages.h"

#define WC_DIALOG "#32770"

#define DS_ABSALIGN 0x01u
#define DS_SYSMODAL 0x02u
#define DS_LOCALEDIT 0x20u
#define DS_SETFONT 0x40u
#define DS_MODALFRAME 0x80u
#define DS_NOIDLEMSG 0x100u
#define DS_SETFOREGROUND 0x200u
#define DS_3DLOOK 0x0004u
#define DS_CENTER 0x0800u

#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
#define DC_HASDEFID 0x534B

// The dialog procedure: nonzero when it handled the message (for WM_INITDIALOG: nonzero
// to let the system give the focus to the first control).
typedef INT_PTR (*DLGPROC)(HWND, UINT, WPARAM, LPARAM);

// Makes the dialog and its controls, sends WM_SETFONT to each and WM_INITDIALOG (lParam
// initParam) to the dialog, and shows it when the template says WS_VISIBLE.
HWND CreateDialogIndirectParam(HINSTANCE instance, const zvui::DialogTemplate* tpl, HWND parent, DLGPROC proc,
                               LPARAM initParam);
// Marks the dialog ended with a result and hides it; the caller's loop destroys it.
BOOL EndDialog(HWND dialog, INT_PTR result);
// Keyboard navigation of the dialog: TRUE when the message was one and was handled.
BOOL IsDialogMessage(HWND dialog, LPMSG msg);
// Dialog units into pixels with the dialog's font.
BOOL MapDialogRect(HWND dialog, LPRECT rect);
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);

UINT GetDlgItemText(HWND dialog, int id, LPSTR buffer, int maxCount);
BOOL SetDlgItemText(HWND dialog, int id, LPCSTR text);
// translated: TRUE when the text was a number that fits (leading and trailing blanks
// allowed); 0 otherwise.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam);

namespace zvui {

// Whether the dialog ended, and its result.
bool DialogEnded(HWND dialog, INT_PTR* result);

// Pixel size of one dialog unit's quarter character and eighth line for a template's font.
void DialogBaseUnits(const DialogTemplate& tpl, int* baseX, int* baseY);

// Called once when a modal dialog's loop first runs idle (shown, initialised), with the
// dialog; tests drive dialogs through it. Empty removes it.
void SetModalDialogHook(std::function<void(HWND dialog)> hook);
void RunModalDialogHook(HWND dialog);

}  // namespace zvui
