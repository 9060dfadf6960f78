// A connection record opened on a local test server, shared by the FTP client's tests.
#pragma once

#include <gtest/gtest.h>

#include "platform/ftp/connection.h"
#include "platform/ftp/errors.h"
#include "platform/ftp/library.h"
#include "tests/publisher/ftp_server.h"

class FtpClientTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ftp::Startup(); }

    // Starts a server with the options and sets up (does not open) a connection to it, with
    // dialling and time-outs short enough for tests.
    void StartServer(const testftp::ServerOptions& options = testftp::ServerOptions())
    {
        ASSERT_TRUE(server.Start(options)) << server.error();
        ftp::InitLibrary(lib);
        ASSERT_EQ(ftp::InitConnection(lib, conn, 32768), ftp::kNoErr);
        conn.host = options.host.c_str();
        conn.port = static_cast<unsigned>(server.port());
        conn.user = options.user.c_str();
        conn.pass = options.password.c_str();
        conn.redialDelayMs = 10;
        conn.connTimeout = 5;
        conn.ctrlTimeout = 10;
        conn.xferTimeout = 10;
    }

    void OpenServer(const testftp::ServerOptions& options = testftp::ServerOptions())
    {
        StartServer(options);
        ASSERT_EQ(ftp::OpenHost(conn), ftp::kNoErr);
    }

    void TearDown() override
    {
        ftp::CloseHost(conn);
        server.Stop();
    }

    std::string Remote(const std::string& rel) const { return server.root() + rel; }

    testftp::FtpServer server;
    ftp::LibraryInfo lib;
    ftp::ConnectionInfo conn;
};
