// A frame's share of script steps: whole again at each frame, spent by the runs that start
// while less than half of it is spent, and owed for by the frames after a run a bound stopped.
#include <gtest/gtest.h>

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

TEST(FrameShare, AStopIsOwedForByTheFramesAfterIt)
{
    FrameShare share(1000);
    share.Spend(2500);
    share.RunStopped(2500);  // three times that is owed: 7500
    int waited = 0;
    for (share.BeginFrame(); !share.MayStart(); share.BeginFrame()) ++waited;
    EXPECT_EQ(waited, 7);
    EXPECT_EQ(share.Left(), 500);
    share.BeginFrame();
    EXPECT_EQ(share.Left(), 1000);
    // Stops add up to no more than kMostDebtShares frames' shares.
    for (int i = 0; i < 100; ++i) share.RunStopped(1000000);
    waited = 0;
    for (share.BeginFrame(); !share.MayStart(); share.BeginFrame()) ++waited;
    EXPECT_EQ(waited, scriptshare::kMostDebtShares);
    // A run the backstop ended owes for two and a half shares at least, however few steps
    // its second counted; more when it counted more.
    FrameShare timed(1000);
    timed.RunStopped(100, true);
    waited = 0;
    for (timed.BeginFrame(); !timed.MayStart(); timed.BeginFrame()) ++waited;
    EXPECT_EQ(waited, 7);
    EXPECT_EQ(timed.Left(), 500);
    timed.RunStopped(3000, true);
    waited = 0;
    for (timed.BeginFrame(); !timed.MayStart(); timed.BeginFrame()) ++waited;
    EXPECT_EQ(waited, scriptshare::kMostDebtShares);
    // A share of one movie played alone owes nothing.
    FrameShare alone(1000, false);
    alone.Spend(2500);
    alone.RunStopped(2500);
    alone.BeginFrame();
    EXPECT_EQ(alone.Left(), 1000);
}

}  // namespace test_platform_script_frameshare
