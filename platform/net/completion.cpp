#include "platform/net/completion.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

#include "platform/ui/queue.h"
#include "platform/ui/window.h"
#include "platform/win/pendingload.h"

namespace zvnet {
namespace detail {

namespace {

constexpr char kClassName[] = "ZvNetCompletion";
constexpr UINT kFinishMessage = WM_APP + 0x3E1;

}  // namespace

struct Notes {
    std::mutex lock;
    std::deque<std::pair<uint64_t, uint64_t>> queue;
};

// The ids of a thread's work that other threads posted or noted since its message loop
// last looked, so that it finds them without looking at the rest.
struct Inbox {
    std::mutex lock;
    std::vector<uint64_t> posted, noted;
};

namespace {

struct Expected {
    std::function<void()> finish;
    uint64_t load = 0;
    std::function<void(uint64_t, uint64_t)> progress;
    std::shared_ptr<Notes> notes;
};

// Hands the notes that came for a piece of work to its progress (copies: progress may
// end or start work).
void RunNotes(std::shared_ptr<Notes> notes, std::function<void(uint64_t, uint64_t)> progress)
{
    if (!notes) return;
    for (;;) {
        std::pair<uint64_t, uint64_t> note;
        {
            std::lock_guard<std::mutex> guard(notes->lock);
            if (notes->queue.empty()) return;
            note = notes->queue.front();
            notes->queue.pop_front();
        }
        if (progress) progress(note.first, note.second);
    }
}

struct Notifier {
    HWND hwnd = nullptr;
    uint64_t nextId = 1;
    std::map<uint64_t, Expected> expected;  // in the order expected
    std::shared_ptr<Inbox> inbox = std::make_shared<Inbox>();

    ~Notifier()
    {
        for (auto& entry : expected) zvclock::EndLoad(entry.second.load);
    }
};

// The window itself goes with the thread's message queue when the thread ends.
thread_local Notifier t_notifier;

std::atomic<uint64_t> g_looked{0};

// The ids taken once each, in the order expected.
void Sorted(std::vector<uint64_t>& ids)
{
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

LRESULT NotifierProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == kFinishMessage && hwnd == t_notifier.hwnd) {
        // Every piece posted so far, oldest first: the order in which other threads ended
        // their work does not show.
        std::vector<uint64_t> due, noted;
        {
            Inbox& inbox = *t_notifier.inbox;
            std::lock_guard<std::mutex> guard(inbox.lock);
            due.swap(inbox.posted);
            noted.swap(inbox.noted);
        }
        Sorted(due);
        Sorted(noted);
        g_looked.fetch_add(due.size() + noted.size(), std::memory_order_relaxed);
        for (uint64_t id : noted) {
            // Each looked up again: progress may end work.
            auto it = t_notifier.expected.find(id);
            if (it != t_notifier.expected.end()) RunNotes(it->second.notes, it->second.progress);
        }
        for (uint64_t id : due) {
            auto it = t_notifier.expected.find(id);
            if (it == t_notifier.expected.end()) continue;
            // Out of the table first: finishing may start (and expect) more work.
            Expected done = std::move(it->second);
            t_notifier.expected.erase(it);
            RunNotes(done.notes, done.progress);
            done.finish();
            zvclock::EndLoad(done.load);
        }
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

bool RegisterNotifierClass()
{
    static std::once_flag once;
    static bool registered = false;
    std::call_once(once, [] {
        WNDCLASS wc{};
        wc.lpfnWndProc = &NotifierProc;
        wc.lpszClassName = kClassName;
        WNDCLASS existing{};
        registered = RegisterClass(&wc) != 0 || GetClassInfo(nullptr, kClassName, &existing);
    });
    return registered;
}

HWND NotifierWindow()
{
    if (t_notifier.hwnd && IsWindow(t_notifier.hwnd)) return t_notifier.hwnd;
    t_notifier.hwnd = nullptr;
    if (!RegisterNotifierClass()) return nullptr;
    t_notifier.hwnd = CreateWindowEx(0, kClassName, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    return t_notifier.hwnd;
}

}  // namespace

bool Expect(std::function<void()> finish, const std::string& what, Ticket* ticket)
{
    return Expect(std::move(finish), nullptr, what, ticket);
}

bool Expect(std::function<void()> finish, std::function<void(uint64_t, uint64_t)> progress, const std::string& what,
            Ticket* ticket)
{
    HWND hwnd = NotifierWindow();
    if (!hwnd) return false;
    uint64_t id = t_notifier.nextId++;
    Expected entry{std::move(finish), zvclock::BeginLoad(what), std::move(progress), nullptr};
    if (entry.progress) entry.notes = std::make_shared<Notes>();
    ticket->hwnd = hwnd;
    ticket->id = id;
    ticket->load = entry.load;
    ticket->notes = entry.notes;
    ticket->inbox = t_notifier.inbox;
    t_notifier.expected.emplace(id, std::move(entry));
    return true;
}

void Post(const Ticket& ticket)
{
    // In the inbox before the message goes, so that an earlier message already runs it;
    // arrived once the message is in the queue.
    if (ticket.inbox) {
        std::lock_guard<std::mutex> guard(ticket.inbox->lock);
        ticket.inbox->posted.push_back(ticket.id);
    }
    PostMessage(ticket.hwnd, kFinishMessage, 0, static_cast<LPARAM>(ticket.id));
    zvclock::LoadArrived(ticket.load);
}

void Note(const Ticket& ticket, uint64_t done, uint64_t total)
{
    if (!ticket.notes) return;
    {
        std::lock_guard<std::mutex> guard(ticket.notes->lock);
        ticket.notes->queue.emplace_back(done, total);
    }
    if (ticket.inbox) {
        std::lock_guard<std::mutex> guard(ticket.inbox->lock);
        ticket.inbox->noted.push_back(ticket.id);
    }
    PostMessage(ticket.hwnd, kFinishMessage, 0, static_cast<LPARAM>(ticket.id));
}

size_t ExpectedCount() { return t_notifier.expected.size(); }

uint64_t LookedAtCount() { return g_looked.load(std::memory_order_relaxed); }

}  // namespace detail
}  // namespace zvnet
