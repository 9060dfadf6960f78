// Input of a playing control, sent as window messages: mouse moves, presses, releases,
// double clicks and the right button reach the model under the pointer in work
// coordinates or else the page; drags keep the mouse; keys navigate and reach the page,
// or go to the text box that has the focus; the context menu and the cursor.
#include <algorithm>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QWheelEvent>
#include <QWidget>

#include "platform/ui/cursor.h"
#include "platform/ui/keystate.h"
#include "platform/ui/menu.h"
#include "platform/ui/window.h"
#include "platform/ui/widget.h"
#include "player/TxtWinHost.h"
#include "player/ZVDPlayMCtrlLink.h"
#include "player/ZVOCXPlayerScript.h"
#include "tests/player/pages_fixture.h"
#include "tests/player/pages_objects.h"

namespace test_player_input {

using namespace pagestest;

// A text host that logs what the control asks of it.
class LogHost : public CTxtWinHost {
public:
    LRESULT ForwardMessage(HWND, UINT message, WPARAM wParam, LPARAM) override
    {
        Log().push_back("Host" + std::to_string(message) + ":" + std::to_string(wParam));
        return message == WM_KEYDOWN && wParam == 'Q' ? S_MSG_KEY_IGNORED : 7;
    }
    HRESULT TxInPlaceActivate(const RECT*) override
    {
        Log().push_back("HostActivate");
        return S_OK;
    }
    HRESULT TxInPlaceDeactivate() override
    {
        Log().push_back("HostDeactivate");
        return S_OK;
    }
    HRESULT TxSendMessage(UINT message, WPARAM, LPARAM, LRESULT*) override
    {
        Log().push_back("Services" + std::to_string(message));
        return S_OK;
    }
    BOOL DoSetCursor(const RECT*, const POINT*) override { return FALSE; }
    void GetControlRect(RECT* rect) override { *rect = RECT{0, 0, 800, 600}; }
};

// The test type's data with the base's own events and drag, and a text host on request.
class CInputData : public CTestData {
public:
    BOOL LoadXML(IXMLDOMElement* node) override
    {
        CTestData::LoadXML(node);
        textBox = Attribute(node, "TextBox") == "1";
        return TRUE;
    }
    CZVDPlayMObject* CreatePlayModel() override;
    static CZVDObjData* Create() { return new CInputData; }
    bool textBox = false;
};

// Plays as the base does; logs the events with their points and answers the ones its
// element names as handled.
class CInputModel : public CZVDPlayMObject {
public:
    CInputModel() { host_.rcText = RECT{0, 0, 0, 0}; }
    CInputData* Data() const { return static_cast<CInputData*>(m_pData); }
    BOOL OnEvent(int kind, POINT* point) override
    {
        std::string entry = "Event" + std::to_string(kind & 0xFFFF) + ":" + std::string(m_pData->name);
        if (point) entry += "@" + std::to_string(point->x) + "," + std::to_string(point->y);
        Log().push_back(entry);
        const BOOL base = CZVDPlayMObject::OnEvent(kind, point);
        return Data()->handles == (kind & 0xFFFF) || base;
    }
    tagTextHostInfo* GetTextHost(POINT*) override { return Data()->textBox ? &host_ : nullptr; }
    tagTextHostInfo host_{RECT{0, 0, 0, 0}, 0, &hostImpl_};
    LogHost hostImpl_;
};

CZVDPlayMObject* CInputData::CreatePlayModel()
{
    auto* model = new CInputModel;
    model->m_pData = this;
    return model;
}

std::string Object(const char* name, const std::string& attributes, const std::string& children, RECT rc)
{
    return "<ZaventaObj Stamp=\"Zaventa.Label\" name=\"" + std::string(name) + "\" " + attributes + "><Location Left=\"" +
           std::to_string(rc.left) + "\" Top=\"" + std::to_string(rc.top) + "\" Right=\"" + std::to_string(rc.right) +
           "\" Bottom=\"" + std::to_string(rc.bottom) + "\"/>" + children + "</ZaventaObj>";
}

// A simple event of a page or object that appends its mark to the global "order".
std::string Mark(int seq, const char* mark)
{
    return "<SimpleEvent Seq=\"" + std::to_string(seq) + "\"><Script>order = (order or '') .. '" + mark +
           "'</Script></SimpleEvent>";
}

std::vector<std::string> Events()
{
    std::vector<std::string> out;
    for (const std::string& s : Log())
        if (s.compare(0, 5, "Event") == 0 || s.compare(0, 4, "Host") == 0 || s.compare(0, 8, "Services") == 0)
            out.push_back(s);
    return out;
}

class InputTest : public PagesTest {
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        ZVDRegisterCreateFunction("Zaventa.Label", &CInputData::Create);
        Log().clear();
    }
    void TearDown() override
    {
        PagesTest::TearDown();
        ZVDRegisterCreateFunction("Zaventa.Label", nullptr);
        zvui::SetMenuTracker(nullptr);
    }

    // A work of 400 by 300 in a 600 by 400 window: the view starts at (100, 50). Page P
    // (with those header children and objects) first, then Q and "索引页".
    PagesCtrl* Play(const std::string& sceneInfo, const std::string& objects)
    {
        PagesCtrl* c = NewControl(RECT{0, 0, 600, 400});
        const std::string path =
            dir_.WriteWork("w.xzv", WorkXml({{"P", sceneInfo, objects}, {"Q", "", ""}, {"索引页", "", ""}}, "",
                                            " ScreenWidth=\"400\" ScreenHeight=\"300\""));
        Open(c, path);
        Steps(3);
        EXPECT_STREQ(c->CurrentPage(), "P");
        EXPECT_EQ(c->View().left, 100);
        EXPECT_EQ(c->View().top, 50);
        EXPECT_EQ(c->GetWindow(&hwnd_), S_OK);
        Log().clear();
        return c;
    }
    // A mouse message at a window point.
    void Mouse(UINT message, int x, int y, WPARAM keys = 0)
    {
        SendMessage(hwnd_, message, keys, MAKELPARAM(x, y));
    }
    void Click(int x, int y)
    {
        Mouse(WM_LBUTTONDOWN, x, y, MK_LBUTTON);
        Mouse(WM_LBUTTONUP, x, y);
    }
    // A key message through the message loop, as a user's key arrives.
    void Key(UINT message, WPARAM vk)
    {
        PostMessage(hwnd_, message, vk, 0);
        zvui::PumpMessages();
    }

    TempFolder dir_;
    HWND hwnd_ = nullptr;
};

TEST_F(InputTest, MovesEnterLeaveAndMoveInWorkCoordinates)
{
    PagesCtrl* c = Play("", Object("a", "", "", RECT{0, 0, 100, 100}) + Object("b", "", "", RECT{200, 0, 300, 100}));
    Mouse(WM_MOUSEMOVE, 150, 100);
    Mouse(WM_MOUSEMOVE, 160, 110, MK_SHIFT);
    Mouse(WM_MOUSEMOVE, 350, 100);
    Mouse(WM_MOUSEMOVE, 590, 390);  // outside the view: nothing there
    EXPECT_EQ(Events(), (std::vector<std::string>{"Event2:a", "Event21:a@60,60", "Event3:a", "Event2:b", "Event3:b"}));
    EXPECT_EQ(c->HitTest(150, 100), c->FindObject("a"));
    EXPECT_EQ(c->HitTest(50, 100), nullptr);  // left of the view
}

TEST_F(InputTest, ClicksReachTheObjectOrThePage)
{
    const std::string page = Mark(18, "u") + Mark(0, "c") + Mark(1, "d") + Mark(10, "r");
    PagesCtrl* c = Play(page, Object("a", "", "", RECT{0, 0, 100, 100}) +
                                  Object("b", "", Mark(0, "B"), RECT{200, 0, 300, 100}) +
                                  Object("top", "Handles=\"10\"", "", RECT{50, 50, 150, 150}));

    // A click whose script runs: the object still gets its release; the page nothing.
    Click(350, 100);
    EXPECT_EQ(Events(), (std::vector<std::string>{"Event17:b@250,50", "Event0:b", "Event18:b@250,50"}));
    EXPECT_EQ(c->LuaGlobal("order"), "B");
    EXPECT_EQ(c->GetCurrentSceneDoc()->GetFocusObject(), c->FindObject("b"));

    // Nobody takes a click on "a" or on empty space: the page's release, then its click.
    Log().clear();
    Click(110, 60);
    Click(500, 300);
    EXPECT_EQ(c->LuaGlobal("order"), "Bucuc");
    EXPECT_EQ(Events(), (std::vector<std::string>{"Event17:a@10,10", "Event0:a", "Event18:a@10,10"}));

    // The topmost object under the point answers; a double click nobody takes goes to the page.
    Log().clear();
    Mouse(WM_LBUTTONDBLCLK, 170, 120);
    Mouse(WM_RBUTTONDOWN, 170, 120, MK_RBUTTON);
    Mouse(WM_RBUTTONDOWN, 110, 60, MK_RBUTTON);
    EXPECT_EQ(Events(), (std::vector<std::string>{"Event1:top", "Event10:top", "Event10:a"}));
    EXPECT_EQ(c->LuaGlobal("order"), "Bucucdr");

    // One button pressed while the other is held.
    Log().clear();
    Mouse(WM_RBUTTONDOWN, 110, 60, MK_RBUTTON | MK_LBUTTON);
    Mouse(WM_RBUTTONDOWN, 500, 300, MK_RBUTTON | MK_LBUTTON);
    Mouse(WM_LBUTTONDOWN, 110, 60, MK_RBUTTON | MK_LBUTTON);
    EXPECT_EQ(Events(), (std::vector<std::string>{"Event31:a@10,10", "Event10:a", "Event31:a@10,10"}));
    EXPECT_EQ(c->LuaGlobal("order"), "Bucucdrrr");
}

TEST_F(InputTest, APressAndReleaseOnADraggableObjectIsNoClick)
{
    PagesCtrl* c = Play(Mark(0, "c"), Object("a", "", "<DragEnable>1</DragEnable>" + Mark(0, "A"), RECT{0, 0, 100, 100}));
    Click(150, 100);
    EXPECT_EQ(Events(), (std::vector<std::string>{"Event17:a@50,50", "Event18:a@50,50"}));
    EXPECT_EQ(c->LuaGlobal("order"), "");
    EXPECT_EQ(c->GetDraggedObject(), nullptr);

    // A drag keeps the mouse until the release, wherever the pointer goes.
    Log().clear();
    Mouse(WM_LBUTTONDOWN, 150, 100, MK_LBUTTON);
    EXPECT_EQ(c->GetDraggedObject(), c->FindObject("a"));
    Mouse(WM_MOUSEMOVE, 400, 300, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, 400, 300);
    EXPECT_EQ(Events(), (std::vector<std::string>{"Event17:a@50,50", "Event21:a@300,250", "Event12:a",
                                                  "Event18:a@300,250", "Event14:a"}));
    EXPECT_EQ(c->GetDraggedObject(), nullptr);
}

TEST_F(InputTest, KeysNavigateAndReachThePage)
{
    const std::string keys = "<KeyEvent><VisualKey>4136</VisualKey><Defined>1</Defined><Enable>1</Enable>"
                             "<Action><Script>shiftDown = 1</Script></Action></KeyEvent>" +
                             Mark(11, "k");
    PagesCtrl* c = Play(keys, "");
    c->QueueNavigation(ZVNAV_BYNAME, "Q");
    Step();
    // Up and Down step through the page history.
    Key(WM_KEYDOWN, VK_UP);
    EXPECT_EQ(c->QueuedCommands(), 1);
    EXPECT_STREQ(c->QueuedCommand(0).text, "-1");
    Step();
    EXPECT_STREQ(c->CurrentPage(), "P");
    Key(WM_KEYDOWN, VK_DOWN);
    Step();
    EXPECT_STREQ(c->CurrentPage(), "Q");
    c->QueueNavigation(ZVNAV_BYNAME, "P");
    Step();

    // Shift+Down reaches the page as 0x1028 and does not navigate.
    Key(WM_KEYDOWN, VK_SHIFT);
    Key(WM_KEYDOWN, VK_DOWN);
    Key(WM_KEYUP, VK_SHIFT);
    EXPECT_EQ(c->QueuedCommands(), 0);
    EXPECT_EQ(c->LuaGlobal("shiftDown"), "1");
    EXPECT_EQ(c->LuaGlobal("order"), "kkk");  // every key press on P, Shift's own included
    EXPECT_EQ(CZVOCXPlayerCtrl::MakeKeyCode('A'), 'A');

    Key(WM_KEYDOWN, VK_HOME);
    Step();
    EXPECT_STREQ(c->CurrentPage(), "索引页");
}

TEST_F(InputTest, ModifiersPackAboveTheKey)
{
    NewControl();
    HWND hwnd = nullptr;
    ASSERT_EQ(controls_.back()->GetWindow(&hwnd), S_OK);
    auto codeWith = [&](std::vector<WPARAM> held) {
        for (WPARAM vk : held) PostMessage(hwnd, vk == VK_MENU ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, 0);
        zvui::PumpMessages();
        const int code = CZVOCXPlayerCtrl::MakeKeyCode('A');
        for (WPARAM vk : held) PostMessage(hwnd, vk == VK_MENU ? WM_SYSKEYUP : WM_KEYUP, vk, 0);
        zvui::PumpMessages();
        return code;
    };
    EXPECT_EQ(codeWith({}), 0x41);
    EXPECT_EQ(codeWith({VK_SHIFT}), 0x1041);
    EXPECT_EQ(codeWith({VK_CONTROL, VK_SHIFT}), 0x111041);
    EXPECT_EQ(codeWith({VK_CONTROL, VK_MENU, VK_SHIFT}), 0x11121041);
}

TEST_F(InputTest, ATextBoxWithTheFocusTakesTheKeys)
{
    PagesCtrl* c = Play("", Object("edit", "TextBox=\"1\"", "", RECT{0, 0, 100, 100}));
    auto* edit = static_cast<CInputModel*>(c->FindObject("edit"));
    Mouse(WM_LBUTTONDOWN, 150, 100, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, 150, 100);
    EXPECT_EQ(edit->host_.bFocus, 1);
    ASSERT_GE(Log().size(), 2u);
    EXPECT_EQ(Log()[0], "HostActivate");
    EXPECT_EQ(Log()[1], "Services" + std::to_string(WM_SETFOCUS));

    // Arrows go to the host and no longer navigate; two high bytes arrive as one character.
    Log().clear();
    Key(WM_KEYDOWN, VK_DOWN);
    SendMessage(hwnd_, WM_CHAR, 0xB0, 0);
    SendMessage(hwnd_, WM_CHAR, 0xA1, 0);
    EXPECT_EQ(c->QueuedCommands(), 0);
    std::vector<std::string> keys;
    for (const std::string& s : Log())
        if (s.rfind("Host" + std::to_string(WM_KEYDOWN) + ":", 0) == 0 || s.rfind("Host" + std::to_string(WM_IME_CHAR) + ":", 0) == 0)
            keys.push_back(s);
    EXPECT_EQ(keys, (std::vector<std::string>{"Host" + std::to_string(WM_KEYDOWN) + ":" + std::to_string(VK_DOWN),
                                              "Host" + std::to_string(WM_IME_CHAR) + ":" + std::to_string(0xB0A1)}));

    // A press on empty space takes the focus away; arrows navigate again.
    Log().clear();
    Mouse(WM_LBUTTONDOWN, 500, 300, MK_LBUTTON);
    EXPECT_EQ(edit->host_.bFocus, 0);
    EXPECT_NE(std::find(Log().begin(), Log().end(), "HostDeactivate"), Log().end());
    EXPECT_NE(std::find(Log().begin(), Log().end(), "Services" + std::to_string(WM_KILLFOCUS)), Log().end());
    Key(WM_KEYDOWN, VK_DOWN);
    EXPECT_EQ(c->QueuedCommands(), 1);
}

// What the Flash object under the pointer is given, logged.
BOOL LogFlashMessage(CZVDPlayMObject*, UINT message, WPARAM wParam, int x, int y, LRESULT*)
{
    Log().push_back("Flash" + std::to_string(message) + ":" + std::to_string(static_cast<short>(HIWORD(wParam))) + "@" +
                    std::to_string(x) + "," + std::to_string(y));
    return TRUE;
}

TEST_F(InputTest, AWheelTurnedOverAnObjectReachesItInItsOwnCoordinates)
{
    Play("", Object("a", "", "", RECT{0, 0, 100, 100}));
    // The window away from the screen's corner, so that screen and window points differ.
    QWidget* w = zvui::GetWindowWidget(hwnd_);
    ASSERT_TRUE(w);
    MoveWindow(hwnd_, 70, 30, 600, 400, FALSE);
    POINT screen{150, 100};
    ClientToScreen(hwnd_, &screen);
    ASSERT_NE(screen.x, 150);
    const PlayMFlashMessageFn previous = PlayMFlashMessage();
    PlayMFlashMessage() = &LogFlashMessage;
    Mouse(WM_MOUSEMOVE, 150, 100);
    Log().clear();
    // A real wheel event of Qt, a notch towards the user, over window point (150, 100).
    QWheelEvent wheel(QPointF(150, 100), QPointF(screen.x, screen.y), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w, &wheel);
    zvui::PumpMessages();
    PlayMFlashMessage() = previous;
    // (150, 100) in the window is (50, 50) in the work, which is (50, 50) in "a".
    EXPECT_EQ(Log(), (std::vector<std::string>{"Flash522:-120@50,50"}));
}

TEST_F(InputTest, TheCursorAndTheContextMenu)
{
    PagesCtrl* c = Play("", Object("a", "", Mark(0, "A"), RECT{0, 0, 100, 100}));
    // The cursor over an object with a click script is the module's click cursor.
    POINT screen = {150, 100};
    ClientToScreen(hwnd_, &screen);
    SetCursorPos(screen.x, screen.y);
    SendMessage(hwnd_, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd_), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor(), c->FindObject("a")->GetCursor());
    EXPECT_NE(GetCursor(), LoadCursor(nullptr, IDC_ARROW));

    std::vector<std::string> items;
    UINT prevState = 0, nextState = 0, recordState = 0;
    int tracked = 0;
    zvui::SetMenuTracker([&](HMENU menu, UINT flags, POINT, HWND owner) -> UINT {
        ++tracked;
        EXPECT_EQ(owner, hwnd_);
        EXPECT_TRUE(flags & TPM_RIGHTBUTTON);
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            char text[64] = "";
            GetMenuString(menu, static_cast<UINT>(i), text, sizeof(text), MF_BYPOSITION);
            items.push_back(text);
        }
        prevState = GetMenuState(menu, ID_PREVPAGE, MF_BYCOMMAND);
        nextState = GetMenuState(menu, ID_NEXTPAGE, MF_BYCOMMAND);
        recordState = GetMenuState(menu, ID_STARTRECORD, MF_BYCOMMAND);
        return ID_FOLLOWPAGE;
    });
    SendMessage(hwnd_, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd_), MAKELPARAM(10, 10));
    zvui::PumpMessages();
    EXPECT_EQ(items, (std::vector<std::string>{"下一页", "上一页", "", "后续页", "暂停/继续", "自动播放", "", "页面列表",
                                               "", "开始录像", "停止录像", "", "显示教鞭"}));
    EXPECT_TRUE(prevState & MF_GRAYED);  // the only page of the history
    EXPECT_TRUE(nextState & MF_GRAYED);
    EXPECT_TRUE(recordState & MF_GRAYED);  // not in capture mode
    Step();
    EXPECT_STREQ(c->CurrentPage(), "Q");  // the following page

    // Without a page there is no menu.
    HWND idle = nullptr;
    ASSERT_EQ(NewControl()->GetWindow(&idle), S_OK);
    SendMessage(idle, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(idle), MAKELPARAM(10, 10));
    EXPECT_EQ(tracked, 1);
}

// A page script of that event that tries to open a mail address, then 2000 web
// addresses made of the prefix and a count.
std::string Opener(int seq, const std::string& prefix)
{
    return "<SimpleEvent Seq=\"" + std::to_string(seq) +
           "\"><Script>ExecSysMethod('OpenWeb', 'mailto:老师@例子.cn'); for i = 1, 2000 do "
           "ExecSysMethod('OpenWeb', '" + prefix + "' .. i) end</Script></SimpleEvent>";
}

// A work from a site opens one web address for each click or key of the user, whatever
// its scripts ask, none for a mail address and none when a page starts from the frame
// loop; a local work opens all it asks for.
TEST_F(InputTest, AWorkFromASiteOpensOneAddressPerClickOrKey)
{
    std::vector<std::string> opened;
    const ZVProgramLauncher previous = SetProgramLauncher([&](const std::vector<std::string>& argv) {
        opened.push_back(argv.back());
        return true;
    });
    PagesCtrl* c = NewControl(RECT{0, 0, 600, 400});
    const std::string path = dir_.WriteWork(
        "w.xzv", WorkXml({{"P", Opener(0, "http://例子.cn/点/") + Opener(11, "https://例子.cn/键/"), ""},
                          {"Q", Opener(6, "http://例子.cn/进/"), ""}},
                         "", " ScreenWidth=\"400\" ScreenHeight=\"300\""));
    Open(c, path);
    Steps(3);
    ASSERT_STREQ(c->CurrentPage(), "P");
    ASSERT_EQ(c->GetWindow(&hwnd_), S_OK);
    c->SetSrcQuietly("http://例子.cn/课件/w.xzv");

    Mouse(WM_MOUSEMOVE, 300, 200);
    EXPECT_TRUE(opened.empty());
    Click(300, 200);
    EXPECT_EQ(opened, std::vector<std::string>{u8"http://例子.cn/点/1"});
    Key(WM_KEYDOWN, 'A');
    PostMessage(hwnd_, WM_KEYDOWN, 'A', 1 << 30);  // the key held down: a repeat
    zvui::PumpMessages();
    Key(WM_KEYUP, 'A');
    EXPECT_EQ(opened, (std::vector<std::string>{u8"http://例子.cn/点/1", u8"https://例子.cn/键/1"}));
    // A page that starts from the frame loop opens nothing.
    opened.clear();
    c->QueueNavigation(ZVNAV_BYNAME, "Q");
    Steps(3);
    EXPECT_STREQ(c->CurrentPage(), "Q");
    EXPECT_TRUE(opened.empty());

    // A local work's click opens everything its script asks for.
    c->SetSrcQuietly(path.c_str());
    c->QueueNavigation(ZVNAV_BYNAME, "P");
    Steps(3);
    ASSERT_STREQ(c->CurrentPage(), "P");
    opened.clear();
    Click(300, 200);
    ASSERT_EQ(opened.size(), 2001u);
    EXPECT_EQ(opened.front(), u8"mailto:老师@例子.cn");
    EXPECT_EQ(opened.back(), u8"http://例子.cn/点/2000");
    SetProgramLauncher(previous);
}

}  // namespace test_player_input
