// Text chunks only, and a budget for every run, on the states lua_open makes.
//
// lua_dostring and lua_dobuffer refuse a binary chunk (LUA40_ERRSYNTAX), and so do the
// loadstring, load and dostring that scripts see; string.dump is gone. The outermost run
// on a state starts a fresh budget of VM instructions; the state as a whole has a memory
// limit. A run that exceeds either, or that the backstop of its processor time ends, is stopped
// (LUA40_ERRRUN for instructions and time, LUA40_ERRMEM for memory), its message goes to
// _ALERT as any error's does, and the state stays usable.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "platform/script/frameshare.h"
#include "platform/script/lua40.h"

namespace luacompat {

// Steps per outermost run, and bytes the whole state may hold. A step is one VM
// instruction; library and host calls are charged the steps their work is worth, so that a
// run of the whole budget holds the frame's thread for under a second whatever it calls,
// while a lesson's work (ten million turns of a tally, a table of five million numbers)
// fits; a state may hold as many bytes as a work's budget. Whether a run that can wait
// starts at all is the frame's share's to say (MayRun).
constexpr long long kInstructionLimit = 300000000;
constexpr size_t kMemoryLimit = size_t(256) << 20;

// Sets the budget of a state made by lua_open (the defaults above unless changed).
void SetBudget(lua_State* L, long long instructions, size_t bytes);
// Asked before the state's memory grows past what it was granted, with the bytes it is to
// hold in all (a little more than it needs): false refuses the growth, as the byte limit
// does. Asked again with less as the state gives memory back. The state's memory is then
// also its owner's (a work's budget); the grant goes with the state.
using MemoryGrant = std::function<bool(size_t bytes)>;
void SetMemoryGrant(lua_State* L, MemoryGrant grant);
// The frame the runs on L belong to (none: each run has only its own bound). What a run
// spends leaves the frame's share, and a run that has used the backstop's time of the
// processor (kRunScriptSeconds) stops at its next step.
void SetFrameShare(lua_State* L, scriptshare::FrameShare* share);
scriptshare::FrameShare* FrameShareOf(lua_State* L);
// Whether a run of who (the object or trigger it is for) on L may start now: false when the
// frame's share is spent, when others waited longer, or while who's stopped runs are owed
// for (FrameShare::MayStart), so that a run which can wait (a timer's, a trigger's) waits
// for a later frame. A run started anyway may still spend its whole bound; one that starts
// runs in who's turn (FrameShare::Turn).
bool MayRun(lua_State* L, const void* who = nullptr);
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
