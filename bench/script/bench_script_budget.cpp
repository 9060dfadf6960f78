// How long runaway scripts run before the budget stops them: each form loops for good on a
// state of its own with a budget of 10^8 instructions (a tenth of the player's), its CPU
// time against that of an empty loop. Goal: at most 2 times, so that no form runs much
// longer than the budget's seconds.
#include <string>

#include <benchmark/benchmark.h>

#include "bench/brief.h"
#include "bench/cputime_reporter.h"
#include "platform/script/budget.h"
#include "platform/script/lua40.h"

namespace {

int QuietAlert(lua_State*) { return 0; }

void RunUntilStopped(benchmark::State& state, const char* chunk)
{
    const long long budget = bench::Size(100000000, 100000);
    for (auto _ : state) {
        state.PauseTiming();
        lua_State* L = lua_open();
        lua_baselibopen(L);
        lua_strlibopen(L);
        lua_mathlibopen(L);
        lua_iolibopen(L);
        lua_register(L, "_ALERT", QuietAlert);
        luacompat::SetBudget(L, budget, luacompat::kMemoryLimit);
        state.ResumeTiming();
        const int status = lua_dostring(L, chunk);
        state.PauseTiming();
        lua_close(L);
        state.ResumeTiming();
        if (status != LUA40_ERRRUN) {
            state.SkipWithError("the form was not stopped by its instruction budget");
            return;
        }
    }
}

#define ZV_RUNAWAY(name, chunk)                                                   \
    void name(benchmark::State& state) { RunUntilStopped(state, chunk); }         \
    BENCHMARK(name)->Unit(benchmark::kMillisecond)->Iterations(bench::Times(3));

ZV_RUNAWAY(BM_EmptyLoop, "while 1 do end")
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
    return bench::RunWithRatios(argc, argv,
                                {
                                    {"BM_SubOfLongString", "BM_EmptyLoop", "strsub of 100,000 bytes each turn / an empty loop", goal},
                                    {"BM_SubOfShortString", "BM_EmptyLoop", "string.sub of 1000 bytes each turn / an empty loop", goal},
                                    {"BM_FormatString", "BM_EmptyLoop", "format('%s') of 1000 bytes each turn / an empty loop", goal},
                                    {"BM_ConcatTable", "BM_EmptyLoop", "table.concat of 100,000 bytes each turn / an empty loop", goal},
                                    {"BM_GsubLongString", "BM_EmptyLoop", "gsub through 100,000 bytes each turn / an empty loop", goal},
                                    {"BM_NumberToString", "BM_EmptyLoop", "tostring of a number each turn / an empty loop", goal},
                                    {"BM_NewLongString", "BM_EmptyLoop", "a new string of 100,000 bytes each turn / an empty loop", goal},
                                    {"BM_SameConcatenation", "BM_EmptyLoop", "the same 1000 bytes joined by '..' each turn / an empty loop", goal},
                                    {"BM_NumberConcatenation", "BM_EmptyLoop", "a number joined by '..' each turn / an empty loop", goal},
                                    {"BM_DateLongFormat", "BM_EmptyLoop", "date of a format of 1000 conversions each turn / an empty loop", goal},
                                    {"BM_FormatManyNumbers", "BM_EmptyLoop", "format of 200 numbers each turn / an empty loop", goal},
                                });
}
