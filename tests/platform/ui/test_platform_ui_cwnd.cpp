// Window objects: a class's message map finds the handlers of its messages, commands and
// command updates (with its bases'), unhandled messages take the default path, control
// notifications are reflected to the control, and the object lets go of its window when
// the window ends.
#include "platform/ui/CWnd.h"
#include "platform/ui/clockdriver.h"
#include "platform/win/clock.h"
#include "testwindow.h"

namespace test_platform_ui_cwnd {

using uitest::Log;

::testing::Environment* const g_qt = ::testing::AddGlobalTestEnvironment(new uitest::QtEnvironment);

using Entries = std::vector<std::string>;

class CPlayerWndTest : public CWnd {
public:
    Log log;
    int historyIndex = 0;
    BOOL pointerShown = TRUE;

protected:
    int OnCreate(LPCREATESTRUCT cs)
    {
        log.Add("create " + std::string(cs->lpszName));
        SetTimer(777, 30, nullptr);
        return CWnd::OnCreate(cs);
    }
    void OnDestroy()
    {
        KillTimer(777);
        log.Add("destroy");
        CWnd::OnDestroy();
    }
    void OnTimer(UINT_PTR id)
    {
        log.Add("timer " + std::to_string(id) + "@" + std::to_string(GetTickCount()));
        CWnd::OnTimer(id);
    }
    void OnPaint()
    {
        log.Add("paint");
        CWnd::OnPaint();  // the default validates
    }
    void OnLButtonDown(UINT flags, POINT pt)
    {
        log.Add("down " + std::to_string(flags) + " " + std::to_string(pt.x) + "," + std::to_string(pt.y));
    }
    LRESULT OnPresentFrame(WPARAM, LPARAM)
    {
        log.Add("present");
        return 5;
    }
    void OnNextPage() { log.Add("next"); }
    void OnUpdatePrevPage(CCmdUI* ui) { ui->Enable(historyIndex != 0); }
    void OnShowPointer() { pointerShown = !pointerShown; }
    void OnUpdateShowPointer(CCmdUI* ui) { ui->SetCheck(pointerShown); }
    void OnPageListItem(UINT id) { log.Add("page " + std::to_string(id - 10)); }
    void PostNcDestroy() override { log.Add("post nc destroy"); }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CPlayerWndTest, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_TIMER()
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_MESSAGE(0x616, &CPlayerWndTest::OnPresentFrame)
    ON_COMMAND(32768, &CPlayerWndTest::OnNextPage)
    ON_UPDATE_COMMAND_UI(32769, &CPlayerWndTest::OnUpdatePrevPage)
    ON_COMMAND(32779, &CPlayerWndTest::OnShowPointer)
    ON_UPDATE_COMMAND_UI(32779, &CPlayerWndTest::OnUpdateShowPointer)
    ON_COMMAND_RANGE(10, 99, &CPlayerWndTest::OnPageListItem)
END_MESSAGE_MAP()

TEST(CWnd, MessageMapHandlersRunWithTheirParameters)
{
    zvclock::ScopedManualClock clock(0);
    CPlayerWndTest wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, "player", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr));
    EXPECT_EQ(CWnd::FromHandlePermanent(wnd.m_hWnd), &wnd);
    EXPECT_EQ(wnd.SendMessage(0x616), 5);
    wnd.PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(-3, 40));
    wnd.PostMessage(WM_COMMAND, 32768, 0);
    wnd.PostMessage(WM_COMMAND, 12, 0);
    wnd.PostMessage(WM_COMMAND, 5000, 0);  // nobody's: the default path
    zvui::AdvanceClock(30);
    EXPECT_EQ(wnd.log.Entries(),
              (Entries{"create player", "present", "down 1 -3,40", "next", "page 2", "timer 777@30"}));
    DestroyWindow(wnd.m_hWnd);
}

TEST(CWnd, DefaultHandlersTakeTheDefaultPath)
{
    CPlayerWndTest wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, "p", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr));
    uitest::Drain();
    wnd.log.Clear();
    wnd.Invalidate(FALSE);
    // One paint only: CWnd::OnPaint validated through the default procedure.
    EXPECT_EQ(zvui::PumpMessages(), 1);
    EXPECT_EQ(wnd.log.Entries(), (Entries{"paint"}));
    wnd.SetWindowText("标题");
    CString text;
    wnd.GetWindowText(text);
    EXPECT_EQ(text, CString("标题"));
    wnd.DestroyWindow();
}

TEST(CWnd, UpdateHandlersSetTheMenuBeforeItShows)
{
    CPlayerWndTest wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, "p", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr));
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendMenu(MF_STRING, 32768, "下一页");
    menu.AppendMenu(MF_STRING, 32769, "上一页");
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING, 32772, "自动播放");
    menu.AppendMenu(MF_STRING, 32779, "显示教鞭");

    UINT prevState = 0, pointerState = 0, autoState = 0;
    zvui::SetMenuTracker([&](HMENU m, UINT, POINT, HWND) -> UINT {
        prevState = GetMenuState(m, 32769, MF_BYCOMMAND);
        pointerState = GetMenuState(m, 32779, MF_BYCOMMAND);
        autoState = GetMenuState(m, 32772, MF_BYCOMMAND);
        return 32779;
    });
    EXPECT_TRUE(menu.TrackPopupMenu(TPM_RIGHTBUTTON, 0, 0, &wnd));
    EXPECT_TRUE(prevState & MF_GRAYED);  // at the first history entry
    EXPECT_TRUE(pointerState & MF_CHECKED);
    EXPECT_EQ(autoState & (MF_GRAYED | MF_DISABLED), 0u);  // no handler at all: left as it is
    uitest::Drain();
    EXPECT_FALSE(wnd.pointerShown);  // the command came back through the map

    wnd.historyIndex = 3;
    EXPECT_TRUE(menu.TrackPopupMenu(TPM_RIGHTBUTTON, 0, 0, &wnd));
    EXPECT_FALSE(prevState & MF_GRAYED);
    EXPECT_FALSE(pointerState & MF_CHECKED);
    uitest::Drain();
    EXPECT_TRUE(wnd.pointerShown);
    zvui::ClearMenuScript();
    wnd.DestroyWindow();
}

TEST(CWnd, TheObjectLetsGoOfItsWindowWhenTheWindowEnds)
{
    CPlayerWndTest wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, "p", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr));
    HWND hwnd = wnd.m_hWnd;
    wnd.log.Clear();
    EXPECT_TRUE(::DestroyWindow(hwnd));
    EXPECT_EQ(wnd.log.Entries(), (Entries{"destroy", "post nc destroy"}));
    EXPECT_EQ(wnd.m_hWnd, nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), nullptr);

    // An object that goes first takes its window with it.
    {
        CPlayerWndTest scoped;
        ASSERT_TRUE(scoped.CreateEx(0, nullptr, "p", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr));
        hwnd = scoped.m_hWnd;
    }
    EXPECT_FALSE(IsWindow(hwnd));
}

// Sees every message before the map, as a control's own window procedure does.
class CFirstLookWnd : public CPlayerWndTest {
public:
    Log seen;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_CHAR && wParam >= 0x80) {
            seen.Add("dbcs byte");
            return 0;  // never reaches the map
        }
        if (message == 0x616) seen.Add("first");
        return CPlayerWndTest::WindowProc(message, wParam, lParam);
    }
};

TEST(CWnd, AnOverriddenWindowProcComesFirst)
{
    CFirstLookWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, "p", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr));
    wnd.SendMessage(0x616);
    wnd.SendMessage(WM_CHAR, 0xD6);
    EXPECT_EQ(wnd.seen.Entries(), (Entries{"first", "dbcs byte"}));
    EXPECT_EQ(wnd.log.Entries().back(), "present");
    wnd.DestroyWindow();
}

class CHookWnd : public CWnd {
public:
    Log log;

protected:
    LRESULT OnMine(WPARAM, LPARAM)
    {
        log.Add("object");
        return 1;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CHookWnd, CWnd)
    ON_MESSAGE(WM_USER + 1, &CHookWnd::OnMine)
END_MESSAGE_MAP()

TEST(CWnd, SubclassingPutsTheObjectBeforeTheWindowsOwnProcedure)
{
    Log log;
    uitest::Handler h = [&](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_USER + 1 || msg == WM_USER + 2) log.Add("own " + std::to_string(msg - WM_USER));
        return std::nullopt;
    };
    HWND hwnd = uitest::MakeWindow(&h);
    CWnd* temp = CWnd::FromHandle(hwnd);
    ASSERT_TRUE(temp);
    EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), nullptr);

    CHookWnd hook;
    ASSERT_TRUE(hook.SubclassWindow(hwnd));
    EXPECT_EQ(CWnd::FromHandle(hwnd), &hook);
    SendMessage(hwnd, WM_USER + 1, 0, 0);
    SendMessage(hwnd, WM_USER + 2, 0, 0);
    EXPECT_EQ(hook.log.Entries(), (Entries{"object"}));
    EXPECT_EQ(log.Entries(), (Entries{"own 2"}));
    EXPECT_EQ(hook.UnsubclassWindow(), hwnd);
    SendMessage(hwnd, WM_USER + 1, 0, 0);
    EXPECT_EQ(log.Entries(), (Entries{"own 2", "own 1"}));
    DestroyWindow(hwnd);
    CWnd::DeleteTempMap();
}

class CFlatLikeButton : public CWnd {
public:
    Log* log = nullptr;
    BOOL letParentSee = FALSE;

protected:
    BOOL OnClicked()
    {
        log->Add("button");
        return !letParentSee;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CFlatLikeButton, CWnd)
    ON_CONTROL_REFLECT_EX(BN_CLICKED, &CFlatLikeButton::OnClicked)
END_MESSAGE_MAP()

class CDialogLike : public CWnd {
public:
    Log log;

protected:
    void OnBrowse() { log.Add("dialog"); }
    void OnListClick(NMHDR* nm, LRESULT* result)
    {
        log.Add("notify " + std::to_string(nm->idFrom));
        *result = 7;
    }
    BOOL PreTranslateMessage(MSG* msg) override
    {
        if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) {
            log.Add("escape kept");
            return TRUE;
        }
        return FALSE;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CDialogLike, CWnd)
    ON_BN_CLICKED(1001, &CDialogLike::OnBrowse)
    ON_NOTIFY(NM_CLICK, 1014, &CDialogLike::OnListClick)
END_MESSAGE_MAP()

TEST(CWnd, ControlNotificationsAreReflectedToTheControlFirst)
{
    CDialogLike dialog;
    ASSERT_TRUE(dialog.CreateEx(0, nullptr, "d", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr));
    CFlatLikeButton button;
    button.log = &dialog.log;
    RECT rc = {10, 10, 40, 30};
    ASSERT_TRUE(button.Create(nullptr, "", WS_VISIBLE, rc, &dialog, 1001));
    EXPECT_EQ(button.GetDlgCtrlID(), 1001);
    EXPECT_EQ(dialog.GetDlgItem(1001), &button);

    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(1001, BN_CLICKED), reinterpret_cast<LPARAM>(button.m_hWnd));
    EXPECT_EQ(dialog.log.Entries(), (Entries{"button"}));
    button.letParentSee = TRUE;
    dialog.SendMessage(WM_COMMAND, MAKEWPARAM(1001, BN_CLICKED), reinterpret_cast<LPARAM>(button.m_hWnd));
    EXPECT_EQ(dialog.log.Entries(), (Entries{"button", "button", "dialog"}));

    NMHDR nm = {nullptr, 1014, NM_CLICK};
    EXPECT_EQ(dialog.SendMessage(WM_NOTIFY, 1014, reinterpret_cast<LPARAM>(&nm)), 7);
    nm.code = NM_DBLCLK;
    EXPECT_EQ(dialog.SendMessage(WM_NOTIFY, 1014, reinterpret_cast<LPARAM>(&nm)), 0);

    // Keys for the child pass its parent's PreTranslateMessage in the message loop.
    dialog.log.Clear();
    button.PostMessage(WM_KEYDOWN, VK_ESCAPE, 1);
    button.PostMessage(WM_KEYDOWN, 'A', 1);
    zvui::PumpMessages();
    EXPECT_EQ(dialog.log.Entries(), (Entries{"escape kept"}));
    dialog.DestroyWindow();
    EXPECT_EQ(button.m_hWnd, nullptr);
}

}  // namespace test_platform_ui_cwnd
