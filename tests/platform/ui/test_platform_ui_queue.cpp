// Message queues hold the platform's ordering and blocking rules: sent messages before
// posted ones, SendMessage across threads blocking until the window's thread handled it,
// and a thread joining another while still handling what that thread sends it.
#include <atomic>
#include <thread>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include "platform/ui/clockdriver.h"
#include "platform/win/event.h"
#include "platform/win/thread.h"
#include "platform/win/wait.h"
#include "testwindow.h"

namespace test_platform_ui_queue {

using uitest::Handler;
using uitest::Log;

::testing::Environment* const g_qt = ::testing::AddGlobalTestEnvironment(new uitest::QtEnvironment);

constexpr UINT kUser = WM_USER + 1;

// Records the WM_USER range as "name:wParam".
Handler Recorder(Log& log)
{
    return [&log](HWND, UINT msg, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (msg >= WM_USER && msg < WM_USER + 100) {
            log.Add("U" + std::to_string(msg - WM_USER) + ":" + std::to_string(wParam));
            return static_cast<LRESULT>(wParam * 10);
        }
        return std::nullopt;
    };
}

// Blocks until another thread's message waits for this thread (no polling, no sleep).
void WaitForIncomingSend()
{
    while (!(GetQueueStatus(QS_SENDMESSAGE) & QS_SENDMESSAGE))
        ASSERT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_SENDMESSAGE), WAIT_OBJECT_0);
}

TEST(Queue, SameThreadSendRunsAtOncePostedWaitInOrder)
{
    Log log;
    Handler h = Recorder(log);
    HWND hwnd = uitest::MakeWindow(&h);
    ASSERT_TRUE(hwnd);
    uitest::Drain();
    log.Clear();

    EXPECT_TRUE(PostMessage(hwnd, kUser, 1, 0));
    EXPECT_TRUE(PostMessage(hwnd, kUser, 2, 0));
    EXPECT_EQ(SendMessage(hwnd, kUser, 3, 0), 30);
    EXPECT_EQ(log.Entries(), (std::vector<std::string>{"U1:3"}));
    uitest::Drain();
    EXPECT_EQ(log.Entries(), (std::vector<std::string>{"U1:3", "U1:1", "U1:2"}));
    DestroyWindow(hwnd);
}

TEST(Queue, PeekFiltersAndNoRemove)
{
    Log log;
    Handler h = Recorder(log);
    HWND a = uitest::MakeWindow(&h);
    HWND b = uitest::MakeWindow(&h);
    uitest::Drain();

    PostMessage(a, kUser, 1, 0);
    PostMessage(b, kUser + 1, 2, 0);
    PostMessage(nullptr, kUser + 2, 3, 0);  // a thread message

    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, b, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.hwnd, b);
    ASSERT_TRUE(PeekMessage(&msg, b, 0, 0, PM_NOREMOVE));  // still there
    EXPECT_EQ(msg.wParam, 2u);
    ASSERT_TRUE(PeekMessage(&msg, reinterpret_cast<HWND>(static_cast<intptr_t>(-1)), 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, nullptr);
    EXPECT_EQ(msg.message, kUser + 2);
    ASSERT_TRUE(PeekMessage(&msg, nullptr, kUser + 1, kUser + 1, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, b);
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, a);
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    DestroyWindow(a);
    DestroyWindow(b);
}

// Counts the Qt events posted to it.
class QtEventCounter : public QObject {
public:
    int count = 0;
    bool event(QEvent* e) override
    {
        if (e->type() != QEvent::User) return QObject::event(e);
        ++count;
        return true;
    }
};

TEST(Queue, PeekWithNoYieldTakesPostedMessagesAndLeavesQtEventsWaiting)
{
    Log log;
    Handler h = Recorder(log);
    HWND hwnd = uitest::MakeWindow(&h);
    uitest::Drain();
    QtEventCounter counter;
    QCoreApplication::postEvent(&counter, new QEvent(QEvent::User));
    PostMessage(hwnd, kUser, 1, 0);

    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, hwnd, kUser, kUser, PM_REMOVE | PM_NOYIELD));
    EXPECT_EQ(msg.wParam, 1u);
    EXPECT_FALSE(PeekMessage(&msg, hwnd, kUser, kUser, PM_REMOVE | PM_NOYIELD));
    EXPECT_EQ(counter.count, 0);
    EXPECT_FALSE(PeekMessage(&msg, hwnd, kUser, kUser, PM_REMOVE));
    EXPECT_EQ(counter.count, 1);
    DestroyWindow(hwnd);
}

// A long run of posted messages is taken in order without holding Qt's events back for
// more than a few of them, and a message that a Qt event posts is seen by the next look.
TEST(Queue, RunsOfPostedMessagesLetQtInNowAndThen)
{
    Log log;
    Handler h = Recorder(log);
    HWND hwnd = uitest::MakeWindow(&h);
    uitest::Drain();
    QtEventCounter counter;
    for (WPARAM i = 0; i < 200; ++i) PostMessage(hwnd, kUser, i, 0);
    MSG msg;
    for (WPARAM i = 0; i < 200; ++i) {
        if (i % 50 == 0) {
            const int before = counter.count;
            QCoreApplication::postEvent(&counter, new QEvent(QEvent::User));
            // Let in within the next sixteen posted messages taken.
            for (int k = 0; k < 16 && counter.count == before; ++k) {
                ASSERT_TRUE(PeekMessage(&msg, hwnd, 0, 0, PM_REMOVE));
                ASSERT_EQ(msg.wParam, i);
                ++i;
            }
            EXPECT_EQ(counter.count, before + 1) << "at message " << i;
        }
        ASSERT_TRUE(PeekMessage(&msg, hwnd, 0, 0, PM_REMOVE));
        ASSERT_EQ(msg.message, kUser);
        ASSERT_EQ(msg.wParam, i);
    }
    // At every point of a run: the queue is empty but for what Qt holds.
    for (WPARAM i = 0; i < 40; ++i) {
        PostMessage(hwnd, kUser, i, 0);
        ASSERT_TRUE(PeekMessage(&msg, hwnd, 0, 0, PM_REMOVE));
        QMetaObject::invokeMethod(
            &counter, [hwnd, i] { PostMessage(hwnd, kUser, 1000 + i, 0); }, Qt::QueuedConnection);
        ASSERT_TRUE(PeekMessage(&msg, hwnd, 0, 0, PM_REMOVE));
        EXPECT_EQ(msg.wParam, 1000 + i);
    }
    DestroyWindow(hwnd);
}

TEST(Queue, QuitEndsGetMessageWithItsCode)
{
    PostMessage(nullptr, kUser, 0, 0);
    PostQuitMessage(42);
    MSG msg;
    // Posted messages come before the quit.
    ASSERT_EQ(GetMessage(&msg, nullptr, 0, 0), TRUE);
    EXPECT_EQ(msg.message, kUser);
    EXPECT_EQ(GetMessage(&msg, nullptr, 0, 0), FALSE);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 42u);
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST(Queue, SendFromAnotherThreadBlocksUntilHandledAndRunsOnWindowThread)
{
    Log log;
    std::thread::id handledOn;
    Handler h = [&](HWND, UINT msg, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (msg != kUser) return std::nullopt;
        handledOn = std::this_thread::get_id();
        log.Add("send " + std::to_string(wParam));
        return 77;
    };
    HWND hwnd = uitest::MakeWindow(&h);
    uitest::Drain();

    std::atomic<bool> returned{false};
    LRESULT result = 0;
    std::thread sender([&] {
        PostMessage(hwnd, WM_USER + 2, 0, 0);  // posted first, handled after the send
        result = SendMessage(hwnd, kUser, 5, 0);
        returned = true;
    });
    WaitForIncomingSend();
    EXPECT_FALSE(returned.load());  // nobody handled it yet, so the sender still waits
    EXPECT_TRUE(log.Entries().empty());

    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));  // handles the send, returns the post
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 2));
    sender.join();
    EXPECT_TRUE(returned.load());
    EXPECT_EQ(result, 77);
    EXPECT_EQ(handledOn, std::this_thread::get_id());
    EXPECT_EQ(log.Entries(), (std::vector<std::string>{"send 5"}));
    DestroyWindow(hwnd);
}

TEST(Queue, PostsFromAnotherThreadReachTheQtThreadWhetherItWaitsOrRuns)
{
    // Every odd message's handler lets the next message be posted while it still runs; the
    // even ones come while this thread may wait in GetMessage. None may be left unseen with
    // the thread waiting (a lost wake hangs the loop below).
    constexpr WPARAM kMessages = 600;
    HANDLE handled = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    HANDLE postedNext = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    WPARAM received = 0;
    Handler h = [&](HWND, UINT msg, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (msg != kUser) return std::nullopt;
        EXPECT_EQ(wParam, ++received);
        SetEvent(handled);
        if (wParam % 2) {
            EXPECT_EQ(WaitForSingleObject(postedNext, INFINITE), WAIT_OBJECT_0);
            MSG peeked;
            PeekMessage(&peeked, nullptr, WM_USER + 50, WM_USER + 50, PM_NOREMOVE);  // lets Qt run, takes nothing
        }
        return 0;
    };
    HWND hwnd = uitest::MakeWindow(&h);
    uitest::Drain();

    std::thread poster([&] {
        for (WPARAM i = 1; i <= kMessages; ++i) {
            PostMessage(hwnd, kUser, i, 0);
            if (i % 2 == 0) SetEvent(postedNext);
            WaitForSingleObject(handled, INFINITE);
        }
    });
    MSG msg;
    while (received < kMessages && GetMessage(&msg, nullptr, 0, 0) > 0) DispatchMessage(&msg);
    poster.join();
    EXPECT_EQ(received, kMessages);
    CloseHandle(handled);
    CloseHandle(postedNext);
    DestroyWindow(hwnd);
}

TEST(Queue, ThreadsSendingToEachOtherDoNotDeadlock)
{
    // Window A lives here; window B on a thread of its own. A send to B makes B send back
    // to A while this thread still waits in its first send.
    Handler ha = [](HWND, UINT msg, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (msg == kUser) return static_cast<LRESULT>(wParam + 1);
        return std::nullopt;
    };
    HWND a = uitest::MakeWindow(&ha);
    std::atomic<HWND> b{nullptr};
    HANDLE ready = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    Handler hb = [&](HWND hwnd, UINT msg, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        if (msg == kUser) return SendMessage(a, kUser, wParam * 2, 0) * 100;
        if (msg == WM_USER + 9) {
            DestroyWindow(hwnd);
            PostQuitMessage(0);
            return 0;
        }
        return std::nullopt;
    };
    std::thread other([&] {
        b = uitest::MakeWindow(&hb);
        SetEvent(ready);
        MSG msg;
        while (GetMessage(&msg, nullptr, 0, 0) > 0) DispatchMessage(&msg);
    });
    ASSERT_EQ(WaitForSingleObject(ready, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(SendMessage(b, kUser, 4, 0), 900);  // (4 * 2 + 1) * 100
    PostMessage(b, WM_USER + 9, 0, 0);
    other.join();
    EXPECT_FALSE(IsWindow(b));
    CloseHandle(ready);
    DestroyWindow(a);
}

TEST(Queue, SendToAWindowThatGoesAnswersZero)
{
    Handler h = [](HWND hwnd, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (msg == kUser) return 5;
        return std::nullopt;
    };
    HWND hwnd = uitest::MakeWindow(&h);
    LRESULT result = -1;
    std::thread sender([&] { result = SendMessage(hwnd, kUser, 0, 0); });
    WaitForIncomingSend();
    DestroyWindow(hwnd);  // before the send was handled
    uitest::Drain();
    sender.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(SendMessage(hwnd, kUser, 0, 0), 0);
    EXPECT_FALSE(PostMessage(hwnd, kUser, 0, 0));
}

TEST(Queue, SendToAThreadThatEndsAnswersZero)
{
    // The window's thread ends as soon as a send waits for it, without handling it.
    std::atomic<HWND> hwnd{nullptr};
    HANDLE made = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    Handler h;
    std::thread owner([&] {
        hwnd = uitest::MakeWindow(&h);
        SetEvent(made);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_SENDMESSAGE);
    });
    WaitForSingleObject(made, INFINITE);
    LRESULT result = -1;
    std::thread sender([&] { result = SendMessage(hwnd, kUser, 0, 0); });
    owner.join();
    sender.join();
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(IsWindow(hwnd));
    CloseHandle(made);
}

TEST(Queue, PostThreadMessageReachesAThreadWithAQueueOnly)
{
    MSG msg;
    PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);  // this thread has a queue now
    EXPECT_TRUE(PostThreadMessage(GetCurrentThreadId(), kUser, 9, 0));
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, nullptr);
    EXPECT_EQ(msg.wParam, 9u);
    EXPECT_FALSE(PostThreadMessage(0x7FFFFFF0u, kUser, 0, 0));
}

// The present-thread pattern: a thread waits for a tick or a stop and sends one message per
// tick; the window's thread stops it and joins it while it may be inside its send.
struct PresentThread {
    HWND hwnd;
    HANDLE stop;
    HANDLE tick;
};

DWORD PresentProc(LPVOID param)
{
    auto* p = static_cast<PresentThread*>(param);
    HANDLE events[2] = {p->stop, p->tick};
    for (;;) {
        DWORD r = WaitForMultipleObjects(2, events, FALSE, INFINITE);
        if (r == WAIT_OBJECT_0) return 0;
        if (r == WAIT_OBJECT_0 + 1) SendMessage(p->hwnd, 0x616, 0, 0);
    }
}

TEST(Queue, JoiningAThreadThatIsInsideItsSendCompletes)
{
    std::atomic<int> presents{0};
    Handler h = [&](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (msg == 0x616) {
            ++presents;
            return 0;
        }
        return std::nullopt;
    };
    HWND hwnd = uitest::MakeWindow(&h);
    PresentThread block{hwnd, CreateEvent(nullptr, TRUE, FALSE, nullptr), CreateEvent(nullptr, FALSE, FALSE, nullptr)};
    HANDLE thread = CreateThread(nullptr, 0, &PresentProc, &block, 0, nullptr);
    ASSERT_TRUE(thread);

    // One tick handled the usual way.
    SetEvent(block.tick);
    WaitForIncomingSend();
    uitest::Drain();
    EXPECT_EQ(presents.load(), 1);

    // A second tick: the thread is now blocked in its send when the stop comes.
    SetEvent(block.tick);
    WaitForIncomingSend();
    SetEvent(block.stop);
    EXPECT_EQ(zvui::WaitServicingSentMessages(thread, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(presents.load(), 2);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 0u);
    CloseHandle(thread);
    CloseHandle(block.stop);
    CloseHandle(block.tick);
    DestroyWindow(hwnd);
}

TEST(Queue, MsgWaitReportsSentMessagesAndSignalledObjectsWin)
{
    Handler h;
    HWND hwnd = uitest::MakeWindow(&h);
    HANDLE event = CreateEvent(nullptr, TRUE, TRUE, nullptr);
    PostMessage(hwnd, kUser, 0, 0);
    // Signalled object first, even with input waiting.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 0, QS_ALLINPUT), WAIT_OBJECT_0);
    ResetEvent(event);
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 0, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
    // A posted message is not a sent one.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &event, FALSE, 0, QS_SENDMESSAGE), static_cast<DWORD>(WAIT_TIMEOUT));
    uitest::Drain();
    EXPECT_EQ(GetQueueStatus(QS_ALLINPUT) & 0xFFFF, 0u);
    CloseHandle(event);
    DestroyWindow(hwnd);
}

}  // namespace test_platform_ui_queue
