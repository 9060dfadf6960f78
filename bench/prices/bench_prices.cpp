// The price of every operation the script budgets charge, against its time: each form
// repeats one operation for good on an input of a small, a medium and a large size until
// its machine's budget stops it, and its time per charged step is set against that of the
// machine's empty loop (a Lua `while 1 do end`, a movie's `jump` back), the two in rounds
// (bench/rounds.h). A form's setup (the text, table or array it works on) runs before and
// is not timed. One more figure sets a movie's empty step (a frame's share counts it as
// avm::kShareUnitsPerStep steps of Lua) against a Lua one.
// Goal: every ratio at most 2, and none that grows from a form's small input to its large
// one: whatever a script repeats, the frame's share of steps is about the same time.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/brief.h"
#include "bench/form_movie.h"
#include "bench/rounds.h"
#include "platform/flash/avm_vm.h"
#include "platform/flash/swf.h"
#include "platform/flash/swfplayer.h"
#include "platform/script/budget.h"
#include "platform/script/lua40.h"
#include "tests/platform/flash/avmasm.h"
#include "tests/platform/flash/swfwriter.h"

namespace {

const char kGoal[] = "at most 2, none growing with the input";

// ---------------------------------------------------------------- Lua

// The last message a state's _ALERT was given.
std::string g_alert;

int KeepAlert(lua_State* L)
{
    const char* text = lua_tostring(L, 1);
    g_alert = text ? text : "";
    return 0;
}

long long LuaBudget() { return bench::Size(100000000, 200000); }

// Runs setup on a fresh state without a bound, then body for good under the bench's budget;
// false unless the instruction budget stopped it.
bool RunLua(const std::string& setup, const std::string& body, double* seconds)
{
    lua_State* L = lua_open();
    lua_baselibopen(L);
    lua_strlibopen(L);
    lua_mathlibopen(L);
    lua_iolibopen(L);
    lua_register(L, "_ALERT", KeepAlert);
    luacompat::SetBudget(L, 1LL << 50, luacompat::kMemoryLimit);
    g_alert.clear();
    bool ok = setup.empty() || lua_dostring(L, setup.c_str()) == LUA40_OK;
    if (ok) {
        luacompat::SetBudget(L, LuaBudget(), luacompat::kMemoryLimit);
        const std::string chunk = "while 1 do " + body + " end";
        const double start = bench::ThreadSeconds();
        ok = lua_dostring(L, chunk.c_str()) == LUA40_ERRRUN && g_alert.find("instructions") != std::string::npos;
        *seconds = bench::ThreadSeconds() - start;
    }
    lua_close(L);
    return ok;
}

// ---------------------------------------------------------------- movies

// Register r counts from 0 while it is below n; body runs each time.
std::string Loop(int r, long n, const std::string& body, const std::string& label)
{
    const std::string reg = "r:" + std::to_string(r);
    return "push 0\nstoreregister " + std::to_string(r) + "\npop\n" + label + ":\npush " + reg + ", " +
           std::to_string(n) + "\nless2\nnot\nif " + label + "_end\n" + body + "push " + reg +
           "\nincrement\nstoreregister " + std::to_string(r) + "\npop\njump " + label + "\n" + label + "_end:\n";
}

// The variable name set to the text of the piece doubled until it is n bytes long (n a
// power of two times the piece's length), then head before it.
std::string Text(const std::string& name, const std::string& piece, long n, const std::string& head = "")
{
    int doublings = 0;
    for (long m = static_cast<long>(piece.size()); m < n; m *= 2) ++doublings;
    return "push \"" + name + "\", \"" + piece + "\"\nsetvariable\n" +
           Loop(3, doublings, "push \"" + name + "\", \"" + name + "\"\ngetvariable\npush \"" + name +
                                  "\"\ngetvariable\nadd2\nsetvariable\n", "double_" + name) +
           (head.empty() ? "" : "push \"" + name + "\", \"" + head + "\", \"" + name + "\"\ngetvariable\nadd2\nsetvariable\n");
}

// The variable "a" set to an array of n strings, each the word given.
std::string StringsOf(long n, const std::string& word)
{
    return Text("t", word + ",", static_cast<long>(word.size() + 1) * n) +
           "push \",\", 1, \"t\"\ngetvariable\npush \"split\"\ncallmethod\n"
           "storeregister 1\npop\npush \"a\", r:1\nsetvariable\n";
}

std::string Strings(long n) { return StringsOf(n, "ab"); }

// The variable "a" set to an array of n strings alike in their first 8 bytes and unlike
// after them, made in an order far from the one they sort in.
std::string Scattered(long n)
{
    return "push \"a\", 0, \"Array\"\nnewobject\nsetvariable\n" +
           Loop(2, n,
                "push \"abcdefgh\", r:2, 40503\nmultiply\npush 1048576\nmodulo\npush 1048576\nadd\nadd2\n"
                "push 1, \"a\"\ngetvariable\npush \"push\"\ncallmethod\npop\n",
                "fill");
}

std::string Call(const std::string& object, const std::string& method, const std::string& args, int count)
{
    return "push " + (args.empty() ? "" : args + ", ") + std::to_string(count) + ", \"" + object +
           "\"\ngetvariable\npush \"" + method + "\"\ncallmethod\npop\n";
}

using bench::FormMovie;

// A movie whose second frame changes frames for good: to the fourth, which removes the n
// shapes the third placed, and back to the third, which places them again.
std::shared_ptr<const flash::Movie> GotoMovie(long n)
{
    swftest::Movie m;
    m.version = 8;
    m.width = 200 * 20, m.height = 150 * 20;
    m.SolidRect(1, 0, 0, 200, 200, 0xFF336699);
    m.ShowFrame();
    m.Tag(12, swftest::ActionAssembler::Assemble("forever:\ngotoframe 3\ngotoframe 2\njump forever\n"));
    m.ShowFrame();
    for (long d = 1; d <= n; ++d) m.Place(static_cast<uint16_t>(d), 1, static_cast<int32_t>(d), 0);
    m.ShowFrame();
    for (long d = 1; d <= n; ++d) m.Tag(28, {static_cast<uint8_t>(d & 0xFF), static_cast<uint8_t>(d >> 8)});
    m.ShowFrame();
    const std::vector<uint8_t> bytes = m.Bytes();
    return flash::ReadMovie(bytes.data(), bytes.size(), nullptr);
}

// The thread's CPU time of the second frame of a new player of the movie (its making, which
// runs the first, and its end left out); false unless the run's step bound stopped it.
bool StepSeconds(const std::shared_ptr<const flash::Movie>& movie, double* seconds)
{
    std::string stopped;
    flash::ScriptLimits limits;
    limits.stopped = [&stopped](const std::string& text) { stopped += text; };
    auto player = std::make_unique<flash::Player>(movie, nullptr, nullptr, nullptr, limits);
    stopped.clear();
    const double start = bench::ThreadSeconds();
    player->Advance();
    *seconds = bench::ThreadSeconds() - start;
    player.reset();
    return !stopped.empty();
}

// ---------------------------------------------------------------- forms

enum class Machine { Lua, Flash };

struct Form {
    const char* name;
    const char* what;  // the operation, "%ld" standing for its size
    Machine machine;
    std::function<std::string(long n)> setup;
    std::function<std::string(long n)> body;
    std::vector<long> sizes;  // small, medium, large (one: its size does not vary)
    // A movie of its own in place of setup and body.
    std::function<std::shared_ptr<const flash::Movie>(long n)> movie = nullptr;
};

std::string Lua(const char* text, long n)
{
    std::string out = text;
    for (size_t at; (at = out.find("$N")) != std::string::npos;) out.replace(at, 2, std::to_string(n));
    return out;
}

#define LUA(text) [](long n) { return Lua(text, n); }

const std::vector<long> kLuaText{256, 65536, 4 << 20};

std::vector<Form> Forms()
{
    const auto none = [](long) { return std::string(); };
    const auto text = [](long n) { return Lua("s = strrep('x', $N)", n); };
    const auto numbers = [](long n) { return Lua("t = {} for i = 1, $N do t[i] = i end", n); };
    const auto units = [](long n) { return Text("s", "a", n); };
    return {
        {"LuaRep", "strrep('ab', %ld / 2)", Machine::Lua, none, LUA("local x = strrep('ab', $N / 2)"), kLuaText},
        {"LuaUpper", "strupper of %ld bytes", Machine::Lua, text, LUA("local x = strupper(s)"), kLuaText},
        {"LuaSub", "strsub of %ld bytes from the second", Machine::Lua, text, LUA("local x = strsub(s, 2)"), kLuaText},
        {"LuaFormat", "format('%%s.') of %ld bytes", Machine::Lua, text, LUA("local x = format('%s.', s)"), kLuaText},
        {"LuaConcat", "%ld bytes joined by '..'", Machine::Lua, text, LUA("local x = s .. 'a'"), kLuaText},
        {"LuaConcatNew", "a word joined by '..' with a number of %ld digits, a new string each turn", Machine::Lua,
         LUA("n = 1e$N"), LUA("n = n + 1 local x = 'step ' .. n"), {6}},
        {"LuaGsub", "gsub through %ld bytes", Machine::Lua, text, LUA("local x = gsub(s, 'y', 'z')"), kLuaText},
        {"LuaFind", "strfind of a pattern through %ld bytes", Machine::Lua, text, LUA("local x = strfind(s, 'x+y')"),
         {256, 65536, 1 << 20}},
        {"LuaFindPlain", "strfind of plain text through %ld bytes", Machine::Lua, text,
         LUA("local x = strfind(s, 'y', 1, 1)"), kLuaText},
        {"LuaDate", "date of %ld conversions", Machine::Lua, [](long n) { return Lua("f = strrep('%c', $N)", n); },
         LUA("local x = date(f)"), {16, 1024, 65536}},
        {"LuaTableConcat", "table.concat of %ld strings", Machine::Lua,
         [](long n) { return Lua("t = {} for i = 1, $N do t[i] = 'abcd' end", n); }, LUA("local x = table.concat(t)"),
         {16, 4096, 1 << 20}},
        {"LuaTableConcatLong", "table.concat of 8 strings of %ld bytes", Machine::Lua,
         [](long n) { return Lua("local s = strrep('x', $N) t = {s, s, s, s, s, s, s, s}", n); },
         LUA("local x = table.concat(t)"), {32, 8192, 1 << 20}},
        {"LuaSort", "sort of %ld numbers", Machine::Lua, numbers, LUA("sort(t)"), {16, 4096, 1 << 18}},
        {"LuaInsert", "table.insert at the front of %ld and remove", Machine::Lua, numbers,
         LUA("table.insert(t, 1, 0) table.remove(t, 1)"), {16, 4096, 1 << 20}},
        {"LuaUnpack", "unpack of %ld numbers", Machine::Lua, numbers, LUA("local a = unpack(t)"), {16, 512, 7000}},
        {"LuaGrowTable", "a table grown to %ld numbers", Machine::Lua, none,
         LUA("local t = {} for i = 1, $N do t[i] = i end"), {16, 4096, 1 << 20}},
        {"LuaCollect", "collectgarbage of %ld tables", Machine::Lua,
         [](long n) { return Lua("g = {} for i = 1, $N do g[i] = {} end", n); }, LUA("collectgarbage()"),
         {16, 4096, 1 << 20}},
        {"LuaLoad", "loadstring of %ld bytes", Machine::Lua,
         [](long n) { return Lua("src = strrep('x = 1 ', $N / 6)", n); }, LUA("local f = loadstring(src)"), {256, 65536, 1 << 20}},
        {"LuaToNumber", "a text of %ld digits read as a number", Machine::Lua,
         [](long n) { return Lua("s = strrep('1', $N)", n); }, LUA("local x = s + 0"), {4, 4096, 1 << 20}},
        {"LuaToString", "tostring of a number", Machine::Lua, none, LUA("local x = tostring(1.5)"), {1}},
        {"LuaCall", "a call of an empty function", Machine::Lua, [](long) { return std::string("function f() end"); },
         LUA("f()"), {1}},
        {"LuaNewTable", "a table made", Machine::Lua, none, LUA("local x = {}"), {1}},
        {"FlashParseFloat", "parseFloat of '1' and %ld letters", Machine::Flash,
         [](long n) { return Text("s", "a", n, "1"); },
         [](long) { return std::string("push \"s\"\ngetvariable\npush 1, \"parseFloat\"\ncallfunction\npop\n"); },
         {256, 65536, 4 << 20}},
        {"FlashParseDigits", "parseFloat of %ld digits", Machine::Flash, [](long n) { return Text("s", "1", n); },
         [](long) { return std::string("push \"s\"\ngetvariable\npush 1, \"parseFloat\"\ncallfunction\npop\n"); },
         {256, 65536, 4 << 20}},
        {"FlashToNumber", "a text of %ld digits read as a number", Machine::Flash,
         [](long n) { return Text("s", "1", n); },
         [](long) { return std::string("push \"s\"\ngetvariable\npush 0\nsubtract\npop\n"); }, {4, 65536, 4 << 20}},
        {"FlashUpper", "toUpperCase of %ld units", Machine::Flash, units,
         [](long) { return Call("s", "toUpperCase", "", 0); }, {256, 65536, 4 << 20}},
        {"FlashSubstr", "substr of %ld units from the second", Machine::Flash, units,
         [](long) { return Call("s", "substr", "1", 1); }, {256, 65536, 4 << 20}},
        {"FlashLastIndexOf", "lastIndexOf through %ld units", Machine::Flash, units,
         [](long) { return Call("s", "lastIndexOf", "\"b\"", 1); }, {256, 65536, 4 << 20}},
        {"FlashIndexOf", "indexOf through %ld units", Machine::Flash, units,
         [](long) { return Call("s", "indexOf", "\"b\"", 1); }, {256, 65536, 4 << 20}},
        {"FlashIndexOfNear", "indexOf of a needle that nearly stands everywhere through %ld units", Machine::Flash,
         units, [](long) { return Call("s", "indexOf", "\"ab\"", 1); }, {256, 65536, 4 << 20}},
        {"FlashCharAt", "charAt of a text of %ld units", Machine::Flash, units,
         [](long) { return Call("s", "charAt", "100", 1); }, {256, 65536, 4 << 20}},
        {"FlashSplit", "split of %ld units", Machine::Flash, units, [](long) { return Call("s", "split", "\"b\"", 1); },
         {256, 65536, 4 << 20}},
        {"FlashAdd", "%ld units joined by add", Machine::Flash, units,
         [](long) { return std::string("push \"s\"\ngetvariable\npush \"x\"\nadd2\npop\n"); }, {256, 65536, 4 << 20}},
        {"FlashSort", "sort of %ld strings", Machine::Flash, Strings, [](long) { return Call("a", "sort", "", 0); },
         {16, 4096, 1 << 18}},
        {"FlashSortTies", "sort of %ld strings alike in their first 12 bytes", Machine::Flash,
         [](long n) { return StringsOf(n, "abcdefghijkl"); }, [](long) { return Call("a", "sort", "", 0); },
         {16, 4096, 1 << 18}},
        {"FlashSortScattered", "sort of %ld strings alike in their first 8 bytes, made in another order",
         Machine::Flash, Scattered, [](long) { return Call("a", "sort", "", 0); }, {16, 4096, 1 << 18}},
        {"FlashSortFolded", "sort CASEINSENSITIVE of 64 texts of %ld bytes, all alike", Machine::Flash,
         [](long n) { return StringsOf(64, std::string(static_cast<size_t>(n), 'a')); },
         [](long) { return Call("a", "sort", "1", 1); }, {16, 512, 4096}},
        {"FlashSortLong", "sort of 64 texts of %ld bytes, all alike", Machine::Flash,
         [](long n) { return StringsOf(64, std::string(static_cast<size_t>(n), 'a')); },
         [](long) { return Call("a", "sort", "", 0); }, {16, 512, 4096}},
        {"FlashSortNumbers", "sort of %ld numbers by their texts, then as numbers", Machine::Flash,
         [](long n) {
             return "push \"a\", 0, \"Array\"\nnewobject\nsetvariable\n" +
                    Loop(2, n, "push r:2, 1, \"a\"\ngetvariable\npush \"push\"\ncallmethod\npop\n", "fill");
         },
         [](long) { return Call("a", "sort", "", 0) + Call("a", "sort", "16", 1); }, {16, 4096, 1 << 18}},
        {"FlashJoin", "join of %ld strings", Machine::Flash, Strings, [](long) { return Call("a", "join", "\",\"", 1); },
         {16, 4096, 1 << 18}},
        {"FlashJoinScattered", "join of %ld strings made in another order, sorted", Machine::Flash,
         [](long n) { return Scattered(n) + Call("a", "sort", "", 0); },
         [](long) { return Call("a", "join", "\",\"", 1); }, {16, 4096, 1 << 18}},
        {"FlashSlice", "slice of %ld strings", Machine::Flash, Strings, [](long) { return Call("a", "slice", "0", 1); },
         {16, 4096, 1 << 18}},
        {"FlashReverse", "reverse of %ld strings", Machine::Flash, Strings,
         [](long) { return Call("a", "reverse", "", 0); }, {16, 4096, 1 << 18}},
        {"FlashNewArray", "an Array of %ld made", Machine::Flash, none,
         [](long n) { return "push " + std::to_string(n) + ", 1, \"Array\"\nnewobject\npop\n"; }, {16, 4096, 1 << 20}},
        {"FlashXml", "an XML of %ld elements read", Machine::Flash,
         [](long n) { return Text("x", "<b/>", 4 * n, "<a>") + "push \"x\", \"x\"\ngetvariable\npush \"</a>\"\nadd2\nsetvariable\n"; },
         [](long) { return std::string("push \"x\"\ngetvariable\npush 1, \"XML\"\nnewobject\npop\n"); },
         {16, 4096, 1 << 18}},
        {"FlashBitmap", "a BitmapData of %ld x %ld made", Machine::Flash, none,
         [](long n) {
             return "push " + std::to_string(n) + ", " + std::to_string(n) +
                    ", 2, \"flash\"\ngetvariable\npush \"display\"\ngetmember\npush \"BitmapData\"\nnewmethod\npop\n";
         },
         {4, 256, 2048}},
        {"FlashDateString", "a Date written as text", Machine::Flash,
         [](long) { return std::string("push \"d\", 1.7e12, 1, \"Date\"\nnewobject\nsetvariable\n"); },
         [](long) { return Call("d", "toString", "", 0); }, {1}},
        {"FlashGoto", "frames of %ld shapes placed and removed by gotoFrame", Machine::Flash, none, none,
         {1, 64, 1024}, GotoMovie},
        {"FlashNewObject", "an Object made", Machine::Flash, none,
         [](long) { return std::string("push 0, \"Object\"\nnewobject\npop\n"); }, {1}},
    };
}

// A form's time and its machine's empty loop's, in rounds; false when one was not stopped by
// its step budget.
bool Round(const std::function<bool(double*)>& form, const std::function<bool(double*)>& empty, bench::Rounds& rounds)
{
    const bool formFirst = !bench::Rounds::Reversed(rounds.Count());
    double f = 0, e = 0;
    bool ok = true;
    if (formFirst) ok = form(&f);
    ok = empty(&e) && ok;
    if (!formFirst) ok = form(&f) && ok;
    rounds.Add(0, f);
    rounds.Add(1, e);
    return ok;
}

void RunForm(benchmark::State& state, const Form& form, long n)
{
    std::function<bool(double*)> run, empty;
    if (form.machine == Machine::Lua) {
        const std::string setup = form.setup(n), body = form.body(n);
        run = [setup, body](double* s) { return RunLua(setup, body, s); };
        empty = [](double* s) { return RunLua("", "", s); };
    } else {
        const auto movie = form.movie ? form.movie(n) : FormMovie(form.setup(n), form.body(n));
        const auto bare = FormMovie("", "");
        if (!movie || !bare) {
            state.SkipWithError("the movie was not read");
            return;
        }
        run = [movie](double* s) { return StepSeconds(movie, s); };
        empty = [bare](double* s) { return StepSeconds(bare, s); };
    }
    bench::Rounds rounds(2);
    for (auto _ : state) {
        if (!Round(run, empty, rounds)) {
            state.SkipWithError("a run was not stopped by its step budget");
            return;
        }
        state.SetIterationTime(rounds.Time(0).median);
    }
    state.counters["loop_ms"] = rounds.Time(1).median * 1e3;
    rounds.Counters(state, "ratio", 0, 1);
}

// A movie's empty step against the Lua steps the frame's share counts it as.
void MovieStepAgainstLua(benchmark::State& state)
{
    const auto bare = FormMovie("", "");
    const double luaSteps = static_cast<double>(LuaBudget());
    const double movieSteps = static_cast<double>(flash::avm::kStepBudget * flash::avm::kShareUnitsPerStep);
    bench::Rounds rounds(2);
    for (auto _ : state) {
        double m = 0, l = 0;
        const bool luaFirst = !bench::Rounds::Reversed(rounds.Count());
        if (luaFirst) RunLua("", "", &l);
        StepSeconds(bare, &m);
        if (!luaFirst) RunLua("", "", &l);
        rounds.Add(0, m / movieSteps);
        rounds.Add(1, l / luaSteps);
        state.SetIterationTime(m);
    }
    rounds.Counters(state, "ratio", 0, 1);
}

}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    static const std::vector<Form> forms = Forms();
    static std::deque<std::string> names, whats;
    std::vector<bench::RoundsRatio> ratios;
    const char* sizeNames[] = {"small", "medium", "large"};
    for (const Form& form : forms) {
        // A brief run takes each form's first size only.
        for (size_t k = 0; k < (bench::Brief() ? 1 : form.sizes.size()); ++k) {
            const long n = form.sizes[k];
            names.push_back(std::string("BM_") + form.name + (form.sizes.size() > 1 ? std::string("/") + sizeNames[k] : ""));
            char what[160];
            std::snprintf(what, sizeof what, form.what, n, n);
            whats.push_back(std::string(what) + " each turn / an empty loop");
            benchmark::RegisterBenchmark(names.back().c_str(), [&form, n](benchmark::State& s) { RunForm(s, form, n); })
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime()
                ->Iterations(bench::Times(5));
            ratios.push_back({names.back().c_str(), "ratio", whats.back().c_str(), kGoal});
        }
    }
    benchmark::RegisterBenchmark("BM_MovieStepAgainstLua", MovieStepAgainstLua)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(bench::Times(5));
    ratios.push_back({"BM_MovieStepAgainstLua", "ratio",
                      "a movie's empty step over the Lua steps the frame's share counts it as / a Lua empty step",
                      "at most 2"});
    bench::RoundsReporter<> reporter(ratios);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
