// Play-model base: enter/stay/exit states, the object clock, redraw flags, the first and
// second drawing passes on a small back buffer, bounds, hit testing, cursors and the
// shared slot bodies.
#include "playmobject_fixture.h"

namespace test_player_playmobject_state {

using namespace pmtest;

// Drives single play models by hand and checks their state fields, the flags Tick answers and the
// regions and pixels they leave. The usual order is Init, which copies the data, then Reset, which
// sets the times, then Tick or UpdateFrame with a chosen time; Show is the short way to a model
// already on screen. UpdateFrame does the tick's work and then decides between drawing now and
// queuing; IntersectClip and Render finish a queued model. The frame tests share the four regions
// of one tagFrameRegions, so what one call adds changes the next call's answer until the regions
// are emptied.
struct StateTest : ::testing::Test {
    TestCtrl ctrl;
    // Declared after the control, so it is destroyed before it; models local to a test body are
    // gone before either.
    ScopedLink link;
};

TEST_F(StateTest, EnterStayExitFollowTheObjectTime)
{
    // StartTime 100 and StayTime 200 do not mean leaving at 300: the stay counts from the tick
    // that completed the entry. That is 120 here, so the exit begins at 120 + 200 = 320.
    TestModel m;
    m.m_pData->StartTime = 100;
    m.m_pData->StayTime = 200;
    // Scripts are paired with their bits in the enable mask, and each counts its own calls, so a
    // state that fired its event on more than one tick would show as 2.
    m.m_pData->SimpleEventEnableMask = (1u << ZVD_EVENT_OBJ_ENTER) | (1u << ZVD_EVENT_OBJ_EXIT);
    m.m_pData->SimpleEvents[ZVD_EVENT_OBJ_ENTER].Script = "entered = (entered or 0) + 1";
    m.m_pData->SimpleEvents[ZVD_EVENT_OBJ_EXIT].Script = "exited = (exited or 0) + 1";
    m.Init(&ctrl);
    m.Reset();
    ASSERT_EQ(m.m_dwStayTime, 200u);

    // Each tick moves the state on by one step at most, and the hidden flag describes the state
    // the tick started from. At 120 the model becomes shown but still answers hidden, and at 330
    // it is gone but is still answered as visible; only the next tick catches up.
    struct Step {
        DWORD t;
        int state;
        bool hidden;  // flag 8 in Tick's answer
    } steps[] = {
        {50, ZVD_EFFECT_WAITING, true},   {100, ZVD_EFFECT_ENTERING, true}, {120, ZVD_EFFECT_SHOWN, true},
        {319, ZVD_EFFECT_SHOWN, false},   {320, ZVD_EFFECT_EXITING, false}, {330, ZVD_EFFECT_GONE, false},
        {5000, ZVD_EFFECT_GONE, true},
    };
    for (const Step& s : steps) {
        const DWORD flags = m.Tick(s.t);
        EXPECT_EQ(m.m_nEffectState, s.state) << "t=" << s.t;
        EXPECT_EQ((flags & ZVD_DRAW_HIDDEN) != 0, s.hidden) << "t=" << s.t;
    }
    EXPECT_EQ(m.m_dwEnterTime, 120u);  // when it actually entered
    EXPECT_EQ(m.m_dwExitTime, 330u);
    EXPECT_FALSE(m.m_bVisible);
    EXPECT_EQ(ctrl.Number("entered"), 1);
    EXPECT_EQ(ctrl.Number("exited"), 1);
}

TEST_F(StateTest, ModelsWithoutADataObjectFailInit)
{
    TestModel m;
    delete m.m_pData;
    // Cleared after the delete so that the three init calls meet a null pointer, not a freed
    // object; each answers 0.
    m.m_pData = nullptr;
    EXPECT_EQ(m.Init(&ctrl), 0);
    EXPECT_EQ(InitApparatusModel(&m, &ctrl), 0);
    EXPECT_EQ(InitStaticModel(&m, &ctrl), 0);
}

TEST_F(StateTest, RedrawFlagsOfTheFirstTicks)
{
    TestModel m;
    m.Init(&ctrl);
    m.Reset();
    // Both flags together are normal: a waiting or entering model that no script has hidden
    // answers visible and hidden at once. Code that asks whether to draw has to look at the hidden
    // bit.
    EXPECT_EQ(m.Tick(0), ZVD_DRAW_VISIBLE | ZVD_DRAW_HIDDEN);  // waiting, StartTime 0 lets it enter
    EXPECT_EQ(m.Tick(0), ZVD_DRAW_VISIBLE | ZVD_DRAW_HIDDEN);  // entering
    EXPECT_EQ(m.Tick(30), ZVD_DRAW_VISIBLE | ZVD_DRAW_DIRTY);  // shown, dirty once
    EXPECT_EQ(m.Tick(60), ZVD_DRAW_VISIBLE);
    // A pending flag makes the model dirty for one tick. NeedsRepaint reports it before the tick
    // at 90 and no longer afterwards, because that tick used it up.
    m.m_dwPendingFlags = 1;
    EXPECT_EQ(m.NeedsRepaint(0), 1);
    EXPECT_EQ(m.Tick(90), ZVD_DRAW_VISIBLE | ZVD_DRAW_DIRTY);
    EXPECT_EQ(m.NeedsRepaint(0), 0);
    // With nothing pending a nonzero argument alone is enough for the answer 1.
    EXPECT_EQ(m.NeedsRepaint(3), 1);
    ASSERT_TRUE(m.ExecuteMethod("Hide", nullptr));
    // Hiding drops the visible bit, unlike waiting, and still answers dirty once so that the place
    // can be repainted. The flags read afterwards no longer carry the dirty bit.
    EXPECT_EQ(m.Tick(120), ZVD_DRAW_HIDDEN | ZVD_DRAW_DIRTY);
    EXPECT_EQ(GetBelowDrawFlags(&m), ZVD_DRAW_HIDDEN | ZVD_DRAW_NEEDS_BENEATH);
}

TEST_F(StateTest, UnlimitedStayAndWaitingForAScript)
{
    // StayTime 0 never leaves, also after a late entry (the sum is not allowed to wrap).
    TestModel stay;
    stay.Init(&ctrl);
    stay.Reset();
    EXPECT_EQ(stay.m_dwStayTime, ZVD_UNLIMITED);
    // Two ticks at the same time are enough to get from waiting through entering to shown, since
    // every tick takes one step. The late entry at 0x90000000 leaves little room before a 32-bit
    // sum of entry and stay times overflows.
    stay.Tick(0x90000000u);
    stay.Tick(0x90000000u);
    ASSERT_EQ(stay.m_nEffectState, ZVD_EFFECT_SHOWN);
    stay.Tick(0x90000010u);
    stay.Tick(0xF0000000u);
    EXPECT_EQ(stay.m_nEffectState, ZVD_EFFECT_SHOWN);

    // InitActive 0 waits until a script lets it enter.
    TestModel later;
    later.m_pData->InitActive = 0;
    later.Init(&ctrl);
    later.Reset();
    // StartTime plays no part here: ten ticks up to 900 leave the model waiting. ObjEnter moves it
    // to entering at once, without a tick, and the tick at 1000 completes the entry.
    for (DWORD t = 0; t < 1000; t += 100) later.Tick(t);
    EXPECT_EQ(later.m_nEffectState, ZVD_EFFECT_WAITING);
    ASSERT_TRUE(later.ExecuteMethod("ObjEnter", nullptr));
    EXPECT_TRUE(later.m_bVisible);
    EXPECT_EQ(later.m_nEffectState, ZVD_EFFECT_ENTERING);
    later.Tick(1000);
    EXPECT_EQ(later.m_nEffectState, ZVD_EFFECT_SHOWN);
}

TEST_F(StateTest, EnterOrExitTable)
{
    // 0 enters whatever the visibility, 1 exits, 2 toggles by the current visibility, and any
    // other number, tried with 3, changes nothing. An exiting model stays visible, because it is
    // still drawn while it leaves; only the toggling exit also sets the pending flag.
    struct Case {
        int how;
        BOOL visible;
        int state;
        BOOL visibleAfter;
        DWORD pending;
    } cases[] = {
        {0, 0, ZVD_EFFECT_ENTERING, 1, 0}, {0, 1, ZVD_EFFECT_ENTERING, 1, 0}, {1, 1, ZVD_EFFECT_EXITING, 1, 0},
        {2, 1, ZVD_EFFECT_EXITING, 1, 1},  {2, 0, ZVD_EFFECT_ENTERING, 1, 0}, {3, 0, ZVD_EFFECT_SHOWN, 0, 0},
    };
    for (const Case& c : cases) {
        TestModel m;
        m.m_nEffectState = ZVD_EFFECT_SHOWN;
        m.m_bVisible = c.visible;
        m.EnterOrExit(c.how);
        EXPECT_EQ(m.m_nEffectState, c.state) << c.how;
        EXPECT_EQ(m.m_bVisible, c.visibleAfter) << c.how;
        EXPECT_EQ(m.m_dwPendingFlags, c.pending) << c.how;
    }
}

TEST_F(StateTest, ClockPauseResumeHaltStop)
{
    // The manual clock supplies the pause and resume times, so the paused span is exact: paused at
    // 10000 and resumed at 10500 gives 500.
    zvclock::ScopedManualClock clock(10000);
    TestModel m;
    Show(m, &ctrl);

    m.TogglePause();
    EXPECT_EQ(m.m_nClockState, ZVD_CLOCK_PAUSED);
    clock.Advance(500);
    m.TogglePause();
    EXPECT_EQ(m.m_nClockState, ZVD_CLOCK_RUNNING);
    EXPECT_EQ(m.m_dwPausedTime, 500u);

    // Resuming a running clock adds nothing (its pause tick is stale or 0).
    clock.Advance(700);
    m.Resume();
    EXPECT_EQ(m.m_dwPausedTime, 500u);
    m.Reset();
    clock.Advance(100);
    // Reset has set the paused time to 0 and the clock to running, so resuming 100 later must not
    // count that span as a pause.
    m.Resume();
    EXPECT_EQ(m.m_dwPausedTime, 0u);

    // Halt only stops the clock. Toggling cannot start it again but Resume can, while Stop further
    // down also sends the model to the gone state.
    m.Halt();
    EXPECT_EQ(m.m_nClockState, ZVD_CLOCK_STOPPED);
    m.TogglePause();  // a stopped clock stays stopped
    EXPECT_EQ(m.m_nClockState, ZVD_CLOCK_STOPPED);
    m.Resume();
    EXPECT_EQ(m.m_nClockState, ZVD_CLOCK_RUNNING);
    m.Stop();
    EXPECT_EQ(m.m_nClockState, ZVD_CLOCK_STOPPED);
    EXPECT_EQ(m.m_nEffectState, ZVD_EFFECT_GONE);
}

TEST_F(StateTest, APausedClockFreezesTimeAndStatesButNotMoves)
{
    zvclock::ScopedManualClock clock(0);
    TestModel m;
    m.m_pData->StayTime = 1000;
    m.dc = ctrl.GetBackDC();
    Show(m, &ctrl);
    HRGN covered = CreateRectRgn(0, 0, 0, 0), repaint = CreateRectRgn(0, 0, 0, 0);
    HRGN present = CreateRectRgn(0, 0, 0, 0), deferred = CreateRectRgn(0, 0, 0, 0);
    // The model reads and writes these regions through the handles, so the test sees the results
    // in its own variables and has to delete them itself.
    tagFrameRegions fr = {ctrl.GetBackBuffer(), ctrl.GetBackDC(), nullptr, covered, repaint, present, deferred};

    ASSERT_EQ(m.UpdateFrame(500, 16, &fr), ZVD_FRAME_DRAWN);
    ASSERT_EQ(m.draws.back().time, 500u);
    m.TogglePause();
    clock.Advance(3000);
    double dx = 7;
    void* args[10] = {&dx};
    m.ExecuteMethod("OffsetX", args);
    // The first frame added the model's own rectangle to the covered region. Left there, it would
    // make the model count as hidden behind something at the next frame.
    SetRectRgn(covered, 0, 0, 0, 0);
    EXPECT_EQ(m.UpdateFrame(4000, 133, &fr), ZVD_FRAME_DRAWN);
    EXPECT_EQ(m.draws.back().time, 500u);            // the object time stood still
    EXPECT_EQ(m.m_nEffectState, ZVD_EFFECT_SHOWN);    // 4000 > stay, but the clock is paused
    EXPECT_EQ(m.m_rcCurrent.left, 10 + 7);            // the move was still applied
    m.TogglePause();
    // The whole pause is taken off the frame time once the clock runs again: 3999 - 3000 = 999 is
    // still inside the stay of 1000, and 4000 - 3000 = 1000 is the first time that ends it.
    EXPECT_EQ(m.m_dwPausedTime, 3000u);
    m.UpdateFrame(3999, 133, &fr);
    EXPECT_EQ(m.m_nEffectState, ZVD_EFFECT_SHOWN);  // object time 999
    m.UpdateFrame(4000, 133, &fr);
    EXPECT_EQ(m.m_nEffectState, ZVD_EFFECT_EXITING);
    for (HRGN r : {covered, repaint, present, deferred}) DeleteObject(r);
}

TEST_F(StateTest, ResetTable)
{
    // Reset returns a model to waiting from any state tried here except loading, which it keeps so
    // that a load still under way is not taken for finished. The clock runs again whatever it did
    // before.
    struct Case {
        int stateBefore, clockBefore, stateAfter;
    } cases[] = {
        {ZVD_EFFECT_LOADING, ZVD_CLOCK_PAUSED, ZVD_EFFECT_LOADING},
        {ZVD_EFFECT_WAITING, ZVD_CLOCK_RUNNING, ZVD_EFFECT_WAITING},
        {ZVD_EFFECT_SHOWN, ZVD_CLOCK_PAUSED, ZVD_EFFECT_WAITING},
        {ZVD_EFFECT_GONE, ZVD_CLOCK_STOPPED, ZVD_EFFECT_WAITING},
    };
    for (const Case& c : cases) {
        TestModel m(RECT{5, 6, 25, 36});
        // Even a model that waits for a script gets its StartTime, 77, as enter time. The fields
        // below are set to wrong values first, so that each check proves Reset wrote them.
        m.m_pData->InitActive = 0;
        m.m_pData->StartTime = 77;
        m.Init(&ctrl);
        m.m_nEffectState = c.stateBefore;
        m.m_nClockState = c.clockBefore;
        m.m_dwPausedTime = 99;
        m.m_ptPosition = POINT{50, 50};
        m.m_bPathRunning = 1;
        m.m_bPathIdle = 0;
        m.m_nPathIndex = 3;
        EXPECT_EQ(m.Reset(), 0);
        EXPECT_EQ(m.m_nEffectState, c.stateAfter);
        EXPECT_EQ(m.m_nClockState, ZVD_CLOCK_RUNNING);
        EXPECT_EQ(m.m_dwPausedTime, 0u);
        EXPECT_EQ(m.m_dwEnterTime, 77u);
        EXPECT_FALSE(m.m_bVisible);
        EXPECT_EQ(m.m_ptPosition.x, 5);
        EXPECT_EQ(m.m_ptPosition.y, 6);
        EXPECT_TRUE(Same(m.m_rcCurrent, RECT{5, 6, 25, 36}));
        EXPECT_EQ(m.m_bPathRunning, 0);
        EXPECT_EQ(m.m_bPathIdle, 1);
        EXPECT_EQ(m.m_nPathIndex, 0);
    }
}

TEST_F(StateTest, ALoadingModelKeepsItsStateButMoves)
{
    TestModel m;
    m.Init(&ctrl);
    m.Reset();
    m.m_nEffectState = ZVD_EFFECT_LOADING;
    double dy = -4;
    void* args[10] = {&dy};
    m.ExecuteMethod("OffsetY", args);
    // Loading holds the state even at a time far past the start, but pending moves are applied:
    // top goes from 10 to 10 - 4 = 6. The hidden flag is absent, so a loading model counts as
    // drawable.
    const DWORD flags = m.Tick(100000);
    EXPECT_EQ(m.m_nEffectState, ZVD_EFFECT_LOADING);
    EXPECT_EQ(flags, ZVD_DRAW_VISIBLE | ZVD_DRAW_DIRTY | ZVD_DRAW_MOVED);
    EXPECT_EQ(m.m_rcCurrent.top, 6);
}

TEST_F(StateTest, MovingActionsTakeEffectAtTheNextTick)
{
    TestModel m(RECT{10, 20, 31, 41});  // 21 by 21: halves of 10
    Show(m, &ctrl);
    m.Tick(0);
    // The fractions show truncation towards zero: 5.7 moves by 5 and -3.2 by -3, where rounding
    // down would give -4. In the same way -0.9 becomes 0.
    double x = 100.9, y = -0.9, dx = 5.7, dy = -3.2;
    void* move[10] = {&x, &y};
    void* offX[10] = {&dx};
    void* offY[10] = {&dy};

    EXPECT_EQ(m.ExecuteMethod("OffsetX", offX), 1);
    EXPECT_EQ(m.ExecuteMethod("OffsetY", offY), 1);
    EXPECT_EQ(m.m_rcCurrent.left, 10);  // not yet
    // Both offsets are collected and applied together by one tick: left 10 + 5 = 15, top 20 - 3 =
    // 17. The moved flag is then gone at the next tick.
    DWORD flags = m.Tick(30);
    EXPECT_EQ(flags & (ZVD_DRAW_MOVED | ZVD_DRAW_DIRTY), ZVD_DRAW_MOVED | ZVD_DRAW_DIRTY);
    EXPECT_TRUE(Same(m.m_rcCurrent, RECT{15, 17, 36, 38}));
    EXPECT_EQ(m.Tick(60) & ZVD_DRAW_MOVED, 0u);

    // The size is kept and half of 21 counts as 10, so centring on (100, 0) puts the left edge at
    // 90 and the right one at 111.
    EXPECT_EQ(m.ExecuteMethod("MoveTo", move), 1);  // centre on (100, 0), truncated
    m.Tick(90);
    EXPECT_TRUE(Same(m.m_rcCurrent, RECT{90, -10, 111, 11}));

    // While a path runs the moving actions are ignored, and still answer 1.
    m.m_bPathRunning = 1;
    m.m_bPathIdle = 0;
    // The answer 1 therefore does not tell a script that the object will move. The ignored calls
    // are dropped, not kept for later, as the tick at 120 shows.
    EXPECT_EQ(m.ExecuteMethod("OffsetX", offX), 1);
    EXPECT_EQ(m.ExecuteMethod("MoveTo", move), 1);
    EXPECT_EQ(m.Tick(120) & ZVD_DRAW_MOVED, 0u);
    m.m_bPathIdle = 1;  // a finished path no longer holds it
    EXPECT_EQ(m.ExecuteMethod("OffsetX", offX), 1);
    EXPECT_NE(m.Tick(150) & ZVD_DRAW_MOVED, 0u);
}

// ---------------------------------------------------------------------------------------
// The drawing passes.

struct FrameTest : StateTest {
    HRGN covered = CreateRectRgn(0, 0, 0, 0);
    HRGN repaint = CreateRectRgn(0, 0, 0, 0);
    HRGN present = CreateRectRgn(0, 0, 0, 0);
    HRGN deferred = CreateRectRgn(0, 0, 0, 0);
    tagFrameRegions fr{};
    static constexpr DWORD kRed = 0xFFFF0000;

    FrameTest()
    {
        // The regions are created by the member initialisers above, which run before this body, so
        // the handles are valid here. Keep them declared before any use in the constructor.
        fr = {ctrl.GetBackBuffer(), ctrl.GetBackDC(), nullptr, covered, repaint, present, deferred};
        // A known black background lets a test tell a pixel the model painted from one that was
        // clipped out.
        HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
        RECT all = {0, 0, 100, 80};
        FillRect(ctrl.GetBackDC(), &all, black);
        DeleteObject(black);
    }
    ~FrameTest() override
    {
        for (HRGN r : {covered, repaint, present, deferred}) DeleteObject(r);
    }
    // GDI fills do not set a meaningful alpha byte, so it is forced to FF before comparing with an
    // opaque colour.
    DWORD Pixel(int x, int y) { return ctrl.GetBackBuffer()->GetPixel(x, y) | 0xFF000000; }
    void Clear()
    {
        // Emptied in place and not recreated, since fr holds the same handles.
        for (HRGN r : {covered, repaint, present, deferred}) SetRectRgn(r, 0, 0, 0, 0);
    }
};

TEST_F(FrameTest, DrawnInTheFirstPassUnderTheCoveredRegion)
{
    TestModel m;
    m.dc = ctrl.GetBackDC();
    Show(m, &ctrl);
    // The model lies at 10 to 30 in both directions, so covering x below 20 leaves 20 to 30 to be
    // drawn and presented. Its whole rectangle still joins the covered region and becomes its
    // frame region.
    SetRectRgn(covered, 0, 0, 20, 80);  // an opaque object above hides the left part

    EXPECT_EQ(m.UpdateFrame(40, 1, &fr), ZVD_FRAME_DRAWN);
    ASSERT_EQ(m.draws.size(), 1u);
    EXPECT_EQ(m.draws[0].flags, ZVD_DRAW_VISIBLE | ZVD_DRAW_DIRTY);
    EXPECT_TRUE(Same(Box(present), RECT{20, 10, 30, 30}));
    EXPECT_TRUE(Same(Box(covered), RECT{0, 0, 30, 80}));
    EXPECT_EQ(Rects(repaint).size(), 0u);  // what it drew needs no more repainting
    EXPECT_EQ(Pixel(25, 15), kRed);
    EXPECT_NE(Pixel(15, 15), kRed);  // clipped out
    EXPECT_TRUE(Same(Box(m.m_hFrameRgn), RECT{10, 10, 30, 30}));

    // Bit 0 of Draw's answer presents the draw region (the deferred one) instead.
    Clear();
    SetRectRgn(deferred, 60, 60, 70, 70);
    // The model is no longer dirty at 70, so it is this filled repaint region that makes it draw
    // again.
    SetRectRgn(repaint, 0, 0, 100, 80);
    m.drawResult = 1;
    EXPECT_EQ(m.UpdateFrame(70, 2, &fr), ZVD_FRAME_DRAWN);
    EXPECT_TRUE(Same(Box(present), RECT{60, 60, 70, 70}));
}

TEST_F(FrameTest, HiddenCoveredAndCleanResults)
{
    TestModel waiting;
    waiting.m_pData->StartTime = 1000;
    waiting.Init(&ctrl);
    waiting.Reset();
    SetRectRgn(repaint, 0, 0, 100, 80);
    EXPECT_EQ(waiting.UpdateFrame(0, 0, &fr), ZVD_FRAME_HIDDEN);
    // The visible bit is set although the model has not entered, and filling the repaint region
    // does not make it draw.
    EXPECT_EQ(waiting.m_dwFrameFlags, ZVD_DRAW_VISIBLE | ZVD_DRAW_HIDDEN);
    EXPECT_TRUE(waiting.draws.empty());

    TestModel m;
    Show(m, &ctrl);
    m.Tick(0);  // the dirty flag of the entry is used up
    Clear();
    // Nothing of the model shows through a full cover. In the next frame it is uncovered but clean
    // and nothing asks for a repaint, so it only adds its rectangle to the covered region, to
    // spare the objects below, and does not draw.
    SetRectRgn(covered, 0, 0, 100, 80);
    EXPECT_EQ(m.UpdateFrame(30, 1, &fr), ZVD_FRAME_COVERED);

    Clear();
    EXPECT_EQ(m.UpdateFrame(60, 2, &fr), ZVD_FRAME_COVERS);
    EXPECT_TRUE(Same(Box(covered), RECT{10, 10, 30, 30}));
    EXPECT_TRUE(m.draws.empty());
}

TEST_F(FrameTest, ModelsThatNeedWhatLiesBeneathWaitForTheSecondPass)
{
    // Dirty: part of it is drawn where the first pass repaints.
    TestModel m;
    // A model with this flag must not draw in the first pass, because the objects below it have
    // not been drawn yet. UpdateFrame puts its area in the deferred region, and the drawing comes
    // with IntersectClip and then Render.
    m.extraFlags = ZVD_DRAW_NEEDS_BENEATH;
    m.dc = ctrl.GetBackDC();
    Show(m, &ctrl);
    EXPECT_EQ(m.UpdateFrame(0, 0, &fr), ZVD_FRAME_SECOND_PASS_VISIBLE);
    EXPECT_TRUE(Same(Box(deferred), RECT{10, 10, 30, 30}));
    EXPECT_TRUE(m.draws.empty());
    // The test plays the page's part: IntersectClip clips to what is presented, so the repainted
    // area has to be merged in before the call.
    CombineRgn(present, present, repaint, RGN_OR);  // the page's second pass
    EXPECT_EQ(m.IntersectClip(&fr), 1);
    EXPECT_EQ(m.Render(0, 0, &fr), ZVD_FRAME_RENDERED);
    ASSERT_EQ(m.draws.size(), 1u);
    EXPECT_EQ(Pixel(29, 29), kRed);

    // Clean: queued whole, and drawn only where something else changed the picture.
    TestModel clean(RECT{40, 40, 60, 60});
    clean.extraFlags = ZVD_DRAW_NEEDS_BENEATH;
    clean.dc = ctrl.GetBackDC();
    clean.colour = RGB(0, 0, 255);
    Show(clean, &ctrl);
    clean.Tick(0);
    Clear();
    EXPECT_EQ(clean.UpdateFrame(30, 1, &fr), ZVD_FRAME_SECOND_PASS);
    EXPECT_TRUE(Same(Box(clean.m_hPendingRgn), RECT{40, 40, 60, 60}));
    EXPECT_EQ(clean.IntersectClip(&fr), 0);  // nothing presented beneath it
    Clear();
    EXPECT_EQ(clean.UpdateFrame(60, 2, &fr), ZVD_FRAME_SECOND_PASS);
    // Only the overlap of 55 to 70 with the model's 40 to 60 may be drawn, which is why (57, 57)
    // turns blue and (45, 45) does not.
    SetRectRgn(present, 55, 55, 70, 70);
    EXPECT_EQ(clean.IntersectClip(&fr), 1);
    clean.Render(30, 1, &fr);
    // GetPixel's value has red in the high colour byte and blue in the low one, the reverse of the
    // COLORREF that RGB makes.
    EXPECT_EQ(Pixel(57, 57), 0xFF0000FFu);
    EXPECT_NE(Pixel(45, 45), 0xFF0000FFu);
}

TEST_F(FrameTest, AMoveRepaintsTheOldPlaceAlsoWhenHidden)
{
    TestModel m;
    Show(m, &ctrl);
    // This frame records the place the model will leave, 10 to 30; the offset of 40 then takes it
    // to 50 to 70.
    m.UpdateFrame(0, 0, &fr);
    double dx = 40;
    void* args[10] = {&dx};
    m.ExecuteMethod("OffsetX", args);
    m.ExecuteMethod("Hide", nullptr);
    Clear();
    EXPECT_EQ(m.UpdateFrame(30, 1, &fr), ZVD_FRAME_HIDDEN);
    // The old place and the new one are repainted; the hidden model draws neither.
    HRGN expected = CreateRectRgn(10, 10, 30, 30);
    HRGN moved = CreateRectRgn(50, 10, 70, 30);
    CombineRgn(expected, expected, moved, RGN_OR);
    // The regions are compared exactly. A bounding box would run from 10 to 70 and would not
    // notice if the gap between the two places were repainted too.
    EXPECT_TRUE(EqualRgn(repaint, expected));
    EXPECT_TRUE(m.draws.size() == 1u);
    DeleteObject(expected);
    DeleteObject(moved);
}

TEST_F(FrameTest, AModelNeverQueuedHasNothingForTheSecondPass)
{
    TestModel m;
    m.dc = ctrl.GetBackDC();
    Show(m, &ctrl);
    SetRectRgn(present, 0, 0, 100, 80);
    // The whole buffer is presented, yet the answer is 0: without an UpdateFrame that queued the
    // model there is no pending area to intersect.
    EXPECT_EQ(m.IntersectClip(&fr), 0);
    EXPECT_TRUE(m.draws.empty());
}

TEST_F(FrameTest, ASecondPassModelMovedAfterItsPassRepaintsBothPlacesAndIsDrawnAgain)
{
    TestModel m;
    m.extraFlags = ZVD_DRAW_NEEDS_BENEATH;
    m.dc = ctrl.GetBackDC();
    Show(m, &ctrl);
    ASSERT_EQ(m.UpdateFrame(0, 0, &fr), ZVD_FRAME_SECOND_PASS_VISIBLE);
    CombineRgn(present, present, repaint, RGN_OR);
    ASSERT_EQ(m.IntersectClip(&fr), 1);
    m.Render(0, 0, &fr);
    ASSERT_EQ(m.draws.size(), 1u);

    double dx = 40;
    void* args[10] = {&dx};
    m.ExecuteMethod("OffsetX", args);
    Clear();
    // The place drawn by Render counts as the old place just as one drawn in the first pass does,
    // so the move uncovers it, and the model is queued again at its new one.
    EXPECT_EQ(m.UpdateFrame(30, 1, &fr), ZVD_FRAME_SECOND_PASS_VISIBLE);
    HRGN expected = CreateRectRgn(10, 10, 30, 30);
    HRGN moved = CreateRectRgn(50, 10, 70, 30);
    CombineRgn(expected, expected, moved, RGN_OR);
    EXPECT_TRUE(EqualRgn(repaint, expected));
    DeleteObject(expected);
    DeleteObject(moved);
    CombineRgn(present, present, repaint, RGN_OR);
    ASSERT_EQ(m.IntersectClip(&fr), 1);
    m.Render(30, 1, &fr);
    ASSERT_EQ(m.draws.size(), 2u);
    // Right and bottom edges are exclusive: the model now spans 50 to 70, so x = 69 is its last
    // column.
    EXPECT_EQ(Pixel(69, 29), kRed);
    EXPECT_NE(Pixel(71, 29), kRed);
}

// ---------------------------------------------------------------------------------------
// Bounds, hits, cursors, shared bodies.

TEST_F(StateTest, BoundingRectangles)
{
    // At 45 degrees the 20 by 40 rectangle around (20, 40) reaches 21.2 each way, and truncating
    // the edges gives -1 to 41 and 18 to 61, or 42 by 43. Two pixels more per side make 46 by 47,
    // and with halves of 23 that starts at (-3, 17). An unrotated rectangle comes back as it is,
    // without the two pixels.
    struct Case {
        RECT rc;
        double rotate;
        RECT bounds;   // GetBoundingRect: grown by 2 and re-centred
        RECT rotated;  // GetRotatedBoundingRect at scale 1
    } cases[] = {
        {{10, 20, 30, 60}, 0.0, {10, 20, 30, 60}, {10, 20, 30, 60}},
        {{10, 20, 30, 60}, 90.0, {-2, 28, 42, 53}, {0, 29, 40, 50}},  // cos a is just above 0
        {{10, 20, 30, 60}, -90.0, {-2, 28, 42, 53}, {0, 29, 40, 50}},
        {{10, 20, 30, 60}, 45.0, {-3, 17, 43, 64}, {-1, 18, 41, 61}},
        {{10, 20, 30, 60}, 30.0, {0, 16, 41, 65}, {1, 17, 38, 62}},
        {{5, 5, 26, 16}, 180.0, {3, 3, 27, 17}, {5, 5, 25, 15}},
        {{-31, -11, 0, 10}, 90.0, {-27, -17, -3, 16}, {-25, -15, -5, 14}},
    };
    for (const Case& c : cases) {
        TestModel m(c.rc);
        m.m_pData->Rotate = c.rotate;
        m.Init(&ctrl);
        RECT out;
        EXPECT_EQ(m.GetBoundingRect(&out), &out);
        EXPECT_TRUE(Same(out, c.bounds)) << c.rotate << " " << Str(out);
        const RECT rotated = m.GetRotatedBoundingRect(&out);
        // The rectangle is both returned and written through the pointer, and a null pointer is
        // accepted when only the return value is wanted.
        EXPECT_TRUE(Same(rotated, c.rotated)) << c.rotate << " " << Str(rotated);
        EXPECT_TRUE(Same(out, c.rotated));
    }

    // Scale applies to the rotated box only; a missing scale loads as 0.
    TestModel scaled(RECT{10, 20, 30, 60});
    scaled.m_pData->ScaleX = 2.0;
    scaled.Init(&ctrl);
    // Scaling keeps the left top corner: a width of 20 becomes 40, from 10 to 50. A scale of 0
    // collapses the box onto that corner.
    EXPECT_TRUE(Same(scaled.GetRotatedBoundingRect(nullptr), RECT{10, 20, 50, 60}));
    scaled.m_pData->ScaleX = scaled.m_pData->ScaleY = 0.0;
    EXPECT_TRUE(Same(scaled.GetRotatedBoundingRect(nullptr), RECT{10, 20, 10, 20}));
    RECT out;
    EXPECT_EQ(GetApparatusBounds(&scaled, &out), &out);
    EXPECT_TRUE(Same(out, RECT{10, 20, 10, 20}));

    // Without a data object.
    CZVDPlayMObject bare;
    bare.m_rcCurrent = RECT{10, 20, 30, 60};
    // The nonzero angle takes the rotating branch, but with no data the extent comes out as 0,
    // leaving just the two pixels on each side of the centre (20, 40).
    bare.m_dAngle = 30.0;
    bare.GetBoundingRect(&out);
    EXPECT_TRUE(Same(out, RECT{18, 38, 22, 42}));
    EXPECT_TRUE(Same(bare.GetRotatedBoundingRect(nullptr), RECT{0, 0, 0, 0}));
    EXPECT_EQ(bare.GetGroupName(), 0);
}

TEST_F(StateTest, ClipRegionAndHitTestKeepToTheView)
{
    // Only the size of the view limits a model, not its position: object coordinates start at the
    // view's corner. The model from (90, 70) to (120, 100) is therefore cut at x = 100 and y = 80.
    ctrl.SetView(RECT{50, 50, 150, 130});  // 100 by 80 wherever it lies in the window
    TestModel m(RECT{90, 70, 120, 100});
    Show(m, &ctrl);
    HRGN rgn = m.GetClipRegion(0);
    EXPECT_TRUE(Same(Box(rgn), RECT{90, 70, 100, 80}));
    DeleteObject(rgn);
    EXPECT_TRUE(m.HitTest(95, 75));
    EXPECT_FALSE(m.HitTest(105, 75));  // in the rectangle, outside the view
    EXPECT_FALSE(m.HitTest(89, 75));
    m.ExecuteMethod("Hide", nullptr);
    EXPECT_FALSE(m.HitTest(95, 75));

    TestModel off(RECT{200, 200, 220, 220});
    off.Init(&ctrl);
    rgn = off.GetClipRegion(0);
    // Outside the view the answer is an empty region and not null, so the caller has a handle to
    // delete in this case too.
    ASSERT_NE(rgn, nullptr);
    EXPECT_TRUE(Rects(rgn).empty());
    DeleteObject(rgn);
}

TEST_F(StateTest, CursorPrefersTheClickCursor)
{
    PlayMCtrlLink().LoadModuleCursor = [](UINT id) { return reinterpret_cast<HCURSOR>(static_cast<UINT_PTR>(id)); };
    TestModel m;
    m.Init(&ctrl);
    EXPECT_EQ(m.GetCursor(), LoadCursor(nullptr, IDC_ARROW));
    m.m_nDragState = 2;
    EXPECT_EQ(m.GetCursor(), reinterpret_cast<HCURSOR>(209));
    // The drag state stays at 2 throughout, so 210 shows that any one of these event bits outranks
    // the drag cursor 209. The enter event has no such effect, and the drag cursor returns.
    for (int bit : {0, 1, 2, 3, 10}) {
        m.m_pData->SimpleEventDefinedMask = 1u << bit;
        EXPECT_EQ(m.GetCursor(), reinterpret_cast<HCURSOR>(210)) << bit;
    }
    m.m_pData->SimpleEventDefinedMask = 1u << ZVD_EVENT_OBJ_ENTER;
    EXPECT_EQ(m.GetCursor(), reinterpret_cast<HCURSOR>(209));
}

TEST_F(StateTest, InitAndTheSharedInitBodies)
{
    TestModel m(RECT{3, 4, 13, 24});
    m.m_pData->Rotate = 12.5;
    m.m_pData->AniPathObject = "path";
    m.m_pData->AniPathLoop = 0;
    m.m_pData->AniPathTime = 900;
    m.m_pData->StartPathAt = 1;
    m.m_pData->StayTime = 40;
    EXPECT_EQ(m.Init(&ctrl), 1);
    EXPECT_EQ(m.m_pCtrl, &ctrl);
    EXPECT_EQ(m.m_dAngle, 12.5);
    // The 0 is replaced in the data object as well, so code that reads the data after Init no
    // longer finds the value that was loaded.
    EXPECT_EQ(m.m_pData->AniPathLoop, static_cast<int>(ZVD_UNLIMITED));  // also in the data
    EXPECT_EQ(m.m_nAniPathLoop, static_cast<int>(ZVD_UNLIMITED));
    EXPECT_EQ(m.m_nAniPathTime, 900u);
    EXPECT_EQ(m.m_strPathObject, CString("path"));
    EXPECT_EQ(m.m_ptInitial.x, 3);
    EXPECT_EQ(m.m_ptPosition.y, 4);
    EXPECT_TRUE(Same(m.m_rcCurrent, RECT{3, 4, 13, 24}));
    EXPECT_EQ(m.m_dwStayTime, 0u);  // the times come with Reset
    EXPECT_FALSE(m.m_bVisible);

    // The angle and state are spoiled first to show that the shared body loads both afresh from
    // the data. Unlike Reset, these init bodies also turn a loading model back to waiting.
    m.m_nEffectState = ZVD_EFFECT_GONE;
    m.m_dAngle = 0.0;
    EXPECT_EQ(InitApparatusModel(&m, &ctrl), 1);
    EXPECT_EQ(m.m_nEffectState, ZVD_EFFECT_WAITING);
    EXPECT_EQ(m.m_dAngle, 12.5);
    m.m_nEffectState = ZVD_EFFECT_LOADING;
    EXPECT_EQ(InitStaticModel(&m, &ctrl), 1);
    EXPECT_EQ(m.m_nEffectState, ZVD_EFFECT_WAITING);
}

TEST_F(StateTest, MaterialPathsAreResolved)
{
    TestModel m;
    m.Init(&ctrl);
    CStringArray paths;
    m.GetMaterialPaths(paths);
    EXPECT_EQ(paths.GetSize(), 0);
    // Each name gets the works folder put in front and is otherwise left alone, including the
    // backslash inside the second one. With no materials the list stays empty.
    m.m_pData->MaterialSource.Add(CString("a.png"));
    m.m_pData->MaterialSource.Add(CString("b\\c.wav"));
    m.GetMaterialPaths(paths);
    ASSERT_EQ(paths.GetSize(), 2);
    EXPECT_EQ(paths[0], CString("/works/a.png"));
    EXPECT_EQ(paths[1], CString("/works/b\\c.wav"));
}

}  // namespace test_player_playmobject_state
