// How long runaway scripts run before the budget stops them: each form loops for good on a
// state of its own with a budget of 10^8 instructions (a tenth of the player's), its CPU
// time against that of an empty loop, the two in rounds (bench/rounds.h). Goal: at most 2
// times, so that no form runs much longer than the budget's seconds.
#include <string>

#include <benchmark/benchmark.h>

#include "bench/brief.h"
#include "bench/rounds.h"
#include "platform/script/budget.h"
#include "platform/script/lua40.h"

namespace {

int QuietAlert(lua_State*) { return 0; }

// A fresh state runs the chunk until its budget stops it; false when something else did.
bool RunOnce(const char* chunk, double* seconds)
{
    const long long budget = bench::Size(100000000, 100000);
    lua_State* L = lua_open();
    lua_baselibopen(L);
    lua_strlibopen(L);
    lua_mathlibopen(L);
    lua_iolibopen(L);
    lua_register(L, "_ALERT", QuietAlert);
    luacompat::SetBudget(L, budget, luacompat::kMemoryLimit);
    const double start = bench::ThreadSeconds();
    const int status = lua_dostring(L, chunk);
    *seconds = bench::ThreadSeconds() - start;
    lua_close(L);
    return status == LUA40_ERRRUN;
}

const char kEmptyLoop[] = "while 1 do end";

// The form and the empty loop in rounds (bench::Rounds), the form first in every other
// round; the figure is the median of the rounds' ratios of the form's time to the loop's.
void RunAgainstEmptyLoop(benchmark::State& state, const char* chunk)
{
    bench::Rounds rounds(2);
    for (auto _ : state) {
        double form = 0, loop = 0;
        const bool formFirst = !bench::Rounds::Reversed(rounds.Count());
        bool stopped = true;
        if (formFirst) stopped = RunOnce(chunk, &form);
        stopped = RunOnce(kEmptyLoop, &loop) && stopped;
        if (!formFirst) stopped = RunOnce(chunk, &form) && stopped;
        if (!stopped) {
            state.SkipWithError("the form was not stopped by its instruction budget");
            return;
        }
        state.SetIterationTime(form);
        rounds.Add(0, form);
        rounds.Add(1, loop);
    }
    state.counters["loop_ms"] = rounds.Time(1).median * 1e3;
    rounds.Counters(state, "ratio", 0, 1);
}

// The time in the table is the form's own (one run a round).
#define ZV_RUNAWAY(name, chunk)                                                      \
    void name(benchmark::State& state) { RunAgainstEmptyLoop(state, chunk); }       \
    BENCHMARK(name)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(bench::Times(5));

ZV_RUNAWAY(BM_SubOfLongString, "local s = strrep('x', 100000) while 1 do local x = strsub(s, 2) end")
ZV_RUNAWAY(BM_SubOfShortString, "local s = strrep('x', 1000) while 1 do local x = string.sub(s, 2) end")
ZV_RUNAWAY(BM_FormatString, "local s = strrep('x', 1000) while 1 do local x = format('%s', s) end")
ZV_RUNAWAY(BM_ConcatTable, "local t = {strrep('x', 50000), strrep('y', 50000)} while 1 do local x = table.concat(t) end")
ZV_RUNAWAY(BM_GsubLongString, "local s = strrep('x', 100000) while 1 do local x = gsub(s, 'y', 'z') end")
ZV_RUNAWAY(BM_NumberToString, "while 1 do local x = tostring(1.5) end")
ZV_RUNAWAY(BM_NewLongString, "local i = 0 local s = strrep('x', 100000) while 1 do i = i + 1 local x = s .. i end")
ZV_RUNAWAY(BM_SameConcatenation, "local s = strrep('x', 1000) while 1 do local x = s .. 'a' end")
ZV_RUNAWAY(BM_NumberConcatenation, "local n = 0 while 1 do n = n + 1.25 local x = n .. '' end")
ZV_RUNAWAY(BM_DateLongFormat, "local f = strrep('%c', 1000) while 1 do local x = date(f) end")
ZV_RUNAWAY(BM_FormatManyNumbers, "local t = {} for i = 1, 200 do t[i] = i / 3 end local f = strrep('%5.2f ', 200) "
                                  "while 1 do local x = format(f, unpack(t)) end")

}  // namespace

int main(int argc, char** argv)
{
    const char* goal = "at most 2";
    benchmark::Initialize(&argc, argv);
    bench::RoundsReporter<> reporter({
        {"BM_SubOfLongString", "ratio", "strsub of 100,000 bytes each turn / an empty loop", goal},
        {"BM_SubOfShortString", "ratio", "string.sub of 1000 bytes each turn / an empty loop", goal},
        {"BM_FormatString", "ratio", "format('%s') of 1000 bytes each turn / an empty loop", goal},
        {"BM_ConcatTable", "ratio", "table.concat of 100,000 bytes each turn / an empty loop", goal},
        {"BM_GsubLongString", "ratio", "gsub through 100,000 bytes each turn / an empty loop", goal},
        {"BM_NumberToString", "ratio", "tostring of a number each turn / an empty loop", goal},
        {"BM_NewLongString", "ratio", "a new string of 100,000 bytes each turn / an empty loop", goal},
        {"BM_SameConcatenation", "ratio", "the same 1000 bytes joined by '..' each turn / an empty loop", goal},
        {"BM_NumberConcatenation", "ratio", "a number joined by '..' each turn / an empty loop", goal},
        {"BM_DateLongFormat", "ratio", "date of a format of 1000 conversions each turn / an empty loop", goal},
        {"BM_FormatManyNumbers", "ratio", "format of 200 numbers each turn / an empty loop", goal},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
