// The control's script engine: one Lua state per control, listed in the module with its
// control so that the script functions find the control they were called for; the table
// of system actions scripts may call; and the launcher through which actions start
// programs (never through a shell).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "docmodel/ZVDTables.h"
#include "platform/script/lua40.h"

class CZVOCXPlayerCtrl;

// One entry of the module's list of script states.
struct tag_Script_Ctrl {
    lua_State* state;
    CZVOCXPlayerCtrl* control;
};

// The system actions, one group of rows in the action-row layout.
constexpr int ZV_SYSMETHOD_COUNT = 15;
extern const char g_szSysMethodGroup[];
extern const ZVDActionRow SysMethodTable[ZV_SYSMETHOD_COUNT];

// Number and argument slots of one converted call.
constexpr int ZV_SCRIPT_ARG_SLOTS = 10;

// What an object action called from a script costs the script's run, in steps of its
// budget (see platform/script/budget.h): a fixed cost, a step per 256 bytes of the texts
// it is given, and the work the object reports while the action runs. Objects report work
// that grows with what they are asked (layout, decoding, shapes to draw); outside an
// action called from a script a report is dropped.
constexpr long long ZV_SCRIPT_CALL_STEPS = 64;
constexpr long long ZV_SCRIPT_TEXT_BYTES_PER_STEP = 256;
void ZVReportScriptWork(long long steps);

// Starts argv[0] with the whole vector as its arguments (UTF-8 texts), without a shell and
// without waiting for it; true when it started. argv[0] without a "/" is looked up on
// PATH. Tests put their own launcher in place; SetProgramLauncher answers the previous one
// (an empty function restores the real one).
using ZVProgramLauncher = std::function<bool(const std::vector<std::string>& argv)>;
ZVProgramLauncher SetProgramLauncher(ZVProgramLauncher launcher);
bool LaunchProgram(const std::vector<std::string>& argv);

// Whether "OpenWeb" may hand the address to the system: http, https and mailto only, with
// no control characters.
bool IsWebAddressAllowed(const char* url);
