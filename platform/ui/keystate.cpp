#include "platform/ui/keystate.h"

#include <atomic>
#include <cstring>

#include "platform/ui/internal.h"
#include "platform/ui/messages.h"

namespace {

// Bit 0x80 down, bit 0x01 toggled; one table for the messages taken, one for the input seen.
std::atomic<uint8_t> g_state[256];
std::atomic<uint8_t> g_async[256];

void SetKey(std::atomic<uint8_t>* table, int vk, bool down)
{
    if (vk <= 0 || vk > 255) return;
    uint8_t old = table[vk].load();
    uint8_t now = down ? static_cast<uint8_t>(0x80 | ((old & 0x80) ? (old & 1) : ((old & 1) ^ 1)))
                       : static_cast<uint8_t>(old & 1);
    table[vk].store(now);
}

// Either side of a modifier keeps the generic code down.
void SetGeneric(std::atomic<uint8_t>* table, int generic, int left, int right)
{
    bool down = (table[left].load() & 0x80) || (table[right].load() & 0x80);
    SetKey(table, generic, down);
}

// Key messages carry the generic modifier code; the extended bit tells the right Control
// and Alt keys, scan code 0x36 the right Shift.
void NoteKey(std::atomic<uint8_t>* table, int vk, LPARAM lParam, bool down)
{
    bool extended = (lParam & (1 << 24)) != 0;
    int scan = static_cast<int>((lParam >> 16) & 0xFF);
    switch (vk) {
    case VK_SHIFT:
        SetKey(table, scan == 0x36 ? VK_RSHIFT : VK_LSHIFT, down);
        SetGeneric(table, VK_SHIFT, VK_LSHIFT, VK_RSHIFT);
        break;
    case VK_CONTROL:
        SetKey(table, extended ? VK_RCONTROL : VK_LCONTROL, down);
        SetGeneric(table, VK_CONTROL, VK_LCONTROL, VK_RCONTROL);
        break;
    case VK_MENU:
        SetKey(table, extended ? VK_RMENU : VK_LMENU, down);
        SetGeneric(table, VK_MENU, VK_LMENU, VK_RMENU);
        break;
    default:
        SetKey(table, vk, down);
    }
}

void NoteMessage(std::atomic<uint8_t>* table, const MSG& msg)
{
    switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        NoteKey(table, static_cast<int>(msg.wParam & 0xFF), msg.lParam, true);
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        NoteKey(table, static_cast<int>(msg.wParam & 0xFF), msg.lParam, false);
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        SetKey(table, VK_LBUTTON, true);
        break;
    case WM_LBUTTONUP:
        SetKey(table, VK_LBUTTON, false);
        break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
        SetKey(table, VK_RBUTTON, true);
        break;
    case WM_RBUTTONUP:
        SetKey(table, VK_RBUTTON, false);
        break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
        SetKey(table, VK_MBUTTON, true);
        break;
    case WM_MBUTTONUP:
        SetKey(table, VK_MBUTTON, false);
        break;
    default:
        break;
    }
}

SHORT Read(const std::atomic<uint8_t>* table, int vk)
{
    if (vk <= 0 || vk > 255) return 0;
    uint8_t s = table[vk].load();
    return static_cast<SHORT>(((s & 0x80) ? 0xFF80 : 0) | (s & 1));
}

}  // namespace

namespace zvui {
namespace detail {

void NoteInputMessage(const MSG& msg)
{
    NoteMessage(g_state, msg);
    // Input from Qt was seen when it arrived; messages posted by code are seen now.
    if (!(msg.lPrivate & kDeliveredInput)) NoteMessage(g_async, msg);
}

void NoteInputArrived(const MSG& msg) { NoteMessage(g_async, msg); }

}  // namespace detail
}  // namespace zvui

SHORT GetKeyState(int vk) { return Read(g_state, vk); }

SHORT GetAsyncKeyState(int vk) { return static_cast<SHORT>(Read(g_async, vk) & static_cast<SHORT>(0x8000)); }

BOOL GetKeyboardState(BYTE* keyState)
{
    if (!keyState) return FALSE;
    for (int i = 0; i < 256; ++i) keyState[i] = g_state[i].load();
    return TRUE;
}
