// A local FTP server for tests and benchmarks: Debian's pyftpdlib run by /usr/bin/python3
// on a loopback address and a free port, serving a fresh temporary folder.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace testftp {

struct ServerOptions {
    std::string host = "127.0.0.1";
    std::string user = "test";
    std::string password = "secret";
    std::string perm = "elradfmwMT";
    bool noPassive = false;
    bool noActive = false;
    bool noMlsd = false;
    std::string dropName;  // the connection closes while this file is stored
    long dropAfter = 65536;
    long diskSpace = -1;  // bytes the disk still takes; stores beyond it answer 451 (-1: no limit)
    bool logCommands = true;
    bool http = false;  // the folder is served over HTTP too; its requests join the commands
    int idleTimeout = 120;  // seconds an idle session lives before the server closes it with 421
};

class FtpServer {
public:
    FtpServer() = default;
    ~FtpServer();
    FtpServer(const FtpServer&) = delete;
    FtpServer& operator=(const FtpServer&) = delete;

    // Starts the server; false (with a reason in error()) when it cannot run here.
    bool Start(const ServerOptions& options = ServerOptions());
    void Stop();
    // Ends the server as one that went away, keeping its folder and port for Restart.
    void Halt();
    // Starts the halted server again on the same port over the same folder.
    bool Restart();
    // Every idle session times out now, as after the idle time-out: the server answers
    // "421 Control connection timed out." and closes it. Returns the number of sessions
    // closed, -1 when the server did not answer.
    int ExpireIdleSessions();
    // The next n connections are reset as soon as the server accepts them. False when the
    // server did not answer.
    bool ResetNextConnections(int n);
    // Stops the server's process where it is (connections stay open, nothing answers), and
    // lets it go on.
    void Freeze();
    void Thaw();

    int port() const { return port_; }
    // The HTTP port when the options asked for one, else 0.
    int httpPort() const { return httpPort_; }
    const std::string& root() const { return root_; }
    const std::string& error() const { return error_; }
    // The commands the server received so far ("<address> <command line>", and
    // "HTTP <method> <path>" for the requests of its HTTP side).
    std::vector<std::string> Commands() const;

private:
    bool Spawn(int port);
    // Sends one order line and returns the server's answer line ("" when none came).
    std::string Order(const std::string& line);

    ServerOptions options_;
    pid_t pid_ = -1;
    int stdinFd_ = -1;
    int stdoutFd_ = -1;
    std::string pending_;  // what the server printed after the lines read so far
    int port_ = 0;
    int httpPort_ = 0;
    std::string dir_;
    std::string root_;
    std::string log_;
    std::string error_;
};

// A fresh temporary folder, removed with everything in it by the destructor.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Small file helpers.
void WriteFile(const std::string& path, const std::string& bytes);
bool ReadFile(const std::string& path, std::string& bytes);
void MakeDirs(const std::string& path);
void RemoveTree(const std::string& path);
bool Exists(const std::string& path);
// The %XX escapes of a URL's path as bytes.
std::string PercentDecoded(const std::string& s);

}  // namespace testftp
