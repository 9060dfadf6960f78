// A player control made for tests: the seams of the frame loop (queue drain, page frame,
// opening a work) record what happens, and a driver moves the manual clock frame by frame,
// serving the present thread's requests in a fixed order.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gdi/font.h"
#include "platform/ui/application.h"
#include "platform/ui/clockdriver.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/mmtimer.h"
#include "platform/ui/paint.h"
#include "platform/ui/queue.h"
#include "platform/win/clock.h"
#include "platform/win/event.h"
#include "player/ZVOCXPlayer.h"
#include "player/ZVOCXPlayerCtrl.h"

namespace playertest {

inline zvui::Application& App()
{
    static zvui::Application* app = [] {
        gdi::PrepareFontMap();
        return new zvui::Application;
    }();
    return *app;
}

class TestPlayerCtrl : public CZVOCXPlayerCtrl {
public:
    // Counters of the seams.
    int opened = 0;
    int drains = 0;
    int composed = 0;
    int sceneCommands = 0;
    int depth = 0;
    int maxDepth = 0;
    std::atomic<int> presents{0};  // present requests handled
    bool page = false;
    // Runs inside the queue drain / the page frame when set.
    std::function<void()> onDrain;
    std::function<void(tagFrameRegions&)> onCompose;

    // Windows of 200 by 100 unless given.
    bool Create(RECT rc = RECT{0, 0, 200, 100}) { return SUCCEEDED(DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, nullptr, 0, nullptr, &rc)); }

    // A work of that screen size is playing with a page (what loading a work sets up).
    void PlayPage(int workWidth, int workHeight)
    {
        m_rcView = ComputeViewRect(m_rcWindow, workWidth, workHeight);
        CreateBackBuffer();
        m_nPlayState = PLAYSTATE_PLAYING;
        page = true;
    }

    // The multimedia timer stops; the test wakes the present thread itself.
    void StopMultimediaTimer()
    {
        if (m_nMMTimerID) timeKillEvent(m_nMMTimerID);
        m_nMMTimerID = 0;
    }
    void WakePresentThread() { SetEvent(m_pPresentParam->hTickEvent); }

    int Mode() const { return m_nMode; }
    int PlayState() const { return m_nPlayState; }
    void SetPlayState(int state) { m_nPlayState = state; }
    const CString& PlayModeText() const { return m_strPlayMode; }
    const CString& Src() const { return m_strSRC; }
    void SetSrcQuietly(const char* src) { m_strSRC = src; }
    UINT_PTR TimerId() const { return m_nTimerID; }
    MMRESULT MultimediaTimerId() const { return m_nMMTimerID; }
    HANDLE PresentThread() const { return m_hPresentThread; }
    lua_State* Lua() const { return m_pLuaState; }
    tagFrameRegions& Frame() { return m_frameRegions; }
    const RECT& View() const { return m_rcView; }
    using CZVOCXPlayerCtrl::ReadStatusText;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        LRESULT r = CZVOCXPlayerCtrl::WindowProc(message, wParam, lParam);
        if (message == WM_PRESENTFRAME) ++presents;
        return r;
    }
    void OpenWork() override
    {
        ++opened;
        CZVOCXPlayerCtrl::OpenWork();
    }
    void DrainCommandQueue() override
    {
        ++drains;
        Enter();
        if (onDrain) onDrain();
        Leave();
    }
    BOOL HasCurrentPage() const override { return page; }
    void UpdatePageFrame() override
    {
        ++composed;
        Enter();
        if (onCompose) onCompose(m_frameRegions);
        Leave();
    }
    void RunPageSceneCommands() override { ++sceneCommands; }

private:
    void Enter()
    {
        ++depth;
        if (depth > maxDepth) maxDepth = depth;
    }
    void Leave() { --depth; }
};

// Waits in real time (bounded) until another thread has sent this thread a message, and
// serves it without taking any other message.
inline bool ServeSentMessage(int timeoutMs = 10000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!(GetQueueStatus(QS_SENDMESSAGE) & QS_SENDMESSAGE)) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    MSG msg;
    PeekMessage(&msg, reinterpret_cast<HWND>(static_cast<intptr_t>(-1)), WM_APP + 0x3FFF, WM_APP + 0x3FFF,
                PM_NOREMOVE);
    return true;
}

// True when a sent message waits for this thread (within a bounded real wait).
inline bool SendIsWaiting(int timeoutMs = 10000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!(GetQueueStatus(QS_SENDMESSAGE) & QS_SENDMESSAGE)) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return true;
}

// Base of the control tests: the Qt application, a manual clock installed before any
// control is created, and one frame step: once what the controls fetched has arrived and
// been handed over, the clock moves 30 ms, the multimedia timers wake the present threads,
// their requests are served (each shows the frame composed in the interval before), then
// the frame ticks run.
class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        clock_ = std::make_unique<zvclock::ScopedManualClock>(1000);
        zvui::TakeMessageBoxLog();
    }

    void TearDown() override
    {
        for (TestPlayerCtrl* c : controls_) {
            c->Close(OLECLOSE_NOSAVE);
            c->Release();
        }
        controls_.clear();
        zvui::PumpMessages();
        clock_.reset();
    }

    TestPlayerCtrl* NewControl()
    {
        auto* c = new TestPlayerCtrl;
        controls_.push_back(c);
        return c;
    }

    // Closes and releases one of the test's controls now.
    void DestroyControl(TestPlayerCtrl* c)
    {
        for (auto it = controls_.begin(); it != controls_.end(); ++it) {
            if (*it == c) {
                controls_.erase(it);
                break;
            }
        }
        c->Close(OLECLOSE_NOSAVE);
        c->Release();
    }

    // One frame step; the present request of every control with a running multimedia
    // timer is served before the frame ticks.
    void Step()
    {
        std::string late;
        ASSERT_TRUE(zvui::StepManualClock(clock_->clock(), 30, zvui::kDefaultLoadTimeoutMs, &late))
            << "did not arrive: " << late;
        std::vector<std::pair<TestPlayerCtrl*, int>> waiting;
        for (TestPlayerCtrl* c : controls_)
            if (c->MultimediaTimerId()) waiting.emplace_back(c, c->presents.load());
        zvui::detail::RunDueMultimediaTimers();
        for (auto& w : waiting)
            while (w.first->presents.load() == w.second) ASSERT_TRUE(ServeSentMessage()) << "a present thread did not ask";
        zvui::PumpMessages();
    }

    void Steps(int n)
    {
        for (int i = 0; i < n; ++i) Step();
    }

    static uint32_t Pixel(HWND hwnd, int x, int y)
    {
        auto surface = zvui::GetWindowSurface(hwnd);
        return surface ? surface->Line(y)[x] : 0;
    }

    std::unique_ptr<zvclock::ScopedManualClock> clock_;
    std::vector<TestPlayerCtrl*> controls_;
};

}  // namespace playertest
