// The share of one frame that all the script runs of a page spend together (Lua runs and
// Flash movies alike), in steps of the Lua machine, and the backstop that ends them once
// they have held the frame's thread for kFrameScriptSeconds. Nothing carries over from one
// frame to the next but a stop's debt: each frame starts with the whole share, a run may
// spend all that is left (and up to its own bound), and a run that finds half of it spent
// waits for the next frame where it can.
#pragma once

#include <time.h>

#include <algorithm>

namespace scriptshare {

// CPU time of the calling thread, seconds.
inline double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// A frame's share: about 0.4 s of the frame's thread here, so that a page whose scripts
// spend it every frame still shows a few frames a second, while a page's honest scripts
// fit in it (a lesson's tally of ten million turns, a movie's loop of 100,000 passes).
constexpr long long kFrameShare = 150000000;
// What a run stopped by a bound costs, in times what it spent: the frames after it start in
// debt for the rest, so that a stopped run restarted again and again (which honest pages
// never need) holds the thread a quarter of the time at most.
constexpr long long kSharesPerStop = 4;
// The most a page owes, in frames' shares: an honest page beside an attack loses at most
// that many frames' scripts after a stop.
constexpr long long kMostDebtShares = 8;
// Runs that can wait start only while the frame has spent less than this part of its share
// (a half).
constexpr long long kStartWithin = 2;
// A run the backstop ended is owed for as if it had spent this many halves of a share at
// least: it held the thread for the frame's time, two and a half shares of steps here, and
// a slower or busier machine counts fewer steps in that time (its debt, and so what a
// script restarted again and again may take, would grow with the machine's load).
constexpr long long kBackstopHalfShares = 5;
// CPU time of the frame's thread the scripts of one frame may use, whatever their counts say:
// a second less what the frame's own work (making the page's objects, drawing, reading) takes
// around them, which is a few hundredths here and more on a loaded machine, so that no frame
// holds its thread a second where the counts bind later than the clock (a slower machine).
// An honest page's scripts take under 0.4 s of a frame here.
constexpr double kFrameScriptSeconds = 0.85;

// The line a run ended by the backstop reports (its time is kFrameScriptSeconds).
constexpr const char* kOverTimeMessage = "the frame's scripts used 0.85 s of the processor";

class FrameShare {
public:
    // debts: whether a stop costs the frames after it (kSharesPerStop); a share of one movie
    // played alone owes nothing.
    explicit FrameShare(long long whole = kFrameShare, bool debts = true) : whole_(whole), left_(whole), debts_(debts) {}

    // A frame starts: the whole share, less what earlier stops still owe.
    void BeginFrame()
    {
        const long long owed = std::min(debt_, whole_);
        debt_ -= owed;
        left_ = whole_ - owed;
        spent_ = 0;
        scriptSeconds_ = 0;
        overTime_ = false;
    }
    // Tests size the share down.
    void SetWhole(long long whole)
    {
        whole_ = left_ = whole;
        debt_ = 0;
    }

    long long Whole() const { return whole_; }
    // Steps the frame has left (0 or less: a run that can wait waits for the next frame).
    long long Left() const { return left_; }
    // What the frame's scripts spent since it started.
    long long Spent() const { return spent_; }
    // Whether a run that can wait may start now: while the frame has spent less than half its
    // share. A run may spend up to the whole share, so a frame's scripts spend at most half
    // as much again; a run that would start later waits for the next frame, where it
    // finds the whole share.
    bool MayStart() { return left_ > 0 && spent_ * kStartWithin < whole_ && !OverTime(); }

    void Spend(long long steps)
    {
        left_ -= steps;
        spent_ += steps;
    }
    // A run a bound stopped after spending that many steps (see kSharesPerStop); byBackstop:
    // the backstop ended it (see kBackstopHalfShares).
    void RunStopped(long long spent, bool byBackstop = false)
    {
        if (!debts_) return;
        if (byBackstop) spent = std::max(spent, kBackstopHalfShares * whole_ / 2);
        debt_ = std::min(kMostDebtShares * whole_, debt_ + (kSharesPerStop - 1) * std::max(0LL, spent));
    }
    // An outermost run starts or ends: their CPU time is what the backstop counts.
    void RunStarts()
    {
        if (depth_++ == 0) runStart_ = ThreadSeconds();
    }
    void RunEnds()
    {
        if (depth_ > 0 && --depth_ == 0) scriptSeconds_ += ThreadSeconds() - runStart_;
    }
    // Whether the frame's scripts have used their time (kFrameScriptSeconds); cheap enough to ask at every step
    // that looks a name up or calls.
    bool OverTime()
    {
        if (overTime_) return true;
        if (depth_ == 0) {
            overTime_ = scriptSeconds_ >= kFrameScriptSeconds;
            return overTime_;
        }
        // The thread's clock is a system call: read it only when the coarse clock moved.
        timespec coarse{};
        clock_gettime(CLOCK_MONOTONIC_COARSE, &coarse);
        if (coarse.tv_sec == coarse_.tv_sec && coarse.tv_nsec == coarse_.tv_nsec) return false;
        coarse_ = coarse;
        overTime_ = scriptSeconds_ + ThreadSeconds() - runStart_ >= kFrameScriptSeconds;
        return overTime_;
    }

private:
    long long whole_;
    long long left_;
    bool debts_;
    long long spent_ = 0;
    long long debt_ = 0;
    int depth_ = 0;
    double runStart_ = 0;
    double scriptSeconds_ = 0;
    bool overTime_ = false;
    timespec coarse_{};
};

}  // namespace scriptshare
