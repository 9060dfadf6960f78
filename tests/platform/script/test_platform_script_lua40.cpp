// The 4.0 interface on Lua 5.1: results codes, errors to _ALERT, the 4.0 global
// library, the syntax rewrite and the sandbox: text chunks only, and a budget of
// instructions and memory for every run.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/script/budget.h"
#include "platform/script/frameshare.h"
#include "platform/script/lua40.h"

namespace {

std::vector<std::string> g_alerts;

int RecordAlert(lua_State* L)
{
    const char* msg = lua_tostring(L, 1);
    g_alerts.push_back(msg ? msg : "");
    return 0;
}

class Lua40 : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_alerts.clear();
        L = lua_open();
        lua_baselibopen(L);
        lua_iolibopen(L);
        lua_strlibopen(L);
        lua_mathlibopen(L);
        lua_dblibopen(L);
        lua_register(L, "_ALERT", RecordAlert);
    }
    void TearDown() override { lua_close(L); }

    double Number(const char* chunk)
    {
        int top = lua_gettop(L);
        EXPECT_EQ(lua_dostring(L, chunk), LUA40_OK) << chunk;
        lua_settop(L, top);
        lua_getglobal(L, "x");
        double v = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return v;
    }

    std::string String(const char* chunk)
    {
        EXPECT_EQ(lua_dostring(L, chunk), LUA40_OK) << chunk;
        lua_getglobal(L, "x");
        const char* s = lua_tostring(L, -1);
        std::string r = s ? s : "(nil)";
        lua_pop(L, 1);
        return r;
    }

    lua_State* L = nullptr;
};

TEST_F(Lua40, GlobalLibraryKeepsItsOldMeaning)
{
    struct Case {
        const char* chunk;
        double expected;
    } cases[] = {
        {"x = sin(30)", 0.5},
        {"x = cos(60)", 0.5},
        {"x = tan(45)", 1.0},
        {"x = asin(0.5)", 30.0},
        {"x = atan2(1, 1)", 45.0},
        {"x = getn({1,2,3})", 3},
        {"x = getn({n = 7})", 7},
        {"t = {} tinsert(t, 5) tinsert(t, 1, 4) x = t[1] * 10 + t[2] + getn(t) * 100", 245},
        {"t = {1,2,3} local r = tremove(t) x = r * 10 + getn(t)", 32},
        {"t = {1,2,3} s = 0 for k,v in t do s = s + v end x = s", 6},
        {"t = {1,2,3} s = 0 for k, v in pairs(t) do s = s + v end x = s", 6},
        {"x = strlen(\"abc\") + strbyte(\"A\")", 68},
        {"x = strfind(\"hello\", \"ll\")", 3},
        {"x = mod(7, 3) + mod(-7, 3)", 0},
        {"x = floor(2.7) + ceil(2.2) + abs(-1) + max(1, 5) + min(1, 5)", 12},
        {"x = foreachi({4,5,6}, function(i, v) if v == 5 then return i end end)", 2},
        {"x = foreach({a = 9}, function(k, v) return v end)", 9},
        {"x = call(function(a, b) return a + b end, {2, 3})", 5},
        {"x = call(function() error('boom') end, {}, 'x') == nil and 1 or 0", 1},
        {"x = dostring(\"return 8\")", 8},
        {"x = tonumber(\"12\") + 1", 13},
        {"x = PI", 3.141592653589793},
    };
    for (const Case& c : cases) EXPECT_NEAR(Number(c.chunk), c.expected, 1e-12) << c.chunk;
}

TEST_F(Lua40, StringFunctions)
{
    EXPECT_EQ(String("x = strsub(\"abc\", 2, 2)"), "b");
    EXPECT_EQ(String("x = gsub(\"a-b-c\", \"-\", \"+\")"), "a+b+c");
    EXPECT_EQ(String("x = format(\"%d/%5.2f\", 3, 1.5)"), "3/ 1.50");
    EXPECT_EQ(String("x = strupper(\"ab\") .. strlower(\"CD\") .. strrep(\"z\", 2) .. strchar(65)"), "ABcdzzA");
    // GBK text passes through unchanged.
    EXPECT_EQ(String("x = \"中文\" .. strsub(\"镕堃\", 3, 4)"), "中文堃");
    const struct {
        const char* chunk;
        const char* expected;
    } subs[] = {
        {"x = strsub('hello', -3)", "llo"},
        {"x = strsub('hello', 0)", "hello"},
        {"x = strsub('hello', 2, 100)", "ello"},
        {"x = strsub('hello', -100, 2)", "he"},
        {"x = strsub('hello', 2, -2)", "ell"},
        {"x = strsub('hello', 4, 2) .. '|'", "|"},
        {"x = strsub('hello', 6) .. '|'", "|"},
        {"x = strsub(12345, 2.9, 3)", "23"},
        {"x = string.sub('hello', 5, -1)", "o"},
    };
    for (const auto& c : subs) EXPECT_EQ(String(c.chunk), c.expected) << c.chunk;
    EXPECT_EQ(lua_dostring(L, "x = strsub('hello')"), LUA40_ERRRUN);
    EXPECT_TRUE(g_alerts.back().find("bad argument #2 to 'strsub' (number expected, got no value)") !=
                std::string::npos)
        << g_alerts.back();
}

// A number becomes the text "%.14g" makes of it, joined or asked for, whole numbers too.
TEST_F(Lua40, NumbersAreWrittenAsPrintfWritesThem)
{
    const double cases[] = {0.0, -0.0, 1, -1, 7, 10, -10, 123456789, -2147483648.0, 4294967296.0,
                            99999999999999.0, -99999999999999.0, 1e14, -1e14, 123456789012345.0, 9007199254740993.0,
                            1e300, 0.5, -2.25, 1e-7, 0.1, 3.0000000000001, std::nan(""), HUGE_VAL, -HUGE_VAL};
    for (double n : cases) {
        char expected[64];
        std::snprintf(expected, sizeof expected, "%.14g", n);
        lua_pushnumber(L, n);
        lua_setglobal(L, "n");
        EXPECT_EQ(String("x = '<' .. n .. '>'"), std::string("<") + expected + ">") << expected;
        EXPECT_EQ(String("x = tostring(n)"), expected);
    }
}

TEST_F(Lua40, UpvaluesAreRead)
{
    EXPECT_EQ(Number("local a = 5 f = function() return %a + 1 end x = f()"), 6);
    EXPECT_EQ(Number("local a = 2 f = function(b) return b * % a end x = f(4)"), 8);
}

TEST_F(Lua40, RewriteLeavesStringsAndCommentsAlone)
{
    EXPECT_EQ(String("x = \"for k,v in t do %a\" -- for k,v in t do %b"), "for k,v in t do %a");
    EXPECT_EQ(String("x = [[%a [[nested]] for a in b do]]"), "%a [[nested]] for a in b do");
    // A 4.0 comment that starts like a block comment still ends at its line.
    EXPECT_EQ(Number("--[[ not a block\nx = 4"), 4);
    EXPECT_EQ(luacompat::RewriteSource("for i = 1, 3 do end", 19), "for i = 1, 3 do end");
}

TEST_F(Lua40, ErrorsReachAlertAndNothingElseBreaks)
{
    EXPECT_EQ(lua_dostring(L, "x = = 1"), LUA40_ERRSYNTAX);
    ASSERT_EQ(g_alerts.size(), 1u);
    EXPECT_NE(g_alerts[0].find("error: "), std::string::npos);
    EXPECT_EQ(lua_dostring(L, "error('bad thing')"), LUA40_ERRRUN);
    ASSERT_EQ(g_alerts.size(), 2u);
    EXPECT_NE(g_alerts[1].find("bad thing"), std::string::npos);
    EXPECT_EQ(lua_dostring(L, "nosuchfunction()"), LUA40_ERRRUN);
    EXPECT_EQ(lua_gettop(L), 0);
    // The state goes on working.
    EXPECT_EQ(Number("x = 1 + 1"), 2);
    // dostring from a script reports the failure and gives nil.
    EXPECT_EQ(Number("x = dostring(\"y = = 2\") == nil and 1 or 0"), 1);
    EXPECT_EQ(g_alerts.size(), 4u);
}

TEST_F(Lua40, ResultsStayOnTheStack)
{
    ASSERT_EQ(lua_dostring(L, "return 1, 'two'"), LUA40_OK);
    ASSERT_EQ(lua_gettop(L), 2);
    EXPECT_EQ(lua_tonumber(L, 1), 1);
    EXPECT_STREQ(lua_tostring(L, 2), "two");
}

TEST_F(Lua40, ScriptsCannotReachFilesProgramsOrEnvironment)
{
    const char* absent[] = {"io", "os", "debug", "package", "require", "dofile", "loadfile",
                            "execute", "getenv", "remove", "rename", "openfile", "readfrom",
                            "writeto", "appendto", "tmpname", "exit"};
    for (const char* name : absent) {
        lua_getglobal(L, name);
        EXPECT_TRUE(lua_isnil(L, -1)) << name;
        lua_pop(L, 1);
    }
    lua_getglobal(L, "date");
    EXPECT_TRUE(lua_isfunction(L, -1));
    lua_pop(L, 1);
}

}  // namespace

namespace {

// A chunk in Lua 5.1's binary form, as a hostile work would bring it (made on a state of
// the plain library, which still has string.dump).
std::string BinaryChunk(const char* source)
{
    lua_State* plain = luaL_newstate();
    luaL_openlibs(plain);
    std::string out;
    if (luaL_loadstring(plain, source) == 0) {
        lua_dump(
            plain,
            [](lua_State*, const void* p, size_t n, void* ud) {
                static_cast<std::string*>(ud)->append(static_cast<const char*>(p), n);
                return 0;
            },
            &out);
    }
    lua_close(plain);
    return out;
}

bool Contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

TEST_F(Lua40, BinaryChunksAreRefused)
{
    const std::string binary = BinaryChunk("x = 99 return 99");
    ASSERT_EQ(binary.compare(0, 4, LUA_SIGNATURE), 0);
    lua_pushlstring(L, binary.data(), binary.size());
    lua_setglobal(L, "bin");

    // Straight from the host, as an event script that is binary would come.
    EXPECT_EQ(lua_dobuffer(L, binary.data(), binary.size(), "=event"), LUA40_ERRSYNTAX);
    ASSERT_EQ(g_alerts.size(), 1u);
    EXPECT_TRUE(Contains(g_alerts[0], "binary chunks are not accepted")) << g_alerts[0];

    // Every way a script loads a chunk; none of them runs it (x stays 0).
    struct Case {
        const char* chunk;
        const char* what;
    } cases[] = {
        {"x = 0 local f, e = loadstring(bin) r = (f == nil and e or 'loaded')", "loadstring"},
        {"x = 0 local f, e = loadstring(bin, 'named') r = (f == nil and e or 'loaded')", "loadstring, named"},
        {"x = 0 local done local f, e = load(function() if not done then done = 1 return bin end end) "
         "r = (f == nil and e or 'loaded')",
         "load, one piece"},
        {"x = 0 local i = 0 local f, e = load(function() i = i + 1 "
         "if i <= strlen(bin) then return strsub(bin, i, i) end end) r = (f == nil and e or 'loaded')",
         "load, a byte at a time"},
        {"x = 0 r = dostring(bin) == nil and 'binary chunks are not accepted' or 'ran'", "dostring"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Number(c.chunk), 0) << c.what;
        EXPECT_TRUE(Contains(String("x = r"), "binary chunks are not accepted")) << c.what;
    }

    // Text still loads through each of them, pieces included.
    EXPECT_EQ(Number("x = loadstring('return 5')()"), 5);
    EXPECT_EQ(Number("local p = {'ret', 'urn', ' 6'} local i = 0 "
                     "x = load(function() i = i + 1 return p[i] end)()"),
                     6);
    EXPECT_EQ(Number("x = dostring('return 7')"), 7);
}

TEST_F(Lua40, NoWayToMakeBinaryChunksOrEscapeTheBudget)
{
    const char* absent[] = {"string.dump", "('').dump", "newproxy", "coroutine"};
    for (const char* name : absent) {
        const std::string chunk = std::string("x = ") + name + " == nil and 1 or 0";
        EXPECT_EQ(Number(chunk.c_str()), 1) << name;
    }
}

// A script that takes about n instructions of the VM (two a turn).
std::string Loop(long long n) { return "local s = 0 for i = 1, " + std::to_string(n / 2) + " do s = s + i end"; }

TEST_F(Lua40, EndlessLoopStopsAtTheRealBoundAndTheStateGoesOn)
{
    EXPECT_EQ(luacompat::kInstructionLimit, 300000000);
    {
        luacompat::ScopedRunName name(L, "object \"按钮\", event \"鼠标单击\"");
        EXPECT_EQ(lua_dostring(L, "while 1 do end"), LUA40_ERRRUN);
    }
    ASSERT_EQ(g_alerts.size(), 1u);
    EXPECT_EQ(g_alerts[0], "error: object \"按钮\", event \"鼠标单击\": script stopped after 300000000 instructions\n");
    EXPECT_EQ(lua_gettop(L), 0);
    EXPECT_EQ(Number("x = 1 + 1"), 2);
    // A long script within the bound, twice: each run has the whole budget (a smaller one
    // set for the test, which the same counting applies).
    const long long bound = 10000000;
    luacompat::SetBudget(L, bound, luacompat::kMemoryLimit);
    const std::string large = Loop(bound * 6 / 10);
    EXPECT_EQ(lua_dostring(L, large.c_str()), LUA40_OK);
    EXPECT_EQ(lua_dostring(L, large.c_str()), LUA40_OK);
    EXPECT_EQ(g_alerts.size(), 1u);
    EXPECT_EQ(lua_dostring(L, Loop(bound * 12 / 10).c_str()), LUA40_ERRRUN);
}

// Lessons finish on the real budget: ten million steps of a tally into a table of a
// thousand, and a table of five million squares.
TEST_F(Lua40, LessonsFinish)
{
    EXPECT_EQ(luacompat::kMemoryLimit, size_t(256) << 20);
    EXPECT_EQ(Number("local t = {} for i = 1, 1000 do t[i] = 0 end "
                     "for i = 1, 10000000 do local k = mod(i * 7919, 1000) + 1 t[k] = t[k] + 1 end "
                     "x = t[1] + t[500] + t[1000]"),
              30000);
    EXPECT_EQ(Number("local t = {} for i = 1, 5000000 do t[i] = i * i end x = t[5000000] / getn({n = 1}) "
                     "t = nil collectgarbage()"),
              2.5e13);
    EXPECT_TRUE(g_alerts.empty()) << g_alerts[0];
}

TEST_F(Lua40, BudgetStopCannotBeCaughtOrOutlived)
{
    const long long bound = 100000;
    luacompat::SetBudget(L, bound, luacompat::kMemoryLimit);
    const char* hostile[] = {
        "while 1 do pcall(function() while 1 do end end) end",
        "while 1 do pcall(pcall, pcall, function() while 1 do end end) end",
        "while 1 do xpcall(function() while 1 do end end, function() while 1 do end end) end",
        "while 1 do dostring('while 1 do end') end",
        "while 1 do call(function() while 1 do end end, {}, 'x', function() end) end",
        "while 1 do loadstring('while 1 do end')() end",
        "while 1 do pcall(gsub, 'aaaa', 'a', function() while 1 do end end) end",
        "while 1 do pcall(sort, {3, 2, 1}, function() while 1 do end end) end",
        "while 1 do pcall(foreach, {1}, function() while 1 do end end) end",
        // A script that hijacks the error handlers loops in them too.
        "_ERRORMESSAGE = function() while 1 do end end _ALERT = _ERRORMESSAGE while 1 do end",
    };
    for (const char* chunk : hostile) {
        g_alerts.clear();
        EXPECT_EQ(lua_dostring(L, chunk), LUA40_ERRRUN) << chunk;
        EXPECT_EQ(lua_gettop(L), 0) << chunk;
        // The next run works, and reports its own errors.
        lua_register(L, "_ALERT", RecordAlert);
        lua_dostring(L, "_ERRORMESSAGE = nil");
        EXPECT_EQ(Number("x = 3"), 3) << chunk;
    }
    // dostring inside a script shares the script's budget.
    const std::string piece = "dostring('" + Loop(bound * 6 / 10) + "')";
    EXPECT_EQ(lua_dostring(L, piece.c_str()), LUA40_OK);
    EXPECT_EQ(lua_dostring(L, (piece + piece).c_str()), LUA40_ERRRUN);
}

TEST_F(Lua40, MemoryBudgetStopsGrowthAndTheStateGoesOn)
{
    const size_t limit = size_t(16) << 20;
    luacompat::SetBudget(L, luacompat::kInstructionLimit, limit);
    const size_t before = luacompat::MemoryInUse(L);
    EXPECT_GT(before, 0u);
    EXPECT_LT(before, size_t(1) << 20);
    const char* hostile[] = {
        "local t, n = {}, 0 while 1 do n = n + 1 t[n] = {} end",
        "local t = {} local i = 0 while 1 do i = i + 1 t[i] = strrep('x', 1000) .. i end",
        "local s = 'x' while 1 do s = s .. s end",
        "local t = {} while 1 do tinsert(t, format('%d', getn(t))) end",
        // Caught memory errors do not get the script past the bound.
        "local t, n = {}, 0 while 1 do pcall(function() n = n + 1 t[n] = strrep('y', 4096) .. n end) end",
    };
    for (const char* chunk : hostile) {
        g_alerts.clear();
        {
            luacompat::ScopedRunName name(L, "page \"第一页\", event \"页面进入\"");
            const int r = lua_dostring(L, chunk);
            EXPECT_TRUE(r == LUA40_ERRMEM || r == LUA40_ERRRUN) << chunk;
        }
        ASSERT_EQ(g_alerts.size(), 1u) << chunk;
        EXPECT_TRUE(Contains(g_alerts[0], "page \"第一页\", event \"页面进入\": script stopped")) << g_alerts[0];
        EXPECT_EQ(Number("x = getn({1, 2, 3})"), 3) << chunk;
        // The garbage went back (what is left is the string table's and buffers' size).
        EXPECT_LT(luacompat::MemoryInUse(L), before + limit / 8) << chunk;
    }
    // A page's state, whose runs share a frame: the garbage goes back a step at a time,
    // before the next run (a chunk that stops within a tenth of the frame's second).
    {
        scriptshare::FrameShare share;
        luacompat::SetFrameShare(L, &share);
        share.BeginFrame();
        g_alerts.clear();
        EXPECT_EQ(lua_dostring(L, hostile[0]), LUA40_ERRMEM);
        ASSERT_EQ(g_alerts.size(), 1u);
        EXPECT_TRUE(Contains(g_alerts[0], "script stopped: it needs more than 16777216 bytes")) << g_alerts[0];
        EXPECT_LT(luacompat::MemoryInUse(L), before + limit / 8);
        share.BeginFrame();
        EXPECT_EQ(Number("x = getn({1, 2, 3})"), 3);
        luacompat::SetFrameShare(L, nullptr);
    }
    // What a script keeps in a global stays kept, and is reported; a later script still
    // loads, and may let it go.
    g_alerts.clear();
    EXPECT_EQ(lua_dostring(L, "big, n = {}, 0 while 1 do n = n + 1 big[n] = {} end"), LUA40_ERRMEM);
    ASSERT_EQ(g_alerts.size(), 1u);
    EXPECT_TRUE(Contains(g_alerts[0], "script stopped: it needs more than 16777216 bytes")) << g_alerts[0];
    EXPECT_GT(luacompat::MemoryInUse(L), limit / 2);
    EXPECT_EQ(lua_dostring(L, "big = nil"), LUA40_OK);
    EXPECT_EQ(Number("x = 4"), 4);
}

// Resident bytes of the process.
size_t Resident()
{
    FILE* f = std::fopen("/proc/self/statm", "r");
    unsigned long pages = 0, resident = 0;
    if (f) {
        if (std::fscanf(f, "%lu %lu", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// The state counts what its blocks hold, so that its limit bounds the memory the process
// gives it: many small tables take what the process's memory says. A heap whose slabs are
// pinned by a few kept blocks, filled again with blocks of other sizes, round after round,
// takes at most its limit again beside the slabs.
TEST_F(Lua40, MemoryInUseIsWhatTheProcessGivesIt)
{
    const size_t before = luacompat::MemoryInUse(L);
    const size_t residentBefore = Resident();
    ASSERT_EQ(lua_dostring(L, "keep = {} for i = 1, 1000000 do keep[i] = {} end"), LUA40_OK);
    const double counted = static_cast<double>(luacompat::MemoryInUse(L) - before);
    const double held = static_cast<double>(Resident() - residentBefore);
    EXPECT_GE(counted, held * 0.95) << counted << " counted of " << held;
    EXPECT_EQ(lua_dostring(L, "keep = nil collectgarbage()"), LUA40_OK);

    const size_t limit = size_t(32) << 20;
    luacompat::SetBudget(L, luacompat::kInstructionLimit, limit);
    const size_t start = Resident();
    ASSERT_EQ(lua_dostring(L, "pins = {}"), LUA40_OK);
    // Each round keeps one block in a thousand of what it made.
    for (const char* made : {"{}", "strrep('a', 40) .. n", "strrep('b', 150) .. n", "{1, 2, 3, 4, 5, 6, 7, 8, 9}"}) {
        const std::string round = std::string("local t, n = {}, 0 while 1 do n = n + 1 t[n] = ") + made +
                                  " if mod(n, 1000) == 0 then tinsert(pins, t[n]) end end";
        EXPECT_EQ(lua_dostring(L, round.c_str()), LUA40_ERRMEM) << made;
        ASSERT_EQ(lua_dostring(L, "collectgarbage()"), LUA40_OK);
    }
    EXPECT_LT(Resident() - start, 2 * limit + (size_t(8) << 20));
    EXPECT_EQ(lua_dostring(L, "pins = nil"), LUA40_OK);
}

// The owner's budget grants the state's memory ahead of its growth and takes it back as it
// shrinks, both a step of some size at a time: a collection freeing a million blocks asks a
// few times, not once a block (the owner's budget is shared, and asking it takes a lock).
TEST_F(Lua40, MemoryGrantFollowsTheHeapAFewStepsAtATime)
{
    size_t granted = 0, asked = 0;
    luacompat::SetMemoryGrant(L, [&](size_t bytes) {
        ++asked;
        granted = bytes;
        return true;
    });
    ASSERT_EQ(lua_dostring(L, "keep = {} for i = 1, 1000000 do keep[i] = {} end"), LUA40_OK);
    const size_t full = luacompat::MemoryInUse(L);
    EXPECT_GT(full, size_t(48) << 20);
    EXPECT_GE(granted + (size_t(1) << 20), full);
    const size_t growing = asked;
    EXPECT_LT(growing, 100u);
    ASSERT_EQ(lua_dostring(L, "keep = nil collectgarbage()"), LUA40_OK);
    EXPECT_LT(asked - growing, 100u);
    EXPECT_LT(granted, full / 4) << "the grant went back with the memory";
    EXPECT_GE(granted + (size_t(1) << 20), luacompat::MemoryInUse(L));
}

// Each rewrite is one pass: a source of many loops or long-string levels costs what its
// length does (with a pass per loop or per level each of these took seconds).
TEST_F(Lua40, RewriteOfLoopsAndLongStringsIsOnePass)
{
    struct Case {
        const char* chunk;
        double expected;
    } cases[] = {
        // A loop in the list of another, and one in a function in that list.
        {"local s = 0 for k, v in {10, 20} do for a, b in {1, 2} do s = s + v * b end end x = s", 90},
        {"for k, v in (function() local s = 0 for a, b in {1, 2} do s = s + b end return {s} end)() do x = v end", 3},
        {"local t = {} for k in {[5] = 1} do t[1] = k end x = t[1]", 5},
        // A loop with no "do" is left as written, and fails as written.
        {"x = dostring('for a in(') == nil and 1 or 0", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(Number(c.chunk), c.expected) << c.chunk;
    // A long string whose text ends like a closing bracket of the level it gets.
    EXPECT_EQ(String("x = [[a]=]]"), "a]=");

    EXPECT_EQ(Number("x = dostring(strrep('for a in(', 50000)) == nil and 1 or 0"), 1);
    EXPECT_EQ(Number("local t = {} for i = 1, 2000 do t[i] = ']' .. strrep('=', i) .. ']' end "
                     "local s = table.concat(t, ' ') .. ' ' x = dostring('return [[' .. s .. ']]') == s and 1 or 0"),
              1);
}

// The rewrite's memory is the state's while it lasts: a source whose rewrite does not fit
// in what the budget has left is refused with the budget's error, from the host and from
// a script, and the state goes on. Compiling a source is charged to the run by its length.
TEST_F(Lua40, RewriteAndSourceCountAgainstTheBudget)
{
    const size_t limit = size_t(8) << 20;
    luacompat::SetBudget(L, luacompat::kInstructionLimit, limit);
    // A comment, so that nothing but the rewrite needs room.
    const std::string comment = "--" + std::string(limit, '-');
    g_alerts.clear();
    {
        luacompat::ScopedRunName name(L, "page \"第一页\", event \"页面进入\"");
        EXPECT_EQ(lua_dobuffer(L, comment.data(), comment.size(), "=big"), LUA40_ERRMEM);
    }
    ASSERT_EQ(g_alerts.size(), 1u);
    EXPECT_EQ(g_alerts[0], "error: page \"第一页\", event \"页面进入\": script stopped: it needs more than 8388608 "
                           "bytes\n");
    EXPECT_EQ(Number("x = 4"), 4);

    // A script holding a source of more than half the budget cannot run it.
    luacompat::SetBudget(L, luacompat::kInstructionLimit, luacompat::kMemoryLimit);
    EXPECT_EQ(Number("s = '--' .. strrep('-', 5 * 2^20) collectgarbage() x = 1"), 1);
    luacompat::SetBudget(L, luacompat::kInstructionLimit, limit);
    g_alerts.clear();
    EXPECT_EQ(Number("x = dostring(s) == nil and 1 or 0"), 1);
    ASSERT_EQ(g_alerts.size(), 1u);
    EXPECT_TRUE(Contains(g_alerts[0], "script stopped: it needs more than 8388608 bytes")) << g_alerts[0];
    EXPECT_EQ(Number("s = strsub(s, 1, 2^20) collectgarbage() x = dostring(s .. ' \\n return 6')"), 6);

    // Steps: a source of 40000 bytes costs more than a million.
    luacompat::SetBudget(L, 1000000, limit);
    const std::string spaces = std::string(40000, ' ') + "x = 1";
    g_alerts.clear();
    EXPECT_EQ(lua_dobuffer(L, spaces.data(), spaces.size(), "=spaces"), LUA40_ERRRUN);
    ASSERT_EQ(g_alerts.size(), 1u);
    EXPECT_TRUE(Contains(g_alerts[0], "script stopped after 1000000 instructions")) << g_alerts[0];
    EXPECT_EQ(Number("x = 5"), 5);
}

TEST_F(Lua40, RepeatWithoutLongLoops)
{
    EXPECT_EQ(String("x = strrep('', 2147483647) .. strrep('ab', 0) .. strrep('ab', -5) .. 'z'"), "z");
    EXPECT_EQ(String("x = strrep('ab', 3) .. ('c'):rep(2)"), "abababcc");
    // Made by doubling: every count, a power of two or between two, is its pieces joined.
    EXPECT_EQ(Number("x = 0 for _, p in {'x', '字', 'abc\\0d'} do for t = 1, 70 do local s = '' "
                     "for i = 1, t do s = s .. p end if strrep(p, t) == s then x = x + 1 end end end"),
              3 * 70);
    EXPECT_EQ(Number("x = strlen(strrep('字', 1000001))"), 2000002);
    g_alerts.clear();
    EXPECT_EQ(lua_dostring(L, "x = strrep('abc', 2147483647)"), LUA40_ERRRUN);
    ASSERT_EQ(g_alerts.size(), 1u);
    EXPECT_TRUE(Contains(g_alerts[0], "result too large")) << g_alerts[0];
}

TEST_F(Lua40, PatternsTooDeepForTheStackAreRefused)
{
    // Without the check this pattern takes the matcher three million calls deep.
    struct Case {
        const char* chunk;
        const char* expected;
    } refused[] = {
        {"x = strfind(s, strrep('a?', 3000000))", "pattern too complex"},
        {"x = string.match(s, strrep('a*', 201))", "pattern too complex"},
        {"x = gsub(s, strrep('(a-)', 300), '')", "pattern too complex"},
        {"for w in string.gmatch(s, strrep('a+', 300)) do end", "pattern too complex"},
    };
    ASSERT_EQ(lua_dostring(L, "s = strrep('a', 3000000)"), LUA40_OK);
    for (const Case& c : refused) {
        g_alerts.clear();
        EXPECT_EQ(lua_dostring(L, c.chunk), LUA40_ERRRUN) << c.chunk;
        ASSERT_EQ(g_alerts.size(), 1u) << c.chunk;
        EXPECT_TRUE(Contains(g_alerts[0], c.expected)) << g_alerts[0];
    }
    // Patterns a script writes, escapes and plain finds are untouched.
    EXPECT_EQ(Number("x = strfind('a+b=c', '+', 1, 1)"), 2);
    EXPECT_EQ(Number("x = strfind(strrep('*', 500), strrep('*', 400), 1, 1)"), 1);
    EXPECT_EQ(Number("x = strfind(strrep('*', 500), strrep('%*', 400))"), 1);
    EXPECT_EQ(String("x = gsub('x = 12, y = 345', '(%w+) = (%d+)', '%2=%1')"), "12=x, 345=y");
    EXPECT_EQ(String("x = string.match('key: value', '^(%a+):%s*(.-)$')"), "key");
}

TEST_F(Lua40, LibraryWorkCountsAgainstTheBudget)
{
    // A few instructions a turn around a call that goes through a large string or table:
    // without the charge each would run for hours inside the bound.
    luacompat::SetBudget(L, 1000000, luacompat::kMemoryLimit);
    const char* hostile[] = {
        "local s = strrep('x', 1000000) while 1 do strfind(s, 'y') end",
        "local s = strrep('x', 1000000) while 1 do local n = strlen(gsub(s, 'x', 'x')) end",
        "while 1 do local x = strrep('x', 4000000) end",
        "local t = {} for i = 1, 100000 do t[i] = i end while 1 do table.insert(t, 1, 0) table.remove(t, 1) end",
        "local t = {} for i = 1, 100000 do t[i] = i end while 1 do sort(t) end",
        "local t = {} for i = 1, 100000 do t[i] = 'x' end while 1 do local s = table.concat(t) end",
        "local t = {} for i = 1, 100000 do t[i] = i end while 1 do table.maxn(t) end",
        "local s = strrep('1', 65536) while 1 do local x = s + 0 end",
        "local s = strrep('1', 65536) while 1 do local x = tonumber(s) end",
    };
    for (const char* chunk : hostile) {
        g_alerts.clear();
        EXPECT_EQ(lua_dostring(L, chunk), LUA40_ERRRUN) << chunk;
        ASSERT_EQ(g_alerts.size(), 1u) << chunk;
        EXPECT_TRUE(Contains(g_alerts[0], "script stopped after 1000000 instructions")) << g_alerts[0];
    }
    // The same functions on what a script has at hand pass, and answer as before.
    EXPECT_EQ(String("local t = {3, 1, 2} sort(t) table.insert(t, 1, 0) table.remove(t) "
                     "x = table.concat(t, ',') .. table.maxn(t) .. strfind('abc', 'c')"),
              "0,1,233");
    EXPECT_EQ(lua_dostring(L, "table.insert(5, 1)"), LUA40_ERRRUN);
    EXPECT_TRUE(Contains(g_alerts.back(), "table expected, got number")) << g_alerts.back();
}

// A call whose size says it costs more than the run has left stops before it allocates: the
// state's memory never grows toward the result, and the stop is at the same step each time.
TEST_F(Lua40, DearCallsStopBeforeTheyAllocate)
{
    size_t most = 0;
    luacompat::SetMemoryGrant(L, [&](size_t bytes) {
        most = std::max(most, bytes);
        return true;
    });
    luacompat::SetBudget(L, 10000000, luacompat::kMemoryLimit);
    const char* dear[] = {
        "x = strrep('a', 67108864)",
        "x = strrep('ab', 33554432)",
        "local s = strrep('a', 1048576) x = 0 while 1 do x = x + 1 local t = strupper(s) end",
        "local s = strrep('a', 1048576) x = 0 while 1 do x = x + 1 local t = string.reverse(s) end",
        "local s = strrep('a', 4194304) x = table.concat({s, s, s, s, s, s, s, s})",
    };
    for (const char* chunk : dear) {
        std::vector<double> turns;
        for (int run = 0; run < 2; ++run) {
            g_alerts.clear();
            most = 0;
            EXPECT_EQ(lua_dostring(L, chunk), LUA40_ERRRUN) << chunk;
            ASSERT_EQ(g_alerts.size(), 1u) << chunk;
            EXPECT_TRUE(Contains(g_alerts[0], "script stopped after 10000000 instructions")) << g_alerts[0];
            EXPECT_LT(most, size_t(32) << 20) << chunk;
            lua_getglobal(L, "x");
            turns.push_back(lua_tonumber(L, -1));
            lua_pop(L, 1);
            ASSERT_EQ(lua_dostring(L, "x = nil collectgarbage()"), LUA40_OK);
        }
        EXPECT_EQ(turns[0], turns[1]) << chunk;
    }
    // At a size the run can pay for, the same calls answer.
    EXPECT_EQ(String("x = strupper(strrep('ab', 3)) .. strlen(strrep('a', 1048576))"), "ABABAB1048576");
}

// Strings that rep, upper, lower and reverse write in place are the state's strings: one equal
// to a string it holds is that string (a key finds its entry, a long one compares equal).
TEST_F(Lua40, StringsWrittenInPlaceAreTheStringsTheStateHolds)
{
    const struct {
        const char* chunk;
        const char* expected;
    } cases[] = {
        {"local t = {abcabc = 'found'} x = t[strrep('abc', 2)]", "found"},
        {"local t = {ABC = 'found'} x = t[strupper('abc')]", "found"},
        {"local t = {abc = 'found'} x = t[strlower('ABC')]", "found"},
        {"local t = {cba = 'found'} x = t[string.reverse('abc')]", "found"},
        {"local t = {['中文中文'] = 'found'} x = t[strrep('中文', 2)]", "found"},
        {"x = strupper('中文abc') .. strlower('中文ABC')", "中文ABC中文abc"},
        {"local s = strrep('ab', 100000) x = s == strrep('ab', 100000) and strlen(s) .. '' or 'apart'", "200000"},
        {"local s = strrep('b', 99999) .. 'a' x = s == string.reverse(strrep('a', 1) .. strrep('b', 99999)) and 'same' "
         "or 'apart'",
         "same"},
        {"local s = strrep('a', 300000) x = strupper(s) == strrep('A', 300000) and 'same' or 'apart'", "same"},
        {"x = strrep('x', 0) .. '|' .. strupper('') .. '|'", "||"},
    };
    for (const auto& c : cases) EXPECT_EQ(String(c.chunk), c.expected) << c.chunk;
}

struct StopCase {
    const char* chunk;
    bool stops;
};

// Runs each chunk under a budget of steps: those marked stop with the budget's message, the
// others end well; what they kept is dropped after each.
void ExpectBudgetStops(lua_State* L, long long steps, std::initializer_list<StopCase> cases)
{
    luacompat::SetBudget(L, steps, luacompat::kMemoryLimit);
    const std::string message = "script stopped after " + std::to_string(steps) + " instructions";
    for (const auto& c : cases) {
        g_alerts.clear();
        EXPECT_EQ(lua_dostring(L, c.chunk), c.stops ? LUA40_ERRRUN : LUA40_OK) << c.chunk;
        if (c.stops) {
            ASSERT_EQ(g_alerts.size(), 1u) << c.chunk;
            EXPECT_TRUE(Contains(g_alerts[0], message)) << g_alerts[0];
        } else {
            EXPECT_TRUE(g_alerts.empty()) << c.chunk << ": " << g_alerts.front();
        }
        ASSERT_EQ(lua_dostring(L, "g = nil collectgarbage()"), LUA40_OK);
    }
}

// Memory a run keeps past what the state held when it began is charged as it grows (its pages
// are fresh), so that a run keeping its long strings stops where one that drops them goes on.
TEST_F(Lua40, GrowthARunKeepsIsCharged)
{
    ExpectBudgetStops(L, 50000000,
                      {
                          {"for i = 1, 64 do local s = strrep('x', 1048576 + i) end", false},
                          {"g = {} for i = 1, 64 do g[i] = strrep('x', 1048576 + i) end", true},
                          {"g = {} for i = 1, 64 do g['键' .. i] = strrep('中', 349526 + i) end", true},
                          {"g = {} for i = 1, 24 do g[i] = strrep('x', 1048576 + i) end", false},
                      });
}

// A block past the size the C library keeps freed memory for is mapped anew each time it is
// made: its pages are charged as fresh even where the state does not grow past its most, so
// that a run making and dropping strings of 32 MiB stops where one of 16 MiB goes on.
TEST_F(Lua40, BlocksAlwaysMappedAnewAreChargedAsFresh)
{
    ExpectBudgetStops(
        L, 120000000,
        {
            {"local s = strrep('x', 33554432) for i = 1, 3 do s = nil collectgarbage() s = strrep('y', 33554432) end", true},
            {"local s = strrep('中', 16777216) for i = 1, 3 do s = nil collectgarbage() s = strrep('文', 16777216) end", true},
            {"local s = strrep('x', 16777216) for i = 1, 7 do s = nil collectgarbage() s = strrep('y', 16777216) end", false},
        });
}

// What each call gives, types and values, or its error: the same chunk is run on a
// state of our own and on a bare Lua 5.1 state with the library as Lua ships it.
const char kShow[] = R"lua(
function show(...)
  local t = {}
  for i = 1, select("#", ...) do
    local v = select(i, ...)
    t[i] = type(v) .. ":" .. tostring(v)
  end
  return table.concat(t, ",")
end
function all(f, ...)
  local t = {}
  for a, b, c in f(...) do t[getn(t) + 1] = show(a, b, c) end
  return table.concat(t, ";")
end
)lua";

std::string CaseChunk(const std::string& expression)
{
    return "x = show(pcall(function() return " + expression + " end))";
}

std::string GlobalX(lua_State* L)
{
    lua_getglobal(L, "x");
    const char* s = lua_tostring(L, -1);
    std::string r = s ? std::string(s, lua_objlen(L, -1)) : "(none)";
    lua_pop(L, 1);
    return r;
}

std::string ShowOnOurState(lua_State* L, const std::string& expression)
{
    const std::string chunk = CaseChunk(expression);
    EXPECT_EQ(lua_dobuffer(L, chunk.data(), chunk.size(), "=case"), LUA40_OK) << expression;
    return GlobalX(L);
}

std::string ShowOnBareLua(lua_State* L, const std::string& expression)
{
    const std::string chunk = CaseChunk(expression);
    if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "=case") != 0 || lua_pcall(L, 0, 0, 0) != 0)
        return std::string("failed: ") + lua_tostring(L, -1);
    return GlobalX(L);
}

TEST_F(Lua40, PatternsGiveWhatLuaGives)
{
    // GBK: 中 D6D0, 文 CEC4, 测 B2E2, 试 CAD4, 丁 B6A1; 誠 E051 has an ASCII trail byte.
    const char* cases[] = {
        // find: plain, init, specials
        "string.find('hello world', 'o w')", "string.find('hello', 'l', -2)", "string.find('hello', 'l', 10)",
        "string.find('hello', 'h', -10)", "string.find('hello', '', 3)", "string.find('', '')",
        "string.find('a+b', '+', 1, true)", "string.find('a.b', '.', 2, 1)", "strfind('abc', 'c', 0)",
        "string.find('aaab', 'aab')", "string.find('a\\0b\\0c', '\\0c')", "string.find('a\\0b', 'b\\0')",
        // anchors
        "string.find('abc', '^b')", "string.find('abc', '^a')", "string.find('abc', 'c$')",
        "string.find('abc$', 'c$')", "string.find('a$c', '$c')", "string.find('abc', '^abc$')",
        "string.match('  x', '^%s*(.-)$')", "string.find('aXb', '^', 2)",
        // classes and their complements
        "string.match('ab12cd', '%d+')", "string.match('ab12cd', '%D+')", "string.match('Hello', '%u%l+')",
        "string.match('a, b!', '%p')", "string.match('x\\ty', '%s')", "string.match('x\\ty', '%S+$')",
        "string.match('ff0Zq', '%x+')", "string.match('_ab9-', '%w+')", "string.match('a\\1b', '%c')",
        "string.match('ab\\0cd', '%z')", "string.match('ab\\0cd', '%Z+', 3)", "string.match('a.b', '%.')",
        "string.match('50%', '%d%%')", "string.match('a]b', '%]')", "string.match('abc', '.')",
        // sets
        "string.match('hello42', '[a-z]+')", "string.match('x-y', '[a-]+')", "string.match('a-z', '[%a-]+')",
        "string.match('a]b', '[]]')", "string.match('abc123', '[^%a]+')", "string.match('^x', '[%^x]+')",
        "string.match('a-b', '[-a]+')", "string.match('abz', '[z-a]')", "string.match('x', '[^]')",
        "string.match('-', '[a-]')", "string.match('q]', '[^%]]')",
        // repetition
        "string.match('aaa', 'a*')", "string.match('aaa', 'a-')", "string.match('aaa', 'a-$')",
        "string.match('baaa', 'a+')", "string.match('ab', 'a?b')", "string.match('b', 'a?b')",
        "string.match('<a><b>', '<(.-)>')", "string.match('<a><b>', '<(.*)>')", "string.match('xy', 'x*y*z*')",
        // captures
        "string.match('key = value', '(%w+)%s*=%s*(%w+)')", "string.find('hello', '(l)(l)')",
        "string.match('hello', '()ll()')", "string.find('hello', '()')", "string.match('abcabc', '(abc)%1')",
        "string.match('aa', '(a)%1%1')", "string.match('x', '(()x)')", "string.match('abab', '((a)(b))%1')",
        "string.match('a', '()%1')", "string.match('aXa', '(.)X%1')",
        // balance and frontier
        "string.match('f(a(b)c)d', '%b()')", "string.match('((x)', '%b()')", "string.match('[a]', '%b[]')",
        "string.match('THE (quick) fox', '%f[%a]%a+')", "string.gsub('THE (quick) fox', '%f[%a]%a+', 'W')",
        "string.find('abc', '%f[%z]')", "string.find('abc', '%f[%Z]')", "string.match('a1', '%f[%d]%d')",
        // gmatch, gfind, '^' being literal there, empty matches
        "all(string.gmatch, 'one two  three', '%a+')", "all(string.gmatch, 'k=v, a=b', '(%w+)=(%w+)')",
        "all(string.gmatch, 'abc', '')", "all(string.gmatch, '^a^b', '^.')", "all(string.gmatch, 'abc', '()')",
        "all(string.gmatch, 'aXbXc', '[^X]*')",
        // gsub: strings, %0..%9, '%' before others, tables, functions, counts, anchors
        "gsub('hello world', 'o', '0')", "gsub('hello', '', '-')", "gsub('abc', '%w', '%0%0')",
        "gsub('abc', '(%w)', '[%1]')", "gsub('abc', 'b', '%%')", "gsub('abc', 'b', '%x')", "gsub('abc', 'b', 'x%')",
        "gsub('hello world', '(%w+) (%w+)', '%2 %1')", "gsub('abc', '%w', '%1')",
        "gsub('a b c', '%a', 'x', 2)", "gsub('a b c', '%a', 'x', 0)", "gsub('a b c', '%a', 'x', -1)",
        "gsub('aaa', '^a', 'b')", "gsub('aaa', 'a$', 'b')", "gsub('abc', '.-', '-')", "gsub('', '', 'x')",
        "gsub('$x $y', '%$(%w+)', {x = 'one', y = false})", "gsub('$x $y', '%$(%w+)', {x = 1.5})",
        "gsub('a1b2', '%d', function(d) return d * 2 end)", "gsub('a1b2', '%a', function() return nil end)",
        "gsub('abc', '(b)()', function(c, p) return c .. p end)", "gsub('abc', 'b', 42)",
        // GBK text
        "string.find('\\214\\208\\206\\196\\178\\226\\202\\212', '\\178\\226')",
        "string.match('\\214\\208\\206\\196abc', '[\\129-\\254][\\64-\\254]')",
        "gsub('\\214\\208\\206\\196', '[\\129-\\254][\\64-\\254]', '<%0>')",
        "all(string.gmatch, '\\214\\208A\\206\\196', '[\\128-\\255]+')",
        "string.find('\\224\\81\\182\\161', 'Q')", "string.match('\\224\\81x', '%a+')",
        "string.match('\\214\\208 \\206\\196', '^(%S+)%s+(%S+)$')", "gsub('\\214\\208\\206\\196', '.', '%0 ')",
        // errors
        "string.find('a', '%')", "string.find('a', '[a')", "string.find('a', '[^')", "string.match('a', '%1')",
        "string.match('a', '(a')", "string.match('a', 'a)')", "string.match('a', '%b')", "string.match('a', '%ba')",
        "string.match('a', '%fa')", "gsub('a', 'a', '%2')", "gsub('a', '(a', 'x')", "gsub('a', 'a', true)",
        "gsub('a', 'a', {a = {}})", "gsub('a', 'a', function() return {} end)", "string.find({}, 'a')",
        "string.match('a', '(((((((((((((((((((((((((((((((((a)))))))))))))))))))))))))))))))))')",
        "string.match('a', '%0')", "string.gmatch('a')", "string.match('a', '[%')",
        // the string and table functions of our own that are not patterns
        "string.upper('aB1\\214\\208z')", "string.lower('AbC\\206\\196')", "string.reverse('ab\\0c')",
        "string.upper('')", "string.reverse('')", "(12):upper()", "string.upper()", "string.lower({})",
        "string.reverse(nil)", "unpack({1, 2, 3})", "unpack({1, nil, 3}, 2)", "unpack({1, 2}, 0, 3)",
        "unpack({1, 2}, 3)", "unpack({1, 2}, -1, 1)", "unpack({n = 5})", "unpack()", "unpack(5)",
        "unpack({}, 'a')", "unpack({}, 1, 'b')", "unpack({}, 1, 1e8)",
    };
    lua_State* bare = luaL_newstate();
    ASSERT_NE(bare, nullptr);
    luaL_openlibs(bare);
    lua_pushcfunction(bare, [](lua_State* S) -> int {
        lua_pushinteger(S, static_cast<lua_Integer>(lua_objlen(S, 1)));
        return 1;
    });
    lua_setglobal(bare, "getn");
    ASSERT_EQ(luaL_dostring(bare, "strfind = string.find gsub = string.gsub"), 0);
    ASSERT_EQ(luaL_dostring(bare, kShow), 0);
    ASSERT_EQ(lua_dostring(L, kShow), LUA40_OK);
    for (const char* expression : cases) {
        const std::string ours = ShowOnOurState(L, expression);
        EXPECT_EQ(ours, ShowOnBareLua(bare, expression)) << expression;
        EXPECT_EQ(ours.find("failed:"), std::string::npos) << expression;
    }
    lua_close(bare);
    // A few answers spelled out, so that both sides cannot drift together.
    EXPECT_EQ(ShowOnOurState(L, "string.find('hello', '(l)(l)')"), "boolean:true,number:3,number:4,string:l,string:l");
    EXPECT_EQ(ShowOnOurState(L, "gsub('\\214\\208\\206\\196', '[\\129-\\254][\\64-\\254]', '<%0>')"),
              "boolean:true,string:<\xD6\xD0><\xCE\xC4>,number:2");
    EXPECT_EQ(ShowOnOurState(L, "string.match('f(a(b)c)d', '%b()')"), "boolean:true,string:(a(b)c)");
    EXPECT_EQ(ShowOnOurState(L, "string.match('a', '%ba')"), "boolean:false,string:case:1: unbalanced pattern");
    // A range whose length overflows an int (Lua's own unpack crashes on it).
    EXPECT_EQ(ShowOnOurState(L, "unpack({}, -2147483647, 2147483647)"),
              "boolean:false,string:case:1: too many results to unpack");
}

// Runaway loops around work that costs more time than its instructions: each is charged
// what it costs, so that it stops as soon as a plain endless loop would.
TEST_F(Lua40, RunawayFormsStopWithTheBudget)
{
    luacompat::SetBudget(L, 1000000, luacompat::kMemoryLimit);
    const char* runaway[] = {
        "while 1 do local t = {} end",
        "local t = setmetatable({}, {__index = function(t, k) return k end}) while 1 do local x = t.a end",
        "local s = strrep('x', 1000) while 1 do local y = strupper(s) end",
        "local s = strrep('X', 100000) while 1 do local y = strlower(s) end",
        "local s = strrep('x', 1000) while 1 do local y = string.reverse(s) end",
        "while 1 do local x = strrep('x', 100000) end",
        "local t = {} for i = 1, 1000 do t[i] = i end while 1 do local a = unpack(t) end",
        "local t = {1, 2, 3} while 1 do local a = {unpack(t)} end",
    };
    auto expectStopped = [this](const char* chunk) {
        g_alerts.clear();
        {
            luacompat::ScopedRunName name(L, "object \"图形\", event \"计时\"");
            EXPECT_EQ(lua_dostring(L, chunk), LUA40_ERRRUN) << chunk;
        }
        ASSERT_EQ(g_alerts.size(), 1u) << chunk;
        EXPECT_EQ(g_alerts[0], "error: object \"图形\", event \"计时\": script stopped after 1000000 instructions\n");
        EXPECT_EQ(lua_gettop(L), 0) << chunk;
        EXPECT_EQ(String("x = strupper('ab') .. getn({unpack({1, 2, 3})})"), "AB3") << chunk;
    };
    for (const char* chunk : runaway) expectStopped(chunk);
    // A string made again each turn is found in the state and allocates nothing; its bytes
    // are charged all the same, and so is writing a number as text: these get few turns.
    const struct {
        const char* chunk;
        double turns;
    } copying[] = {
        {"local s = strrep('x', 100000) while 1 do n = n + 1 local x = strsub(s, 2) end", 200},
        {"local s = strrep('x', 100000) while 1 do n = n + 1 local x = string.sub(s, 1, -2) end", 200},
        {"local s = strrep('x', 100000) while 1 do n = n + 1 local x = format('%s', s) end", 200},
        {"local t = {strrep('x', 50000), strrep('y', 50000)} while 1 do n = n + 1 local x = table.concat(t) end",
         200},
        {"while 1 do n = n + 1 local x = tostring(1.5) end", 12000},
        {"local s = strrep('x', 100000) while 1 do n = n + 1 local x = gsub(s, 'y', 'z') end", 6},
        {"local s = strrep('x', 100000) while 1 do n = n + 1 local x = s .. 'a' end", 200},
        {"local s = strrep('x', 1000) while 1 do n = n + 1 local x = s .. 'a' end", 12000},
        {"while 1 do n = n + 1 local x = n .. '' end", 12000},
        // A new long string each turn pays for the memory it takes.
        {"local s = strrep('x', 100000) while 1 do n = n + 1 local x = s .. n end", 60},
        // A string of a few hundred bytes found in the state pays for its hash and look-up;
        // a date for reading the time zone; table.concat for each element it joins.
        {"local s = strrep('x', 256) while 1 do n = n + 1 local x = strsub(s, 2) end", 16000},
        {"while 1 do n = n + 1 local x = date('%c') end", 1000},
        {"local t = {} for i = 1, 16 do t[i] = '课' end while 1 do n = n + 1 local x = table.concat(t) end", 4000},
        // Each conversion of a format is paid for before it is made.
        {"local f = strrep('%c', 1000) while 1 do n = n + 1 local x = date(f) end", 16},
        {"local t = {} for i = 1, 200 do t[i] = i / 3 end local f = strrep('%5.2f ', 200) "
         "while 1 do n = n + 1 local x = format(f, unpack(t)) end",
         80},
    };
    for (const auto& c : copying) {
        lua_dostring(L, "n = 0");
        expectStopped(c.chunk);
        EXPECT_LE(Number("x = n"), c.turns) << c.chunk;
    }
    // The same calls on a script's own sizes go through.
    std::string expected;
    for (int i = 0; i < 1000; ++i) expected += "ab";
    EXPECT_EQ(String("x = strlower(strrep('Ab', 1000)) .. table.concat({unpack({1, 2, 3}, 2)})"), expected + "23");
}

TEST_F(Lua40, PatternBacktrackingStopsWithTheBudget)
{
    // About 10^10 steps of backtracking in one call: it ends with the budget's stop (one of
    // 10^7 steps, set for the test: the real one takes seconds a call), and a script cannot
    // catch the stop and call again.
    luacompat::SetBudget(L, 10000000, luacompat::kMemoryLimit);
    const char* hostile[] = {
        "x = strfind(strrep('a', 30), strrep('a*', 12) .. 'b')",
        "while 1 do pcall(strfind, strrep('a', 30), strrep('a*', 12) .. 'b') end",
        "x = gsub(strrep('a', 30), strrep('a-', 12) .. 'b', '')",
        "for w in string.gmatch(strrep('a', 30), strrep('(a*)', 12) .. '%1b') do end",
        "x = string.match(strrep('(', 200000), '%b()')",
        "local s = strrep('x', 100000) .. 'y' x = strfind(strrep('x', 200000), s, 1, 1)",
    };
    for (const char* chunk : hostile) {
        g_alerts.clear();
        EXPECT_EQ(lua_dostring(L, chunk), LUA40_ERRRUN) << chunk;
        ASSERT_EQ(g_alerts.size(), 1u) << chunk;
        EXPECT_TRUE(Contains(g_alerts[0], "script stopped after 10000000 instructions")) << g_alerts[0];
        EXPECT_EQ(Number("x = 5"), 5) << chunk;
    }
    // The same patterns on text they match, and steps counted on a smaller budget.
    EXPECT_EQ(Number("x = strfind(strrep('a', 30) .. 'b', strrep('a*', 12) .. 'b')"), 1);
    luacompat::SetBudget(L, 100000, luacompat::kMemoryLimit);
    EXPECT_EQ(lua_dostring(L, "x = strfind(strrep('a', 14), strrep('a*', 6) .. 'b')"), LUA40_ERRRUN);
    EXPECT_EQ(Number("x = strfind(strrep('a', 8), strrep('a*', 3) .. 'b') or 7"), 7);
}

}  // namespace
