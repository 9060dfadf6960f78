// How the message of a script its budget stops names what the script ran for.
#pragma once

#include <string>

#include "docmodel/ZVDObjData.h"
#include "platform/script/budget.h"

// The owner's kind ("object", "page") and name, and the event ("鼠标单击", "key 65").
inline std::string ScriptRunName(const char* kind, const char* owner, const std::string& event)
{
    return std::string(kind) + " \"" + (owner ? owner : "") + "\", event \"" + event + "\"";
}

// Added to a custom event's Enable word when the budget stopped a run of its condition or
// its script: the event is not checked again until its owner starts again (the object
// enters again or is reset, the page starts), which takes the bit off.
constexpr ULONG kTriggerStoppedByBudget = 0x20000;

// Whether a custom event is armed (its low 16 bits) and not stopped by the budget.
inline bool TriggerArmed(ULONG enable) { return (enable & 0xFFFF) && !(enable & kTriggerStoppedByBudget); }

// Takes the budget's stop off every custom event of the list.
template <class List>
void LiftTriggerStops(List& events)
{
    for (POSITION pos = events.GetHeadPosition(); pos;) events.GetNext(pos).Enable &= ~kTriggerStoppedByBudget;
}

// Whether the budget stopped a run on L between its making and the question.
class BudgetStopWatch {
public:
    explicit BudgetStopWatch(lua_State* L) : L_(L), before_(L ? luacompat::StoppedRuns(L) : 0) {}
    bool Stopped() const { return L_ && luacompat::StoppedRuns(L_) != before_; }

private:
    lua_State* L_;
    long long before_;
};

// The event name of simple event n, or its number when it has none.
inline std::string SimpleEventName(int n)
{
    if (n >= 0 && n < ZVD_SIMPLE_EVENT_COUNT && g_ZVDSimpleEventNames[n][0]) return g_ZVDSimpleEventNames[n];
    return std::to_string(n);
}
