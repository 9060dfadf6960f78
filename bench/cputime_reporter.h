// A console reporter that keeps each benchmark's CPU time by name, so that a benchmark can
// print the ratios it is about at the end (CPU time, as shared machines make wall time
// noisy).
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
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

}  // namespace bench
