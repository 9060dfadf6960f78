// The classic C run-time generator: seed * 214013 + 2531011, bits 16..30, one state for
// the whole process.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/win/crtrand.h"
#include "platform/win/event.h"
#include "platform/win/thread.h"
#include "platform/win/wait.h"

namespace test_platform_win_crtrand {

// The generator written out independently of the code under test.
struct Reference {
    uint32_t state;
    int Next()
    {
        state = static_cast<uint32_t>(static_cast<uint64_t>(state) * 214013u + 2531011u);
        return static_cast<int>((state >> 16) % 32768u);
    }
};

TEST(CrtRand, SeedOneGivesTheKnownSequence)
{
    CrtSrand(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    for (int value : expected) EXPECT_EQ(value, CrtRand());
}

TEST(CrtRand, FollowsTheFormulaForAnySeed)
{
    for (uint32_t seed : {0u, 2u, 12345u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        CrtSrand(seed);
        Reference ref{seed};
        for (int i = 0; i < 1000; ++i) {
            int v = CrtRand();
            ASSERT_EQ(ref.Next(), v) << "seed " << seed << " call " << i;
            ASSERT_GE(v, 0);
            ASSERT_LE(v, CRT_RAND_MAX);
        }
    }
}

DWORD DrawProc(LPVOID p)
{
    *static_cast<int*>(p) = CrtRand();
    return 0;
}

TEST(CrtRand, StateIsSharedByAllThreads)
{
    CrtSrand(1);
    EXPECT_EQ(41, CrtRand());
    int drawn = -1;
    HANDLE thread = CreateThread(nullptr, 0, DrawProc, &drawn, 0, nullptr);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    EXPECT_EQ(18467, drawn);  // the other thread continued the sequence
    EXPECT_EQ(6334, CrtRand());
}

}  // namespace test_platform_win_crtrand
