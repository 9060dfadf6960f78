// Headless message boxes never block: they are written to stderr and answered with their
// default button at once; tests can script answers and read what was shown. A box of
// another thread is shown on Qt's thread, and holds its thread until it is answered.
#include <atomic>

#include "platform/text/codepage.h"
#include "platform/ui/messagebox.h"
#include "platform/win/handle.h"
#include "platform/win/thread.h"
#include "testwindow.h"

namespace test_platform_ui_messagebox {

::testing::Environment* const g_qt = ::testing::AddGlobalTestEnvironment(new uitest::QtEnvironment);

TEST(MessageBox, HeadlessAnswersTheDefaultButtonAndLogsTheBox)
{
    ASSERT_TRUE(zvui::IsHeadless());
    zvui::TakeMessageBoxLog();
    struct Case {
        UINT type;
        int answer;
    } cases[] = {
        {MB_OK, IDOK},
        {MB_OK | MB_ICONERROR, IDOK},
        {MB_OKCANCEL, IDOK},
        {MB_YESNO, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_RETRYCANCEL | MB_DEFBUTTON3, IDRETRY},  // no third button: the first one
    };
    for (const Case& c : cases) EXPECT_EQ(MessageBox(nullptr, "text", "caption", c.type), c.answer) << c.type;
    EXPECT_EQ(zvui::TakeMessageBoxLog().size(), sizeof(cases) / sizeof(cases[0]));
}

TEST(MessageBox, TextAndCaptionReachStderrAsUtf8)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBox(nullptr, "创建Primary Surface失败!", "错误", MB_OK), IDOK);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(u8"创建Primary Surface失败!"), std::string::npos);
    EXPECT_NE(err.find(u8"错误"), std::string::npos);
    auto log = zvui::TakeMessageBoxLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].text, "创建Primary Surface失败!");  // kept as GBK bytes
    EXPECT_EQ(log[0].caption, "错误");
    EXPECT_EQ(log[0].answer, IDOK);
    // No caption: the platform's own.
    MessageBox(nullptr, "x", nullptr, MB_OK);
    EXPECT_EQ(zvui::TakeMessageBoxLog()[0].caption, "错误");
}

TEST(MessageBox, ScriptedAnswersAndHandlersComeFirst)
{
    zvui::ScriptMessageBoxAnswer(IDNO);
    zvui::ScriptMessageBoxAnswer(IDCANCEL);
    EXPECT_EQ(MessageBox(nullptr, "a", "b", MB_YESNO), IDNO);
    EXPECT_EQ(MessageBox(nullptr, "a", "b", MB_OKCANCEL), IDCANCEL);
    EXPECT_EQ(MessageBox(nullptr, "a", "b", MB_YESNO), IDYES);  // script used up

    std::string seen;
    zvui::SetMessageBoxHandler([&](const zvui::MessageBoxRecord& box) {
        seen = box.text;
        return box.type == MB_YESNO ? IDNO : 0;
    });
    EXPECT_EQ(MessageBox(nullptr, "程序正在转换，是否真的停止?", "t", MB_YESNO), IDNO);
    EXPECT_EQ(seen, "程序正在转换，是否真的停止?");
    EXPECT_EQ(MessageBox(nullptr, "ok", "t", MB_OK), IDOK);  // 0 from the handler: the default
    zvui::SetMessageBoxHandler(nullptr);
    zvui::TakeMessageBoxLog();
}

struct WorkerBox {
    std::atomic<bool> returned{false};
    int answer = 0;
};

DWORD AskFromWorker(LPVOID param)
{
    auto* box = static_cast<WorkerBox*>(param);
    box->answer = MessageBox(nullptr, "程序正在转换，是否真的停止?", "工作线程", MB_YESNO);
    box->returned = true;
    return 0;
}

TEST(MessageBox, BoxesOfOtherThreadsAreAnsweredOnQtsThreadWhileTheirThreadWaits)
{
    zvui::TakeMessageBoxLog();
    const DWORD qtThread = GetCurrentThreadId();
    WorkerBox box;
    DWORD shownOn = 0;
    bool workerWaited = false;
    zvui::SetMessageBoxHandler([&](const zvui::MessageBoxRecord& record) {
        shownOn = GetCurrentThreadId();
        workerWaited = !box.returned;
        EXPECT_EQ(record.text, "程序正在转换，是否真的停止?");
        return IDNO;
    });
    HANDLE worker = CreateThread(nullptr, 0, AskFromWorker, &box, 0, nullptr);
    ASSERT_NE(worker, nullptr);
    // Qt's thread joins the worker the way a dialog does, answering what it is sent.
    EXPECT_EQ(zvui::WaitServicingSentMessages(worker, INFINITE), static_cast<DWORD>(WAIT_OBJECT_0));
    CloseHandle(worker);
    zvui::SetMessageBoxHandler(nullptr);
    EXPECT_EQ(shownOn, qtThread);
    EXPECT_TRUE(workerWaited);
    EXPECT_EQ(box.answer, IDNO);
    auto log = zvui::TakeMessageBoxLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].caption, "工作线程");
    EXPECT_EQ(log[0].answer, IDNO);

    // Headless, without a handler, Qt's thread answers the default as for its own boxes.
    testing::internal::CaptureStderr();
    WorkerBox second;
    worker = CreateThread(nullptr, 0, AskFromWorker, &second, 0, nullptr);
    EXPECT_EQ(zvui::WaitServicingSentMessages(worker, INFINITE), static_cast<DWORD>(WAIT_OBJECT_0));
    CloseHandle(worker);
    EXPECT_NE(testing::internal::GetCapturedStderr().find(u8"是否真的停止?"), std::string::npos);
    EXPECT_EQ(second.answer, IDYES);
    zvui::TakeMessageBoxLog();
}

}  // namespace test_platform_ui_messagebox
