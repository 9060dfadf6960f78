// What the two halves of the transition engine share: the record's measures for its step
// and the rules for drawing the new and the old picture.
#pragma once

#include <vector>

#include "player/Transition.h"

namespace transition {

// The record's rectangles and step, read once. Steps below 1 count as 1 (a duration under
// one frame, a speed of 0): this is the one place that keeps the engine from dividing by 0.
struct Measures {
    int L, T, R, B, W, H;
    int sL, sT, sR, sB, SW, SH;
    int step, steps;
    // floor(n * step / steps) for a non-negative n.
    int Part(int n) const;
};

Measures Measure(const tagTransitionInfo& info);

// A region of the rectangles given (empty ones left out; none gives an empty region).
HRGN MakeRegion(const std::vector<RECT>& rects);

// The new picture's part q at (x, y): key settings of the record, clipped to its region,
// alpha mode 0, blended by the picture's own alpha when it has an alpha channel.
void DrawSrc(const tagTransitionInfo& info, int x, int y, const RECT& q);
// The same, stretched from q onto target.
void StretchSrc(const tagTransitionInfo& info, const RECT& target, const RECT& q);
// The old picture's part q at (x, y): no key, clipped to the region, alpha mode 0, blended
// when the new picture has an alpha channel.
void DrawOld(const tagTransitionInfo& info, int x, int y, const RECT& q);
void StretchOld(const tagTransitionInfo& info, const RECT& target, const RECT& q);

// Kinds 8 to 15, where the old picture takes part.
int InitOverOld(tagTransitionInfo* info, const Measures& m);
int StepOverOld(tagTransitionInfo* info, const Measures& m);

}  // namespace transition
