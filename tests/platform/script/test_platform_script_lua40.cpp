// The 4.0 interface on Lua 5.1: results codes, errors to _ALERT, the 4.0 global
// library, the syntax rewrite and the sandbox.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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
