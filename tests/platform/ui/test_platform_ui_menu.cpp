// Menus keep the platform's item states and lookups, and a tracked menu chooses nothing
// headless unless a test scripts the choice; a choice is returned (TPM_RETURNCMD) or
// posted to the owner as WM_COMMAND, and disabled items cannot be chosen.
#include "platform/ui/menu.h"
#include "testwindow.h"

namespace test_platform_ui_menu {

using uitest::Handler;
using uitest::Log;

::testing::Environment* const g_qt = ::testing::AddGlobalTestEnvironment(new uitest::QtEnvironment);

using Entries = std::vector<std::string>;

// The control's context menu: a bar with one pop-up "control".
HMENU BuildContextMenu(HMENU* popupOut)
{
    HMENU bar = CreateMenu();
    HMENU popup = CreatePopupMenu();
    AppendMenu(popup, MF_STRING, 32768, "下一页");
    AppendMenu(popup, MF_STRING, 32769, "上一页");
    AppendMenu(popup, MF_SEPARATOR, 0, nullptr);
    AppendMenu(popup, MF_STRING, 32770, "后续页");
    AppendMenu(popup, MF_STRING | MF_GRAYED, 32776, "开始录像");
    AppendMenu(popup, MF_STRING | MF_CHECKED, 32779, "显示教鞭");
    AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), "control");
    *popupOut = popup;
    return bar;
}

TEST(Menu, ItemsKeepTheirStatesAndAreFoundByCommandOrPosition)
{
    HMENU popup;
    HMENU bar = BuildContextMenu(&popup);
    EXPECT_EQ(GetMenuItemCount(bar), 1);
    EXPECT_EQ(GetSubMenu(bar, 0), popup);
    EXPECT_EQ(GetMenuItemID(bar, 0), static_cast<UINT>(-1));  // a pop-up
    EXPECT_EQ(GetMenuItemCount(popup), 6);
    EXPECT_EQ(GetMenuItemID(popup, 2), 0u);  // the separator
    EXPECT_EQ(GetMenuItemID(popup, 3), 32770u);
    EXPECT_EQ(GetMenuItemID(popup, 9), static_cast<UINT>(-1));

    // By command, searched through the bar's pop-up.
    EXPECT_EQ(CheckMenuItem(bar, 32779, MF_BYCOMMAND | MF_UNCHECKED), static_cast<DWORD>(MF_CHECKED));
    EXPECT_EQ(CheckMenuItem(bar, 32779, MF_BYCOMMAND | MF_CHECKED), static_cast<DWORD>(MF_UNCHECKED));
    EXPECT_EQ(CheckMenuItem(bar, 4242, MF_BYCOMMAND | MF_CHECKED), static_cast<DWORD>(-1));
    EXPECT_EQ(EnableMenuItem(popup, 1, MF_BYPOSITION | MF_GRAYED), static_cast<BOOL>(MF_ENABLED));
    EXPECT_EQ(GetMenuState(popup, 32769, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
    EXPECT_EQ(EnableMenuItem(popup, 32776, MF_BYCOMMAND | MF_ENABLED), static_cast<BOOL>(MF_GRAYED));
    UINT barState = GetMenuState(bar, 0, MF_BYPOSITION);
    EXPECT_TRUE(barState & MF_POPUP);
    EXPECT_EQ(barState >> 8, 6u);  // its item count

    char text[32];
    EXPECT_EQ(GetMenuString(popup, 32768, text, sizeof(text), MF_BYCOMMAND), 6);
    EXPECT_STREQ(text, "下一页");
    EXPECT_TRUE(ModifyMenu(popup, 32768, MF_BYCOMMAND | MF_STRING, 32768, "next"));
    GetMenuString(popup, 0, text, sizeof(text), MF_BYPOSITION);
    EXPECT_STREQ(text, "next");
    EXPECT_TRUE(InsertMenu(popup, 32770, MF_BYCOMMAND | MF_STRING, 32771, "暂停/继续"));
    EXPECT_EQ(GetMenuItemID(popup, 3), 32771u);
    EXPECT_TRUE(DeleteMenu(popup, 32771, MF_BYCOMMAND));
    EXPECT_EQ(GetMenuItemID(popup, 3), 32770u);

    // Destroying the bar destroys its pop-up.
    EXPECT_TRUE(DestroyMenu(bar));
    EXPECT_FALSE(IsMenu(bar));
    EXPECT_FALSE(IsMenu(popup));
    EXPECT_FALSE(DestroyMenu(bar));
    EXPECT_FALSE(AppendMenu(popup, MF_STRING, 1, "x"));
}

TEST(Menu, HeadlessTrackingChoosesNothingUnlessScripted)
{
    Log log;
    Handler h = [&](HWND, UINT msg, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_INITMENUPOPUP) log.Add("init");
        if (msg == WM_COMMAND) log.Add("command " + std::to_string(LOWORD(wParam)));
        return std::nullopt;
    };
    HWND owner = uitest::MakeWindow(&h);
    HMENU popup;
    HMENU bar = BuildContextMenu(&popup);

    EXPECT_EQ(TrackPopupMenu(popup, TPM_RETURNCMD | TPM_NONOTIFY, 10, 10, 0, owner, nullptr), 0);
    EXPECT_TRUE(TrackPopupMenu(popup, TPM_RIGHTBUTTON, 10, 10, 0, owner, nullptr));
    uitest::Drain();
    EXPECT_EQ(log.Entries(), (Entries{"init"}));  // no command came

    log.Clear();
    zvui::ScriptMenuChoice(32770);
    EXPECT_TRUE(TrackPopupMenu(popup, TPM_RIGHTBUTTON, 10, 10, 0, owner, nullptr));
    EXPECT_EQ(log.Entries(), (Entries{"init"}));  // posted, not sent
    uitest::Drain();
    EXPECT_EQ(log.Entries(), (Entries{"init", "command 32770"}));

    zvui::ScriptMenuChoice(32768);
    EXPECT_EQ(TrackPopupMenu(popup, TPM_RETURNCMD | TPM_NONOTIFY, 0, 0, 0, owner, nullptr), 32768);
    zvui::ScriptMenuChoice(32776);  // grayed
    EXPECT_EQ(TrackPopupMenu(popup, TPM_RETURNCMD | TPM_NONOTIFY, 0, 0, 0, owner, nullptr), 0);
    zvui::ScriptMenuChoice(5);  // no such item
    EXPECT_EQ(TrackPopupMenu(popup, TPM_RETURNCMD | TPM_NONOTIFY, 0, 0, 0, owner, nullptr), 0);

    // A tracker sees the menu as it is shown.
    UINT checkedSeen = 0;
    POINT atSeen = {};
    zvui::SetMenuTracker([&](HMENU menu, UINT, POINT at, HWND) -> UINT {
        checkedSeen = GetMenuState(menu, 32779, MF_BYCOMMAND) & MF_CHECKED;
        atSeen = at;
        return 32779;
    });
    EXPECT_EQ(TrackPopupMenu(popup, TPM_RETURNCMD, 7, 8, 0, owner, nullptr), 32779);
    EXPECT_EQ(checkedSeen, MF_CHECKED);
    EXPECT_EQ(atSeen.x, 7);
    EXPECT_EQ(atSeen.y, 8);
    zvui::ClearMenuScript();

    EXPECT_FALSE(TrackPopupMenu(popup, TPM_RETURNCMD, 0, 0, 0, nullptr, nullptr));  // no owner
    DestroyMenu(bar);
    EXPECT_FALSE(TrackPopupMenu(popup, TPM_RETURNCMD, 0, 0, 0, owner, nullptr));
    DestroyWindow(owner);
}

TEST(Menu, TheSystemMenuBelongsToItsWindow)
{
    Handler h;
    HWND hwnd = uitest::MakeWindow(&h, nullptr, WS_POPUP | WS_SYSMENU | WS_CAPTION);
    HMENU sys = GetSystemMenu(hwnd, FALSE);
    ASSERT_TRUE(sys);
    EXPECT_EQ(GetSystemMenu(hwnd, FALSE), sys);
    int before = GetMenuItemCount(sys);
    AppendMenu(sys, MF_SEPARATOR, 0, nullptr);
    AppendMenu(sys, MF_STRING, 0x10, "关于 Pubrelay(&A)...");
    EXPECT_EQ(GetMenuItemCount(sys), before + 2);
    DestroyWindow(hwnd);
    EXPECT_FALSE(IsMenu(sys));
}

}  // namespace test_platform_ui_menu
