// The fuzz targets' budget for a script state: the player's own instruction and memory
// budget, set lower, so that a script that loops or grows for good ends soon in a script
// error.
#pragma once

#include <cstddef>

#include "platform/script/budget.h"

namespace fuzzbudget {

constexpr long long kInstructions = 200000;
constexpr size_t kMemory = size_t(32) << 20;

// Sets the budget on a state made by lua_open.
inline void Set(lua_State* L) { luacompat::SetBudget(L, kInstructions, kMemory); }

}  // namespace fuzzbudget
