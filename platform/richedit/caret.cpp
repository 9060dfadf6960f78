/*
 * Keeps the state of one caret per thread and draws nothing; painting code reads a snapshot
 * through GetCaretState. The caret is visible only when its hide count is zero, and creation sets
 * that count to one, so CreateCaret must be followed by ShowCaret.
 */
#include "platform/richedit/caret.h"

namespace {

struct Caret {
    bool exists = false;
    HWND owner = nullptr;
    int width = 0;
    int height = 0;
    POINT position{0, 0};
    int hidden = 1;  // a new caret starts hidden
};

Caret& Current()
{
    thread_local Caret caret;
    return caret;
}

}  // namespace

BOOL CreateCaret(HWND hwnd, HBITMAP /*bitmap*/, int width, int height)
{
    Caret& c = Current();
    // Replaces any earlier caret of the thread, along with its position and hide count.
    c = Caret{};
    c.exists = true;
    c.owner = hwnd;
    c.width = width > 0 ? width : 1;
    c.height = height > 0 ? height : 1;
    return TRUE;
}

BOOL DestroyCaret()
{
    Caret& c = Current();
    const bool had = c.exists;
    c = Caret{};
    return had ? TRUE : FALSE;
}

BOOL ShowCaret(HWND hwnd)
{
    Caret& c = Current();
    // A null window matches any owner. After create and one HideCaret the count is 2, so two calls
    // are needed here; a further one returns FALSE.
    if (!c.exists || (hwnd && hwnd != c.owner) || c.hidden == 0) return FALSE;
    --c.hidden;
    return TRUE;
}

BOOL HideCaret(HWND hwnd)
{
    Caret& c = Current();
    if (!c.exists || (hwnd && hwnd != c.owner)) return FALSE;
    ++c.hidden;
    return TRUE;
}

BOOL SetCaretPos(int x, int y)
{
    Caret& c = Current();
    if (!c.exists) return FALSE;
    c.position = POINT{x, y};
    return TRUE;
}

BOOL GetCaretPos(LPPOINT point)
{
    if (!point) return FALSE;
    *point = Current().position;
    return TRUE;
}

namespace zvui {

CaretState GetCaretState()
{
    const Caret& c = Current();
    CaretState s;
    if (!c.exists) return s;
    s.owner = c.owner;
    s.width = c.width;
    s.height = c.height;
    s.position = c.position;
    s.visible = c.hidden == 0;
    return s;
}

}  // namespace zvui
