// Opening and closing the control connection: login, dialling, refused logins, host checks.
#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "platform/ftp/directory.h"
#include "tests/platform/ftp/ftp_fixture.h"

namespace test_platform_ftp_connection {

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

}  // namespace test_platform_ftp_connection
