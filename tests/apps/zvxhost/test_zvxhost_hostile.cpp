// Every row of the table of hostile works played by zvxhost: the player never ends, plays
// to its last frame and still shows the page. Rows run side by side, each in a process of
// its own.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/apps/zvxhost/hostile_works.h"

namespace test_zvxhost_hostile {

TEST(HostileWorks, ThePlayerPlaysOnAndThePageShows)
{
    const char* bin = std::getenv("ZV_BINARY_DIR");
    ASSERT_NE(bin, nullptr) << "ZV_BINARY_DIR is set by the test runner";
    char pattern[] = "/tmp/hostileXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string scratch = pattern;

    const std::vector<hostile::Row>& rows = hostile::Rows();
    std::vector<hostile::Played> played(rows.size());
    // Rows whose site trickles wait in real time for most of their run: they go first, and
    // more rows run at once than there are processors.
    std::vector<size_t> order(rows.size());
    for (size_t r = 0; r < rows.size(); ++r) order[r] = r;
    auto trickles = [&](size_t r) {
        for (const auto& [path, response] : rows[r].build().files)
            if (response.trickleMs > 0 || response.trickleForMs > 0) return true;
        return false;
    };
    std::stable_partition(order.begin(), order.end(), trickles);
    std::atomic<size_t> next{0};
    std::vector<std::thread> pool;
    for (unsigned i = 0; i < 6; ++i)
        pool.emplace_back([&] {
            for (size_t k; (k = next++) < order.size();) played[order[k]] = hostile::Play(rows[order[k]], bin, scratch);
        });
    for (std::thread& t : pool) t.join();

    for (size_t r = 0; r < rows.size(); ++r) {
        const hostile::Row& row = rows[r];
        const hostile::Played& p = played[r];
        SCOPED_TRACE(std::string(row.name) + ": " + row.attack);
        EXPECT_FALSE(p.signalled) << p.err;
        EXPECT_EQ(p.exitCode, 0) << p.err;
        EXPECT_NE(p.out.find("wrote "), std::string::npos) << p.out;
        EXPECT_NE(p.out.find(" of " + std::to_string(row.frames) + " frames"), std::string::npos) << p.out;
        if (row.check) {
            EXPECT_EQ(row.check(p.requests), "");
        }
        const QImage first(QString::fromStdString(p.frames + "/frame-0001.png"));
        ASSERT_FALSE(first.isNull()) << "no first frame";
        EXPECT_EQ(first.pixel(hostile::kFreeX, hostile::kFreeY) & 0xFFFFFFu,
                  (hostile::kPageRed << 16) | (hostile::kPageGreen << 8) | hostile::kPageBlue);
    }
    std::system(("rm -rf '" + scratch + "'").c_str());
}

}  // namespace test_zvxhost_hostile
