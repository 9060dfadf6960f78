// The brief run of a benchmark program (ZV_BENCH_BRIEF set in its environment, as the test
// suite runs every program): each benchmark runs once or for a moment, to show that it runs
// to its figures; the figures of such a run mean nothing.
#pragma once

#include <cstdint>
#include <cstdlib>

namespace bench {

inline bool Brief()
{
    static const bool brief = [] {
        const char* value = std::getenv("ZV_BENCH_BRIEF");
        return value && *value && *value != '0';
    }();
    return brief;
}

// The seconds a benchmark runs at least (MinTime), or a moment in a brief run.
inline double Seconds(double seconds) { return Brief() ? 0.001 : seconds; }

// The iterations a benchmark runs (Iterations), or one in a brief run.
inline int64_t Times(int64_t iterations) { return Brief() ? 1 : iterations; }

// A size or count a benchmark works through, or a smaller one in a brief run.
inline int64_t Size(int64_t full, int64_t brief) { return Brief() ? brief : full; }

}  // namespace bench
