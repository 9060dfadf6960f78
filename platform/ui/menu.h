// Menus: pop-up menus built item by item, their check marks and enabled states, and
// tracking one at a point. Headless, a tracked menu chooses nothing unless a test
// scripted the choice; with a display it is a real Qt menu.
#pragma once

#include <functional>

#include "platform/ui/handles.h"

#define MF_INSERT 0x0000u
#define MF_CHANGE 0x0080u
#define MF_APPEND 0x0100u
#define MF_DELETE 0x0200u
#define MF_REMOVE 0x1000u
#define MF_BYCOMMAND 0x0000u
#define MF_BYPOSITION 0x0400u
#define MF_SEPARATOR 0x0800u
#define MF_ENABLED 0x0000u
#define MF_GRAYED 0x0001u
#define MF_DISABLED 0x0002u
#define MF_UNCHECKED 0x0000u
#define MF_CHECKED 0x0008u
#define MF_STRING 0x0000u
#define MF_BITMAP 0x0004u
#define MF_OWNERDRAW 0x0100u
#define MF_POPUP 0x0010u
#define MF_MENUBARBREAK 0x0020u
#define MF_MENUBREAK 0x0040u
#define MF_HILITE 0x0080u
#define MF_DEFAULT 0x1000u

#define TPM_LEFTBUTTON 0x0000u
#define TPM_RIGHTBUTTON 0x0002u
#define TPM_LEFTALIGN 0x0000u
#define TPM_CENTERALIGN 0x0004u
#define TPM_RIGHTALIGN 0x0008u
#define TPM_TOPALIGN 0x0000u
#define TPM_VCENTERALIGN 0x0010u
#define TPM_BOTTOMALIGN 0x0020u
#define TPM_HORIZONTAL 0x0000u
#define TPM_VERTICAL 0x0040u
#define TPM_NONOTIFY 0x0080u
#define TPM_RETURNCMD 0x0100u

HMENU CreateMenu();
HMENU CreatePopupMenu();
// Destroys the menu and the pop-up menus it holds.
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);

// With MF_POPUP, idOrPopup is the pop-up menu's handle, which the menu then owns.
// Text is GBK; "&" marks the access key.
BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCSTR text);
BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCSTR text);
// Replaces an item (its pop-up menu, if it loses it, is destroyed).
BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCSTR text);
// DeleteMenu destroys an item's pop-up menu; RemoveMenu hands it back to the caller.
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);

// By command (searched in pop-up menus too) or by position. Both return the item's
// previous state (MF_CHECKED / MF_UNCHECKED, MF_ENABLED / MF_GRAYED / MF_DISABLED) or
// (DWORD)-1 when there is no such item.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT check);
BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable);
// MF_ flags of the item; for a pop-up also MF_POPUP and its item count in the high byte;
// (UINT)-1 when there is no such item.
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
int GetMenuString(HMENU menu, UINT item, LPSTR buffer, int maxCount, UINT flags);
int GetMenuItemCount(HMENU menu);
// (UINT)-1 for a pop-up item or a position past the end; 0 for a separator.
UINT GetMenuItemID(HMENU menu, int position);
HMENU GetSubMenu(HMENU menu, int position);

// Unless TPM_NONOTIFY, the owner gets WM_INITMENUPOPUP (menu, position 0) first, so that
// it can update the items. With TPM_RETURNCMD the chosen command comes back (0: none);
// otherwise a choice is posted to the owner as WM_COMMAND and the call answers TRUE.
// Disabled items and separators cannot be chosen.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rect);

// The window's system menu, made on first use and destroyed with the window.
HMENU GetSystemMenu(HWND hwnd, BOOL revert);

namespace zvui {

// Tests and headless hosts choose in place of a user: the tracker sees the menu as it is
// when tracked and answers a command id (0 for none). Without a tracker the scripted
// choices are used one per tracking, then nothing is chosen.
typedef std::function<UINT(HMENU menu, UINT flags, POINT at, HWND owner)> MenuTracker;
void SetMenuTracker(MenuTracker tracker);
void ScriptMenuChoice(UINT id);
void ClearMenuScript();

}  // namespace zvui
