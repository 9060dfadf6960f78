// The transition engine step by step: which pixels each step of each kind covers (the
// region, and exactly those pixels drawn), where the new and old pictures' pixels land, the
// refusals and draw flags, and steps of 0 dividing by nothing.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "platform/gdi/region.h"
#include "player/Blit.h"
#include "player/Transition.h"

namespace test_player_transition {

const DWORD kBackground = 0xFF0F0F0F;

// Pixels that tell where they came from: the new picture 0xFF 1 x y, the old 0xFF 2 x y.
DWORD SrcAt(int x, int y) { return 0xFF010000u | (static_cast<DWORD>(x) << 8) | static_cast<DWORD>(y); }
DWORD OldAt(int x, int y) { return 0xFF020000u | (static_cast<DWORD>(x) << 8) | static_cast<DWORD>(y); }

std::unique_ptr<PLWinBmp> Coded(int w, int h, DWORD (*code)(int, int), bool alpha = false)
{
    auto bmp = std::make_unique<PLWinBmp>();
    bmp->Create(w, h, 32, alpha);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) bmp->SetPixel(x, y, code(x, y));
    return bmp;
}

std::unique_ptr<PLWinBmp> Plain(int w, int h, DWORD value, bool alpha = false)
{
    auto bmp = std::make_unique<PLWinBmp>();
    bmp->Create(w, h, 32, alpha);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) bmp->SetPixel(x, y, value);
    return bmp;
}

// The effect rectangle (5, 7, 35, 27): W 30, H 20, in a 50 by 40 back buffer; the new picture
// is 40 by 30 with its shown part (3, 2, 33, 22); the old one is the rectangle's size.
struct Scene {
    std::unique_ptr<PLWinBmp> dst = Plain(50, 40, kBackground);
    std::unique_ptr<PLWinBmp> src = Coded(40, 30, SrcAt);
    std::unique_ptr<PLWinBmp> old = Coded(30, 20, OldAt);
    tagTransitionInfo info;

    Scene(int kind, int sub, int step, int steps = 4)
    {
        info.pDst = dst.get();
        info.pSrc = src.get();
        info.pOld = old.get();
        info.rcDst = RECT{5, 7, 35, 27};
        info.rcSrc = RECT{3, 2, 33, 22};
        info.nKind = kind;
        info.nSubType = sub;
        info.nStep = step;
        info.nSteps = steps;
    }
    ~Scene()
    {
        if (info.hRgn) DeleteObject(info.hRgn);
    }
    // InitTransition then StepTransition, as a play model calls them.
    void Run()
    {
        ASSERT_EQ(InitTransition(&info), 0);
        ASSERT_EQ(StepTransition(&info), 0);
    }
    bool InRegion(int x, int y) const { return PtInRegion(info.hRgn, x, y) != FALSE; }
    DWORD At(int x, int y) const { return dst->GetPixel(x, y); }
};

// The region as one set of points, to compare with rectangles.
std::set<std::pair<int, int>> Points(HRGN region)
{
    std::set<std::pair<int, int>> points;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 50; ++x)
            if (PtInRegion(region, x, y)) points.insert({x, y});
    return points;
}

std::set<std::pair<int, int>> Points(std::initializer_list<RECT> rects)
{
    std::set<std::pair<int, int>> points;
    for (const RECT& r : rects)
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) points.insert({x, y});
    return points;
}

TEST(Transition, EveryKindDrawsExactlyItsRegionAtEveryStep)
{
    for (int kind = 0; kind < TRANSITION_KINDS; ++kind) {
        for (int sub = 0; sub < g_nTransitionSubTypes[kind]; ++sub) {
            for (int step : {0, 1, 2, 3, 4}) {
                SCOPED_TRACE(testing::Message() << "kind " << kind << " sub " << sub << " step " << step);
                Scene s(kind, sub, step);
                s.Run();
                int outside = 0, missed = 0;
                for (int y = 0; y < 40; ++y)
                    for (int x = 0; x < 50; ++x) {
                        const bool changed = s.At(x, y) != kBackground;
                        const bool inside = s.InRegion(x, y);
                        outside += changed && !inside;
                        missed += !changed && inside;
                    }
                EXPECT_EQ(outside, 0);
                // Kinds 8 to 15 cover the whole rect, except that a diagonal push (kinds 10
                // and 11) leaves the L between the two pictures to the repainted background;
                // a fade at alpha 0 changes nothing.
                const bool fadeZero = (kind == 16 && step == 0) || (kind == 17 && step == 4);
                const int w = 30 * step / 4, h = 20 * step / 4;
                const int gap = (kind == 10 || kind == 11) && sub >= 4 ? 30 * 20 - (30 - w) * (20 - h) - w * h : 0;
                if (!fadeZero) {
                    EXPECT_EQ(missed, gap);
                }
                if (HasFailure()) return;
            }
        }
    }
}

TEST(Transition, EnterEffectsStartEmptyAndEndWholeExitEffectsTheOtherWayRound)
{
    const auto whole = Points({RECT{5, 7, 35, 27}});
    for (int kind : {0, 1, 2, 3, 4, 5, 16, 17}) {
        for (int sub = 0; sub < g_nTransitionSubTypes[kind]; ++sub) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " sub " << sub);
            Scene first(kind, sub, 0), last(kind, sub, 4);
            ASSERT_EQ(InitTransition(&first.info), 0);
            ASSERT_EQ(InitTransition(&last.info), 0);
            const bool enter = kind % 2 == 0;
            // Fade-ins and fade-outs with sub-type 0 keep the whole rect and fade α instead.
            const bool wholeFade = (kind == 16 || kind == 17) && sub == 0;
            EXPECT_EQ(Points(first.info.hRgn).empty(), enter && !wholeFade);
            const std::set<std::pair<int, int>> none;
            EXPECT_EQ(Points(last.info.hRgn), (enter || wholeFade ? whole : none));
        }
    }
    // Blinds in start with bands of width 0; blinds out end with none.
    for (int sub = 0; sub < 3; ++sub) {
        Scene in(6, sub, 0), out(7, sub, 4);
        InitTransition(&in.info);
        InitTransition(&out.info);
        EXPECT_TRUE(Points(in.info.hRgn).empty());
        EXPECT_TRUE(Points(out.info.hRgn).empty());
    }
}

TEST(Transition, RegionsAtHalfTheSteps)
{
    // W 30, H 20, step 2 of 4: w 15, h 10; L 5, T 7, R 35, B 27.
    struct Row {
        int kind, sub;
        std::vector<RECT> rects;
    } rows[] = {
        {0, 0, {{20, 7, 35, 27}}},                     // slides in leftwards: the right half
        {0, 5, {{5, 7, 20, 17}}},                      // to the bottom-right: the top-left quarter
        {0, 8, {{28, 7, 35, 27}, {5, 7, 12, 27}}},     // halves to the middle: w/2 = 7 each side
        {1, 8, {{27, 7, 34, 27}, {5, 7, 12, 27}}},     // e = 7, at L + 15 + 7
        {1, 9, {{5, 22, 35, 27}, {5, 7, 35, 12}}},     // f = (H - h) >> 1 = 5, at T + 10 + 5
        {2, 8, {{12, 7, 27, 27}}},                     // from the vertical middle: 7 .. 22
        {2, 12, {{12, 12, 27, 22}}},
        {3, 4, {{5, 7, 20, 17}}},                      // shrinks to the top-left
        {3, 10, {{27, 7, 35, 27}, {5, 7, 12, 27}}},    // (W + w) >> 1 = 22, (W - w) >> 1 = 7
        {5, 10, {{27, 7, 35, 27}, {5, 7, 13, 27}}},    // roll up: (W - w + 1) >> 1 = 8
        {5, 8, {{12, 7, 27, 27}}},
        {3, 12, {{12, 12, 28, 22}}},                   // (L + w/2, .., R - w/2): 12 .. 28
        {6, 0, {{5, 7, 12, 27}, {20, 7, 27, 27}}},     // a = 7; band i = 2 would end at 42 > 35
        {7, 1, {{5, 7, 35, 15}}},                      // c = 8; the band at T + 15 would end at 30 > 27
        {16, 5, {{20, 17, 35, 27}}},
        {17, 6, {{20, 7, 35, 17}}},                    // U = 15, V = 10 from the top-right
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "kind " << row.kind << " sub " << row.sub);
        Scene s(row.kind, row.sub, 2);
        ASSERT_EQ(InitTransition(&s.info), 0);
        std::set<std::pair<int, int>> expected;
        for (const RECT& r : row.rects) {
            const auto part = Points({r});
            expected.insert(part.begin(), part.end());
        }
        EXPECT_EQ(Points(s.info.hRgn), expected);
    }
}

TEST(Transition, WipeFromTheLeftAtHalfItsStepsCoversTheLeftHalfClippedToTheClipRegion)
{
    // Spread to the right (kind 4, sub-type 1) is the wipe from the left edge.
    Scene s(4, 1, 2);
    ASSERT_EQ(InitTransition(&s.info), 0);
    // The play model limits the step to what the page lets it draw.
    HRGN clip = CreateRectRgn(0, 0, 50, 17);
    CombineRgn(s.info.hRgn, s.info.hRgn, clip, RGN_AND);
    DeleteObject(clip);
    ASSERT_EQ(StepTransition(&s.info), 0);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 50; ++x) {
            const bool covered = x >= 5 && x < 20 && y >= 7 && y < 17;
            // Spread draws the picture unmoved: rect pixel (X, Y) shows source (sL + X, sT + Y).
            EXPECT_EQ(s.At(x, y), covered ? SrcAt(3 + x - 5, 2 + y - 7) : kBackground) << x << "," << y;
        }
}

TEST(Transition, WhereTheNewPicturesPixelsLand)
{
    // Slide in leftwards: the left part of the shown picture enters at the right edge.
    {
        Scene s(0, 0, 2);
        s.Run();
        EXPECT_EQ(s.At(20, 7), SrcAt(3, 2));
        EXPECT_EQ(s.At(34, 26), SrcAt(17, 21));
    }
    // Slide out to the right: the picture moves right, its right part leaves.
    {
        Scene s(1, 1, 2);
        s.Run();
        EXPECT_EQ(s.At(20, 7), SrcAt(3, 2));
        EXPECT_EQ(s.At(34, 7), SrcAt(17, 2));
    }
    // Slide in from both sides: the middle of the picture splits outwards.
    {
        Scene s(0, 8, 2);
        s.Run();
        EXPECT_EQ(s.At(28, 7), SrcAt(18, 2));  // mx = 3 + 15
        EXPECT_EQ(s.At(5, 7), SrcAt(11, 2));   // mx - 7
    }
    // Expand splits the picture into halves; shrink squeezes the whole into each piece.
    {
        Scene e(2, 10, 4);
        e.Run();
        EXPECT_EQ(e.At(20, 7), SrcAt(18, 2));  // the right band (R - 15) starts with the right half
        EXPECT_EQ(e.At(5, 7), SrcAt(3, 2));
        Scene k(3, 10, 2);
        k.Run();
        EXPECT_EQ(k.At(27, 7), SrcAt(3, 2));
        EXPECT_EQ(k.At(5, 7), SrcAt(3, 2));
    }
    // Fades blend with α = 255 * step / steps.
    {
        auto white = Plain(40, 30, 0xFFFFFFFF);
        Scene s(16, 0, 1);
        s.info.pSrc = white.get();
        s.Run();
        // 15 + floor((255 - 15) * 63 / 256) = 74.
        EXPECT_EQ(s.At(5, 7), 0xFF4A4A4Au);
        Scene o(17, 0, 1);
        o.info.pSrc = white.get();
        o.Run();
        // 255 - 63 = 192: 15 + floor(240 * 192 / 256) = 195.
        EXPECT_EQ(o.At(5, 7), 0xFFC3C3C3u);
    }
}

TEST(Transition, OldPictureIsPushedPulledShrunkExpandedRolledAndSpread)
{
    // Kind 8, to the left, step 1 of 4 (w = 7): old leaves by 7 pixels, the new one shows
    // behind it, in place from its own (0, 0).
    {
        Scene s(8, 0, 1);
        s.Run();
        EXPECT_EQ(s.At(5, 7), OldAt(7, 0));
        EXPECT_EQ(s.At(27, 7), OldAt(29, 0));
        EXPECT_EQ(s.At(28, 7), SrcAt(23, 0));
    }
    // Kind 9: old comes in from the right, its left edge at W - w.
    {
        Scene s(9, 0, 1);
        s.Run();
        EXPECT_EQ(s.At(27, 7), SrcAt(22, 0));
        EXPECT_EQ(s.At(28, 7), OldAt(0, 0));
    }
    // Kind 10 pushes old out with the new picture; kind 11 the other way round.
    {
        Scene s(10, 2, 2);  // upwards, h = 10
        s.Run();
        EXPECT_EQ(s.At(5, 7), OldAt(0, 10));
        EXPECT_EQ(s.At(5, 17), SrcAt(0, 0));
        Scene t(11, 3, 2);  // downwards
        t.Run();
        EXPECT_EQ(t.At(5, 7), OldAt(0, 10));
        EXPECT_EQ(t.At(5, 17), SrcAt(0, 0));
    }
    // At the last step kind 8 shows the new picture alone and kind 9 the old one alone.
    {
        Scene s(8, 5, 4), t(9, 5, 4);
        s.Run();
        t.Run();
        for (int y = 7; y < 27; ++y)
            for (int x = 5; x < 35; ++x) {
                EXPECT_EQ(s.At(x, y), SrcAt(x - 5, y - 7));
                EXPECT_EQ(t.At(x, y), OldAt(x - 5, y - 7));
            }
    }
    // Kind 12 is already 2 pixels short at step 0 and gone once less than 2 would remain.
    {
        Scene s(12, 0, 0);
        s.Run();
        EXPECT_EQ(s.At(5, 7), OldAt(0, 0));
        EXPECT_EQ(s.At(33, 7), SrcAt(28, 0));
        EXPECT_EQ(s.At(34, 7), SrcAt(29, 0));
        Scene t(12, 0, 29, 30);  // w = 29: W - g = 1
        t.Run();
        EXPECT_EQ(t.At(5, 7), SrcAt(0, 0));
    }
    // Kind 13 draws nothing while its target is 1 pixel wide.
    {
        Scene s(13, 0, 0);
        s.Run();
        EXPECT_EQ(s.At(34, 7), SrcAt(29, 0));
        Scene t(13, 0, 1);  // G = 7
        t.Run();
        EXPECT_EQ(t.At(28, 7), OldAt(0, 0));
        EXPECT_EQ(t.At(27, 7), SrcAt(22, 0));
    }
    // Kinds 14 and 15 keep a band of 1 pixel at step 0.
    {
        Scene s(14, 0, 0);
        s.Run();
        EXPECT_EQ(s.At(5, 7), OldAt(0, 0));
        EXPECT_EQ(s.At(33, 7), OldAt(28, 0));
        EXPECT_EQ(s.At(34, 7), SrcAt(29, 0));
        Scene t(15, 0, 0);
        t.Run();
        EXPECT_EQ(t.At(33, 7), SrcAt(28, 0));
        EXPECT_EQ(t.At(34, 7), OldAt(29, 0));
    }
}

TEST(Transition, AlphaPictureIsLimitedByTheRegionsBoundingBoxUnlessStretched)
{
    auto src = Coded(40, 30, SrcAt, true);
    // Blinds in with a picture that has alpha: the bands' bounding box is drawn whole.
    Scene s(6, 0, 2);
    s.info.pSrc = src.get();
    s.Run();
    EXPECT_FALSE(s.InRegion(15, 7));
    EXPECT_NE(s.At(15, 7), kBackground);
    EXPECT_EQ(s.At(30, 7), kBackground);  // beyond the box (bands end at 27)
    // Shrink's two pieces are stretched into, so the gap between them stays.
    Scene k(3, 10, 2);
    k.info.pSrc = src.get();
    k.Run();
    EXPECT_EQ(k.At(20, 7), kBackground);
}

TEST(Transition, RefusalsAndDrawFlags)
{
    struct Row {
        int kind, sub, result;
    } rows[] = {{0, 10, -1}, {0, 9, 0}, {6, 3, -1}, {16, 9, -1}, {18, 0, -1}, {-1, 0, -1}, {2, -1, -1}, {17, 8, 0}};
    for (const Row& row : rows) {
        Scene s(row.kind, row.sub, 1);
        EXPECT_EQ(InitTransition(&s.info), row.result) << row.kind << " " << row.sub;
        if (row.result < 0) {
            EXPECT_EQ(s.info.hRgn, nullptr);
        }
        EXPECT_EQ(StepTransition(&s.info), row.result);
    }
    Scene refused(0, 10, 2);
    StepTransition(&refused.info);
    EXPECT_EQ(refused.At(20, 7), kBackground);

    auto alpha = Plain(4, 4, 0, true);
    for (int kind = -1; kind < 20; ++kind) {
        Scene s(kind, 0, 1);
        const DWORD plain = GetTransitionDrawFlags(&s.info);
        s.info.pSrc = alpha.get();
        const DWORD withAlpha = GetTransitionDrawFlags(&s.info);
        if (kind >= 0 && kind <= 7) {
            EXPECT_EQ(plain, 0x102u) << kind;
            EXPECT_EQ(withAlpha, 0x104u) << kind;
        } else if ((kind >= 8 && kind <= 15) || kind == 17) {
            EXPECT_EQ(plain, 0x104u) << kind;
            EXPECT_EQ(withAlpha, 0x104u) << kind;
        } else {
            EXPECT_EQ(plain, 4u) << kind;
            EXPECT_EQ(withAlpha, 4u) << kind;
        }
    }
}

TEST(Transition, StepsOfZeroDivideByNothing)
{
    // A duration under one frame gives 0 steps (or less): it counts as one step, so any step
    // past 0 is the last.
    for (int steps : {0, -3}) {
        for (int kind = 0; kind < TRANSITION_KINDS; ++kind) {
            Scene s(kind, 0, 1, steps), whole(kind, 0, 1, 1);
            s.Run();
            whole.Run();
            EXPECT_EQ(Points(s.info.hRgn), Points(whole.info.hRgn)) << kind;
        }
    }
    // Steps beyond the last count as the last.
    Scene past(0, 0, 9, 4), last(0, 0, 4, 4);
    InitTransition(&past.info);
    InitTransition(&last.info);
    EXPECT_EQ(Points(past.info.hRgn), Points(last.info.hRgn));
}

}  // namespace test_player_transition
