// The run-time group: its answers without members, the frame relay that renders only the
// members queued this frame, events that stop at the first member handling them, key,
// clock and action calls that reach every member, its own action rows through the script
// binding, and the page's link that the registration fills.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "objects/general/group/ZVDPlayMGroup.h"
#include "player/ZVDPlaySceneDoc.h"
#include "player/ZVOCXPlayerCtrl.h"
#include "tests/player/script_fixture.h"

namespace test_objects_general_group {

using Names = std::vector<std::string>;
std::vector<std::string> g_log;

// A member that logs each relayed call with its name and answers as it is set up.
class LogModel : public CZVDPlayMObject {
public:
    explicit LogModel(const char* objectName, RECT clip = RECT{0, 0, 0, 0}) : clip_(clip)
    {
        m_pData = new CZVDObjData;
        m_pData->name = objectName;
    }
    std::string Name() const { return m_pData->name.GetString(); }
    void Log(const std::string& what) { g_log.push_back(what + ":" + Name()); }

    int UpdateFrame(DWORD pageTime, DWORD frame, tagFrameRegions* regions) override
    {
        Log("U");
        seen = {pageTime, frame, regions};
        return update;
    }
    BOOL IntersectClip(tagFrameRegions*) override
    {
        Log("C");
        return clipResult;
    }
    int Render(DWORD pageTime, DWORD frame, tagFrameRegions* regions) override
    {
        Log("R");
        seen = {pageTime, frame, regions};
        return ZVD_FRAME_RENDERED;
    }
    BOOL OnEvent(int kind, POINT* point) override
    {
        Log("Event" + std::to_string(kind));
        lastPoint = point;
        return kind == handles ? answer : 0;
    }
    BOOL RunSimpleEvent(int event) override
    {
        Log("Simple" + std::to_string(event));
        return event == handles ? answer : 0;
    }
    BOOL RunKeyEvent(int key) override
    {
        Log("Key" + std::to_string(key));
        return key == handles ? answer : 0;
    }
    BOOL OnKey(int key) override
    {
        Log("OnKey" + std::to_string(key));
        return key == handles ? answer : 0;
    }
    // Each answers 7, which the group does not pass on.
    int Reset() override
    {
        Log("Reset");
        CZVDPlayMObject::Reset();
        return 7;
    }
    int Stop() override
    {
        Log("Stop");
        CZVDPlayMObject::Stop();
        return 7;
    }
    int Resume() override
    {
        Log("Resume");
        CZVDPlayMObject::Resume();
        return 7;
    }
    int TogglePause() override
    {
        Log("Pause");
        CZVDPlayMObject::TogglePause();
        return 7;
    }
    int Halt() override
    {
        Log("Halt");
        CZVDPlayMObject::Halt();
        return 7;
    }
    BOOL ExecuteMethod(CString name, void** args) override
    {
        Log(std::string("Exec ") + name.GetString());
        lastArgs = args;
        return CZVDPlayMObject::ExecuteMethod(name, args);
    }
    HRGN GetClipRegion(int unused) override
    {
        Log("Rgn" + std::to_string(unused));
        return CreateRectRgnIndirect(&clip_);
    }

    struct Args {
        DWORD time;
        DWORD frame;
        tagFrameRegions* regions;
    } seen{0, 0, nullptr};
    int update = 0;
    BOOL clipResult = 1;
    int handles = -1;
    BOOL answer = 1;
    POINT* lastPoint = nullptr;
    void** lastArgs = nullptr;

private:
    RECT clip_;
};

// A group of three members a, b and c.
struct GroupTest : ::testing::Test {
    CZVDPlayMGroup group;
    LogModel a{"a", RECT{0, 0, 10, 10}};
    LogModel b{"b", RECT{20, 0, 30, 10}};
    LogModel c{"c", RECT{5, 5, 15, 15}};

    void SetUp() override
    {
        g_log.clear();
        group.SetGroupName("组对象3");
        for (LogModel* m : {&a, &b, &c}) EXPECT_EQ(group.AddChild(m), 1);
    }
    static std::vector<std::string> Calls(const std::string& prefix)
    {
        std::vector<std::string> out;
        for (const std::string& s : g_log)
            if (s.compare(0, prefix.size(), prefix) == 0) out.push_back(s);
        return out;
    }
};

TEST(GroupAlone, AnswersAsAnEmptyContainerAndIsNeverDrawnOrHit)
{
    CZVDPlayMGroup group;
    EXPECT_STREQ(*group.GetName(), "");
    group.SetGroupName("组对象7");
    EXPECT_STREQ(*group.GetName(), "组对象7");
    EXPECT_EQ(group.m_pData, nullptr);

    auto* control = reinterpret_cast<CZVOCXPlayerCtrl*>(0x1000);
    group.m_nEffectState = ZVD_EFFECT_SHOWN;
    EXPECT_EQ(group.Init(control), 1);
    EXPECT_EQ(group.m_pCtrl, control);
    EXPECT_EQ(group.m_nEffectState, ZVD_EFFECT_WAITING);
    group.m_pCtrl = nullptr;

    EXPECT_EQ(group.UpdateFrame(100, 3, nullptr), 0);
    EXPECT_EQ(group.IntersectClip(nullptr), 0);
    EXPECT_EQ(group.Render(100, 3, nullptr), 0);
    POINT pt{1, 1};
    EXPECT_EQ(group.OnEvent(ZVD_PAGE_EVENT_ANYKEY, &pt), 0);
    EXPECT_EQ(group.RunSimpleEvent(ZVD_EVENT_CLICK), 0);
    EXPECT_EQ(group.RunKeyEvent('A'), 0);
    EXPECT_EQ(group.OnKey('A'), 0);
    EXPECT_EQ(group.ExecuteMethod("Show", nullptr), 1);
    for (int r : {group.Reset(), group.Stop(), group.Resume(), group.TogglePause(), group.Halt()}) EXPECT_EQ(r, 0);

    HRGN rgn = group.GetClipRegion(0);
    ASSERT_NE(rgn, nullptr);
    RECT box;
    EXPECT_EQ(GetRgnBox(rgn, &box), NULLREGION);
    DeleteObject(rgn);

    EXPECT_EQ(group.Draw(0, 0), 2);
    // Never visible: hidden, and drawn over what lies beneath.
    EXPECT_EQ(group.GetDrawFlags(), static_cast<DWORD>(ZVD_DRAW_HIDDEN | ZVD_DRAW_NEEDS_BENEATH));
    EXPECT_EQ(group.HitTest(0, 0), 0);
    EXPECT_EQ(group.GetGroupName(), 0);

    // Nothing to add, or itself: refused, so no relay can fail or loop.
    EXPECT_EQ(group.AddChild(nullptr), 0);
    EXPECT_EQ(group.AddChild(&group), 0);
    EXPECT_TRUE(group.GetMembers().IsEmpty());
    EXPECT_EQ(group.m_pParentGroup, nullptr);
}

TEST(GroupAlone, ActionTableIsTheGroupsOwnElevenRows)
{
    CZVDPlayMGroup group;
    ZVDActionRow* rows = nullptr;
    int count = -1;
    ASSERT_EQ(group.GetActionTable(&rows, &count), 1);
    ASSERT_EQ(count, 11);
    ASSERT_NE(rows, nullptr);
    struct Row {
        const char* name;
        const char* caption;
        int args;
        int type;
    };
    const Row expected[] = {
        {"Show", "显示", 0, 0},
        {"Hide", "隐藏", 0, 0},
        {"ReverseShow", "显隐反转", 0, 0},
        {"ObjEnter", "对象进入", 0, 0},
        {"ObjExit", "对象退出", 0, 0},
        {"ReverseEnter", "进入/退出反转", 0, 0},
        {"PathAniStart", "开始路径动画", 1, ZVD_ARG_STRING},
        {"PathAniStop", "停止路径动画", 0, 0},
        {"PathAniReset", "复位路径动画", 0, 0},
        {"OffsetX", "水平移动", 1, ZVD_ARG_NUMBER},
        {"OffsetY", "垂直移动", 1, ZVD_ARG_NUMBER},
    };
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_STREQ(rows[i].Name, expected[i].name);
        EXPECT_STREQ(rows[i].Caption, expected[i].caption);
        EXPECT_EQ(rows[i].ArgCount, expected[i].args);
        EXPECT_EQ(rows[i].ArgTypes[0], expected[i].type);
    }
    std::free(rows);
}

TEST_F(GroupTest, MembersKeepTheirOrderAndKnowTheirGroup)
{
    ASSERT_EQ(group.GetMembers().GetCount(), 3);
    POSITION pos = group.GetMembers().GetHeadPosition();
    for (LogModel* m : {&a, &b, &c}) {
        EXPECT_EQ(group.GetMembers().GetNext(pos), m);
        EXPECT_EQ(m->m_pParentGroup, &group);
    }
}

TEST_F(GroupTest, FrameRendersOnlyTheQueuedMembersAndAnswersTheFirstOnesCode)
{
    struct Case {
        int a, b, c;          // the members' UpdateFrame results
        BOOL clipA, clipB, clipC;
        int answer;
        BOOL clipped;
        Names clips, renders;
    };
    const Case cases[] = {
        // Only the second of three queued.
        {0, 7, 0, 1, 1, 1, 7, 1, {"C:b"}, {"R:b"}},
        // The answer is the code of the queued member nearest the front.
        {6, 0, 8, 1, 1, 1, 6, 1, {"C:a", "C:c"}, {"R:a", "R:c"}},
        {5, 8, 6, 1, 1, 1, 8, 1, {"C:b", "C:c"}, {"R:b", "R:c"}},
        // Drawn, hidden or covered members are not queued; the group never answers those.
        {1, 2, 5, 1, 1, 1, 0, 0, {}, {}},
        {3, 9, -1, 1, 1, 1, 0, 0, {}, {}},
        // A queued member with nothing to repaint drops out of this frame.
        {7, 7, 7, 1, 0, 1, 7, 1, {"C:a", "C:b", "C:c"}, {"R:a", "R:c"}},
        {8, 0, 7, 0, 1, 0, 8, 0, {"C:a", "C:c"}, {}},
    };
    tagFrameRegions regions{};
    for (const Case& tc : cases) {
        SCOPED_TRACE(std::to_string(tc.a) + "," + std::to_string(tc.b) + "," + std::to_string(tc.c));
        a.update = tc.a;
        b.update = tc.b;
        c.update = tc.c;
        a.clipResult = tc.clipA;
        b.clipResult = tc.clipB;
        c.clipResult = tc.clipC;
        g_log.clear();
        EXPECT_EQ(group.UpdateFrame(4321, 144, &regions), tc.answer);
        // Last member first, each with the group's arguments.
        EXPECT_EQ(Calls("U:"), (Names{"U:c", "U:b", "U:a"}));
        for (LogModel* m : {&a, &b, &c}) {
            EXPECT_EQ(m->seen.time, 4321u);
            EXPECT_EQ(m->seen.frame, 144u);
            EXPECT_EQ(m->seen.regions, &regions);
        }
        EXPECT_EQ(group.IntersectClip(&regions), tc.clipped);
        EXPECT_EQ(Calls("C:"), tc.clips);
        EXPECT_EQ(group.Render(4400, 146, &regions), 0);
        EXPECT_EQ(Calls("R:"), tc.renders);
    }
}

TEST_F(GroupTest, EventsStopAtTheFirstMemberThatHandlesThem)
{
    // The any-key event: b handles it, c never sees it; b's own answer comes back.
    b.handles = c.handles = ZVD_PAGE_EVENT_ANYKEY;
    b.answer = 5;
    POINT pt{3, 4};
    EXPECT_EQ(group.OnEvent(ZVD_PAGE_EVENT_ANYKEY, &pt), 5);
    EXPECT_EQ(g_log, (Names{"Event11:a", "Event11:b"}));
    EXPECT_EQ(a.lastPoint, &pt);
    EXPECT_EQ(b.lastPoint, &pt);

    g_log.clear();
    EXPECT_EQ(group.RunSimpleEvent(ZVD_PAGE_EVENT_ANYKEY), 5);
    EXPECT_EQ(g_log, (Names{"Simple11:a", "Simple11:b"}));

    // Nobody handles it: all three asked, 0.
    g_log.clear();
    EXPECT_EQ(group.OnEvent(ZVD_EVENT_CLICK, nullptr), 0);
    EXPECT_EQ(group.RunSimpleEvent(ZVD_EVENT_CLICK), 0);
    EXPECT_EQ(g_log, (Names{"Event0:a", "Event0:b", "Event0:c", "Simple0:a", "Simple0:b", "Simple0:c"}));
}

TEST_F(GroupTest, KeysClockAndActionsReachEveryMember)
{
    // A key goes to every member, whoever took it, and the group answers 0.
    a.handles = 'K';
    EXPECT_EQ(group.RunKeyEvent('K'), 0);
    EXPECT_EQ(group.OnKey('K'), 0);
    EXPECT_EQ(g_log, (Names{"Key75:a", "Key75:b", "Key75:c", "OnKey75:a", "OnKey75:b", "OnKey75:c"}));

    // The clock calls touch the members only: the group stays waiting and unseen.
    group.Init(nullptr);
    g_log.clear();
    EXPECT_EQ(group.Reset(), 0);
    EXPECT_EQ(group.TogglePause(), 0);
    EXPECT_EQ(group.Resume(), 0);
    EXPECT_EQ(group.Halt(), 0);
    EXPECT_EQ(group.Stop(), 0);
    EXPECT_EQ(g_log, (Names{"Reset:a", "Reset:b", "Reset:c", "Pause:a", "Pause:b", "Pause:c", "Resume:a",
                            "Resume:b", "Resume:c", "Halt:a", "Halt:b", "Halt:c", "Stop:a", "Stop:b", "Stop:c"}));
    EXPECT_EQ(group.m_nEffectState, ZVD_EFFECT_WAITING);
    EXPECT_EQ(group.m_nClockState, ZVD_CLOCK_RUNNING);
    EXPECT_EQ(group.m_bVisible, 0);
    EXPECT_EQ(a.m_nClockState, ZVD_CLOCK_STOPPED);

    // Every member gets the action with the same arguments; one no member knows still
    // answers 1.
    g_log.clear();
    double dx = 7;
    void* args[10] = {&dx};
    const POINT before = a.m_ptPosition;
    EXPECT_EQ(group.ExecuteMethod("OffsetX", args), 1);
    EXPECT_EQ(group.ExecuteMethod("NoSuchAction", args), 1);
    EXPECT_EQ(g_log, (Names{"Exec OffsetX:a", "Exec OffsetX:b", "Exec OffsetX:c", "Exec NoSuchAction:a",
                            "Exec NoSuchAction:b", "Exec NoSuchAction:c"}));
    for (LogModel* m : {&a, &b, &c}) EXPECT_EQ(m->lastArgs, args);
    EXPECT_EQ(a.m_ptPosition.x, before.x + 7);
}

TEST_F(GroupTest, ClipRegionIsTheUnionOfTheMembers)
{
    HRGN rgn = group.GetClipRegion(5);
    EXPECT_EQ(g_log, (Names{"Rgn5:a", "Rgn5:b", "Rgn5:c"}));
    HRGN expected = CreateRectRgn(0, 0, 10, 10);
    HRGN part = CreateRectRgn(20, 0, 30, 10);
    CombineRgn(expected, expected, part, RGN_OR);
    SetRectRgn(part, 5, 5, 15, 15);
    CombineRgn(expected, expected, part, RGN_OR);
    EXPECT_TRUE(EqualRgn(rgn, expected));
    EXPECT_TRUE(PtInRegion(rgn, 12, 12));
    EXPECT_FALSE(PtInRegion(rgn, 17, 2));
    DeleteObject(part);
    DeleteObject(expected);
    DeleteObject(rgn);
}

TEST(GroupLinkEntries, RegistrationLetsThePageMakeGroupsAndAddMembers)
{
    SceneGroupLink() = tagSceneGroupLink();
    EXPECT_EQ(ZVDRegisterGroupTypes(), 3);
    ASSERT_NE(SceneGroupLink().Create, nullptr);
    ASSERT_NE(SceneGroupLink().AddChild, nullptr);
    ASSERT_NE(SceneGroupLink().RemoveChild, nullptr);

    CZVDPlayMObject* made = SceneGroupLink().Create("组对象3");
    auto* group = dynamic_cast<CZVDPlayMGroup*>(made);
    ASSERT_NE(group, nullptr);
    EXPECT_STREQ(*made->GetName(), "组对象3");

    LogModel member("m");
    EXPECT_EQ(SceneGroupLink().AddChild(made, &member), 1);
    EXPECT_EQ(member.m_pParentGroup, group);
    EXPECT_EQ(group->GetMembers().GetCount(), 1);
    // Something that is not a run-time group takes no members.
    LogModel other("o");
    EXPECT_EQ(SceneGroupLink().AddChild(&other, &member), 0);
    EXPECT_EQ(SceneGroupLink().AddChild(nullptr, &member), 0);
    // A member the page lets go leaves the group; one that is not there is refused.
    EXPECT_EQ(SceneGroupLink().RemoveChild(made, &other), 0);
    EXPECT_EQ(SceneGroupLink().RemoveChild(made, &member), 1);
    EXPECT_EQ(member.m_pParentGroup, nullptr);
    EXPECT_EQ(group->GetMembers().GetCount(), 0);
    EXPECT_EQ(SceneGroupLink().RemoveChild(made, &member), 0);

    delete made;  // the member is not the group's to delete
    EXPECT_STREQ(*member.GetName(), "m");
    SceneGroupLink() = tagSceneGroupLink();
}

// Scripts name a group by its "组对象%d" name: the call is checked against the group's own
// rows and reaches every member; a group publishes no properties.
TEST(GroupScripts, ActionsAreCheckedAgainstTheGroupsRowsAndReachTheMembers)
{
    scripttest::ScriptCtrl ctrl;
    auto* group = new CZVDPlayMGroup;
    group->SetGroupName("组对象3");
    ctrl.Add(group);  // the page owns the group...
    scripttest::TestModel first("x");
    scripttest::TestModel second("y");
    group->AddChild(&first);  // ...and the members stay the test's
    group->AddChild(&second);

    EXPECT_EQ(ctrl.Run("ExecObjMethod('组对象3', 'OffsetX', 4)"), LUA40_OK);
    EXPECT_EQ(ctrl.Run("ExecObjMethod('组对象3', 'PathAniStart', '路径')"), LUA40_OK);
    // Refused by the group's rows: a required path name missing, an action it has not.
    EXPECT_EQ(ctrl.Run("ExecObjMethod('组对象3', 'PathAniStart')"), LUA40_OK);
    EXPECT_EQ(ctrl.Run("ExecObjMethod('组对象3', 'MoveTo', 1, 2)"), LUA40_OK);
    EXPECT_EQ(ctrl.Run("ExecObjMethod('组对象3', 'OffsetY', 'abc')"), LUA40_OK);
    const Names expected{"OffsetX 4", "PathAniStart 路径"};
    EXPECT_EQ(first.calls, expected);
    EXPECT_EQ(second.calls, expected);

    EXPECT_EQ(ctrl.Run("v = GetObjProp('组对象3', 'Left')"), LUA40_OK);
    EXPECT_EQ(ctrl.Global("v"), "nil");
}

}  // namespace test_objects_general_group
