// Large buffers: from 1 MB on mapped on a large-page boundary, zeroed, and marked for large
// pages (the kernel lists the mark with the mapping); small ones from the C library. The
// last few given back stay mapped and come back cleared, unless asked for overwriting.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/largepages.h"

namespace test_platform_win_largepages {

// Whether the mapping that holds address carries the large-page mark ("hg").
bool MarkedForLargePages(const void* address)
{
    std::ifstream maps("/proc/self/smaps");
    const uintptr_t at = reinterpret_cast<uintptr_t>(address);
    bool inside = false;
    for (std::string line; std::getline(maps, line);) {
        uintptr_t from = 0, to = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx ", &from, &to) == 2 && line.find('-') < 17) {
            inside = at >= from && at < to;
            continue;
        }
        if (inside && line.rfind("VmFlags:", 0) == 0) return line.find(" hg") != std::string::npos;
    }
    return false;
}

TEST(LargePages, LargeBuffersAreAlignedZeroedAndMarked)
{
    for (size_t bytes : {size_t(1) << 20, size_t(800 * 600 * 4), size_t(5) << 20, (size_t(8) << 20) + 12345}) {
        SCOPED_TRACE(bytes);
        auto* p = static_cast<uint8_t*>(largepages::Allocate(bytes));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % largepages::kLargePage, 0u);
        EXPECT_EQ(p[0], 0);
        EXPECT_EQ(p[bytes - 1], 0);
        std::memset(p, 0xAB, bytes);
        // A block that holds no whole large page (and is not near one) has nothing to mark.
        EXPECT_EQ(MarkedForLargePages(p), bytes > (size_t(7) << 18));
        largepages::Free(p, bytes);
    }
    // Small blocks are the C library's, freed as they came.
    auto* small = static_cast<uint8_t*>(largepages::Allocate(4000));
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small[3999], 0);
    largepages::Free(small, 4000);
    largepages::Free(nullptr, 1 << 22);

    // A block made elsewhere: its whole large pages are marked.
    std::vector<uint8_t> v(size_t(9) << 20);
    largepages::Advise(v.data(), v.size());
    const uintptr_t inner = (reinterpret_cast<uintptr_t>(v.data()) + largepages::kLargePage) & ~(largepages::kLargePage - 1);
    EXPECT_TRUE(MarkedForLargePages(reinterpret_cast<const void*>(inner)));
}

bool AllZero(const uint8_t* p, size_t bytes)
{
    return std::all_of(p, p + bytes, [](uint8_t b) { return b == 0; });
}

// Whether the page at address is mapped in this process.
bool Mapped(const void* address) { return msync(const_cast<void*>(address), 4096, MS_ASYNC) == 0; }

TEST(LargePages, BlockGivenBackComesBackCleared)
{
    // Byte counts that map to the same length share blocks; the last is rounded up to whole
    // large pages.
    const struct {
        size_t first, again;
    } cases[] = {{size_t(1) << 20, size_t(1) << 20},
                 {1024 * 768 * 4, 1024 * 768 * 4 - 100},
                 {(size_t(8) << 20) + 12345, (size_t(8) << 20) + 12300},
                 {(size_t(4) << 20) - 4096, size_t(4) << 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        auto* p = static_cast<uint8_t*>(largepages::Allocate(c.first));
        ASSERT_NE(p, nullptr);
        std::memset(p, 0xAB, c.first);
        largepages::Free(p, c.first);
        auto* again = static_cast<uint8_t*>(largepages::Allocate(c.again));
        ASSERT_EQ(again, p);
        EXPECT_TRUE(AllZero(again, c.again));
        EXPECT_EQ(MarkedForLargePages(again), c.again > (size_t(7) << 18));
        std::memset(again, 0xCD, c.again);
        largepages::Free(again, c.again);
        // A block of another length is never given for it.
        auto* other = static_cast<uint8_t*>(largepages::Allocate(c.first + (size_t(2) << 20)));
        ASSERT_NE(other, nullptr);
        EXPECT_NE(other, p);
        EXPECT_TRUE(AllZero(other, c.first + (size_t(2) << 20)));
        largepages::Free(other, c.first + (size_t(2) << 20));
    }
}

TEST(LargePages, BlockForOverwritingComesBackAsItWas)
{
    // A kept block is given for overwriting without clearing it; Allocate clears it again.
    const size_t bytes = 1024 * 768 * 4;
    auto* p = static_cast<uint8_t*>(largepages::Allocate(bytes));
    ASSERT_NE(p, nullptr);
    std::memset(p, 0xAB, bytes);
    largepages::Free(p, bytes);
    auto* again = static_cast<uint8_t*>(largepages::AllocateForOverwrite(bytes));
    ASSERT_EQ(again, p);
    EXPECT_EQ(again[bytes - 1], 0xAB);
    largepages::Free(again, bytes);
    auto* cleared = static_cast<uint8_t*>(largepages::Allocate(bytes));
    ASSERT_EQ(cleared, p);
    EXPECT_TRUE(AllZero(cleared, bytes));
    largepages::Free(cleared, bytes);

    // A new mapping and a small block serve as well.
    for (size_t n : {(size_t(6) << 20) + 4096, size_t(4000)}) {
        SCOPED_TRACE(n);
        auto* q = static_cast<uint8_t*>(largepages::AllocateForOverwrite(n));
        ASSERT_NE(q, nullptr);
        std::memset(q, 0xCD, n);
        largepages::Free(q, n);
    }
}

TEST(LargePages, BlocksKeptAreFewAndBounded)
{
    // Four blocks at most: of six given back, the two given back first are unmapped.
    std::vector<uint8_t*> blocks;
    for (int i = 0; i < 6; ++i) {
        blocks.push_back(static_cast<uint8_t*>(largepages::Allocate(size_t(1) << 20)));
        ASSERT_NE(blocks.back(), nullptr);
        blocks.back()[0] = 1;
    }
    for (uint8_t* p : blocks) largepages::Free(p, size_t(1) << 20);
    for (size_t i = 0; i < blocks.size(); ++i) EXPECT_EQ(Mapped(blocks[i]), i >= 2) << i;

    // 32 MB at most: of three blocks of 12 MB, the first is unmapped as the third comes.
    const size_t twelve = size_t(12) << 20;
    blocks.clear();
    for (int i = 0; i < 3; ++i) {
        blocks.push_back(static_cast<uint8_t*>(largepages::Allocate(twelve)));
        ASSERT_NE(blocks.back(), nullptr);
        std::memset(blocks.back(), 0xEE, twelve);
    }
    for (uint8_t* p : blocks) largepages::Free(p, twelve);
    EXPECT_FALSE(Mapped(blocks[0]));
    EXPECT_TRUE(Mapped(blocks[1]));
    EXPECT_TRUE(Mapped(blocks[2]));

    // A block beyond the bound is unmapped at once, the kept ones staying.
    const size_t large = size_t(40) << 20;
    auto* p = static_cast<uint8_t*>(largepages::Allocate(large));
    ASSERT_NE(p, nullptr);
    p[large - 1] = 1;
    largepages::Free(p, large);
    EXPECT_FALSE(Mapped(p));
    EXPECT_TRUE(Mapped(blocks[2]));
}

TEST(LargePages, ThreadsNeverShareABlock)
{
    // Each thread finds its block's first page cleared and its own bytes there until it
    // gives the block back; blocks of two lengths go round among the threads.
    const size_t page = 4096;
    std::vector<std::thread> threads;
    std::vector<int> faults(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, page, &faults] {
            for (int i = 0; i < 1000; ++i) {
                const size_t bytes = (size_t(1) << 20) * static_cast<size_t>(1 + (i + t) % 2);
                auto* p = static_cast<uint8_t*>(largepages::Allocate(bytes));
                if (!p || !AllZero(p, page) || p[bytes - 1] != 0) ++faults[static_cast<size_t>(t)];
                if (!p) continue;
                std::memset(p, t + 1, page);
                p[bytes - 1] = static_cast<uint8_t>(t + 1);
                std::this_thread::yield();
                if (!std::all_of(p, p + page, [t](uint8_t b) { return b == t + 1; })) ++faults[static_cast<size_t>(t)];
                largepages::Free(p, bytes);
            }
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(faults, std::vector<int>(4, 0));
}

}  // namespace test_platform_win_largepages
