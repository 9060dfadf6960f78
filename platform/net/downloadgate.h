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
//
// The gate also holds the work's reach, fixed when the work is opened: a binding of an
// address the work may not fetch is refused before anything is read.
//
// A work's gate has two lanes, each with its own turns and bound as above: the gate itself
// for what the work's pages and objects name, and its script lane (ScriptLane) for loads a
// script starts, so that a script filling its lane never holds a page's picture. What the
// work's materials brought is kept by the gate for the work's life (Kept), while the budget
// holds it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/net/address.h"

namespace zvnet {

class KeptMaterials;
std::shared_ptr<KeptMaterials> MakeKeptMaterials();

// The text a binding ends with (OnStopBinding) when the work's budget could not hold what
// it fetches, or could not when it was fetched before and still cannot.
constexpr char kOverBudgetText[] = "the work's memory cannot hold it";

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

    // Whether the work's budget could give bytes now, without making room or taking them:
    // a material it could not hold is asked for again only then. Set before the gate is
    // shared; none: always.
    using Fits = std::function<bool(uint64_t bytes)>;
    void SetFits(Fits fits) { fits_ = std::move(fits); }
    bool CouldTake(uint64_t bytes) const { return !fits_ || fits_(bytes); }

    // The lane of the work's script loads: the same budget, turns of its own; made on first
    // use. Asked of a work's gate (the gate itself), not of a lane.
    std::shared_ptr<DownloadGate> ScriptLane()
    {
        std::call_once(laneMade_, [this] {
            lane_ = std::make_shared<DownloadGate>(reach_, take_);
            lane_->fits_ = fits_;
            lane_->isLane_ = true;
        });
        return lane_;
    }
    bool IsScriptLane() const { return isLane_; }

    // The work has closed: the materials it kept go (those still read go with their last
    // reader), and what it left charged (libraries kept after it) may go whenever room is
    // wanted.
    void SetClosed();
    bool IsClosed() const { return closed_; }

    // What the work's materials brought, by address (keptmaterials.h).
    KeptMaterials& Kept() const { return *kept_; }

private:
    const std::string reach_;
    TakeBytes take_;
    Fits fits_;
    std::once_flag laneMade_;
    std::shared_ptr<DownloadGate> lane_;
    bool isLane_ = false;
    std::atomic<bool> closed_{false};
    std::shared_ptr<KeptMaterials> kept_ = MakeKeptMaterials();
};

}  // namespace zvnet
