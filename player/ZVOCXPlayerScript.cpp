// The control's Lua state and the five functions works call: object actions and
// properties checked against the rows the object publishes, system actions checked
// against SysMethodTable, colours, and the error messages Lua reports.
#include "player/ZVOCXPlayerScript.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/script/budget.h"
#include "platform/text/codepage.h"
#include "player/ZVDPlayMObject.h"
#include "player/ZVDPlaySceneDoc.h"
#include "player/ZVOCXPlayer.h"
#include "player/ZVOCXPlayerCtrl.h"

namespace {

// Whether the first n bytes of a and b are equal; names are short, so without a call.
bool SameScriptName(const char* a, const char* b, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// The row of that name (case-sensitive, n = its length) among count rows, or none. Row
// names fill at most 99 bytes and their terminator.
template <class Row>
const Row* FindRow(const Row* rows, int count, const char* name, size_t n)
{
    if (n >= sizeof(rows->Name)) return nullptr;
    for (int i = 0; i < count; ++i)
        if (rows[i].Name[0] == name[0] && rows[i].Name[n] == '\0' && SameScriptName(rows[i].Name, name, n))
            return &rows[i];
    return nullptr;
}

template <class Row>
const Row* FindRow(const Row* rows, int count, const char* name)
{
    return FindRow(rows, count, name, std::strlen(name));
}

// The lowest 8 bits of a number truncated to an integer. Numbers outside the integer
// range truncate to 0x80000000, as the classic conversion does, whose low byte is 0.
unsigned ColorComponent(double v)
{
    if (!(v > -2147483649.0 && v < 2147483648.0)) return 0;
    return static_cast<unsigned>(static_cast<long long>(v)) & 0xFFu;
}

// The work reported by the object action in progress, when a script called it.
long long* g_pScriptWork = nullptr;

// The fixed cost and the texts among the arguments from stack index first on.
long long CallSteps(lua_State* L, int first)
{
    long long steps = ZV_SCRIPT_CALL_STEPS;
    for (int i = first; i <= lua_gettop(L); ++i)
        if (lua_type(L, i) == LUA_TSTRING)
            steps += static_cast<long long>(lua_objlen(L, i)) / ZV_SCRIPT_TEXT_BYTES_PER_STEP;
    return steps;
}

}  // namespace

void ZVReportScriptWork(long long steps)
{
    if (g_pScriptWork && steps > 0) *g_pScriptWork += steps;
}

// The five functions; they reach the page through the control of their state.
struct ZVScriptBinding {
    // The action rows the object publishes when its type has no fixed table, copied afresh
    // on each call: such a type's rows may depend on the object's mode. A run-time group has
    // no data object and publishes its own.
    struct FreeRows {
        void operator()(ZVDActionRow* rows) const { std::free(rows); }
    };
    using ActionRowBlock = std::unique_ptr<ZVDActionRow, FreeRows>;

    static ActionRowBlock ActionRows(CZVDPlayMObject* model, int* count)
    {
        ZVDActionRow* rows = nullptr;
        *count = 0;
        const BOOL ok = model->m_pData ? model->m_pData->GetActionTable(&rows, count)
                                       : model->GetActionTable(&rows, count);
        if (!ok || !rows || *count < 0) *count = 0;
        return ActionRowBlock(rows);
    }

    // Converts the arguments from stack index first on against the row. FALSE when the
    // call must not run: a required argument missing, more arguments than slots, a type
    // the row does not know or a value that does not convert.
    static BOOL ConvertArguments(lua_State* L, int first, const ZVDActionRow& row,
                                 double (&numbers)[ZV_SCRIPT_ARG_SLOTS], void* (&args)[ZV_SCRIPT_ARG_SLOTS])
    {
        const int given = lua_gettop(L) - first + 1;
        int count = row.ArgCount < 0 ? 0 : row.ArgCount;
        if (count > ZV_SCRIPT_ARG_SLOTS) count = ZV_SCRIPT_ARG_SLOTS;
        // 1. The first missing argument must be optional.
        if (given < count && !(row.ArgTypes[given] & ZVD_ARG_OPTIONAL)) return FALSE;
        // Further arguments have no slot to go into.
        if (given > ZV_SCRIPT_ARG_SLOTS) return FALSE;
        // 2.
        for (int i = 0; i < ZV_SCRIPT_ARG_SLOTS; ++i) {
            numbers[i] = 0.0;
            args[i] = nullptr;
        }
        // 3. Arguments past the row's count are numbers.
        for (int i = 0; i < given; ++i) {
            const int index = first + i;
            const int type = i < count ? (row.ArgTypes[i] & 0xFFFF) : ZVD_ARG_NUMBER;
            if (type == ZVD_ARG_NUMBER || type == ZVD_ARG_COLOR) {
                if (!lua_isnumber(L, index)) return FALSE;
                numbers[i] = lua_tonumber(L, index);
                args[i] = &numbers[i];
            } else if (type == ZVD_ARG_STRING) {
                if (!lua_isstring(L, index)) return FALSE;
                args[i] = const_cast<char*>(lua_tostring(L, index));
            } else {
                return FALSE;
            }
        }
        return TRUE;
    }

    static CZVDPlayMObject* FindObject(lua_State* L, CZVOCXPlayerCtrl*& control)
    {
        control = theApp.FindScriptControl(L);
        if (!control || !control->m_pCurSceneDoc) return nullptr;
        if (lua_gettop(L) < 2 || !lua_isstring(L, 1) || !lua_isstring(L, 2)) return nullptr;
        const char* name = lua_tostring(L, 1);
        return control->m_pCurSceneDoc->FindObject(name, std::strlen(name));
    }

    static int Alert(lua_State* L)
    {
        // Nothing reaches the user; authors see the messages with ZV_SCRIPT_ALERTS set. A
        // script stopped by its budget is always told on the error output.
        if (!std::getenv("ZV_SCRIPT_ALERTS") && !luacompat::BudgetStopped(L)) return 0;
        const char* msg = lua_isstring(L, 1) ? lua_tostring(L, 1) : "(no message)";
        std::fprintf(stderr, "script: %s", text::GbkToUtf8(std::string(msg)).c_str());
        return 0;
    }

    static int ExecObjMethod(lua_State* L)
    {
        CZVOCXPlayerCtrl* control = nullptr;
        CZVDPlayMObject* model = FindObject(L, control);
        if (!model) return 0;
        const char* action = lua_tostring(L, 2);
        // A type whose rows are one fixed table shows them in place; others hand out a copy.
        int count = 0;
        const ZVDActionRow* rows = model->m_pData ? model->m_pData->GetFixedActionTable(&count) : nullptr;
        ActionRowBlock copied;
        if (rows) {
            if (count < 0) count = 0;
        } else {
            copied = ActionRows(model, &count);
            rows = copied.get();
        }
        const size_t length = std::strlen(action);
        const ZVDActionRow* row = FindRow(rows, count, action, length);
        double numbers[ZV_SCRIPT_ARG_SLOTS];
        void* args[ZV_SCRIPT_ARG_SLOTS];
        if (!row || !ConvertArguments(L, 3, *row, numbers, args)) return 0;
        // Charged before the action runs, so that a run over its bound stops before the
        // object does the work; what the object reports is charged when it returns.
        luacompat::ChargeRun(L, CallSteps(L, 3));
        long long work = 0;
        long long* const outer = g_pScriptWork;
        g_pScriptWork = &work;
        model->ExecuteMethod(CString(action, static_cast<int>(length)), args);
        g_pScriptWork = outer;
        luacompat::ChargeRun(L, work);
        return 0;
    }

    static int GetObjProp(lua_State* L)
    {
        CZVOCXPlayerCtrl* control = nullptr;
        CZVDPlayMObject* model = FindObject(L, control);
        // A run-time group publishes no properties.
        if (!model || !model->m_pData) return 0;
        luacompat::ChargeRun(L, ZV_SCRIPT_CALL_STEPS);
        const char* name = lua_tostring(L, 2);
        ZVDPropertyRow* rows = nullptr;
        int count = 0;
        if (!model->m_pData->GetPropertyTable(&rows, &count)) count = 0;
        const ZVDPropertyRow* row = FindRow(rows, count, name);
        const int type = row ? row->Type : -1;
        std::free(rows);
        if (type < 0) return 0;

        double* value = nullptr;
        if (!model->GetProperty(CString(name), &value) || !value) return 0;
        int results = 0;
        if (type == ZVD_PROP_NUMBER) {
            lua_pushnumber(L, *value);
            results = 1;
        } else if (type == ZVD_PROP_STRING) {
            lua_pushstring(L, reinterpret_cast<const char*>(value));
            results = 1;
        }
        std::free(value);
        return results;
    }

    static int ExecSysMethod(lua_State* L)
    {
        CZVOCXPlayerCtrl* control = theApp.FindScriptControl(L);
        if (!control || lua_gettop(L) < 1 || !lua_isstring(L, 1)) return 0;
        const char* name = lua_tostring(L, 1);
        const ZVDActionRow* row = FindRow(SysMethodTable, ZV_SYSMETHOD_COUNT, name);
        if (!row) return 0;
        double numbers[ZV_SCRIPT_ARG_SLOTS];
        void* args[ZV_SCRIPT_ARG_SLOTS];
        if (!ConvertArguments(L, 2, *row, numbers, args)) return 0;
        luacompat::ChargeRun(L, CallSteps(L, 2));
        control->ExecSysMethod(CString(name), args);
        return 0;
    }

    static int MakeRGB(lua_State* L)
    {
        if (lua_gettop(L) != 3) return 0;
        for (int i = 1; i <= 3; ++i)
            if (!lua_isnumber(L, i)) return 0;
        const unsigned r = ColorComponent(lua_tonumber(L, 1));
        const unsigned g = ColorComponent(lua_tonumber(L, 2));
        const unsigned b = ColorComponent(lua_tonumber(L, 3));
        lua_pushnumber(L, r + g * 256.0 + b * 65536.0);
        return 1;
    }
};

BOOL CZVOCXPlayerCtrl::OpenScriptEngine()
{
    m_pLuaState = lua_open();
    if (!m_pLuaState) return FALSE;
    // The scripts' memory is the work's: one budget for all it holds.
    std::shared_ptr<PLBudgetShare> memory = m_luaMemory;
    luacompat::SetMemoryGrant(m_pLuaState, [memory](size_t bytes) { return memory->Hold(static_cast<long long>(bytes)); });
    luacompat::SetFrameShare(m_pLuaState, m_frameShare.get());
    // The input/output and debug groups give works nothing that reaches files, programs or
    // the environment (only the date and the clock).
    lua_baselibopen(m_pLuaState);
    lua_iolibopen(m_pLuaState);
    lua_strlibopen(m_pLuaState);
    lua_mathlibopen(m_pLuaState);
    lua_dblibopen(m_pLuaState);
    return TRUE;
}

void CZVOCXPlayerCtrl::RegisterScriptFunctions()
{
    lua_register(m_pLuaState, "_ALERT", &ZVScriptBinding::Alert);
    lua_register(m_pLuaState, "ExecObjMethod", &ZVScriptBinding::ExecObjMethod);
    lua_register(m_pLuaState, "GetObjProp", &ZVScriptBinding::GetObjProp);
    lua_register(m_pLuaState, "ExecSysMethod", &ZVScriptBinding::ExecSysMethod);
    lua_register(m_pLuaState, "RGB", &ZVScriptBinding::MakeRGB);
}
