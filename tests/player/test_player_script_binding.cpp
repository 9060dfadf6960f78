// The script functions works call, driven from Lua on a control's own state: object
// actions checked and converted against the rows the object publishes, object properties,
// colours, run-time groups, error messages, and what the state offers works.
#include <string>
#include <vector>

#include "script_fixture.h"

namespace test_player_script_binding {

using namespace scripttest;

struct BindingTest : ::testing::Test {
    ScriptCtrl ctrl;
    TestModel* obj = ctrl.Add(new TestModel("obj"));
    TestModel* other = ctrl.Add(new TestModel("另一个"));
};

TEST_F(BindingTest, ActionArgumentsAreCheckedAndConverted)
{
    struct Case {
        const char* chunk;
        const char* call;  // what the object ran; "" for nothing
    };
    const Case cases[] = {
        // A number given as digits converts; a text that is no number does not.
        {"ExecObjMethod('obj', 'Num', '12')", "Num 12"},
        {"ExecObjMethod('obj', 'Num', ' 2.5 ')", "Num 2.5"},
        {"ExecObjMethod('obj', 'Num', 'abc')", ""},
        {"ExecObjMethod('obj', 'Num', {})", ""},
        {"ExecObjMethod('obj', 'Num', nil)", ""},
        // A missing required argument: nothing runs; a missing optional one is null.
        {"ExecObjMethod('obj', 'Num')", ""},
        {"ExecObjMethod('obj', 'OptStr')", "OptStr"},
        {"ExecObjMethod('obj', 'OptStr', 'abc')", "OptStr abc"},
        {"ExecObjMethod('obj', 'Two', 3)", "Two 3"},
        {"ExecObjMethod('obj', 'Two', 3, 'x')", "Two 3 x"},
        {"ExecObjMethod('obj', 'Two')", ""},
        // Numbers are texts where a text is asked for.
        {"ExecObjMethod('obj', 'Str', 5)", "Str 5"},
        {"ExecObjMethod('obj', 'Color', RGB(1, 2, 3))", "Color 197121"},
        {"ExecObjMethod('obj', 'Color', 'red')", ""},
        // A type the binding does not know.
        {"ExecObjMethod('obj', 'Weird', 1)", ""},
        {"ExecObjMethod('obj', 'Weird')", ""},
        // Arguments past the row's count must be numbers; ten slots, no more.
        {"ExecObjMethod('obj', 'None', 1, '2')", "None 1 2"},
        {"ExecObjMethod('obj', 'None', 1, 'x')", ""},
        {"ExecObjMethod('obj', 'Num', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10)", "Num 1 2 3 4 5 6 7 8 9 10"},
        {"ExecObjMethod('obj', 'Num', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11)", ""},
        {"ExecObjMethod('obj', 'None', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20)", ""},
        // Unknown object or action, names compared with case, names that are no texts.
        {"ExecObjMethod('nobody', 'Num', 1)", ""},
        {"ExecObjMethod('obj', 'Nope', 1)", ""},
        {"ExecObjMethod('obj', 'num', 1)", ""},
        {"ExecObjMethod('OBJ', 'Num', 1)", ""},
        {"ExecObjMethod('obj')", ""},
        {"ExecObjMethod()", ""},
        {"ExecObjMethod({}, 'Num', 1)", ""},
        {"ExecObjMethod('obj', {}, 1)", ""},
        // The script goes on after a call that did nothing.
        {"ExecObjMethod('obj', 'Num'); ExecObjMethod('obj', 'Num', 7)", "Num 7"},
    };
    for (const Case& c : cases) {
        obj->calls.clear();
        EXPECT_EQ(ctrl.Run(c.chunk), LUA40_OK) << c.chunk;
        const std::string got = obj->calls.empty() ? "" : obj->calls.back();
        EXPECT_EQ(got, c.call) << c.chunk;
        EXPECT_LE(obj->calls.size(), 1u) << c.chunk;
        EXPECT_TRUE(other->calls.empty()) << c.chunk;
    }
}

TEST_F(BindingTest, ActionsRunOnTheNamedObject)
{
    // A Chinese name (GBK at run time) finds its object; the base's own actions run.
    EXPECT_EQ(ctrl.Run("ExecObjMethod('另一个', 'OffsetX', 5); ExecObjMethod('另一个', 'OffsetY', '-4.9')"),
              LUA40_OK);
    ASSERT_EQ(other->calls.size(), 2u);
    EXPECT_EQ(ctrl.Run("x = GetObjProp('另一个', 'Left'); y = GetObjProp('另一个', 'Top')"), LUA40_OK);
    EXPECT_EQ(ctrl.Global("x"), "15");
    EXPECT_EQ(ctrl.Global("y"), "16");
    EXPECT_TRUE(obj->calls.empty());
    // The call's result is not handed back.
    EXPECT_EQ(ctrl.Run("r = ExecObjMethod('obj', 'Show')"), LUA40_OK);
    EXPECT_EQ(ctrl.Global("r"), "nil");
}

TEST_F(BindingTest, PropertiesGiveNumbersAndTexts)
{
    const struct {
        const char* chunk;
        const char* value;
    } cases[] = {
        {"v = GetObjProp('obj', 'PNum')", "2.5"},
        {"v = GetObjProp('obj', 'PStr')", "hello"},
        {"v = GetObjProp('obj', 'Width')", "40"},
        {"v = GetObjProp('obj', 'CenterY')", "40"},
        // Not listed, listed with a type the binding does not give, or without a value.
        {"v = GetObjProp('obj', 'Nope')", "nil"},
        {"v = GetObjProp('obj', 'pnum')", "nil"},
        {"v = GetObjProp('obj', 'PBad')", "nil"},
        {"v = GetObjProp('obj', 'PNone')", "nil"},
        {"v = GetObjProp('nobody', 'PNum')", "nil"},
        {"v = GetObjProp('obj')", "nil"},
        {"v = GetObjProp()", "nil"},
    };
    for (const auto& c : cases) {
        ctrl.Run("v = 'unset'");
        EXPECT_EQ(ctrl.Run(c.chunk), LUA40_OK) << c.chunk;
        EXPECT_EQ(ctrl.Global("v"), c.value) << c.chunk;
    }
    // Nothing is left on the state's stack.
    const int top = lua_gettop(ctrl.Lua());
    for (int i = 0; i < 50; ++i) ctrl.Run("GetObjProp('obj', 'PStr') GetObjProp('obj', 'PNone')");
    EXPECT_EQ(lua_gettop(ctrl.Lua()), top);
}

TEST_F(BindingTest, RunTimeGroupsUseTheirOwnRows)
{
    auto* group = ctrl.Add(new TestGroup("组对象3"));
    auto* bare = ctrl.Add(new TestBareModel("组对象4"));
    EXPECT_EQ(ctrl.Run("ExecObjMethod('组对象3', 'Show'); ExecObjMethod('组对象3', 'OffsetX', '2')"), LUA40_OK);
    EXPECT_EQ(ctrl.Run("ExecObjMethod('组对象3', 'OffsetX'); ExecObjMethod('组对象3', 'Num', 1)"), LUA40_OK);
    EXPECT_EQ(group->calls, (std::vector<std::string>{"Show", "OffsetX 2.000000"}));
    // A group publishes no properties, and one without rows takes no actions.
    EXPECT_EQ(ctrl.Run("v = GetObjProp('组对象3', 'Left'); w = GetObjProp('组对象4', 'Left')"), LUA40_OK);
    EXPECT_EQ(ctrl.Global("v"), "nil");
    EXPECT_EQ(ctrl.Global("w"), "nil");
    EXPECT_EQ(ctrl.Run("ExecObjMethod('组对象4', 'Show')"), LUA40_OK);
    EXPECT_TRUE(bare->calls.empty());
}

// A type whose rows follow the object's mode: "Num" in mode 0, "Str" in mode 1.
class ModeData : public TestData {
public:
    ModeData(const char* objectName, int m) : TestData(objectName), mode(m) {}
    BOOL GetActionTable(ZVDActionRow** rows, int* count) override
    {
        static const ZVDActionRow kNumber[] = {{"Num", "", 1, {ZVD_ARG_NUMBER}}, ZVD_DUMMY_ACTION_ROW};
        static const ZVDActionRow kText[] = {{"Str", "", 1, {ZVD_ARG_STRING}}, ZVD_DUMMY_ACTION_ROW};
        return mode == 0 ? CopyTableRows(kNumber, rows, count) : CopyTableRows(kText, rows, count);
    }
    int mode;
};

TEST_F(BindingTest, RowsAreTakenFromTheObjectOnEachCall)
{
    auto* a = ctrl.Add(new TestModel("甲"));
    auto* b = ctrl.Add(new TestModel("乙"));
    delete a->m_pData;
    auto* modeA = new ModeData("甲", 0);
    a->m_pData = modeA;
    delete b->m_pData;
    b->m_pData = new ModeData("乙", 1);
    const char* chunk = "ExecObjMethod('甲', 'Num', 1); ExecObjMethod('甲', 'Str', 'x');"
                        "ExecObjMethod('乙', 'Num', 2); ExecObjMethod('乙', 'Str', 'y')";
    EXPECT_EQ(ctrl.Run(chunk), LUA40_OK);
    EXPECT_EQ(a->calls, (std::vector<std::string>{"Num 1"}));
    EXPECT_EQ(b->calls, (std::vector<std::string>{"Str y"}));
    // The same object in another mode answers to its new rows.
    modeA->mode = 1;
    a->calls.clear();
    EXPECT_EQ(ctrl.Run(chunk), LUA40_OK);
    EXPECT_EQ(a->calls, (std::vector<std::string>{"Str x"}));
}

TEST_F(BindingTest, EachStateReachesItsOwnControlsPage)
{
    ScriptCtrl second;
    TestModel* secondObj = second.Add(new TestModel("obj"));
    EXPECT_EQ(second.Run("ExecObjMethod('obj', 'Num', 2)"), LUA40_OK);
    EXPECT_EQ(secondObj->calls, (std::vector<std::string>{"Num 2"}));
    EXPECT_TRUE(obj->calls.empty());

    // Without a current page nothing is found.
    struct NoPageCtrl : ScriptCtrl {
        NoPageCtrl()
        {
            m_pCurSceneDoc = nullptr;
            delete page;
            page = nullptr;
        }
    } noPage;
    EXPECT_EQ(noPage.Run("ExecObjMethod('obj', 'Num', 1); v = GetObjProp('obj', 'PNum')"), LUA40_OK);
    EXPECT_EQ(noPage.Global("v"), "nil");
    EXPECT_TRUE(obj->calls.empty());
    EXPECT_EQ(secondObj->calls.size(), 1u);
}

TEST_F(BindingTest, ColoursKeepTheLowByteOfEachPart)
{
    const struct {
        const char* args;
        const char* value;
    } cases[] = {
        {"300, 0, 0", "44"},
        {"1, 2, 3", "197121"},
        {"255, 255, 255", "16777215"},
        {"-1, 0, 0", "255"},
        {"0, 0, 256", "0"},
        {"1.9, 2.99, 0", "513"},
        {"'10', 0, 0", "10"},
        {"1e12, 0, 0", "0"},
        {"0/0, 7, 0", "1792"},
        {"1, 2", "nil"},
        {"1, 2, 3, 4", "nil"},
        {"'x', 0, 0", "nil"},
        {"", "nil"},
    };
    for (const auto& c : cases) {
        ctrl.Run("v = 'unset'");
        EXPECT_EQ(ctrl.Run(std::string("v = RGB(") + c.args + ")"), LUA40_OK) << c.args;
        EXPECT_EQ(ctrl.Global("v"), c.value) << c.args;
    }
}

TEST_F(BindingTest, ErrorsGoToAlertAndShowNothing)
{
    EXPECT_EQ(ctrl.Run("x = = 1"), LUA40_ERRSYNTAX);
    EXPECT_EQ(ctrl.Run("local t = nil; t.x = 1"), LUA40_ERRRUN);
    EXPECT_EQ(ctrl.Run("_ALERT('message'); ok = 1"), LUA40_OK);
    EXPECT_EQ(ctrl.Global("ok"), "1");
    // The binding's functions are the ones registered.
    for (const char* name : {"_ALERT", "ExecObjMethod", "GetObjProp", "ExecSysMethod", "RGB"}) {
        lua_getglobal(ctrl.Lua(), name);
        EXPECT_TRUE(lua_iscfunction(ctrl.Lua(), -1)) << name;
        lua_pop(ctrl.Lua(), 1);
    }
}

TEST_F(BindingTest, WorksGetNoFilesProgramsOrEnvironment)
{
    const char* absent[] = {"io",       "os",       "debug",    "package", "require", "dofile",  "loadfile",
                            "loadlib",  "execute",  "remove",   "rename",  "getenv",  "openfile", "readfrom",
                            "writeto",  "appendto", "tmpname",  "exit",    "popen",   "module",  "collectgarbage_"};
    for (const char* name : absent) {
        lua_getglobal(ctrl.Lua(), name);
        EXPECT_TRUE(lua_isnil(ctrl.Lua(), -1)) << name;
        lua_pop(ctrl.Lua(), 1);
    }
    // What stays: the 4.0 library that computes, the date and the clock.
    EXPECT_EQ(ctrl.Run("a = (abs(sin(30) - 0.5) < 1e-12) and 'yes' or 'no'; b = strsub('abc', 2, 2); "
                       "c = type(date()); d = type(clock())"),
              LUA40_OK);
    EXPECT_EQ(ctrl.Global("a"), "yes");
    EXPECT_EQ(ctrl.Global("b"), "b");
    EXPECT_EQ(ctrl.Global("c"), "string");
    EXPECT_EQ(ctrl.Global("d"), "number");
    // Reaching the libraries through the environment's back doors fails too.
    EXPECT_NE(ctrl.Run("getfenv(0).io.open('/etc/passwd')"), LUA40_OK);
    EXPECT_NE(ctrl.Run("require('io')"), LUA40_OK);
}

}  // namespace test_player_script_binding
