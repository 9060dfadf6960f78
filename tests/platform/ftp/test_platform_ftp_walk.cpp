// Walking a remote directory: the directory, then its files, then its directories.
#include <sys/stat.h>
#include <unistd.h>

#include "platform/ftp/walk.h"
#include "tests/platform/ftp/ftp_fixture.h"

namespace test_platform_ftp_walk {

using testftp::MakeDirs;
using testftp::WriteFile;

// Runs ftp::WalkRemote over a small tree on a test server and checks which entries reach the
// callback, in what order, and how the callback's return value steers the walk. Each walk gets a
// Seen through userData; Record appends one row per call and answers from that Seen's descend and
// stopAfter settings. The test then compares the rows and the walk's result. The bool parameter
// runs each test twice, with the server's MLSD support on and off.
struct Seen {
    std::vector<std::string> rows;  // "<depth> <type> <name> <size>"
    int stopAfter = -1;
    bool descend = false;
    std::vector<int64_t> times;
};

int Record(const ftp::WalkInfo* info)
{
    Seen* seen = static_cast<Seen*>(info->userData);
    seen->rows.push_back(std::to_string(info->depth) + " " + info->type + " " + info->name + " " +
                         std::to_string(info->size));
    // The start directory at depth 0 is left out, so times holds entries below it only; -1 marks
    // one that came without a time.
    if (info->depth > 0) seen->times.push_back(info->hasTime ? info->mtime : -1);
    // The row is added before this check, so the stopping call is recorded too: with stopAfter 1,
    // the first row gives 1 > 1 and goes on, the second gives 2 > 1 and aborts.
    if (seen->stopAfter >= 0 && static_cast<int>(seen->rows.size()) > seen->stopAfter) return -1;
    return seen->descend ? 1 : 0;
}

class FtpWalkTest : public FtpClientTest, public ::testing::WithParamInterface<bool> {
protected:
    void Fill()
    {
        MakeDirs(Remote("/pub/img"));
        MakeDirs(Remote("/pub/Docs"));
        WriteFile(Remote("/pub/b.txt"), "bb");
        WriteFile(Remote("/pub/a file.XZV"), "aaaa");
        WriteFile(Remote("/pub/img/c.png"), "c");
    }
};

TEST_P(FtpWalkTest, ListsOneLevelFilesFirst)
{
    testftp::ServerOptions options;
    options.noMlsd = !GetParam();
    OpenServer(options);
    Fill();
    Seen seen;
    ftp::WalkInfo info;
    ftp::InitWalk(info);
    info.userData = &seen;
    EXPECT_EQ(ftp::WalkRemote(conn, info, "/pub", Record), ftp::kNoErr);
    ftp::ReleaseWalk(info);
    // The start directory, two files and two directories; c.png is absent because Record returned
    // 0 for img.
    ASSERT_EQ(seen.rows.size(), 5u);
    EXPECT_EQ(seen.rows[0], "0 d /pub -1");
    // Files before directories; the server's order inside each group.
    std::vector<std::string> files(seen.rows.begin() + 1, seen.rows.begin() + 3);
    std::vector<std::string> dirs(seen.rows.begin() + 3, seen.rows.end());
    std::sort(files.begin(), files.end());
    std::sort(dirs.begin(), dirs.end());
    EXPECT_EQ(files, (std::vector<std::string>{"1 - a file.XZV 4", "1 - b.txt 2"}));
    // Only the text before the size is compared, so a directory may report any size.
    EXPECT_EQ(dirs[0].substr(0, 9), "1 d Docs ");
    EXPECT_EQ(dirs[1].substr(0, 8), "1 d img ");
    // The slack of 26 hours tolerates a time-zone offset, but a missing time, stored as -1, still
    // fails.
    for (int64_t t : seen.times) EXPECT_NEAR(static_cast<double>(t), static_cast<double>(time(nullptr)), 26 * 3600.0);
}

TEST_P(FtpWalkTest, DescendsAndStopsOnRequest)
{
    testftp::ServerOptions options;
    options.noMlsd = !GetParam();
    OpenServer(options);
    Fill();
    Seen seen;
    seen.descend = true;
    ftp::WalkInfo info;
    info.userData = &seen;
    EXPECT_EQ(ftp::WalkRemote(conn, info, "/pub/", Record), ftp::kNoErr);
    EXPECT_NE(std::find(seen.rows.begin(), seen.rows.end(), "2 - c.png 1"), seen.rows.end());

    Seen stop;
    stop.stopAfter = 1;
    info.userData = &stop;
    EXPECT_EQ(ftp::WalkRemote(conn, info, "/pub", Record), ftp::kErrAborted);
    EXPECT_EQ(stop.rows.size(), 2u);

    Seen missing;
    info.userData = &missing;
    EXPECT_LT(ftp::WalkRemote(conn, info, "/no/such", Record), 0);
    // The start directory reaches the callback even though the walk then fails.
    EXPECT_EQ(missing.rows, (std::vector<std::string>{"0 d /no/such -1"}));
}

INSTANTIATE_TEST_SUITE_P(ListingKinds, FtpWalkTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Mlsd" : "List"; });

}  // namespace test_platform_ftp_walk
