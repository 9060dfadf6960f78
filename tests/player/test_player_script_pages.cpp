// Page jumps that scripts ask for, played by a real control on the manual clock: nothing
// changes inside the script, the jump happens on the next frame tick, a jump asked for by
// a page's enter script on the tick after, "Replay" and "起始页" go to the start page, and
// "ChangeProject" opens the other work before anything queued earlier.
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

}  // namespace test_player_script_pages
