// The share of one frame that all the script runs of a page spend together (Lua runs and
// Flash movies alike), in steps of the Lua machine. The count decides: each frame starts
// with the whole share, a run may spend all that is left (and up to its own bound), a run
// that can wait and finds half of it spent waits for the next frame, and those that wait
// take turns in the order they began to wait. What the stopped runs of one owner (an object,
// a movie) take is owed by that owner alone, and the page pays back a sixteenth of a share a
// frame, one owner after another. The one
// clock is a backstop of the processor's user time per run, far above what any run the
// count allows takes: a run that reaches it shows a price that is wrong.
#pragma once

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <deque>
#include <unordered_map>
#include <utility>

namespace scriptshare {

// CPU time of the calling thread, seconds.
inline double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The time the calling thread ran its own code, seconds: what the kernel did for it (page
// faults of fresh memory, system calls) is not counted.
inline double ThreadUserSeconds()
{
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return static_cast<double>(u.ru_utime.tv_sec) + static_cast<double>(u.ru_utime.tv_usec) / 1e6;
}

// A frame's share: about 0.4 s of the frame's thread here, so that a page whose scripts
// spend it every frame still shows a few frames a second, while a page's honest scripts
// fit in it (a lesson's tally of ten million turns, a movie's loop of 100,000 passes).
constexpr long long kFrameShare = 150000000;
// Runs that can wait start only while the frame has spent less than this part of its share
// (a half).
constexpr long long kStartWithin = 2;
// What owners' stopped runs took is paid back at a share / kStopRepayment a frame (about a
// frame's time of 30 ms), the first stopped first: until its stops are paid back an owner's
// runs that can wait wait, so that scripts restarted after every stop hold the thread at
// most about as long as the frames take beside them, and the page plays at half its speed
// at least.
constexpr long long kStopRepayment = 16;
// The backstop: user time of the frame's thread one outermost run may use, whatever its
// count says. The most a run may count (a Lua run's bound, two shares) takes about a second
// here, twice that where a price is out by the bench's margin, and a busy machine adds a
// little to the user time of the same work: the backstop lies far above all of that.
constexpr double kRunScriptSeconds = 5;
// The line a run ended by the backstop reports.
constexpr const char* kOverTimeMessage = "the run used 5 s of the processor within its count: a price is wrong";

class FrameShare {
public:
    // debts: whether a stop is owed for by its owner (kStopRepayment); a share of one movie
    // played alone owes nothing.
    explicit FrameShare(long long whole = kFrameShare, bool debts = true) : whole_(whole), left_(whole), debts_(debts) {}

    // A frame starts: the whole share. Stops are paid back a frame's part; a waiter that has
    // not asked for a few frames has gone and loses its place.
    void BeginFrame()
    {
        left_ = whole_;
        spent_ = 0;
        ++frame_;
        long long repaid = whole_ / kStopRepayment;
        while (repaid > 0 && !owed_.empty()) {
            const long long part = std::min(repaid, owed_.front().second);
            repaid -= part;
            if ((owed_.front().second -= part) <= 0) owed_.pop_front();
        }
        waiting_.erase(std::remove_if(waiting_.begin(), waiting_.end(),
                                      [this](const Waiter& w) { return frame_ - w.asked > kWaiterGoneFrames; }),
                       waiting_.end());
        for (auto it = owners_.begin(); it != owners_.end();)
            it = frame_ - it->second.seen > kForgetFrames ? owners_.erase(it) : std::next(it);
    }
    // Tests size the share down.
    void SetWhole(long long whole)
    {
        whole_ = left_ = whole;
        owed_.clear();
    }

    long long Whole() const { return whole_; }
    // Steps the frame has left (0 or less: a run that can wait waits for the next frame).
    long long Left() const { return left_; }
    // What the frame's scripts spent since it started.
    long long Spent() const { return spent_; }
    // What the stopped runs of an owner still owe.
    long long Owed(const void* who) const
    {
        for (const auto& [owner, steps] : owed_)
            if (owner == who) return steps;
        return 0;
    }

    // Whether a run of who (an object, a movie; none: the owner of the turn under way) that
    // can wait may start now. It may while the frame has spent less than half its share, and
    // a run may spend up to the whole share, so a frame's scripts spend at most half as much
    // again. Those refused wait in line: in the frames after, one goes before another that
    // waited longer only while its last turn spent little enough to leave the other room. An
    // owner that has had its turn in a frame runs on in it as the share allows; one whose
    // stops are not paid back waits out of line.
    bool MayStart(const void* who = nullptr)
    {
        if (!who) who = owner_;
        if (Owed(who) > 0) return false;
        if (left_ <= 0 || spent_ * kStartWithin >= whole_) {
            if (who) Wait(who);
            return false;
        }
        if (!who) return true;
        Owner& o = owners_[who];
        o.seen = frame_;
        if (o.turn == frame_) return true;
        const auto self = Find(who);
        for (auto it = waiting_.begin(); it != self; ++it) {
            if (it->asked == frame_) continue;
            // One that waited longer and has not asked in this frame yet.
            if ((spent_ + (o.last < 0 ? whole_ : o.last)) * kStartWithin >= whole_) {
                Wait(who);
                return false;
            }
            break;
        }
        if (self != waiting_.end()) waiting_.erase(self);
        o.turn = frame_;
        o.last = 0;
        return true;
    }

    void Spend(long long steps)
    {
        left_ -= steps;
        spent_ += steps;
        if (owner_) {
            const auto it = owners_.find(owner_);
            if (it != owners_.end() && it->second.turn == frame_) it->second.last += steps;
        }
    }
    // A run a bound stopped after spending that many steps: its owner owes for it (see
    // kStopRepayment); byBackstop: the backstop ended it, which is owed for as two shares at
    // least (a Lua run's bound). A run of no owner (an event the user caused, a page's entry)
    // owes nothing.
    void RunStopped(long long spent, bool byBackstop = false)
    {
        if (!debts_ || !owner_) return;
        if (byBackstop) spent = std::max(spent, 2 * whole_);
        if (spent <= 0) return;
        for (auto& [owner, steps] : owed_)
            if (owner == owner_) {
                steps += spent;
                return;
            }
        owed_.emplace_back(owner_, spent);
    }
    // An outermost run starts or ends: their user time is what the backstop counts.
    void RunStarts()
    {
        if (depth_++ == 0) {
            runStart_ = ThreadUserSeconds();
            overTime_ = false;
        }
    }
    void RunEnds()
    {
        if (depth_ > 0) --depth_;
    }
    // Whether the run under way has used its time (kRunScriptSeconds); cheap enough to ask at
    // every step that looks a name up or calls.
    bool OverTime()
    {
        if (overTime_) return true;
        if (depth_ == 0) return false;
        // The thread's clock is a system call: read it only when the coarse clock moved.
        timespec coarse{};
        clock_gettime(CLOCK_MONOTONIC_COARSE, &coarse);
        if (coarse.tv_sec == coarse_.tv_sec && coarse.tv_nsec == coarse_.tv_nsec) return false;
        coarse_ = coarse;
        overTime_ = ThreadUserSeconds() - runStart_ >= kRunScriptSeconds;
        return overTime_;
    }

    // Names the owner of the runs made in its scope (see MayStart and RunStopped).
    class Turn {
    public:
        Turn(FrameShare* share, const void* who) : share_(share), previous_(share ? share->owner_ : nullptr)
        {
            if (share_) share_->owner_ = who;
        }
        ~Turn()
        {
            if (share_) share_->owner_ = previous_;
        }
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;

    private:
        FrameShare* share_;
        const void* previous_;
    };

private:
    struct Waiter {
        const void* who;
        long long asked;  // the frame it last asked in
    };
    struct Owner {
        long long turn = -1;  // the frame of its last turn
        long long last = -1;  // what it spent in that turn (-1: it never had one: as much as it may)
        long long seen = 0;   // the frame it last asked in
    };
    // An owner not heard of for this many frames is forgotten.
    static constexpr long long kForgetFrames = 64;
    // A waiter that has not asked for this many frames has gone and loses its place (a movie
    // of a slower frame rate than the page's asks every few frames).
    static constexpr long long kWaiterGoneFrames = 4;

    std::deque<Waiter>::iterator Find(const void* who)
    {
        return std::find_if(waiting_.begin(), waiting_.end(), [who](const Waiter& w) { return w.who == who; });
    }
    void Wait(const void* who)
    {
        const auto it = Find(who);
        if (it == waiting_.end())
            waiting_.push_back({who, frame_});
        else
            it->asked = frame_;
    }

    long long whole_;
    long long left_;
    bool debts_;
    long long spent_ = 0;
    long long frame_ = 0;
    const void* owner_ = nullptr;
    // Owners whose stops are not paid back, in the order they were first stopped: the page
    // pays back one owner after another, kStopRepayment a frame in all, so that however
    // many scripts never end, their restarts take no more.
    std::deque<std::pair<const void*, long long>> owed_;
    std::unordered_map<const void*, Owner> owners_;
    std::deque<Waiter> waiting_;
    int depth_ = 0;
    double runStart_ = 0;
    bool overTime_ = false;
    timespec coarse_{};
};

}  // namespace scriptshare
