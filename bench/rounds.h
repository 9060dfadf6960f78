// Sides of a comparison that alternate in rounds: each round runs every side once, the
// order turned every other round (A B, then B A), and gives its own ratio of one side's
// time to another's. The figure is the median of the rounds' ratios, printed beside the
// least and greatest of them so that a run's noise shows: a shared machine's drift weighs
// on both sides of a round alike, and the few rounds other load disturbs move the median
// little.
#pragma once

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

namespace bench {

// The median, least and greatest of some figures.
struct Spread {
    double median = 0;
    double low = 0;
    double high = 0;
    size_t count = 0;
};

inline Spread SpreadOf(std::vector<double> values)
{
    Spread s;
    s.count = values.size();
    if (values.empty()) return s;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    s.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    s.low = values.front();
    s.high = values.back();
    return s;
}

inline double ProcessSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

inline double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

inline double WallSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

class Rounds {
public:
    explicit Rounds(size_t sides) : times_(sides) {}

    // Whether the round runs its sides last to first.
    static bool Reversed(size_t round) { return round % 2 == 1; }
    size_t Count() const { return times_.empty() ? 0 : times_[0].size(); }

    // The side's time in the round under way, seconds.
    void Add(size_t side, double seconds) { times_[side].push_back(seconds); }

    // One round of the sides, each timed by clock (one of the functions above) around its
    // run, last to first every other round.
    template <class Clock>
    void Take(Clock clock, const std::vector<std::function<void()>>& sides)
    {
        std::vector<double> spent(sides.size());
        const bool reversed = Reversed(Count());
        for (size_t k = 0; k < sides.size(); ++k) {
            const size_t side = reversed ? sides.size() - 1 - k : k;
            const double start = clock();
            sides[side]();
            spent[side] = clock() - start;
        }
        for (size_t side = 0; side < sides.size(); ++side) Add(side, spent[side]);
    }

    // Every round's time of side a over that of side b.
    Spread Ratio(size_t a, size_t b) const
    {
        std::vector<double> r;
        for (size_t i = 0; i < times_[a].size() && i < times_[b].size(); ++i)
            if (times_[b][i] > 0) r.push_back(times_[a][i] / times_[b][i]);
        return SpreadOf(std::move(r));
    }
    Spread Time(size_t side) const { return SpreadOf(times_[side]); }

    // The ratio as counters of the state (name, name_low, name_high, rounds), which
    // RoundsReporter prints.
    void Counters(benchmark::State& state, const std::string& name, size_t a, size_t b) const
    {
        const Spread s = Ratio(a, b);
        state.counters[name] = s.median;
        state.counters[name + "_low"] = s.low;
        state.counters[name + "_high"] = s.high;
        state.counters["rounds"] = static_cast<double>(s.count);
    }

private:
    std::vector<std::vector<double>> times_;  // by side, then round
};

// A ratio a benchmark counted through Rounds::Counters.
struct RoundsRatio {
    const char* benchmark;  // function name
    const char* counter;
    const char* what;  // printed after "ratio "
    const char* goal;  // printed after "goal: "
};

// Prints each ratio with the spread of its rounds as the run's last lines, after those
// printed by the reporter it extends.
template <class Base = benchmark::ConsoleReporter>
class RoundsReporter : public Base {
public:
    template <class... Args>
    explicit RoundsReporter(std::vector<RoundsRatio> ratios, Args&&... args)
        : Base(std::forward<Args>(args)...), ratios_(std::move(ratios))
    {
    }

    void ReportRuns(const std::vector<benchmark::BenchmarkReporter::Run>& runs) override
    {
        Base::ReportRuns(runs);
        for (const auto& r : runs) {
            if (r.run_type != benchmark::BenchmarkReporter::Run::RT_Iteration) continue;
            for (const auto& [name, counter] : r.counters) counters_[r.run_name.function_name][name] = counter.value;
        }
    }

    void Finalize() override
    {
        Base::Finalize();
        for (const RoundsRatio& ratio : ratios_) {
            const auto b = counters_.find(ratio.benchmark);
            if (b == counters_.end()) continue;
            const auto& c = b->second;
            const auto median = c.find(ratio.counter), rounds = c.find("rounds");
            if (median == c.end() || rounds == c.end() || median->second <= 0) continue;
            const std::string name = ratio.counter;
            std::printf("ratio %s: %.3f (median of %.0f rounds, each %.3f-%.3f; goal: %s)\n", ratio.what,
                        median->second, rounds->second, c.at(name + "_low"), c.at(name + "_high"), ratio.goal);
        }
    }

private:
    std::vector<RoundsRatio> ratios_;
    std::map<std::string, std::map<std::string, double>> counters_;
};

}  // namespace bench
