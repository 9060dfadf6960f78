#include "platform/net/completion.h"

#include <map>
#include <mutex>

#include "platform/ui/queue.h"
#include "platform/ui/window.h"

namespace zvnet {
namespace detail {

namespace {

constexpr char kClassName[] = "ZvNetCompletion";
constexpr UINT kFinishMessage = WM_APP + 0x3E1;

struct Notifier {
    HWND hwnd = nullptr;
    uint64_t nextId = 1;
    std::map<uint64_t, std::function<void()>> expected;
};

// The window itself goes with the thread's message queue when the thread ends.
thread_local Notifier t_notifier;

LRESULT NotifierProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == kFinishMessage && hwnd == t_notifier.hwnd) {
        auto it = t_notifier.expected.find(static_cast<uint64_t>(lParam));
        if (it != t_notifier.expected.end()) {
            // Out of the table first: finishing may start (and expect) more work.
            std::function<void()> finish = std::move(it->second);
            t_notifier.expected.erase(it);
            finish();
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

bool Expect(std::function<void()> finish, Ticket* ticket)
{
    HWND hwnd = NotifierWindow();
    if (!hwnd) return false;
    uint64_t id = t_notifier.nextId++;
    t_notifier.expected.emplace(id, std::move(finish));
    ticket->hwnd = hwnd;
    ticket->id = id;
    return true;
}

void Post(const Ticket& ticket)
{
    PostMessage(ticket.hwnd, kFinishMessage, 0, static_cast<LPARAM>(ticket.id));
}

size_t ExpectedCount() { return t_notifier.expected.size(); }

}  // namespace detail
}  // namespace zvnet
