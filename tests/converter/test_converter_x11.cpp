// The converter's window under a real X server (Xvfb), moved and clicked by pointer events
// the server itself makes (XTest): the flat buttons take their hover look when the pointer
// comes over them and lose it when it leaves; a long job paints its progress on the screen
// and the stop button is asked while the job still runs; the job's own message box shows
// over the dialog and holds the job until it is closed.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPoint>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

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
#include "platform/win/wait.h"
#include "x_server.h"

// After the project's headers: the file-control macros (LOCK_WRITE) would rename constants of theirs.
#include <fcntl.h>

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

// The job's report as a pipe that the test drains: once the pipe is full, the job waits
// in the middle of its pages until the test lets it go on.
class ReportPipe {
public:
    explicit ReportPipe(const std::string& path) : path_(path)
    {
        ok_ = mkfifo(path.c_str(), 0666) == 0;
        // Open for reading first, so that the job's opening for writing does not wait.
        fd_ = ok_ ? open(path.c_str(), O_RDONLY | O_NONBLOCK) : -1;
        ok_ = fd_ >= 0;
    }
    ~ReportPipe()
    {
        if (drain_.joinable()) drain_.join();
        if (fd_ >= 0) close(fd_);
    }
    bool ok() const { return ok_; }
    // Whether the job filled the pipe and waits to write more.
    bool Full() const
    {
        int waiting = 0;
        return ioctl(fd_, FIONREAD, &waiting) == 0 && waiting >= fcntl(fd_, F_GETPIPE_SZ);
    }
    // From now on the job writes freely; a plain file takes the pipe's name, so that whoever
    // opens the report afterwards reads a file.
    void LetGo()
    {
        const std::string plain = path_ + ".plain";
        std::ofstream(plain.c_str()).put('\n');
        rename(plain.c_str(), path_.c_str());
        drain_ = std::thread([fd = fd_] {
            char buf[4096];
            for (;;) {
                const ssize_t n = read(fd, buf, sizeof buf);
                if (n == 0) break;
                if (n < 0 && errno != EAGAIN && errno != EINTR) break;
                if (n < 0) {
                    pollfd p{fd, POLLIN, 0};
                    poll(&p, 1, -1);
                }
            }
        });
    }

private:
    std::string path_;
    bool ok_ = false;
    int fd_ = -1;
    std::thread drain_;
};

// An old work of many pages of a few objects each.
oldwork::Work LongWork(int pages)
{
    oldwork::Work w;
    for (int p = 1; p <= pages; ++p) {
        oldwork::Page page;
        page.name = "页面" + std::to_string(p);
        for (int o = 1; o <= 4; ++o) {
            oldwork::Object obj;
            obj.name = "对象" + std::to_string(o);
            obj.script = "n = n + 1";
            obj.simpleEventMap = 1;
            page.objects.push_back(obj);
        }
        w.pages.push_back(page);
    }
    return w;
}

// The message box Qt's thread shows now, with its text (UTF-8).
QMessageBox* ShownBox()
{
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    return box && box->isVisible() && !box->visibleRegion().isEmpty() ? box : nullptr;
}

std::string BoxText(QMessageBox* box) { return box ? box->text().toStdString() : std::string(); }

// Runs step once a box is on the screen, from inside the box's own loop (the code that
// shows a box returns only when it is closed).
void WhenBoxShows(std::function<void(QMessageBox*)> step)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, step] {
        QMessageBox* box = ShownBox();
        if (!box) return;
        timer->stop();
        timer->deleteLater();
        step(box);
    });
    timer->start();
}

// Whether the box lies over the dialog on the screen.
bool Covers(QMessageBox* box, HWND dialog)
{
    const QWidget* w = zvui::GetWindowWidget(dialog);
    const QRect dialogRect(w->mapToGlobal(QPoint(0, 0)), w->size());
    const QRect boxRect(box->mapToGlobal(QPoint(0, 0)), box->size());
    return dialogRect.contains(boxRect.center());
}

QPoint ButtonCentre(QMessageBox* box, QMessageBox::StandardButton which)
{
    QAbstractButton* b = box->button(which);
    return b ? b->mapToGlobal(b->rect().center()) : QPoint(-1, -1);
}

double SecondsSince(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// A job of 2,500 pages floods the window with one progress message per object: the bar
// still climbs on the screen while the job runs, and a click on "停止" is asked at once,
// while the job is in the middle of its pages.
TEST_F(X11Test, ALongJobShowsItsProgressAndAsksStopWhileItRuns)
{
    const int kPages = 2500;
    oldwork::WriteWork(Disk(u8"长课件.zvn"), LongWork(kPages));
    ReportPipe report(Disk(u8"长课件_new_report.log"));
    ASSERT_TRUE(report.ok());

    RunDialog([&](conv::CZvdConvertDlg& dlg) {
        SetDlgItemText(dlg.m_hWnd, IDC_OLD_PATH, Gbk(u8"长课件.zvn"));
        HWND bar = dlg.m_progress.m_hWnd;
        CRect r;
        ::GetClientRect(bar, &r);
        const QPoint early = OnScreen(bar, r.Width() / 20, r.Height() / 2);
        const QPoint late = OnScreen(bar, r.Width() * 3 / 4, r.Height() / 2);

        const auto started = std::chrono::steady_clock::now();
        ClickAt(CentreOf(dlg.m_btnConvert.m_hWnd));
        ASSERT_TRUE(PumpUntil([&] { return dlg.m_hThread != nullptr; }));
        // The bar takes one step after another while the job goes on.
        std::vector<int> steps;
        ASSERT_TRUE(PumpUntil([&] {
            const int pos = dlg.m_progress.GetPos();
            if (steps.empty() || steps.back() != pos) steps.push_back(pos);
            return steps.size() >= 4;
        }));
        const double firstSteps = SecondsSince(started);
        EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end()));
        // The job has filled its report and waits in the middle of its pages: the bar shows
        // how far it came, in the ramp's colour at its start and the background further on.
        ASSERT_TRUE(PumpUntil([&] { return report.Full(); }));
        EXPECT_TRUE(PumpUntil([&] {
            const COLORREF c = ScreenPixel(early);
            return GetRValue(c) > 200 && GetGValue(c) > 200 && GetBValue(c) < 60;
        })) << std::hex << ScreenPixel(early);
        EXPECT_TRUE(ShowsColour(late, RGB(230, 230, 250)));
        EXPECT_NE(ItemText(dlg.m_hWnd, IDC_STATUS).Find("页面"), -1);

        // Stop: the question is on the screen, over the dialog, while the job still waits
        // in its pages.
        bool asked = false;
        const auto clicked = std::chrono::steady_clock::now();
        WhenBoxShows([&](QMessageBox* box) {
            asked = true;
            RecordProperty("seconds_to_first_steps", std::to_string(firstSteps));
            RecordProperty("seconds_from_stop_click_to_question", std::to_string(SecondsSince(clicked)));
            EXPECT_EQ(BoxText(box), u8"程序正在转换，是否真的停止?");
            EXPECT_TRUE(Covers(box, dlg.m_hWnd));
            EXPECT_EQ(WaitForSingleObject(dlg.m_hThread, 0), static_cast<DWORD>(WAIT_TIMEOUT));
            EXPECT_TRUE(report.Full());
            report.LetGo();
            ClickAt(ButtonCentre(box, QMessageBox::Yes));
        });
        ClickAt(CentreOf(dlg.m_btnConvert.m_hWnd));
        ASSERT_TRUE(PumpUntil([&] { return asked && dlg.m_hThread == nullptr && !dlg.m_bRunning; }));
        EXPECT_EQ(ItemText(dlg.m_hWnd, IDOK), CString("转换"));
        EXPECT_EQ(dlg.m_progress.GetPos(), 0);
        ASSERT_TRUE(PumpUntil([&] { return ItemText(dlg.m_hWnd, IDC_STATUS) == CString("转换完成，结果请查看报告"); }));
    });
    // Stopped in the middle: no new work was written.
    EXPECT_FALSE(Exists(Disk(u8"长课件_new.XZV")));
}

// The job's own message box: a save that fails shows it over the dialog, and the job waits
// until the user closes it; the status line then says that the conversion failed.
TEST_F(X11Test, AFailedSaveShowsItsBoxOverTheDialogUntilClosed)
{
    oldwork::WriteWork(Disk(u8"课件.zvn"), LongWork(3));
    ASSERT_EQ(mkdir(Disk(u8"课件_new.XZV").c_str(), 0777), 0);  // the new work's name is taken by a folder
    RunDialog([&](conv::CZvdConvertDlg& dlg) {
        SetDlgItemText(dlg.m_hWnd, IDC_OLD_PATH, Gbk(u8"课件.zvn"));
        bool shown = false;
        WhenBoxShows([&](QMessageBox* box) {
            shown = true;
            EXPECT_EQ(BoxText(box), u8"保存作品失败: 80070005！");
            EXPECT_TRUE(Covers(box, dlg.m_hWnd));
            // The job waits for the box: it is still running.
            EXPECT_EQ(WaitForSingleObject(dlg.m_hThread, 0), static_cast<DWORD>(WAIT_TIMEOUT));
            EXPECT_TRUE(dlg.m_bRunning);
            EXPECT_EQ(ItemText(dlg.m_hWnd, IDOK), CString("停止"));
            ClickAt(ButtonCentre(box, QMessageBox::Ok));
        });
        ClickAt(CentreOf(dlg.m_btnConvert.m_hWnd));
        ASSERT_TRUE(PumpUntil([&] { return shown && !dlg.m_bRunning; }));
        EXPECT_EQ(dlg.m_hThread, nullptr);
        EXPECT_EQ(ItemText(dlg.m_hWnd, IDC_STATUS), CString("转换失败，结果请查看报告"));
    });
    EXPECT_NE(Report(u8"课件_new").find("[错误] 转换不成功：保存新作品文件出错"), std::string::npos);
}

}  // namespace test_converter_x11
