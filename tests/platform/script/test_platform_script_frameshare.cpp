// A frame's share of script steps: whole again at each frame, spent by the runs that start
// while less than half of it is spent, those that wait taking turns, and a stopped run owed
// for by its owner alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/script/frameshare.h"

namespace test_platform_script_frameshare {

using scriptshare::FrameShare;

TEST(FrameShare, EachFrameStartsWholeAndRunsStartWhileHalfIsNotSpent)
{
    FrameShare share(1000);
    EXPECT_TRUE(share.MayStart());
    share.Spend(499);
    EXPECT_TRUE(share.MayStart());
    // A run that started then may go past what was left.
    share.Spend(1000);
    EXPECT_EQ(share.Left(), -499);
    EXPECT_EQ(share.Spent(), 1499);
    EXPECT_FALSE(share.MayStart());
    // Half left: a run that can wait waits for the next frame.
    share.BeginFrame();
    share.Spend(500);
    EXPECT_FALSE(share.MayStart());
    share.BeginFrame();
    EXPECT_EQ(share.Left(), 1000);
    EXPECT_EQ(share.Spent(), 0);
    EXPECT_TRUE(share.MayStart());
}

TEST(FrameShare, AStopIsOwedForByItsOwnerAlone)
{
    FrameShare share(1600);
    const int runaway = 0, neighbour = 0;
    {
        const FrameShare::Turn turn(&share, &runaway);
        ASSERT_TRUE(share.MayStart(&runaway));
        share.Spend(2500);
        share.RunStopped(2500);
    }
    // Paid back a sixteenth of a share a frame: its owner runs again in the 25th frame after,
    // and the others start as the share allows from the next frame on.
    int waited = 0;
    for (share.BeginFrame(); !share.MayStart(&runaway); share.BeginFrame()) {
        ++waited;
        EXPECT_TRUE(share.MayStart(&neighbour)) << waited;
    }
    EXPECT_EQ(waited, 24);
    EXPECT_EQ(share.Owed(&runaway), 0);
    // Two owners stopped: the page pays back the first, then the second, so that their
    // restarts together take no more than one's.
    const int other = 0;
    for (const int* who : {&runaway, &other}) {
        const FrameShare::Turn turn(&share, who);
        share.RunStopped(1000);
    }
    int first = 0, second = 0;
    for (int frame = 1; frame <= 20; ++frame) {
        share.BeginFrame();
        if (!first && share.MayStart(&runaway)) first = frame;
        if (!second && share.MayStart(&other)) second = frame;
    }
    EXPECT_EQ(first, 10);
    EXPECT_EQ(second, 20);
    // A run the backstop ended is owed for as two shares at least, however few steps it
    // counted; more when it counted more.
    for (const long long counted : {100LL, 6400LL}) {
        FrameShare timed(1600);
        const FrameShare::Turn turn(&timed, &runaway);
        timed.RunStopped(counted, true);
        EXPECT_EQ(timed.Owed(&runaway), std::max(counted, 3200LL));
    }
    // A run of no owner (an event the user caused) owes nothing, nor does a share of one
    // movie played alone.
    FrameShare anyone(1600);
    anyone.RunStopped(2500);
    anyone.BeginFrame();
    EXPECT_TRUE(anyone.MayStart());
    FrameShare alone(1600, false);
    const FrameShare::Turn turn(&alone, &runaway);
    alone.RunStopped(2500);
    alone.BeginFrame();
    EXPECT_TRUE(alone.MayStart(&runaway));
}

// Owners asking in a fixed order every frame, each run spending what the list says; what
// each ran, frame by frame.
std::vector<std::vector<int>> Play(FrameShare& share, const std::vector<long long>& spends, int frames)
{
    std::vector<std::vector<int>> ran(spends.size());
    for (int frame = 0; frame < frames; ++frame) {
        share.BeginFrame();
        for (size_t o = 0; o < spends.size(); ++o) {
            if (!share.MayStart(&spends[o])) continue;
            const FrameShare::Turn turn(&share, &spends[o]);
            share.Spend(spends[o]);
            ran[o].push_back(frame);
        }
    }
    return ran;
}

TEST(FrameShare, WaitingRunsTakeTurnsInTheOrderTheyWaited)
{
    // Three that each spend more than half: the first to ask no longer takes every frame,
    // each runs every third frame.
    FrameShare share(1000);
    const auto big = Play(share, {700, 700, 700}, 30);
    for (size_t o = 0; o < big.size(); ++o) {
        SCOPED_TRACE(o);
        ASSERT_GE(big[o].size(), 9u);
        for (size_t k = 1; k < big[o].size(); ++k) EXPECT_LE(big[o][k] - big[o][k - 1], 3);
    }
    // They ran in the order they began to wait: the first, then those it kept waiting from
    // the first of them on.
    EXPECT_EQ(big[0][0], 0);
    EXPECT_EQ(big[1][0], 1);
    EXPECT_EQ(big[2][0], 2);
    // Small runs beside one that takes more than half: they run whenever it does not, and it
    // runs every other frame; runs that leave the others room need not wait their turn.
    FrameShare mixed(1000);
    const auto some = Play(mixed, {700, 10, 10, 10, 10}, 30);
    EXPECT_GE(some[0].size(), 14u);
    for (size_t o = 1; o < some.size(); ++o) EXPECT_GE(some[o].size(), 15u) << o;
    FrameShare light(1000);
    const auto all = Play(light, {100, 10, 10, 10, 10}, 30);
    for (const auto& frames : all) EXPECT_EQ(frames.size(), 30u);
    // One that asks every third frame (a movie slower than the page) keeps its place; one
    // that stopped asking loses it after a few frames, and the next in line goes.
    FrameShare slow(1000);
    const auto slowly = [](FrameShare& share, int frames) {
        const long long fast = 700, lagging = 700;
        int ran = 0, lastRan = -1, longest = 0;
        for (int frame = 0; frame < frames; ++frame) {
            share.BeginFrame();
            if (share.MayStart(&fast)) {
                const FrameShare::Turn turn(&share, &fast);
                share.Spend(fast);
            }
            if (frame % 3 == 0 && share.MayStart(&lagging)) {
                const FrameShare::Turn turn(&share, &lagging);
                share.Spend(lagging);
                ++ran;
                if (lastRan >= 0) longest = std::max(longest, frame - lastRan);
                lastRan = frame;
            }
        }
        return std::pair{ran, longest};
    };
    const auto [ran, longest] = slowly(slow, 30);
    EXPECT_GE(ran, 4);
    EXPECT_LE(longest, 6);
    FrameShare gone(1000);
    const int a = 0, b = 0, c = 0;
    gone.BeginFrame();
    ASSERT_TRUE(gone.MayStart(&a));
    gone.Spend(900);
    EXPECT_FALSE(gone.MayStart(&b));
    EXPECT_FALSE(gone.MayStart(&c));
    int waited = 0;
    for (gone.BeginFrame(); !gone.MayStart(&c); gone.BeginFrame()) ++waited;  // b asks no more
    EXPECT_EQ(waited, 4);
}

}  // namespace test_platform_script_frameshare
