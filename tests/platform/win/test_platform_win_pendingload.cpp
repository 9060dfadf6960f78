// Pending loads: each thread waits only for the loads it began; a wait ends when every one
// has arrived or ended, also when another thread marks the arrival, and one that runs out
// names the oldest load still on its way; ended, unknown and repeated ids are harmless.
#include <gtest/gtest.h>

#include "platform/win/pendingload.h"

#include <string>
#include <thread>

namespace test_platform_win_pendingload {

TEST(PendingLoad, AWaitEndsOnceEveryLoadOfTheThreadHasArrivedOrEnded)
{
    const uint64_t picture = zvclock::BeginLoad("http://127.0.0.1/图片.png");
    const uint64_t sound = zvclock::BeginLoad("sound.wav");
    EXPECT_NE(picture, 0u);
    EXPECT_NE(picture, sound);
    std::string oldest;
    EXPECT_EQ(2u, zvclock::PendingLoads(&oldest));
    EXPECT_EQ("http://127.0.0.1/图片.png", oldest);

    // Another thread's loads are its own business.
    std::thread([] {
        EXPECT_EQ(0u, zvclock::PendingLoads());
        EXPECT_TRUE(zvclock::WaitForLoadArrivals(0));
        zvclock::BeginLoad("never ended, never waited for here");
    }).join();

    std::string late;
    EXPECT_FALSE(zvclock::WaitForLoadArrivals(0, &late));
    EXPECT_EQ("http://127.0.0.1/图片.png", late);

    zvclock::LoadArrived(picture);
    zvclock::LoadArrived(picture);
    EXPECT_FALSE(zvclock::WaitForLoadArrivals(0, &late));
    EXPECT_EQ("sound.wav", late);

    // Arrival from the thread that did the work wakes the wait; the bound is only there
    // for a broken test.
    std::thread worker([sound] { zvclock::LoadArrived(sound); });
    EXPECT_TRUE(zvclock::WaitForLoadArrivals(10000));
    worker.join();
    EXPECT_EQ(2u, zvclock::PendingLoads());  // arrived is not handed over

    zvclock::EndLoad(picture);
    zvclock::EndLoad(sound);
    zvclock::EndLoad(sound);
    zvclock::LoadArrived(sound);
    zvclock::EndLoad(0);
    EXPECT_EQ(0u, zvclock::PendingLoads());

    // A load may end without arriving (dropped).
    const uint64_t dropped = zvclock::BeginLoad("dropped");
    zvclock::EndLoad(dropped);
    EXPECT_TRUE(zvclock::WaitForLoadArrivals(0));
}

}  // namespace test_platform_win_pendingload
