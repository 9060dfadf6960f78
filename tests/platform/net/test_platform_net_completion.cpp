// Work finished elsewhere comes back to the thread that expects it through that thread's
// message loop, once, also on the Qt application's thread (where the hidden window is a
// widget that is never shown), in the order it was expected; until then it is a pending
// load; what a thread still expects when it ends is dropped. Work run off the thread is
// finished the same way.
#include <gtest/gtest.h>

#include "platform/net/completion.h"

#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net_test_util.h"
#include "platform/net/offthread.h"
#include "platform/ui/application.h"
#include "platform/ui/window.h"
#include "platform/win/pendingload.h"

namespace test_platform_net_completion {

using namespace zvnet::detail;

TEST(CompletionTest, FinishesOnceOnTheExpectingThreadOfTheQtApplication)
{
    zvui::Application app;
    DWORD ranOn = 0;
    int runs = 0;
    Ticket ticket;
    ASSERT_TRUE(Expect(
        [&] {
            ++runs;
            ranOn = GetCurrentThreadId();
        },
        "first", &ticket));
    EXPECT_EQ(1u, ExpectedCount());
    EXPECT_FALSE(IsWindowVisible(ticket.hwnd));

    std::thread([ticket] {
        Post(ticket);
        Post(ticket);  // a second post of one ticket finds nothing to run
    }).join();
    EXPECT_EQ(0, runs);  // never inside Post, only from the message loop
    ASSERT_TRUE(nettest::PumpUntil([&] { return runs > 0; }));
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    EXPECT_EQ(1, runs);
    EXPECT_EQ(GetCurrentThreadId(), ranOn);
    EXPECT_EQ(0u, ExpectedCount());

    // Finishing may expect more work; tickets stay distinct.
    Ticket second;
    int nested = 0;
    ASSERT_TRUE(Expect(
        [&] {
            Ticket third;
            Expect([&] { ++nested; }, "third", &third);
            Post(third);
        },
        "second", &second));
    EXPECT_NE(ticket.id, second.id);
    Post(second);
    ASSERT_TRUE(nettest::PumpUntil([&] { return nested == 1; }));
    EXPECT_EQ(0u, ExpectedCount());
}

TEST(CompletionTest, WorkRunOffTheThreadIsFinishedOnItAndIsALoadUntilThen)
{
    const std::thread::id here = std::this_thread::get_id();
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::thread::id workedOn, finishedOn;
    ASSERT_TRUE(zvnet::RunOffThread(
        [&workedOn, released] {
            released.wait();
            workedOn = std::this_thread::get_id();
        },
        [&finishedOn] { finishedOn = std::this_thread::get_id(); }, "库.zvb"));
    std::string late;
    EXPECT_FALSE(zvclock::WaitForLoadArrivals(0, &late));
    EXPECT_EQ("库.zvb", late);
    release.set_value();
    ASSERT_TRUE(nettest::PumpUntil([&] { return finishedOn != std::thread::id(); }));
    EXPECT_NE(workedOn, here);
    EXPECT_EQ(finishedOn, here);
    EXPECT_EQ(0u, zvclock::PendingLoads());
    EXPECT_EQ(0u, ExpectedCount());
}

TEST(CompletionTest, PostedWorkRunsInTheOrderExpectedAndIsALoadUntilThen)
{
    std::vector<int> order;
    Ticket tickets[3];
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(Expect([&order, i] { order.push_back(i); }, "图片" + std::to_string(i), &tickets[i]));
    std::string late;
    EXPECT_FALSE(zvclock::WaitForLoadArrivals(0, &late));
    EXPECT_EQ("图片0", late);

    // Ended elsewhere last first.
    std::thread([&] {
        Post(tickets[2]);
        Post(tickets[0]);
    }).join();
    EXPECT_FALSE(zvclock::WaitForLoadArrivals(0, &late));
    EXPECT_EQ("图片1", late);
    std::thread([&] { Post(tickets[1]); }).join();
    EXPECT_TRUE(zvclock::WaitForLoadArrivals(0));
    EXPECT_EQ(3u, zvclock::PendingLoads());  // arrived, not yet run

    ASSERT_TRUE(nettest::PumpUntil([&] { return order.size() == 3; }));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(0u, zvclock::PendingLoads());
    EXPECT_EQ(0u, ExpectedCount());
}

TEST(CompletionTest, WorkOfAThreadThatEndedIsDroppedUnrun)
{
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> watch = token;
    bool ran = false;
    Ticket ticket;
    std::thread([&, token] {
        Expect([&ran, token] { ran = true; }, "gone", &ticket);
    }).join();
    token.reset();
    EXPECT_TRUE(watch.expired());  // what the work held is gone with the thread
    Post(ticket);                  // and posting to it is harmless
    EXPECT_FALSE(ran);
}

// Finding the work a message is for costs the same however much else is expected: with
// many pieces waiting, each post and each note is looked at once, whether they come one at
// a time or all together.
TEST(CompletionTest, EachPostIsLookedAtOnceWhateverElseIsExpected)
{
    constexpr int kWaiting = 20000;
    int ran = 0, noted = 0;
    std::vector<Ticket> tickets(kWaiting);
    for (int i = 0; i < kWaiting; ++i)
        ASSERT_TRUE(Expect([&ran] { ++ran; }, [&noted](uint64_t, uint64_t) { ++noted; }, "载入" + std::to_string(i),
                           &tickets[i]));

    // A few end one by one while the rest wait.
    const uint64_t before = LookedAtCount();
    for (int i = 0; i < 8; ++i) {
        Note(tickets[i], 1, 2);
        Post(tickets[i]);
        ASSERT_TRUE(nettest::PumpUntil([&] { return ran == i + 1; }));
    }
    EXPECT_EQ(16u, LookedAtCount() - before);
    EXPECT_EQ(8, noted);

    // The rest all at once, from another thread.
    const uint64_t middle = LookedAtCount();
    std::thread([&] {
        for (int i = kWaiting - 1; i >= 8; --i) Post(tickets[i]);
    }).join();
    ASSERT_TRUE(nettest::PumpUntil([&] { return ran == kWaiting; }));
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    EXPECT_EQ(static_cast<uint64_t>(kWaiting - 8), LookedAtCount() - middle);
    EXPECT_EQ(0u, ExpectedCount());
    EXPECT_EQ(0u, zvclock::PendingLoads());
}

}  // namespace test_platform_net_completion
