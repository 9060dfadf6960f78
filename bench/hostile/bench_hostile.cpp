// Peak memory (zvxhost's own, resident and shared, memory files included) and CPU time of zvxhost playing
// each row of the tests' table of hostile works and of the honest works beside them
// (tests/apps/zvxhost/hostile_works.h), one at a time, against the row's bounds, with the
// longest time between two frames (real time, and the CPU time of the frame's thread, which
// a loaded machine disturbs less) and the time Close took.
// Goal: every row within its bounds (at most about 5 s of CPU and 700 MB), no frame taking
// a second of the frame thread's CPU, the player playing on to its last frame (that the
// honest rows finished their work is the test's to check, from their last frames). A brief run
// plays the first row only; names of rows as arguments play those alone. With ZV_KEEP_SCRATCH
// set, each row's frames and output stay in the folder under /tmp it prints.
// Beside it the rows over 5 s of CPU are named: a page restarting a script after every stop
// is bounded by its 300 frames' own time (9 s), the half speed its stopped runs may take.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <string>
#include <vector>

#include "bench/brief.h"
#include "tests/apps/zvxhost/hostile_works.h"

int main(int argc, char** argv)
{
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    const std::string bin = (self.parent_path() / "../..").lexically_normal().string();
    char pattern[] = "/tmp/bench_hostile.XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const std::string scratch = pattern;

    const auto& rows = hostile::Rows();
    std::vector<std::string> only;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--", 2) != 0) only.push_back(argv[i]);
    const size_t count = bench::Brief() && only.empty() ? 1 : rows.size();
    constexpr double kGapSeconds = 1;
    bool failed = false, over = false;
    std::string overFive;
    std::printf("%-26s %-7s %8s %6s %6s %6s %6s %7s %7s  %s\n", "row", "kind", "peak MB", "bound", "CPU s", "bound",
                "gap s", "gap CPU", "close s", "");
    for (size_t i = 0; i < count; ++i) {
        if (!only.empty() && std::find(only.begin(), only.end(), rows[i].name) == only.end()) continue;
        const hostile::Played p = hostile::Play(rows[i], bin, scratch, true);
        const bool ran = !p.signalled && p.exitCode == 0;
        const bool within = p.peakMb <= rows[i].peakMb && p.cpuSeconds <= rows[i].cpuSeconds &&
                            p.longestGapCpu < kGapSeconds && p.closeSeconds < kGapSeconds;
        std::printf("%-26s %-7s %8.0f %6.0f %6.1f %6.1f %6.2f %7.2f %7.2f  %s\n", rows[i].name,
                    rows[i].honest ? "honest" : "hostile", p.peakMb, rows[i].peakMb,
                    p.cpuSeconds, rows[i].cpuSeconds, p.longestGap, p.longestGapCpu, p.closeSeconds,
                    !ran ? "PLAYER ENDED" : within ? "" : "over");
        if (!ran) std::printf("  exit %d: %s\n", p.exitCode, p.err.substr(0, p.err.find('\n')).c_str());
        failed |= !ran;
        over |= !within;
        if (p.cpuSeconds > 5) {
            char figure[32];
            std::snprintf(figure, sizeof figure, " %.1f s", p.cpuSeconds);
            overFive += (overFive.empty() ? "" : ", ") + std::string(rows[i].name) + figure;
        }
    }
    if (std::getenv("ZV_KEEP_SCRATCH"))
        std::printf("rows' frames and output: %s\n", scratch.c_str());
    else
        std::filesystem::remove_all(scratch);
    if (!bench::Brief()) {
        std::printf("goal: every row within its bounds: %s\n", over ? "not met" : "met");
        std::printf("beside it, the rows over about 5 s of CPU: %s\n",
                    overFive.empty() ? "none" : overFive.c_str());
    }
    return failed ? 1 : 0;
}
