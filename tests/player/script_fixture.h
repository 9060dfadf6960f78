// Controls and play models made for the script binding's tests: a control whose script
// state is registered with the module as a window's would be, a page of models whose data
// objects publish known action and property rows, and models that record what scripts
// make them do.
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "docmodel/ZVDTables.h"
#include "platform/script/lua40.h"
#include "player/ZVDPlayMObject.h"
#include "player/ZVDPlaySceneDoc.h"
#include "player/ZVOCXPlayer.h"
#include "player/ZVOCXPlayerCtrl.h"

namespace scripttest {

// Rows of the test type.
inline const ZVDActionRow kTestActions[] = {
    {"Num", "", 1, {ZVD_ARG_NUMBER}},
    {"OptStr", "", 1, {ZVD_ARG_OPTIONAL | ZVD_ARG_STRING}},
    {"Str", "", 1, {ZVD_ARG_STRING}},
    {"Two", "", 2, {ZVD_ARG_NUMBER, ZVD_ARG_OPTIONAL | ZVD_ARG_STRING}},
    {"Color", "", 1, {ZVD_ARG_COLOR}},
    {"Weird", "", 1, {7}},
    {"None", "", 0, {}},
    ZVD_COMMON_ACTION_ROWS,
    ZVD_DUMMY_ACTION_ROW,
};
inline const ZVDPropertyRow kTestProperties[] = {
    {"PNum", "", ZVD_PROP_NUMBER},
    {"PStr", "", ZVD_PROP_STRING},
    {"PBad", "", 5},
    {"PNone", "", ZVD_PROP_NUMBER},
    ZVD_COMMON_PROPERTY_ROWS,
    ZVD_DUMMY_PROPERTY_ROW,
};

class TestData : public CZVDObjData {
public:
    explicit TestData(const char* objectName)
    {
        name = objectName;
        Location = RECT{10, 20, 50, 60};
    }
    BOOL GetActionTable(ZVDActionRow** rows, int* count) override { return CopyTableRows(kTestActions, rows, count); }
    BOOL GetPropertyTable(ZVDPropertyRow** rows, int* count) override
    {
        return CopyTableRows(kTestProperties, rows, count);
    }
};

// The argument types a row gives, past its count numbers.
inline int ArgType(const char* action, int i)
{
    for (const ZVDActionRow& row : kTestActions)
        if (std::strcmp(row.Name, action) == 0) return i < row.ArgCount ? (row.ArgTypes[i] & 0xFFFF) : 0;
    return 0;
}

// One call as text: the name, then each slot up to the last one given ("nil" for an empty
// slot before it), numbers with %g.
inline std::string Describe(const CString& name, void** args)
{
    int last = -1;
    for (int i = 0; i < 10; ++i)
        if (args && args[i]) last = i;
    std::string s = name.GetString();
    for (int i = 0; i <= last; ++i) {
        s += ' ';
        if (!args[i]) {
            s += "nil";
        } else if (ArgType(name, i) == ZVD_ARG_STRING) {
            s += static_cast<const char*>(args[i]);
        } else {
            char buf[64];
            std::snprintf(buf, sizeof(buf), "%g", *static_cast<const double*>(args[i]));
            s += buf;
        }
    }
    return s;
}

// A model of the test type that records its actions and answers its own properties; the
// common actions and properties are the base's.
class TestModel : public CZVDPlayMObject {
public:
    explicit TestModel(const char* objectName) { m_pData = new TestData(objectName); }

    BOOL ExecuteMethod(CString name, void** args) override
    {
        calls.push_back(Describe(name, args));
        return CZVDPlayMObject::ExecuteMethod(name, args);
    }
    BOOL GetProperty(CString name, double** out) override
    {
        if (name == "PNum" || name == "PBad") {
            auto* v = static_cast<double*>(std::malloc(sizeof(double)));
            *v = 2.5;
            *out = v;
            return 1;
        }
        if (name == "PStr") {
            char* s = static_cast<char*>(std::malloc(6));
            std::memcpy(s, "hello", 6);
            *out = reinterpret_cast<double*>(s);
            return 1;
        }
        if (name == "PNone") return 0;
        return CZVDPlayMObject::GetProperty(name, out);
    }
    void SetVolume(int mode, int level) override { volumes.push_back({mode, level}); }
    int Resume() override
    {
        calls.push_back("Resume");
        return 0;
    }
    int TogglePause() override
    {
        calls.push_back("TogglePause");
        return 0;
    }
    int Halt() override
    {
        calls.push_back("Halt");
        return 0;
    }

    std::vector<std::string> calls;
    std::vector<std::pair<int, int>> volumes;
};

// A run-time group as the page holds one: no data object, a name of its own, its own
// action rows, and the actions it is asked for recorded.
class TestGroup : public CZVDPlayMObject {
public:
    explicit TestGroup(const char* groupName) : name_(groupName) {}
    // Like the page's groups, it starts without a data object.
    BOOL Init(CZVOCXPlayerCtrl* control) override
    {
        m_pCtrl = control;
        return 1;
    }
    CString* GetName() override { return &name_; }
    BOOL GetActionTable(ZVDActionRow** rows, int* count) override
    {
        static const ZVDActionRow kRows[] = {
            {"Show", "显示", 0, {}},
            {"OffsetX", "水平移动", 1, {ZVD_ARG_NUMBER}},
            ZVD_DUMMY_ACTION_ROW,
        };
        return CopyTableRows(kRows, rows, count);
    }
    BOOL ExecuteMethod(CString name, void** args) override
    {
        std::string s = name.GetString();
        if (args && args[0]) s += " " + std::to_string(*static_cast<const double*>(args[0]));
        calls.push_back(s);
        return 1;
    }
    std::vector<std::string> calls;

private:
    CString name_;
};

// A model without a data object that publishes no rows (the base's answer).
class TestBareModel : public TestGroup {
public:
    using TestGroup::TestGroup;
    BOOL GetActionTable(ZVDActionRow** rows, int* count) override
    {
        return CZVDPlayMObject::GetActionTable(rows, count);
    }
};

// A control without a window whose script state is opened, listed with the module and
// given the five functions as the window's creation does; its current page is made here.
class ScriptCtrl : public CZVOCXPlayerCtrl {
public:
    ScriptCtrl()
    {
        if (OpenScriptEngine()) {
            theApp.AddScriptState(m_pLuaState, this);
            RegisterScriptFunctions();
        }
        page = new CZVDPlaySceneDoc(this);
        m_pCurSceneDoc = page;
    }
    ~ScriptCtrl() override
    {
        m_pCurSceneDoc = nullptr;
        delete page;
        m_pBkMusic = nullptr;
        delete music;
        if (m_pLuaState) {
            theApp.RemoveScriptState(m_pLuaState);
            lua_close(m_pLuaState);
            m_pLuaState = nullptr;
        }
    }

    template <class M>
    M* Add(M* model)
    {
        page->AddObject(model);
        return model;
    }

    // Runs a chunk; its results are dropped.
    int Run(const std::string& chunk)
    {
        const int top = lua_gettop(m_pLuaState);
        const int r = lua_dostring(m_pLuaState, chunk.c_str());
        lua_settop(m_pLuaState, top);
        return r;
    }
    // A global as text: "nil", a number with %g, or the string.
    std::string Global(const char* name)
    {
        lua_getglobal(m_pLuaState, name);
        std::string s;
        if (lua_isnil(m_pLuaState, -1)) {
            s = "nil";
        } else if (lua_type(m_pLuaState, -1) == LUA_TNUMBER) {
            char buf[64];
            std::snprintf(buf, sizeof(buf), "%.17g", lua_tonumber(m_pLuaState, -1));
            s = buf;
        } else if (lua_isstring(m_pLuaState, -1)) {
            s = lua_tostring(m_pLuaState, -1);
        } else {
            s = lua_typename(m_pLuaState, lua_type(m_pLuaState, -1));
        }
        lua_pop(m_pLuaState, 1);
        return s;
    }

    // Background music that records what it is asked.
    TestModel* AddMusic()
    {
        music = new TestModel("music");
        m_pBkMusic = music;
        return music;
    }

    // The state a test reads.
    lua_State* Lua() const { return m_pLuaState; }
    INT_PTR QueuedCommands() const { return m_cmdQueue.GetSize(); }
    void ClearQueue() { m_cmdQueue.RemoveAll(); }
    const _tagCMD& QueuedCommand(INT_PTR i) const { return m_cmdQueue[i]; }
    const CString& Src() const { return m_strSRC; }
    const CString& StartPageRequest() const { return m_strStartPage; }
    CStringList& SceneNames() { return m_sceneNames; }
    void SetCurrentSceneName(const char* name) { m_strCurSceneName = name; }
    // A work as if opened from src: the path and its directory, nothing loaded.
    void SetWork(const std::string& src)
    {
        m_strSRC = src.c_str();
        SetWorkDirectory();
    }
    int BkMusicLevel() const { return m_nBkMusicVolume; }

    CZVDPlaySceneDoc* page = nullptr;
    TestModel* music = nullptr;
};

}  // namespace scripttest
