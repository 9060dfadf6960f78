// The gate every download of one work passes: what the work's bind contexts (or monikers)
// carry to their bindings (SetBindGate, SetMonikerGate). The bytes of a download are taken
// from the work's memory budget as they arrive, and stay taken with the one copy kept of
// them: in the stream handed over, then with whoever takes them out of it
// (TakeMemStreamBytes); a download whose next bytes the budget cannot hold fails, as one
// over its byte cap does. At most kMaxLoadsInFlight asynchronous downloads of a gate run
// at once; later ones wait their turn, in the order they were started, kMaxLoadsWaiting at
// most: one started past that fails at once (its callback hears so later, as of any
// failed download). A binding that runs
// in its caller's call is charged alike but not counted (its caller waits for it).
// The gate also holds the work's reach, fixed when the work is opened: a binding of an
// address the work may not fetch is refused before anything is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/net/address.h"

namespace zvnet {

class DownloadGate {
public:
    // Takes bytes from the work's budget: a share that gives them back when it goes, or
    // null when they are not left. Called on any thread.
    using TakeBytes = std::function<std::shared_ptr<void>(uint64_t bytes)>;

    static constexpr size_t kMaxLoadsInFlight = 8;
    static constexpr size_t kMaxLoadsWaiting = 1024;

    // reach: what the work may fetch (Reaches): kAnySite, its site, or "" for nothing.
    DownloadGate(std::string reach, TakeBytes take) : reach_(std::move(reach)), take_(std::move(take)) {}
    DownloadGate(const DownloadGate&) = delete;
    DownloadGate& operator=(const DownloadGate&) = delete;

    std::shared_ptr<void> Take(uint64_t bytes) const { return take_ ? take_(bytes) : nullptr; }

    const std::string& Reach() const { return reach_; }
    bool Reaches(const Address& address) const { return zvnet::Reaches(reach_, address); }
    bool Reaches(const std::string& gbk) const { return zvnet::Reaches(reach_, gbk); }

private:
    const std::string reach_;
    TakeBytes take_;
};

}  // namespace zvnet
