// Kinds 8 to 15 of the transition engine: the old picture is pulled out, slid in, pushed,
// shrunk away, expanded in, rolled up or spread over the new one, across the whole rect.
#include <algorithm>

#include "player/Blit.h"
#include "player/TransitionSteps.h"

namespace transition {

namespace {

RECT OldRc(int l, int t, int r, int b) { return RECT{l, t, r, b}; }

// Offsets D1 (the picture leaves) and D2 (the picture comes in) per direction.
void Offsets(const Measures& m, int sub, int w, int h, POINT* d1, POINT* d2)
{
    const int W = m.W, H = m.H;
    // Indexed by sub-type: 0 to 3 move left, right, up and down, 4 to 7 along the diagonals. sub
    // must therefore be 0 to 7 for kinds 8 to 11.
    static const int kX[8] = {-1, 1, 0, 0, -1, 1, 1, -1};
    static const int kY[8] = {0, 0, -1, 1, -1, 1, -1, 1};
    const int sx = kX[sub], sy = kY[sub];
    // With W = 100, w = 25 and sub 0, d1.x is -25 and d2.x is 75, so the two pictures meet at
    // column 75. At w = W they are -100 and 0: one is out, the other in place. An axis without
    // movement gets 0 in both.
    d1->x = sx * w;
    d1->y = sy * h;
    // The incoming picture sits a whole width or height behind the leaving one.
    d2->x = sx < 0 ? W - w : sx > 0 ? w - W : 0;
    d2->y = sy < 0 ? H - h : sy > 0 ? h - H : 0;
}

// The part of a picture (of the rect's size) that falls inside rect when its pixel (0, 0)
// lies at (L + dx, T + dy).
void Displaced(const Measures& m, const POINT& d, RECT* part, POINT* at)
{
    // The visible span is found in rect's coordinates, then shifted back by d into the picture's
    // own. With W = 100, d.x = -25 gives 0 to 75 of rect and columns 25 to 100 of the picture; d.x
    // = 75 gives 75 to 100 and columns 0 to 25.
    const int left = std::max(0, static_cast<int>(d.x)), top = std::max(0, static_cast<int>(d.y));
    const int right = std::min(m.W, m.W + static_cast<int>(d.x)), bottom = std::min(m.H, m.H + static_cast<int>(d.y));
    *part = OldRc(left - d.x, top - d.y, right - d.x, bottom - d.y);
    at->x = m.L + left;
    at->y = m.T + top;
}

void SrcAt(const tagTransitionInfo& info, const Measures& m, const POINT& d)
{
    RECT part;
    POINT at;
    Displaced(m, d, &part, &at);
    // A shift by the full width or height leaves an empty part, as for a picture coming in at step
    // 0 or one leaving at the last step.
    if (part.left < part.right && part.top < part.bottom) DrawSrc(info, at.x, at.y, part);
}

void OldAt(const tagTransitionInfo& info, const Measures& m, const POINT& d)
{
    RECT part;
    POINT at;
    Displaced(m, d, &part, &at);
    if (part.left < part.right && part.top < part.bottom) DrawOld(info, at.x, at.y, part);
}

void SrcInPlace(const tagTransitionInfo& info, const Measures& m) { DrawSrc(info, m.L, m.T, OldRc(0, 0, m.W, m.H)); }

// A part q of old, unmoved.
void OldPart(const tagTransitionInfo& info, const Measures& m, const RECT& q) { DrawOld(info, m.L + q.left, m.T + q.top, q); }

// Squeezes the old picture towards an edge, a corner or the middle; sub-types 10 and 11 squeeze
// each half towards its own outer edge. It reads pOld's size, so pOld must not be null.
void ShrinkOld(const tagTransitionInfo& info, const Measures& m, int sub, int w, int h)
{
    const int L = m.L, T = m.T, R = m.R, B = m.B, W = m.W, H = m.H;
    // At least 2, so that g / 2 and k / 2 below are at least 1. The test that follows covers both
    // axes, whichever the sub-type shrinks: with W = 100 and H = 20 at step 19 of 20, w is 95 but
    // H - k is 1, and old is no longer drawn.
    const int g = std::max(2, w), k = std::max(2, h);
    // Compared unsigned, as the old picture is never made narrower than 2 pixels.
    if (!(static_cast<unsigned>(W - g) > 1 && static_cast<unsigned>(H - k) > 1)) return;
    const int ow = info.pOld->GetWidth(), oh = info.pOld->GetHeight();
    const RECT all = OldRc(0, 0, ow, oh);
    switch (sub) {
    case 0: StretchOld(info, OldRc(L, T, R - g, B), all); break;
    case 1: StretchOld(info, OldRc(L + g, T, R, B), all); break;
    case 2: StretchOld(info, OldRc(L, T, R, B - k), all); break;
    case 3: StretchOld(info, OldRc(L, T + k, R, B), all); break;
    case 4: StretchOld(info, OldRc(L, T, R - g, B - k), all); break;
    case 5: StretchOld(info, OldRc(L + g, T + k, R, B), all); break;
    case 6: StretchOld(info, OldRc(L + g, T, R, B - k), all); break;
    case 7: StretchOld(info, OldRc(L, T + k, R - g, B), all); break;
    // Halving rounds down, so W = 100 and g = 25 take 12 columns off each side and leave 76.
    case 8: StretchOld(info, OldRc(L + g / 2, T, R - g / 2, B), all); break;
    case 9: StretchOld(info, OldRc(L, T + k / 2, R, B - k / 2), all); break;
    case 10:
        // The gap opens in the middle: W = 100 and g = 20 put the right half of old into columns
        // 60 to 100 and the left half into 0 to 40. With an odd ow the middle column goes to the
        // right half.
        StretchOld(info, OldRc(L + W / 2 + g / 2, T, R, B), OldRc(ow / 2, 0, ow, oh));
        StretchOld(info, OldRc(L, T, L + W / 2 - g / 2, B), OldRc(0, 0, ow / 2, oh));
        break;
    case 11:
        StretchOld(info, OldRc(L, T + H / 2 + k / 2, R, B), OldRc(0, oh / 2, ow, oh));
        StretchOld(info, OldRc(L, T, R, T + H / 2 - k / 2), OldRc(0, 0, ow, oh / 2));
        break;
    default: StretchOld(info, OldRc(L + g / 2, T + k / 2, R - g / 2, B - k / 2), all); break;
    }
}

void ExpandOld(const tagTransitionInfo& info, const Measures& m, int sub, int w, int h)
{
    const int L = m.L, T = m.T, R = m.R, B = m.B, W = m.W, H = m.H;
    // At least 1, so that the target has some thickness at step 0, when w and h are 0.
    const int G = std::max(1, w), K = std::max(1, h);
    const int ow = info.pOld->GetWidth(), oh = info.pOld->GetHeight();
    const RECT all = OldRc(0, 0, ow, oh);
    switch (sub) {
    case 0: StretchOld(info, OldRc(R - G, T, R, B), all); break;
    case 1: StretchOld(info, OldRc(L, T, L + G, B), all); break;
    case 2: StretchOld(info, OldRc(L, B - K, R, B), all); break;
    case 3: StretchOld(info, OldRc(L, T, R, T + K), all); break;
    case 4: StretchOld(info, OldRc(R - G, B - K, R, B), all); break;
    case 5: StretchOld(info, OldRc(L, T, L + G, T + K), all); break;
    case 6: StretchOld(info, OldRc(L, B - K, L + G, B), all); break;
    case 7: StretchOld(info, OldRc(R - G, T, R, T + K), all); break;
    // W - G and W + G are both even or both odd, so the two shifts round alike and the target is
    // exactly G wide: W = 101 and G = 50 give 25 to 75.
    case 8: StretchOld(info, OldRc(L + ((W - G) >> 1), T, L + ((W + G) >> 1), B), all); break;
    case 9: StretchOld(info, OldRc(L, T + ((H - K) >> 1), R, T + ((H + K) >> 1)), all); break;
    case 10: {
        // G = 1 would halve to 0 and leave both stripes empty. G = 30 gives 15 columns at each
        // outer edge, each holding half of the picture.
        const int a = G < 2 ? 1 : G / 2;
        StretchOld(info, OldRc(R - a, T, R, B), OldRc(ow / 2, 0, ow, oh));
        StretchOld(info, OldRc(L, T, L + a, B), OldRc(0, 0, ow / 2, oh));
        break;
    }
    case 11: {
        const int a = K < 2 ? 1 : K / 2;
        StretchOld(info, OldRc(L, B - a, R, B), OldRc(0, oh / 2, ow, oh));
        StretchOld(info, OldRc(L, T, R, T + a), OldRc(0, 0, ow, oh / 2));
        break;
    }
    default:
        StretchOld(info, OldRc(L + ((W - G) >> 1), T + ((H - K) >> 1), L + ((W + G) >> 1), T + ((H + K) >> 1)), all);
        break;
    }
}

// Nothing is stretched: OldPart takes q as both source and place, so old stands still while D or E
// is cut from it, and the new picture drawn before shows in the cut.
void RollUpOld(const tagTransitionInfo& info, const Measures& m, int sub, int w, int h)
{
    const int W = m.W, H = m.H;
    const int D = std::max(1, w), E = std::max(1, h);
    switch (sub) {
    case 0: OldPart(info, m, OldRc(0, 0, W - D, H)); break;
    case 1: OldPart(info, m, OldRc(D, 0, W, H)); break;
    case 2: OldPart(info, m, OldRc(0, 0, W, H - E)); break;
    case 3: OldPart(info, m, OldRc(0, E, W, H)); break;
    case 4: OldPart(info, m, OldRc(0, 0, W - D, H - E)); break;
    case 5: OldPart(info, m, OldRc(D, E, W, H)); break;
    case 6: OldPart(info, m, OldRc(D, 0, W, H - E)); break;
    case 7: OldPart(info, m, OldRc(0, E, W - D, H)); break;
    // Exactly W - D wide; an odd D takes its extra column from the right, so W = 100 and D = 25
    // keep 12 to 87.
    case 8: OldPart(info, m, OldRc(D / 2, 0, D / 2 + W - D, H)); break;
    case 9: OldPart(info, m, OldRc(0, E / 2, W, E / 2 + H - E)); break;
    case 10: {
        // The cut grows outwards from the middle: W = 100 and D = 20 give v = 10 and keep 60 to
        // 100 and 0 to 40. At D = 100 both parts are empty.
        const int v = D < 2 ? 1 : D / 2, half = W / 2;
        OldPart(info, m, OldRc(half + v, 0, 2 * half, H));
        OldPart(info, m, OldRc(0, 0, half - v, H));
        break;
    }
    case 11: {
        const int v = E < 2 ? 1 : E / 2, half = H / 2;
        OldPart(info, m, OldRc(0, half + v, W, 2 * half));
        OldPart(info, m, OldRc(0, 0, W, half - v));
        break;
    }
    default: OldPart(info, m, OldRc(D / 2, E / 2, D / 2 + W - D, E / 2 + H - E)); break;
    }
}

// The counterpart of RollUpOld: the shown part of the unmoved old picture grows, from one pixel of
// thickness at step 0.
void SpreadOld(const tagTransitionInfo& info, const Measures& m, int sub, int w, int h)
{
    const int W = m.W, H = m.H;
    const int F = std::max(1, w), G = std::max(1, h);
    switch (sub) {
    case 0: OldPart(info, m, OldRc(W - F, 0, W, H)); break;
    case 1: OldPart(info, m, OldRc(0, 0, F, H)); break;
    case 2: OldPart(info, m, OldRc(0, H - G, W, H)); break;
    case 3: OldPart(info, m, OldRc(0, 0, W, G)); break;
    case 4: OldPart(info, m, OldRc(W - F, H - G, W, H)); break;
    case 5: OldPart(info, m, OldRc(0, 0, F, G)); break;
    case 6: OldPart(info, m, OldRc(0, H - G, F, H)); break;
    case 7: OldPart(info, m, OldRc(W - F, 0, W, G)); break;
    // The far edge is the near one plus F, as adding F / 2 to the middle would lose a column of an
    // odd F: W = 100 and F = 25 give 38 to 63.
    case 8: OldPart(info, m, OldRc(W / 2 - F / 2, 0, W / 2 - F / 2 + F, H)); break;
    case 9: OldPart(info, m, OldRc(0, H / 2 - G / 2, W, H / 2 - G / 2 + G)); break;
    case 10: {
        const int a = F < 2 ? 1 : F / 2;
        OldPart(info, m, OldRc(W - a, 0, W, H));
        OldPart(info, m, OldRc(0, 0, a, H));
        break;
    }
    case 11: {
        const int a = G < 2 ? 1 : G / 2;
        OldPart(info, m, OldRc(0, H - a, W, H));
        OldPart(info, m, OldRc(0, 0, W, a));
        break;
    }
    // Here the difference is halved, which can round differently from sub-type 8: W = 100 and F =
    // 25 give 37 to 62.
    default: OldPart(info, m, OldRc((W - F) / 2, (H - G) / 2, (W - F) / 2 + F, (H - G) / 2 + G)); break;
    }
}

}  // namespace

// The region is the whole rect at each step, since these kinds work by what is drawn and not by
// clipping. StepOverOld's blits clip to it, so it must be built first.
int InitOverOld(tagTransitionInfo* info, const Measures& m)
{
    info->hRgn = MakeRegion({OldRc(m.L, m.T, m.R, m.B)});
    return 0;
}

// Even kinds lead from the old picture to the new one, odd kinds from the new to the old. Except
// in 10 and 11, the new picture must be drawn first, as it fills rect and would cover the old.
int StepOverOld(tagTransitionInfo* info, const Measures& m)
{
    const tagTransitionInfo& in = *info;
    const int sub = in.nSubType;
    const int w = m.Part(m.W), h = m.Part(m.H);
    POINT d1, d2;
    switch (in.nKind) {
    case 8:
        Offsets(m, sub, w, h, &d1, &d2);
        SrcInPlace(in, m);
        OldAt(in, m, d1);
        break;
    case 9:
        Offsets(m, sub, w, h, &d1, &d2);
        SrcInPlace(in, m);
        OldAt(in, m, d2);
        break;
    case 10:
        Offsets(m, sub, w, h, &d1, &d2);
        // The two parts meet without overlapping: for W = 100, w = 25 and sub 0, old's columns 25
        // to 100 land at 0 to 75 and the new picture's 0 to 25 at 75 to 100. In the diagonal
        // sub-types the other two corners are not drawn in this step.
        OldAt(in, m, d1);
        SrcAt(in, m, d2);
        break;
    case 11:
        Offsets(m, sub, w, h, &d1, &d2);
        OldAt(in, m, d2);
        SrcAt(in, m, d1);
        break;
    case 12:
        // Once always as a plain copy, then by the alpha flag.
        {
            const RECT whole = OldRc(0, 0, m.W, m.H);
            BlitBitmap(in.pDst, m.L, m.T, in.pSrc, &whole, in.bKeyOn, in.dwKey, in.hRgn, 0);
        }
        SrcInPlace(in, m);
        // Without an old picture there is no size to stretch from, and the new one is shown alone.
        if (in.pOld) ShrinkOld(in, m, sub, w, h);
        break;
    case 13:
        SrcInPlace(in, m);
        if (in.pOld) ExpandOld(in, m, sub, w, h);
        break;
    case 14:
        SrcInPlace(in, m);
        RollUpOld(in, m, sub, w, h);
        break;
    default:
        SrcInPlace(in, m);
        SpreadOld(in, m, sub, w, h);
        break;
    }
    return 0;
}

}  // namespace transition
