// Tooltip controls (class "tooltips_class32"): texts for tools (windows or parts of them)
// that show when the pointer rests there; the tool's Qt widget shows the text.
#pragma once

#include "platform/ui/handles.h"
#include "platform/ui/messages.h"

#define TOOLTIPS_CLASS "tooltips_class32"

#define TTS_ALWAYSTIP 0x01u
#define TTS_NOPREFIX 0x02u

#define TTF_IDISHWND 0x0001u
#define TTF_CENTERTIP 0x0002u
#define TTF_SUBCLASS 0x0010u

#define TTM_ACTIVATE (WM_USER + 1)
#define TTM_ADDTOOL (WM_USER + 4)
#define TTM_DELTOOL (WM_USER + 5)
#define TTM_RELAYEVENT (WM_USER + 7)
#define TTM_GETTEXT (WM_USER + 11)
#define TTM_UPDATETIPTEXT (WM_USER + 12)
#define TTM_GETTOOLCOUNT (WM_USER + 13)
#define TTM_SETMAXTIPWIDTH (WM_USER + 24)

struct TOOLINFO {
    UINT cbSize;
    UINT uFlags;
    HWND hwnd;      // the window the tool lies in
    UINT_PTR uId;   // the tool's id (with TTF_IDISHWND: the tool's own window)
    RECT rect;      // the tool's part of hwnd
    HINSTANCE hinst;
    LPSTR lpszText;
    LPARAM lParam;
};
typedef TOOLINFO* LPTOOLINFO;
