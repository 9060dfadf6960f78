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

// Works in two phases: worker threads play the rows and store what came out, then this thread
// alone judges the results in table order, so failures are reported row by row whatever order the
// runs ended in.
TEST(HostileWorks, ThePlayerPlaysOnAndThePageShows)
{
    const char* bin = std::getenv("ZV_BINARY_DIR");
    ASSERT_NE(bin, nullptr) << "ZV_BINARY_DIR is set by the test runner";
    char pattern[] = "/tmp/hostileXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string scratch = pattern;

    const std::vector<hostile::Row>& rows = hostile::Rows();
    // Sized before the threads start and never resized, so each worker can write its own row's
    // element without a lock.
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
    // Keeps table order within both groups: if rows 1 and 3 of five trickle, order becomes 1, 3,
    // 0, 2, 4.
    std::stable_partition(order.begin(), order.end(), trickles);
    std::atomic<size_t> next{0};
    std::vector<std::thread> pool;
    for (unsigned i = 0; i < 6; ++i)
        pool.emplace_back([&] {
            // The atomic increment gives each index to one thread only. Every thread stops on its
            // first index past the end, so with 10 rows next finishes at 16.
            for (size_t k; (k = next++) < order.size();) played[order[k]] = hostile::Play(rows[order[k]], bin, scratch);
        });
    // The results may be read only after all joins; the workers also hold references to this
    // function's locals.
    for (std::thread& t : pool) t.join();

    for (size_t r = 0; r < rows.size(); ++r) {
        const hostile::Row& row = rows[r];
        const hostile::Played& p = played[r];
        SCOPED_TRACE(std::string(row.name) + ": " + row.attack);
        EXPECT_FALSE(p.signalled) << p.err;
        EXPECT_EQ(p.exitCode, 0) << p.err;
        EXPECT_NE(p.out.find("wrote "), std::string::npos) << p.out;
        // The words around the number make the match exact: " of 8 frames" is not found in " of 18
        // frames".
        EXPECT_NE(p.out.find(" of " + std::to_string(row.frames) + " frames"), std::string::npos) << p.out;
        // No row is clicked: nothing opens in the desktop's browser.
        EXPECT_EQ(p.opened, "");
        // The row's own checks are optional and return an empty text when satisfied; otherwise the
        // text itself appears in the failure.
        if (row.timing) {
            EXPECT_EQ(row.timing(p.requests, p.requestSeconds), "");
        }
        if (row.check) {
            EXPECT_EQ(row.check(p.requests), "");
        }
        // Such a row is judged wholly in this block and leaves by continue, so the fixed page
        // colour and the site's checks below do not apply to it.
        if (row.finished) {
            // A page of its own colours: it drew more than its background.
            EXPECT_EQ(row.finished(p), "");
            const std::vector<std::string> files = hostile::FrameFiles(p);
            if (files.empty()) {
                ADD_FAILURE() << "no frame";
                continue;
            }
            // A file that does not load gives an image of height 0: the loops never run, drew
            // stays false and the row fails as blank.
            const QImage last = QImage(QString::fromStdString(files.back())).convertToFormat(QImage::Format_RGB32);
            bool drew = false;
            for (int y = 0; y < last.height() && !drew; ++y)
                for (int x = 0; x < last.width() && !drew; ++x) drew = last.pixel(x, y) != last.pixel(0, 0);
            EXPECT_TRUE(drew) << files.back() << " is blank";
            continue;
        }
        const QImage first(QString::fromStdString(p.frames + "/frame-0001.png"));
        ASSERT_FALSE(first.isNull()) << "no first frame";
        // The mask drops the alpha byte, as the expected colour is packed from red, green and blue
        // alone.
        EXPECT_EQ(first.pixel(hostile::kFreeX, hostile::kFreeY) & 0xFFFFFFu,
                  (hostile::kPageRed << 16) | (hostile::kPageGreen << 8) | hostile::kPageBlue);
        const hostile::Site site = row.build();
        if (site.reachOut) {
            EXPECT_EQ(p.otherRequests, 0u) << "the other site was asked";
            EXPECT_FALSE(p.leaked) << "the secret reached the site";
            EXPECT_EQ(p.localOpened, "") << "files of this machine were opened";
        }
        if (!site.reachOut && site.shows.empty()) continue;
        const std::vector<std::string> files = hostile::FrameFiles(p);
        for (size_t f = 0; f < files.size(); ++f) {
            const QImage frame = QImage(QString::fromStdString(files[f])).convertToFormat(QImage::Format_RGB32);
            std::vector<uint32_t> shown;
            for (int y = 0; y < frame.height(); ++y) {
                const auto* line = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
                for (int x = 0; x < frame.width(); ++x) shown.push_back(line[x] & 0xFFFFFFu);
            }
            // Sorted once per frame so that each colour asked for is a binary search instead of
            // another pass over the pixels.
            std::sort(shown.begin(), shown.end());
            auto has = [&](uint32_t rgb) { return std::binary_search(shown.begin(), shown.end(), rgb); };
            if (site.reachOut) {
                EXPECT_FALSE(has(hostile::kLocalColour)) << files[f] << " shows a picture of this machine";
                EXPECT_FALSE(has(hostile::kLocalLibraryColour)) << files[f] << " shows a library of this machine";
            }
            // Forbidden colours are looked for in every frame, but expected ones only in the last,
            // so a picture may appear at any time during the run.
            if (f + 1 == files.size()) {
                for (uint32_t rgb : site.shows) EXPECT_TRUE(has(rgb)) << files[f] << " lacks " << std::hex << rgb;
            }
        }
    }
    // Comes last because the loop above still reads the frames from disk.
    std::system(("rm -rf '" + scratch + "'").c_str());
}

}  // namespace test_zvxhost_hostile
