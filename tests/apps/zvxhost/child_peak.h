// The peak memory of a child process alone. wait4's ru_maxrss is no measure of it for a
// forked child: the kernel keeps the peak of the memory the child had before its exec, which
// was its parent's, so a child of a large parent reads at least the parent's size. The
// child is traced instead, stopped as it exits, and its own peak (VmHWM) read then.
//
//   pid_t pid = fork();
//   if (pid == 0) { zvtest::TraceMe(); execl(...); }
//   zvtest::TracedChild child(pid);
//   while (!child.Wait(false)) { ... }   // or child.Wait(true)
#pragma once

#include <signal.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace zvtest {

// In the child, before its exec: the parent traces it from its exec on. Its leak checker,
// which would trace it too, is left off.
inline void TraceMe()
{
    const char* asan = std::getenv("ASAN_OPTIONS");
    setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":detect_leaks=0").c_str(), 1);
    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
}

// The VmHWM line of /proc/PID/status in MB, or -1.
inline double OwnPeakMb(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.compare(0, 6, "VmHWM:") == 0) return std::atof(line.c_str() + 6) / 1024;
    return -1;
}

class TracedChild {
public:
    explicit TracedChild(pid_t pid) : pid_(pid) {}

    // Waits for the child (or only looks, unless block), passing on its stops; true once it
    // ended, with status and usage filled. A child that could not be traced ends with no
    // peak of its own (peakMb -1).
    bool Wait(bool block)
    {
        for (;;) {
            const pid_t r = wait4(pid_, &status, block ? 0 : WNOHANG, &usage);
            if (r == 0) return false;
            if (r < 0) {
                if (errno == EINTR) continue;
                failed = true;
                return true;
            }
            if (!WIFSTOPPED(status)) return true;
            const int sig = WSTOPSIG(status), event = status >> 16;
            int pass = 0;
            if (sig == SIGTRAP && event == PTRACE_EVENT_EXIT) {
                peakMb = OwnPeakMb(pid_);
            } else if (sig == SIGTRAP && !execed) {
                // The stop at its exec: from here on it stops as it exits.
                execed = true;
                ptrace(PTRACE_SETOPTIONS, pid_, nullptr, PTRACE_O_TRACEEXIT | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL);
            } else if (sig != SIGTRAP || event == 0) {
                pass = sig;  // a signal for the child itself
            }
            ptrace(PTRACE_CONT, pid_, nullptr, reinterpret_cast<void*>(static_cast<long>(pass)));
        }
    }

    int status = 0;
    rusage usage{};
    double peakMb = -1;
    bool failed = false;  // no child to wait for
    // Whether it has run its exec: before, its memory is a copy of its parent's. Read by
    // any thread.
    std::atomic<bool> execed{false};

private:
    pid_t pid_;
};

}  // namespace zvtest
