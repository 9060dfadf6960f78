// Opening and closing the control connection: login, dialling, refused logins, host checks.
#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include <gmock/gmock.h>

#include "platform/ftp/directory.h"
#include "platform/ftp/put.h"
#include "platform/ftp/walk.h"
#include "platform/text/codepage.h"
#include "tests/platform/ftp/ftp_fixture.h"

namespace test_platform_ftp_connection {

using testftp::ReadFile;
using testftp::WriteFile;

bool HasCommand(const std::vector<std::string>& log, const std::string& text)
{
    return std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

// A loopback port on which nothing listens.
int ClosedPort()
{
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    int port = ntohs(a.sin_port);
    close(s);
    return port;
}

TEST(FtpLibrary, DefaultsOfTheConnectionRecord)
{
    ftp::LibraryInfo lib;
    ftp::ConnectionInfo conn;
    EXPECT_EQ(ftp::InitConnection(lib, conn, 32768), ftp::kErrBadParameter);  // library not set up
    ASSERT_EQ(ftp::InitLibrary(lib), ftp::kNoErr);
    EXPECT_EQ(lib.defaultPort, 21u);
    ASSERT_EQ(ftp::InitConnection(lib, conn, 32768), ftp::kNoErr);
    EXPECT_EQ(conn.user, "anonymous");
    EXPECT_EQ(conn.port, 21u);
    EXPECT_EQ(conn.maxDials, 3);
    EXPECT_EQ(conn.redialDelayMs, 20000);
    EXPECT_EQ(conn.xferTimeout, 600);
    EXPECT_EQ(conn.connTimeout, 30);
    EXPECT_EQ(conn.ctrlTimeout, 135);
    EXPECT_EQ(conn.abortTimeout, 10);
    EXPECT_EQ(conn.proxyType, 0);
    EXPECT_EQ(conn.dataPortMode, ftp::kPassiveThenActive);
    EXPECT_EQ(conn.bufSize, 32768u);
    EXPECT_EQ(conn.connected, 0);
    EXPECT_EQ(conn.expectedSize.load(), -1);
}

TEST(FtpErrors, Texts)
{
    EXPECT_STREQ(ftp::ErrorText(-1), "miscellaneous error");
    EXPECT_STREQ(ftp::ErrorText(0), "no error");
    EXPECT_STREQ(ftp::ErrorText(-169), "data transfer aborted by local user");
    EXPECT_STREQ(ftp::ErrorText(-196), "unrecognized error number");
    EXPECT_STREQ(ftp::ErrorText(-99), "unrecognized error number");
    EXPECT_STREQ(ftp::ErrorText(5), "unrecognized error number");
    for (int code = -195; code <= -100; ++code) EXPECT_STRNE(ftp::ErrorText(code), "unrecognized error number");
    EXPECT_TRUE(ftp::PutSucceeded(0));
    EXPECT_TRUE(ftp::PutSucceeded(-176));
    EXPECT_TRUE(ftp::PutSucceeded(-177));
    EXPECT_TRUE(ftp::PutSucceeded(-178));
    EXPECT_FALSE(ftp::PutSucceeded(-169));
}

TEST_F(FtpClientTest, OpenLogsInAndCloseSaysGoodbye)
{
    OpenServer();
    EXPECT_EQ(conn.connected, 1);
    EXPECT_EQ(ftp::CurrentDir(conn), "/");
    EXPECT_FALSE(ftp::LoginChanged(conn));
    EXPECT_EQ(ftp::CloseHost(conn), ftp::kNoErr);
    EXPECT_EQ(conn.connected, 0);
    auto log = server.Commands();
    EXPECT_TRUE(HasCommand(log, "USER test"));
    EXPECT_TRUE(HasCommand(log, "PASS ****"));
    EXPECT_TRUE(HasCommand(log, "QUIT"));
}

TEST_F(FtpClientTest, RefusedLoginIsNotDialledAgain)
{
    StartServer();
    conn.pass = "wrong";
    conn.redialDelayMs = 2000;  // a redial would show in the time taken
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(ftp::OpenHost(conn), ftp::kErrLoginRefused);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(1500));
    EXPECT_EQ(conn.connected, 0);
    EXPECT_EQ(ftp::CloseHost(conn), ftp::kNoErr);
    EXPECT_STREQ(ftp::ErrorText(ftp::kErrLoginRefused), "the remote host refused the login");
}

TEST_F(FtpClientTest, NoServerOnThePortIsDialledMaxDialsTimes)
{
    ftp::InitLibrary(lib);
    ftp::InitConnection(lib, conn, 32768);
    conn.host = "127.0.0.1";
    conn.port = static_cast<unsigned>(ClosedPort());
    conn.maxDials = 3;
    conn.redialDelayMs = 150;
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(ftp::OpenHost(conn), ftp::kErrConnectFailed);
    auto elapsed = std::chrono::steady_clock::now() - t0;
    EXPECT_GE(elapsed, std::chrono::milliseconds(300));  // two waits between three dials
    EXPECT_LT(elapsed, std::chrono::milliseconds(3000));
    EXPECT_EQ(conn.connected, 0);
}

TEST_F(FtpClientTest, HostAndProxyChecks)
{
    ftp::InitLibrary(lib);
    ftp::InitConnection(lib, conn, 32768);
    struct {
        const char* host;
        int expected;
    } cases[] = {
        {"", ftp::kErrBadHostName},
        {"user@evil", ftp::kErrBadHostName},
        {"a/b", ftp::kErrBadHostName},
        {"a b", ftp::kErrBadHostName},
        {"host\r\nQUIT", ftp::kErrBadHostName},
        {"no-such-host.invalid", ftp::kErrHostUnknown},
    };
    conn.maxDials = 1;
    for (const auto& c : cases) {
        conn.host = c.host;
        EXPECT_EQ(ftp::OpenHost(conn), c.expected) << c.host;
        ftp::CloseHost(conn);
    }
    conn.host = "127.0.0.1";
    conn.port = 70000;
    EXPECT_EQ(ftp::OpenHost(conn), ftp::kErrBadParameter);
    conn.port = 21;
    conn.proxyType = 2;
    EXPECT_EQ(ftp::OpenHost(conn), ftp::kErrProxyUnsupported);
}

TEST_F(FtpClientTest, LoginChangedNoticesEveryLoginField)
{
    OpenServer();
    conn.host = "127.0.0.2";
    EXPECT_TRUE(ftp::LoginChanged(conn));
    conn.host = "127.0.0.1";
    conn.user = "other";
    EXPECT_TRUE(ftp::LoginChanged(conn));
    conn.user = "test";
    conn.pass = "other";
    EXPECT_TRUE(ftp::LoginChanged(conn));
    conn.pass = "secret";
    conn.port = conn.port + 1;
    EXPECT_TRUE(ftp::LoginChanged(conn));
    conn.port = conn.port - 1;
    EXPECT_FALSE(ftp::LoginChanged(conn));
}

TEST_F(FtpClientTest, OperationsNeedAnOpenConnection)
{
    StartServer();
    EXPECT_EQ(ftp::ChangeDirOrCreate(conn, "/x", true), ftp::kErrNotConnected);
}

size_t Logins(const std::vector<std::string>& log)
{
    return static_cast<size_t>(
        std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.find("USER test") != std::string::npos; }));
}

int WalkNothing(const ftp::WalkInfo*) { return 0; }

// The server ends an idle session (421 after its idle time-out): the next operation, of any
// kind, logs in again and does its work, never on the closed session.
TEST_F(FtpClientTest, ASessionTheServerClosedIsNeverUsedAgain)
{
    OpenServer();
    testftp::TempDir local;
    WriteFile(local.path() + u8"/花朵.png", "flower");
    const std::string file = text::Utf8ToGbk(local.path() + u8"/花朵.png");
    struct {
        const char* what;
        std::function<int()> run;
    } steps[] = {
        {"change directory", [&] { return ftp::ChangeDirOrCreate(conn, "/发布/图片", true); }},
        {"walk", [&] {
             ftp::WalkInfo info;
             ftp::InitWalk(info);
             return ftp::WalkRemote(conn, info, "/发布", WalkNothing);
         }},
        {"put", [&] { return ftp::PutFiles(conn, file.c_str(), "/发布/图片", ftp::PutOptions()); }},
    };
    size_t expired = 0;
    for (auto& step : steps) {
        ASSERT_EQ(server.ExpireIdleSessions(), 1) << step.what;
        ++expired;
        EXPECT_EQ(step.run(), ftp::kNoErr) << step.what;
        EXPECT_EQ(Logins(server.Commands()), 1 + expired) << step.what;
    }
    std::string bytes;
    EXPECT_TRUE(ReadFile(Remote(u8"/发布/图片/花朵.png"), bytes));
    EXPECT_EQ(bytes, "flower");
}

// Connections reset while they log in again are dialled again, up to the record's dials;
// when every dial is reset the operation fails (it does not hang), and the next one works.
TEST_F(FtpClientTest, AResetWhileLoggingInAgainIsDialledAgain)
{
    OpenServer();
    conn.maxDials = 3;
    ASSERT_EQ(server.ExpireIdleSessions(), 1);
    ASSERT_TRUE(server.ResetNextConnections(2));
    EXPECT_EQ(ftp::ChangeDirOrCreate(conn, "/一", true), ftp::kNoErr);
    EXPECT_EQ(Logins(server.Commands()), 2u);

    ASSERT_EQ(server.ExpireIdleSessions(), 1);
    ASSERT_TRUE(server.ResetNextConnections(3));
    // A reset that meets the connection before its greeting is a refused connect.
    EXPECT_THAT(ftp::ChangeDirOrCreate(conn, "/二", true),
                testing::AnyOf(ftp::kErrConnectionClosed, ftp::kErrConnectFailed));
    EXPECT_EQ(ftp::ChangeDirOrCreate(conn, "/二", true), ftp::kNoErr);
    EXPECT_EQ(Logins(server.Commands()), 3u);
}

// Sets the cancel flag again and again, as the dialog's Close does while it waits.
class KeepCancelling {
public:
    explicit KeepCancelling(ftp::ConnectionInfo& conn)
        : thread_([this, &conn] {
              while (!done_) {
                  conn.cancelRequested = 1;
                  std::this_thread::sleep_for(std::chrono::milliseconds(20));
              }
          })
    {
    }
    ~KeepCancelling()
    {
        done_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> done_{false};
    std::thread thread_;
};

// Stop ends every step that waits: on a server that no longer answers, and between dials;
// long before any time-out or redial delay would.
TEST_F(FtpClientTest, StopEndsEveryStepThatWaits)
{
    OpenServer();
    conn.ctrlTimeout = 120;
    conn.xferTimeout = 120;
    conn.redialDelayMs = 120000;
    testftp::TempDir local;
    WriteFile(local.path() + "/big.bin", std::string(8 << 20, 'b'));
    const std::string file = local.path() + "/big.bin";
    struct {
        const char* what;
        std::function<void()> before;
        std::function<int()> run;
    } steps[] = {
        {"change directory, no answer", [&] { server.Freeze(); },
         [&] { return ftp::ChangeDirOrCreate(conn, "/冻结", true); }},
        {"put, no answer", [&] { server.Freeze(); },
         [&] { return ftp::PutFiles(conn, file.c_str(), "/", ftp::PutOptions()); }},
        {"walk, between dials", [&] { server.Halt(); },
         [&] {
             ftp::WalkInfo info;
             ftp::InitWalk(info);
             return ftp::WalkRemote(conn, info, "/", WalkNothing);
         }},
    };
    for (auto& step : steps) {
        step.before();
        auto t0 = std::chrono::steady_clock::now();
        int code;
        {
            KeepCancelling stop(conn);
            code = step.run();
        }
        EXPECT_EQ(code, ftp::kErrAborted) << step.what;
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10)) << step.what;
        server.Thaw();
    }
    // Back again, the server takes the next step.
    ASSERT_TRUE(server.Restart());
    EXPECT_EQ(ftp::ChangeDirOrCreate(conn, "/回来", true), ftp::kNoErr);
}

}  // namespace test_platform_ftp_connection
