// The converter's window under the offscreen platform: naming an old work proposes the
// new file, the start button runs the job on its worker while the progress reaches the
// bar and the status line, the report pane shows the report; bad paths answer with their
// messages and start nothing.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include "converter/ZvdConvertDlg.h"
#include "converter/resource.h"
#include "converter_fixture.h"
#include "old_work_builder.h"
#include "platform/gdi/surface.h"
#include "platform/text/codepage.h"
#include "platform/ui/application.h"
#include "platform/ui/button.h"
#include "platform/ui/clockdriver.h"
#include "platform/ui/commdlg.h"
#include "platform/ui/dialog.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/paint.h"
#include "platform/ui/queue.h"
#include "platform/ui/widget.h"
#include "platform/win/clock.h"
#include "platform/win/thread.h"
#include "platform/win/wait.h"

namespace test_converter_dialog {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override { app_ = new zvui::Application(); }
    void TearDown() override { delete app_; }

private:
    zvui::Application* app_ = nullptr;
};
::testing::Environment* const g_qt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// Handles what waits in the queue until done() holds or about ten seconds passed (the
// job runs on its own thread).
bool PumpUntil(const std::function<bool()>& done)
{
    for (int i = 0; i < 2000; ++i) {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        if (done()) return true;
        usleep(5000);
    }
    return false;
}

CString ItemText(HWND dialog, int id)
{
    CString text;
    CWnd::FromHandle(dialog)->GetDlgItemText(id, text);
    return text;
}

void Click(HWND dialog, int id) { SendMessage(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

// Runs the dialog modally with the step, then leaves it.
void RunDialog(const std::function<void(conv::CZvdConvertDlg&)>& step)
{
    zvui::SetModalDialogHook([&](HWND hwnd) {
        auto* dlg = dynamic_cast<conv::CZvdConvertDlg*>(CWnd::FromHandlePermanent(hwnd));
        if (!dlg) return;
        step(*dlg);
        Click(hwnd, IDCANCEL);
    });
    conv::CZvdConvertDlg dlg;
    dlg.DoModal();
    zvui::SetModalDialogHook(nullptr);
}

class DialogTest : public ConverterTest {
protected:
    void SetUp() override
    {
        ConverterTest::SetUp();
        zvclock::SetClock(&clock_);  // the bar's steps do not wait for real
    }
    void TearDown() override
    {
        zvclock::SetClock(nullptr);
        ConverterTest::TearDown();
    }
    zvclock::ManualClock clock_;
};

std::vector<std::string> MessageTexts()
{
    std::vector<std::string> texts;
    for (auto& box : zvui::TakeMessageBoxLog()) texts.push_back(box.text);
    return texts;
}

TEST_F(DialogTest, ConvertsAWorkAndShowsTheReport)
{
    oldwork::Work w;
    oldwork::Object o;
    o.name = "对象";
    oldwork::Page p;
    p.name = "页面1";
    p.objects = {o};
    w.pages = {p};
    oldwork::WriteWork(Disk(u8"课件.zvn"), w);
    bool ran = false;
    RunDialog([&](conv::CZvdConvertDlg& dlg) {
        ran = true;
        HWND hwnd = dlg.m_hWnd;
        EXPECT_EQ(IsDlgButtonChecked(hwnd, IDC_CONVERT_WORK), BST_CHECKED);
        EXPECT_EQ(IsDlgButtonChecked(hwnd, IDC_CONVERT_LIBRARY), BST_CHECKED);
        // The buttons draw themselves; the browse buttons carry their tooltip.
        for (int id : {IDOK, IDCANCEL, IDC_BROWSE_OLD, IDC_BROWSE_NEW, IDC_REPORT})
            EXPECT_EQ(GetWindowLongPtr(GetDlgItem(hwnd, id), GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW) << id;
        CString tip;
        dlg.m_btnBrowseNew.GetToolTip().GetText(tip, &dlg.m_btnBrowseNew, 1);
        EXPECT_EQ(tip, CString("浏览"));
        CRect folded;
        dlg.GetWindowRect(&folded);
        EXPECT_EQ(folded.Height(), dlg.m_nFoldedHeight);
        EXPECT_LT(dlg.m_nFoldedHeight, dlg.m_nFullHeight);

        // Typing the old path proposes the new one.
        SetDlgItemText(hwnd, IDC_OLD_PATH, Gbk(u8"课件.zvn"));
        EXPECT_EQ(ItemText(hwnd, IDC_NEW_PATH), Gbk(u8"课件_new.XZV"));

        Click(hwnd, IDOK);
        EXPECT_EQ(ItemText(hwnd, IDOK), CString("停止"));
        ASSERT_TRUE(PumpUntil([&] { return !dlg.m_bRunning; }));
        EXPECT_EQ(ItemText(hwnd, IDC_STATUS), CString("转换完成，结果请查看报告"));
        {
            // The status line holds its glyphs whole: its lowest line of pixels is blank.
            QWidget* label = zvui::GetWindowWidget(GetDlgItem(hwnd, IDC_STATUS));
            ASSERT_TRUE(label);
            const QImage shown = label->grab().toImage();
            const int bottom = shown.height() - 1;
            const QRgb blank = shown.pixel(shown.width() - 1, bottom);  // right of the text
            int inked = 0;
            for (int x = 0; x < shown.width(); ++x) inked += shown.pixel(x, bottom) != blank;
            EXPECT_EQ(inked, 0);
        }
        EXPECT_EQ(ItemText(hwnd, IDOK), CString("转换"));
        EXPECT_EQ(dlg.m_hThread, nullptr);
        EXPECT_EQ(dlg.m_progress.GetPos(), 0);

        Click(hwnd, IDC_REPORT);
        CRect open;
        dlg.GetWindowRect(&open);
        EXPECT_EQ(open.Height(), dlg.m_nFullHeight);
        CString report = ItemText(hwnd, IDC_REPORT_TEXT);
        EXPECT_NE(report.Find("[完成]转换成功,转换中共发现页面(对象)错误0个"), -1) << text::GbkToUtf8(report.str());
    });
    EXPECT_TRUE(ran);
    EXPECT_TRUE(Exists(Disk(u8"课件_new.XZV")));
    EXPECT_TRUE(Exists(Disk(u8"_课件_new.zvb")));
}

TEST_F(DialogTest, ProgressClimbsOneStepAtATime)
{
    RunDialog([&](conv::CZvdConvertDlg& dlg) {
        dlg.m_hThread = reinterpret_cast<HANDLE>(1);  // a job seems to run
        auto progress = [&](int percent) {
            char* text = static_cast<char*>(malloc(8));
            strcpy(text, "步骤");
            dlg.SendMessage(WM_CONVERT_PROGRESS, static_cast<WPARAM>(percent), reinterpret_cast<LPARAM>(text));
        };
        // Each 20 ms the bar takes one step towards the highest percent it was given; a
        // percent below the count does not move it. At 100 the count starts again.
        std::vector<int> positions, counts;
        for (int percent : {1, 4, 8, 3, 100}) {
            progress(percent);
            for (int tick = 0; tick < 110; ++tick) {
                zvui::AdvanceClock(20);
                const int pos = dlg.m_progress.GetPos();
                if (positions.empty() || positions.back() != pos) positions.push_back(pos);
            }
            counts.push_back(dlg.m_nProgress);
        }
        // The two messages in one tick's time climb on together.
        progress(30);
        progress(31);
        zvui::AdvanceClock(20 * 32);
        EXPECT_EQ(dlg.m_progress.GetPos(), 31);
        std::vector<int> climb;
        for (int i = 0; i <= 100; ++i) climb.push_back(i);
        EXPECT_EQ(positions, climb);
        EXPECT_EQ(counts, (std::vector<int>{2, 5, 9, 9, 0}));
        EXPECT_EQ(ItemText(dlg.m_hWnd, IDC_STATUS), CString("步骤"));
        // The bar at 99 of 100: its ramp from yellow on the left to nearly green where it ends.
        dlg.m_progress.SetPos(99);
        CRect bar;
        dlg.m_progress.GetClientRect(&bar);
        auto surface = zvui::GetWindowSurface(dlg.m_progress.m_hWnd);
        ASSERT_TRUE(surface);
        const uint32_t left = surface->Line(0)[0], right = surface->Line(0)[bar.Width() * 99 / 100 - 1];
        EXPECT_GE((left >> 16) & 0xFF, 250u) << std::hex << left;
        EXPECT_LE((right >> 16) & 0xFF, 8u) << std::hex << right;
        EXPECT_GE((right >> 8) & 0xFF, 147u) << std::hex << right;
        dlg.m_hThread = nullptr;
        // Without a job the text is dropped.
        char* late = static_cast<char*>(malloc(8));
        strcpy(late, "late");
        dlg.SendMessage(WM_CONVERT_PROGRESS, 50, reinterpret_cast<LPARAM>(late));
        EXPECT_EQ(ItemText(dlg.m_hWnd, IDC_STATUS), CString("步骤"));
    });
}

// Progress that waits in the queue is taken together: one handler shows the newest text,
// and the bar climbs to the highest percent.
TEST_F(DialogTest, WaitingProgressIsTakenAtOnce)
{
    RunDialog([&](conv::CZvdConvertDlg& dlg) {
        dlg.m_hThread = reinterpret_cast<HANDLE>(1);  // a job seems to run
        for (int page = 1; page <= 90; ++page) {
            const std::string text = "作品>>页面" + std::to_string(page);
            char* copy = static_cast<char*>(malloc(text.size() + 1));
            strcpy(copy, text.c_str());
            dlg.PostMessage(WM_CONVERT_PROGRESS, static_cast<WPARAM>(8 + page), reinterpret_cast<LPARAM>(copy));
        }
        MSG msg;
        ASSERT_TRUE(PeekMessage(&msg, dlg.m_hWnd, WM_CONVERT_PROGRESS, WM_CONVERT_PROGRESS, PM_REMOVE));
        DispatchMessage(&msg);
        EXPECT_FALSE(PeekMessage(&msg, dlg.m_hWnd, WM_CONVERT_PROGRESS, WM_CONVERT_PROGRESS, PM_NOREMOVE));
        EXPECT_EQ(ItemText(dlg.m_hWnd, IDC_STATUS), CString("作品>>页面90"));
        zvui::AdvanceClock(20 * 100);
        EXPECT_EQ(dlg.m_progress.GetPos(), 98);
        dlg.m_hThread = nullptr;
    });
}

// The status line shows the job's newest text at most once a step of the bar: a text that
// comes within a step of the last one shown waits for the step's end; the job's end shows
// its own text at once and drops a text still waiting.
TEST_F(DialogTest, StatusIsShownOnceAStep)
{
    RunDialog([&](conv::CZvdConvertDlg& dlg) {
        dlg.m_hThread = reinterpret_cast<HANDLE>(1);  // a job seems to run
        auto progress = [&](const char* text) {
            char* copy = static_cast<char*>(malloc(strlen(text) + 1));
            strcpy(copy, text);
            dlg.SendMessage(WM_CONVERT_PROGRESS, 10, reinterpret_cast<LPARAM>(copy));
        };
        const CString first("第一"), second("第二"), third("第三");
        progress(first);
        EXPECT_EQ(ItemText(dlg.m_hWnd, IDC_STATUS), first);
        progress(second);
        EXPECT_EQ(ItemText(dlg.m_hWnd, IDC_STATUS), first);
        zvui::AdvanceClock(19);
        EXPECT_EQ(ItemText(dlg.m_hWnd, IDC_STATUS), first);
        zvui::AdvanceClock(1);
        EXPECT_EQ(ItemText(dlg.m_hWnd, IDC_STATUS), second);
        progress(third);
        EXPECT_EQ(ItemText(dlg.m_hWnd, IDC_STATUS), second);
        dlg.m_hThread = nullptr;
        dlg.SendMessage(WM_CONVERT_DONE, 0, 0);
        EXPECT_EQ(ItemText(dlg.m_hWnd, IDC_STATUS), CString("转换完成，结果请查看报告"));
        zvui::AdvanceClock(100);
        EXPECT_EQ(ItemText(dlg.m_hWnd, IDC_STATUS), CString("转换完成，结果请查看报告"));
    });
}

// A save that fails shows its box from the job: the dialog's thread shows it while the job
// waits for the answer, and the status line then says that the conversion failed.
TEST_F(DialogTest, AFailedSaveShowsItsBoxWhileTheJobWaits)
{
    oldwork::Work w;
    oldwork::Page p;
    p.name = "页面1";
    w.pages = {p};
    oldwork::WriteWork(Disk(u8"课件.zvn"), w);
    ASSERT_EQ(mkdir(Disk(u8"课件_new.XZV").c_str(), 0777), 0);  // the new work's name is taken by a folder
    const DWORD dialogThread = GetCurrentThreadId();
    DWORD shownOn = 0;
    bool jobWaited = false;
    std::string text;
    RunDialog([&](conv::CZvdConvertDlg& dlg) {
        zvui::SetMessageBoxHandler([&](const zvui::MessageBoxRecord& box) {
            shownOn = GetCurrentThreadId();
            text = box.text;
            jobWaited = dlg.m_hThread && WaitForSingleObject(dlg.m_hThread, 0) == WAIT_TIMEOUT;
            return IDOK;
        });
        SetDlgItemText(dlg.m_hWnd, IDC_OLD_PATH, Gbk(u8"课件.zvn"));
        Click(dlg.m_hWnd, IDOK);
        ASSERT_TRUE(PumpUntil([&] { return !dlg.m_bRunning; }));
        EXPECT_EQ(ItemText(dlg.m_hWnd, IDC_STATUS), CString("转换失败，结果请查看报告"));
        zvui::SetMessageBoxHandler(nullptr);
    });
    EXPECT_EQ(text.rfind("保存作品失败: ", 0), 0u) << text::GbkToUtf8(text);
    EXPECT_EQ(shownOn, dialogThread);
    EXPECT_TRUE(jobWaited);
}

// Both file dialogs open in the old work's folder, not in the folder the program was started
// in; the new file is proposed there by its name.
TEST_F(DialogTest, BrowsingStartsBesideTheOldWork)
{
    oldwork::WriteWork(Disk(u8"课件.zvn"), oldwork::Work());
    std::vector<zvui::PickerRecord> pickers;
    zvui::SetPickerHandler([&](zvui::PickerRecord& picker) { pickers.push_back(picker); });
    RunDialog([&](conv::CZvdConvertDlg& dlg) {
        SetDlgItemText(dlg.m_hWnd, IDC_OLD_PATH, Gbk(u8"课件.zvn"));
        Click(dlg.m_hWnd, IDC_BROWSE_NEW);
        Click(dlg.m_hWnd, IDC_BROWSE_OLD);
        EXPECT_EQ(ItemText(dlg.m_hWnd, IDC_NEW_PATH), Gbk(u8"课件_new.XZV"));  // both cancelled
    });
    zvui::SetPickerHandler(nullptr);
    ASSERT_EQ(pickers.size(), 2u);
    EXPECT_EQ(pickers[0].kind, zvui::PickerKind::SaveFile);
    EXPECT_EQ(pickers[0].initial, text::Utf8ToGbk(u8"课件_new.XZV"));
    for (const zvui::PickerRecord& picker : pickers) EXPECT_EQ(picker.initialDir, text::Utf8ToGbk(dir_));
}

TEST_F(DialogTest, BadPathsAnswerWithTheirMessages)
{
    oldwork::WriteWork(Disk(u8"有效.zvn"), oldwork::Work());
    std::ofstream(Disk(u8"文本.txt")) << "x";
    struct Case {
        std::string oldName, newName;
        const char* message;
    } cases[] = {
        {u8"没有.zvn", u8"新.XZV", "文件错误，请输入合法的完整路径和文件名"},
        {u8"文本.txt", u8"新.XZV", "文件错误，请输入zaventa作品文件(*.zvn)或素材库文件(*.zvb)"},
        {u8"有效.zvn", u8"无此目录/新.XZV", "文件错误，输入的新作品路径不正确！"},
    };
    for (const Case& c : cases) {
        zvui::TakeMessageBoxLog();
        RunDialog([&](conv::CZvdConvertDlg& dlg) {
            SetDlgItemText(dlg.m_hWnd, IDC_OLD_PATH, Gbk(c.oldName));
            SetDlgItemText(dlg.m_hWnd, IDC_NEW_PATH, Gbk(c.newName));
            Click(dlg.m_hWnd, IDOK);
            EXPECT_FALSE(dlg.m_bRunning);
            EXPECT_EQ(dlg.m_hThread, nullptr);
        });
        EXPECT_EQ(MessageTexts(), std::vector<std::string>{c.message}) << c.oldName;
    }
    // A folder the job could not write in is refused before anything starts.
    ASSERT_EQ(mkdir(Disk(u8"只读").c_str(), 0555), 0);
    {
        AsOrdinaryUser user(dir_);
        RunDialog([&](conv::CZvdConvertDlg& dlg) {
            SetDlgItemText(dlg.m_hWnd, IDC_OLD_PATH, Gbk(u8"有效.zvn"));
            SetDlgItemText(dlg.m_hWnd, IDC_NEW_PATH, Gbk(u8"只读/新.XZV"));
            Click(dlg.m_hWnd, IDOK);
            EXPECT_FALSE(dlg.m_bRunning);
            EXPECT_EQ(dlg.m_hThread, nullptr);
        });
    }
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"文件错误，新作品所在的文件夹不能写入！"});
    EXPECT_FALSE(Exists(Disk(u8"只读/新_report.log")));
    RunDialog([&](conv::CZvdConvertDlg& dlg) {
        SetDlgItemText(dlg.m_hWnd, IDC_OLD_PATH, Gbk(u8"有效.zvn"));
        Click(dlg.m_hWnd, IDC_CONVERT_WORK);
        Click(dlg.m_hWnd, IDC_CONVERT_LIBRARY);
        Click(dlg.m_hWnd, IDOK);
        EXPECT_FALSE(dlg.m_bRunning);
    });
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{conv::kMsgChooseSomething});
}

}  // namespace test_converter_dialog
