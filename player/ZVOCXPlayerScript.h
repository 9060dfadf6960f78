// The control's script engine: one Lua state per control, listed in the module with its
// control so that the script functions find the control they were called for.
#pragma once

#include "platform/script/lua40.h"

class CZVOCXPlayerCtrl;

// One entry of the module's list of script states.
struct tag_Script_Ctrl {
    lua_State* state;
    CZVOCXPlayerCtrl* control;
};
