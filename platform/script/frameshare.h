// What the script runs of one frame may spend together (Lua runs and Flash movies alike),
// and the backstop that ends them once they have held the frame's thread for a second.
// The owner of the frame loop implements it; the script machines only ask and report.
#pragma once

namespace scriptshare {

// A frame's share, in steps of the Lua machine: a run of the whole share holds the frame's
// thread for under a second, and a page's honest scripts fit in it (a lesson's tally of ten
// million turns takes most of it).
constexpr long long kFrameShare = 300000000;
// What a run stopped by a bound costs the frames after it, in times what it spent: a stopped
// run restarted again and again (which honest pages never need) costs that many frames'
// shares each time, not one.
constexpr long long kSharesPerStop = 4;
// CPU time of the frame's thread the scripts of one frame may use, whatever their counts say.
constexpr double kFrameScriptSeconds = 1.0;

class FrameShare {
public:
    virtual ~FrameShare() = default;
    // Steps the frame has left (0 or less: a run that can wait waits for the next frame).
    virtual long long Left() const = 0;
    // The whole share of a frame: no run may spend more.
    virtual long long Whole() const = 0;
    virtual void Spend(long long steps) = 0;
    // A run a bound stopped after spending that many steps (see kSharesPerStop).
    virtual void RunStopped(long long spent) = 0;
    // An outermost run starts or ends: their CPU time is what the backstop counts.
    virtual void RunStarts() = 0;
    virtual void RunEnds() = 0;
    // Whether the frame's scripts have used their second; cheap enough to ask at every step
    // that looks a name up or calls.
    virtual bool OverTime() = 0;
};

// The line a run ended by the backstop reports.
constexpr const char* kOverTimeMessage = "the frame's scripts used a second of the processor";

}  // namespace scriptshare
