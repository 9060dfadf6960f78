// Where a playing sound stands, computed from the replaceable clock alone: the time it has
// run since it started (its pauses left out) laid over its length, its start point and its
// number of plays. Nothing here reads a pipeline.
#pragma once

#include <cstdint>

namespace zvmedia {

class Timeline {
public:
    // Plays without end.
    static constexpr uint32_t kEndless = 0xFFFFFFFFu;

    struct Point {
        uint64_t frame = 0;      // position in the sound
        uint32_t completed = 0;  // plays that reached the end
        bool ended = false;      // the last play has ended (frame is the length then)
    };

    // rate: frames per second of the sound.
    explicit Timeline(uint32_t rate) : rate_(rate) {}

    void SetLength(uint64_t frames) { length_ = frames; }
    uint64_t Length() const { return length_; }

    // Runs from frame `from` (the first play; later plays start at 0) for `plays` plays.
    void Start(uint64_t nowMs, uint64_t from, uint32_t plays);
    // Holds the position while the clock moves on; Run goes on from there.
    void Hold(uint64_t nowMs);
    void Run(uint64_t nowMs);
    bool IsRunning() const { return running_; }

    // Frames the sound has run since Start, at clock time nowMs.
    uint64_t Elapsed(uint64_t nowMs) const;
    // Frames all plays of this start take (UINT64_MAX without end).
    uint64_t Total() const;
    Point At(uint64_t elapsed) const;
    Point Now(uint64_t nowMs) const { return At(Elapsed(nowMs)); }

    uint64_t From() const { return from_; }
    uint32_t Plays() const { return plays_; }

private:
    uint64_t ElapsedMs(uint64_t nowMs) const;

    uint32_t rate_;
    uint64_t length_ = 0;
    uint64_t from_ = 0;
    uint32_t plays_ = 1;
    bool running_ = false;
    uint64_t heldMs_ = 0;   // run time before the current run
    uint64_t sinceMs_ = 0;  // clock time the current run began
};

}  // namespace zvmedia
