// A timeline says where a sound stands from clock times alone: the first play from the
// start point, later plays from the beginning, pauses left out, the end after the last play.
#include <gtest/gtest.h>

#include "platform/media/timeline.h"

namespace test_platform_media_timeline {

using zvmedia::Timeline;

// 1000 frames a second: frames and milliseconds read alike.
TEST(Timeline, PositionsPlaysAndEnds)
{
    struct Case {
        uint64_t from;
        uint32_t plays;
        uint64_t elapsedMs;
        uint64_t frame;
        uint32_t completed;
        bool ended;
    } cases[] = {
        {0, 1, 0, 0, 0, false},          {0, 1, 499, 499, 0, false},
        {0, 1, 500, 500, 1, true},       {0, 1, 9000, 500, 1, true},
        {200, 1, 100, 300, 0, false},    {200, 1, 300, 500, 1, true},  // from a start point
        {200, 3, 350, 50, 1, false},     {200, 3, 1299, 499, 2, false},  // repeats from 0
        {200, 3, 1300, 500, 3, true},
        {0, Timeline::kEndless, 5250, 250, 10, false},                   // endless
    };
    for (const Case& c : cases) {
        Timeline t(1000);
        t.SetLength(500);
        t.Start(100, c.from, c.plays);
        const Timeline::Point p = t.Now(100 + c.elapsedMs);
        EXPECT_EQ(p.frame, c.frame) << c.from << " " << c.plays << " " << c.elapsedMs;
        EXPECT_EQ(p.completed, c.completed) << c.from << " " << c.plays << " " << c.elapsedMs;
        EXPECT_EQ(p.ended, c.ended) << c.from << " " << c.plays << " " << c.elapsedMs;
    }
}

TEST(Timeline, HoldLeavesPausesOutWithoutRoundingDrift)
{
    Timeline t(44100);
    t.SetLength(44100 * 10);
    t.Start(0, 0, 1);
    uint64_t now = 0;
    // 30 pauses of odd lengths between runs of 7 ms: elapsed is 210 ms exactly.
    for (int i = 0; i < 30; ++i) {
        now += 7;
        t.Hold(now);
        now += 13 + i;
        EXPECT_EQ(t.Elapsed(now), t.Elapsed(now - 5));
        t.Run(now);
    }
    EXPECT_EQ(t.Elapsed(now), 210u * 441 / 10);
    t.Run(now);  // running already: no effect
    EXPECT_EQ(t.Elapsed(now + 1000), (1210u * 441) / 10);
}

TEST(Timeline, NothingToPlayHasEnded)
{
    Timeline t(1000);
    t.Start(0, 0, Timeline::kEndless);
    EXPECT_TRUE(t.Now(10).ended);
    EXPECT_EQ(t.Total(), 0u);
    t.SetLength(10);
    t.Start(0, 0, 0);  // no plays counts as one
    EXPECT_EQ(t.Total(), 10u);
    EXPECT_FALSE(t.Now(0).ended);  // not started yet: stands at the start
}

}  // namespace test_platform_media_timeline
