// The records of windows and queues, the lock over them and the waking of threads.
#include <algorithm>
#include <atomic>
#include <unordered_map>
#include <map>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QThread>
#include <QWidget>

#include "platform/ui/internal.h"
#include "platform/win/thread.h"
#include "platform/win/wait.h"

namespace zvui {
namespace detail {

namespace {

// Never destroyed: threads and Qt's clean-up may still reach it while the process exits.
struct State {
    std::mutex lock;
    std::map<uintptr_t, std::unique_ptr<WindowRecord>> windows;  // oldest first
    std::unordered_map<DWORD, std::weak_ptr<ThreadQueue>> queues;
    QAbstractEventDispatcher* guiDispatcher = nullptr;
    // A wake was written to guiDispatcher since the Qt thread last called BeforeQtWait.
    std::atomic<bool> guiWakeWritten{false};
    QCoreApplication* cleanupRegisteredFor = nullptr;
};

State& S()
{
    static State* state = new State;
    return *state;
}

bool QueryInput(DWORD threadId, DWORD wakeMask);

// Ends the queue of a thread that exits: senders waiting for it get 0 and its windows
// disappear without messages (their procedures belong to a thread that is gone).
struct QueueHolder {
    std::shared_ptr<ThreadQueue> queue;
    ~QueueHolder()
    {
        if (!queue) return;
        std::vector<QPointer<QWidget>> widgets;
        {
            std::lock_guard<std::mutex> guard(S().lock);
            queue->alive = false;
            for (auto& s : queue->sent) {
                s->done = true;
                s->result = 0;
                if (s->sender) Wake(*s->sender);
            }
            queue->sent.clear();
            queue->posted.clear();
            queue->timers.clear();
            for (auto it = S().windows.begin(); it != S().windows.end();) {
                if (it->second->queue == queue) {
                    ForgetPaint(*it->second);
                    widgets.push_back(it->second->widget);
                    it = S().windows.erase(it);
                } else {
                    ++it;
                }
            }
            S().queues.erase(queue->threadId);
        }
        // Widgets belong to the Qt thread; a thread that ends with windows left can only be
        // that thread while Qt still runs, or Qt has already deleted them.
        if (IsGuiThread())
            for (auto& w : widgets) delete w.data();
    }
};

thread_local QueueHolder t_queue;

// Runs inside QCoreApplication's destructor: widgets go before Qt does.
void QtCleanup()
{
    std::vector<QPointer<QWidget>> widgets;
    {
        std::lock_guard<std::mutex> guard(S().lock);
        S().guiDispatcher = nullptr;
        S().cleanupRegisteredFor = nullptr;
        for (auto& q : S().queues)
            if (auto sp = q.second.lock()) sp->gui = false;
        for (auto& w : S().windows) {
            widgets.push_back(w.second->widget);
            w.second->widget = nullptr;
        }
    }
    for (auto& w : widgets) delete w.data();
}

}  // namespace

std::mutex& Lock() { return S().lock; }

WindowRecord* Find(HWND hwnd)
{
    auto it = S().windows.find(reinterpret_cast<uintptr_t>(hwnd));
    if (it == S().windows.end()) return nullptr;
    return it->second.get();
}

HWND AddWindow(std::unique_ptr<WindowRecord> rec)
{
    static uintptr_t next = 0x10000;
    next += 2;
    HWND hwnd = reinterpret_cast<HWND>(next);
    rec->hwnd = hwnd;
    S().windows.emplace(next, std::move(rec));
    return hwnd;
}

void RemoveWindow(HWND hwnd) { S().windows.erase(reinterpret_cast<uintptr_t>(hwnd)); }

std::vector<WindowRecord*> AllWindows()
{
    std::vector<WindowRecord*> all;
    all.reserve(S().windows.size());
    for (auto& w : S().windows) all.push_back(w.second.get());
    return all;
}

const std::map<uintptr_t, std::unique_ptr<WindowRecord>>& WindowTable() { return S().windows; }

std::shared_ptr<ThreadQueue> CurrentQueue()
{
    if (!t_queue.queue) {
        auto q = std::make_shared<ThreadQueue>();
        q->threadId = GetCurrentThreadId();
        t_queue.queue = q;
        S().queues[q->threadId] = q;
        zvwait::SetInputQuery(&QueryInput);
    }
    // The Qt application may have been made after this thread's queue.
    if (!t_queue.queue->gui && IsGuiThread()) {
        t_queue.queue->gui = true;
        S().guiDispatcher = QAbstractEventDispatcher::instance();
        QCoreApplication* app = QCoreApplication::instance();
        if (S().cleanupRegisteredFor != app) {
            S().cleanupRegisteredFor = app;
            qAddPostRoutine(&QtCleanup);
        }
    }
    return t_queue.queue;
}

std::shared_ptr<ThreadQueue> QueueOfThread(DWORD threadId)
{
    auto it = S().queues.find(threadId);
    if (it == S().queues.end()) return nullptr;
    return it->second.lock();
}

std::vector<std::shared_ptr<ThreadQueue>> AllQueues()
{
    std::vector<std::shared_ptr<ThreadQueue>> all;
    for (auto& q : S().queues)
        if (auto sp = q.second.lock()) all.push_back(sp);
    return all;
}

void Wake(ThreadQueue& q)
{
    ++q.wakeCount;
    q.wake.notify_all();
    zvwait::NotifyInput(q.threadId);
    if (q.gui && S().guiDispatcher && !S().guiWakeWritten.exchange(true)) S().guiDispatcher->wakeUp();
}

void BeforeQtWait() { S().guiWakeWritten.store(false); }

std::shared_ptr<ThreadQueue> GuiQueueLocked()
{
    for (auto& q : S().queues)
        if (auto sp = q.second.lock())
            if (sp->gui && sp->alive) return sp;
    return nullptr;
}

bool IsGuiThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

bool HasWidgets()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr && IsGuiThread();
}

namespace {

DWORD StatusLocked(ThreadQueue& q)
{
    DWORD bits = 0;
    if (!q.sent.empty()) bits |= QS_SENDMESSAGE;
    for (const PostedMessage& p : q.posted) {
        const MSG& m = p.msg;
        if (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST)
            bits |= QS_KEY;
        else if (m.message == WM_MOUSEMOVE)
            bits |= QS_MOUSEMOVE;
        else if (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST)
            bits |= QS_MOUSEBUTTON;
        else
            bits |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
    }
    if (q.quit) bits |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
    if (WindowNeedingPaint(q, nullptr)) bits |= QS_PAINT;
    MSG timer;
    if (TakeDueTimer(q, nullptr, false, &timer)) bits |= QS_TIMER;
    return bits;
}

bool QueryInput(DWORD threadId, DWORD wakeMask)
{
    std::lock_guard<std::mutex> guard(S().lock);
    auto q = QueueOfThread(threadId);
    if (!q) return false;
    return (StatusLocked(*q) & wakeMask) != 0;
}

}  // namespace

DWORD QueueStatusLocked(ThreadQueue& q) { return StatusLocked(q); }

}  // namespace detail
}  // namespace zvui
