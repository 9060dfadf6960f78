// The fuzz targets' budget for a script state: an instruction count and an allocation
// limit, so that a script that loops or grows for good ends in a script error.
#pragma once

#include <cstddef>

#include "platform/script/lua40.h"

namespace fuzzbudget {

constexpr int kInstructions = 200000;
constexpr long long kMemory = 32LL << 20;

struct Budget {
    lua_Alloc alloc = nullptr;
    void* ud = nullptr;
    long long used = 0;  // from when the budget was set
    int steps = 0;
};

inline Budget& Current()
{
    static Budget budget;
    return budget;
}

inline void* LimitedAlloc(void* ud, void* ptr, size_t osize, size_t nsize)
{
    auto* b = static_cast<Budget*>(ud);
    const long long change = static_cast<long long>(nsize) - static_cast<long long>(ptr ? osize : 0);
    if (change > 0 && b->used + change > kMemory) return nullptr;
    void* p = b->alloc(b->ud, ptr, osize, nsize);
    if (p || nsize == 0) b->used += change;
    return p;
}

inline void CountHook(lua_State* L, lua_Debug*)
{
    Current().steps += 1000;
    if (Current().steps > kInstructions) luaL_error(L, "the script ran too long");
}

// Sets the budget on the state, afresh.
inline void Set(lua_State* L)
{
    Budget& b = Current();
    if (b.alloc && lua_getallocf(L, nullptr) == LimitedAlloc) {
        b.used = 0;
        b.steps = 0;
        return;
    }
    b = Budget{};
    b.alloc = lua_getallocf(L, &b.ud);
    lua_setallocf(L, LimitedAlloc, &b);
    lua_sethook(L, CountHook, LUA_MASKCOUNT, 1000);
}

}  // namespace fuzzbudget
