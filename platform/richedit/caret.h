// The caret: one per thread, owned by a window, drawn by whoever paints that window's
// text (there is no system caret to blink over the back buffer).
#pragma once

#include "platform/ui/handles.h"

BOOL CreateCaret(HWND hwnd, HBITMAP bitmap, int width, int height);
BOOL DestroyCaret();
// Hidden carets count: each HideCaret needs a ShowCaret.
BOOL ShowCaret(HWND hwnd);
BOOL HideCaret(HWND hwnd);
BOOL SetCaretPos(int x, int y);
BOOL GetCaretPos(LPPOINT point);

namespace zvui {

struct CaretState {
    HWND owner = nullptr;
    int width = 0;
    int height = 0;
    POINT position{0, 0};
    bool visible = false;
};
CaretState GetCaretState();

}  // namespace zvui
