/*
 * Moves messages between threads and windows through one queue per thread, and lets Qt's events in
 * on the GUI thread. Posting appends an entry and wakes the queue; GetMessage looks, then sleeps
 * until the queue's wake count changes or a timer is due. A message sent to another thread waits
 * in that thread's sent list until ServeSentMessages runs it there, while the sender blocks in
 * AwaitSent and serves its own list. Queues and window records are shared under Lock(), which is
 * released before a window procedure is called, since procedures call back into these functions.
 */
#include "platform/ui/queue.h"

#include <algorithm>
#include <chrono>

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include "platform/text/codepage.h"
#include "platform/ui/cursor.h"
#include "platform/ui/internal.h"
#include "platform/ui/keystate.h"
#include "platform/win/clock.h"
#include "platform/win/error.h"
#include "platform/win/thread.h"

using namespace zvui::detail;

namespace {

// A clock other than the system's may run at another speed: timed waits look again this often.
constexpr uint64_t kQueueMaxSliceMs = 50;

// Time and position of the last message PeekQueue handed out, even one it left in the queue. A
// posted message sets both, a timer only the time; WM_PAINT and WM_QUIT change neither.
thread_local DWORD t_lastTime = 0;
thread_local POINT t_lastPos = {0, 0};
// Depth of WaitServicingSentMessages calls on this thread: a count, not a flag, because a message
// served during one wait may start another.
thread_local int t_objectWaits = 0;
// Posted messages taken since Qt was last let in (0: let it in at the next look).
thread_local int t_postedRun = 0;
// Qt is let in at least once in this many posted messages taken in a row.
constexpr int kPostedBetweenPumps = 16;

// Blocks until the sent message was handled, handling what is sent to this thread meanwhile
// (two threads sending to each other never deadlock). Lock held.
void AwaitSent(std::unique_lock<std::mutex>& lock, ThreadQueue& self, const SentMessage& s)
{
    // ServeSentMessages takes the lock itself, so it is released around that call. The wake count
    // is read under the lock before sleeping, so a wake that comes after the check still ends the
    // wait.
    while (!s.done) {
        if (!self.sent.empty()) {
            lock.unlock();
            ServeSentMessages();
            lock.lock();
            continue;
        }
        uint64_t seen = self.wakeCount;
        self.wake.wait(lock, [&] { return self.wakeCount != seen || s.done; });
    }
}

// True for a descendant at any depth, but not for the parent itself. The walk stops at a window
// without a parent or one that is no longer found. Lock held.
bool IsChildLocked(HWND parent, HWND hwnd)
{
    WindowRecord* w = Find(hwnd);
    while (w && w->parent) {
        if (w->parent == parent) return true;
        w = Find(w->parent);
    }
    return false;
}

// No filter takes everything, -1 takes only messages without a window, and a window takes its own
// messages and those of its descendants.
bool MatchesWindow(HWND filter, HWND hwnd)
{
    if (!filter) return true;
    if (filter == reinterpret_cast<HWND>(static_cast<intptr_t>(-1))) return hwnd == nullptr;
    return hwnd == filter || IsChildLocked(filter, hwnd);
}

// Both ends count as inside. Zero for both means no filter, not message 0 alone.
bool MatchesRange(UINT min, UINT max, UINT msg)
{
    if (min == 0 && max == 0) return true;
    return msg >= min && msg <= max;
}

MSG MakeMsg(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG m{};
    m.hwnd = hwnd;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = GetTickCount();
    GetCursorPos(&m.pt);
    return m;
}

// Lets Qt deliver its events; with wait, blocks until one comes, the queue is woken or the
// deadline (on the replaceable clock) passes. Qt thread only, lock not held.
void PumpQt(bool wait, uint64_t deadline)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    if (!wait) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return;
    }
    // The timer belongs to the application object; QPointer turns null when that object deletes
    // it, so a later one gets a new timer.
    static QPointer<QTimer> timer;
    if (deadline != UINT64_MAX) {
        if (!timer) {
            timer = new QTimer(app);
            timer->setSingleShot(true);
        }
        uint64_t now = zvclock::Current().NowMs();
        // At time 1000 a deadline of 1200 gives a wait of 50 ms, not 200; the caller then looks at
        // the clock again. A deadline already passed gives 0.
        uint64_t ms = deadline > now ? std::min(deadline - now, kQueueMaxSliceMs) : 0;
        timer->start(static_cast<int>(ms));
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    if (timer) timer->stop();
}

// Blocks the calling thread until its queue is woken or its next timer is due. Called
// with the lock held; returns with it held.
void WaitForQueue(ThreadQueue& q, std::unique_lock<std::mutex>& lock, uint64_t seen)
{
    // The caller read seen before it looked at the queue. A different count now means something
    // arrived since, so sleeping here could miss it.
    if (q.wakeCount != seen) return;
    zvclock::Clock& clock = zvclock::Current();
    // A manual clock gets no timed wait. Otherwise the wait may end after one slice with nothing
    // due, so returning from here does not promise a message.
    uint64_t deadline = clock.IsManual() ? UINT64_MAX : NextTimerDue(q);
    if (q.gui) {
        BeforeQtWait();
        lock.unlock();
        PumpQt(true, deadline);
        lock.lock();
        return;
    }
    if (deadline == UINT64_MAX) {
        q.wake.wait(lock, [&] { return q.wakeCount != seen; });
        return;
    }
    uint64_t now = clock.NowMs();
    if (deadline <= now) return;
    uint64_t ms = std::min(deadline - now, kQueueMaxSliceMs);
    q.wake.wait_for(lock, std::chrono::milliseconds(ms), [&] { return q.wakeCount != seen; });
}

// Posted is kept apart from Other because only runs of posted messages let PeekInternal put off
// Qt.
enum class Found { None, Posted, Other };

Found PeekQueue(LPMSG out, HWND hwnd, UINT min, UINT max, UINT flags)
{
    std::unique_lock<std::mutex> lock(Lock());
    auto q = CurrentQueue();
    bool remove = (flags & PM_REMOVE) != 0;
    NoteInvalidWindows(*q);
    NoteDueTimers(*q);
    auto posted = std::find_if(q->posted.begin(), q->posted.end(), [&](const PostedMessage& p) {
        return MatchesWindow(hwnd, p.msg.hwnd) && MatchesRange(min, max, p.msg.message);
    });
    const bool havePosted = posted != q->posted.end();
    // Arrival numbers decide the order. If the first matching posted message has 7, a timer with 5
    // goes before it and a paint with 9 waits. Without a posted message the maximum stands in, so
    // any real arrival is earlier.
    const uint64_t postedArrival = havePosted ? posted->arrival : UINT64_MAX;
    const bool wantPaint = MatchesRange(min, max, WM_PAINT);
    const bool wantTimer = MatchesRange(min, max, WM_TIMER);
    // Posted messages first, unless a paint or a timer arrived before the first of them.
    MSG timer;
    uint64_t timerArrival = UINT64_MAX;
    // This call only looks, to learn the arrival; the call further down passes the caller's remove
    // choice.
    const bool timerDue = wantTimer && TakeDueTimer(*q, hwnd, false, &timer, &timerArrival);
    const bool paintFirst = wantPaint && EarliestPaintArrival(*q, hwnd) < postedArrival;
    const bool timerFirst = timerDue && timerArrival < postedArrival;
    if (havePosted && !paintFirst && !timerFirst) {
        MSG m = posted->msg;
        if (remove) q->posted.erase(posted);
        *out = m;
        t_lastTime = m.time;
        t_lastPos = m.pt;
        lock.unlock();
        if (remove) NoteInputMessage(m);
        return Found::Posted;
    }
    // WM_QUIT waits until no posted message matches the filter, and is returned whatever the
    // message range. Peeking without PM_REMOVE leaves the flag set, so it is found again.
    if (!havePosted && q->quit) {
        MSG m = MakeMsg(nullptr, WM_QUIT, static_cast<WPARAM>(q->quitCode), 0);
        if (remove) q->quit = false;
        *out = m;
        return Found::Other;
    }
    // Tested before the timer, so a paint wins when both precede the posted message. Nothing is
    // taken from the queue here: WM_PAINT keeps coming until the window's invalid region is
    // validated, as BeginPaint does.
    if (wantPaint && (!havePosted || paintFirst)) {
        HWND paint = WindowNeedingPaint(*q, hwnd);
        if (paint) {
            *out = MakeMsg(paint, WM_PAINT, 0, 0);
            return Found::Other;
        }
    }
    if (timerDue) {
        MSG m;
        if (TakeDueTimer(*q, hwnd, remove, &m)) {
            *out = m;
            t_lastTime = m.time;
            return Found::Other;
        }
    }
    return Found::None;
}

// Qt's events are let in before the queue is looked at, but not before each of a run of
// posted messages (they come before input, and letting Qt in is a system call): a drain of
// thousands of posted messages paid a poll for each.
bool PeekInternal(LPMSG out, HWND hwnd, UINT min, UINT max, UINT flags)
{
    const bool mayPump = !(flags & PM_NOYIELD) && IsGuiThread();
    bool pumped = false;
    if (mayPump && t_postedRun == 0) {
        PumpQt(false, 0);
        pumped = true;
    }
    ServeSentMessages();
    Found found = PeekQueue(out, hwnd, min, max, flags);
    // Before reporting an empty queue, Qt gets one chance if it had none in this call, since its
    // events may bring messages or sends.
    if (found == Found::None && mayPump && !pumped) {
        PumpQt(false, 0);
        pumped = true;
        ServeSentMessages();
        found = PeekQueue(out, hwnd, min, max, flags);
    }
    // A look that let Qt in and took a posted message sets the run to 1. The next 15 posted
    // messages bring it to 2, 3 and so on up to 15 and then 0, so the following look lets Qt in
    // again. Any other outcome resets it at once.
    if (found != Found::Posted || !mayPump)
        t_postedRun = 0;
    else
        t_postedRun = pumped ? 1 : (t_postedRun + 1) % kPostedBetweenPumps;
    return found != Found::None;
}

}  // namespace

namespace zvui {
namespace detail {

// Lock held by the caller. The number is raised before use, so a posted entry gets at least 1;
// TranslateMessage relies on 0 being earlier.
void PostLocked(ThreadQueue& q, const MSG& msg)
{
    q.posted.push_back(PostedMessage{msg, ++q.arrivals});
    Wake(q);
}

// Copies the procedure under the lock and runs it without. A window that is gone answers 0; one
// without a procedure goes to DefWindowProc.
LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    WNDPROC proc = nullptr;
    {
        std::lock_guard<std::mutex> guard(Lock());
        WindowRecord* w = Find(hwnd);
        if (!w) return 0;
        proc = w->proc;
    }
    return proc ? proc(hwnd, msg, wParam, lParam) : DefWindowProc(hwnd, msg, wParam, lParam);
}

// Takes the wake count as it is now, so wakes from before this call do not end the wait. Look at
// the queue first, and again afterwards.
void WaitForInputOrQt()
{
    std::unique_lock<std::mutex> lock(Lock());
    auto q = CurrentQueue();
    WaitForQueue(*q, lock, q->wakeCount);
}

void WaitForSentOrQt()
{
    {
        std::lock_guard<std::mutex> guard(Lock());
        if (!CurrentQueue()->sent.empty()) return;
        BeforeQtWait();
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// Runs entries until the list is empty, including those that arrive meanwhile, and tells whether
// there were any. Each is removed before it runs, so a handler that gets here again does not run
// it twice.
bool ServeSentMessages()
{
    bool any = false;
    for (;;) {
        std::shared_ptr<SentMessage> s;
        std::shared_ptr<ThreadQueue> q;
        {
            std::lock_guard<std::mutex> guard(Lock());
            q = CurrentQueue();
            if (q->sent.empty()) return any;
            s = q->sent.front();
            q->sent.pop_front();
            ++q->sendDepth;
        }
        LRESULT r = 0;
        bool ours = false;
        if (!s->call) {
            std::lock_guard<std::mutex> guard(Lock());
            WindowRecord* w = Find(s->hwnd);
            // The window may have been destroyed since the send. The entry then answers 0 but
            // still counts as handled, so the sender is released.
            ours = w && w->queue == q;
        }
        if (s->call)
            r = s->call();
        else if (ours)
            r = CallProc(s->hwnd, s->message, s->wParam, s->lParam);
        {
            std::lock_guard<std::mutex> guard(Lock());
            --q->sendDepth;
            s->result = r;
            s->done = true;
            s->handled = true;
            if (s->sender) Wake(*s->sender);
        }
        any = true;
    }
}

// Runs fn on the target's thread and waits for it; on the target's own thread it runs directly.
// False means fn did not run and result is untouched.
bool SendCall(const std::shared_ptr<ThreadQueue>& target, std::function<LRESULT()> fn, LRESULT* result)
{
    std::unique_lock<std::mutex> lock(Lock());
    if (!target || !target->alive) return false;
    auto self = CurrentQueue();
    if (self == target) {
        lock.unlock();
        LRESULT r = fn();
        if (result) *result = r;
        return true;
    }
    auto s = std::make_shared<SentMessage>();
    s->call = std::move(fn);
    s->sender = self;
    target->sent.push_back(s);
    Wake(*target);
    AwaitSent(lock, *self, *s);
    // A queue that ended answers what it still held without running it.
    if (!s->handled) return false;
    if (result) *result = s->result;
    return true;
}

bool InObjectWait() { return t_objectWaits > 0; }

}  // namespace detail
}  // namespace zvui

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    std::lock_guard<std::mutex> guard(Lock());
    std::shared_ptr<ThreadQueue> q;
    if (!hwnd) {
        q = CurrentQueue();
    } else {
        WindowRecord* w = Find(hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        q = w->queue;
    }
    // A null window posts to the calling thread's own queue. MakeMsg stamps the time and cursor
    // position now, not when the message is taken.
    if (!q->alive) return FALSE;
    PostLocked(*q, MakeMsg(hwnd, msg, wParam, lParam));
    return TRUE;
}

BOOL PostThreadMessage(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam)
{
    std::lock_guard<std::mutex> guard(Lock());
    auto q = QueueOfThread(threadId);
    if (!q || !q->alive) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    PostLocked(*q, MakeMsg(nullptr, msg, wParam, lParam));
    return TRUE;
}

void PostQuitMessage(int exitCode)
{
    std::lock_guard<std::mutex> guard(Lock());
    auto q = CurrentQueue();
    // Only a flag is set; PeekQueue builds the WM_QUIT message from it. A second call before it is
    // taken replaces the exit code.
    q->quit = true;
    q->quitCode = exitCode;
    Wake(*q);
}

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    std::unique_lock<std::mutex> lock(Lock());
    WindowRecord* w = Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    auto self = CurrentQueue();
    if (w->queue == self) {
        lock.unlock();
        return CallProc(hwnd, msg, wParam, lParam);
    }
    // The record pointer is good only while the lock is held, and AwaitSent releases it, so the
    // queue is kept by its own shared pointer.
    auto target = w->queue;
    if (!target->alive) return 0;
    auto s = std::make_shared<SentMessage>();
    s->hwnd = hwnd;
    s->message = msg;
    s->wParam = wParam;
    s->lParam = lParam;
    s->sender = self;
    target->sent.push_back(s);
    Wake(*target);
    AwaitSent(lock, *self, *s);
    return s->result;
}

BOOL SendNotifyMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    std::unique_lock<std::mutex> lock(Lock());
    WindowRecord* w = Find(hwnd);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (w->queue == CurrentQueue()) {
        lock.unlock();
        CallProc(hwnd, msg, wParam, lParam);
        return TRUE;
    }
    if (!w->queue->alive) return FALSE;
    // No sender is set, so nobody waits or is woken and the result is dropped. A window of the
    // calling thread was already served directly above.
    auto s = std::make_shared<SentMessage>();
    s->hwnd = hwnd;
    s->message = msg;
    s->wParam = wParam;
    s->lParam = lParam;
    w->queue->sent.push_back(s);
    Wake(*w->queue);
    return TRUE;
}

// True while ServeSentMessages runs an entry. A send within the same thread calls the procedure
// directly and does not count.
BOOL InSendMessage()
{
    std::lock_guard<std::mutex> guard(Lock());
    return CurrentQueue()->sendDepth > 0;
}

BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMsg)
{
    if (!msg) return FALSE;
    return PeekInternal(msg, hwnd, filterMin, filterMax, removeMsg) ? TRUE : FALSE;
}

// Returns 0 for WM_QUIT and -1 for a null pointer or unknown window, so a loop that tests only for
// nonzero takes -1 for a message.
BOOL GetMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax)
{
    if (!msg) return -1;
    if (hwnd && hwnd != reinterpret_cast<HWND>(static_cast<intptr_t>(-1)) && !IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    for (;;) {
        uint64_t seen;
        {
            std::lock_guard<std::mutex> guard(Lock());
            // Read before the look: a message posted between the look and the wait changes the
            // count, and WaitForQueue returns at once.
            seen = CurrentQueue()->wakeCount;
        }
        if (PeekInternal(msg, hwnd, filterMin, filterMax, PM_REMOVE)) return msg->message != WM_QUIT;
        std::unique_lock<std::mutex> lock(Lock());
        auto q = CurrentQueue();
        WaitForQueue(*q, lock, seen);
    }
}

BOOL WaitMessage()
{
    for (;;) {
        if (IsGuiThread()) PumpQt(false, 0);
        ServeSentMessages();
        std::unique_lock<std::mutex> lock(Lock());
        auto q = CurrentQueue();
        if (QueueStatusLocked(*q) & QS_ALLEVENTS) return TRUE;
        uint64_t seen = q->wakeCount;
        WaitForQueue(*q, lock, seen);
    }
}

LRESULT DispatchMessage(const MSG* msg)
{
    if (!msg) return 0;
    // A timer callback travels in lParam and is called without looking up the window. It gets the
    // tick count at dispatch, not the message's time.
    if (msg->message == WM_TIMER && msg->lParam) {
        reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
        return 0;
    }
    if (!msg->hwnd) return 0;
    {
        std::lock_guard<std::mutex> guard(Lock());
        WindowRecord* w = Find(msg->hwnd);
        // A procedure runs only on the thread that owns its window, so a message for another
        // thread's window is refused.
        if (!w || w->queue != CurrentQueue()) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
    }
    return CallProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

namespace {

// The character a virtual key types on a US keyboard, 0 for none.
int CharOfKey(UINT vk, bool shift, bool capsLock, bool control)
{
    // Control with C gives 'C' - 'A' + 1 = 3. Shift and Caps Lock together cancel out, leaving a
    // lower-case letter.
    if (vk >= 'A' && vk <= 'Z') {
        if (control) return static_cast<int>(vk - 'A' + 1);
        bool upper = shift != capsLock;
        return upper ? static_cast<int>(vk) : static_cast<int>(vk - 'A' + 'a');
    }
    if (control) return 0;
    if (vk >= '0' && vk <= '9') {
        static const char shifted[] = ")!@#$%^&*(";
        return shift ? shifted[vk - '0'] : static_cast<int>(vk);
    }
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return static_cast<int>('0' + (vk - VK_NUMPAD0));
    switch (vk) {
    case VK_SPACE: return ' ';
    case VK_RETURN: return '\r';
    case VK_BACK: return '\b';
    case VK_TAB: return '\t';
    case VK_ESCAPE: return 0x1B;
    case VK_MULTIPLY: return '*';
    case VK_ADD: return '+';
    case VK_SUBTRACT: return '-';
    case VK_DECIMAL: return '.';
    case VK_DIVIDE: return '/';
    case VK_OEM_1: return shift ? ':' : ';';
    case VK_OEM_PLUS: return shift ? '+' : '=';
    case VK_OEM_COMMA: return shift ? '<' : ',';
    case VK_OEM_MINUS: return shift ? '_' : '-';
    case VK_OEM_PERIOD: return shift ? '>' : '.';
    case VK_OEM_2: return shift ? '?' : '/';
    case VK_OEM_3: return shift ? '~' : '`';
    case VK_OEM_4: return shift ? '{' : '[';
    case VK_OEM_5: return shift ? '|' : '\\';
    case VK_OEM_6: return shift ? '}' : ']';
    case VK_OEM_7: return shift ? '"' : '\'';
    default: return 0;
    }
}

}  // namespace

BOOL TranslateMessage(const MSG* msg)
{
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
    UINT charMsg = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
    std::string chars;
    std::lock_guard<std::mutex> guard(Lock());
    auto q = CurrentQueue();
    // Text stored under the key's number is used once and then erased. Without any, the character
    // is worked out from the key state.
    DWORD key = msg->lPrivate & ~kDeliveredInput;
    auto typed = key ? q->typedText.find(key) : q->typedText.end();
    if (typed != q->typedText.end()) {
        chars = typed->second;
        q->typedText.erase(typed);
    } else {
        bool shift = GetKeyState(VK_SHIFT) < 0;
        bool caps = (GetKeyState(VK_CAPITAL) & 1) != 0;
        // Control with Alt held is not treated as Control, so the key types its ordinary
        // character.
        bool control = GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_MENU) >= 0;
        int c = CharOfKey(static_cast<UINT>(msg->wParam), shift, caps, control);
        if (c) chars.push_back(static_cast<char>(c));
    }
    if (chars.empty()) return FALSE;
    // The characters come next, before anything posted after the key.
    for (size_t i = chars.size(); i-- > 0;) {
        // Pushing to the front reverses the order, so the loop runs backwards: for "ab", b goes in
        // first, then a, and a is read first. Each byte becomes its own message, with the time and
        // position of the key.
        MSG m = *msg;
        m.message = charMsg;
        m.wParam = static_cast<unsigned char>(chars[i]);
        m.lPrivate = 0;
        // Arrival 0 comes before any paint or timer, which would need a smaller number to go
        // first.
        q->posted.push_front(PostedMessage{m, 0});
    }
    Wake(*q);
    return TRUE;
}

DWORD GetQueueStatus(UINT flags)
{
    std::lock_guard<std::mutex> guard(Lock());
    DWORD bits = QueueStatusLocked(*CurrentQueue()) & flags;
    // Both halves carry the same bits: 0x0008 gives 0x00080008.
    return (bits << 16) | bits;
}

DWORD GetMessageTime() { return t_lastTime; }

DWORD GetMessagePos()
{
    // Each coordinate is cut to a signed 16-bit half; -5 is stored as 0xFFFB and reads back as -5
    // through a SHORT.
    return static_cast<DWORD>(MAKELONG(static_cast<SHORT>(t_lastPos.x), static_cast<SHORT>(t_lastPos.y)));
}

namespace zvui {

DWORD WaitServicingSentMessages(HANDLE handle, DWORD ms)
{
    struct Waiting {
        Waiting() { ++t_objectWaits; }
        ~Waiting() { --t_objectWaits; }
    } waiting;
    const uint64_t start = zvclock::Current().NowMs();
    DWORD left = ms;
    for (;;) {
        DWORD r = MsgWaitForMultipleObjects(1, &handle, FALSE, left, QS_SENDMESSAGE);
        // WAIT_OBJECT_0 + 1 means that a sent message came, not that the handle was signalled. Any
        // other result ends the wait.
        if (r != WAIT_OBJECT_0 + 1) return r;
        ServeSentMessages();
        if (ms != INFINITE) {
            uint64_t now = zvclock::Current().NowMs();
            uint64_t spent = now > start ? now - start : 0;
            // The time left is counted from the start, so served messages do not extend the limit:
            // of 500 ms with 200 spent, 300 remain.
            left = spent >= ms ? 0 : static_cast<DWORD>(ms - spent);
        }
    }
}

}  // namespace zvui
