// A state's heap. Small blocks: distinct blocks of their size's room, freed blocks served
// again, slabs whose blocks are all free given back, and the cap on what the slabs map.
// Mapped blocks: growing and shrinking keep what they hold.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/script/heap.h"

namespace {

constexpr size_t kMb = size_t(1) << 20;

struct Block {
    unsigned char* at;
    size_t n;
};

// Fills a block with a pattern of its index, and checks it.
void Stamp(const Block& b, size_t i) { std::memset(b.at, static_cast<int>(i * 131 % 251), b.n); }
#define SKIP_UNLESS_POOLING() \
    if (!luacompat::SmallBlocks::Pooling()) GTEST_SKIP() << "this build's blocks come from the C library"

bool Stamped(const Block& b, size_t i)
{
    for (size_t k = 0; k < b.n; ++k)
        if (b.at[k] != static_cast<unsigned char>(i * 131 % 251)) return false;
    return true;
}

TEST(SmallBlocks, BlocksKeepWhatIsWrittenAndFreedOnesServeAgain)
{
    SKIP_UNLESS_POOLING();
    luacompat::SmallBlocks blocks(256 * kMb);
    std::vector<Block> live;
    for (size_t i = 0; i < 200000; ++i) {
        const size_t n = 1 + i * 7 % luacompat::SmallBlocks::kLargest;
        auto* p = static_cast<unsigned char*>(blocks.Allocate(n));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
        EXPECT_TRUE(blocks.Holds(p));
        live.push_back({p, n});
        Stamp(live.back(), i);
    }
    for (size_t i = 0; i < live.size(); ++i) ASSERT_TRUE(Stamped(live[i], i)) << i;
    const size_t mapped = blocks.Mapped();
    // Every other block freed and taken again, each size by a block of its class.
    for (size_t i = 0; i < live.size(); i += 2) blocks.Free(live[i].at, live[i].n);
    for (size_t i = 0; i < live.size(); i += 2) {
        live[i].at = static_cast<unsigned char*>(blocks.Allocate(live[i].n));
        ASSERT_NE(live[i].at, nullptr);
        Stamp(live[i], i);
    }
    EXPECT_EQ(blocks.Mapped(), mapped);
    for (size_t i = 0; i < live.size(); ++i) ASSERT_TRUE(Stamped(live[i], i)) << i;
    int outside = 0;
    EXPECT_FALSE(blocks.Holds(&outside));
    EXPECT_EQ(blocks.Allocate(0), nullptr);
    EXPECT_EQ(blocks.Allocate(luacompat::SmallBlocks::kLargest + 1), nullptr);
}

TEST(SmallBlocks, EmptySlabsGoBackAndPinnedOnesServeFirst)
{
    SKIP_UNLESS_POOLING();
    luacompat::SmallBlocks blocks(256 * kMb);
    std::vector<void*> live;
    for (size_t i = 0; i < 1000000; ++i) live.push_back(blocks.Allocate(64));
    const size_t full = blocks.Mapped();
    EXPECT_GE(full, size_t(64000000));
    // One block kept of each 100,000: at most ten slabs stay.
    for (size_t i = 0; i < live.size(); ++i)
        if (i % 100000) blocks.Free(live[i], 64);
    blocks.Trim();
    EXPECT_LE(blocks.Mapped(), 10 * 2 * kMb);
    EXPECT_EQ(blocks.InUse(), 10u * 64);
    // The pinned slabs' free blocks serve before a slab is mapped.
    const size_t pinned = blocks.Mapped();
    for (int i = 0; i < 100000; ++i) ASSERT_NE(blocks.Allocate(64), nullptr);
    EXPECT_EQ(blocks.Mapped(), pinned);
    // A Trim with little free does nothing.
    blocks.Trim();
    EXPECT_EQ(blocks.Mapped(), pinned);
}

TEST(SmallBlocks, TheSlabsStopAtTheirCap)
{
    SKIP_UNLESS_POOLING();
    luacompat::SmallBlocks blocks(8 * kMb);
    void* last = nullptr;
    size_t given = 0;
    while (void* p = blocks.Allocate(256)) {
        last = p;
        ++given;
    }
    EXPECT_LE(blocks.Mapped(), 8 * kMb);
    EXPECT_GE(given * 256, 7 * kMb);
    // A block freed at the cap serves again; then there is none.
    blocks.Free(last, 256);
    EXPECT_EQ(blocks.Allocate(250), last);
    EXPECT_EQ(blocks.Allocate(256), nullptr);
}

TEST(MappedBlocks, ResizingKeepsWhatTheBlockHolds)
{
    luacompat::MappedBlocks blocks;
    auto* p = static_cast<unsigned char*>(blocks.Allocate(luacompat::MappedBlocks::kSmallest));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(blocks.Holds(p));
    EXPECT_EQ(p[luacompat::MappedBlocks::kSmallest - 1], 0);
    size_t n = luacompat::MappedBlocks::kSmallest;
    Block b{p, n};
    Stamp(b, 7);
    // Doubled as a table's array is, to 64 MB, then shrunk to under a mapped block's size.
    for (; n < 64 * kMb; n *= 2) {
        auto* q = static_cast<unsigned char*>(blocks.Resize(b.at, 2 * n));
        ASSERT_NE(q, nullptr);
        EXPECT_TRUE(blocks.Holds(q));
        b.at = q;
        ASSERT_TRUE(Stamped(b, 7)) << n;
        q[2 * n - 1] = 1;
    }
    b.at = static_cast<unsigned char*>(blocks.Resize(b.at, 4096));
    ASSERT_NE(b.at, nullptr);
    b.n = 4096;
    EXPECT_TRUE(Stamped(b, 7));
    blocks.Free(b.at);
    EXPECT_FALSE(blocks.Holds(b.at));
    int outside = 0;
    EXPECT_EQ(blocks.Resize(&outside, 100), nullptr);
}

}  // namespace
