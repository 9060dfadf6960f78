#include "platform/net/completion.h"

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

namespace {

struct Expected {
    std::function<void()> finish;
    uint64_t load = 0;
    std::shared_ptr<std::atomic<bool>> posted;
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

    ~Notifier()
    {
        for (auto& entry : expected) zvclock::EndLoad(entry.second.load);
    }
};

// The window itself goes with the thread's message queue when the thread ends.
thread_local Notifier t_notifier;

LRESULT NotifierProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == kFinishMessage && hwnd == t_notifier.hwnd) {
        // Every piece posted so far, oldest first: the order in which other threads ended
        // their work does not show.
        std::vector<uint64_t> due, noted;
        for (const auto& entry : t_notifier.expected) {
            if (entry.second.notes) noted.push_back(entry.first);
            if (entry.second.posted->load(std::memory_order_acquire)) due.push_back(entry.first);
        }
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
    Expected entry{std::move(finish), zvclock::BeginLoad(what), std::make_shared<std::atomic<bool>>(false),
                   std::move(progress), nullptr};
    if (entry.progress) entry.notes = std::make_shared<Notes>();
    ticket->hwnd = hwnd;
    ticket->id = id;
    ticket->load = entry.load;
    ticket->posted = entry.posted;
    ticket->notes = entry.notes;
    t_notifier.expected.emplace(id, std::move(entry));
    return true;
}

void Post(const Ticket& ticket)
{
    // Marked before the message goes, so that an earlier message already runs it; arrived
    // once the message is in the queue.
    if (ticket.posted) ticket.posted->store(true, std::memory_order_release);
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
    PostMessage(ticket.hwnd, kFinishMessage, 0, static_cast<LPARAM>(ticket.id));
}

size_t ExpectedCount() { return t_notifier.expected.size(); }

}  // namespace detail
}  // namespace zvnet
