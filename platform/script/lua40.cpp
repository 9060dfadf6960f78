#include "platform/script/lua40.h"

#include <cstdio>
#include <cstring>

namespace {

// Opens one 5.1 library through a protected call, as the 5.1 manual asks.
void OpenLibrary(lua_State* L, lua_CFunction open, const char* name)
{
    lua_pushcfunction(L, open);
    lua_pushstring(L, name);
    lua_call(L, 1, 0);
}

void RunPrelude(lua_State* L, const char* name, const char* code)
{
    if (luaL_loadbuffer(L, code, std::strlen(code), name) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
        std::fprintf(stderr, "script prelude %s: %s\n", name, lua_tostring(L, -1));
        lua_pop(L, 1);
    }
}

void SetGlobalNil(lua_State* L, const char* name)
{
    lua_pushnil(L);
    lua_setglobal(L, name);
}

// 4.0's default _ALERT writes the message to the error output.
int DefaultAlert(lua_State* L)
{
    const char* msg = lua_tostring(L, 1);
    std::fputs(msg ? msg : "(error object is not a string)", stderr);
    return 0;
}

// dostring(s [, name]): the chunk's results; nil when it fails.
int DoStringGlobal(lua_State* L)
{
    size_t n = 0;
    const char* s = luaL_checklstring(L, 1, &n);
    const char* name = luaL_optstring(L, 2, nullptr);
    int top = lua_gettop(L);
    if (lua_dobuffer(L, s, n, name) != LUA40_OK) {
        lua_pushnil(L);
        return 1;
    }
    int results = lua_gettop(L) - top;
    if (results == 0) {
        lua_pushnumber(L, 1);
        return 1;
    }
    return results;
}

// Hands an error message to _ERRORMESSAGE, or to _ALERT when that is missing.
void ReportError(lua_State* L, int messageIndex)
{
    const char* handlers[] = {"_ERRORMESSAGE", "_ALERT"};
    for (const char* h : handlers) {
        lua_getglobal(L, h);
        if (lua_isfunction(L, -1)) {
            lua_pushvalue(L, messageIndex);
            if (lua_pcall(L, 1, 0, 0) != 0) lua_pop(L, 1);
            return;
        }
        lua_pop(L, 1);
    }
}

int MapStatus(int status)
{
    switch (status) {
    case 0:
        return LUA40_OK;
    case LUA_ERRSYNTAX:
        return LUA40_ERRSYNTAX;
    case LUA_ERRMEM:
        return LUA40_ERRMEM;
    case LUA_ERRERR:
        return LUA40_ERRERR;
    default:
        return LUA40_ERRRUN;
    }
}

const char kBasePrelude[] = R"lua(
function __zv_iter(x, ...)
  if type(x) == "table" then return next, x, nil end
  return x, ...
end

function _ERRORMESSAGE(msg)
  if type(_ALERT) == "function" then _ALERT("error: " .. tostring(msg) .. "\n") end
end

function getn(t)
  local n = rawget(t, "n")
  if type(n) == "number" then return n end
  local max = 0
  for k in next, t do
    if type(k) == "number" and k > max then max = k end
  end
  return max
end

function tinsert(t, ...)
  local n = getn(t)
  local pos, value
  if select("#", ...) >= 2 then pos, value = ... else pos, value = n + 1, ... end
  rawset(t, "n", n + 1)
  for i = n, pos, -1 do rawset(t, i + 1, rawget(t, i)) end
  rawset(t, pos, value)
end

function tremove(t, pos)
  local n = getn(t)
  if n <= 0 then return end
  pos = pos or n
  local value = rawget(t, pos)
  for i = pos, n - 1 do rawset(t, i, rawget(t, i + 1)) end
  rawset(t, "n", n - 1)
  rawset(t, n, nil)
  return value
end

function foreach(t, f)
  for k, v in next, t do
    local r = f(k, v)
    if r ~= nil then return r end
  end
end

function foreachi(t, f)
  for i = 1, getn(t) do
    local r = f(i, t[i])
    if r ~= nil then return r end
  end
end

sort = table.sort

function call(f, args, mode, handler)
  mode = mode or ""
  local n = getn(args)
  local packed
  if string.find(mode, "x", 1, true) then
    packed = {pcall(f, unpack(args, 1, n))}
    if not packed[1] then
      local h = handler or _ERRORMESSAGE
      if h then h(packed[2]) end
      return nil
    end
    table.remove(packed, 1)
  else
    packed = {f(unpack(args, 1, n))}
  end
  if string.find(mode, "p", 1, true) then
    packed.n = table.maxn(packed)
    return packed
  end
  return unpack(packed, 1, table.maxn(packed))
end

function globals() return _G end
function getglobal(name) return _G[name] end
function setglobal(name, value) _G[name] = value end
)lua";

const char kStringPrelude[] = R"lua(
strlen = string.len
strsub = string.sub
strlower = string.lower
strupper = string.upper
strchar = string.char
strrep = string.rep
strfind = string.find
gsub = string.gsub
format = string.format
function strbyte(s, i) return (string.byte(s, i or 1)) end
)lua";

// Trigonometry of 4.0 works in degrees.
const char kMathPrelude[] = R"lua(
local radians = math.pi / 180
function sin(x) return math.sin(x * radians) end
function cos(x) return math.cos(x * radians) end
function tan(x) return math.tan(x * radians) end
function asin(x) return math.asin(x) / radians end
function acos(x) return math.acos(x) / radians end
function atan(x) return math.atan(x) / radians end
function atan2(y, x) return math.atan2(y, x) / radians end
abs = math.abs
ceil = math.ceil
floor = math.floor
sqrt = math.sqrt
exp = math.exp
log = math.log
log10 = math.log10
min = math.min
max = math.max
mod = math.fmod
frexp = math.frexp
ldexp = math.ldexp
deg = math.deg
rad = math.rad
random = math.random
randomseed = math.randomseed
PI = math.pi
)lua";

}  // namespace

lua_State* lua_open(int /*stackSize*/) { return luaL_newstate(); }

void lua_baselibopen(lua_State* L)
{
    OpenLibrary(L, luaopen_base, "");
    OpenLibrary(L, luaopen_table, LUA_TABLIBNAME);
    // Scripts come with works from anywhere: no file access.
    SetGlobalNil(L, "dofile");
    SetGlobalNil(L, "loadfile");
    lua_register(L, "_ALERT", DefaultAlert);
    lua_register(L, "dostring", DoStringGlobal);
    RunPrelude(L, "=base", kBasePrelude);
}

void lua_iolibopen(lua_State* L)
{
    // Of 4.0's input/output and system library only the clock and the date stay.
    OpenLibrary(L, luaopen_os, LUA_OSLIBNAME);
    lua_getglobal(L, LUA_OSLIBNAME);
    lua_getfield(L, -1, "date");
    lua_setglobal(L, "date");
    lua_getfield(L, -1, "clock");
    lua_setglobal(L, "clock");
    lua_pop(L, 1);
    SetGlobalNil(L, LUA_OSLIBNAME);
}

void lua_strlibopen(lua_State* L)
{
    OpenLibrary(L, luaopen_string, LUA_STRLIBNAME);
    RunPrelude(L, "=string", kStringPrelude);
}

void lua_mathlibopen(lua_State* L)
{
    OpenLibrary(L, luaopen_math, LUA_MATHLIBNAME);
    RunPrelude(L, "=math", kMathPrelude);
}

void lua_dblibopen(lua_State* /*L*/)
{
    // The debug library reaches past the sandbox; works get none of it.
}

int lua_dobuffer(lua_State* L, const char* buffer, size_t size, const char* name)
{
    if (!buffer) return LUA40_ERRRUN;
    std::string source = luacompat::RewriteSource(buffer, size);
    std::string chunkName = name ? name : std::string(buffer, size);
    int status = luaL_loadbuffer(L, source.data(), source.size(), chunkName.c_str());
    if (status == 0) status = lua_pcall(L, 0, LUA_MULTRET, 0);
    if (status != 0) {
        ReportError(L, lua_gettop(L));
        lua_pop(L, 1);
    }
    return MapStatus(status);
}

int lua_dostring(lua_State* L, const char* source)
{
    if (!source) return LUA40_ERRRUN;
    return lua_dobuffer(L, source, std::strlen(source), nullptr);
}
