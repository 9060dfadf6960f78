// The sample work published to a local FTP server and played from the server's web address,
// as a reader of the published work plays it: its materials come from the server.
#include <gtest/gtest.h>
#include <limits.h>
#include <unistd.h>

#include <QImage>
#include <QString>
#include <algorithm>
#include <cstdio>

#include "platform/ftp/credentials.h"
#include "platform/ftp/errors.h"
#include "platform/text/codepage.h"
#include "publisher/PubrelaySession.h"
#include "publisher/UploadThread.h"
#include "tests/apps/zvxhost/host_fixture.h"
#include "tests/publisher/ftp_server.h"

namespace test_publisher_sample {

using testftp::PercentDecoded;

class NoKeyring : public ftp::PasswordStore {
public:
    bool Store(const CString&, unsigned, const CString&, const CString&) override { return false; }
    bool Lookup(const CString&, unsigned, const CString&, CString&) override { return false; }
};

bool Near(QRgb got, QRgb want, int tolerance)
{
    return std::abs(qRed(got) - qRed(want)) <= tolerance && std::abs(qGreen(got) - qGreen(want)) <= tolerance &&
           std::abs(qBlue(got) - qBlue(want)) <= tolerance;
}

class SampleTest : public hosttest::HostTest {
protected:
    static void SetUpTestSuite() { ftp::Startup(); }

    void SetUp() override
    {
        hosttest::HostTest::SetUp();
        if (HasFatalFailure()) return;
        ftp::SetPasswordStore(&keyring);
        // UpLoad.log goes to the current directory.
        char buf[PATH_MAX];
        ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
        oldCwd = buf;
        ASSERT_EQ(chdir(dir_.c_str()), 0);
    }

    void TearDown() override
    {
        ftp::CloseHost(session.m_conn);
        if (chdir(oldCwd.c_str()) != 0) ADD_FAILURE() << "cannot go back to " << oldCwd;
        ftp::SetPasswordStore(nullptr);
        hosttest::HostTest::TearDown();
    }

    NoKeyring keyring;
    std::string oldCwd;
    testftp::FtpServer server;
    CPubrelaySession session;
};

TEST_F(SampleTest, PublishedSamplePlaysFromTheServer)
{
    const std::string sample = bin_ + u8"/samples/示例作品/演示.xzv";
    ASSERT_EQ(access(sample.c_str(), R_OK), 0) << sample;
    testftp::ServerOptions options;
    options.http = true;
    ASSERT_TRUE(server.Start(options)) << server.error();
    ftp::InitLibrary(session.m_lib);
    ftp::InitConnection(session.m_lib, session.m_conn, 32768);
    session.m_conn.host = "127.0.0.1";
    session.m_conn.port = static_cast<unsigned>(server.port());
    session.m_conn.user = options.user.c_str();
    session.m_conn.pass = options.password.c_str();
    ASSERT_EQ(session.OpenConnection(), ftp::kNoErr);

    g_uploadParam.dialog = &session;
    g_uploadParam.localPath = text::Utf8ToGbk(sample).c_str();
    g_uploadParam.remoteDir = "/课件/示例";
    EXPECT_EQ(UploadThreadProc(&g_uploadParam), 0u);
    // The work and its library are on the server, beside each other.
    EXPECT_TRUE(testftp::Exists(server.root() + u8"/课件/示例/演示.xzv"));
    EXPECT_TRUE(testftp::Exists(server.root() + u8"/课件/示例/演示素材.zvb"));

    const std::string out = dir_ + "/frames";
    const std::string address =
        "http://127.0.0.1:" + std::to_string(server.httpPort()) + u8"/课件/示例/演示.xzv";
    hosttest::HostRun run = Host("--headless --frames 60 --out '" + out + "' '" + address + "'", "play");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    QImage last;
    for (int i = 1;; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%04d.png", i);
        if (access((out + name).c_str(), F_OK) != 0) break;
        last = QImage(QString::fromStdString(out + name));
    }
    ASSERT_FALSE(last.isNull()) << run.out;
    // The cover page's picture, from the library on the server: its sun in the middle.
    EXPECT_TRUE(Near(last.pixel(490, 250), 0xFFF3B0, 6)) << std::hex << last.pixel(490, 250);

    // The player asked the server for the work and for its library.
    std::vector<std::string> asked;
    std::string shown;
    for (const std::string& line : server.Commands()) {
        if (line.rfind("HTTP GET ", 0) != 0) continue;
        asked.push_back(PercentDecoded(line.substr(9)));
        shown += " " + line.substr(9);
    }
    const auto wasAsked = [&](const char* path) { return std::find(asked.begin(), asked.end(), path) != asked.end(); };
    EXPECT_TRUE(wasAsked(u8"/课件/示例/演示.xzv")) << shown;
    EXPECT_TRUE(wasAsked(u8"/课件/示例/演示素材.zvb")) << shown;
}

}  // namespace test_publisher_sample
