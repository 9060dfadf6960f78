// The control window and its frame loop: creation in order, the message text while nothing
// plays, the handshake between the frame tick and the present thread, shutdown with the
// present thread inside its request, and several controls in one process.
#include <atomic>
#include <cstdlib>
#include <thread>

#include "platform/gdi/gdi.h"
#include "platform/ui/messagebox.h"
#include "player/ddraw.h"
#include "tests/player/player_fixture.h"

namespace test_player_control {

using playertest::PlayerTest;
using playertest::TestPlayerCtrl;

// Drives control windows by hand: a test advances the clock and pumps messages so that a frame
// tick fires, then checks the counters the test control keeps and the pixels of its window
// surface. Each tick drains the command queue, but it composes a frame only when the previous one
// has been presented. The present thread asks for a present by sending a message, which the test's
// own thread has to serve. Tests that need an exact interleaving stop the multimedia timer and do
// the wake and the serve themselves; the others leave that to Steps. The last two tests check
// static functions against tables and need no window.
const uint32_t kWhite = 0xFFFFFFFFu;
const uint32_t kRed = 0xFFFF0000u;

// Looks at the two low bytes only, green and blue, so pure red 0xFFFF0000 counts as dark too. Use
// it where the background is white or light.
bool IsDark(uint32_t pixel) { return (pixel & 0xFF) < 0x80 && ((pixel >> 8) & 0xFF) < 0x80; }

// Dark pixels in a rectangle of the window (text drawn there).
int DarkPixels(HWND hwnd, int left, int top, int right, int bottom)
{
    auto surface = zvui::GetWindowSurface(hwnd);
    int n = 0;
    // Right and bottom are exclusive and nothing is clipped, so the rectangle has to lie inside
    // the window's surface.
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            if (IsDark(surface->Line(y)[x])) ++n;
    return n;
}

TEST_F(PlayerTest, EmptySrcShowsDownloadingOnWhiteWithTheLoopRunning)
{
    TestPlayerCtrl* c = NewControl();
    ASSERT_TRUE(c->Create(RECT{0, 0, 300, 120}));
    // Timer, multimedia timer and present thread all exist as soon as Create returns, although no
    // work has been opened.
    EXPECT_EQ(c->TimerId(), static_cast<UINT_PTR>(FRAME_TIMER_ID));
    EXPECT_NE(c->MultimediaTimerId(), 0u);
    EXPECT_NE(c->PresentThread(), nullptr);
    EXPECT_EQ(c->opened, 0);
    EXPECT_EQ(c->PlayState(), PLAYSTATE_NOTPLAYING);

    Steps(3);
    HWND hwnd = c->GetSafeHwnd();
    EXPECT_EQ(Pixel(hwnd, 5, 60), kWhite);
    EXPECT_EQ(Pixel(hwnd, 295, 115), kWhite);
    // "正在下载..." centred at the top: dark pixels there, none at the sides.
    EXPECT_GT(DarkPixels(hwnd, 100, 0, 200, 25), 20);
    EXPECT_EQ(DarkPixels(hwnd, 0, 0, 60, 25), 0);
    EXPECT_EQ(DarkPixels(hwnd, 0, 30, 300, 120), 0);
    // The queue is drained on ticks where nothing plays as well. This is a lower bound, not an
    // exact count.
    EXPECT_GE(c->drains, 3);
}

TEST_F(PlayerTest, SrcAtCreationOpensTheWorkAndRecordingsSwitchToReplay)
{
    // A one-character src opens nothing, two characters are enough. The .vzv ending counts in
    // either case and only at the end of the path, so /works.vzv/demo.xzv stays Normal. A
    // recording overrides even an explicit Capture, while PlayVideo on an ordinary work is kept.
    const struct {
        const char* src;
        const char* playMode;
        bool opened;
        const char* modeAfter;
        int mode;
    } cases[] = {
        {"", "Normal", false, "Normal", PLAYMODE_NORMAL},
        {"a", "Normal", false, "Normal", PLAYMODE_NORMAL},
        {"ab", "Normal", true, "Normal", PLAYMODE_NORMAL},
        {"/works/demo.xzv", "Normal", true, "Normal", PLAYMODE_NORMAL},
        {"/works/rec.vzv", "Normal", true, "PlayVideo", PLAYMODE_REPLAY},
        {"/works/rec.VZV", "normal", true, "PlayVideo", PLAYMODE_REPLAY},
        {"http://host/Rec.VzV", "Normal", true, "PlayVideo", PLAYMODE_REPLAY},
        {"/works.vzv/demo.xzv", "Normal", true, "Normal", PLAYMODE_NORMAL},
        {"/works/demo.xzv", "Capture", true, "Capture", PLAYMODE_CAPTURE},
        {"/works/demo.xzv", "PlayVideo", true, "PlayVideo", PLAYMODE_REPLAY},
        {"/works/rec.vzv", "Capture", true, "PlayVideo", PLAYMODE_REPLAY},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.src);
        TestPlayerCtrl* c = NewControl();
        // Source and mode are set before the window exists, so it is Create that opens the work
        // and settles the mode.
        c->SetSrcQuietly(tc.src);
        c->SetPlayMode(tc.playMode);
        ASSERT_TRUE(c->Create());
        EXPECT_EQ(c->opened, tc.opened ? 1 : 0);
        EXPECT_STREQ(c->PlayModeText(), tc.modeAfter);
        EXPECT_EQ(c->Mode(), tc.mode);
        DestroyControl(c);
    }
}

TEST_F(PlayerTest, SettingSrcOpensAtOnceAndPlayModeWaitsForTheWindow)
{
    TestPlayerCtrl* c = NewControl();
    ASSERT_TRUE(c->Create());
    c->SetSRC("/works/demo.xzv");
    EXPECT_EQ(c->opened, 1);
    EXPECT_TRUE(c->IsModified());
    c->SetPlayMode("Capture");
    // The window was created in normal mode, and a mode text set afterwards leaves the numeric
    // mode as it was.
    EXPECT_EQ(c->Mode(), PLAYMODE_NORMAL);
}

TEST_F(PlayerTest, ATickWhosePreviousFrameWasNotPresentedComposesNothing)
{
    TestPlayerCtrl* c = NewControl();
    ASSERT_TRUE(c->Create());
    // From here a present happens only when the test wakes the thread, so the ticks between two
    // presents can be counted exactly.
    c->StopMultimediaTimer();
    c->PlayPage(200, 100);

    clock_->Advance(30);
    zvui::PumpMessages();
    EXPECT_EQ(c->composed, 1);
    EXPECT_EQ(c->sceneCommands, 1);

    // No present in between: the tick only drains the queue.
    clock_->Advance(30);
    zvui::PumpMessages();
    EXPECT_EQ(c->composed, 1);
    // The second tick did run: the drain count moved on while the frame count stood still.
    EXPECT_EQ(c->drains, 2);

    c->WakePresentThread();
    // The woken thread blocks in its send until this thread answers. Serving it marks the frame as
    // presented, which lets the next tick compose.
    ASSERT_TRUE(playertest::ServeSentMessage());
    clock_->Advance(30);
    zvui::PumpMessages();
    EXPECT_EQ(c->composed, 2);
    EXPECT_EQ(c->drains, 3);

    // A present without a new frame changes nothing, and the next tick still composes
    // only once per present.
    c->WakePresentThread();
    ASSERT_TRUE(playertest::ServeSentMessage());
    c->WakePresentThread();
    ASSERT_TRUE(playertest::ServeSentMessage());
    clock_->Advance(30);
    zvui::PumpMessages();
    clock_->Advance(30);
    zvui::PumpMessages();
    // Two presents followed by two ticks add one frame, 2 + 1 = 3. Wake-ups do not add up to
    // credit for several frames.
    EXPECT_EQ(c->composed, 3);
}

TEST_F(PlayerTest, TicksNeverOverlapAndASlowTickDelaysTheNext)
{
    TestPlayerCtrl* c = NewControl();
    ASSERT_TRUE(c->Create());
    c->StopMultimediaTimer();
    int slowTicks = 1;
    c->onDrain = [&] {
        // The first drain sees 1 and takes the slow path; later ones see 0 or less and return at
        // once. A nested tick would therefore not recurse further, but it would still show up in
        // drains and maxDepth.
        if (slowTicks-- <= 0) return;
        // A frame that takes 100 ms and runs the message loop meanwhile (as a message
        // box or a long script would).
        clock_->Advance(100);
        // The 100 ms cover more than three periods of 30 ms, so a timer still armed during the
        // tick would fire inside these pumps.
        zvui::PumpMessages();
        zvui::PumpMessages();
    };

    clock_->Advance(30);
    zvui::PumpMessages();
    EXPECT_EQ(c->drains, 1);
    EXPECT_EQ(c->maxDepth, 1);

    // The next tick is due 30 ms after the slow one ended, not on the old grid.
    clock_->Advance(29);
    zvui::PumpMessages();
    EXPECT_EQ(c->drains, 1);
    clock_->Advance(1);
    zvui::PumpMessages();
    EXPECT_EQ(c->drains, 2);
    EXPECT_EQ(c->maxDepth, 1);
    // The frame timer keeps its id after the slow tick, so code that compares timer ids goes on
    // working.
    EXPECT_EQ(c->TimerId(), static_cast<UINT_PTR>(FRAME_TIMER_ID));
}

TEST_F(PlayerTest, PresentCopiesOnlyThePresentRegionIntoTheView)
{
    TestPlayerCtrl* c = NewControl();
    ASSERT_TRUE(c->Create(RECT{0, 0, 200, 100}));
    c->PlayPage(100, 60);
    // The work is centred: (200 - 100) / 2 = 50 from the left and (100 - 60) / 2 = 20 from the
    // top.
    const RECT view = c->View();
    EXPECT_EQ(view.left, 50);
    EXPECT_EQ(view.top, 20);
    EXPECT_EQ(view.right, 150);
    EXPECT_EQ(view.bottom, 80);

    // The whole back buffer turns red but only 40 by 30 of it is put in the present region, so red
    // found elsewhere would mean that the copy ignored the region.
    c->onCompose = [](tagFrameRegions& f) {
        RECT all{0, 0, 100, 60};
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        FillRect(f.backDC, &all, red);
        DeleteObject(red);
        SetRectRgn(f.present, 0, 0, 40, 30);
    };
    Steps(3);
    HWND hwnd = c->GetSafeHwnd();
    // Window points are the view's corner (50, 20) plus a work point. Work point (39, 29) is the
    // last one inside, as the region's right and bottom edges are exclusive.
    EXPECT_EQ(Pixel(hwnd, 50 + 10, 20 + 10), kRed);
    EXPECT_EQ(Pixel(hwnd, 50 + 39, 20 + 29), kRed);
    EXPECT_NE(Pixel(hwnd, 50 + 60, 20 + 40), kRed);
    EXPECT_NE(Pixel(hwnd, 50 + 10, 20 + 45), kRed);
}

TEST_F(PlayerTest, StatusTextSitsAtTheViewsBottomRightOnEveryPresent)
{
    TestPlayerCtrl* c = NewControl();
    ASSERT_TRUE(c->Create(RECT{0, 0, 300, 200}));
    c->PlayPage(300, 200);
    c->ReadStatusText("作品说明<Zaventa>");
    // Each frame covers the entire view with white, so the text stays visible only if it is drawn
    // again after the copy.
    c->onCompose = [](tagFrameRegions& f) {
        RECT all{0, 0, 300, 200};
        FillRect(f.backDC, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        SetRectRgn(f.present, 0, 0, 300, 200);
    };
    Steps(3);
    HWND hwnd = c->GetSafeHwnd();
    EXPECT_GT(DarkPixels(hwnd, 200, 170, 300, 200), 10);
    EXPECT_EQ(DarkPixels(hwnd, 0, 0, 200, 170), 0);
}

TEST_F(PlayerTest, PlayingWithoutACurrentPageKeepsTheLoopGoing)
{
    TestPlayerCtrl* c = NewControl();
    ASSERT_TRUE(c->Create());
    c->PlayPage(200, 100);
    // The control still counts as playing but has no page to compose. The later count of exactly 3
    // shows that the idle ticks neither stopped the loop nor left a present pending.
    c->page = false;
    Steps(4);
    EXPECT_EQ(c->composed, 0);
    c->page = true;
    Steps(3);
    EXPECT_EQ(c->composed, 3);
}

TEST_F(PlayerTest, DestroyingWhileThePresentThreadIsInsideItsSendCompletes)
{
    TestPlayerCtrl* c = NewControl();
    ASSERT_TRUE(c->Create());
    c->StopMultimediaTimer();
    Steps(1);
    c->WakePresentThread();
    // Makes sure the thread really is blocked in its send; otherwise the destroy below would not
    // meet the case under test.
    ASSERT_TRUE(playertest::SendIsWaiting());

    std::atomic<bool> done{false};
    // A deadlock would block this very thread, so only another one can report it. It waits 3000
    // times 10 ms, about 30 seconds, then ends the process with code 3, since the hung call cannot
    // be unwound.
    std::thread watchdog([&] {
        for (int i = 0; i < 3000 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!done) {
            std::fprintf(stderr, "destroying the control hangs\n");
            std::_Exit(3);
        }
    });
    // The handle is read first because the control must not be touched once it is destroyed.
    HWND hwnd = c->GetSafeHwnd();
    DestroyControl(c);
    done = true;
    watchdog.join();
    EXPECT_FALSE(IsWindow(hwnd));
    // No sent message may stay behind for a window that is gone.
    EXPECT_FALSE(GetQueueStatus(QS_SENDMESSAGE) & QS_SENDMESSAGE);
}

TEST_F(PlayerTest, TwoControlsKeepTheirOwnFrameEvents)
{
    TestPlayerCtrl* a = NewControl();
    TestPlayerCtrl* b = NewControl();
    ASSERT_TRUE(a->Create());
    ASSERT_TRUE(b->Create());
    a->PlayPage(200, 100);
    b->PlayPage(200, 100);
    Steps(4);
    // One frame per step for both: neither control uses up a present meant for the other. The
    // later totals follow from this, 4 + 5 = 9 and 9 + 3 = 12.
    EXPECT_EQ(a->composed, 4);
    EXPECT_EQ(b->composed, 4);

    // One control going away leaves the other's loop intact.
    DestroyControl(a);
    Steps(5);
    EXPECT_EQ(b->composed, 9);

    // A control made after that gets events of its own as well.
    TestPlayerCtrl* c = NewControl();
    ASSERT_TRUE(c->Create());
    c->PlayPage(200, 100);
    Steps(3);
    EXPECT_EQ(b->composed, 12);
    EXPECT_EQ(c->composed, 3);
}

TEST_F(PlayerTest, ScriptStateIsListedWithItsControlWhileTheWindowLives)
{
    TestPlayerCtrl* c = NewControl();
    ASSERT_TRUE(c->Create());
    // After the destroy this pointer serves only as a key for the lookup and must not be used as a
    // Lua state.
    lua_State* L = c->Lua();
    ASSERT_NE(L, nullptr);
    EXPECT_EQ(theApp.FindScriptControl(L), c);
    for (const char* name : {"_ALERT", "ExecObjMethod", "GetObjProp", "ExecSysMethod", "RGB"}) {
        lua_getglobal(L, name);
        EXPECT_TRUE(lua_iscfunction(L, -1)) << name;
        // Takes the looked-up global off again, so the control's Lua stack is left as it was
        // found.
        lua_pop(L, 1);
    }
    const INT_PTR before = theApp.m_ScriptList.GetCount();
    DestroyControl(c);
    EXPECT_EQ(theApp.m_ScriptList.GetCount(), before - 1);
    EXPECT_EQ(theApp.FindScriptControl(L), nullptr);
}

TEST_F(PlayerTest, WindowCreationFailsWithoutAPrimarySurface)
{
    const INT_PTR scripts = theApp.m_ScriptList.GetCount();
    TestPlayerCtrl* c = NewControl();
    // The failure is armed for the next creation only, which is why it is set again before the
    // second attempt.
    zvddraw::FailNext(zvddraw::Failure::PrimarySurface);
    EXPECT_FALSE(c->Create());
    EXPECT_EQ(c->GetSafeHwnd(), nullptr);
    auto boxes = zvui::TakeMessageBoxLog();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "创建Primary Surface失败!");
    EXPECT_EQ(boxes[0].caption, "错误");
    // A failed creation must not leave its script state in the application's list.
    EXPECT_EQ(theApp.m_ScriptList.GetCount(), scripts);

    // Without DirectDraw at all the window is not made either, and nothing is shown.
    zvddraw::FailNext(zvddraw::Failure::Create);
    EXPECT_FALSE(c->Create());
    EXPECT_TRUE(zvui::TakeMessageBoxLog().empty());

    // The control itself is fine: the next creation works.
    EXPECT_TRUE(c->Create());
    Steps(2);
}

TEST(PlayerViewRect, WorkScreenInTheWindow)
{
    // Each axis is worked out alone: centred if the window is larger, cut to the window if not.
    // With a 900 by 400 window and an 800 by 600 work, x starts at (900 - 800) / 2 = 50 and y runs
    // from 0 to 400. An odd remainder rounds down, 201 / 2 = 100.
    const struct {
        RECT window;
        int width;
        int height;
        RECT view;
    } cases[] = {
        {{0, 0, 800, 600}, 800, 600, {0, 0, 800, 600}},
        {{0, 0, 1000, 700}, 800, 600, {100, 50, 900, 650}},
        {{0, 0, 640, 480}, 800, 600, {0, 0, 640, 480}},
        {{0, 0, 1001, 600}, 800, 400, {100, 100, 900, 500}},
        {{0, 0, 900, 400}, 800, 600, {50, 0, 850, 400}},
    };
    for (const auto& tc : cases) {
        RECT v = CZVOCXPlayerCtrl::ComputeViewRect(tc.window, tc.width, tc.height);
        EXPECT_EQ(v.left, tc.view.left);
        EXPECT_EQ(v.top, tc.view.top);
        EXPECT_EQ(v.right, tc.view.right);
        EXPECT_EQ(v.bottom, tc.view.bottom);
    }
}

TEST(PlayerStatusText, TakenFromTheDescription)
{
    // The text runs from the first < to the nearest >, line break or end of string. A missing > is
    // accepted, but a lone < at the very end gives nothing, whereas <> gives an empty text that
    // counts as present.
    const struct {
        const char* description;
        bool has;
        const char* text;
    } cases[] = {
        {"物理实验<版权所有 2003>", true, "版权所有 2003"},
        {"<abc", true, "abc"},
        {"说明<第一行\r\n第二行>", true, "第一行"},
        {"x<a\nb>", true, "a"},
        {"<>", true, ""},
        {"没有括号", false, ""},
        {"<", false, ""},
        {"", false, ""},
        {"a<b>c<d>", true, "b"},
    };
    for (const auto& tc : cases) {
        CString text;
        EXPECT_EQ(CZVOCXPlayerCtrl::ParseStatusText(tc.description, text) != FALSE, tc.has) << tc.description;
        // The output string is checked only on success; what it holds after a failure is left
        // open.
        if (tc.has) {
            EXPECT_STREQ(text, tc.text) << tc.description;
        }
    }
}

}  // namespace test_player_control
