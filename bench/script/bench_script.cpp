// Cost of an object action called from a script: 10,000 calls of "ExecObjMethod" on a page
// of 100 objects (the object found by name, its action rows checked, one number converted,
// the common action run), against 10,000 calls of an empty registered C function with the
// same arguments, both as one Lua loop on the control's state. The ratios are taken in
// rounds (bench/rounds.h): each round runs the call's loop and the empty function's, in
// turn, on the thread's CPU time. Goal: at most 5 times.
#include <cstdio>
#include <cstring>
#include <string>

#include <benchmark/benchmark.h>

#include "bench/brief.h"
#include "bench/rounds.h"
#include "docmodel/ZVDTables.h"
#include "player/ZVDPlayMObject.h"
#include "player/ZVDPlaySceneDoc.h"
#include "player/ZVOCXPlayer.h"
#include "player/ZVOCXPlayerCtrl.h"

namespace {

const int kObjects = 100;
const int kCalls = 10000;

const ZVDActionRow kActions[] = {ZVD_COMMON_ACTION_ROWS, ZVD_DUMMY_ACTION_ROW};
const ZVDPropertyRow kProperties[] = {ZVD_COMMON_PROPERTY_ROWS, ZVD_DUMMY_PROPERTY_ROW};

// An object type with the common rows only, as the simplest types have: one fixed table.
class BenchData : public CZVDObjData {
public:
    BOOL GetActionTable(ZVDActionRow** rows, int* count) override { return CopyTableRows(kActions, rows, count); }
    const ZVDActionRow* GetFixedActionTable(int* count) override { return FixedTableRows(kActions, count); }
    BOOL GetPropertyTable(ZVDPropertyRow** rows, int* count) override
    {
        return CopyTableRows(kProperties, rows, count);
    }
};

// The same rows from a type that only hands them out as copies (rows built on each call).
class BenchCopiedData : public BenchData {
public:
    const ZVDActionRow* GetFixedActionTable(int*) override { return nullptr; }
};

int EmptyFunction(lua_State*) { return 0; }

// A control with its script state registered as its window would, and a page of objects
// "对象0" to "对象99".
template <class Data>
class BenchControl : public CZVOCXPlayerCtrl {
public:
    BenchControl()
    {
        OpenScriptEngine();
        theApp.AddScriptState(m_pLuaState, this);
        RegisterScriptFunctions();
        lua_register(m_pLuaState, "EmptyFunction", &EmptyFunction);
        m_pCurSceneDoc = new CZVDPlaySceneDoc(this);
        for (int i = 0; i < kObjects; ++i) {
            auto* data = new Data;
            data->name.Format("对象%d", i);
            data->Location = RECT{0, 0, 10, 10};
            auto* model = new CZVDPlayMObject;
            model->m_pData = data;
            m_pCurSceneDoc->AddObject(model);
        }
    }
    ~BenchControl() override
    {
        delete m_pCurSceneDoc;
        m_pCurSceneDoc = nullptr;
        theApp.RemoveScriptState(m_pLuaState);
        lua_close(m_pLuaState);
        m_pLuaState = nullptr;
    }
    lua_State* Lua() const { return m_pLuaState; }
};

template <class Data>
lua_State* ControlState()
{
    static BenchControl<Data>* control = new BenchControl<Data>;
    return control->Lua();
}

// Compiles the loop of calls of function on object as the global name; false, with the
// state's error, when it does not compile.
bool Compile(benchmark::State& state, lua_State* L, const char* name, const char* function, const char* object)
{
    char source[256];
    std::snprintf(source, sizeof(source), "for i = 1, %d do %s('%s', 'OffsetX', 1) end", kCalls, function, object);
    if (luaL_loadbuffer(L, source, std::strlen(source), "=bench") != 0) {
        state.SkipWithError("the loop does not compile");
        return false;
    }
    lua_setglobal(L, name);
    return true;
}

// Runs the loop compiled as name; false, with the state's error, when it fails.
bool Run(benchmark::State& state, lua_State* L, const char* name)
{
    lua_getglobal(L, name);
    if (lua_pcall(L, 0, 0, 0) == 0) return true;
    state.SkipWithError(lua_tostring(L, -1));
    lua_pop(L, 1);
    return false;
}

// Each iteration runs the loop once.
void RunLoop(benchmark::State& state, const char* function, const char* object)
{
    lua_State* L = ControlState<BenchData>();
    if (!Compile(state, L, "BenchLoop", function, object)) return;
    for (auto _ : state)
        if (!Run(state, L, "BenchLoop")) return;
    state.SetItemsProcessed(state.iterations() * kCalls);
}

// Each iteration a round: the loop of ExecObjMethod on the object (on state L) and that
// of the empty function, in turn; the iteration's time is that of ExecObjMethod's loop.
void AgainstEmpty(benchmark::State& state, const char* object, lua_State* L)
{
    lua_State* empty = ControlState<BenchData>();
    if (!Compile(state, L, "BenchLoop", "ExecObjMethod", object) ||
        !Compile(state, empty, "EmptyLoop", "EmptyFunction", "对象99"))
        return;
    bench::Rounds rounds(2);
    // The thread's CPU time of a run of the loop; negative when it failed.
    auto timed = [&](lua_State* on, const char* name) {
        const double start = bench::ThreadSeconds();
        return Run(state, on, name) ? bench::ThreadSeconds() - start : -1.0;
    };
    for (auto _ : state) {
        const bool callFirst = !bench::Rounds::Reversed(rounds.Count());
        double call = callFirst ? timed(L, "BenchLoop") : 0;
        const double loop = timed(empty, "EmptyLoop");
        if (!callFirst) call = timed(L, "BenchLoop");
        if (call < 0 || loop < 0) return;
        state.SetIterationTime(call);
        rounds.Add(0, call);
        rounds.Add(1, loop);
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
    rounds.Counters(state, "ratio", 0, 1);
}

void BM_EmptyFunction(benchmark::State& state) { RunLoop(state, "EmptyFunction", "对象99"); }
void BM_ExecObjMethodFirst(benchmark::State& state) { RunLoop(state, "ExecObjMethod", "对象0"); }
void BM_ExecObjMethodMiddle(benchmark::State& state) { AgainstEmpty(state, "对象50", ControlState<BenchData>()); }
void BM_ExecObjMethodLast(benchmark::State& state) { AgainstEmpty(state, "对象99", ControlState<BenchData>()); }
void BM_ExecObjMethodLastCopiedRows(benchmark::State& state)
{
    AgainstEmpty(state, "对象99", ControlState<BenchCopiedData>());
}

BENCHMARK(BM_EmptyFunction)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExecObjMethodFirst)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExecObjMethodMiddle)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(bench::Times(200));
BENCHMARK(BM_ExecObjMethodLast)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(bench::Times(200));
BENCHMARK(BM_ExecObjMethodLastCopiedRows)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(bench::Times(200));

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    bench::RoundsReporter<> reporter({
        {"BM_ExecObjMethodMiddle", "ratio", "ExecObjMethod on the 50th of 100 objects / an empty function", "at most 5"},
        {"BM_ExecObjMethodLast", "ratio", "ExecObjMethod on the last of 100 objects / an empty function", "at most 5"},
        {"BM_ExecObjMethodLastCopiedRows", "ratio", "the same with rows handed out as copies / an empty function",
         "none, for comparison"},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
