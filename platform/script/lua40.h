// The Lua 4.0 interface that works' scripts and the player use, on Lua 5.1.
// Chunks are rewritten from the 4.0-only syntax before they run; the 4.0 global
// library is provided with its own semantics (trigonometry in degrees). Scripts get
// the language, strings and mathematics only: no files, programs or environment.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

// The C++ build of Lua 5.1: errors raised inside C functions unwind C++ frames.
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

// Result codes of lua_dostring as Lua 4.0 gives them.
enum {
    LUA40_OK = 0,
    LUA40_ERRRUN = 1,
    LUA40_ERRFILE = 2,
    LUA40_ERRSYNTAX = 3,
    LUA40_ERRMEM = 4,
    LUA40_ERRERR = 5,
};

#undef lua_open
// A new state with no libraries; stackSize is accepted for compatibility.
lua_State* lua_open(int stackSize = 0);

// The 4.0 library groups. Each opens its part of the sandboxed library and defines the
// 4.0 global functions of that group. lua_iolibopen gives only date and clock;
// lua_dblibopen gives nothing.
void lua_baselibopen(lua_State* L);
void lua_iolibopen(lua_State* L);
void lua_strlibopen(lua_State* L);
void lua_mathlibopen(lua_State* L);
void lua_dblibopen(lua_State* L);

// Runs a chunk of 4.0 source: rewritten, compiled and called with all its results left
// on the stack. On failure the message goes to _ERRORMESSAGE (which hands it to _ALERT)
// and a LUA40_ERR* code is returned.
int lua_dostring(lua_State* L, const char* source);
int lua_dobuffer(lua_State* L, const char* buffer, size_t size, const char* name);

namespace luacompat {

// The 4.0-only syntax rewritten for 5.1, leaving strings and comments alone:
// "for k, v in t do" iterates the table; "%name" (an upvalue) reads the variable;
// a "--" comment always ends at the end of its line. Its work is linear in the source.
std::string RewriteSource(const char* source, size_t size);

// Asked for the bytes the rewrite's memory is about to grow by; false refuses them.
using RewriteRoom = std::function<bool(size_t bytes)>;
// The rewrite into out, its memory (the result included) grown only with room's leave;
// false, and out empty, when room refused.
bool RewriteSource(const char* source, size_t size, std::string& out, const RewriteRoom& room);

}  // namespace luacompat
