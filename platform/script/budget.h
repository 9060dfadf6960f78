// Text chunks only, and a budget for every run, on the states lua_open makes.
//
// lua_dostring and lua_dobuffer refuse a binary chunk (LUA40_ERRSYNTAX), and so do the
// loadstring, load and dostring that scripts see; string.dump is gone. The outermost run
// on a state starts a fresh budget of VM instructions; the state as a whole has a memory
// limit. A run that exceeds either is stopped (LUA40_ERRRUN for instructions, LUA40_ERRMEM
// for memory), its message goes to _ALERT as any error's does, and the state stays usable.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "platform/script/lua40.h"

namespace luacompat {

// Steps per outermost run, and bytes the whole state may hold. A step is one VM
// instruction; library and host calls are charged the steps their work is worth, so that a
// run of the whole budget holds the frame's thread for under a second whatever it calls,
// while a lesson's work (ten million turns of a tally, a table of five million numbers) fits;
// a state may hold as many bytes as a work's budget.
constexpr long long kInstructionLimit = 300000000;
constexpr size_t kMemoryLimit = size_t(256) << 20;

// Once the owner of a state counts its frames, all the runs on it share one pool of about
// one run's limit (each run at most its own limit, from what is left of it), and each
// frame puts back 1/kFramesToRefill of that limit: one run keeps its whole budget, while runs that
// drain the pool (many objects, or a run restarted frame after frame) spend together no
// more than one run would over those frames.
constexpr long long kFramesToRefill = 100;

// Sets the budget of a state made by lua_open (the defaults above unless changed).
void SetBudget(lua_State* L, long long instructions, size_t bytes);
// Asked before the state's memory grows past what it was granted, with the bytes it is to
// hold in all (a little more than it needs): false refuses the growth, as the byte limit
// does. Asked again with less as the state gives memory back. The state's memory is then
// also its owner's (a work's budget); the grant goes with the state.
using MemoryGrant = std::function<bool(size_t bytes)>;
void SetMemoryGrant(lua_State* L, MemoryGrant grant);
// A frame of the state's owner starts (see kFramesToRefill).
void BeginFrame(lua_State* L);
// Bytes the state holds; 0 for a state not made by lua_open.
size_t MemoryInUse(lua_State* L);
// Whether the run whose error is being reported was stopped by its budget.
bool BudgetStopped(lua_State* L);
// How many outermost runs on L their budget has stopped so far: a caller that compares
// the count before and after a run it made learns whether the budget stopped it (a
// repeating event so stopped is not run again).
long long StoppedRuns(lua_State* L);
// Charges cost steps to the run on L (nothing outside a run); over the bound this raises
// the budget's stop, so it is called only where a Lua error may be raised.
void ChargeRun(lua_State* L, long long cost);

// Names what the runs made in its scope are for (an object and its event); the message of
// a run the budget stops starts with that name.
class ScopedRunName {
public:
    ScopedRunName(lua_State* L, std::string name);
    ~ScopedRunName();
    ScopedRunName(const ScopedRunName&) = delete;
    ScopedRunName& operator=(const ScopedRunName&) = delete;

private:
    lua_State* L_;
    std::string previous_;
};

}  // namespace luacompat
