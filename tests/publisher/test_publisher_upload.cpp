// The upload worker against a local FTP server: a work with its materials and a whole
// directory arrive byte for byte; the upload log tells each problem; faults and cancels
// end the worker with nothing half-done reported as done.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <climits>
#include <ftw.h>
#include <thread>

#include "platform/ftp/credentials.h"
#include "platform/ftp/errors.h"
#include "platform/net/address.h"
#include "platform/text/codepage.h"
#include "platform/win/clock.h"
#include "publisher/PubrelaySession.h"
#include "publisher/UploadThread.h"
#include "tests/publisher/ftp_server.h"

namespace test_publisher_upload {

using testftp::Exists;
using testftp::MakeDirs;
using testftp::PercentDecoded;
using testftp::ReadFile;
using testftp::WriteFile;

std::string EveryByte(size_t repeat)
{
    std::string s;
    for (size_t r = 0; r < repeat; ++r) {
        for (int b = 0; b < 256; ++b) s += static_cast<char>(b);
        s += "\r\n\n\r";
    }
    return s;
}

// A work file whose objects name the given material paths.
std::string WorkXml(const std::vector<std::string>& materials)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<ZaventaProject><ProjectInfo/><ZaventaScene>";
    for (size_t i = 0; i < materials.size(); ++i) {
        xml += "<ZaventaObj name=\"o" + std::to_string(i) + "\"><Location Left=\"1\"/><MaterialSource><ELEMENT0>" +
               materials[i] + "</ELEMENT0></MaterialSource></ZaventaObj>";
    }
    xml += "</ZaventaScene></ZaventaProject>\r\n";
    return xml;
}

// The path on the server the player asks for over http for a material (GBK) of a work
// published to rdir: the reference joined to the work's folder, the address lower-cased,
// its names sent as percent-encoded UTF-8.
std::string PlayerAsks(const char* rdir, const CString& material)
{
    const CString host = "http://127.0.0.1";
    CString url = host + rdir + (material[0] == '.' ? material.Mid(1) : "\\" + material);
    url.MakeLower();
    zvnet::Address address = zvnet::ParseAddress(url.str());
    return PercentDecoded(address.location.substr(static_cast<size_t>(host.GetLength())));
}

class RecordingSession : public CPubrelaySession {
public:
    BOOL PostUploadProgress(int mode) override
    {
        modes.push_back(mode);
        if (mode == 1) {
            names.push_back(m_conn.RemoteName().str());
            if (m_conn.RemoteName() == cancelOn.c_str()) m_conn.cancelRequested = 1;
        }
        return TRUE;
    }
    BOOL PostConnectResult(int, int code) override
    {
        connects.push_back(code);
        return TRUE;
    }
    std::vector<int> modes;
    std::vector<int> connects;  // how each worker's opening of the connection ended
    std::vector<std::string> names;
    std::string cancelOn;
};

class NoKeyring : public ftp::PasswordStore {
public:
    bool Store(const CString&, unsigned, const CString&, const CString&) override { return false; }
    bool Lookup(const CString&, unsigned, const CString&, CString&) override { return false; }
};

class UploadTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ftp::Startup(); }

    void SetUp() override
    {
        ftp::SetPasswordStore(&keyring);
        // ftp.ini and UpLoad.log live in the current directory.
        char buf[PATH_MAX];
        ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
        oldCwd = buf;
        ASSERT_EQ(chdir(cwd.path().c_str()), 0);
        work = local.path() + "/works";
        MakeDirs(work);
    }

    void TearDown() override
    {
        ftp::CloseHost(session.m_conn);
        if (chdir(oldCwd.c_str()) != 0) ADD_FAILURE() << "cannot go back to " << oldCwd;
        ftp::SetPasswordStore(nullptr);
    }

    void Connect(const testftp::ServerOptions& options = testftp::ServerOptions())
    {
        ASSERT_TRUE(server.Start(options)) << server.error();
        ftp::InitLibrary(session.m_lib);
        ftp::InitConnection(session.m_lib, session.m_conn, 32768);
        session.m_conn.progress = UploadProgressProc;
        session.m_conn.userData = &session;
        session.m_conn.redialDelayMs = 10;
        session.m_conn.connTimeout = 5;
        session.m_conn.ctrlTimeout = 10;
        session.m_conn.xferTimeout = 10;
        session.m_conn.host = options.host.c_str();
        session.m_conn.port = static_cast<unsigned>(server.port());
        session.m_conn.user = options.user.c_str();
        session.m_conn.pass = options.password.c_str();
        ASSERT_EQ(session.OpenConnection(), ftp::kNoErr);
    }

    // Runs one worker to its end, as the dialog starts it.
    void Upload(const std::string& lfile, const char* rdir)
    {
        g_uploadParam.dialog = &session;
        g_uploadParam.localPath = lfile.c_str();
        g_uploadParam.remoteDir = rdir;
        EXPECT_EQ(UploadThreadProc(&g_uploadParam), 0u);
        EXPECT_EQ(session.m_log, nullptr);  // closed by the worker
    }

    std::string Log()
    {
        std::string s;
        EXPECT_TRUE(ReadFile(cwd.path() + "/UpLoad.log", s));
        return s;
    }

    std::string RemoteBytes(const std::string& rel)
    {
        std::string s;
        EXPECT_TRUE(ReadFile(server.root() + rel, s)) << rel;
        return s;
    }

    void ExpectSame(const std::string& remoteRel, const std::string& localPath)
    {
        std::string want;
        ASSERT_TRUE(ReadFile(localPath, want)) << localPath;
        EXPECT_EQ(RemoteBytes(remoteRel), want) << remoteRel;
    }

    NoKeyring keyring;
    testftp::TempDir cwd;
    testftp::TempDir local;
    std::string oldCwd;
    std::string work;
    testftp::FtpServer server;
    RecordingSession session;
};

TEST_F(UploadTest, WorkWithItsMaterialsArrivesByteForByte)
{
    Connect();
    MakeDirs(work + "/img/sub");
    WriteFile(work + "/img/b.png", EveryByte(300));
    WriteFile(work + "/img/sub/c.bin", "c");
    WriteFile(work + "/all.bin", EveryByte(1));
    WriteFile(work + "/_a.zvb", EveryByte(2));  // the work's own material library
    WriteFile(work + "/a.html", "<html></html>");
    WriteFile(work + "/a.XZV", WorkXml({"./img/b.png", "img\\sub\\c.bin", "all.bin", "OLEBase://*;Image\\a.gif",
                                        "OLEBase://*;Image\\b.gif", work + "/img/b.png"}));
    Upload(work + "/a.XZV", "/pub");
    ExpectSame("/pub/img/b.png", work + "/img/b.png");
    ExpectSame("/pub/img/sub/c.bin", work + "/img/sub/c.bin");
    ExpectSame("/pub/all.bin", work + "/all.bin");
    ExpectSame("/pub/_a.zvb", work + "/_a.zvb");
    ExpectSame("/pub/a.XZV", work + "/a.XZV");
    ExpectSame("/pub/a.html", work + "/a.html");
    EXPECT_EQ(Log(), "");
    // Each file started, and ended once the server had it all.
    EXPECT_EQ(std::count(session.modes.begin(), session.modes.end(), 1),
              std::count(session.modes.begin(), session.modes.end(), 3));
    EXPECT_EQ(session.modes.back(), 3);
    // The library went once although two items name it.
    EXPECT_EQ(std::count(session.names.begin(), session.names.end(), "_a.zvb"), 1);
    // The work file goes after its materials, the page last.
    EXPECT_EQ(session.names.back(), "a.html");
    EXPECT_EQ(session.names[session.names.size() - 2], "a.XZV");
}

TEST_F(UploadTest, WorkWithoutMaterialsAndLowerCaseExtension)
{
    Connect();
    WriteFile(work + "/b.xzv", WorkXml({}));
    WriteFile(work + "/b.html", "page");
    Upload(work + "/b.xzv", "/pub/docs");
    EXPECT_EQ(session.names, (std::vector<std::string>{"b.xzv", "b.html"}));
    ExpectSame("/pub/docs/b.xzv", work + "/b.xzv");
    EXPECT_EQ(Log(), "");

    // A file that is no work is sent as it is.
    WriteFile(work + "/notes.txt", "notes");
    session.names.clear();
    Upload(work + "/notes.txt", "/pub/docs");
    EXPECT_EQ(session.names, (std::vector<std::string>{"notes.txt"}));
    EXPECT_EQ(Log(), "错误：本地文件不存在, 本地文件：" + work + "/notes.html 上传目录/pub/docs!\r\n");
}

TEST_F(UploadTest, MaterialsWrittenForACaseBlindDisk)
{
    Connect();
    MakeDirs(work + "/img");
    WriteFile(work + "/img/b.png", "b");
    WriteFile(work + "/A.XZV", WorkXml({".\\IMG\\B.PNG"}));
    Upload(work + "/a.xzv", "/pub");  // found without regard to letter case
    ExpectSame("/pub/img/b.png", work + "/img/b.png");  // as the player asks for it
    ExpectSame("/pub/A.XZV", work + "/A.XZV");
    EXPECT_EQ(Log(), "错误：本地文件不存在, 本地文件：" + work + "/a.html 上传目录/pub!\r\n");
}

TEST_F(UploadTest, WholeDirectoryAndItsPage)
{
    Connect();
    std::string lesson = work + "/lesson";
    MakeDirs(lesson + "/img/deep");
    MakeDirs(lesson + "/empty");
    WriteFile(lesson + "/a.XZV", WorkXml({"../../outside.txt"}));  // not read: a directory upload
    WriteFile(lesson + "/img/b.png", EveryByte(20));
    WriteFile(lesson + "/img/deep/c.gif", "c");
    WriteFile(work + "/lesson.html", "page");
    Upload(lesson, "/site");
    ExpectSame("/site/a.XZV", lesson + "/a.XZV");
    ExpectSame("/site/img/b.png", lesson + "/img/b.png");
    ExpectSame("/site/img/deep/c.gif", lesson + "/img/deep/c.gif");
    EXPECT_TRUE(Exists(server.root() + "/site/empty"));
    ExpectSame("/site/lesson.html", work + "/lesson.html");
    EXPECT_EQ(Log(), "");

    // A trailing separator sends the same, and the page by the folder's own name.
    Upload(lesson + "/", "/site2");
    ExpectSame("/site2/img/deep/c.gif", lesson + "/img/deep/c.gif");
    ExpectSame("/site2/lesson.html", work + "/lesson.html");
    EXPECT_EQ(Log(), "");
}

TEST_F(UploadTest, MaterialsOutsideTheWorkAreRefusedAndLogged)
{
    Connect();
    WriteFile(local.path() + "/secret.txt", "secret");
    WriteFile(work + "/ok.txt", "ok");
    WriteFile(work + "/a.html", "page");
    WriteFile(work + "/a.XZV", WorkXml({"../secret.txt", "./../secret.txt", "img/../../secret.txt",
                                        local.path() + "/secret.txt", "C:\\other\\x.png", "ok.txt"}));
    Upload(work + "/a.XZV", "/pub");
    std::string dirUp = "./../";
    EXPECT_EQ(Log(), "错误：文件不在作品目录! ../\r\n"
                     "错误：文件不在作品目录! ./../\r\n"
                     "错误：文件不在作品目录! img/../../\r\n"
                     "错误：文件不在作品目录! " + local.path() + "/\r\n"
                     "错误：文件不在作品目录! C:/other/\r\n");
    ExpectSame("/pub/ok.txt", work + "/ok.txt");
    ExpectSame("/pub/a.XZV", work + "/a.XZV");
    // Nothing above the target, nothing of the secret anywhere.
    std::vector<std::string> top;
    for (const char* name : {"secret.txt", "pub.", "other"}) {
        EXPECT_FALSE(Exists(server.root() + "/" + name)) << name;
    }
    EXPECT_FALSE(Exists(server.root() + "/pub/secret.txt"));
}

TEST_F(UploadTest, MissingAndUnreadableMaterialsAreLoggedAndTheRestGoes)
{
    Connect();
    MakeDirs(work + "/img");
    WriteFile(work + "/img/ok.png", "ok");
    ASSERT_EQ(mkfifo((work + "/img/fifo.png").c_str(), 0644), 0);
    ASSERT_EQ(symlink((work + "/gone").c_str(), (work + "/img/dangling.png").c_str()), 0);
    WriteFile(work + "/a.html", "page");
    WriteFile(work + "/a.XZV", WorkXml({"img/missing.png", "img/fifo.png", "img/dangling.png", "img/ok.png"}));
    Upload(work + "/a.XZV", "/pub");
    const std::string img = work + "/img";
    EXPECT_EQ(Log(), "错误：本地文件不存在, 本地文件：" + img + "/missing.png 上传目录/pub/img/!\r\n" +
                         "错误：本地路径既不是文件也不是目录, 本地文件：" + img +
                         "/fifo.png 上传目录/pub/img/!\r\n" + "错误：本地文件不存在, 本地文件：" + img +
                         "/dangling.png 上传目录/pub/img/!\r\n");
    ExpectSame("/pub/img/ok.png", img + "/ok.png");
    ExpectSame("/pub/a.XZV", work + "/a.XZV");
    EXPECT_FALSE(Exists(server.root() + "/pub/img/fifo.png"));
}

TEST_F(UploadTest, RemoteDirectoriesThatCannotBeCreated)
{
    testftp::ServerOptions options;
    options.perm = "elrwT";  // no new directories
    Connect(options);
    MakeDirs(server.root() + "/pub");
    MakeDirs(work + "/img");
    WriteFile(work + "/img/b.png", "b");
    WriteFile(work + "/top.png", "t");
    WriteFile(work + "/a.html", "page");
    WriteFile(work + "/a.XZV", WorkXml({"img/b.png", "top.png"}));
    Upload(work + "/a.XZV", "/pub");
    EXPECT_EQ(Log(), "错误：目录创建失败! /pub/img/\r\n");
    EXPECT_FALSE(Exists(server.root() + "/pub/img"));
    ExpectSame("/pub/top.png", work + "/top.png");
    ExpectSame("/pub/a.XZV", work + "/a.XZV");

    // The target itself cannot be made: nothing is sent.
    session.names.clear();
    Upload(work + "/top.png", "/new/dir");
    EXPECT_EQ(Log(), "错误：目录创建失败! /new/dir\r\n");
    EXPECT_TRUE(session.names.empty());
}

TEST_F(UploadTest, ServerClosingTheConnectionDuringAMaterial)
{
    testftp::ServerOptions options;
    options.dropName = "big.bin";
    options.dropAfter = 100000;
    Connect(options);
    WriteFile(work + "/big.bin", EveryByte(4000));
    WriteFile(work + "/small.txt", "small");
    WriteFile(work + "/a.html", "page");
    WriteFile(work + "/a.XZV", WorkXml({"big.bin", "small.txt"}));
    Upload(work + "/a.XZV", "/pub");
    std::string log = Log();
    EXPECT_EQ(log.rfind("错误：", 0), 0u) << log;
    EXPECT_NE(log.find("本地文件：" + work + "/big.bin 上传目录/pub/!\r\n"), std::string::npos) << log;
    // big.bin never reached the end, so it never ended as done.
    EXPECT_EQ(std::count(session.names.begin(), session.names.end(), "big.bin"), 1);
    EXPECT_EQ(session.modes[1] == 3, false);
    ExpectSame("/pub/small.txt", work + "/small.txt");
    ExpectSame("/pub/a.XZV", work + "/a.XZV");
    ExpectSame("/pub/a.html", work + "/a.html");
}

TEST_F(UploadTest, CancelDuringAMaterialStopsEverything)
{
    zvclock::ScopedManualClock clock;
    Connect();
    WriteFile(work + "/one.txt", "1");
    WriteFile(work + "/two.txt", "2");
    WriteFile(work + "/three.txt", "3");
    WriteFile(work + "/a.html", "page");
    WriteFile(work + "/a.XZV", WorkXml({"one.txt", "two.txt", "three.txt"}));
    session.cancelOn = "two.txt";
    Upload(work + "/a.XZV", "/pub");
    EXPECT_EQ(session.names, (std::vector<std::string>{"one.txt", "two.txt"}));
    EXPECT_EQ(session.modes, (std::vector<int>{1, 2, 3, 1, 4}));
    EXPECT_FALSE(Exists(server.root() + "/pub/three.txt"));
    EXPECT_FALSE(Exists(server.root() + "/pub/a.XZV"));
    EXPECT_FALSE(Exists(server.root() + "/pub/a.html"));
    EXPECT_EQ(Log(), "");
}

// While the window asks whether to stop, the worker sends nothing: no folder is made and no
// file goes until the question is answered. Answered No, all goes; answered Yes, nothing.
TEST_F(UploadTest, NothingGoesWhileTheWindowAsks)
{
    Connect();
    WriteFile(work + u8"/课.txt", "lesson");
    WriteFile(work + u8"/课.html", "page");
    for (bool yes : {false, true}) {
        const char* rdir = yes ? "/停下" : "/继续";
        const size_t before = server.Commands().size();
        session.m_conn.holdRequested = 1;
        std::thread worker([&] { Upload(text::Utf8ToGbk(work + u8"/课.txt"), rdir); });
        usleep(300000);
        const std::vector<std::string> commands = server.Commands();
        EXPECT_EQ(before, commands.size()) << commands.back();
        if (yes) {
            session.m_stopRequested = true;
            session.m_conn.cancelRequested = 1;
        }
        session.m_conn.holdRequested = 0;
        worker.join();
        const std::string remote = server.root() + text::GbkToUtf8(rdir);
        EXPECT_EQ(!yes, Exists(remote + u8"/课.txt")) << rdir;
        EXPECT_EQ(!yes, Exists(remote + u8"/课.html")) << rdir;
        EXPECT_EQ(!yes, Exists(remote)) << rdir;
    }
}

TEST_F(UploadTest, CancelDuringTheMainPutIsLoggedAndThePageStillGoes)
{
    zvclock::ScopedManualClock clock;
    Connect();
    std::string lesson = work + "/lesson";
    MakeDirs(lesson);
    WriteFile(lesson + "/1.txt", "1");
    WriteFile(lesson + "/2.txt", "2");
    WriteFile(lesson + "/3.txt", "3");
    WriteFile(work + "/lesson.html", "page");
    session.cancelOn = "2.txt";
    Upload(lesson, "/pub");
    EXPECT_EQ(session.names, (std::vector<std::string>{"1.txt", "2.txt", "lesson.html"}));
    EXPECT_EQ(Log(), "错误：上传被用户取消, 本地文件：" + lesson + "/2.txt 上传目录/pub!\r\n");
    EXPECT_FALSE(Exists(server.root() + "/pub/3.txt"));
    ExpectSame("/pub/lesson.html", work + "/lesson.html");
}

TEST_F(UploadTest, RefusedLoginAndNoServerNeverStartAnUpload)
{
    ASSERT_TRUE(server.Start()) << server.error();
    ftp::InitLibrary(session.m_lib);
    ftp::InitConnection(session.m_lib, session.m_conn, 32768);
    session.m_conn.redialDelayMs = 10;
    session.m_conn.host = "127.0.0.1";
    session.m_conn.port = static_cast<unsigned>(server.port());
    session.m_conn.user = "test";
    session.m_conn.pass = "wrong-password";
    EXPECT_EQ(session.OpenConnection(), ftp::kErrLoginRefused);
    EXPECT_EQ(session.m_conn.connected, 0);
    int port = server.port();
    server.Stop();
    session.m_conn.pass = "secret";
    session.m_conn.port = static_cast<unsigned>(port);
    EXPECT_EQ(session.OpenConnection(), ftp::kErrConnectFailed);
    EXPECT_EQ(session.m_conn.connected, 0);
    EXPECT_FALSE(Exists(cwd.path() + "/UpLoad.log"));
}

TEST_F(UploadTest, AChangedHostIsConnectedAnew)
{
    Connect();
    testftp::FtpServer second;
    testftp::ServerOptions options;
    options.host = "127.0.0.2";
    ASSERT_TRUE(second.Start(options)) << second.error();
    WriteFile(work + "/f.txt", "f");
    Upload(work + "/f.txt", "/pub");
    EXPECT_TRUE(Exists(server.root() + "/pub/f.txt"));

    // The user types another host (and its port) into the dialog and uploads again.
    session.m_host = "127.0.0.2";
    session.m_port = second.port();
    session.m_user = "test";
    session.m_passwd = "secret";
    session.CopyLoginToConnection(FALSE);
    ASSERT_EQ(session.OpenConnection(), ftp::kNoErr);
    WriteFile(work + "/g.txt", "g");
    Upload(work + "/g.txt", "/pub");
    EXPECT_TRUE(Exists(second.root() + "/pub/g.txt"));
    EXPECT_FALSE(Exists(server.root() + "/pub/g.txt"));

    // A server browse with the user field emptied keeps the record's login.
    session.m_user = "";
    session.m_passwd = "";
    session.CopyLoginToConnection(TRUE);
    EXPECT_EQ(session.m_conn.user, "test");
    EXPECT_EQ(session.m_conn.pass, "secret");
    EXPECT_EQ(session.OpenConnection(), ftp::kNoErr);
    EXPECT_FALSE(ftp::LoginChanged(session.m_conn));
    second.Stop();
}

TEST_F(UploadTest, ThePasswordIsNeverWritten)
{
    Connect();
    session.m_host = "127.0.0.1";
    session.m_user = "test";
    session.m_passwd = "secret";
    session.m_port = server.port();
    WriteFile(work + "/a.XZV", WorkXml({"missing.png", "../x"}));
    Upload(work + "/a.XZV", "/pub");
    ASSERT_TRUE(session.WriteSettings("ftp.ini"));
    std::string log = Log(), ini;
    ASSERT_TRUE(ReadFile(cwd.path() + "/ftp.ini", ini));
    EXPECT_FALSE(log.empty());
    EXPECT_EQ(log.find("secret"), std::string::npos);
    EXPECT_EQ(ini.find("secret"), std::string::npos);
}

// A work in a Chinese folder with Chinese sub-folders: every material arrives, byte for
// byte, where the player asks for it; the names go out in UTF-8, never as GBK bytes.
TEST_F(UploadTest, ChineseWorkArrivesWhereThePlayerAsksForIt)
{
    Connect();
    const std::string folder = local.path() + u8"/作品 一";  // the disk's UTF-8
    MakeDirs(folder + u8"/图片");
    MakeDirs(folder + u8"/素材/动画 一");
    struct Material {
        const char* disk;
        const char* work;  // GBK, as the work names it
    } materials[] = {
        {u8"图片/花朵.png", "./图片/花朵.png"},
        {u8"图片/镕堃.gif", "图片\\镕堃.gif"},
        {u8"素材/动画 一/MiXed.Gif", ".\\素材\\动画 一\\Mixed.GIF"},
        {u8"图片.png", "图片.png"},
        {u8"plain.bin", "plain.bin"},
    };
    std::vector<std::string> references;
    for (size_t i = 0; i < sizeof materials / sizeof materials[0]; ++i) {
        WriteFile(folder + "/" + materials[i].disk, EveryByte(i + 1) + materials[i].disk);
        references.push_back(materials[i].work);
    }
    references.push_back("OLEBase://*;Image\\封面.png");
    WriteFile(folder + u8"/_课件.zvb", EveryByte(2));
    WriteFile(folder + u8"/课件.XZV", WorkXml(references));
    WriteFile(folder + u8"/课件.html", "page");
    Upload(text::Utf8ToGbk(folder + u8"/课件.XZV"), "/pub");
    EXPECT_EQ(Log(), "");
    for (const Material& m : materials) ExpectSame(PlayerAsks("/pub", m.work), folder + "/" + m.disk);
    ExpectSame(u8"/pub/_课件.zvb", folder + u8"/_课件.zvb");
    ExpectSame(u8"/pub/课件.XZV", folder + u8"/课件.XZV");
    ExpectSame(u8"/pub/课件.html", folder + u8"/课件.html");
    EXPECT_FALSE(Exists(server.root() + "/pub/\xCD\xBC\xC6\xAC"));  // 图片 in GBK bytes
    // The current-file label gets the names in the system's text.
    EXPECT_NE(std::find(session.names.begin(), session.names.end(), "花朵.png"), session.names.end());

    // The folder itself, sent whole, keeps the disk's names.
    WriteFile(local.path() + u8"/作品 一.html", "folder page");
    Upload(text::Utf8ToGbk(folder), "/site");
    EXPECT_EQ(Log(), "");
    ExpectSame(u8"/site/素材/动画 一/MiXed.Gif", folder + u8"/素材/动画 一/MiXed.Gif");
    ExpectSame(u8"/site/图片/镕堃.gif", folder + u8"/图片/镕堃.gif");
    ExpectSame(u8"/site/作品 一.html", local.path() + u8"/作品 一.html");
}

// The server goes away between two uploads of one dialog and comes back: the upload in
// between finds the server cannot be reached and never starts; the next one goes in
// passive mode to a server that refuses active mode.
TEST_F(UploadTest, ServerGoneAndBackBetweenTwoUploads)
{
    testftp::ServerOptions options;
    options.noActive = true;
    Connect(options);
    session.m_conn.maxDials = 2;
    WriteFile(work + "/one.txt", "1");
    WriteFile(work + "/one.html", "p1");
    Upload(work + "/one.txt", "/pub");
    EXPECT_EQ(Log(), "");

    server.Halt();
    MakeDirs(work + "/img");
    WriteFile(work + "/img/b.png", "b");
    WriteFile(work + "/a.XZV", WorkXml({"img/b.png", "img/b.png"}));
    session.names.clear();
    ASSERT_EQ(0, remove((cwd.path() + "/UpLoad.log").c_str()));
    Upload(work + "/a.XZV", "/pub");
    // The session ended with the server: the worker dials again, in vain, and the run
    // never starts.
    EXPECT_EQ(session.connects.back(), ftp::kErrConnectFailed);
    EXPECT_FALSE(Exists(cwd.path() + "/UpLoad.log"));
    EXPECT_TRUE(session.names.empty());

    ASSERT_TRUE(server.Restart());
    WriteFile(work + "/two.txt", "2");
    WriteFile(work + "/two.html", "p2");
    Upload(work + "/two.txt", "/pub");
    EXPECT_EQ(Log(), "");
    ExpectSame("/pub/two.txt", work + "/two.txt");
    ExpectSame("/pub/two.html", work + "/two.html");
    for (const std::string& line : server.Commands()) {
        EXPECT_EQ(line.find(" PORT"), std::string::npos) << line;
        EXPECT_EQ(line.find(" EPRT"), std::string::npos) << line;
    }
}

// The session drops while the work file itself is sent: the upload is not done, the
// log names the file, the page still goes.
TEST_F(UploadTest, SessionDroppedDuringTheMainFile)
{
    testftp::ServerOptions options;
    options.dropName = "big.XZV";
    options.dropAfter = 100000;
    Connect(options);
    WriteFile(work + "/big.XZV", WorkXml({}) + "<!--" + EveryByte(4000) + "-->");
    WriteFile(work + "/big.html", "page");
    Upload(work + "/big.XZV", "/pub");
    EXPECT_EQ(Log().rfind("错误：", 0), 0u) << Log();
    EXPECT_NE(Log().find("本地文件：" + work + "/big.XZV 上传目录/pub!\r\n"), std::string::npos) << Log();
    CString failed;
    int percent = 100;
    ASSERT_TRUE(session.GetFailedFile(failed, percent));
    EXPECT_EQ(failed, "big.XZV");
    EXPECT_LT(percent, 100);
    ExpectSame("/pub/big.html", work + "/big.html");

    // The next upload starts clean.
    Upload(work + "/big.html", "/pub");
    EXPECT_FALSE(session.GetFailedFile(failed, percent));
}

// The server's disk fills up during a publication: every file it refuses has its own log
// line with the server's reply, nothing it refused is left on it, and the upload is not
// done.
TEST_F(UploadTest, FullDiskNamesEachRefusedFileAndLeavesNothingEmpty)
{
    testftp::ServerOptions options;
    options.diskSpace = 5000;
    Connect(options);
    const std::string folder = local.path() + u8"/作品 满";
    MakeDirs(folder + u8"/图片");
    WriteFile(folder + u8"/图片/花朵.png", EveryByte(10));   // fits
    WriteFile(folder + u8"/图片/大图.png", EveryByte(4000));  // 1 MB
    WriteFile(folder + u8"/课件.XZV", WorkXml({"./图片/花朵.png", "图片\\大图.png"}));
    WriteFile(folder + u8"/课件.html", "page");
    const std::string gbkFolder = text::Utf8ToGbk(folder);
    Upload(gbkFolder + "/课件.XZV", "/pub");

    const std::string refused = "错误：服务器拒绝保存文件 (451 Failure writing to local file.), ";
    EXPECT_EQ(Log(), refused + "本地文件：" + gbkFolder + "/图片/大图.png 上传目录/pub/图片/!\r\n" + refused +
                         "本地文件：" + gbkFolder + "/课件.XZV 上传目录/pub!\r\n" + refused + "本地文件：" + gbkFolder +
                         "/课件.html 上传目录/pub!\r\n");
    ExpectSame(u8"/pub/图片/花朵.png", folder + u8"/图片/花朵.png");
    for (const char* name : {u8"/pub/图片/大图.png", u8"/pub/课件.XZV", u8"/pub/课件.html"})
        EXPECT_FALSE(Exists(server.root() + name)) << name;
    CString failed;
    int percent = 100, code = 0;
    ASSERT_TRUE(session.GetFailedFile(failed, percent, &code));
    EXPECT_EQ(failed, "大图.png");
    EXPECT_EQ(code, ftp::kErrStoreRefused);
    EXPECT_LT(percent, 100);
    EXPECT_EQ(session.modes.back(), ftp::kProgressFailed);
}

// A material replaced by a larger picture that keeps an older time (as cp -p, tar and unzip
// leave it) is sent again whole, not appended to the old one; a publication cut short is
// completed.
TEST_F(UploadTest, RepublishingSendsReplacedMaterialsWholeAndCompletesCutOnes)
{
    Connect();
    const std::string folder = local.path() + u8"/作品 二";
    MakeDirs(folder + u8"/图片");
    const std::string picture = folder + u8"/图片/花朵.png";
    const std::string movie = folder + u8"/图片/动画.gif";
    WriteFile(picture, std::string(30000, 'o'));
    WriteFile(movie, EveryByte(500));
    WriteFile(folder + u8"/课件.XZV", WorkXml({"./图片/花朵.png", "./图片/动画.gif"}));
    WriteFile(folder + u8"/课件.html", "page");
    const std::string work = text::Utf8ToGbk(folder + u8"/课件.XZV");
    Upload(work, "/pub");
    EXPECT_EQ(Log(), "");

    // The new picture is larger and a day older than the copy on the server; the movie's copy
    // lost its end, as an upload that was cut leaves it.
    WriteFile(picture, EveryByte(200));
    struct utimbuf dayOld = {time(nullptr) - 86400, time(nullptr) - 86400};
    utime(picture.c_str(), &dayOld);
    utime(movie.c_str(), &dayOld);
    std::string cut;
    ASSERT_TRUE(ReadFile(movie, cut));
    cut.resize(100000);
    WriteFile(server.root() + u8"/pub/图片/动画.gif", cut);
    size_t before = server.Commands().size();
    Upload(work, "/pub");
    EXPECT_EQ(Log(), "");
    ExpectSame(u8"/pub/图片/花朵.png", picture);
    ExpectSame(u8"/pub/图片/动画.gif", movie);
    auto commands = server.Commands();
    std::vector<std::string> fresh(commands.begin() + static_cast<long>(before), commands.end());
    auto sent = [&](const std::string& command) {
        return std::any_of(fresh.begin(), fresh.end(),
                           [&](const std::string& l) { return l.find(command) != std::string::npos; });
    };
    EXPECT_TRUE(sent(u8"STOR 花朵.png"));
    EXPECT_FALSE(sent(u8"APPE 花朵.png"));
    EXPECT_TRUE(sent(u8"APPE 动画.gif"));
}

}  // namespace test_publisher_upload

namespace test_publisher_upload {

// Everything the server holds below a folder, as the contents of its files.
std::vector<std::string> ServerContents(const std::string& folder)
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

// A work downloaded from elsewhere names what lies beside it and in the system, through
// "..", patterns, links and letter case: only its own regular files are published, and
// each of the others has its line in the log.
TEST_F(UploadTest, ADownloadedWorkPublishesNothingButItself)
{
    Connect();
    const std::string root = local.path() + u8"/下载";
    const std::string folder = root + u8"/作品/课 一";
    MakeDirs(folder + u8"/图片");
    MakeDirs(root + u8"/秘密");
    WriteFile(root + u8"/秘密/日记.txt", "diary");
    WriteFile(root + u8"/秘密/密码.txt", "password");
    WriteFile(folder + u8"/图片/花朵.png", "flower");
    WriteFile(folder + u8"/图片/叶子.png", "leaf");
    ASSERT_EQ(symlink("/etc", (folder + u8"/链接").c_str()), 0);
    ASSERT_EQ(symlink("/etc", (folder + u8"/Link").c_str()), 0);
    ASSERT_EQ(symlink((root + u8"/秘密/日记.txt").c_str(), (folder + u8"/图片/日记.png").c_str()), 0);
    ASSERT_EQ(symlink(u8"图片", (folder + u8"/Pictures").c_str()), 0);  // a link inside is fine
    WriteFile(folder + u8"/课件.XZV", WorkXml({
                                          ".\\../../../../../../../../etc/host*",
                                          ".\\../../秘密/*",
                                          "..\\..\\秘密\\密码.txt",
                                          ".\\链接\\host*",
                                          ".\\链接\\hostname",
                                          ".\\LINK\\passwd",
                                          "图片\\*.png",
                                          "./pictures/叶子.png",
                                          text::Utf8ToGbk(root) + "/秘密/密码.txt",
                                      }));
    WriteFile(folder + u8"/课件.html", "page");
    const std::string gbkFolder = text::Utf8ToGbk(folder);
    Upload(gbkFolder + "/课件.XZV", "/pub");

    std::string work;
    ASSERT_TRUE(ReadFile(folder + u8"/课件.XZV", work));
    // The work's two pictures (the second twice, once through the link inside), the work and
    // its page: nothing from outside.
    EXPECT_EQ(ServerContents(server.root()), (std::vector<std::string>{work, "flower", "leaf", "leaf", "page"}));
    const std::string outside = "错误：文件不在作品目录! ";
    EXPECT_EQ(Log(), outside + "./../../../../../../../../etc/\r\n" + outside + "./../../秘密/\r\n" + outside +
                         "../../秘密/\r\n" + outside + gbkFolder + "/./链接\r\n" + outside + gbkFolder +
                         "/./链接/hostname\r\n" + outside + gbkFolder + "/./LINK/passwd\r\n" + outside + gbkFolder +
                         "/图片/日记.png\r\n" + outside + text::Utf8ToGbk(root) + "/秘密/\r\n");
    CString failed;
    int percent = 100, code = 0;
    ASSERT_TRUE(session.GetFailedFile(failed, percent, &code));
    EXPECT_EQ(code, ftp::kErrOutsideFolder);

    // Sent as a folder, the work's folder keeps its links to the outside to itself too.
    WriteFile(root + u8"/作品/课 一.html", "folder page");
    Upload(gbkFolder, "/site");
    EXPECT_EQ(Log(), outside + gbkFolder + "/Link\r\n" + outside + gbkFolder + "/Pictures/日记.png\r\n" + outside +
                         gbkFolder + "/图片/日记.png\r\n" + outside + gbkFolder + "/链接\r\n");
    EXPECT_EQ(ServerContents(server.root() + "/site"),
              (std::vector<std::string>{work, "flower", "flower", "folder page", "leaf", "leaf", "page"}));
}

// The server ends the dialog's idle session between two uploads (421 after its idle
// time-out), and resets the first connection that logs in again: each kind of upload logs in
// again and sends everything, as if nothing had happened.
TEST_F(UploadTest, AnIdleSessionTheServerEndedIsDialledAgain)
{
    Connect();
    const std::string folder = local.path() + u8"/课 二";
    MakeDirs(folder + u8"/图片");
    WriteFile(folder + u8"/图片/花朵.png", "flower");
    WriteFile(folder + u8"/课件.XZV", WorkXml({"./图片/花朵.png"}));
    WriteFile(folder + u8"/课件.html", "page");
    WriteFile(folder + u8"/说明.txt", "notes");
    WriteFile(folder + u8"/说明.html", "notes page");
    WriteFile(local.path() + u8"/课 二.html", "folder page");
    const std::string gbkFolder = text::Utf8ToGbk(folder);
    struct {
        const char* what;
        std::string lfile;
        std::vector<const char*> arrives;  // below the remote directory
        bool reset;
    } runs[] = {
        {"folder", gbkFolder, {u8"/图片/花朵.png", u8"/课件.XZV", u8"/课 二.html"}, false},
        {"file", gbkFolder + "/说明.txt", {u8"/说明.txt", u8"/说明.html"}, false},
        {"work", gbkFolder + "/课件.XZV", {u8"/图片/花朵.png", u8"/课件.XZV", u8"/课件.html"}, false},
        {"work, reset while logging in", gbkFolder + "/课件.XZV", {u8"/图片/花朵.png", u8"/课件.XZV"}, true},
    };
    int n = 0;
    for (const auto& run : runs) {
        const std::string rdir = "/发布" + std::to_string(n++);
        Upload(run.lfile, "/warm-up");  // the session the server then ends
        ASSERT_EQ(server.ExpireIdleSessions(), 1) << run.what;
        if (run.reset) {
            ASSERT_TRUE(server.ResetNextConnections(1));
        }
        session.modes.clear();
        Upload(run.lfile, rdir.c_str());
        EXPECT_EQ(Log(), "") << run.what;
        for (const char* name : run.arrives) EXPECT_TRUE(Exists(server.root() + text::GbkToUtf8(rdir) + name)) << run.what << name;
        CString failed;
        int percent = 0;
        EXPECT_FALSE(session.GetFailedFile(failed, percent)) << run.what;
        EXPECT_EQ(session.modes.back(), ftp::kProgressEnd) << run.what;
    }
}

// The page and the work file pass the check every material passes, in every mode: a link
// to a file of the system is refused, logged and kept as the file not sent. A work named
// without a folder, started inside its folder, is confined to that folder. Nothing refused
// leaves a remote folder behind.
TEST_F(UploadTest, EveryFileGoesOnlyFromInsideTheWorksRealFolder)
{
    Connect();
    const std::string folder = local.path() + u8"/作品";
    const std::string lesson = local.path() + u8"/课 一";
    MakeDirs(folder + u8"/图片");
    MakeDirs(lesson);
    MakeDirs(local.path() + u8"/别处");
    WriteFile(local.path() + u8"/别处/秘密.txt", "elsewhere");
    WriteFile(folder + u8"/图片/花朵.png", "flower");
    WriteFile(lesson + u8"/内容.txt", "lesson");
    ASSERT_EQ(symlink("/etc/hosts", (folder + u8"/课件.html").c_str()), 0);
    ASSERT_EQ(symlink("/etc/passwd", (folder + u8"/链接.XZV").c_str()), 0);
    ASSERT_EQ(symlink("/etc/passwd", (folder + u8"/链接.html").c_str()), 0);
    ASSERT_EQ(symlink("/etc/hosts", (local.path() + u8"/课 一.html").c_str()), 0);
    const std::string gbkFolder = text::Utf8ToGbk(folder);
    const std::string gbkLocal = text::Utf8ToGbk(local.path());
    const std::string work = WorkXml({"./图片/花朵.png"});
    const std::string bare = WorkXml({"etc/hostname", "etc\\host*", gbkLocal + "/别处/秘密.txt", "./图片/花朵.png"});
    WriteFile(folder + u8"/课件.XZV", work);
    WriteFile(folder + u8"/裸.XZV", bare);
    WriteFile(folder + u8"/裸.html", "bare page");
    const std::string outside = "错误：文件不在作品目录! ";
    struct {
        const char* what;
        std::string lfile;
        bool fromInside;  // started in the work's folder
        std::vector<std::string> arrives;
        std::string log;
        const char* failed;  // the file kept as not sent, or null
    } runs[] = {
        {"page", gbkFolder + "/课件.XZV", false, {work, "flower"}, outside + gbkFolder + "/课件.html\r\n", "课件.html"},
        {"work", gbkFolder + "/链接.XZV", false, {}, outside + gbkFolder + "/链接.XZV\r\n" + outside + gbkFolder +
                                                             "/链接.html\r\n", "链接.XZV"},
        {"folder's page", gbkLocal + "/课 一", false, {"lesson"}, outside + gbkLocal + "/课 一.html\r\n", "课 一.html"},
        {"bare", "裸.XZV", true, {bare, "bare page", "flower"},
         "错误：本地文件不存在, 本地文件：./etc/hostname 上传目录/r3/etc/!\r\n"
         "错误：无法读取本地目录, 本地文件：./etc/host* 上传目录/r3/etc/!\r\n" +
             outside + gbkLocal + "/别处/\r\n",
         "hostname"},
    };
    int n = 0;
    for (const auto& run : runs) {
        const std::string rdir = "/r" + std::to_string(n++);
        ASSERT_EQ(chdir(run.fromInside ? folder.c_str() : cwd.path().c_str()), 0);
        Upload(run.lfile, rdir.c_str());
        std::string log;
        EXPECT_TRUE(ReadFile((run.fromInside ? folder : cwd.path()) + "/UpLoad.log", log));
        EXPECT_EQ(log, run.log) << run.what;
        EXPECT_EQ(ServerContents(server.root() + rdir), run.arrives) << run.what;
        // A folder on the server only for what went.
        EXPECT_EQ(Exists(server.root() + rdir), !run.arrives.empty()) << run.what;
        EXPECT_FALSE(Exists(server.root() + rdir + "/etc")) << run.what;
        CString failed;
        int percent = 100;
        ASSERT_TRUE(session.GetFailedFile(failed, percent)) << run.what;
        EXPECT_EQ(failed, run.failed) << run.what;
    }
    ASSERT_EQ(chdir(cwd.path().c_str()), 0);
}

// A name in the log cannot forge a line; a material refused or missing makes no remote
// folder; a link to a folder inside the work, below the first level, is followed, and one
// back to a folder that holds it is refused with its line, and the upload is done.
TEST_F(UploadTest, LinkedFoldersInsideAndNamesThatCannotForgeLines)
{
    Connect();
    const std::string folder = local.path() + u8"/课 二";
    MakeDirs(folder + u8"/图片");
    MakeDirs(folder + u8"/素材/动画");
    MakeDirs(folder + u8"/秘密");
    WriteFile(folder + u8"/图片/花朵.png", "flower");
    WriteFile(folder + u8"/素材/动画/帧.gif", "frame");
    ASSERT_EQ(symlink(u8"../素材", (folder + u8"/图片/更多").c_str()), 0);
    ASSERT_EQ(symlink(u8"../..", (folder + u8"/素材/动画/回环").c_str()), 0);
    ASSERT_EQ(symlink("/etc/hosts", (folder + u8"/秘密/链接.png").c_str()), 0);
    WriteFile(local.path() + u8"/课 二.html", "folder page");
    const std::string gbkFolder = text::Utf8ToGbk(folder);

    Upload(gbkFolder, "/site");
    const std::string loop = "错误：链接循环，未上传! " + gbkFolder;
    EXPECT_EQ(Log(), loop + "/图片/更多/动画/回环\r\n" + "错误：文件不在作品目录! " + gbkFolder + "/秘密/链接.png\r\n" +
                         loop + "/素材/动画/回环\r\n");
    ExpectSame(u8"/site/图片/更多/动画/帧.gif", folder + u8"/素材/动画/帧.gif");
    ExpectSame(u8"/site/素材/动画/帧.gif", folder + u8"/素材/动画/帧.gif");
    EXPECT_FALSE(Exists(server.root() + u8"/site/秘密/链接.png"));
    CString failed;
    int percent = 0;
    // The link to the outside is the one file not sent.
    ASSERT_TRUE(session.GetFailedFile(failed, percent));
    EXPECT_EQ(failed, "链接.png");

    // Without it, the folder is sent whole: the loop is no file left behind.
    ASSERT_EQ(unlink((folder + u8"/秘密/链接.png").c_str()), 0);
    Upload(gbkFolder, "/site");
    EXPECT_FALSE(session.GetFailedFile(failed, percent));
    EXPECT_EQ(session.modes.back(), ftp::kProgressEnd);
    ASSERT_EQ(symlink("/etc/hosts", (folder + u8"/秘密/链接.png").c_str()), 0);

    WriteFile(folder + u8"/课件.XZV", WorkXml({"./缺/坏&#13;&#10;错误：伪造.png", "./秘密/链接.png", "./图片/更多/动画/帧.gif"}));
    WriteFile(folder + u8"/课件.html", "page");
    Upload(gbkFolder + "/课件.XZV", "/pub");
    EXPECT_EQ(Log(), "错误：本地文件不存在, 本地文件：" + gbkFolder +
                         "/./缺/坏\\r\\n错误：伪造.png 上传目录/pub/缺/!\r\n"
                         "错误：文件不在作品目录! " + gbkFolder + "/./秘密/链接.png\r\n");
    ExpectSame(u8"/pub/图片/更多/动画/帧.gif", folder + u8"/素材/动画/帧.gif");
    EXPECT_FALSE(Exists(server.root() + u8"/pub/缺"));
    EXPECT_FALSE(Exists(server.root() + u8"/pub/秘密"));
}

// Each remote folder is listed once a run, however many materials go into it.
TEST_F(UploadTest, EachRemoteFolderIsListedOnceARun)
{
    Connect();
    const std::string folder = local.path() + u8"/课 三";
    MakeDirs(folder + u8"/图片");
    MakeDirs(folder + u8"/声音");
    std::vector<std::string> materials;
    for (int i = 0; i < 12; ++i) {
        const std::string n = std::to_string(i);
        WriteFile(folder + u8"/图片/图" + n + ".png", "p" + n);
        WriteFile(folder + u8"/声音/音" + n + ".wav", "s" + n);
        WriteFile(folder + u8"/文" + n + ".txt", "t" + n);
        materials.push_back("./图片/图" + n + ".png");
        materials.push_back("声音\\音" + n + ".wav");
        materials.push_back("文" + n + ".txt");
        materials.push_back("./图片/图" + n + ".png");  // named twice, sent once
    }
    WriteFile(folder + u8"/课件.XZV", WorkXml(materials));
    WriteFile(folder + u8"/课件.html", "page");
    const size_t before = server.Commands().size();
    Upload(text::Utf8ToGbk(folder + u8"/课件.XZV"), "/pub");
    EXPECT_EQ(Log(), "");
    auto commands = server.Commands();
    auto count = [&](const std::string& command) {
        return std::count_if(commands.begin() + static_cast<long>(before), commands.end(),
                             [&](const std::string& l) { return l.find(" " + command) != std::string::npos; });
    };
    EXPECT_EQ(count("MLSD"), 3);
    EXPECT_EQ(count("STOR"), 12 * 3 + 2);
    EXPECT_EQ(ServerContents(server.root() + u8"/pub/图片").size(), 12u);
}

}  // namespace test_publisher_upload

namespace test_publisher_upload {

// The files the server holds below a folder, by their paths below it (UTF-8).
std::vector<std::string> ServerFiles(const std::string& folder)
{
    static std::vector<std::string>* found;
    static size_t skip;
    std::vector<std::string> files;
    found = &files;
    skip = folder.size();
    nftw(folder.c_str(), [](const char* path, const struct stat*, int type, struct FTW*) {
        if (type == FTW_F) found->push_back(std::string(path).substr(skip));
        return 0;
    }, 16, FTW_PHYS);
    std::sort(files.begin(), files.end());
    return files;
}

// Drive letters mapped for one test.
class DriveTable {
public:
    explicit DriveTable(const std::string& table) { setenv("ZV_DRIVES", table.c_str(), 1); }
    ~DriveTable() { unsetenv("ZV_DRIVES"); }
};

// One work, named every way a user can name it: by its full path, by a drive path, bare
// from its folder, by a relative folder, through a folder that is a link, and by a link to
// it from another folder or beside it. Each way sends the work's own files (its materials
// named by drive path, by absolute path and relative to it, its own library, the work and
// its page) and nothing of what lies beside a link outside the work's folder. A work named
// by a link keeps on the server the names the user gave, the work's, its page's and its own
// library's, and the log says where its bytes came from.
TEST_F(UploadTest, AWorkSendsItsOwnFilesHoweverItWasNamed)
{
    Connect();
    const std::string drive = local.path() + u8"/盘C";
    const std::string folder = drive + u8"/作品 甲";
    const std::string desk = local.path() + u8"/桌面";
    MakeDirs(folder + u8"/声音");
    MakeDirs(folder + u8"/图片");
    MakeDirs(desk + u8"/图片");
    MakeDirs(desk + u8"/声音");
    WriteFile(folder + u8"/声音/c.wav", "sound");
    WriteFile(folder + u8"/图片/花.png", "flower");
    WriteFile(folder + u8"/图片/叶.png", "leaf");
    WriteFile(folder + u8"/课件.html", "page");
    WriteFile(folder + u8"/_课件.zvb", "library");
    const std::string gbkFolder = text::Utf8ToGbk(folder);
    const std::string work = WorkXml(
        {"C:\\作品 甲\\声音\\c.wav", gbkFolder + "/图片/花.png", "图片\\叶.png", "OLEBase://*;Image\\a.gif"});
    WriteFile(folder + u8"/课件.XZV", work);
    // Beside the links: what a lookup beside them would send.
    WriteFile(desk + u8"/声音/c.wav", "desk sound");
    WriteFile(desk + u8"/图片/叶.png", "desk leaf");
    WriteFile(desk + u8"/课件.html", "desk page");
    WriteFile(desk + u8"/_课件.zvb", "desk library");
    ASSERT_EQ(symlink(u8"../盘C/作品 甲/课件.XZV", (desk + u8"/课件.XZV").c_str()), 0);
    ASSERT_EQ(symlink((folder + u8"/课件.XZV").c_str(), (desk + u8"/快捷.xzv").c_str()), 0);
    ASSERT_EQ(symlink(u8"盘C/作品 甲", (local.path() + u8"/链接夹").c_str()), 0);
    // An alias beside the work, with a page of its own.
    ASSERT_EQ(symlink(u8"课件.XZV", (folder + u8"/别名.XZV").c_str()), 0);
    WriteFile(folder + u8"/别名.html", "alias page");
    DriveTable drives("C=" + drive);
    const std::string gbkLocal = text::Utf8ToGbk(local.path());
    const std::string gbkDesk = text::Utf8ToGbk(desk);
    auto isLink = [&](const std::string& link) {
        return "说明：作品 " + link + " 是链接，内容取自 " + gbkFolder + "/课件.XZV\r\n";
    };
    struct {
        const char* what;
        std::string cwd;  // where the tool was started
        std::string lfile;
        const char* name;      // the work's title on the server (UTF-8)
        const char* ext;
        std::string page;      // the local file the page's bytes come from; empty: refused
        std::string log;
    } runs[] = {
        {"full path", cwd.path(), gbkFolder + "/课件.XZV", u8"课件", ".XZV", folder + u8"/课件.html", ""},
        {"drive path", cwd.path(), "C:\\作品 甲\\课件.XZV", u8"课件", ".XZV", folder + u8"/课件.html", ""},
        {"bare name", folder, "课件.XZV", u8"课件", ".XZV", folder + u8"/课件.html", ""},
        {"relative folder", drive, "作品 甲\\课件.XZV", u8"课件", ".XZV", folder + u8"/课件.html", ""},
        {"folder that is a link", cwd.path(), gbkLocal + "/链接夹/课件.XZV", u8"课件", ".XZV", folder + u8"/课件.html",
         ""},
        // Its page beside it lies outside the work's folder: refused and named.
        {"work that is a link", cwd.path(), gbkDesk + "/课件.XZV", u8"课件", ".XZV", "",
         isLink(gbkDesk + "/课件.XZV") + "错误：文件不在作品目录! " + gbkDesk + "/课件.html\r\n"},
        // No page beside it: the work's own page, under the link's name.
        {"link of another name", cwd.path(), gbkDesk + "/快捷.xzv", u8"快捷", ".xzv", folder + u8"/课件.html",
         isLink(gbkDesk + "/快捷.xzv") + "说明：网页 " + gbkDesk + "/快捷.html 的内容取自 " + gbkFolder +
             "/课件.html\r\n"},
        {"alias beside the work", cwd.path(), gbkFolder + "/别名.XZV", u8"别名", ".XZV", folder + u8"/别名.html",
         isLink(gbkFolder + "/别名.XZV")},
    };
    int n = 0;
    for (const auto& run : runs) {
        const std::string rdir = u8"/发布/" + std::to_string(n++);
        ASSERT_EQ(chdir(run.cwd.c_str()), 0);
        Upload(run.lfile, text::Utf8ToGbk(rdir).c_str());
        std::string log;
        EXPECT_TRUE(ReadFile(run.cwd + "/UpLoad.log", log)) << run.what;
        EXPECT_EQ(log, run.log) << run.what;
        ASSERT_EQ(unlink((run.cwd + "/UpLoad.log").c_str()), 0);
        const std::string name = run.name;
        std::vector<std::string> files = {"/_" + name + ".zvb", u8"/图片/叶.png", u8"/图片/花.png", u8"/声音/c.wav",
                                          "/" + name + run.ext};
        if (!run.page.empty()) files.push_back("/" + name + ".html");
        std::sort(files.begin(), files.end());
        EXPECT_EQ(ServerFiles(server.root() + rdir), files) << run.what;
        ExpectSame(rdir + u8"/声音/c.wav", folder + u8"/声音/c.wav");
        ExpectSame(rdir + u8"/图片/花.png", folder + u8"/图片/花.png");
        ExpectSame(rdir + u8"/图片/叶.png", folder + u8"/图片/叶.png");
        ExpectSame(rdir + "/_" + name + ".zvb", folder + u8"/_课件.zvb");
        // The work's and the page's bytes come from inside the work's folder.
        ExpectSame(rdir + "/" + name + run.ext, folder + u8"/课件.XZV");
        if (!run.page.empty()) ExpectSame(rdir + "/" + name + ".html", run.page);
        CString failed;
        int percent = 0;
        EXPECT_EQ(session.GetFailedFile(failed, percent) != FALSE, run.page.empty()) << run.what;
        if (run.page.empty()) {
            EXPECT_EQ(failed, "课件.html") << run.what;
        }
        CString real;
        EXPECT_EQ(session.GetLinkedWork(real) != FALSE, !run.log.empty()) << run.what;
        EXPECT_EQ(session.modes.back(), ftp::kProgressEnd) << run.what;
    }
    ASSERT_EQ(chdir(cwd.path().c_str()), 0);
}

// A folder sent whole goes with its page beside it: the page itself, or a link that leads
// to a file inside the folder; a link to anything else (a file of the user's beside the
// folder, a file of the system) is refused, logged and named as the file not sent.
TEST_F(UploadTest, AFoldersPageIsItselfOrALinkIntoTheFolder)
{
    Connect();
    const std::string downloads = local.path() + u8"/下载";
    const std::string folder = downloads + u8"/课 一";
    MakeDirs(folder);
    WriteFile(folder + u8"/内容.txt", "lesson");
    WriteFile(folder + u8"/首页.html", "index");
    WriteFile(downloads + u8"/私人.txt", "private");
    const std::string page = downloads + u8"/课 一.html";
    const std::string gbkFolder = text::Utf8ToGbk(folder);
    const std::string refused = "错误：文件不在作品目录! " + text::Utf8ToGbk(page) + "\r\n";
    struct {
        const char* what;
        std::string target;  // what the page links to; empty: the page is a file of its own
        std::vector<std::string> arrives;
        bool sent;
    } runs[] = {
        {"a file of the user's beside the folder", u8"私人.txt", {"index", "lesson"}, false},
        {"the same by its full path", downloads + u8"/私人.txt", {"index", "lesson"}, false},
        {"a file of the system", "/etc/hosts", {"index", "lesson"}, false},
        {"a file inside the folder", u8"课 一/首页.html", {"index", "index", "lesson"}, true},
        {"the same by its full path", folder + u8"/首页.html", {"index", "index", "lesson"}, true},
        {"a page of its own", "", {"index", "lesson", "own page"}, true},
    };
    int n = 0;
    for (const auto& run : runs) {
        unlink(page.c_str());
        if (run.target.empty())
            WriteFile(page, "own page");
        else
            ASSERT_EQ(symlink(run.target.c_str(), page.c_str()), 0);
        const std::string rdir = "/site" + std::to_string(n++);
        Upload(gbkFolder, rdir.c_str());
        EXPECT_EQ(Log(), run.sent ? std::string() : refused) << run.what;
        EXPECT_EQ(ServerContents(server.root() + rdir), run.arrives) << run.what;
        EXPECT_EQ(Exists(server.root() + rdir + u8"/课 一.html"), run.sent) << run.what;
        CString failed;
        int percent = 0;
        EXPECT_EQ(session.GetFailedFile(failed, percent) != FALSE, !run.sent) << run.what;
        if (!run.sent) {
            EXPECT_EQ(failed, "课 一.html") << run.what;
        }
    }
}

// A local folder none of whose files go makes no folder on the server; an empty one is
// still made. Links that lead to one another without end say so in the log.
TEST_F(UploadTest, OnlyFoldersWithSomethingToSendAreMade)
{
    Connect();
    const std::string folder = local.path() + u8"/课 二";
    MakeDirs(folder + u8"/图片");
    MakeDirs(folder + u8"/秘密");
    MakeDirs(folder + u8"/深/更深");
    MakeDirs(folder + u8"/空");
    MakeDirs(folder + u8"/环");
    WriteFile(folder + u8"/图片/花.png", "flower");
    WriteFile(local.path() + u8"/私人.txt", "private");
    ASSERT_EQ(symlink("/etc/hosts", (folder + u8"/秘密/链接.png").c_str()), 0);
    ASSERT_EQ(symlink((local.path() + u8"/私人.txt").c_str(), (folder + u8"/深/更深/外.png").c_str()), 0);
    ASSERT_EQ(symlink(u8"乙", (folder + u8"/环/甲").c_str()), 0);
    ASSERT_EQ(symlink(u8"甲", (folder + u8"/环/乙").c_str()), 0);
    WriteFile(local.path() + u8"/课 二.html", "page");
    const std::string gbkFolder = text::Utf8ToGbk(folder);
    Upload(gbkFolder, "/site");
    const std::string outside = "错误：文件不在作品目录! " + gbkFolder;
    const std::string loop = "错误：链接循环，未上传! " + gbkFolder;
    EXPECT_EQ(Log(), outside + "/深/更深/外.png\r\n" + loop + "/环/乙\r\n" + loop + "/环/甲\r\n" + outside +
                         "/秘密/链接.png\r\n");
    ExpectSame(u8"/site/图片/花.png", folder + u8"/图片/花.png");
    ExpectSame(u8"/site/课 二.html", local.path() + u8"/课 二.html");
    EXPECT_TRUE(Exists(server.root() + u8"/site/空"));
    for (const char* none : {u8"/site/秘密", u8"/site/深", u8"/site/环"})
        EXPECT_FALSE(Exists(server.root() + none)) << none;

    // A folder whose files all stay, without a page: nothing on the server at all.
    const std::string closed = local.path() + u8"/封闭";
    MakeDirs(closed + u8"/里面");
    ASSERT_EQ(symlink("/etc/hosts", (closed + u8"/里面/链接.txt").c_str()), 0);
    Upload(text::Utf8ToGbk(closed), "/closed");
    EXPECT_FALSE(Exists(server.root() + "/closed"));

    // A material that is such a link is named as the file not sent.
    WriteFile(folder + u8"/课件.XZV", WorkXml({"./环/甲", "./图片/花.png"}));
    WriteFile(folder + u8"/课件.html", "work page");
    Upload(gbkFolder + "/课件.XZV", "/pub");
    EXPECT_EQ(Log(), loop + "/./环/甲\r\n");
    EXPECT_FALSE(Exists(server.root() + u8"/pub/环"));
    ExpectSame(u8"/pub/图片/花.png", folder + u8"/图片/花.png");
    CString failed;
    int percent = 0;
    ASSERT_TRUE(session.GetFailedFile(failed, percent));
    EXPECT_EQ(failed, "甲");
}

TEST_F(UploadTest, AFolderWhoseFirstEntriesStayStillSendsTheRest)
{
    Connect();
    // In name order a link outside the folder and a link loop come before the one file that
    // goes; the folder has no page.
    const std::string folder = local.path() + u8"/后来";
    MakeDirs(folder);
    WriteFile(local.path() + u8"/私人.txt", "private");
    ASSERT_EQ(symlink((local.path() + u8"/私人.txt").c_str(), (folder + u8"/一外.png").c_str()), 0);
    ASSERT_EQ(symlink(u8"三环", (folder + u8"/二环").c_str()), 0);
    ASSERT_EQ(symlink(u8"二环", (folder + u8"/三环").c_str()), 0);
    WriteFile(folder + u8"/五.png", "five");
    const std::string gbkFolder = text::Utf8ToGbk(folder);
    Upload(gbkFolder, "/后");
    const std::string loop = "错误：链接循环，未上传! " + gbkFolder;
    const std::string refused =
        "错误：文件不在作品目录! " + gbkFolder + "/一外.png\r\n" + loop + "/三环\r\n" + loop + "/二环\r\n";
    EXPECT_EQ(Log().substr(0, refused.size()), refused);
    ExpectSame(u8"/后/五.png", folder + u8"/五.png");
    EXPECT_FALSE(Exists(server.root() + u8"/后/一外.png"));
}

}  // namespace test_publisher_upload
