/*
 * Works out and draws a single step of a transition from an old picture to a new one.
 * InitTransition and StepTransition check the kind and sub type, take clamped measures and, for
 * kinds 0 to 7, 16 and 17, build the same plan: the first turns its rectangles into hRgn, the
 * second carries out its drawing operations with that region. Kinds 8 to 15 go to InitOverOld and
 * StepOverOld instead. The region depends on the step, so InitTransition has to run for a step
 * before StepTransition draws it.
 */
#include "player/Transition.h"

#include <vector>

#include "player/Blit.h"
#include "player/TransitionSteps.h"

// Indexed by kind. Sub types run from 0 to the entry less one, so kind 2 accepts 0 to 12. In the
// switches below, default stands for the last of them; raising a count without adding a case would
// send the new sub type there.
const int g_nTransitionSubTypes[TRANSITION_KINDS] = {10, 10, 13, 13, 13, 13, 3, 3, 8, 8, 8, 8, 13, 13, 13, 13, 9, 9};

namespace transition {

// The share of n reached at this step, rounded down: 640 at step 3 of 10 gives 192. At the last
// step it is exactly n, so movements end without a gap. The product is formed in 64 bits because n
// times step can exceed an int.
int Measures::Part(int n) const
{
    if (n <= 0) return 0;
    return static_cast<int>(static_cast<unsigned long long>(n) * static_cast<unsigned>(step) / static_cast<unsigned>(steps));
}

Measures Measure(const tagTransitionInfo& info)
{
    Measures m;
    m.L = info.rcDst.left, m.T = info.rcDst.top, m.R = info.rcDst.right, m.B = info.rcDst.bottom;
    m.W = m.R - m.L, m.H = m.B - m.T;
    m.sL = info.rcSrc.left, m.sT = info.rcSrc.top, m.sR = info.rcSrc.right, m.sB = info.rcSrc.bottom;
    m.SW = m.sR - m.sL, m.SH = m.sB - m.sT;
    // At least one step, and a step between 0 and that count: Part relies on this to avoid
    // dividing by zero and to stay within n.
    m.steps = info.nSteps < 1 ? 1 : info.nSteps;
    m.step = info.nStep < 0 ? 0 : info.nStep > m.steps ? m.steps : info.nStep;
    return m;
}

// Returns the union of the rectangles as a new region that the caller owns. An empty list gives an
// empty region, not a null handle.
HRGN MakeRegion(const std::vector<RECT>& rects)
{
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    for (const RECT& r : rects) {
        // Plans contain empty rectangles, such as bands of width 0 at step 0; they add nothing.
        if (r.left >= r.right || r.top >= r.bottom) continue;
        HRGN piece = CreateRectRgnIndirect(&r);
        CombineRgn(region, region, piece, RGN_OR);
        // CombineRgn has copied the piece's area, so its handle is no longer needed.
        DeleteObject(piece);
    }
    return region;
}

// Draws the part q unscaled with its top left corner at x, y. The colour key applies to the new
// picture only; DrawOld passes none.
void DrawSrc(const tagTransitionInfo& info, int x, int y, const RECT& q)
{
    if (info.pSrc->HasAlpha())
        AlphaBlitBitmap(info.pDst, x, y, info.pSrc, &q, 0, info.bKeyOn, info.dwKey, info.hRgn, 0);
    else
        BlitBitmap(info.pDst, x, y, info.pSrc, &q, info.bKeyOn, info.dwKey, info.hRgn, 0);
}

void StretchSrc(const tagTransitionInfo& info, const RECT& target, const RECT& q)
{
    if (info.pSrc->HasAlpha())
        AlphaStretchBlitBitmap(info.pDst, &target, info.pSrc, &q, 0, info.bKeyOn, info.dwKey, info.hRgn, 0);
    else
        StretchBlitBitmap(info.pDst, &target, info.pSrc, &q, info.bKeyOn, info.dwKey, info.hRgn, 0);
}

void DrawOld(const tagTransitionInfo& info, int x, int y, const RECT& q)
{
    // Having no old picture is allowed and draws nothing.
    if (!info.pOld) return;
    if (info.pSrc->HasAlpha())
        AlphaBlitBitmap(info.pDst, x, y, info.pOld, &q, 0, FALSE, 0, info.hRgn, 0);
    else
        BlitBitmap(info.pDst, x, y, info.pOld, &q, FALSE, 0, info.hRgn, 0);
}

void StretchOld(const tagTransitionInfo& info, const RECT& target, const RECT& q)
{
    if (!info.pOld) return;
    if (info.pSrc->HasAlpha())
        AlphaStretchBlitBitmap(info.pDst, &target, info.pOld, &q, 0, FALSE, 0, info.hRgn, 0);
    else
        StretchBlitBitmap(info.pDst, &target, info.pOld, &q, FALSE, 0, info.hRgn, 0);
}

}  // namespace transition

namespace {

using transition::Measures;

RECT Rc(int l, int t, int r, int b) { return RECT{l, t, r, b}; }

// What one step of kinds 0 to 7, 16 and 17 is made of: the region's rectangles and the
// drawing operations, so that both entries read the same table.
struct Op {
    enum Kind { kDraw, kStretch, kFade } kind;
    RECT q;       // the part of the new picture
    RECT target;  // kDraw, kFade: left and top are the position
    // From 0 to 255; only kFade reads it.
    unsigned alpha;
};

// Region and targets are in destination coordinates, each q in coordinates of the new picture. The
// operations are carried out in the order they were added.
struct Plan {
    std::vector<RECT> region;
    std::vector<Op> ops;
    void Draw(const RECT& q, int x, int y) { ops.push_back(Op{Op::kDraw, q, Rc(x, y, x, y), 0}); }
    void Stretch(const RECT& q, const RECT& target) { ops.push_back(Op{Op::kStretch, q, target, 0}); }
    void Fade(const RECT& q, int x, int y, unsigned alpha) { ops.push_back(Op{Op::kFade, q, Rc(x, y, x, y), alpha}); }
};

// The new picture moves in from an edge or corner, its leading part showing first. Sub type 0
// comes from the right: with a width of 200, at step 1 of 4, w is 50 and source columns 0 to 50
// land at R - 50. Sub types 1 to 3 come from the left, bottom and top, 4 to 7 from the corners.
void SlideIn(const Measures& m, int sub, Plan& p)
{
    const int L = m.L, T = m.T, R = m.R, B = m.B, W = m.W, H = m.H;
    const int sL = m.sL, sT = m.sT, sR = m.sR, sB = m.sB;
    // Taken from the source's size, whereas SlideOut measures the destination.
    const int w = m.Part(m.SW), h = m.Part(m.SH);
    switch (sub) {
    case 0: p.region = {Rc(R - w, T, R, B)}; p.Draw(Rc(sL, sT, sL + w, sT + H), R - w, T); break;
    case 1: p.region = {Rc(L, T, L + w, B)}; p.Draw(Rc(sR - w, sT, sR, sT + H), L, T); break;
    case 2: p.region = {Rc(L, B - h, R, B)}; p.Draw(Rc(sL, sT, sL + W, sT + h), L, B - h); break;
    case 3: p.region = {Rc(L, T, R, T + h)}; p.Draw(Rc(sL, sB - h, sL + W, sB), L, T); break;
    case 4: p.region = {Rc(R - w, B - h, R, B)}; p.Draw(Rc(sL, sT, sL + w, sT + h), R - w, B - h); break;
    case 5: p.region = {Rc(L, T, L + w, T + h)}; p.Draw(Rc(sR - w, sB - h, sR, sB), L, T); break;
    case 6: p.region = {Rc(L, B - h, L + w, B)}; p.Draw(Rc(sR - w, sT, sR, sT + h), L, B - h); break;
    case 7: p.region = {Rc(R - w, T, R, T + h)}; p.Draw(Rc(sL, sB - h, sL + w, sB), R - w, T); break;
    // The halves enter from opposite sides and meet in the middle. For a width of 200 and w = 100,
    // source columns 100 to 150 appear at the right edge and 50 to 100 at the left.
    case 8: {
        const int mx = sL + m.SW / 2;
        p.region = {Rc(R - w / 2, T, R, B), Rc(L, T, L + w / 2, B)};
        p.Draw(Rc(mx, sT, mx + w / 2, sT + H), R - w / 2, T);
        p.Draw(Rc(mx - w / 2, sT, mx, sT + H), L, T);
        break;
    }
    // The same with upper and lower halves, entering from top and bottom.
    default: {
        const int my = sT + m.SH / 2;
        p.region = {Rc(L, B - h / 2, R, B), Rc(L, T, R, T + h / 2)};
        p.Draw(Rc(sL, my, sL + W, my + h / 2), L, B - h / 2);
        p.Draw(Rc(sL, my - h / 2, sL + W, my), L, T);
        break;
    }
    }
}

// The picture moves away and the region holds what is still inside. For sub type 0 with W = 200
// and w = 50, source columns 50 to 200 are drawn at L, so the picture has moved 50 to the left. At
// the last step the region is empty.
void SlideOut(const Measures& m, int sub, Plan& p)
{
    const int L = m.L, T = m.T, R = m.R, B = m.B, W = m.W, H = m.H;
    const int sL = m.sL, sT = m.sT;
    const int w = m.Part(W), h = m.Part(H);
    switch (sub) {
    case 0: p.region = {Rc(L, T, R - w, B)}; p.Draw(Rc(sL + w, sT, sL + W, sT + H), L, T); break;
    case 1: p.region = {Rc(L + w, T, R, B)}; p.Draw(Rc(sL, sT, sL + W - w, sT + H), L + w, T); break;
    case 2: p.region = {Rc(L, T, R, B - h)}; p.Draw(Rc(sL, sT + h, sL + W, sT + H), L, T); break;
    case 3: p.region = {Rc(L, T + h, R, B)}; p.Draw(Rc(sL, sT, sL + W, sT + H - h), L, T + h); break;
    case 4: p.region = {Rc(L, T, R - w, B - h)}; p.Draw(Rc(sL + w, sT + h, sL + W, sT + H), L, T); break;
    case 5: p.region = {Rc(L + w, T + h, R, B)}; p.Draw(Rc(sL, sT, sL + W - w, sT + H - h), L + w, T + h); break;
    case 6: p.region = {Rc(L + w, T, R, B - h)}; p.Draw(Rc(sL, sT + h, sL + W - w, sT + H), L + w, T); break;
    case 7: p.region = {Rc(L, T + h, R - w, B)}; p.Draw(Rc(sL + w, sT, sL + W, sT + H - h), L, T + h); break;
    // The halves part and leave through their own sides. With W = 200 and w = 100, e is 50: source
    // columns 100 to 150 stand at L + 150 and columns 50 to 100 at L.
    case 8: {
        const int e = (W - w) >> 1, at = L + W / 2 + w / 2;
        p.region = {Rc(at, T, at + e, B), Rc(L, T, L + e, B)};
        p.Draw(Rc(sL + W / 2, sT, sL + W / 2 + e, sT + H), at, T);
        p.Draw(Rc(sL + w / 2, sT, sL + w / 2 + e, sT + H), L, T);
        break;
    }
    default: {
        const int f = (H - h) >> 1, at = T + H / 2 + h / 2;
        p.region = {Rc(L, at, R, at + f), Rc(L, T, R, T + f)};
        p.Draw(Rc(sL, sT + H / 2, sL + W, sT + H / 2 + f), L, at);
        p.Draw(Rc(sL, sT + h / 2, sL + W, sT + h / 2 + f), L, T);
        break;
    }
    }
}

// Regions of expand (kind 2) and spread (kind 4).
std::vector<RECT> GrowingRegion(const Measures& m, int sub)
{
    const int L = m.L, T = m.T, R = m.R, B = m.B, W = m.W, H = m.H;
    const int w = m.Part(W), h = m.Part(H);
    switch (sub) {
    case 0: return {Rc(R - w, T, R, B)};
    case 1: return {Rc(L, T, L + w, B)};
    case 2: return {Rc(L, B - h, R, B)};
    case 3: return {Rc(L, T, R, T + h)};
    case 4: return {Rc(R - w, B - h, R, B)};
    case 5: return {Rc(L, T, L + w, T + h)};
    case 6: return {Rc(L, B - h, L + w, B)};
    case 7: return {Rc(R - w, T, R, T + h)};
    // Grows from the middle outwards: W = 100 and w = 40 give columns 30 to 70.
    case 8: return {Rc(L + ((W - w) >> 1), T, L + ((W + w) >> 1), B)};
    case 9: return {Rc(L, T + ((H - h) >> 1), R, T + ((H + h) >> 1))};
    // Two strips grow from the edges towards the middle. Their order matters: MakePlan stretches
    // the right half of the picture into the first and the left half into the second, and for sub
    // type 11 the lower half before the upper.
    case 10: return {Rc(R - w / 2, T, R, B), Rc(L, T, L + w / 2, B)};
    case 11: return {Rc(L, B - h / 2, R, B), Rc(L, T, R, T + h / 2)};
    default: return {Rc(L + ((W - w) >> 1), T + ((H - h) >> 1), L + ((W + w) >> 1), T + ((H + h) >> 1))};
    }
}

// Regions of shrink (kind 3) and roll up (kind 5, rollUp).
std::vector<RECT> ShrinkingRegion(const Measures& m, int sub, bool rollUp)
{
    const int L = m.L, T = m.T, R = m.R, B = m.B, W = m.W, H = m.H;
    const int w = m.Part(W), h = m.Part(H);
    switch (sub) {
    case 0: return {Rc(L, T, R - w, B)};
    case 1: return {Rc(L + w, T, R, B)};
    case 2: return {Rc(L, T, R, B - h)};
    case 3: return {Rc(L, T + h, R, B)};
    case 4: return {Rc(L, T, R - w, B - h)};
    case 5: return {Rc(L + w, T + h, R, B)};
    case 6: return {Rc(L + w, T, R, B - h)};
    case 7: return {Rc(L, T + h, R - w, B)};
    // The two forms differ when w is odd. With W = 101 and w = 51, roll up keeps columns 25 to 75,
    // exactly W - w wide, while shrink keeps 25 to 76.
    case 8: return {rollUp ? Rc(L + w / 2, T, L + w / 2 + (W - w), B) : Rc(L + w / 2, T, R - w / 2, B)};
    case 9: return {rollUp ? Rc(L, T + h / 2, R, T + h / 2 + (H - h)) : Rc(L, T + h / 2, R, B - h / 2)};
    case 10:
        // The middle opens and strips remain at both edges. For roll up the added 1 rounds the
        // left strip up: W = 101 and w = 50 leave 26 columns on each side, where shrink leaves 25
        // on the left.
        return {Rc(L + ((W + w) >> 1), T, R, B), Rc(L, T, L + ((W - w + (rollUp ? 1 : 0)) >> 1), B)};
    case 11:
        return {Rc(L, T + ((H + h) >> 1), R, B), Rc(L, T, R, T + ((H - h + (rollUp ? 1 : 0)) >> 1))};
    default:
        return {rollUp ? Rc(L + w / 2, T + h / 2, L + w / 2 + (W - w), T + h / 2 + (H - h))
                       : Rc(L + w / 2, T + h / 2, R - w / 2, B - h / 2)};
    }
}

// Bands on a 15-pixel grid: blinds in (kind 6) widen them, blinds out (kind 7) narrow them.
std::vector<RECT> Blinds(const Measures& m, int sub, bool out)
{
    const int L = m.L, T = m.T, R = m.R, B = m.B, W = m.W, H = m.H;
    // How much of each 15-pixel cell has been covered so far, from 0 to 15.
    const int a = m.Part(15);
    std::vector<RECT> bands;
    if (!out) {
        // Sub type 0 has upright bands, 1 level bands and 2 both. A band is added only if it fits
        // whole: W = 40 and a = 6 give bands at 0, 15 and 30.
        if (sub != 1)
            for (int i = 0; i <= W / 15 && L + 15 * i + a <= R; ++i) bands.push_back(Rc(L + 15 * i, T, L + 15 * i + a, B));
        if (sub != 0)
            for (int i = 0; i <= H / 15 && T + 15 * i + a <= B; ++i) bands.push_back(Rc(L, T + 15 * i, R, T + 15 * i + a));
        return bands;
    }
    // What is left of each cell; it reaches 0 at the last step.
    const int c = 15 - a;
    if (sub == 0 && c != 0)
        for (int i = 0; L + 15 * i + c <= R; ++i) bands.push_back(Rc(L + 15 * i, T, L + 15 * i + c, B));
    if (sub == 2)
        for (int i = 0; i <= W / 15 + 1 && L + 15 * i + c <= R; ++i) bands.push_back(Rc(L + 15 * i, T, L + 15 * i + c, B));
    if (sub != 0)
        for (int i = 0; i <= H / 15 + 1 && T + 15 * i + c <= B; ++i) bands.push_back(Rc(L, T + 15 * i, R, T + 15 * i + c));
    return bands;
}

// Combines a constant alpha with the movement of a slide; sub type 0 fades the whole area in
// place. Fading in raises alpha from 0 to 255 as the visible part grows, fading out lowers it as
// that part shrinks. Fading out at step 1 of 4 with W = 200 gives U = 150 and alpha 255 - 63 =
// 192.
void Fade(const Measures& m, int sub, bool out, Plan& p)
{
    const int L = m.L, T = m.T, R = m.R, B = m.B, W = m.W, H = m.H;
    const int sL = m.sL, sT = m.sT;
    const unsigned part = static_cast<unsigned>(m.Part(255));
    if (!out) {
        const int w = m.Part(W), h = m.Part(H);
        const unsigned alpha = part;
        switch (sub) {
        case 0: p.region = {Rc(L, T, R, B)}; p.Fade(Rc(sL, sT, sL + W, sT + H), L, T, alpha); break;
        case 1: p.region = {Rc(R - w, T, R, B)}; p.Fade(Rc(sL, sT, sL + w, sT + H), R - w, T, alpha); break;
        case 2: p.region = {Rc(L, T, L + w, B)}; p.Fade(Rc(sL + W - w, sT, sL + W, sT + H), L, T, alpha); break;
        case 3: p.region = {Rc(L, B - h, R, B)}; p.Fade(Rc(sL, sT, sL + W, sT + h), L, B - h, alpha); break;
        case 4: p.region = {Rc(L, T, R, T + h)}; p.Fade(Rc(sL, sT + H - h, sL + W, sT + H), L, T, alpha); break;
        case 5: p.region = {Rc(R - w, B - h, R, B)}; p.Fade(Rc(sL, sT, sL + w, sT + h), R - w, B - h, alpha); break;
        case 6: p.region = {Rc(L, T, L + w, T + h)}; p.Fade(Rc(sL + W - w, sT + H - h, sL + W, sT + H), L, T, alpha); break;
        case 7: p.region = {Rc(L, B - h, L + w, B)}; p.Fade(Rc(sL + W - w, sT, sL + W, sT + h), L, B - h, alpha); break;
        default: p.region = {Rc(R - w, T, R, T + h)}; p.Fade(Rc(sL, sT + H - h, sL + w, sT + H), R - w, T, alpha); break;
        }
        return;
    }
    // Measured in floating point, truncated.
    const double left = 1.0 - static_cast<double>(m.step) / m.steps;
    // The extents still visible. They can differ by a pixel from W less Part(W): for W = 100 at
    // step 1 of 3, U is 66, while 100 - 33 is 67.
    const int U = static_cast<int>(left * W), V = static_cast<int>(left * H);
    const unsigned alpha = 255 - part;
    switch (sub) {
    case 0: p.region = {Rc(L, T, R, B)}; p.Fade(Rc(sL, sT, sL + W, sT + H), L, T, alpha); break;
    case 1: p.region = {Rc(L, T, L + U, B)}; p.Fade(Rc(sL + W - U, sT, sL + W, sT + H), L, T, alpha); break;
    case 2: p.region = {Rc(R - U, T, R, B)}; p.Fade(Rc(sL, sT, sL + U, sT + H), R - U, T, alpha); break;
    case 3: p.region = {Rc(L, B - V, R, B)}; p.Fade(Rc(sL, sT, sL + W, sT + V), L, B - V, alpha); break;
    case 4: p.region = {Rc(L, T, R, T + V)}; p.Fade(Rc(sL, sT + H - V, sL + W, sT + H), L, T, alpha); break;
    case 5: p.region = {Rc(L, B - V, L + U, B)}; p.Fade(Rc(sL + W - U, sT, sL + W, sT + V), L, B - V, alpha); break;
    case 6: p.region = {Rc(R - U, T, R, T + V)}; p.Fade(Rc(sL, sT + H - V, sL + U, sT + H), R - U, T, alpha); break;
    case 7: p.region = {Rc(R - U, B - V, R, B)}; p.Fade(Rc(sL, sT, sL + U, sT + V), R - U, B - V, alpha); break;
    default: p.region = {Rc(L, T, L + U, T + V)}; p.Fade(Rc(sL + W - U, sT + H - V, sL + W, sT + H), L, T, alpha); break;
    }
}

// Region and operations come from the same measures, so what is drawn matches what the region lets
// through. Expects a kind that Known has accepted and OverOld has not claimed.
Plan MakePlan(const Measures& m, int kind, int sub)
{
    Plan p;
    const RECT whole = Rc(m.sL, m.sT, m.sR, m.sB);
    // The destination's size laid over the source from its top left corner. Kinds 4 to 7 draw this
    // at a fixed place, so the picture stands still and only the region changes.
    const RECT unmoved = Rc(m.sL, m.sT, m.sL + m.W, m.sT + m.H);
    switch (kind) {
    case 0: SlideIn(m, sub, p); break;
    case 1: SlideOut(m, sub, p); break;
    case 2:
        p.region = GrowingRegion(m, sub);
        // The two-strip sub types give each strip its own half of the picture; the others squeeze
        // the whole picture into one rectangle.
        if (sub == 10) {
            p.Stretch(Rc(m.sL + m.SW / 2, m.sT, m.sR, m.sB), p.region[0]);
            p.Stretch(Rc(m.sL, m.sT, m.sL + m.SW / 2, m.sB), p.region[1]);
        } else if (sub == 11) {
            p.Stretch(Rc(m.sL, m.sT + m.SH / 2, m.sR, m.sB), p.region[0]);
            p.Stretch(Rc(m.sL, m.sT, m.sR, m.sT + m.SH / 2), p.region[1]);
        } else {
            p.Stretch(whole, p.region[0]);
        }
        break;
    case 3:
        p.region = ShrinkingRegion(m, sub, false);
        // Each piece gets the whole picture, so sub types 10 and 11, with two pieces, show it
        // twice.
        for (const RECT& piece : p.region) p.Stretch(whole, piece);
        break;
    case 4:
        p.region = GrowingRegion(m, sub);
        p.Draw(unmoved, m.L, m.T);
        break;
    case 5:
        p.region = ShrinkingRegion(m, sub, true);
        p.Draw(unmoved, m.L, m.T);
        break;
    case 6:
    case 7:
        p.region = Blinds(m, sub, kind == 7);
        p.Draw(unmoved, m.L, m.T);
        break;
    // Kinds 16 (in) and 17 (out).
    default: Fade(m, sub, kind == 17, p); break;
    }
    return p;
}

// The casts turn negative numbers into huge ones, so one comparison rejects both ends. The kind is
// tested first because it indexes the table.
bool Known(const tagTransitionInfo* info)
{
    return info && static_cast<unsigned>(info->nKind) < TRANSITION_KINDS &&
           static_cast<unsigned>(info->nSubType) < static_cast<unsigned>(g_nTransitionSubTypes[info->nKind]);
}

bool OverOld(int kind) { return kind >= 8 && kind <= 15; }

// A rectangle turned inside out has no pixels for any step.
bool Degenerate(const Measures& m) { return m.W < 0 || m.H < 0; }

}  // namespace

// Returns -1 for an unknown kind or sub type and leaves the structure alone. On the paths handled
// here hRgn is overwritten with a new region and the previous handle is not deleted, so the caller
// has to look after it.
int InitTransition(tagTransitionInfo* pInfo)
{
    if (!Known(pInfo)) return -1;
    const Measures m = transition::Measure(*pInfo);
    if (Degenerate(m)) {
        // An empty region instead of none, so hRgn is set on this path too.
        pInfo->hRgn = transition::MakeRegion({});
        return 0;
    }
    if (OverOld(pInfo->nKind)) return transition::InitOverOld(pInfo, m);
    pInfo->hRgn = transition::MakeRegion(MakePlan(m, pInfo->nKind, pInfo->nSubType).region);
    return 0;
}

int StepTransition(tagTransitionInfo* pInfo)
{
    if (!Known(pInfo)) return -1;
    // A missing bitmap means nothing to draw, not an error.
    if (!pInfo->pDst || !pInfo->pSrc) return 0;
    const Measures m = transition::Measure(*pInfo);
    if (Degenerate(m)) return 0;
    if (OverOld(pInfo->nKind)) return transition::StepOverOld(pInfo, m);
    // The plan is rebuilt from the current step, but hRgn is left as InitTransition set it;
    // changing nStep in between would pair this drawing with another step's region.
    const Plan plan = MakePlan(m, pInfo->nKind, pInfo->nSubType);
    for (const Op& op : plan.ops) {
        switch (op.kind) {
        case Op::kDraw: transition::DrawSrc(*pInfo, op.target.left, op.target.top, op.q); break;
        case Op::kStretch: transition::StretchSrc(*pInfo, op.target, op.q); break;
        case Op::kFade:
            // Alpha is at most 255, so it fits the low byte of the flags beside
            // BLIT_CONSTANT_ALPHA. This call is used whether or not the picture has an alpha
            // channel of its own.
            AlphaBlitBitmap(pInfo->pDst, op.target.left, op.target.top, pInfo->pSrc, &op.q, BLIT_CONSTANT_ALPHA | op.alpha,
                            pInfo->bKeyOn, pInfo->dwKey, pInfo->hRgn, 0);
            break;
        }
    }
    return 0;
}

// Checks the kind but not the sub type. For kinds 0 to 7 the answer depends on the new picture's
// alpha channel, and a missing picture counts as having none.
DWORD GetTransitionDrawFlags(tagTransitionInfo* pInfo)
{
    if (!pInfo || static_cast<unsigned>(pInfo->nKind) >= TRANSITION_KINDS) return 4;
    const int kind = pInfo->nKind;
    if (kind <= 7) return pInfo->pSrc && pInfo->pSrc->HasAlpha() ? 0x104 : 0x102;
    if (kind == 16) return 4;
    return 0x104;
}
