// Page jumps that scripts ask for, played by a real control on the manual clock: nothing
// changes inside the script, the jump happens on the next frame tick, a jump asked for by
// a page's enter script on the tick after, "Replay" and "起始页" go to the start page, and
// "ChangeProject" opens the other work before anything queued earlier. Page scripts that
// loop or grab memory are stopped by their budget while the page plays on.
#include "platform/script/budget.h"
#include "tests/player/pages_fixture.h"

namespace test_player_script_pages {

using namespace pagestest;

std::string EnterScript(const std::string& script)
{
    return "<SimpleEventMap>64</SimpleEventMap><SimpleEvent Seq=\"6\"><Script>" + script + "</Script></SimpleEvent>";
}

class ScriptPagesTest : public PagesTest {
protected:
    // Runs a chunk on the control's script state, as an event would.
    static void Script(PagesCtrl* c, const char* chunk)
    {
        const int top = lua_gettop(c->Lua());
        EXPECT_EQ(lua_dostring(c->Lua(), chunk), LUA40_OK) << chunk;
        lua_settop(c->Lua(), top);
    }
};

TEST_F(ScriptPagesTest, JumpsHappenOnTheNextTick)
{
    TempFolder dir;
    PagesCtrl* c = NewControl();
    const std::vector<PageSpec> pages = {
        {"A", "", ""},
        {"B", EnterScript("ExecSysMethod('AbsSceneSkip', 'C')"), ""},
        {"C", "", ""},
    };
    Open(c, dir.WriteWork("lesson.xzv", WorkXml(pages, "A")));
    Step();
    ASSERT_STREQ(c->CurrentPage(), "A");

    Script(c, "ExecSysMethod('AbsSceneSkip', 'B')");
    EXPECT_STREQ(c->CurrentPage(), "A");
    EXPECT_EQ(c->QueuedCommands(), 1);
    Step();
    // B's enter script asked for C while B was being entered: C comes with the tick after.
    EXPECT_STREQ(c->CurrentPage(), "B");
    Step();
    EXPECT_STREQ(c->CurrentPage(), "C");

    // From the beginning, and the start page by its name in the history menu's words.
    Script(c, "ExecSysMethod('Replay')");
    Step();
    EXPECT_STREQ(c->CurrentPage(), "A");
    Script(c, "ExecSysMethod('AbsSceneSkip', 'C')");
    Step();
    ASSERT_STREQ(c->CurrentPage(), "C");
    Script(c, "ExecSysMethod('RelSceneSkip', '起始页')");
    Step();
    EXPECT_STREQ(c->CurrentPage(), "A");
    // Back through the history, then "后一页" at its newest entry does nothing.
    Script(c, "ExecSysMethod('RelSceneSkip', '前一页')");
    Step();
    EXPECT_STREQ(c->CurrentPage(), "C");
    Script(c, "ExecSysMethod('RelSceneSkip', '后一页')");
    Step();
    EXPECT_STREQ(c->CurrentPage(), "A");
    Script(c, "ExecSysMethod('RelSceneSkip', '后一页')");
    Step();
    EXPECT_STREQ(c->CurrentPage(), "A");
}

TEST_F(ScriptPagesTest, ChangeProjectComesBeforeEarlierJumps)
{
    TempFolder dir;
    PagesCtrl* c = NewControl();
    dir.WriteWork("other.xzv", WorkXml({{"X", "", ""}, {"Y", "", ""}}, "X"));
    Open(c, dir.WriteWork("lesson.xzv", WorkXml({{"A", "", ""}, {"B", "", ""}}, "A")));
    Step();
    ASSERT_STREQ(c->CurrentPage(), "A");

    Script(c, "ExecSysMethod('AbsSceneSkip', 'B'); ExecSysMethod('ChangeProject', 'other.xzv', 'Y')");
    EXPECT_STREQ(c->CurrentPage(), "A");
    EXPECT_EQ(c->StartPageRequest(), CString("Y"));
    Step();
    // The other work is on its way; the jump to B was the old work's.
    ASSERT_TRUE(PumpUntil([&] { return c->PlayState() == PLAYSTATE_PLAYING; }));
    Step();
    EXPECT_STREQ(c->CurrentPage(), "Y");
    ASSERT_EQ(c->SceneNames().GetCount(), 2);
    EXPECT_STREQ(c->SceneNames().GetHead(), "X");
}

// A hostile work: its first page loops for ever when entered, its second grows a table
// without end. Each is stopped with a message that names the page and the event, the page
// goes on playing, and later events run on the same state.
TEST_F(ScriptPagesTest, HostileScriptsAreStoppedAndThePageGoesOn)
{
    TempFolder dir;
    PagesCtrl* c = NewControl();
    const std::vector<PageSpec> pages = {
        {"起点", "", ""},
        {"封面", EnterScript("while 1 do end"), ""},
        {"第二页", EnterScript("local t, n = {}, 0 while 1 do n = n + 1 t[n] = {} end"), ""},
        {"第三页", EnterScript("Entered = '第三页'"), ""},
    };
    unsetenv("ZV_SCRIPT_ALERTS");
    Open(c, dir.WriteWork("hostile.xzv", WorkXml(pages, "起点")));
    Steps(1);
    ASSERT_STREQ(c->CurrentPage(), "起点");
    // A third of a run's bound: the whole one takes most of a second, and on a loaded
    // machine the frame's second of the processor could end it first.
    const long long steps = luacompat::kInstructionLimit / 3;
    luacompat::SetBudget(c->Lua(), steps, luacompat::kMemoryLimit);
    testing::internal::CaptureStderr();
    Script(c, "ExecSysMethod('AbsSceneSkip', '封面')");
    Steps(2);
    std::string told = testing::internal::GetCapturedStderr();
    ASSERT_STREQ(c->CurrentPage(), "封面");
    // Told on the error output (as UTF-8) even without ZV_SCRIPT_ALERTS.
    EXPECT_NE(told.find(u8"script: error: page \"封面\", event \"页面进入\": script stopped after " +
                        std::to_string(steps) + u8" instructions\n"),
              std::string::npos)
        << told;
    // Frames go on being composed and shown.
    const int shown = c->presents.load();
    Steps(3);
    EXPECT_GT(c->presents.load(), shown);

    // The memory bound, made small here so that the test does not take 256 MB.
    luacompat::SetBudget(c->Lua(), steps, size_t(32) << 20);
    testing::internal::CaptureStderr();
    Script(c, "ExecSysMethod('AbsSceneSkip', '第二页')");
    Steps(2);
    told = testing::internal::GetCapturedStderr();
    ASSERT_STREQ(c->CurrentPage(), "第二页");
    EXPECT_NE(told.find(u8"script: error: page \"第二页\", event \"页面进入\": script stopped: it needs more than "
                        u8"33554432 bytes\n"),
              std::string::npos)
        << told;
    EXPECT_LT(luacompat::MemoryInUse(c->Lua()), size_t(4) << 20);

    Script(c, "ExecSysMethod('AbsSceneSkip', '第三页')");
    Steps(2);
    ASSERT_STREQ(c->CurrentPage(), "第三页");
    EXPECT_EQ(c->LuaGlobal("Entered"), "第三页");
}

}  // namespace test_player_script_pages
