// The capture and replay panes: the four layout kinds beside a view, splitter drags (with
// Escape), folding the page tree, the column following a moved pane, the page tree's
// filling and selection, the pointer window on present, and the replay pane without and
// with a video player.
#include <string>
#include <vector>

#include "platform/gdi/shape.h"
#include "platform/ui/static.h"
#include "player/ZVOCXPlayerPanes.h"
#include "tests/platform/net/http_test_server.h"
#include "tests/player/pages_fixture.h"

namespace test_player_panes {

using namespace pagestest;

class PanesCtrl : public PagesCtrl {
public:
    const RECT& Pane() const { return m_rcVideoPane; }
    int TreeBottom() const { return m_nTreeBottom; }
    int LayoutKind() const { return m_nLayoutKind; }
    int Mode() const { return m_nMode; }
    HWND PaneWnd() const { return m_phVideoPane ? *m_phVideoPane : nullptr; }
    CSceneTreeCtrl* Tree() const { return m_pSceneTree; }
    CWndPointer* Pointer() const { return m_pWndPointer; }
    CReplayVideo* Video() const { return m_pReplayVideo; }
    IVideoCapture* Capture() const { return m_pVideoCapture; }
    void SetPointer(int x, int y) { m_ptPointer = POINT{x, y}; }
    HWND Hwnd() const { return m_hWnd; }
    std::vector<std::string> videoMessages;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_VIDEOPLAYSTATE || message == WM_VIDEOPOSITION)
            videoMessages.push_back(std::to_string(message) + " " + std::to_string(wParam) + " " + std::to_string(lParam));
        return PagesCtrl::WindowProc(message, wParam, lParam);
    }
};

RECT ChildRect(HWND child)
{
    RECT rc;
    GetWindowRect(child, &rc);
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rc), 2);
    return rc;
}

std::string Str(const RECT& rc)
{
    return std::to_string(rc.left) + "," + std::to_string(rc.top) + "," + std::to_string(rc.right) + "," +
           std::to_string(rc.bottom);
}

std::string Str(int l, int t, int r, int b) { return Str(RECT{l, t, r, b}); }

// The tree's items as "A(B,C),D".
std::string Describe(const CSceneTreeCtrl& tree, HTREEITEM item)
{
    std::string out;
    for (; item; item = tree.GetNextSiblingItem(item)) {
        if (!out.empty()) out += ",";
        out += static_cast<const char*>(tree.GetItemText(item));
        if (HTREEITEM child = tree.GetChildItem(item)) out += "(" + Describe(tree, child) + ")";
    }
    return out;
}

class PanesTest : public PagesTest {
protected:
    PanesCtrl* NewPanes(const char* mode)
    {
        auto* c = new PanesCtrl;
        controls_.push_back(c);
        c->SetPlayMode(mode);
        EXPECT_TRUE(c->Create(RECT{0, 0, 800, 600}));
        return c;
    }

    // A 400 by 300 view centred in the 800 by 600 window, laid out in that kind.
    static void LayOut(PanesCtrl* c, int kind)
    {
        c->PrepareView(400, 300);
        SendMessage(c->Hwnd(), WM_SETLAYOUTKIND, static_cast<WPARAM>(kind), 0);
    }

    // The column's windows where the layout puts them for the pane and tree bottom.
    static void ExpectColumn(PanesCtrl* c)
    {
        const RECT p = c->Pane();
        const int bottom = c->TreeBottom();
        EXPECT_EQ(Str(ChildRect(c->PaneWnd())), Str(p));
        EXPECT_EQ(Str(ChildRect(GetDlgItem(c->Hwnd(), IDC_SCENETREE))),
                  Str(p.left, p.bottom + 2, p.right, std::max<int>(p.bottom + 2, bottom)));
        EXPECT_EQ(Str(ChildRect(GetDlgItem(c->Hwnd(), IDC_VSPLITTER))), Str(p.right, p.top, p.right + 2, bottom));
        EXPECT_EQ(Str(ChildRect(GetDlgItem(c->Hwnd(), IDC_HSPLITTER_VIDEO))), Str(p.left, p.bottom, p.right, p.bottom + 2));
        EXPECT_EQ(Str(ChildRect(GetDlgItem(c->Hwnd(), IDC_HSPLITTER_TREE))), Str(p.left, bottom, p.right, bottom + 2));
    }

    // A drag of the bar: the messages wait in the queue for the bar's own loop.
    static void Drag(HWND bar, POINT press, const std::vector<MSG>& then)
    {
        for (const MSG& m : then) PostMessage(bar, m.message, m.wParam, m.lParam);
        SendMessage(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(press.x, press.y));
        EXPECT_EQ(GetCapture(), nullptr);
    }
    static MSG Move(int x, int y) { return MSG{nullptr, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y), 0, {0, 0}, 0}; }
    static MSG Msg(UINT message, WPARAM wParam = 0) { return MSG{nullptr, message, wParam, 0, 0, {0, 0}, 0}; }
};

TEST_F(PanesTest, LayoutKindsPlaceTheColumnBesideTheView)
{
    PanesCtrl* c = NewPanes("PlayVideo");
    ASSERT_NE(c->PaneWnd(), nullptr);
    const int a = 800;  // the window's width, whatever the screen's
    struct Case {
        int kind;
        RECT pane;
        int viewLeft;
    };
    // The view is (200, 150) to (600, 450) before each layout.
    const int centre = (200 + a - 600 - 200) / 2;
    const int overlay = (a - 400) / 2;
    const Case cases[] = {
        {LAYOUT_CENTER, {centre, 150, centre + 200, 350}, centre + 202},
        {LAYOUT_OVERLAY, {overlay, 150, overlay + 200, 350}, overlay},  // over the view's top-left corner
        {LAYOUT_LEFT_RIGHT, {0, 150, 200, 350}, a - 400},
        {LAYOUT_LEFT, {0, 150, 200, 350}, 202},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.kind);
        LayOut(c, k.kind);
        EXPECT_EQ(c->LayoutKind(), k.kind);
        EXPECT_EQ(Str(c->Pane()), Str(k.pane));
        EXPECT_EQ(Str(c->View()), Str(k.viewLeft, 150, k.viewLeft + 400, 450));
        EXPECT_EQ(c->TreeBottom(), 448);
        EXPECT_LE(c->View().right, 800);  // the whole view within the window
        ExpectColumn(c);
    }
    // A recording's layout names, without regard to case; others keep the kind.
    EXPECT_EQ(LayoutKindFromName("left_right", 3), LAYOUT_LEFT_RIGHT);
    EXPECT_EQ(LayoutKindFromName("Overlay", 3), LAYOUT_OVERLAY);
    EXPECT_EQ(LayoutKindFromName("TOP", 6), 6);
}

TEST_F(PanesTest, TheLayoutSharesTheWindowsWidthNotTheScreens)
{
    // Windows narrower and wider than the screen: the view moved right ends at the
    // window's right edge, and the centred column and view are centred in the window.
    for (const int width : {640, 1000}) {
        SCOPED_TRACE(width);
        auto* c = new PanesCtrl;
        controls_.push_back(c);
        c->SetPlayMode("PlayVideo");
        ASSERT_TRUE(c->Create(RECT{0, 0, width, 600}));
        LayOut(c, LAYOUT_LEFT_RIGHT);
        EXPECT_EQ(c->View().right, width);
        LayOut(c, LAYOUT_CENTER);
        EXPECT_EQ(c->Pane().left, (width - 400 - 200) / 2);
        EXPECT_EQ(c->View().right, c->Pane().left + 202 + 400);
        ExpectColumn(c);
    }
}

TEST_F(PanesTest, SplitterDragsResizeTheColumnAndEscapeKeepsTheDistanceSoFar)
{
    PanesCtrl* c = NewPanes("PlayVideo");
    LayOut(c, LAYOUT_CENTER);
    const int a = 800;  // the window's width, whatever the screen's
    HWND vbar = GetDlgItem(c->Hwnd(), IDC_VSPLITTER);

    // 30 pixels to the right: pane and tree 30 wider, column and view centred again.
    Drag(vbar, POINT{1, 40}, {Move(11, 40), Move(31, 44), Msg(WM_LBUTTONUP)});
    const int left = (200 + a - 600 - 230) / 2;
    EXPECT_EQ(Str(c->Pane()), Str(left, 150, left + 230, 350));
    EXPECT_EQ(c->View().left, left + 232);
    EXPECT_EQ(c->View().right - c->View().left, 400);
    ExpectColumn(c);

    // The tree's lower bar: 12 down, then Escape; what follows Escape is not the drag's.
    HWND treeBar = GetDlgItem(c->Hwnd(), IDC_HSPLITTER_TREE);
    Drag(treeBar, POINT{5, 1}, {Move(5, 13), Msg(WM_KEYDOWN, VK_ESCAPE), Move(5, 60)});
    EXPECT_EQ(c->TreeBottom(), 448 + 12);
    ExpectColumn(c);

    // The pane's lower bar: a right button press ends it too; no distance, no change.
    const RECT before = c->Pane();
    Drag(GetDlgItem(c->Hwnd(), IDC_HSPLITTER_VIDEO), POINT{5, 1}, {Msg(WM_RBUTTONDOWN)});
    EXPECT_EQ(Str(c->Pane()), Str(before));
    Drag(GetDlgItem(c->Hwnd(), IDC_HSPLITTER_VIDEO), POINT{5, 1}, {Move(5, -19), Msg(WM_LBUTTONUP)});
    EXPECT_EQ(c->Pane().bottom, before.bottom - 20);
    ExpectColumn(c);

    // While another window holds the capture, a press does not drag.
    SetCapture(c->Hwnd());
    SendMessage(vbar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 40));
    EXPECT_EQ(GetCapture(), c->Hwnd());
    ReleaseCapture();
    EXPECT_EQ(SendMessage(vbar, WM_NCHITTEST, 0, 0), HTCLIENT);
    zvui::PumpMessages();
}

TEST_F(PanesTest, DoubleClickFoldsTheTreeAndTheColumnFollowsAMovedPane)
{
    PanesCtrl* c = NewPanes("PlayVideo");
    LayOut(c, LAYOUT_LEFT);
    HWND tree = GetDlgItem(c->Hwnd(), IDC_SCENETREE);
    SendMessage(c->PaneWnd(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(10, 10));
    EXPECT_EQ(c->TreeBottom(), 350);  // folded to the pane's bottom
    EXPECT_EQ(ChildRect(tree).bottom - ChildRect(tree).top, 0);
    ExpectColumn(c);
    SendMessage(c->PaneWnd(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(10, 10));
    EXPECT_EQ(c->TreeBottom(), 448);
    ExpectColumn(c);

    // The pane moved (as a caption drag leaves it): the column goes with it.
    MoveWindow(c->PaneWnd(), 30, 170, 200, 200, TRUE);
    EXPECT_EQ(Str(c->Pane()), Str(30, 170, 230, 370));
    EXPECT_EQ(c->TreeBottom(), 468);
    ExpectColumn(c);

    // A caption drag by the mouse: the pane follows the distance.
    PostMessage(c->PaneWnd(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(25, 15));
    PostMessage(c->PaneWnd(), WM_LBUTTONUP, 0, MAKELPARAM(25, 15));
    SendMessage(c->PaneWnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
    EXPECT_EQ(Str(c->Pane()), Str(45, 175, 245, 375));
    ExpectColumn(c);
}

TEST_F(PanesTest, PageTreeFillsByLevelsAndFollowsPageSwitches)
{
    PanesCtrl* c = NewPanes("PlayVideo");
    CSceneTreeCtrl& tree = *c->Tree();
    CList<tagTreeNodeInfo, tagTreeNodeInfo&> list;
    auto add = [&list](const char* name, int level) {
        tagTreeNodeInfo node;
        node.SceneName = name;
        node.Level = level;
        list.AddTail(node);
    };
    add("R", 5);  // the first is the root, whatever its level
    add("A", 1);
    add("B", 2);
    add("C", 1);  // two levels up from B
    add("D", 1);
    add("E", 0);  // above the root: at the top
    add("F", 1);
    add("G", 3);  // a jump of two levels ends the list
    add("H", 1);
    tree.FillTree(list);
    EXPECT_EQ(Describe(tree, tree.GetRootItem()), "R(A(B),C,D),E(F)");
    add("X", -2147483647 - 1);  // absurd levels climb no further than the top
    CList<tagTreeNodeInfo, tagTreeNodeInfo&> odd;
    odd.AddTail(list.GetHead());
    odd.AddTail(list.GetTail());
    tree.FillTree(odd);
    EXPECT_EQ(Describe(tree, tree.GetRootItem()), "R,X");
    tree.FillTree(CList<tagTreeNodeInfo, tagTreeNodeInfo&>());  // an empty list changes nothing
    EXPECT_EQ(Describe(tree, tree.GetRootItem()), "R,X");

    // Page switches select the page in the tree.
    TempFolder dir;
    const std::string work = dir.WriteWork("w.xzv", WorkXml({{"P", "", ""}, {"Q", "", ""}, {"S", "", ""}}));
    Open(c, work);
    CList<tagTreeNodeInfo, tagTreeNodeInfo&> pages;
    for (const char* name : {"P", "Q", "S"}) {
        tagTreeNodeInfo node;
        node.SceneName = name;
        node.Level = name[0] == 'P' ? 0 : 1;
        pages.AddTail(node);
    }
    tree.FillTree(pages);
    c->Drain();
    EXPECT_EQ(tree.GetItemText(tree.GetSelectedItem()), CString("P"));
    c->QueueNavigation(ZVNAV_BYNAME, "S");
    c->Drain();
    EXPECT_EQ(tree.GetItemText(tree.GetSelectedItem()), CString("S"));

    // A double click on an item asks for its page; on the root it does nothing.
    HTREEITEM q = tree.GetChildItem(tree.GetRootItem());
    RECT rc;
    ASSERT_TRUE(tree.GetItemRect(q, &rc, TRUE));
    SendMessage(tree.m_hWnd, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(rc.left + 3, rc.top + 3));
    ASSERT_EQ(c->QueuedCommands(), 1);
    EXPECT_STREQ(c->QueuedCommand(0).text, "Q");
    EXPECT_EQ(tree.GetSelectedItem(), q);
    ASSERT_TRUE(tree.GetItemRect(tree.GetRootItem(), &rc, TRUE));
    SendMessage(tree.m_hWnd, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(rc.left + 3, rc.top + 3));
    EXPECT_EQ(c->QueuedCommands(), 1);
    c->Drain();
    EXPECT_STREQ(c->CurrentPage(), "Q");

    // Drawn on its own colour: selected text white, the others blue.
    LayOut(c, LAYOUT_LEFT);
    UpdateWindow(tree.m_hWnd);
    HDC dc = GetDC(tree.m_hWnd);
    EXPECT_EQ(GetPixel(dc, 150, 80), RGB(222, 222, 100));
    // Glyphs are smoothed: whiter or bluer than the background is what shows.
    auto count = [&tree, dc](HTREEITEM item, bool white) {
        RECT r;
        int n = 0;
        if (!tree.GetItemRect(item, &r, TRUE)) return -1;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                const COLORREF p = GetPixel(dc, x, y);
                n += white ? (GetRValue(p) > 235 && GetBValue(p) > 200) : (GetRValue(p) < 150 && GetBValue(p) > 150);
            }
        return n;
    };
    EXPECT_GT(count(q, true), 0);
    EXPECT_EQ(count(q, false), 0);
    EXPECT_GT(count(tree.GetNextSiblingItem(q), false), 0);
    EXPECT_EQ(count(tree.GetNextSiblingItem(q), true), 0);
    ReleaseDC(tree.m_hWnd, dc);
}

TEST_F(PanesTest, PointerWindowGoesToTheRecordedPositionOnPresent)
{
    PanesCtrl* c = NewPanes("PlayVideo");
    TempFolder dir;
    Open(c, dir.WriteWork("w.xzv", WorkXml({{"P", "", ""}}, "", " ScreenWidth=\"400\" ScreenHeight=\"300\"")));
    ASSERT_TRUE(PumpUntil([&] { return c->PlayState() == PLAYSTATE_PLAYING; }));
    HWND pointer = GetDlgItem(c->Hwnd(), IDC_WNDPOINTER);
    ASSERT_EQ(pointer, c->Pointer()->m_hWnd);
    Steps(2);
    EXPECT_FALSE(IsWindowVisible(pointer));  // no pointer event yet
    c->SetPointer(40, 50);
    Steps(2);
    const RECT view = c->View();
    EXPECT_TRUE(IsWindowVisible(pointer));
    EXPECT_EQ(Str(ChildRect(pointer)), Str(view.left + 40, view.top + 50, view.left + 72, view.top + 82));

    // The menu command hides it, and shows it again where it was.
    SendMessage(c->Hwnd(), WM_COMMAND, ID_SHOWPOINTER, 0);
    EXPECT_FALSE(IsWindowVisible(pointer));
    c->SetPointer(60, 70);
    Steps(1);
    EXPECT_FALSE(IsWindowVisible(pointer));
    SendMessage(c->Hwnd(), WM_COMMAND, ID_SHOWPOINTER, 0);
    EXPECT_TRUE(IsWindowVisible(pointer));
    EXPECT_EQ(ChildRect(pointer).left, view.left + 60);
    EXPECT_NE(SendMessage(pointer, STM_GETICON, 0, 0), 0);
}

// A player that keeps what it is asked and hands its events to the test.
struct FakeBackend : CVideoBackend {
    static std::vector<std::string> log;
    static CVideoEvents* sink;
    void SetWindow(HWND) override {}
    void SetURL(const CString& path, std::shared_ptr<zvnet::DownloadGate>) override { log.push_back("url " + std::string(path)); }
    void Play() override { log.push_back("play"); }
    void Stop() override { log.push_back("stop"); }
    void Pause() override { log.push_back("pause"); }
    double GetPosition() override { return 7.5; }
    void SetPosition(double seconds) override { log.push_back("seek " + std::to_string(static_cast<int>(seconds))); }
    void Advise(CVideoEvents* events) override { sink = events; }
};
std::vector<std::string> FakeBackend::log;
CVideoEvents* FakeBackend::sink = nullptr;

TEST_F(PanesTest, ReplayPaneWithoutAndWithAPlayer)
{
    // No player: mode 3, the pane is there and placed, the video answers nothing.
    PanesCtrl* c = NewPanes("PlayVideo");
    EXPECT_EQ(c->Mode(), PLAYMODE_REPLAY);
    ASSERT_NE(c->PaneWnd(), nullptr);
    EXPECT_TRUE(IsWindowVisible(c->PaneWnd()));
    ASSERT_NE(c->Video(), nullptr);
    c->Video()->Play();
    c->Video()->SetPosition(3);
    EXPECT_EQ(c->Video()->GetPosition(), 0.0);
    LayOut(c, LAYOUT_LEFT_RIGHT);
    ExpectColumn(c);
    EXPECT_FALSE(IsWindowVisible(c->Pointer()->m_hWnd));

    // With a player: opened stopped, its events reach the control through the pane.
    SetVideoBackendFactory([]() -> std::unique_ptr<CVideoBackend> { return std::make_unique<FakeBackend>(); });
    PanesCtrl* d = NewPanes("PlayVideo");
    SetVideoBackendFactory(nullptr);
    EXPECT_EQ(FakeBackend::log, (std::vector<std::string>{"url ", "stop"}));
    ASSERT_NE(FakeBackend::sink, nullptr);
    FakeBackend::sink->PlayStateChange(VIDEOSTATE_STOPPED);
    FakeBackend::sink->PlayStateChange(VIDEOSTATE_PLAYING);
    FakeBackend::sink->PositionChange(0, 2.5);
    EXPECT_EQ(d->videoMessages, (std::vector<std::string>{"11029 0 1", "11029 1 3", "11030 0 2500"}));
    d->Video()->SetPosition(-1);  // keeps the position
    d->Video()->SetPosition(4);
    EXPECT_EQ(d->Video()->GetPosition(), 7.5);
    EXPECT_EQ(FakeBackend::log.back(), "seek 4");
    d->Close(OLECLOSE_NOSAVE);  // closing the pane ends the notifications
    EXPECT_EQ(FakeBackend::sink, nullptr);
}

// In a real run the recording and its work come after the panes were made: the column
// takes the recording's layout and the work's view and page tree when they arrive.
TEST_F(PanesTest, ReplayPanesTakeTheLayoutOfARecordingThatArrivesLater)
{
    nettest::HttpTestServer server;
    // 录像/第一课.vzv and 录像/作品.xzv; the control asks for addresses in lower case.
    const std::string folder = "/%e5%bd%95%e5%83%8f";
    server.Set(folder + "/%E7%AC%AC%E4%B8%80%E8%AF%BE.vzv",
               {200, "ProjectFile=作品.xzv\r\nVideoFile=视频.avi\r\nLayout=LEFT\r\n", "", true});
    server.Set(folder + "/%E4%BD%9C%E5%93%81.xzv",
               {200, WorkXml({{"封面", "", ""}, {"第二页", "", ""}}, "", " ScreenWidth=\"400\" ScreenHeight=\"300\""), "",
                true});
    PanesCtrl* c = NewPanes("PlayVideo");
    c->SetSRC(server.Url(folder + "/第一课.vzv").c_str());
    zvui::PumpMessages();
    EXPECT_EQ(c->LayoutKind(), LAYOUT_CENTER);  // nothing has arrived yet
    server.Release();
    ASSERT_TRUE(PumpUntil([&] { return c->PlayState() == PLAYSTATE_PLAYING; }));
    EXPECT_EQ(c->LayoutKind(), LAYOUT_LEFT);
    // The 400 by 300 view centred in the window, then moved beside the column.
    EXPECT_EQ(Str(c->View()), Str(202, 150, 602, 450));
    EXPECT_EQ(Str(c->Pane()), Str(0, 150, 200, 350));
    EXPECT_EQ(c->TreeBottom(), 448);
    ExpectColumn(c);
    EXPECT_EQ(Describe(*c->Tree(), c->Tree()->GetRootItem()), "封面,第二页");
}

TEST_F(PanesTest, CapturePaneWithoutACaptureControl)
{
    PanesCtrl* c = NewPanes("Capture");
    EXPECT_EQ(c->Mode(), PLAYMODE_CAPTURE);
    EXPECT_EQ(c->Capture(), nullptr);
    ASSERT_NE(c->PaneWnd(), nullptr);
    EXPECT_EQ(c->Pointer(), nullptr);
    LayOut(c, LAYOUT_OVERLAY);
    ExpectColumn(c);
    // Commands of the recording do nothing without the capture control.
    SendMessage(c->Hwnd(), WM_COMMAND, ID_STARTRECORD, 0);
    SendMessage(c->Hwnd(), WM_COMMAND, ID_STOPRECORD, 0);
}

}  // namespace test_player_panes
