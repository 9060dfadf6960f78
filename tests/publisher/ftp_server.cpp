#include "tests/publisher/ftp_server.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <ftw.h>
#include <poll.h>

extern char** environ;

namespace testftp {

FtpServer::~FtpServer() { Stop(); }

bool FtpServer::Start(const ServerOptions& o)
{
    Stop();
    char tmpl[] = "/tmp/zv-ftpd-XXXXXX";
    if (!mkdtemp(tmpl)) {
        error_ = "mkdtemp failed";
        return false;
    }
    dir_ = tmpl;
    root_ = dir_ + "/root";
    mkdir(root_.c_str(), 0755);
    log_ = dir_ + "/commands.log";
    options_ = o;
    return Spawn(0);
}

bool FtpServer::Spawn(int port)
{
    const ServerOptions& o = options_;
    std::vector<std::string> args = {"/usr/bin/python3", ZV_FTPD_SCRIPT, root_,        "--host",
                                     o.host,             "--port",       std::to_string(port),
                                     "--user",           o.user,         "--password", o.password,
                                     "--perm",           o.perm,
                                     "--idle-timeout",   std::to_string(o.idleTimeout)};
    if (o.logCommands) {
        args.push_back("--log");
        args.push_back(log_);
    }
    if (o.noPassive) args.push_back("--no-passive");
    if (o.noActive) args.push_back("--no-active");
    if (o.noMlsd) args.push_back("--no-mlsd");
    if (o.http) args.push_back("--http");
    if (!o.dropName.empty()) {
        args.push_back("--drop-name");
        args.push_back(o.dropName);
        args.push_back("--drop-after");
        args.push_back(std::to_string(o.dropAfter));
    }
    if (o.diskSpace >= 0) {
        args.push_back("--disk-space");
        args.push_back(std::to_string(o.diskSpace));
    }
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);

    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
        error_ = "pipe failed";
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    stdinFd_ = in[1];
    if (rc != 0) {
        pid_ = -1;
        close(out[0]);
        error_ = std::string("cannot start /usr/bin/python3: ") + strerror(rc);
        return false;
    }
    // Wait (bounded) for "PORT <n>", and "HTTP <n>" when asked for.
    std::string line;
    struct pollfd p = {out[0], POLLIN, 0};
    const size_t lines = o.http ? 2 : 1;
    while (static_cast<size_t>(std::count(line.begin(), line.end(), '\n')) < lines) {
        if (poll(&p, 1, 15000) <= 0) break;
        char buf[256];
        ssize_t n = read(out[0], buf, sizeof buf);
        if (n <= 0) break;
        line.append(buf, static_cast<size_t>(n));
    }
    stdoutFd_ = out[0];
    // What came after the start lines belongs to the first order's answer.
    size_t end = 0;
    for (size_t k = 0; k < lines && end != std::string::npos; ++k) {
        end = line.find('\n', end);
        if (end != std::string::npos) ++end;
    }
    pending_ = end == std::string::npos ? std::string() : line.substr(end);
    if (line.compare(0, 5, "PORT ") != 0) {
        error_ = "the FTP server did not start (is python3-pyftpdlib installed?)";
        Stop();
        return false;
    }
    port_ = std::atoi(line.c_str() + 5);
    size_t http = line.find("\nHTTP ");
    httpPort_ = http == std::string::npos ? 0 : std::atoi(line.c_str() + http + 6);
    return port_ > 0 && (!o.http || httpPort_ > 0);
}

std::string FtpServer::Order(const std::string& order)
{
    if (stdinFd_ < 0 || stdoutFd_ < 0) return std::string();
    std::string text = order + "\n";
    if (write(stdinFd_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return std::string();
    // The server answers within its loop's next turns; the bound only guards a dead server.
    struct pollfd p = {stdoutFd_, POLLIN, 0};
    while (pending_.find('\n') == std::string::npos) {
        if (poll(&p, 1, 15000) <= 0) return std::string();
        char buf[256];
        ssize_t n = read(stdoutFd_, buf, sizeof buf);
        if (n <= 0) return std::string();
        pending_.append(buf, static_cast<size_t>(n));
    }
    size_t nl = pending_.find('\n');
    std::string answer = pending_.substr(0, nl);
    pending_.erase(0, nl + 1);
    return answer;
}

int FtpServer::ExpireIdleSessions()
{
    std::string answer = Order("expire");
    if (answer.compare(0, 8, "EXPIRED ") != 0) return -1;
    return std::atoi(answer.c_str() + 8);
}

bool FtpServer::ResetNextConnections(int n)
{
    return Order("reset " + std::to_string(n)) == "RESET " + std::to_string(n);
}

void FtpServer::Freeze()
{
    if (pid_ > 0) kill(pid_, SIGSTOP);
}

void FtpServer::Thaw()
{
    if (pid_ > 0) kill(pid_, SIGCONT);
}

void FtpServer::Halt()
{
    Thaw();
    if (stdinFd_ >= 0) {
        close(stdinFd_);
        stdinFd_ = -1;
    }
    if (stdoutFd_ >= 0) {
        close(stdoutFd_);
        stdoutFd_ = -1;
    }
    pending_.clear();
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }
}

bool FtpServer::Restart()
{
    Halt();
    return !dir_.empty() && port_ > 0 && Spawn(port_);
}

void FtpServer::Stop()
{
    Halt();
    if (!dir_.empty()) {
        RemoveTree(dir_);
        dir_.clear();
    }
}

std::vector<std::string> FtpServer::Commands() const
{
    std::vector<std::string> out;
    std::ifstream f(log_);
    std::string line;
    while (std::getline(f, line)) out.push_back(line);
    return out;
}

TempDir::TempDir()
{
    char tmpl[] = "/tmp/zv-test-XXXXXX";
    if (mkdtemp(tmpl)) path_ = tmpl;
}

TempDir::~TempDir()
{
    if (!path_.empty()) RemoveTree(path_);
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool ReadFile(const std::string& path, std::string& bytes)
{
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    std::ostringstream s;
    s << f.rdbuf();
    bytes = s.str();
    return true;
}

void MakeDirs(const std::string& path)
{
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') mkdir(path.substr(0, i).c_str(), 0755);
    }
}

namespace {
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }
}  // namespace

void RemoveTree(const std::string& path)
{
    // Folders a test made unreadable must be searchable again before they can go.
    nftw(path.c_str(), [](const char* p, const struct stat* st, int type, struct FTW*) {
        if (type == FTW_D || type == FTW_DNR) chmod(p, 0755);
        (void)st;
        return 0;
    }, 16, FTW_PHYS);
    nftw(path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

bool Exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

std::string PercentDecoded(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

}  // namespace testftp
