// The string library's pattern functions (find, match, gmatch, gfind, gsub) with a matcher
// of our own that charges each of its steps to the run's budget: backtracking stops where
// a loop of the same length would. Results are those of Lua 5.1's matcher.
#pragma once

#include "platform/script/lua40.h"

namespace luacompat {

// Replaces the pattern functions of the table on top of the stack (the string table).
void InstallPatternFunctions(lua_State* L);

}  // namespace luacompat
