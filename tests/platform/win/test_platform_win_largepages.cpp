// Large buffers: from 1 MB on mapped on a large-page boundary, zeroed, and marked for large
// pages (the kernel lists the mark with the mapping); small ones from the C library.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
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

}  // namespace test_platform_win_largepages
