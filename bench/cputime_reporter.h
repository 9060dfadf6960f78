// A console reporter that keeps each benchmark's CPU time by name, so that a benchmark can
// print the ratios it is about at the end (CPU time, as shared machines make wall time
// noisy).
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bench {

class CpuTimeReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration) times_[r.run_name.function_name] = r.GetAdjustedCPUTime();
    }

protected:
    std::map<std::string, double> times_;  // in each benchmark's own time unit
};

// One figure a benchmark exists for: the CPU time of one benchmark over another's.
struct Ratio {
    const char* numerator;    // benchmark function names
    const char* denominator;
    const char* what;         // printed after "ratio "
    const char* goal;         // printed in brackets after "goal: "
};

// Prints each ratio as the run's last lines.
class RatiosReporter : public CpuTimeReporter {
public:
    explicit RatiosReporter(std::vector<Ratio> ratios) : ratios_(std::move(ratios)) {}
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const Ratio& r : ratios_) {
            const auto n = times_.find(r.numerator), d = times_.find(r.denominator);
            if (n == times_.end() || d == times_.end() || d->second <= 0) continue;
            std::printf("ratio %s: %.3f (goal: %s)\n", r.what, n->second / d->second, r.goal);
        }
    }

private:
    std::vector<Ratio> ratios_;
};

// The main of a benchmark program that ends with its ratios.
inline int RunWithRatios(int argc, char** argv, std::vector<Ratio> ratios)
{
    benchmark::Initialize(&argc, argv);
    RatiosReporter reporter(std::move(ratios));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench
