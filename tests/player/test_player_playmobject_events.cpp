// Play-model base: simple, key and custom events on the real script engine, drop
// triggers, drag and drop with snapping, the common actions and properties, models
// without a data object, and the captured scroll bar.
#include <cmath>
#include <cstdlib>

#include "platform/script/budget.h"
#include "playmobject_fixture.h"

namespace test_player_playmobject_events {

using namespace pmtest;

struct EventTest : ::testing::Test {
    TestCtrl ctrl;
    ScopedLink link;

    static void Script(CZVDObjData* data, int event, const char* script)
    {
        data->SimpleEventEnableMask |= 1u << event;
        data->SimpleEventDefinedMask |= 1u << event;
        data->SimpleEvents[event].Script = script;
    }
    // "name = name + 1" with a start at 0.
    static CString Count(const char* name)
    {
        CString s;
        s.Format("%s = (%s or 0) + 1", name, name);
        return s;
    }
};

TEST_F(EventTest, StoppedScriptsNameTheirObjectAndEvent)
{
    TestModel m;
    m.m_pData->name = "按钮";
    Script(m.m_pData, ZVD_EVENT_CLICK, "while 1 do end");
    Script(m.m_pData, ZVD_EVENT_RBUTTON, Count("clicks"));
    m.Init(&ctrl);
    luacompat::SetBudget(ctrl.GetLuaState(), 1000000, luacompat::kMemoryLimit);

    // The state's own _ALERT writes the message as it stands.
    testing::internal::CaptureStderr();
    EXPECT_EQ(m.RunSimpleEvent(ZVD_EVENT_CLICK), 0);
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_NE(told.find("error: object \"按钮\", event \"鼠标单击\": script stopped after 1000000 instructions\n"),
              std::string::npos)
        << told;
    // The next event runs.
    EXPECT_EQ(m.RunSimpleEvent(ZVD_EVENT_RBUTTON), 1);
    EXPECT_EQ(ctrl.Number("clicks"), 1);
}

TEST_F(EventTest, SimpleEventsRunTheirScripts)
{
    TestModel m;
    Script(m.m_pData, ZVD_EVENT_CLICK, Count("clicks"));
    Script(m.m_pData, ZVD_EVENT_RBUTTON, "x = = 1");              // does not compile
    Script(m.m_pData, ZVD_EVENT_DBLCLICK, "local t = nil; t.x = 1");  // fails while running
    m.Init(&ctrl);

    EXPECT_EQ(m.OnEvent(ZVD_EVENT_CLICK, nullptr), 1);
    EXPECT_EQ(ctrl.Number("clicks"), 1);
    EXPECT_EQ(m.RunSimpleEvent(ZVD_EVENT_RBUTTON), 0);
    EXPECT_EQ(m.OnEvent(ZVD_EVENT_DBLCLICK, nullptr), 0);
    EXPECT_EQ(m.OnEvent(ZVD_EVENT_MOUSE_ENTER, nullptr), 0);  // no script
    EXPECT_EQ(m.RunSimpleEvent(-1), 0);
    EXPECT_EQ(m.RunSimpleEvent(32), 0);
    // A mouse move carries the key flags above its number: no script is looked up.
    Script(m.m_pData, 21, Count("moves"));
    EXPECT_EQ(m.OnEvent(21 | (1 << 16), nullptr), 0);
    EXPECT_EQ(m.OnEvent(21, nullptr), 1);
    EXPECT_EQ(ctrl.Number("moves"), 1);
    // The state stays usable after the failures.
    EXPECT_EQ(m.OnEvent(ZVD_EVENT_CLICK, nullptr), 1);
    EXPECT_EQ(ctrl.Number("clicks"), 2);

    // What a script returns does not pile up on the state's stack.
    Script(m.m_pData, ZVD_EVENT_MOUSE_LEAVE, "return 1, 2, 3");
    const int top = lua_gettop(ctrl.GetLuaState());
    for (int i = 0; i < 100; ++i) EXPECT_EQ(m.RunSimpleEvent(ZVD_EVENT_MOUSE_LEAVE), 1);
    EXPECT_EQ(lua_gettop(ctrl.GetLuaState()), top);

    TestModel noControl;
    Script(noControl.m_pData, ZVD_EVENT_CLICK, Count("clicks"));
    EXPECT_EQ(noControl.RunSimpleEvent(ZVD_EVENT_CLICK), 0);
}

TEST_F(EventTest, KeyEvents)
{
    struct KeyModel : TestModel {
        BOOL OnKey(int key) override { return key == 'Z'; }
    } m;
    auto key = [&](UINT vk, int enable, int defined, const char* script) {
        tagKeyEventInfo k;
        k.VisualKey = vk;
        k.Enable = enable;
        k.Defined = defined;
        k.Action.Script = script;
        m.m_pData->KeyEvents.AddTail(k);
    };
    key('A', 1, 1, Count("a"));
    key('B', 0, 1, Count("b"));
    key('C', 1, 0, Count("c"));
    key('D', 0, 1, Count("d"));  // the first record of a key decides
    key('D', 1, 1, Count("d"));
    key('E', 1, 1, "error('no')");
    key('Z', 1, 1, "x = = 1");
    m.Init(&ctrl);
    m.Reset();

    // Waiting and gone objects take no keys.
    EXPECT_EQ(m.RunKeyEvent('A'), 0);
    m.m_nEffectState = ZVD_EFFECT_GONE;
    EXPECT_EQ(m.RunKeyEvent('A'), 0);
    EXPECT_EQ(ctrl.Number("a"), -12345);

    m.m_nEffectState = ZVD_EFFECT_SHOWN;
    EXPECT_EQ(m.RunKeyEvent('A'), 1);
    EXPECT_EQ(ctrl.Number("a"), 1);
    for (int k : {'B', 'C', 'D', 'E', 'Q'}) EXPECT_EQ(m.RunKeyEvent(k), 0) << char(k);
    EXPECT_EQ(ctrl.Number("b"), -12345);
    EXPECT_EQ(ctrl.Number("c"), -12345);
    EXPECT_EQ(ctrl.Number("d"), -12345);
    EXPECT_EQ(m.RunKeyEvent('Z'), 1);  // the raw key hook's answer when the script fails
    m.m_nEffectState = ZVD_EFFECT_ENTERING;
    EXPECT_EQ(m.RunKeyEvent('A'), 1);
}

TEST_F(EventTest, CustomEventTriggers)
{
    TestModel m;
    auto trigger = [&](ULONG enable, int defineEvent, int defineAction, const char* express, const CString& script) {
        tagCustomEventInfo e;
        e.Enable = enable;
        e.DefineEvent = defineEvent;
        e.DefineAction = defineAction;
        e.VariableAction.Express = express;
        e.ScriptAction.Script = script;
        m.m_pData->CustomEvents.AddTail(e);
    };
    trigger(1, 1, 1, "level - 3", Count("once"));
    trigger(0x10001, 1, 1, "level - 3", Count("rep"));
    trigger(1, 1, 1, "nothing.here > 1", "bad = 1");  // the expression fails
    trigger(1, 1, 1, "x = = 2", "bad = 1");           // does not compile
    trigger(1, 1, 1, "0.5", "bad = 1");               // not above 0.5
    trigger(0, 1, 1, "1", Count("stored"));           // stored disarmed, re-armed by a reset
    trigger(1, 0, 1, "1", "bad = 1");                 // no condition
    trigger(0x10000, 1, 1, "1", "bad = 1");           // repeat bit alone does not arm
    m.Init(&ctrl);
    m.m_nEffectState = ZVD_EFFECT_SHOWN;
    auto enable = [&](int index) {
        POSITION pos = m.m_pData->CustomEvents.FindIndex(index);
        return m.m_pData->CustomEvents.GetAt(pos).Enable;
    };

    ctrl.Run("level = 1");
    EXPECT_EQ(m.CheckTriggers(), 1);
    EXPECT_EQ(ctrl.Number("once"), -12345);
    ctrl.Run("level = 5");
    m.CheckTriggers();
    m.CheckTriggers();
    EXPECT_EQ(ctrl.Number("once"), 1);
    EXPECT_EQ(ctrl.Number("rep"), 2);
    EXPECT_EQ(enable(0), 0u);
    EXPECT_EQ(enable(1), 0x10001u);

    m.ResetTriggers();
    EXPECT_EQ(enable(0), 1u);
    EXPECT_EQ(enable(5), 1u);
    EXPECT_EQ(enable(7), 0x10000u);  // not 0: left alone
    m.Tick(0);  // triggers are checked by every tick
    EXPECT_EQ(ctrl.Number("once"), 2);
    EXPECT_EQ(ctrl.Number("rep"), 3);
    EXPECT_EQ(ctrl.Number("stored"), 1);
    EXPECT_EQ(ctrl.Number("bad"), -12345);

    for (int state : {ZVD_EFFECT_WAITING, ZVD_EFFECT_GONE}) {
        m.m_nEffectState = state;
        EXPECT_EQ(m.CheckTriggers(), 0);
    }
    EXPECT_EQ(ctrl.Number("rep"), 3);
}

// A custom event is checked every frame: one whose condition or script the budget stopped
// is disarmed until the object starts again (ResetTriggers alone does not arm it), so that
// it does not get a fresh budget each frame; the others go on. The object's reset arms
// them as any custom event.
TEST_F(EventTest, CustomEventStoppedByTheBudgetIsNotCheckedAgain)
{
    TestModel m;
    m.m_pData->name = "按钮";
    auto trigger = [&](ULONG enable, const char* express, const CString& script) {
        tagCustomEventInfo e;
        e.Enable = enable;
        e.DefineEvent = 1;
        e.DefineAction = 1;
        e.VariableAction.Express = express;
        e.ScriptAction.Script = script;
        m.m_pData->CustomEvents.AddTail(e);
    };
    ctrl.Run("function spin() spins = (spins or 0) + 1 while 1 do end end");
    trigger(0x10001, "spin()", "bad = 1");          // the condition loops
    trigger(0x10001, "1", "loops = (loops or 0) + 1 while 1 do end");  // the script loops
    trigger(0x10001, "1", Count("rep"));
    trigger(1, "1", "once = (once or 0) + 1 while 1 do end");  // fires once, its script loops
    m.Init(&ctrl);
    m.m_nEffectState = ZVD_EFFECT_SHOWN;
    luacompat::SetBudget(ctrl.GetLuaState(), 1000000, luacompat::kMemoryLimit);

    testing::internal::CaptureStderr();
    for (int frame = 0; frame < 4; ++frame) {
        m.CheckTriggers();
        if (frame == 1) m.ResetTriggers();
    }
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_NE(told.find("object \"按钮\", event \"custom event\": script stopped after 1000000 instructions"),
              std::string::npos)
        << told;
    EXPECT_EQ(ctrl.Number("spins"), 1);
    EXPECT_EQ(ctrl.Number("loops"), 1);
    EXPECT_EQ(ctrl.Number("bad"), -12345);
    EXPECT_EQ(ctrl.Number("rep"), 4);
    EXPECT_EQ(ctrl.Number("once"), 1);

    m.Reset();
    m.m_nEffectState = ZVD_EFFECT_SHOWN;
    testing::internal::CaptureStderr();
    m.CheckTriggers();
    m.CheckTriggers();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(ctrl.Number("spins"), 2);
    EXPECT_EQ(ctrl.Number("loops"), 2);
    EXPECT_EQ(ctrl.Number("bad"), -12345);
    EXPECT_EQ(ctrl.Number("rep"), 6);
    EXPECT_EQ(ctrl.Number("once"), 2);
}

// ---------------------------------------------------------------------------------------
// Drag and drop.

struct DragTest : EventTest {
    TestModel m{RECT{10, 10, 30, 30}};
    DragTest()
    {
        m.m_pData->DragEnable = 1;
        Script(m.m_pData, ZVD_EVENT_DRAG_START, Count("started"));
        Script(m.m_pData, ZVD_EVENT_DROP_ON_TARGET, Count("onTarget"));
        Script(m.m_pData, ZVD_EVENT_DROP_OFF_TARGET, Count("offTarget"));
        Show(m, &ctrl);
    }
    void Target(RECT rc) { m.m_pData->TargetRects.AddTail(rc); }
    BOOL Send(int kind, int x, int y)
    {
        POINT p = {x, y};
        const BOOL handled = m.OnEvent(kind, &p);
        m.Tick(0);  // frames run between the mouse's messages
        return handled;
    }
    double Property(const char* name)
    {
        double* value = nullptr;
        EXPECT_TRUE(m.GetProperty(name, &value)) << name;
        const double v = value ? *value : -999;
        std::free(value);
        return v;
    }
};

TEST_F(DragTest, DraggedOntoATargetAndSnapped)
{
    Target(RECT{100, 100, 140, 140});
    Target(RECT{0, 50, 40, 90});
    m.m_pData->SnapToTarget = 1;

    EXPECT_EQ(Send(17, 15, 15), 1);
    EXPECT_EQ(m.m_nDragState, 1);
    EXPECT_EQ(ctrl.dragged, &m);
    EXPECT_EQ(ctrl.hovered, nullptr);
    EXPECT_EQ(Send(21, 20, 60), 1);
    EXPECT_EQ(m.m_nDragState, 2);
    EXPECT_EQ(ctrl.Number("started"), 1);
    EXPECT_EQ(Send(21 | (1 << 16), 25, 70), 1);  // key flags ride along
    EXPECT_TRUE(Same(m.m_rcCurrent, RECT{20, 65, 40, 85}));
    EXPECT_EQ(ctrl.Number("started"), 1);

    // Centre (30, 75) lies in the second target, whose centre is (20, 70).
    EXPECT_EQ(Send(18, 25, 70), 1);
    EXPECT_EQ(m.m_nDragState, 0);
    EXPECT_EQ(ctrl.dragged, nullptr);
    EXPECT_TRUE(Same(m.m_rcCurrent, RECT{10, 60, 30, 80}));
    EXPECT_EQ(ctrl.Number("onTarget"), 1);
    EXPECT_EQ(Property("DragDropResult"), 2);
    EXPECT_EQ(Property("dragDROPresult"), 2);
}

TEST_F(DragTest, DroppedElsewhereGoesBack)
{
    Target(RECT{100, 100, 140, 140});
    Send(17, 15, 15);
    Send(21, 55, 15);
    EXPECT_EQ(m.m_rcCurrent.left, 50);
    EXPECT_EQ(Send(18, 55, 15), 1);
    EXPECT_TRUE(Same(m.m_rcCurrent, RECT{10, 10, 30, 30}));
    EXPECT_EQ(ctrl.Number("offTarget"), 1);
    EXPECT_EQ(Property("DragDropResult"), -1);
}

TEST_F(DragTest, WithoutSnappingItStaysWhereReleased)
{
    Target(RECT{40, 0, 80, 40});
    Send(17, 15, 15);
    Send(21, 47, 17);
    Send(18, 47, 17);
    EXPECT_TRUE(Same(m.m_rcCurrent, RECT{42, 12, 62, 32}));
    EXPECT_EQ(ctrl.Number("onTarget"), 1);
    EXPECT_EQ(Property("DragDropResult"), 1);
}

TEST_F(DragTest, APressAndReleaseWithoutAMoveDropsNothing)
{
    Script(m.m_pData, ZVD_EVENT_CLICK, Count("clicks"));
    EXPECT_EQ(Send(17, 15, 15), 1);
    EXPECT_EQ(Send(18, 15, 15), 0);
    EXPECT_EQ(m.m_nDragState, 0);
    EXPECT_EQ(ctrl.dragged, nullptr);
    EXPECT_EQ(ctrl.Number("onTarget"), -12345);
    EXPECT_EQ(ctrl.Number("offTarget"), -12345);
    EXPECT_EQ(ctrl.Number("clicks"), -12345);

    // Not draggable: the press arms nothing.
    m.m_pData->DragEnable = 0;
    EXPECT_EQ(Send(17, 15, 15), 0);
    EXPECT_EQ(Send(21, 40, 40), 0);
    EXPECT_EQ(m.m_rcCurrent.left, 10);

    // A model deleted while dragged leaves no dangling pointer in the control.
    auto* other = new TestModel;
    other->m_pData->DragEnable = 1;
    other->Init(&ctrl);
    POINT p = {1, 1};
    other->OnEvent(17, &p);
    ASSERT_EQ(ctrl.dragged, other);
    delete other;
    EXPECT_EQ(ctrl.dragged, nullptr);
}

TEST_F(DragTest, SnapTable)
{
    Target(RECT{0, 0, 20, 20});
    Target(RECT{10, 10, 50, 50});
    m.m_pData->SnapToTarget = 1;
    struct Case {
        POINT centre;
        BOOL result;
        int drop;
        POINT position;  // of the 20 by 20 model
    } cases[] = {
        {{0, 0}, 1, 1, {0, 0}},        // left and top edges belong to the target
        {{19, 19}, 1, 1, {0, 0}},
        {{20, 10}, 1, 2, {20, 20}},    // the right edge does not: the next target takes it
        {{10, 10}, 1, 1, {0, 0}},      // the first target in the list wins
        {{50, 30}, 0, -1, {10, 10}},   // nowhere: back to the Location
        {{-1, 5}, 0, -1, {10, 10}},
    };
    for (const Case& c : cases) {
        m.m_rcCurrent = RECT{c.centre.x - 10, c.centre.y - 10, c.centre.x + 10, c.centre.y + 10};
        m.m_ptPosition = POINT{m.m_rcCurrent.left, m.m_rcCurrent.top};
        EXPECT_EQ(m.SnapToTarget(), c.result) << c.centre.x << "," << c.centre.y;
        EXPECT_EQ(m.m_nDropResult, c.drop);
        EXPECT_EQ(m.m_ptPosition.x, c.position.x);
        EXPECT_EQ(m.m_ptPosition.y, c.position.y);
    }
}

// ---------------------------------------------------------------------------------------
// Actions and properties.

TEST_F(EventTest, CommonActionsAndProperties)
{
    TestModel m(RECT{10, 20, 41, 60});
    Show(m, &ctrl);
    m.Tick(0);
    struct Case {
        const char* name;
        BOOL known;
        BOOL visible;
        DWORD pending;
    } cases[] = {
        {"Hide", 1, 0, 1},  {"Hide", 1, 0, 0},    {"Show", 1, 1, 1}, {"Show", 1, 1, 0},
        {"ReverseShow", 1, 0, 1}, {"ReverseShow", 1, 1, 1}, {"show", 0, 1, 0}, {"Unknown", 0, 1, 0},
        {"Sho", 0, 1, 0}, {"Showing", 0, 1, 0}, {"Hidden", 0, 1, 0}, {"", 0, 1, 0},
        {"PathAniStop", 1, 1, 0},
    };
    for (const Case& c : cases) {
        m.m_dwPendingFlags = 0;
        EXPECT_EQ(m.ExecuteMethod(c.name, nullptr), c.known) << c.name;
        EXPECT_EQ(m.m_bVisible, c.visible) << c.name;
        EXPECT_EQ(m.m_dwPendingFlags, c.pending) << c.name;
    }
    EXPECT_EQ(m.ExecuteMethod("ReverseEnter", nullptr), 1);
    EXPECT_EQ(m.m_nEffectState, ZVD_EFFECT_EXITING);
    EXPECT_EQ(m.ExecuteMethod("ObjEnter", nullptr), 1);
    EXPECT_EQ(m.m_nEffectState, ZVD_EFFECT_ENTERING);
    EXPECT_EQ(m.ExecuteMethod("ObjExit", nullptr), 1);
    EXPECT_EQ(m.m_nEffectState, ZVD_EFFECT_EXITING);
    EXPECT_EQ(m.ExecuteMethod("OffsetX", nullptr), 1);  // a missing argument moves nothing
    // The name is compared as a C string: what follows a zero byte does not count.
    EXPECT_EQ(m.ExecuteMethod(CString("Hide\0!", 6), nullptr), 1);
    EXPECT_EQ(m.m_bVisible, 0);

    // Numbers far outside the screen are held to the int range, never overflowing.
    TestModel far(RECT{-2147483647, 0, 2147483647, 10});
    far.m_pData->Rotate = 30;
    far.Init(&ctrl);
    double huge = 1e300, nan = std::nan(""), low = -1e300;
    void* hugeArgs[10] = {&huge, &huge};
    void* nanArgs[10] = {&nan};
    void* lowArgs[10] = {&low, &low};
    EXPECT_EQ(far.ExecuteMethod("OffsetX", hugeArgs), 1);
    EXPECT_EQ(far.ExecuteMethod("OffsetX", hugeArgs), 1);
    EXPECT_EQ(far.m_ptPosition.x, 2147483647);
    far.ExecuteMethod("OffsetY", nanArgs);
    EXPECT_EQ(far.m_ptPosition.y, 0);
    far.Tick(0);
    EXPECT_EQ(far.m_rcCurrent.right, 2147483647);
    RECT bounds;
    far.GetBoundingRect(&bounds);
    far.GetRotatedBoundingRect(&bounds);
    double* width = nullptr;
    ASSERT_TRUE(far.GetProperty("Width", &width));
    EXPECT_EQ(*width, 4294967294.0);
    std::free(width);
    EXPECT_EQ(far.ExecuteMethod("MoveTo", lowArgs), 1);
    EXPECT_EQ(far.m_ptPosition.x, -2147483647 - 1);
    far.m_pData->TargetRects.AddTail(far.m_pData->Location);
    far.m_pData->SnapToTarget = 1;
    far.Tick(0);
    far.SnapToTarget();

    TestModel p(RECT{10, 20, 41, 60});
    p.Init(&ctrl);
    double dx = 5;
    void* offset[10] = {&dx};
    p.ExecuteMethod("OffsetX", offset);
    struct Prop {
        const char* name;
        BOOL known;
        double value;
    } props[] = {
        {"Left", 1, 15},    {"Top", 1, 20},      {"Width", 1, 31},     {"Height", 1, 40},
        {"CenterX", 1, 30.5}, {"CenterY", 1, 40}, {"DragDropResult", 1, -1}, {"left", 0, 0},
        {"WIDTH", 0, 0},    {"Right", 0, 0},
    };
    for (const Prop& c : props) {
        double* value = nullptr;
        EXPECT_EQ(p.GetProperty(c.name, &value), c.known) << c.name;
        if (c.known) {
            ASSERT_NE(value, nullptr);
            EXPECT_EQ(*value, c.value) << c.name;
        } else {
            EXPECT_EQ(value, nullptr);
        }
        std::free(value);
    }
}

TEST_F(EventTest, AModelWithoutADataObjectAnswersSafely)
{
    // What a run-time group is to the base: no data object, no rectangle of its own.
    CZVDPlayMObject group;
    group.Init(&ctrl);
    group.Reset();
    double one = 1, two = 2;
    char other[] = "other";
    void* numbers[10] = {&one, &two};
    void* text[10] = {other};
    for (const char* name : {"PathAniReset", "PathAniStop", "OffsetX", "OffsetY", "Show", "Hide", "ReverseShow",
                             "ObjEnter", "ObjExit", "ReverseEnter", "MoveTo", "ZForward1", "ZTopMost", "ZBack1",
                             "ZBottom"})
        EXPECT_EQ(group.ExecuteMethod(name, numbers), 1) << name;
    for (const char* name : {"PathAniStart", "AfterObj", "BeforeObj"})
        EXPECT_EQ(group.ExecuteMethod(name, text), 1) << name;
    double* value = nullptr;
    EXPECT_EQ(group.GetProperty("Width", &value), 0);
    EXPECT_EQ(group.GetProperty("CenterY", &value), 0);
    EXPECT_EQ(group.GetProperty("Left", &value), 1);
    std::free(value);
    POINT p = {1, 1};
    EXPECT_EQ(group.OnEvent(17, &p), 0);
    EXPECT_EQ(group.OnEvent(ZVD_EVENT_OBJ_ENTER, nullptr), 1);
    EXPECT_EQ(group.RunKeyEvent('A'), 0);
    EXPECT_EQ(group.RunSimpleEvent(0), 0);
    group.ResetTriggers();
    EXPECT_EQ(group.CheckTriggers(), 1);
    EXPECT_EQ(group.SnapToTarget(), 0);
    EXPECT_EQ(group.GetCursor(), LoadCursor(nullptr, IDC_ARROW));
    EXPECT_TRUE(group.GetName()->IsEmpty());
    int count = -1;
    EXPECT_EQ(group.GetActionTable(nullptr, &count), 0);
    EXPECT_EQ(count, 0);
    CStringArray paths;
    group.GetMaterialPaths(paths);
    EXPECT_EQ(paths.GetSize(), 0);
    group.Tick(0);
}

TEST_F(EventTest, CapturedScrollBar)
{
    auto* bar = new TestModel;
    TestModel other;
    EXPECT_EQ(CZVDPlayMObject::SetCapturedScrollBar(bar), nullptr);
    EXPECT_EQ(CZVDPlayMObject::GetCapturedScrollBar(), bar);
    EXPECT_EQ(CZVDPlayMObject::ClearCapturedScrollBar(&other), 0);
    EXPECT_EQ(CZVDPlayMObject::SetCapturedScrollBar(&other), bar);
    EXPECT_EQ(CZVDPlayMObject::ClearCapturedScrollBar(&other), 1);
    EXPECT_EQ(CZVDPlayMObject::GetCapturedScrollBar(), nullptr);
    // A captured model that goes away takes the capture with it.
    CZVDPlayMObject::SetCapturedScrollBar(bar);
    delete bar;
    EXPECT_EQ(CZVDPlayMObject::GetCapturedScrollBar(), nullptr);
}

// The control's own link entries: a drag sets and clears the control's dragged object and
// forgets the hovered one; material paths resolve against the control's work folder.
TEST(ControlLinkTest, DragAndPathsReachTheControl)
{
    TestCtrl ctrl;
    TestModel m;
    m.m_pData->DragEnable = 1;
    Show(m, &ctrl);
    POINT p = {15, 15};
    EXPECT_EQ(m.OnEvent(17, &p), 1);
    EXPECT_EQ(ctrl.GetDraggedObject(), &m);
    EXPECT_EQ(m.OnEvent(18, &p), 0);
    EXPECT_EQ(ctrl.GetDraggedObject(), nullptr);

    ctrl.SetSRC("/srv/Works/demo.xzv");
    CString path = "pic\\a.png";
    EXPECT_EQ(PlayMResolvePath(&ctrl, path), 1);
    EXPECT_STREQ(path, "/srv/works\\pic\\a.png");
}

}  // namespace test_player_playmobject_events
