// Works played by a real control on the manual clock: work files written to a temporary
// folder, the control's navigation state in view, frames stepped one by one with the
// present thread's requests served, and pixels of the composed frames.
#pragma once

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "docmodel/MaterialMoniker.h"
#include "platform/gdi/font.h"
#include "platform/text/codepage.h"
#include "platform/ui/application.h"
#include "platform/ui/clockdriver.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/mmtimer.h"
#include "platform/ui/paint.h"
#include "platform/ui/queue.h"
#include "platform/win/clock.h"
#include "player/ZVDPlaySceneDoc.h"
#include "player/ZVOCXPlayerCtrl.h"

namespace pagestest {

// The sample work as the build makes it, in a Chinese folder: the disk's UTF-8 path, and
// the GBK path the system names it by.
inline std::string SampleWorkUtf8()
{
    const char* bin = std::getenv("ZV_BINARY_DIR");
    return std::string(bin ? bin : ".") + u8"/samples/示例作品/演示.xzv";
}
inline std::string SampleWork() { return text::Utf8ToGbk(SampleWorkUtf8()); }

inline zvui::Application& App()
{
    static zvui::Application* app = [] {
        gdi::PrepareFontMap();
        return new zvui::Application;
    }();
    return *app;
}

// A control whose navigation state the tests read.
class PagesCtrl : public CZVOCXPlayerCtrl {
public:
    std::atomic<int> presents{0};

    bool Create(RECT rc = RECT{0, 0, 800, 600})
    {
        return SUCCEEDED(DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, nullptr, 0, nullptr, &rc));
    }

    // A view and back buffer of a work of that screen size, without a work file.
    void PrepareView(int workWidth, int workHeight)
    {
        m_projectInfo.ScreenWidth = static_cast<UINT>(workWidth);
        m_projectInfo.ScreenHeight = static_cast<UINT>(workHeight);
        m_rcView = ComputeViewRect(m_rcWindow, workWidth, workHeight);
        CreateBackBuffer();
    }
    void SetWorkDirectoryText(const char* dir) { m_strWorkDir = dir; }
    void SetSrcQuietly(const char* src) { m_strSRC = src; }

    int PlayState() const { return m_nPlayState; }
    const CString& Message() const { return m_strMessage; }
    const CString& WorkDir() const { return m_strWorkDir; }
    const CString& CurSceneName() const { return m_strCurSceneName; }
    int HistoryIndex() const { return m_nHistoryIndex; }
    int HistoryLimit() const { return m_nHistoryLimit; }
    const CStringArray& History() const { return m_history; }
    const CStringList& SceneNames() const { return m_sceneNames; }
    INT_PTR QueuedCommands() const { return m_cmdQueue.GetSize(); }
    const _tagCMD& QueuedCommand(INT_PTR i) const { return m_cmdQueue[i]; }
    INT_PTR DocumentsListed() const { return m_sceneDocList.GetCount(); }
    CString CurrentPage() const { return m_pCurSceneDoc ? m_pCurSceneDoc->GetSceneName() : CString("<none>"); }
    const CProjectInfo& Project() const { return m_projectInfo; }
    tagFrameRegions& Frame() { return m_frameRegions; }
    const RECT& View() const { return m_rcView; }
    lua_State* Lua() const { return m_pLuaState; }
    HRGN PendingRegion() const { return m_hPendingRgn; }
    MMRESULT MultimediaTimerId() const { return m_nMMTimerID; }
    const CString& StartPageRequest() const { return m_strStartPage; }

    void Drain() { DrainCommandQueue(); }
    using CZVOCXPlayerCtrl::OnNextPage;
    using CZVOCXPlayerCtrl::OnPageList;
    using CZVOCXPlayerCtrl::OnPrevPage;
    using CZVOCXPlayerCtrl::OnUpdateNextPage;
    using CZVOCXPlayerCtrl::OnUpdatePrevPage;

    // The global of the control's Lua state as text ("" when it is not a string or number).
    std::string LuaGlobal(const char* name)
    {
        if (!m_pLuaState) return "";
        lua_getglobal(m_pLuaState, name);
        const char* s = lua_isstring(m_pLuaState, -1) ? lua_tostring(m_pLuaState, -1) : nullptr;
        std::string value = s ? s : "";
        lua_pop(m_pLuaState, 1);
        return value;
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        LRESULT r = CZVOCXPlayerCtrl::WindowProc(message, wParam, lParam);
        if (message == WM_PRESENTFRAME) ++presents;
        return r;
    }
};

// Real-time bounded wait for the present thread's request, served without other messages.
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

// Serves the message loop until done() holds (at most 10 s of real time).
inline bool PumpUntil(const std::function<bool()>& done, int seconds = 10)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
        zvui::PumpMessages();
        if (done()) return true;
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Temporary folder of work files, removed at the end.
class TempFolder {
public:
    TempFolder()
    {
        char dir[] = "/tmp/zvpagesXXXXXX";
        if (mkdtemp(dir)) path_ = dir;
    }
    ~TempFolder()
    {
        if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
    }
    const std::string& Path() const { return path_; }
    // Writes a work (GBK text, as the tests' literals are) and answers the file's path.
    std::string WriteWork(const std::string& name, const std::string& gbk) const { return WriteBytes(name, gbk); }
    std::string WriteBytes(const std::string& name, const std::string& bytes) const
    {
        const std::string path = path_ + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

private:
    std::string path_;
};

// A work of pages named in order, each page's header given as SceneInfo children.
struct PageSpec {
    std::string name;
    std::string sceneInfo;  // children of "SceneInfo" besides "SceneName"
    std::string objects;    // "ZaventaObj" elements
};
inline std::string WorkXml(const std::vector<PageSpec>& pages, const std::string& startPage = "",
                           const std::string& projectAttributes = "")
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<ZaventaProject><ProjectInfo" +
                      projectAttributes + ">";
    if (!startPage.empty()) xml += "<StartScene>" + startPage + "</StartScene>";
    xml += "<SceneTreeNodeList>";
    for (const PageSpec& p : pages) xml += "<SceneTreeNode Level=\"0\" SceneName=\"" + p.name + "\"/>";
    xml += "</SceneTreeNodeList></ProjectInfo>";
    for (const PageSpec& p : pages)
        xml += "<ZaventaScene name=\"" + p.name + "\"><SceneInfo><SceneName>" + p.name + "</SceneName>" +
               p.sceneInfo + "</SceneInfo>" + p.objects + "</ZaventaScene>";
    return xml + "</ZaventaProject>\n";
}

// A solid colour page background (fill style 5), RGB.
inline std::string SolidBackground(int r, int g, int b)
{
    return "<BkColor1 Red=\"" + std::to_string(r) + "\" Green=\"" + std::to_string(g) + "\" Blue=\"" +
           std::to_string(b) + "\" Alpha=\"0\"/><ColorFillStyle>5</ColorFillStyle>";
}

// Base of the tests that play works: the Qt application, the manual clock, the controls
// made by the test, and the frame step.
class PagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        clock_ = std::make_unique<zvclock::ScopedManualClock>(1000);
        zvui::TakeMessageBoxLog();
    }

    void TearDown() override
    {
        for (PagesCtrl* c : controls_) {
            c->Close(OLECLOSE_NOSAVE);
            c->Release();
        }
        controls_.clear();
        zvui::PumpMessages();
        // The libraries the works opened stay open for the module's life; a test ends it.
        CloseMaterialLibraries(GetMaterialLibraryList());
        clock_.reset();
    }

    PagesCtrl* NewControl(RECT rc = RECT{0, 0, 800, 600})
    {
        auto* c = new PagesCtrl;
        controls_.push_back(c);
        EXPECT_TRUE(c->Create(rc));
        return c;
    }

    // Opens the work file and waits until its download has been handled (a work of tens
    // of megabytes may take longer than the usual seconds on a busy machine).
    void Open(PagesCtrl* c, const std::string& path, int seconds = 10)
    {
        c->SetSRC(path.c_str());
        ASSERT_TRUE(PumpUntil([&] { return c->PlayState() != PLAYSTATE_NOTPLAYING || c->QueuedCommands() > 0; },
                              seconds))
            << "the work did not load: " << path;
    }

    // One frame: once what the controls fetched has arrived and been handed over, the
    // clock moves 30 ms, the present threads' requests are served (each shows the frame
    // composed before), then the frame ticks run.
    // Without waiting for loads, the clock moves on while what was fetched is on its way,
    // as it does for a user.
    void Step(bool waitForLoads = true)
    {
        std::string late;
        if (waitForLoads)
            ASSERT_TRUE(zvui::StepManualClock(clock_->clock(), 30, zvui::kDefaultLoadTimeoutMs, &late))
                << "did not arrive: " << late;
        else
            clock_->clock().Advance(30);
        std::vector<std::pair<PagesCtrl*, int>> waiting;
        for (PagesCtrl* c : controls_)
            if (c->MultimediaTimerId()) waiting.emplace_back(c, c->presents.load());
        zvui::detail::RunDueMultimediaTimers();
        for (auto& w : waiting)
            while (w.first->presents.load() == w.second) ASSERT_TRUE(ServeSentMessage()) << "no present request";
        zvui::PumpMessages();
    }

    void Steps(int n)
    {
        for (int i = 0; i < n; ++i) Step();
    }

    // Pixel (x, y) of the last composed frame, 0x00RRGGBB.
    static uint32_t BackPixel(PagesCtrl* c, int x, int y)
    {
        PLDIBSection* back = c->Frame().backBuffer;
        return back ? back->GetPixel(x, y) & 0xFFFFFFu : 0xDEADu;
    }

    std::unique_ptr<zvclock::ScopedManualClock> clock_;
    std::vector<PagesCtrl*> controls_;
};

// Colours within a tolerance on each channel.
inline bool Near(uint32_t a, uint32_t b, int tolerance = 6)
{
    for (int shift = 0; shift < 24; shift += 8) {
        int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (d < -tolerance || d > tolerance) return false;
    }
    return true;
}

}  // namespace pagestest
