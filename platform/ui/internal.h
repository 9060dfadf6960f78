// Internal to platform/ui: the records behind window handles, the per-thread message
// queues and the one lock that guards them. No window procedure runs with the lock held.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <QPointer>
#include <QRegion>
#include <QWidget>

#include "platform/ui/handles.h"
#include "platform/ui/messages.h"
#include "platform/ui/timer.h"
#include "platform/ui/window.h"

namespace gdi {
class Surface;
}

namespace zvui {
namespace detail {

struct ThreadQueue;

// One message sent from another thread, waiting for its window's thread.
struct SentMessage {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    LRESULT result = 0;
    bool done = false;
    bool handled = false;  // by the receiving thread, not answered for a queue that ended
    std::shared_ptr<ThreadQueue> sender;
    // A call run on the receiving thread instead of a window procedure (SendCall).
    std::function<LRESULT()> call;
};

struct WindowTimer {
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    UINT elapse = 0;
    uint64_t due = 0;  // on the replaceable clock
    TIMERPROC proc = nullptr;
    uint64_t arrival = 0;  // the queue's arrival count when it was first found due; 0 before
};

// A posted message and its place in the order in which the queue's work arrived.
struct PostedMessage {
    MSG msg{};
    uint64_t arrival = 0;
};

struct ThreadQueue {
    DWORD threadId = 0;
    bool alive = true;
    bool gui = false;  // the Qt application's thread: waits also serve Qt's events
    std::deque<PostedMessage> posted;
    // Counts what arrives: posted messages, and windows and timers found needing their
    // WM_PAINT or WM_TIMER. A paint or a timer that arrived before the first posted message
    // comes before it, so that a stream of posted messages never starves them.
    uint64_t arrivals = 0;
    std::deque<std::shared_ptr<SentMessage>> sent;
    std::vector<WindowTimer> timers;
    bool quit = false;
    int quitCode = 0;
    uint64_t wakeCount = 0;
    std::condition_variable wake;
    int sendDepth = 0;  // sent messages being handled on this thread
    // Text typed with the key presses Qt delivered, for TranslateMessage (by MSG::lPrivate).
    std::map<DWORD, std::string> typedText;
    DWORD nextTextKey = 1;
};

struct ClassRecord {
    std::string name;
    WNDCLASS wc{};
};

struct WindowRecord {
    HWND hwnd = nullptr;
    std::shared_ptr<ClassRecord> cls;
    std::shared_ptr<ThreadQueue> queue;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    HWND parent = nullptr;  // child windows only
    HWND owner = nullptr;   // top-level windows created with a parent
    std::vector<HWND> children;  // top of the z-order first
    LONG_PTR id = 0;
    HINSTANCE instance = nullptr;
    RECT rect{};  // in the parent's client area, or on the screen
    std::string text;
    LONG_PTR userData = 0;
    void* object = nullptr;
    HMENU systemMenu = nullptr;
    bool destroying = false;
    bool created = false;  // WM_NCCREATE has been answered
    void* font = nullptr;  // WM_SETFONT
    HICON icons[2] = {nullptr, nullptr};  // WM_SETICON: small, big
    // Painting: the invalid part of the client area and the window's pixels.
    QRegion update;
    bool erase = false;
    bool internalPaint = false;
    uint64_t paintArrival = 0;  // the queue's arrival count when it was found invalid; 0 when valid
    std::shared_ptr<gdi::Surface> surface;
    uint64_t surfaceVersion = 0;
    std::vector<HDC> dcs;  // GetDC and BeginPaint contexts not yet released
    QPointer<QWidget> widget;
};

// The lock over every record of this layer.
std::mutex& Lock();

// With Lock() held: the record of a live window, or nullptr.
WindowRecord* Find(HWND hwnd);
// With Lock() held: enters a new record and gives its handle; handles are never reused.
HWND AddWindow(std::unique_ptr<WindowRecord> rec);
void RemoveWindow(HWND hwnd);
// With Lock() held: every live window, oldest first.
std::vector<WindowRecord*> AllWindows();
const std::map<uintptr_t, std::unique_ptr<WindowRecord>>& WindowTable();
// With Lock() held: the calling thread's queue, made on first use.
std::shared_ptr<ThreadQueue> CurrentQueue();
// With Lock() held: the queue of a thread that has one.
std::shared_ptr<ThreadQueue> QueueOfThread(DWORD threadId);
// With Lock() held: the queues of every thread.
std::vector<std::shared_ptr<ThreadQueue>> AllQueues();
// With Lock() held: ends a wait of the queue's thread (condition, Qt, kernel waits).
void Wake(ThreadQueue& q);
// On the Qt thread, with Lock() held, after it last looked at its queue and before it lets
// Qt wait for events (running nothing between): the next Wake writes to Qt's dispatcher
// again. Until then the wake written since the last call, not yet taken, ends the wait, and
// the wakes after it are not written (a job posting thousands of messages while the thread
// ran others made a write to the dispatcher each).
void BeforeQtWait();
// Whether the caller is the Qt application's thread; HasWidgets also needs a QApplication.
bool IsGuiThread();
bool HasWidgets();
// With Lock() held: QS_ bits of what waits in the queue.
DWORD QueueStatusLocked(ThreadQueue& q);

// With Lock() held: adds a posted message to a queue and wakes its thread.
void PostLocked(ThreadQueue& q, const MSG& msg);

// Calls the window procedure of a window of the calling thread (lock not held).
LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Runs the sent messages waiting for the calling thread; true when one ran (lock not held).
bool ServeSentMessages();

// Runs fn on the thread of the queue as a message sent from the calling thread would run:
// the caller blocks until it ran, meanwhile handling what is sent to it. False, without
// running fn, when that thread's queue is gone or goes first (lock not held).
bool SendCall(const std::shared_ptr<ThreadQueue>& target, std::function<LRESULT()> fn, LRESULT* result);
// With Lock() held: the queue of the Qt application's thread, or nullptr while it has none.
std::shared_ptr<ThreadQueue> GuiQueueLocked();
// True while the calling thread waits in WaitServicingSentMessages: what it runs then (a sent
// message, a sent call) must not take its posted messages, which wait for the wait to end.
bool InObjectWait();

// Position of a window's client area on the screen (lock held).
POINT ClientOriginLocked(const WindowRecord& w);

// MSG::lPrivate bit of the input messages made from Qt's events; the other bits key the
// text typed with a key press.
constexpr DWORD kDeliveredInput = 0x80000000u;

// Key and mouse-button state kept from the messages the thread took from its queue, and
// from input as it arrives.
void NoteInputMessage(const MSG& msg);
void NoteInputArrived(const MSG& msg);

// Painting helpers for the queue: the first window of the queue's thread that needs a
// WM_PAINT and passes the filter (lock held).
HWND WindowNeedingPaint(const ThreadQueue& q, HWND filter);
// Gives each window of the queue that has become invalid its arrival (lock held).
void NoteInvalidWindows(ThreadQueue& q);
// The earliest arrival among the windows WindowNeedingPaint could give, UINT64_MAX for none.
uint64_t EarliestPaintArrival(const ThreadQueue& q, HWND filter);
// Drops what paint owns of a window being destroyed (lock held).
void ForgetPaint(WindowRecord& w);
// Keeps the surface at the client size, with the pixels that still fit (lock held).
void ResizeSurfaceLocked(WindowRecord& w);
// WM_ERASEBKGND's default: the class brush over the client area; nonzero when erased.
LRESULT EraseBackground(HWND hwnd, HDC dc);

// Window timers: the first due timer of the queue that passes the filter (lock held), and
// its arrival when asked.
bool TakeDueTimer(ThreadQueue& q, HWND filter, bool remove, MSG* out, uint64_t* arrival = nullptr);
// Gives each timer of the queue that has become due its arrival (lock held).
void NoteDueTimers(ThreadQueue& q);
// Earliest due time of the queue's timers, or UINT64_MAX (lock held).
uint64_t NextTimerDue(const ThreadQueue& q);
void KillTimersOf(ThreadQueue& q, HWND hwnd);

// The pointer moved to a screen point (input from Qt).
void NotePointer(POINT screen);
// With Lock() held: the window holding the mouse capture, or nullptr.
HWND CaptureLocked();
// With Lock() held: the focus window, or nullptr.
HWND GetFocusLocked();

// Qt widgets: made for windows created on the Qt application's thread. All of these are
// called without the lock (Qt may call back into the layer at once) and do nothing for a
// window without a widget; from another thread the work is queued to Qt's thread.
void CreateWidget(HWND hwnd);
void DestroyWidget(HWND hwnd);
void SyncWidgetGeometry(HWND hwnd);
void SyncWidgetVisible(HWND hwnd);
void SyncWidgetText(HWND hwnd);
void SyncWidgetIcon(HWND hwnd);
void SyncWidgetEnabled(HWND hwnd);
void FocusWidget(HWND hwnd);
void UpdateWidget(HWND hwnd, const QRegion& area);
void GrabMouse(HWND hwnd, bool grab);

// Called once, by the next window the calling thread creates, before its first message
// (how a window object attaches itself and subclasses the window).
void SetCreationHook(void (*hook)(HWND hwnd));

// Blocks until the thread's queue is woken, its next timer is due, or (on the Qt thread)
// Qt delivered events; lock not held.
void WaitForInputOrQt();

// On the Qt thread: blocks until Qt delivered events or the thread's queue was woken, unless
// a message sent to the thread waits already; lock not held.
void WaitForSentOrQt();

}  // namespace detail
}  // namespace zvui
