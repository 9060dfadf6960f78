// The converter's window under a real X server (Xvfb), moved and clicked by pointer events
// the server itself makes (XTest): the flat buttons take their hover look when the pointer
// comes over them and lose it when it leaves; a running job paints its progress on the
// screen and the stop button is answered while the job still runs.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QPoint>
#include <QWidget>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

#include "converter/ZvdConvertDlg.h"
#include "converter/resource.h"
#include "converter_fixture.h"
#include "old_work_builder.h"
#include "platform/ui/application.h"
#include "platform/ui/button.h"
#include "platform/ui/clockdriver.h"
#include "platform/ui/dialog.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/widget.h"
#include "platform/win/clock.h"
#include "x_server.h"

namespace test_converter_x11 {

// Xvfb on a free display for the whole program; the window system of Qt is that server.
class XServer : public ::testing::Environment {
public:
    void SetUp() override
    {
        const std::string display = xserver::Start();
        ASSERT_FALSE(display.empty()) << "Xvfb did not start";
        setenv("DISPLAY", display.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        app_ = new zvui::Application();
        ASSERT_FALSE(zvui::IsHeadless());
    }
    void TearDown() override
    {
        delete app_;
        xserver::Stop();
    }

private:
    zvui::Application* app_ = nullptr;
};
::testing::Environment* const g_x = ::testing::AddGlobalTestEnvironment(new XServer);

// Handles the window's messages (Qt's events first) until done() holds; the X server
// answers in its own time, so this gives up only after about ten seconds.
bool PumpUntil(const std::function<bool()>& done)
{
    for (int i = 0; i < 2000; ++i) {
        zvui::PumpMessages();
        if (done()) return true;
        usleep(5000);
    }
    return false;
}

// Where a control's point lies on the screen, as the X server has the window.
QPoint OnScreen(HWND hwnd, int x, int y) { return zvui::GetWindowWidget(hwnd)->mapToGlobal(QPoint(x, y)); }

QPoint CentreOf(HWND hwnd)
{
    const QWidget* w = zvui::GetWindowWidget(hwnd);
    return w->mapToGlobal(w->rect().center());
}

void MovePointer(QPoint at) { xserver::MovePointer(at.x(), at.y()); }

void ClickAt(QPoint at) { xserver::Click(at.x(), at.y()); }

// A pixel of the screen as the X server shows it.
COLORREF ScreenPixel(QPoint at)
{
    const uint32_t p = xserver::Pixel(at.x(), at.y());
    return p == 0xFFFFFFFFu ? CLR_INVALID : RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

// Waits until the screen shows the colour at the point (the server's picture of the icons
// may differ from their pixels by a few steps).
bool ShowsColour(QPoint at, COLORREF colour)
{
    auto near = [](int a, int b) { return a - b <= 8 && b - a <= 8; };
    return PumpUntil([&] {
        const COLORREF c = ScreenPixel(at);
        return c != CLR_INVALID && near(GetRValue(c), GetRValue(colour)) && near(GetGValue(c), GetGValue(colour)) &&
               near(GetBValue(c), GetBValue(colour));
    });
}

CString ItemText(HWND dialog, int id)
{
    CString text;
    CWnd::FromHandle(dialog)->GetDlgItemText(id, text);
    return text;
}

// Runs the dialog modally with the step once it is on the screen, then leaves it.
void RunDialog(const std::function<void(conv::CZvdConvertDlg&)>& step)
{
    zvui::SetModalDialogHook([&](HWND hwnd) {
        auto* dlg = dynamic_cast<conv::CZvdConvertDlg*>(CWnd::FromHandlePermanent(hwnd));
        if (!dlg) return;
        QWidget* w = zvui::GetWindowWidget(hwnd);
        ASSERT_TRUE(PumpUntil([&] { return w->isVisible() && !w->visibleRegion().isEmpty(); }));
        step(*dlg);
        SendMessage(GetDlgItem(hwnd, IDCANCEL), BM_CLICK, 0, 0);
    });
    conv::CZvdConvertDlg dlg;
    dlg.DoModal();
    zvui::SetModalDialogHook(nullptr);
}

// Icon pictures of the resources: the browse icon's folder is yellow at rest and blue
// under the mouse. The start button's flat border is the 3-D light colour when hovered.
const COLORREF kFolderAtRest = RGB(255, 220, 90);
const COLORREF kFolderHot = RGB(20, 70, 170);
const COLORREF kFace = RGB(212, 208, 200);
const COLORREF kLight = RGB(255, 255, 255);

class X11Test : public ConverterTest {
protected:
    void TearDown() override
    {
        zvui::SetMessageBoxHandler(nullptr);
        ConverterTest::TearDown();
    }
};

TEST_F(X11Test, FlatButtonsShowTheirHoverLookUnderThePointer)
{
    RunDialog([&](conv::CZvdConvertDlg& dlg) {
        HWND browse = dlg.m_btnBrowseOld.m_hWnd, start = dlg.m_btnConvert.m_hWnd;
        // The browse icon is centred: its folder fills the point 5, 6 right of and below
        // the icon's top left corner.
        CRect r;
        ::GetClientRect(browse, &r);
        const QPoint folder = OnScreen(browse, (r.Width() - 16) / 2 + 5, (r.Height() - 16) / 2 + 6);
        const QPoint border = OnScreen(start, 0, 0);
        const QPoint away = OnScreen(dlg.m_hWnd, 5, 5);
        ASSERT_TRUE(ShowsColour(folder, kFolderAtRest)) << std::hex << ScreenPixel(folder) << " at " << std::dec
                                                        << folder.x() << "," << folder.y() << " client " << r.Width()
                                                        << "x" << r.Height();
        ASSERT_TRUE(ShowsColour(border, kFace));

        MovePointer(CentreOf(browse));
        EXPECT_TRUE(PumpUntil([&] { return dlg.m_btnBrowseOld.IsHovering(); }));
        // From one button straight onto the next: the first lies flat again.
        MovePointer(CentreOf(start));
        EXPECT_TRUE(PumpUntil([&] { return dlg.m_btnConvert.IsHovering(); }));
        EXPECT_TRUE(ShowsColour(border, kLight)) << std::hex << ScreenPixel(border);
        EXPECT_TRUE(PumpUntil([&] { return !dlg.m_btnBrowseOld.IsHovering(); }));
        EXPECT_TRUE(ShowsColour(folder, kFolderAtRest));

        MovePointer(away);
        EXPECT_TRUE(PumpUntil([&] { return !dlg.m_btnConvert.IsHovering(); }));
        EXPECT_TRUE(ShowsColour(border, kFace));
    });
}

// Holds the job's worker inside its message box until released.
class HeldBox {
public:
    void Hold()
    {
        std::unique_lock<std::mutex> lock(m_);
        held_ = true;
        cv_.wait(lock, [&] { return released_; });
        held_ = false;
    }
    bool held()
    {
        std::lock_guard<std::mutex> lock(m_);
        return held_;
    }
    void Release()
    {
        std::lock_guard<std::mutex> lock(m_);
        released_ = true;
        cv_.notify_all();
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool held_ = false;
    bool released_ = false;
};

TEST_F(X11Test, RunningJobPaintsItsProgressAndAnswersStop)
{
    zvclock::ManualClock clock;
    zvclock::SetClock(&clock);
    // A work of several pages whose new name is a folder: the job converts every page,
    // then its save fails and its worker stays in the failure's box until released.
    oldwork::Work w;
    for (int p = 0; p < 4; ++p) {
        oldwork::Page page;
        page.name = "页面" + std::to_string(p + 1);
        for (int o = 0; o < 5; ++o) {
            oldwork::Object obj;
            obj.name = "对象" + std::to_string(o + 1);
            page.objects.push_back(obj);
        }
        w.pages.push_back(page);
    }
    oldwork::WriteWork(Disk(u8"长课件.zvn"), w);
    ASSERT_EQ(mkdir(Disk(u8"长课件_new.XZV").c_str(), 0777), 0);

    HeldBox worker;
    std::atomic<bool> askedWhileRunning{false}, asked{false};
    zvui::SetMessageBoxHandler([&](const zvui::MessageBoxRecord& box) {
        if (box.text.rfind("保存作品失败", 0) == 0) {
            worker.Hold();
            return IDOK;
        }
        if (box.text == "程序正在转换，是否真的停止?") {
            askedWhileRunning = worker.held();
            asked = true;
            worker.Release();  // the user's answer lets the job go on to its end
            return IDYES;
        }
        return 0;
    });

    RunDialog([&](conv::CZvdConvertDlg& dlg) {
        SetDlgItemText(dlg.m_hWnd, IDC_OLD_PATH, Gbk(u8"长课件.zvn"));
        ClickAt(CentreOf(dlg.m_btnConvert.m_hWnd));
        ASSERT_TRUE(PumpUntil([&] { return dlg.m_bRunning == TRUE; }));
        ASSERT_TRUE(PumpUntil([&] { return worker.held(); }));
        EXPECT_EQ(ItemText(dlg.m_hWnd, IDOK), CString("停止"));

        // The job's messages are all there; the bar climbs one step per tick on the
        // screen while the job runs.
        HWND bar = dlg.m_progress.m_hWnd;
        CRect r;
        ::GetClientRect(bar, &r);
        const QPoint quarter = OnScreen(bar, r.Width() / 4, r.Height() / 2);
        const QPoint threeQuarters = OnScreen(bar, r.Width() * 3 / 4, r.Height() / 2);
        ASSERT_TRUE(PumpUntil([&] {
            zvui::AdvanceClock(20);
            return dlg.m_progress.GetPos() >= 50;
        }));
        EXPECT_LT(dlg.m_progress.GetPos(), 75);
        EXPECT_TRUE(PumpUntil([&] {
            const COLORREF c = ScreenPixel(quarter);
            return GetRValue(c) > 150 && GetGValue(c) > 150 && GetBValue(c) < 60;  // the ramp's yellow end
        }));
        EXPECT_TRUE(ShowsColour(threeQuarters, RGB(230, 230, 250)));  // not reached yet
        EXPECT_TRUE(worker.held());

        // Stop, clicked while the worker is still in its job, is asked at once.
        ClickAt(CentreOf(dlg.m_btnConvert.m_hWnd));
        ASSERT_TRUE(PumpUntil([&] { return asked.load(); }));
        EXPECT_TRUE(askedWhileRunning);
        EXPECT_TRUE(PumpUntil([&] { return dlg.m_hThread == nullptr && !dlg.m_bRunning; }));
        EXPECT_EQ(ItemText(dlg.m_hWnd, IDOK), CString("转换"));
        EXPECT_EQ(dlg.m_progress.GetPos(), 0);
    });
    zvclock::SetClock(nullptr);
}

}  // namespace test_converter_x11
