#include "platform/net/offthread.h"

#include <system_error>
#include <thread>
#include <utility>

#include "platform/net/completion.h"

namespace zvnet {

bool RunOffThread(std::function<void()> work, std::function<void()> finish, const std::string& what)
{
    detail::Ticket ticket;
    if (!detail::Expect(std::move(finish), what, &ticket)) return false;
    auto run = [work = std::move(work), ticket] {
        work();
        detail::Post(ticket);
    };
    try {
        std::thread(run).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the work is done here, and finished all the same.
        run();
    }
    return true;
}

}  // namespace zvnet
