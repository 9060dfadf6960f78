// Opening the control's Lua state and registering the functions works call. The bodies of
// the functions come with the script binding; until then they accept their calls and do
// nothing, so that works with scripts still play.
#include "player/ZVOCXPlayerCtrl.h"

namespace {

int ScriptAlert(lua_State*) { return 0; }

int ScriptExecObjMethod(lua_State*) { return 0; }

int ScriptGetObjProp(lua_State*) { return 0; }

int ScriptExecSysMethod(lua_State*) { return 0; }

int ScriptRGB(lua_State*) { return 0; }

}  // namespace

BOOL CZVOCXPlayerCtrl::OpenScriptEngine()
{
    m_pLuaState = lua_open();
    if (!m_pLuaState) return FALSE;
    lua_baselibopen(m_pLuaState);
    lua_iolibopen(m_pLuaState);
    lua_strlibopen(m_pLuaState);
    lua_mathlibopen(m_pLuaState);
    lua_dblibopen(m_pLuaState);
    return TRUE;
}

void CZVOCXPlayerCtrl::RegisterScriptFunctions()
{
    lua_register(m_pLuaState, "_ALERT", &ScriptAlert);
    lua_register(m_pLuaState, "ExecObjMethod", &ScriptExecObjMethod);
    lua_register(m_pLuaState, "GetObjProp", &ScriptGetObjProp);
    lua_register(m_pLuaState, "ExecSysMethod", &ScriptExecSysMethod);
    lua_register(m_pLuaState, "RGB", &ScriptRGB);
}
