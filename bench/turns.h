// Sides of a comparison that take turns of a few runs each, each side's CPU time of the
// thread summed apart: a machine whose speed drifts while a benchmark runs (a shared one)
// weighs on every side alike, which sides run one after another do not.
#pragma once

#include <time.h>

#include <algorithm>
#include <vector>

#include <benchmark/benchmark.h>

namespace bench {

class Turns {
public:
    // runsInTurn: enough that a turn's first run, which finds the caches full of another
    // side's data, weighs little.
    Turns(size_t sides, int runsInTurn) : spent_(sides, 0.0), runsInTurn_(runsInTurn) {}

    int RunsInTurn() const { return runsInTurn_; }

    // A turn of the side: runsInTurn runs of run.
    template <class Run>
    void Take(size_t side, Run&& run)
    {
        const double start = ThreadSeconds();
        for (int i = 0; i < runsInTurn_; ++i) run();
        spent_[side] += ThreadSeconds() - start;
    }

    // The side's CPU time of one run, seconds, after as many turns as the state iterated.
    double PerRun(size_t side, const benchmark::State& state) const
    {
        const double turns = static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
        return spent_[side] / (turns * runsInTurn_);
    }

    static double ThreadSeconds()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
    }

private:
    std::vector<double> spent_;
    int runsInTurn_;
};

}  // namespace bench
