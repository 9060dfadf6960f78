/*
 * Keeps menus as plain records in one process-wide table and hands out handles that are keys into
 * it, not pointers. The public functions take the shared UI lock, find a menu or item, and work on
 * the record; the lock is a plain mutex, so code that holds it must not call a function that takes
 * it again. Qt objects are made just for the time a menu is on screen, copied from the records.
 * Tracking runs outside the lock, because the owner's handlers, a tracker and dispatched messages
 * may themselves call menu functions.
 */
#include "platform/ui/menu.h"

#include <cstring>
#include <deque>
#include <map>

#include <QAction>
#include <QMenu>
#include <QPointer>

#include "platform/text/codepage.h"
#include "platform/ui/application.h"
#include "platform/ui/internal.h"
#include "platform/ui/queue.h"
#include "platform/win/error.h"

using namespace zvui::detail;

namespace {

// One entry of a menu. An MF_POPUP item uses popup and leaves id at 0; other items use id and
// leave popup null.
struct Item {
    UINT flags = 0;  // MF_ state and type bits, MF_POPUP included
    UINT_PTR id = 0;
    // A handle to look up, not a pointer: the menu it names may already be gone, and then lookups
    // give null.
    HMENU popup = nullptr;
    std::string text;
};

struct Menu {
    bool popup = false;
    std::vector<Item> items;
};

// The shared state, guarded by Lock(). A std::map keeps its nodes in place, so a Menu pointer
// stays good while other menus come and go, but an Item pointer dies when its vector changes.
struct Menus {
    std::map<uintptr_t, Menu> menus;
    // Raised by 2 before each use, so the first handle is 0x20002 and a destroyed menu's handle is
    // not handed out again.
    uintptr_t next = 0x20000;
    zvui::MenuTracker tracker;
    std::deque<UINT> script;
};

// Made on first use and never freed, so it outlives static destructors that may still touch menus.
Menus& M()
{
    static auto* menus = new Menus;
    return *menus;
}

constexpr UINT kStateBits = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT;

Menu* FindMenu(HMENU menu)
{
    auto it = M().menus.find(reinterpret_cast<uintptr_t>(menu));
    return it == M().menus.end() ? nullptr : &it->second;
}

// The item by position, or by command in the menu and its pop-ups (lock held).
Item* FindItem(HMENU menu, UINT item, UINT flags, Menu** owner = nullptr, size_t* index = nullptr)
{
    Menu* m = FindMenu(menu);
    if (!m) return nullptr;
    // A position counts in this menu alone; pop-ups are not entered.
    if (flags & MF_BYPOSITION) {
        if (item >= m->items.size()) return nullptr;
        if (owner) *owner = m;
        if (index) *index = item;
        return &m->items[item];
    }
    // The menu's own items come before those of its pop-ups, so with duplicate commands the outer
    // one wins. Pop-up items and separators never match a command.
    for (size_t i = 0; i < m->items.size(); ++i) {
        Item& it = m->items[i];
        if (!(it.flags & MF_POPUP) && !(it.flags & MF_SEPARATOR) && it.id == item) {
            if (owner) *owner = m;
            if (index) *index = i;
            return &it;
        }
    }
    // Depth first, in item order. The owner and index come from the level that matched, not from
    // the menu the search began in.
    for (Item& it : m->items) {
        if (!(it.flags & MF_POPUP)) continue;
        if (Item* found = FindItem(it.popup, item, flags, owner, index)) return found;
    }
    return nullptr;
}

HMENU NewMenu(bool popup)
{
    std::lock_guard<std::mutex> guard(Lock());
    M().next += 2;
    Menu& m = M().menus[M().next];
    m.popup = popup;
    return reinterpret_cast<HMENU>(M().next);
}

// Builds an item from the flags alone. Bits outside the mask, such as MF_BYPOSITION, say how a
// call addresses an item and are not stored.
Item MakeItem(UINT flags, UINT_PTR idOrPopup, LPCSTR text)
{
    Item item;
    item.flags = flags & (kStateBits | MF_SEPARATOR | MF_POPUP | MF_BITMAP | MF_OWNERDRAW | MF_MENUBARBREAK | MF_MENUBREAK);
    if (flags & MF_POPUP)
        item.popup = reinterpret_cast<HMENU>(idOrPopup);
    else
        item.id = idOrPopup;
    // Owner-drawn and bitmap items carry data, not text.
    if (text && !(flags & (MF_SEPARATOR | MF_OWNERDRAW | MF_BITMAP))) item.text = text;
    return item;
}

// Takes the lock itself, so callers must have released it. A pop-up has to exist before it can be
// attached.
bool Insert(HMENU menu, size_t position, UINT flags, UINT_PTR idOrPopup, LPCSTR text)
{
    std::lock_guard<std::mutex> guard(Lock());
    Menu* m = FindMenu(menu);
    if (!m) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return false;
    }
    if ((flags & MF_POPUP) && !FindMenu(reinterpret_cast<HMENU>(idOrPopup))) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return false;
    }
    // Any position past the end appends: with 3 items, SIZE_MAX becomes 3.
    if (position > m->items.size()) position = m->items.size();
    m->items.insert(m->items.begin() + static_cast<std::ptrdiff_t>(position), MakeItem(flags, idOrPopup, text));
    return true;
}

// Erases the menu and, recursively, its pop-ups, and returns the handles erased. The lock must be
// held. An unknown handle gives an empty list.
std::vector<HMENU> DestroyLocked(HMENU menu)
{
    std::vector<HMENU> gone;
    Menu* m = FindMenu(menu);
    if (!m) return gone;
    // The handles are copied first because erasing the menu frees its items. As the menu goes
    // before its pop-ups are visited, meeting it again further down finds nothing and stops.
    std::vector<HMENU> popups;
    for (Item& it : m->items)
        if (it.flags & MF_POPUP) popups.push_back(it.popup);
    M().menus.erase(reinterpret_cast<uintptr_t>(menu));
    gone.push_back(menu);
    for (HMENU p : popups)
        for (HMENU g : DestroyLocked(p)) gone.push_back(g);
    return gone;
}

// The item a choice names, if it can be chosen (lock held).
bool Choosable(HMENU menu, UINT id)
{
    Item* item = FindItem(menu, id, MF_BYCOMMAND);
    return item && !(item->flags & (MF_GRAYED | MF_DISABLED | MF_SEPARATOR));
}

// Only the encoding changes: Qt menus also read "&" as the access key mark and show what follows a
// tab as the shortcut.
QString Label(const std::string& gbk) { return QString::fromStdString(text::GbkToUtf8(gbk)); }

// A Qt menu with the items of menu (lock held).
void Fill(QMenu* qmenu, HMENU menu)
{
    Menu* m = FindMenu(menu);
    if (!m) return;
    for (Item& it : m->items) {
        if (it.flags & MF_SEPARATOR) {
            qmenu->addSeparator();
            continue;
        }
        bool enabled = !(it.flags & (MF_GRAYED | MF_DISABLED));
        if (it.flags & MF_POPUP) {
            QMenu* sub = qmenu->addMenu(Label(it.text));
            sub->setEnabled(enabled);
            // The submenu is a child of qmenu, so deleting the top menu frees the whole tree.
            Fill(sub, it.popup);
            continue;
        }
        QAction* action = qmenu->addAction(Label(it.text));
        // The command travels with the action; ShowQtMenu reads it back when the action is
        // triggered.
        action->setData(QVariant::fromValue<qulonglong>(it.id));
        action->setEnabled(enabled);
        if (it.flags & MF_CHECKED) {
            action->setCheckable(true);
            action->setChecked(true);
        }
    }
}

// Shows the menu with Qt and runs the thread's messages until it closes.
UINT ShowQtMenu(HMENU menu, int x, int y)
{
    // A dispatched message may lead to the menu's deletion, so the loop tests this guarded
    // pointer, which then turns null.
    QPointer<QMenu> qmenu = new QMenu;
    {
        // Held only while copying. The loop below dispatches messages whose handlers may need the
        // same lock.
        std::lock_guard<std::mutex> guard(Lock());
        Fill(qmenu.data(), menu);
    }
    UINT chosen = 0;
    QObject::connect(qmenu.data(), &QMenu::triggered, [&chosen](QAction* a) {
        chosen = static_cast<UINT>(a->data().toULongLong());
    });
    qmenu->popup(QPoint(x, y));
    // The menu is modal for the user but the thread keeps running its messages.
    while (qmenu && qmenu->isVisible()) {
        MSG msg;
        if (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                // Posted again so that the caller's own message loop sees the quit too; the menu
                // ends here with no choice.
                PostQuitMessage(static_cast<int>(msg.wParam));
                break;
            }
            TranslateMessage(&msg);
            DispatchMessage(&msg);
            continue;
        }
        WaitForInputOrQt();
    }
    // Also drops the connection that refers to the local chosen. Deleting null is harmless if the
    // menu has gone already.
    delete qmenu.data();
    return chosen;
}

}  // namespace

namespace zvui {

// While a tracker is set, scripted choices stay queued; an empty function brings them back into
// use.
void SetMenuTracker(MenuTracker tracker)
{
    std::lock_guard<std::mutex> guard(Lock());
    M().tracker = std::move(tracker);
}

// An id of 0 is a choice too: it uses up one tracking and picks nothing.
void ScriptMenuChoice(UINT id)
{
    std::lock_guard<std::mutex> guard(Lock());
    M().script.push_back(id);
}

void ClearMenuScript()
{
    std::lock_guard<std::mutex> guard(Lock());
    M().script.clear();
    M().tracker = nullptr;
}

}  // namespace zvui

HMENU CreateMenu() { return NewMenu(false); }

HMENU CreatePopupMenu() { return NewMenu(true); }

BOOL DestroyMenu(HMENU menu)
{
    std::lock_guard<std::mutex> guard(Lock());
    if (!FindMenu(menu)) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    DestroyLocked(menu);
    return TRUE;
}

BOOL IsMenu(HMENU menu)
{
    std::lock_guard<std::mutex> guard(Lock());
    return FindMenu(menu) ? TRUE : FALSE;
}

BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCSTR text)
{
    return Insert(menu, SIZE_MAX, flags, idOrPopup, text) ? TRUE : FALSE;
}

BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCSTR text)
{
    size_t at = SIZE_MAX;
    if (flags & MF_BYPOSITION) {
        // Position (UINT)-1 means the end, as in AppendMenu.
        at = position == static_cast<UINT>(-1) ? SIZE_MAX : position;
    } else {
        // This lock ends with the block, before Insert takes it again.
        std::lock_guard<std::mutex> guard(Lock());
        Menu* owner = nullptr;
        size_t index = 0;
        if (!FindItem(menu, position, MF_BYCOMMAND, &owner, &index)) return FALSE;
        // Before the item with that command, in whichever menu holds it.
        menu = nullptr;
        // A Menu does not store its handle, so it is found by address. If the command sits at
        // index 2 of a nested pop-up, the new item goes to index 2 of that pop-up.
        for (auto& entry : M().menus)
            if (&entry.second == owner) menu = reinterpret_cast<HMENU>(entry.first);
        at = index;
    }
    return Insert(menu, at, flags & ~MF_BYPOSITION, idOrPopup, text) ? TRUE : FALSE;
}

// Replaces the whole item, state included: a check mark is lost unless flags carries MF_CHECKED.
// Failures leave the old item as it was.
BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCSTR text)
{
    std::lock_guard<std::mutex> guard(Lock());
    Item* item = FindItem(menu, position, flags);
    if (!item) return FALSE;
    if ((flags & MF_POPUP) && !FindMenu(reinterpret_cast<HMENU>(idOrPopup))) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    HMENU oldPopup = (item->flags & MF_POPUP) ? item->popup : nullptr;
    *item = MakeItem(flags & ~MF_BYPOSITION, idOrPopup, text);
    // Passing the same pop-up again keeps it, which allows changing just the text or state of a
    // pop-up item.
    if (oldPopup && oldPopup != item->popup) DestroyLocked(oldPopup);
    return TRUE;
}

namespace {

BOOL RemoveItem(HMENU menu, UINT position, UINT flags, bool destroyPopup)
{
    std::lock_guard<std::mutex> guard(Lock());
    Menu* owner = nullptr;
    size_t index = 0;
    Item* item = FindItem(menu, position, flags, &owner, &index);
    if (!item) return FALSE;
    // Read before the erase, which ends the life of the item. Without destroyPopup the pop-up
    // stays valid on its own, and the caller must attach or destroy it.
    HMENU popup = (item->flags & MF_POPUP) ? item->popup : nullptr;
    owner->items.erase(owner->items.begin() + static_cast<std::ptrdiff_t>(index));
    if (popup && destroyPopup) DestroyLocked(popup);
    return TRUE;
}

}  // namespace

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) { return RemoveItem(menu, position, flags, true); }

BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) { return RemoveItem(menu, position, flags, false); }

DWORD CheckMenuItem(HMENU menu, UINT item, UINT check)
{
    std::lock_guard<std::mutex> guard(Lock());
    // The one argument carries both how to find the item (MF_BYPOSITION) and its new state.
    Item* it = FindItem(menu, item, check);
    if (!it) return static_cast<DWORD>(-1);
    DWORD old = it->flags & MF_CHECKED;
    // Only the check bit changes. Unchecking a checked item returns 8, the old MF_CHECKED bit.
    it->flags = (it->flags & ~MF_CHECKED) | (check & MF_CHECKED);
    return old;
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable)
{
    std::lock_guard<std::mutex> guard(Lock());
    Item* it = FindItem(menu, item, enable);
    if (!it) return -1;
    BOOL old = static_cast<BOOL>(it->flags & (MF_GRAYED | MF_DISABLED));
    // Both bits are replaced together, so MF_ENABLED, which is 0, clears a grayed as well as a
    // disabled state.
    it->flags = (it->flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
    return old;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags)
{
    std::lock_guard<std::mutex> guard(Lock());
    Item* it = FindItem(menu, item, flags);
    if (!it) return static_cast<UINT>(-1);
    UINT state = it->flags & ~MF_POPUP;
    if (it->flags & MF_POPUP) {
        Menu* sub = FindMenu(it->popup);
        UINT count = sub ? static_cast<UINT>(sub->items.size()) : 0;
        // Flags above the low byte are dropped because the count goes there. An enabled pop-up
        // with 3 items gives 0x310, a grayed one 0x311.
        state = (count << 8) | (state & 0xFF) | MF_POPUP;
    }
    return state;
}

int GetMenuString(HMENU menu, UINT item, LPSTR buffer, int maxCount, UINT flags)
{
    std::lock_guard<std::mutex> guard(Lock());
    Item* it = FindItem(menu, item, flags);
    if (!it) return 0;
    // Without a buffer the answer is the full length in bytes, without the terminating zero.
    if (!buffer || maxCount <= 0) return static_cast<int>(it->text.size());
    // Leaves room for the zero: a 6-byte text with maxCount 5 copies 4 bytes and returns 4.
    size_t n = std::min(it->text.size(), static_cast<size_t>(maxCount - 1));
    memcpy(buffer, it->text.data(), n);
    buffer[n] = 0;
    return static_cast<int>(n);
}

int GetMenuItemCount(HMENU menu)
{
    std::lock_guard<std::mutex> guard(Lock());
    Menu* m = FindMenu(menu);
    return m ? static_cast<int>(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position)
{
    std::lock_guard<std::mutex> guard(Lock());
    Menu* m = FindMenu(menu);
    // The negative test must come before the cast, which would turn -1 into a huge index.
    if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size()) return static_cast<UINT>(-1);
    const Item& it = m->items[static_cast<size_t>(position)];
    if (it.flags & MF_POPUP) return static_cast<UINT>(-1);
    return static_cast<UINT>(it.id);
}

HMENU GetSubMenu(HMENU menu, int position)
{
    std::lock_guard<std::mutex> guard(Lock());
    Menu* m = FindMenu(menu);
    if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size()) return nullptr;
    const Item& it = m->items[static_cast<size_t>(position)];
    return (it.flags & MF_POPUP) ? it.popup : nullptr;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*)
{
    if (!IsMenu(menu)) {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    if (!IsWindow(owner)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (!(flags & TPM_NONOTIFY)) {
        // Sent, not posted, so the owner has finished updating the items before they are shown or
        // a choice is checked.
        SendMessage(owner, WM_ENTERMENULOOP, TRUE, 0);
        SendMessage(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(0, FALSE));
    }
    zvui::MenuTracker tracker;
    // Tells a scripted 0 from an empty script; only the latter may open a Qt menu.
    bool scripted = false;
    UINT chosen = 0;
    {
        std::lock_guard<std::mutex> guard(Lock());
        // Copied so that it can be called after the lock is released and may use the menu
        // functions.
        tracker = M().tracker;
        if (!tracker && !M().script.empty()) {
            chosen = M().script.front();
            M().script.pop_front();
            scripted = true;
        }
    }
    if (tracker)
        chosen = tracker(menu, flags, POINT{x, y}, owner);
    else if (!scripted && !zvui::IsHeadless())
        chosen = ShowQtMenu(menu, x, y);
    {
        std::lock_guard<std::mutex> guard(Lock());
        // Checked against the items as they are now, whatever made the choice. A scripted 5
        // becomes 0 if item 5 is grayed, absent, or the menu was destroyed meanwhile.
        if (chosen && !Choosable(menu, chosen)) chosen = 0;
    }
    // The owner may have been destroyed while the menu was tracked.
    if (!(flags & TPM_NONOTIFY) && IsWindow(owner)) SendMessage(owner, WM_EXITMENULOOP, TRUE, 0);
    if (flags & TPM_RETURNCMD) return static_cast<BOOL>(chosen);
    if (chosen) PostMessage(owner, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
    return TRUE;
}

// Returns the window's cached menu or builds one. With revert it drops the cached menu and returns
// null; the next call without revert builds a fresh one.
HMENU GetSystemMenu(HWND hwnd, BOOL revert)
{
    HMENU menu;
    HMENU old = nullptr;
    {
        std::lock_guard<std::mutex> guard(Lock());
        WindowRecord* w = Find(hwnd);
        if (!w) return nullptr;
        if (!revert && w->systemMenu) return w->systemMenu;
        old = w->systemMenu;
        // Cleared under the lock before the menu is destroyed, so no other call can pick up the
        // dying handle.
        w->systemMenu = nullptr;
    }
    if (old) DestroyMenu(old);
    if (revert) return nullptr;
    // This and the appends take the lock themselves, so they run between the two locked parts.
    menu = CreatePopupMenu();
    AppendMenu(menu, MF_STRING, SC_MOVE, "移动(&M)");
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenu(menu, MF_STRING, SC_CLOSE, "关闭(&C)\tAlt+F4");
    std::lock_guard<std::mutex> guard(Lock());
    // Looked up again because the window may have gone while the lock was free.
    WindowRecord* w = Find(hwnd);
    if (!w) return nullptr;
    w->systemMenu = menu;
    return menu;
}
