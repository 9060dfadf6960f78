// Sending files: byte-for-byte arrival, directories and patterns, the resume rules,
// progress, cancel, and the faults a transfer meets.
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <ftw.h>

#include "platform/ftp/directory.h"
#include "platform/ftp/errors.h"
#include "platform/ftp/put.h"
#include "platform/text/codepage.h"
#include "platform/win/clock.h"
#include "tests/platform/ftp/ftp_fixture.h"

namespace test_platform_ftp_put {

using testftp::Exists;
using testftp::MakeDirs;
using testftp::ReadFile;
using testftp::WriteFile;

std::string EveryByte(size_t repeat)
{
    std::string s;
    for (size_t r = 0; r < repeat; ++r) {
        for (int b = 0; b < 256; ++b) s += static_cast<char>(b);
        s += "\r\n\n\r\x1a";
    }
    return s;
}

bool HasCommand(const std::vector<std::string>& log, const std::string& text)
{
    return std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

void SetMtime(const std::string& path, time_t when)
{
    struct utimbuf t = {when, when};
    utime(path.c_str(), &t);
}

struct ProgressLog {
    std::vector<int> modes;
    std::vector<std::string> names;
    int64_t lastBytes = 0, lastStart = 0, lastExpected = 0;
    int cancelAtStartOf = -1;  // index of the file whose start sets the cancel flag
    int starts = 0;
};

int RecordProgress(ftp::ConnectionInfo* conn, int mode)
{
    ProgressLog* log = static_cast<ProgressLog*>(conn->userData);
    log->modes.push_back(mode);
    if (mode == ftp::kProgressStart) {
        log->names.push_back(conn->RemoteName().str());
        if (log->starts++ == log->cancelAtStartOf) conn->cancelRequested = 1;
    }
    log->lastBytes = conn->bytesTransferred;
    log->lastStart = conn->startPoint;
    log->lastExpected = conn->expectedSize;
    return 1;
}

class FtpPutTest : public FtpClientTest {
protected:
    void SetUp() override { ASSERT_FALSE(local.path().empty()); }
    std::string Local(const std::string& rel) const { return local.path() + rel; }
    int Put(const std::string& pattern, const char* remote)
    {
        return ftp::PutFiles(conn, pattern.c_str(), remote, ftp::PutOptions());
    }
    std::string RemoteBytes(const std::string& rel)
    {
        std::string s;
        EXPECT_TRUE(ReadFile(Remote(rel), s)) << rel;
        return s;
    }
    testftp::TempDir local;
};

TEST_F(FtpPutTest, EveryByteValueArrivesUnchanged)
{
    OpenServer();
    std::string bytes = EveryByte(1100);  // about 287 KB: several buffers
    WriteFile(Local("/all.bin"), bytes);
    WriteFile(Local("/empty.txt"), "");
    ASSERT_EQ(ftp::ChangeDirOrCreate(conn, "/pub", true), ftp::kNoErr);
    EXPECT_EQ(Put(Local("/all.bin"), "/pub"), ftp::kNoErr);
    EXPECT_EQ(Put(Local("/empty.txt"), "/pub"), ftp::kNoErr);
    EXPECT_EQ(RemoteBytes("/pub/all.bin"), bytes);
    EXPECT_EQ(RemoteBytes("/pub/empty.txt"), "");
    EXPECT_TRUE(HasCommand(server.Commands(), "TYPE I"));
}

TEST_F(FtpPutTest, PatternSendsTheWholeTree)
{
    OpenServer();
    MakeDirs(Local("/lesson/img/deep"));
    MakeDirs(Local("/lesson/empty"));
    WriteFile(Local("/lesson/a.XZV"), "work");
    WriteFile(Local("/lesson/README"), "no dot");
    WriteFile(Local("/lesson/.hidden"), "dot file");
    WriteFile(Local("/lesson/with blank.txt"), "blank");
    WriteFile(Local("/lesson/img/b.png"), EveryByte(3));
    WriteFile(Local("/lesson/img/deep/c.gif"), "c");
    ASSERT_EQ(ftp::ChangeDirOrCreate(conn, "/site", true), ftp::kNoErr);
    EXPECT_EQ(Put(Local("/lesson/*.*"), "/site"), ftp::kNoErr);
    EXPECT_EQ(RemoteBytes("/site/a.XZV"), "work");
    EXPECT_EQ(RemoteBytes("/site/README"), "no dot");
    EXPECT_EQ(RemoteBytes("/site/.hidden"), "dot file");
    EXPECT_EQ(RemoteBytes("/site/with blank.txt"), "blank");
    EXPECT_EQ(RemoteBytes("/site/img/b.png"), EveryByte(3));
    EXPECT_EQ(RemoteBytes("/site/img/deep/c.gif"), "c");
    EXPECT_TRUE(Exists(Remote("/site/empty")));

    // Without a wildcard a directory goes as itself.
    ASSERT_EQ(ftp::ChangeDirOrCreate(conn, "/site2", true), ftp::kNoErr);
    EXPECT_EQ(Put(Local("/lesson/img"), "/site2"), ftp::kNoErr);
    EXPECT_EQ(RemoteBytes("/site2/img/deep/c.gif"), "c");

    // Patterns follow the Windows rules.
    ASSERT_EQ(ftp::ChangeDirOrCreate(conn, "/site3", true), ftp::kNoErr);
    EXPECT_EQ(Put(Local("/lesson/*.xzv"), "/site3"), ftp::kNoErr);
    EXPECT_TRUE(Exists(Remote("/site3/a.XZV")));
    EXPECT_FALSE(Exists(Remote("/site3/README")));
    EXPECT_EQ(Put(Local("/lesson/*.none"), "/site3"), ftp::kErrNothingMatched);
}

struct ResumeCase {
    const char* what;
    std::string remote;  // what the server already holds
    int remoteAge;       // seconds the remote file is older (positive) or newer (negative) than the local one
    bool sent;           // a STOR or APPE happened
    bool appended;       // the shorter remote file was completed with APPE
};

// The same length as the bytes, other bytes everywhere.
std::string Other(const std::string& bytes)
{
    std::string other = bytes;
    for (char& c : other) c = static_cast<char>(~c);
    return other;
}

class FtpResumeTest : public FtpPutTest, public ::testing::WithParamInterface<bool> {};

TEST_P(FtpResumeTest, ResumeRules)
{
    testftp::ServerOptions options;
    options.noMlsd = !GetParam();  // LIST and MDTM when the server has no MLSD
    OpenServer(options);
    const std::string content = EveryByte(300);  // longer than the bytes a resume compares
    ASSERT_GT(static_cast<int64_t>(content.size()), ftp::kResumeCheckBytes);
    std::string lastByteOff = content.substr(0, 1000);
    lastByteOff.back() ^= 1;
    const time_t localTime = time(nullptr) - 3600;
    const ResumeCase cases[] = {
        {"equal size, remote newer: skipped", content, -600, false, false},
        {"equal size, remote as old: skipped", content, 0, false, false},
        {"equal size, remote older: sent again", std::string(content.size(), 'x'), 600, true, false},
        // Equal sizes are taken for the same file unless the remote one is older: nothing is read.
        {"equal size, remote newer, other bytes: skipped", Other(content), -600, false, false},
        {"shorter, remote newer: completed", content.substr(0, 1000), -600, true, true},
        {"shorter, remote newer, longer than the check: completed", content.substr(0, 70000), -600, true, true},
        // A material replaced by a larger file with an older time, as cp -p, tar and unzip leave it.
        {"shorter, remote newer, an older picture: sent whole", Other(content).substr(0, 50000), -600, true, false},
        {"shorter, remote newer, its last byte differs: sent whole", lastByteOff, -600, true, false},
        {"shorter, remote older: sent again", content.substr(0, 1000), 600, true, false},
        {"longer remote: replaced", content + "tail", -600, true, false},
        {"empty remote, newer: sent", "", -600, true, false},
    };
    int n = 0;
    for (const ResumeCase& c : cases) {
        // Chinese names on both sides: GBK for the caller, UTF-8 on the disk and the wire.
        const std::string name = u8"素材" + std::to_string(n++) + ".bin";
        const std::string dir = u8"/目录" + std::to_string(n);
        MakeDirs(Remote(dir));
        WriteFile(Remote(dir + "/" + name), c.remote);
        SetMtime(Remote(dir + "/" + name), localTime - c.remoteAge);
        WriteFile(Local("/" + name), content);
        SetMtime(Local("/" + name), localTime);
        size_t before = server.Commands().size();
        int code = Put(text::Utf8ToGbk(Local("/" + name)), text::Utf8ToGbk(dir).c_str());
        EXPECT_TRUE(ftp::PutSucceeded(code)) << c.what << ": " << code;
        auto log = server.Commands();
        std::vector<std::string> fresh(log.begin() + static_cast<long>(before), log.end());
        EXPECT_EQ(HasCommand(fresh, "STOR " + name) || HasCommand(fresh, "APPE " + name), c.sent) << c.what;
        EXPECT_EQ(HasCommand(fresh, "APPE " + name), c.appended) << c.what;
        // Completed or replaced, the remote file ends equal to the local one.
        EXPECT_EQ(RemoteBytes(dir + "/" + name), c.sent ? content : c.remote) << c.what;
        // Only a shorter remote file that is not older is read, and no more than its last bytes.
        const bool checked = c.remoteAge <= 0 && !c.remote.empty() && c.remote.size() < content.size();
        EXPECT_EQ(HasCommand(fresh, "RETR " + name), checked) << c.what;
        if (checked && c.remote.size() > static_cast<size_t>(ftp::kResumeCheckBytes)) {
            EXPECT_TRUE(HasCommand(fresh, "REST " + std::to_string(c.remote.size() - ftp::kResumeCheckBytes)))
                << c.what;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ListingKinds, FtpResumeTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Mlsd" : "List"; });

TEST_F(FtpPutTest, ProgressModesAndCounters)
{
    zvclock::ScopedManualClock clock;  // no time passes: updates come only at the end
    OpenServer();
    ProgressLog log;
    conn.progress = RecordProgress;
    conn.userData = &log;
    MakeDirs(Local("/d"));
    WriteFile(Local("/d/a.bin"), EveryByte(100));
    WriteFile(Local("/d/b.bin"), "bb");
    ASSERT_EQ(ftp::ChangeDirOrCreate(conn, "/p", true), ftp::kNoErr);
    EXPECT_EQ(Put(Local("/d/*.*"), "/p"), ftp::kNoErr);
    EXPECT_EQ(log.modes, (std::vector<int>{1, 2, 3, 1, 2, 3}));
    EXPECT_EQ(log.names, (std::vector<std::string>{"a.bin", "b.bin"}));
    EXPECT_EQ(log.lastBytes, 2);
    EXPECT_EQ(log.lastStart, 0);
    EXPECT_EQ(log.lastExpected, 2);
    EXPECT_EQ(conn.RemoteName(), "b.bin");

    // Completing a shorter remote file reports where it started.
    WriteFile(Remote("/p/c.bin"), "01234");
    SetMtime(Local("/d/a.bin"), time(nullptr) - 3600);
    WriteFile(Local("/d/c.bin"), "0123456789");
    SetMtime(Local("/d/c.bin"), time(nullptr) - 3600);
    log = ProgressLog();
    EXPECT_EQ(Put(Local("/d/c.bin"), "/p"), ftp::kNoErr);
    EXPECT_EQ(log.lastStart, 5);
    EXPECT_EQ(log.lastBytes, 5);
    EXPECT_EQ(log.lastExpected, 10);
    EXPECT_EQ(RemoteBytes("/p/c.bin"), "0123456789");
}

TEST_F(FtpPutTest, CancelEndsTheFileAndStopsTheRest)
{
    zvclock::ScopedManualClock clock;  // updates only at the end of a file
    OpenServer();
    ProgressLog log;
    log.cancelAtStartOf = 1;
    conn.progress = RecordProgress;
    conn.userData = &log;
    MakeDirs(Local("/d"));
    WriteFile(Local("/d/1.bin"), EveryByte(10));
    WriteFile(Local("/d/2.bin"), EveryByte(10));
    WriteFile(Local("/d/3.bin"), EveryByte(10));
    ASSERT_EQ(ftp::ChangeDirOrCreate(conn, "/c", true), ftp::kNoErr);
    EXPECT_EQ(Put(Local("/d/*.*"), "/c"), ftp::kErrAborted);
    EXPECT_EQ(RemoteBytes("/c/1.bin"), EveryByte(10));
    EXPECT_FALSE(Exists(Remote("/c/2.bin")) && RemoteBytes("/c/2.bin") == EveryByte(10));
    EXPECT_FALSE(Exists(Remote("/c/3.bin")));
    EXPECT_EQ(log.modes, (std::vector<int>{1, 2, 3, 1, 4}));  // the cancelled file never ends, it fails

    // A flag left set from before is cleared when the next transfer starts.
    log = ProgressLog();
    conn.cancelRequested = 1;
    EXPECT_EQ(Put(Local("/d/3.bin"), "/c"), ftp::kNoErr);
    EXPECT_EQ(RemoteBytes("/c/3.bin"), EveryByte(10));
}

TEST_F(FtpPutTest, LocalFilesThatCannotBeSent)
{
    OpenServer();
    MakeDirs(Local("/d"));
    WriteFile(Local("/d/a.txt"), "a");
    WriteFile(Local("/d/z.txt"), "z");
    ASSERT_EQ(symlink(Local("/nowhere").c_str(), Local("/d/dangling").c_str()), 0);
    ASSERT_EQ(mkfifo(Local("/d/fifo").c_str(), 0644), 0);
    ASSERT_EQ(ftp::ChangeDirOrCreate(conn, "/u", true), ftp::kNoErr);

    EXPECT_EQ(Put(Local("/d/missing.txt"), "/u"), ftp::kErrLocalNotFound);
    EXPECT_EQ(Put(Local("/d/dangling"), "/u"), ftp::kErrLocalNotFound);
    EXPECT_EQ(Put(Local("/d/fifo"), "/u"), ftp::kErrLocalNotRegular);  // never blocks on the open
    // The pattern goes on past them and reports the last problem.
    int code = Put(Local("/d/*.*"), "/u");
    EXPECT_TRUE(code == ftp::kErrLocalNotFound || code == ftp::kErrLocalNotRegular) << code;
    EXPECT_EQ(RemoteBytes("/u/a.txt"), "a");
    EXPECT_EQ(RemoteBytes("/u/z.txt"), "z");
    EXPECT_FALSE(Exists(Remote("/u/fifo")));

    if (geteuid() != 0) {
        WriteFile(Local("/d/secret.txt"), "s");
        chmod(Local("/d/secret.txt").c_str(), 0);
        EXPECT_EQ(Put(Local("/d/secret.txt"), "/u"), ftp::kErrLocalOpen);
    }
    // A name the protocol cannot carry is refused, not sent as two commands.
    WriteFile(Local("/d/bad\r\nDELE a.txt"), "x");
    EXPECT_EQ(Put(Local("/d/bad\r\nDELE a.txt"), "/u"), ftp::kErrBadRemoteName);
    EXPECT_TRUE(Exists(Remote("/u/a.txt")));
}

TEST_F(FtpPutTest, ServerClosingTheConnectionDuringAnUpload)
{
    testftp::ServerOptions options;
    options.dropName = "big.bin";
    options.dropAfter = 100000;
    OpenServer(options);
    WriteFile(Local("/big.bin"), EveryByte(4000));  // about 1 MB
    WriteFile(Local("/after.txt"), "after");
    ASSERT_EQ(ftp::ChangeDirOrCreate(conn, "/x", true), ftp::kNoErr);
    int code = Put(Local("/big.bin"), "/x");
    EXPECT_LT(code, 0);
    EXPECT_FALSE(ftp::PutSucceeded(code)) << code;
    // The next transfer connects and logs in again.
    EXPECT_EQ(Put(Local("/after.txt"), "/x"), ftp::kNoErr);
    EXPECT_EQ(RemoteBytes("/x/after.txt"), "after");
}

TEST_F(FtpPutTest, DirectoriesThatCannotBeCreated)
{
    testftp::ServerOptions options;
    options.perm = "elrwT";  // no 'm': no new directories
    OpenServer(options);
    MakeDirs(Remote("/exists"));
    EXPECT_EQ(ftp::ChangeDirOrCreate(conn, "/exists", true), ftp::kNoErr);
    EXPECT_EQ(ftp::CurrentDir(conn), "/exists");
    EXPECT_EQ(ftp::ChangeDirOrCreate(conn, "/new/level", true), ftp::kErrCreateDir);
    EXPECT_EQ(ftp::CurrentDir(conn), "/exists");
    EXPECT_EQ(ftp::ChangeDirOrCreate(conn, "/new", false), ftp::kErrChangeDir);
    MakeDirs(Local("/tree/sub"));
    WriteFile(Local("/tree/sub/f.txt"), "f");
    EXPECT_EQ(Put(Local("/tree/*.*"), "/exists"), ftp::kErrCreateDir);
    EXPECT_FALSE(Exists(Remote("/exists/sub")));
}

TEST_F(FtpPutTest, PassiveRefusedFallsBackToActive)
{
    testftp::ServerOptions options;
    options.noPassive = true;
    OpenServer(options);
    WriteFile(Local("/a.bin"), EveryByte(50));
    ASSERT_EQ(ftp::ChangeDirOrCreate(conn, "/act", true), ftp::kNoErr);
    EXPECT_EQ(Put(Local("/a.bin"), "/act"), ftp::kNoErr);
    EXPECT_EQ(RemoteBytes("/act/a.bin"), EveryByte(50));
    auto log = server.Commands();
    EXPECT_TRUE(HasCommand(log, "EPRT") || HasCommand(log, "PORT"));

    conn.dataPortMode = ftp::kPassiveOnly;
    ftp::CloseHost(conn);
    ASSERT_EQ(ftp::OpenHost(conn), ftp::kNoErr);
    WriteFile(Local("/b.bin"), "b");
    EXPECT_EQ(Put(Local("/b.bin"), "/act"), ftp::kErrDataConnection);
}

TEST_F(FtpPutTest, StoreRefusedByTheServer)
{
    testftp::ServerOptions options;
    options.perm = "elr";  // read only
    OpenServer(options);
    MakeDirs(Remote("/ro"));
    WriteFile(Local("/a.txt"), "a");
    EXPECT_EQ(Put(Local("/a.txt"), "/ro"), ftp::kErrStoreRefused);
    EXPECT_FALSE(Exists(Remote("/ro/a.txt")));
}

// A server with a full disk: each refused file is named with the server's reply, small ones
// (refused after all was sent) and large ones (refused while they are sent) alike; what the
// refused store left of a file the put made is deleted, a file that was there before stays.
TEST_F(FtpPutTest, DiskFullNamesEachRefusedFileWithTheReply)
{
    zvclock::ScopedManualClock clock;  // no updates between a file's start and its end
    testftp::ServerOptions options;
    options.diskSpace = 3000;
    OpenServer(options);
    ProgressLog log;
    conn.progress = RecordProgress;
    conn.userData = &log;
    MakeDirs(Local(u8"/誠 课件/图片"));
    WriteFile(Local(u8"/誠 课件/a 第一.txt"), std::string(2000, 'a'));  // fits
    WriteFile(Local(u8"/誠 课件/b 第二.bin"), EveryByte(20));           // 5 KB: 1000 bytes fit
    WriteFile(Local(u8"/誠 课件/图片/c 第三.bin"), EveryByte(16000));   // 4 MB
    WriteFile(Local(u8"/誠 课件/旧.txt"), "a newer, longer text");
    SetMtime(Local(u8"/誠 课件/旧.txt"), time(nullptr) - 3600);
    MakeDirs(Remote(u8"/满"));
    WriteFile(Remote(u8"/满/旧.txt"), "old");
    // In GBK 誠 ends in the byte of a backslash.
    const std::string folder = text::Utf8ToGbk(Local(u8"/誠 课件"));
    std::vector<ftp::PutFailure> failures;
    EXPECT_EQ(ftp::PutFiles(conn, (folder + "/*.*").c_str(), "/满", ftp::PutOptions(), &failures),
              ftp::kErrStoreRefused);

    EXPECT_EQ(RemoteBytes(u8"/满/a 第一.txt"), std::string(2000, 'a'));
    EXPECT_FALSE(Exists(Remote(u8"/满/b 第二.bin")));
    EXPECT_FALSE(Exists(Remote(u8"/满/图片/c 第三.bin")));
    EXPECT_TRUE(Exists(Remote(u8"/满/旧.txt")));
    struct Expected {
        std::string local;
        const char* remoteDir;
    } expected[] = {{folder + "/b 第二.bin", "/满"}, {folder + "/图片/c 第三.bin", "/满/图片"}, {folder + "/旧.txt", "/满"}};
    ASSERT_EQ(failures.size(), 3u);
    for (size_t i = 0; i < failures.size(); ++i) {
        EXPECT_EQ(failures[i].code, ftp::kErrStoreRefused) << i;
        EXPECT_EQ(failures[i].localPath, expected[i].local.c_str()) << i;
        EXPECT_EQ(failures[i].remoteDir, expected[i].remoteDir) << i;
        EXPECT_EQ(failures[i].reply, "451 Failure writing to local file.") << i;
    }
    EXPECT_EQ(log.modes, (std::vector<int>{1, 2, 3, 1, 4, 1, 4, 1, 4}));
    EXPECT_EQ(conn.failureCode, ftp::kErrStoreRefused);
    auto commands = server.Commands();
    EXPECT_TRUE(HasCommand(commands, u8"DELE /满/b 第二.bin"));
    EXPECT_FALSE(HasCommand(commands, u8"DELE /满/旧.txt"));

    // The connection still serves.
    EXPECT_EQ(ftp::ChangeDirOrCreate(conn, "/满/图片", false), ftp::kNoErr);
}

// A server that went away is dialled again the way the connection was made, and said to be
// out of reach; it never turns the connection to active mode, which this one refuses.
TEST_F(FtpPutTest, ServerGoneAndBackKeepsPassiveMode)
{
    testftp::ServerOptions options;
    options.noActive = true;
    OpenServer(options);
    conn.maxDials = 2;
    WriteFile(Local("/a.bin"), EveryByte(5));
    ASSERT_EQ(ftp::ChangeDirOrCreate(conn, "/back", true), ftp::kNoErr);
    EXPECT_EQ(Put(Local("/a.bin"), "/back"), ftp::kNoErr);

    server.Halt();
    EXPECT_EQ(Put(Local("/a.bin"), "/back"), ftp::kErrConnectFailed);
    EXPECT_EQ(ftp::ChangeDirOrCreate(conn, "/back", true), ftp::kErrConnectFailed);

    ASSERT_TRUE(server.Restart());
    WriteFile(Local("/b.bin"), EveryByte(7));
    EXPECT_EQ(Put(Local("/b.bin"), "/back"), ftp::kNoErr);
    EXPECT_EQ(RemoteBytes("/back/b.bin"), EveryByte(7));
    auto log = server.Commands();
    EXPECT_FALSE(HasCommand(log, "EPRT") || HasCommand(log, "PORT"));
}

// Remote names go out in UTF-8 from the GBK the callers use; the local file is found on
// the disk from its GBK path; a file may take another name on the server.
TEST_F(FtpPutTest, ChineseNamesTravelInUtf8)
{
    zvclock::ScopedManualClock clock;
    OpenServer();
    ProgressLog log;
    conn.progress = RecordProgress;
    conn.userData = &log;
    MakeDirs(Local(u8"/图片 一"));
    WriteFile(Local(u8"/图片 一/花朵.png"), EveryByte(3));
    WriteFile(Local(u8"/图片 一/镕堃.GIF"), "g");
    const std::string folder = text::Utf8ToGbk(Local(u8"/图片 一"));
    ASSERT_EQ(ftp::ChangeDirOrCreate(conn, "/素材/图片", true), ftp::kNoErr);
    EXPECT_EQ(ftp::CurrentDir(conn), "/素材/图片");  // narrow literals are GBK
    EXPECT_EQ(Put(folder + "/花朵.png", "/素材/图片"), ftp::kNoErr);
    EXPECT_EQ(RemoteBytes(u8"/素材/图片/花朵.png"), EveryByte(3));
    EXPECT_EQ(log.names, (std::vector<std::string>{"花朵.png"}));
    EXPECT_FALSE(Exists(Remote("/\xCB\xD8\xB2\xC4")));  // the GBK bytes of 素材

    ftp::PutOptions renamed;
    renamed.remoteName = "镕堃.gif";
    EXPECT_EQ(ftp::PutFiles(conn, (folder + "/镕堃.gif").c_str(), "/素材", renamed), ftp::kNoErr);
    EXPECT_EQ(RemoteBytes(u8"/素材/镕堃.gif"), "g");

    // A pattern keeps the names the disk has.
    ASSERT_EQ(ftp::ChangeDirOrCreate(conn, "/copy", true), ftp::kNoErr);
    EXPECT_EQ(Put(folder + "\\*.*", "/copy"), ftp::kNoErr);
    EXPECT_EQ(RemoteBytes(u8"/copy/镕堃.GIF"), "g");
}

// Everything a server folder holds, as the contents of its files.
std::vector<std::string> ContentsBelow(const std::string& folder)
{
    static std::vector<std::string>* found;
    std::vector<std::string> contents;
    found = &contents;
    nftw(folder.c_str(), [](const char* path, const struct stat*, int type, struct FTW*) {
        std::string bytes;
        if (type == FTW_F && ReadFile(path, bytes)) found->push_back(bytes);
        return 0;
    }, 16, FTW_PHYS);
    std::sort(contents.begin(), contents.end());
    return contents;
}

// A work downloaded from elsewhere names what lies beside it, through "..", links and
// patterns: a put confined to its folder sends only the regular files inside it, whatever
// way they are named, and never reads a folder outside.
TEST_F(FtpPutTest, AConfinedPutSendsOnlyWhatLiesInsideTheFolder)
{
    OpenServer();
    MakeDirs(Local(u8"/外面/深"));
    WriteFile(Local(u8"/外面/秘密.txt"), "secret");
    WriteFile(Local(u8"/外面/深/更秘密.txt"), "deeper secret");
    const std::string work = Local(u8"/作品Works");
    MakeDirs(work + u8"/图片");
    WriteFile(work + u8"/图片/花.png", "flower");
    WriteFile(work + u8"/课件.XZV", "work");
    ASSERT_EQ(symlink(Local(u8"/外面/秘密.txt").c_str(), (work + u8"/图片/外.png").c_str()), 0);
    ASSERT_EQ(symlink(u8"花.png", (work + u8"/图片/内.png").c_str()), 0);
    ASSERT_EQ(symlink(Local(u8"/外面").c_str(), (work + u8"/链接").c_str()), 0);
    ASSERT_EQ(symlink(u8"图片", (work + u8"/目录链接").c_str()), 0);
    ASSERT_EQ(symlink(u8"..", (work + u8"/图片/上一级").c_str()), 0);  // a loop inside, never followed
    const std::string gbkWork = text::Utf8ToGbk(work);

    struct Case {
        const char* pattern;  // below the work's folder (GBK)
        int code;
        std::vector<std::string> sent;  // contents that arrive
        size_t refused;                 // failures that say "outside"
    } cases[] = {
        {"/图片/*.png", ftp::kErrOutsideFolder, {"flower", "flower"}, 1},
        {"/图片/外.png", ftp::kErrOutsideFolder, {}, 1},
        {"/链接/*", ftp::kErrOutsideFolder, {}, 1},
        {"/链接", ftp::kErrOutsideFolder, {}, 1},
        {"/链接/秘密.txt", ftp::kErrOutsideFolder, {}, 1},
        {"\\..\\外面\\*.txt", ftp::kErrOutsideFolder, {}, 1},
        {"/./../外面/秘密.txt", ftp::kErrOutsideFolder, {}, 1},
        {"/图片/../../外面/深", ftp::kErrOutsideFolder, {}, 1},
        {"/目录链接/花.png", ftp::kNoErr, {"flower"}, 0},
        {"\\图片\\花.PNG", ftp::kNoErr, {"flower"}, 0},
        {"/*.*", ftp::kErrOutsideFolder, {"flower", "flower", "flower", "flower", "work"}, 3},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string remote = "/c" + std::to_string(n++);
        ASSERT_EQ(ftp::ChangeDirOrCreate(conn, remote.c_str(), true), ftp::kNoErr);
        ftp::PutOptions options;
        options.confineTo = text::Utf8ToGbk(Local(u8"/作品works")).c_str();  // letter case as the work wrote it
        std::vector<ftp::PutFailure> failures;
        EXPECT_EQ(ftp::PutFiles(conn, (gbkWork + c.pattern).c_str(), remote.c_str(), options, &failures), c.code)
            << c.pattern;
        EXPECT_EQ(ContentsBelow(Remote(remote)), c.sent) << c.pattern;
        EXPECT_EQ(static_cast<size_t>(std::count_if(failures.begin(), failures.end(), [](const ftp::PutFailure& f) {
                      return f.code == ftp::kErrOutsideFolder;
                  })),
                  c.refused)
            << c.pattern;
        // Besides those, the whole folder meets the loop's link once each way into the pictures.
        const size_t loops = std::string(c.pattern) == "/*.*" ? 2 : 0;
        EXPECT_EQ(failures.size(), c.refused + loops) << c.pattern;
    }
    // The folder outside was never listed through the link: only its name was read.
    ftp::PutOptions options;
    options.confineTo = gbkWork.c_str();
    std::vector<ftp::PutFailure> failures;
    EXPECT_EQ(ftp::PutFiles(conn, (gbkWork + "/链接/*.txt").c_str(), "/c0", options, &failures),
              ftp::kErrOutsideFolder);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].localPath, (gbkWork + "/链接").c_str());
}

}  // namespace test_platform_ftp_put
