/*
 * Works out a position by arithmetic on clock times passed in: held time plus the current run
 * gives milliseconds, these become frames capped at the total, and At splits them into finished
 * plays and a place in the current one. There is no lock here.
 */
#include "platform/media/timeline.h"

#include <limits>

namespace zvmedia {

void Timeline::Start(uint64_t nowMs, uint64_t from, uint32_t plays)
{
    from_ = from;
    // At least one play, so plays_ - 1 in Total cannot wrap.
    plays_ = plays ? plays : 1;
    heldMs_ = 0;
    sinceMs_ = nowMs;
    running_ = true;
}

void Timeline::Hold(uint64_t nowMs)
{
    if (!running_) return;
    heldMs_ = ElapsedMs(nowMs);
    running_ = false;
}

void Timeline::Run(uint64_t nowMs)
{
    if (running_) return;
    sinceMs_ = nowMs;
    running_ = true;
}

uint64_t Timeline::ElapsedMs(uint64_t nowMs) const
{
    // A clock reading before the start of the run adds nothing instead of wrapping.
    return heldMs_ + (running_ && nowMs > sinceMs_ ? nowMs - sinceMs_ : 0);
}

uint64_t Timeline::Elapsed(uint64_t nowMs) const
{
    // From whole milliseconds each time, so pauses never add up rounding.
    const uint64_t frames = ElapsedMs(nowMs) * rate_ / 1000;
    const uint64_t total = Total();
    return frames < total ? frames : total;
}

uint64_t Timeline::Total() const
{
    if (length_ == 0) return 0;
    const uint64_t first = from_ < length_ ? length_ - from_ : 0;
    if (plays_ == kEndless) return std::numeric_limits<uint64_t>::max();
    return first + uint64_t{plays_ - 1} * length_;
}

Timeline::Point Timeline::At(uint64_t elapsed) const
{
    Point p;
    if (length_ == 0) {
        p.ended = true;
        return p;
    }
    const uint64_t first = from_ < length_ ? length_ - from_ : 0;
    if (elapsed < first) {
        p.frame = from_ + elapsed;
        return p;
    }
    // With length 100, start 40 and 3 plays, elapsed 170 leaves rest 110: two plays completed,
    // frame 10. At 260 the last play ends.
    const uint64_t rest = elapsed - first;
    const uint64_t more = rest / length_;  // whole later plays
    if (plays_ != kEndless && more + 1 >= plays_) {
        p.frame = length_;
        p.completed = plays_;
        p.ended = true;
        return p;
    }
    p.completed = static_cast<uint32_t>(more + 1 < kEndless ? more + 1 : kEndless - 1);
    p.frame = rest % length_;
    return p;
}

}  // namespace zvmedia
