// Owner-drawn buttons and their helpers: the parent's WM_DRAWITEM reaches the button
// object's DrawItem with the pressed state while the mouse holds it, a release inside
// clicks; a tooltip's text is the tool window's; mouse tracking posts WM_MOUSELEAVE once
// the pointer is elsewhere; BM_SETCHECK on a check box shows on its Qt control.
#include <QCheckBox>

#include "platform/gdi/brush.h"
#include "platform/gdi/fill.h"
#include "platform/gdi/surface.h"
#include "platform/mfc/CRect.h"
#include "platform/ui/BCMenu.h"
#include "platform/ui/CButton.h"
#include "platform/ui/moduleres.h"
#include "platform/ui/CToolTipCtrl.h"
#include "platform/ui/trackmouse.h"
#include "platform/ui/widget.h"
#include "testwindow.h"

namespace test_platform_ui_button {

::testing::Environment* const g_qt = ::testing::AddGlobalTestEnvironment(new uitest::QtEnvironment);

class CDrawnButton : public CButton {
public:
    std::vector<UINT> states;
    int leaves = 0;

    void DrawItem(LPDRAWITEMSTRUCT dis) override
    {
        states.push_back(dis->itemState);
        HBRUSH brush = CreateSolidBrush((dis->itemState & ODS_SELECTED) ? RGB(255, 0, 0) : RGB(0, 255, 0));
        FillRect(dis->hDC, &dis->rcItem, brush);
        DeleteObject(brush);
    }

protected:
    LRESULT OnMouseLeave(WPARAM, LPARAM)
    {
        ++leaves;
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CDrawnButton, CButton)
    ON_MESSAGE(WM_MOUSELEAVE, &CDrawnButton::OnMouseLeave)
END_MESSAGE_MAP()

class CParent : public CWnd {
public:
    int clicks = 0;

protected:
    void OnClicked() { ++clicks; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CParent, CWnd)
    ON_BN_CLICKED(5, &CParent::OnClicked)
END_MESSAGE_MAP()

uint32_t Pixel(HWND hwnd, int x, int y) { return zvui::GetWindowSurface(hwnd)->Line(y)[x] | 0xFF000000u; }

TEST(OwnerDrawnButton, DrawsItselfPressedWhileHeldAndClicksOnRelease)
{
    CParent parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "p", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr));
    CDrawnButton button;
    RECT rc = {10, 10, 60, 40};
    ASSERT_TRUE(button.Create("按钮", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, rc, &parent, 5));
    // Made owner-drawn afterwards, as a subclassing button class does.
    button.SetButtonStyle(BS_OWNERDRAW);
    button.UpdateWindow();
    ASSERT_FALSE(button.states.empty());
    EXPECT_FALSE(button.states.back() & ODS_SELECTED);
    EXPECT_EQ(0xFF00FF00u, Pixel(button.m_hWnd, 5, 5));

    button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    button.UpdateWindow();
    EXPECT_TRUE(button.states.back() & ODS_SELECTED);
    EXPECT_EQ(0xFFFF0000u, Pixel(button.m_hWnd, 5, 5));
    button.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    button.UpdateWindow();
    EXPECT_FALSE(button.states.back() & ODS_SELECTED);
    EXPECT_EQ(1, parent.clicks);
    // Released outside: no click.
    button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    button.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(100, 5));
    EXPECT_EQ(1, parent.clicks);

    // Tooltip: one tool, the second text wins.
    CToolTipCtrl tip;
    ASSERT_TRUE(tip.Create(&button));
    CRect client;
    button.GetClientRect(&client);
    tip.AddTool(&button, "浏览", &client, 1);
    tip.AddTool(&button, "打开", &client, 1);
    EXPECT_EQ(1, tip.GetToolCount());
    CString text;
    tip.GetText(text, &button, 1);
    EXPECT_STREQ("打开", text);
    EXPECT_EQ(QString::fromUtf8(u8"打开"), zvui::GetWindowWidget(button.m_hWnd)->toolTip());
    tip.Activate(FALSE);
    EXPECT_TRUE(zvui::GetWindowWidget(button.m_hWnd)->toolTip().isEmpty());

    // Leave tracking: the pointer is over the button, then elsewhere.
    POINT inside = {15, 15};
    SetCursorPos(inside.x, inside.y);
    TRACKMOUSEEVENT tme = {sizeof tme, TME_LEAVE, button.m_hWnd, 0};
    EXPECT_TRUE(TrackMouseEvent(&tme));
    uitest::Drain();
    EXPECT_EQ(0, button.leaves);
    zvui::detail::NoteMouseLeft(button.m_hWnd);
    zvui::detail::NoteMouseLeft(button.m_hWnd);
    uitest::Drain();
    EXPECT_EQ(1, button.leaves);
}

TEST(CheckBox, StateShowsOnQtControl)
{
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "p", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr));
    CButton box;
    RECT rc = {0, 0, 80, 20};
    ASSERT_TRUE(box.Create("转换素材库", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, rc, &parent, 6));
    auto* qt = qobject_cast<QCheckBox*>(zvui::GetWindowWidget(box.m_hWnd));
    ASSERT_NE(nullptr, qt);
    EXPECT_EQ(QString::fromUtf8(u8"转换素材库"), qt->text());
    box.SetCheck(BST_CHECKED);
    EXPECT_TRUE(qt->isChecked());
    box.EnableWindow(FALSE);
    EXPECT_FALSE(qt->isEnabled());
    box.Click();  // a disabled button does nothing
    EXPECT_EQ(BST_CHECKED, box.GetCheck());
}

TEST(MenuResources, LoadedMenuPopsUpItsFirstPopup)
{
    zvui::MenuItemTemplate popup;
    popup.flags = MF_POPUP;
    popup.text = "按钮";
    zvui::MenuItemTemplate open;
    open.id = 3001;
    open.text = "打开(&O)";
    zvui::MenuItemTemplate separator;
    separator.flags = MF_SEPARATOR;
    popup.items = {open, separator};
    zvui::RegisterMenuResource(930, {popup});
    BCMenu menu;
    ASSERT_TRUE(menu.LoadMenu(930));
    EXPECT_TRUE(BCMenu::IsMenu(menu));
    CMenu* first = menu.GetSubMenu(0);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(2, first->GetMenuItemCount());
    EXPECT_EQ(3001u, first->GetMenuItemID(0));
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, "o", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    zvui::ScriptMenuChoice(3001);
    EXPECT_EQ(3001, first->TrackPopupMenu(TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, 0, 0, &owner));
    BCMenu none;
    EXPECT_FALSE(none.LoadMenu(931));
}

}  // namespace test_platform_ui_button
