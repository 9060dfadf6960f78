// The timer: its data and XML keys, the timer event raised once or periodically on the
// page time, pausing and catching up, its script actions and property through the
// script binding, a page that loads it by type name or class id, and works whose timers
// and custom events the script budget stops and other scripts start again.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "docmodel/ObjTypeRegistry.h"
#include "objects/general/hotspot/ZVDHotspot.h"
#include "objects/general/timer/ZVDPlayMTimer.h"
#include "objects/general/timer/ZVDTimer.h"
#include "platform/script/budget.h"
#include "platform/script/frameshare.h"
#include "platform/text/codepage.h"
#include "platform/win/clock.h"
#include "tests/docmodel/xml_fixture.h"
#include "tests/player/pages_fixture.h"
#include "tests/player/script_fixture.h"

namespace test_objects_general_timer {

using scripttest::ScriptCtrl;

const char kCount[] = "n = (n or 0) + 1";

struct TimerTest : ::testing::Test {
    zvclock::ScopedManualClock clock{500000};
    ScriptCtrl ctrl;

    // A timer on the control's page, reset as at the end of the page transition.
    CZVDPlayMTimer* Add(UINT triggerTime, UINT type, const char* script = kCount)
    {
        auto* data = new CZVDTimer;
        data->TriggerTime = triggerTime;
        data->Type = type;
        data->SimpleEventEnableMask |= 1u << ZVD_EVENT_TIMER;
        data->SimpleEvents[ZVD_EVENT_TIMER].Script = script;
        auto* m = static_cast<CZVDPlayMTimer*>(data->CreatePlayModel());
        ctrl.page->AddObject(m);
        m->Reset();
        return m;
    }
    // Two frames: the start time reached, then entered at t.
    static void EnterAt(CZVDPlayMTimer* m, DWORD t)
    {
        m->UpdateFrame(t - 10, 0, nullptr);
        EXPECT_EQ(m->UpdateFrame(t, 0, nullptr), ZVD_FRAME_HIDDEN);
        EXPECT_EQ(m->m_nEffectState, ZVD_EFFECT_SHOWN);
        EXPECT_EQ(m->m_dwEnterTime, t);
    }
    int Fired()
    {
        const std::string s = ctrl.Global("n");
        return s == "nil" ? 0 : std::atoi(s.c_str());
    }
    // Frames every 30 ms after from up to to; the frame times at which the event ran.
    std::vector<DWORD> Frames(CZVDPlayMTimer* m, DWORD from, DWORD to)
    {
        std::vector<DWORD> fired;
        for (DWORD t = from + 30; t <= to; t += 30) {
            const int before = Fired();
            m->UpdateFrame(t, 0, nullptr);
            if (Fired() != before) fired.push_back(t);
            EXPECT_LE(Fired() - before, 1) << "more than one firing at " << t;
        }
        return fired;
    }
    static BOOL Call(CZVDPlayMTimer* m, const char* action, double value)
    {
        void* args[10] = {&value};
        return m->ExecuteMethod(action, args);
    }
    static double Interval(CZVDPlayMTimer* m)
    {
        double* v = nullptr;
        EXPECT_EQ(m->GetProperty("Interval", &v), 1);
        const double r = v ? *v : -1;
        std::free(v);
        return r;
    }
};

using Times = std::vector<DWORD>;

TEST(TimerData, DefaultsTablesAndRegistration)
{
    CZVDTimer t;
    EXPECT_STREQ(t.name, "时钟");
    EXPECT_EQ(t.TriggerTime, 0u);
    EXPECT_EQ(t.Type, 0u);
    EXPECT_EQ(t.GetSupportedEvents(), 0xA00u);

    ZVDActionRow* actions = nullptr;
    int count = 0;
    ASSERT_TRUE(t.GetActionTable(&actions, &count));
    ASSERT_EQ(count, 4);
    const struct {
        const char* name;
        const char* caption;
        int args;
    } expected[] = {{"SetInterval", "设置时钟间隔", 1},
                    {"ObjEnter", "时钟使用激活", 0},
                    {"ObjExit", "时钟停止使用", 0},
                    {"ReverseEnter", "时钟使用状态反转", 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_STREQ(actions[i].Name, expected[i].name);
        EXPECT_STREQ(actions[i].Caption, expected[i].caption);
        EXPECT_EQ(actions[i].ArgCount, expected[i].args);
    }
    EXPECT_EQ(actions[0].ArgTypes[0], ZVD_ARG_NUMBER);
    std::free(actions);

    ZVDPropertyRow* props = nullptr;
    ASSERT_TRUE(t.GetPropertyTable(&props, &count));
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(props[0].Name, "Interval");
    EXPECT_STREQ(props[0].Caption, "间隔时间");
    EXPECT_EQ(props[0].Type, ZVD_PROP_NUMBER);
    std::free(props);

    EXPECT_EQ(ZVDRegisterTimerTypes(), 1);
    for (CZVDObjData* made : {CreateObjectByStamp("zaventa.TIMER"), CreateObjectByCLSID(CLSID_ZVDTimer)}) {
        ASSERT_NE(dynamic_cast<CZVDTimer*>(made), nullptr);
        CZVDPlayMObject* model = made->CreatePlayModel();  // owns the data from here
        ASSERT_NE(dynamic_cast<CZVDPlayMTimer*>(model), nullptr);
        EXPECT_EQ(model->m_pData, made);
        EXPECT_EQ(model->HitTest(0, 0), 0);
        EXPECT_EQ(model->Draw(0, 0), 0);
        delete model;
    }
    ZVDRegisterCreateFunction("Zaventa.Timer", nullptr);
}

TEST(TimerData, XmlRoundTrip)
{
    auto doc = xmltest::Parse("<ZaventaObj/>");
    CZVDTimer saved;
    saved.name = "闹钟";
    saved.TriggerTime = 4294967295u;
    saved.Type = 1;
    ASSERT_TRUE(saved.SaveXML(xmltest::Root(doc)));
    const std::string xml = xmltest::Xml(xmltest::Root(doc));
    EXPECT_EQ(xmltest::Attr(xmltest::Root(doc), "Stamp"), "Zaventa.Timer");
    EXPECT_EQ(xmltest::Attr(xmltest::Root(doc), "CLSID"), "{D6270215-A8C7-11D6-85D4-00AA006CBFCC}");
    EXPECT_NE(xml.find("<TriggerTime>4294967295</TriggerTime>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<Type>1</Type>"), std::string::npos) << xml;

    CZVDTimer loaded;
    ASSERT_TRUE(loaded.LoadXML(xmltest::Root(doc)));
    EXPECT_STREQ(loaded.name, "闹钟");
    EXPECT_EQ(loaded.TriggerTime, 4294967295u);
    EXPECT_EQ(loaded.Type, 1u);

    // The defaults are written too; keys a file leaves out keep what is there.
    CZVDTimer plain;
    ASSERT_TRUE(plain.SaveXML(xmltest::Root(doc)));
    EXPECT_NE(xmltest::Xml(xmltest::Root(doc)).find("<TriggerTime>0</TriggerTime>"), std::string::npos);
    auto sparse = xmltest::Parse("<ZaventaObj><Type>2</Type></ZaventaObj>");
    ASSERT_TRUE(loaded.LoadXML(xmltest::Root(sparse)));
    EXPECT_EQ(loaded.TriggerTime, 4294967295u);
    EXPECT_EQ(loaded.Type, 2u);

    // Without an element the kept one serves; with neither nothing happens.
    CZVDTimer kept;
    EXPECT_FALSE(kept.LoadXML(nullptr));
    EXPECT_FALSE(kept.SaveXML(nullptr));
    kept.XmlNode = xmltest::Root(sparse);
    ASSERT_TRUE(kept.LoadXML(nullptr));
    EXPECT_EQ(kept.Type, 2u);
}

TEST_F(TimerTest, PeriodicTimerFiresAtTheFirstFrameAfterEachPeriod)
{
    for (UINT type : {0u, 2u}) {  // any type but one shot is periodic
        SCOPED_TRACE(type);
        ctrl.Run("n = nil");
        CZVDPlayMTimer* m = Add(1000, type);
        EXPECT_EQ(m->m_dwInterval, 1000u);
        EnterAt(m, 2000);
        EXPECT_EQ(Frames(m, 2000, 5100), (Times{3020, 4010, 5030}));
        EXPECT_EQ(m->m_nEffectState, ZVD_EFFECT_SHOWN);
    }
}

TEST_F(TimerTest, OneShotFiresOnceThenLeavesQuietly)
{
    // Leaving raises no object-exit event.
    CZVDPlayMTimer* m = Add(0, ZVD_TIMER_ONE_SHOT);
    m->m_pData->SimpleEventEnableMask |= 1u << ZVD_EVENT_OBJ_EXIT;
    m->m_pData->SimpleEvents[ZVD_EVENT_OBJ_EXIT].Script = "exits = 1";
    EnterAt(m, 100);
    EXPECT_EQ(Frames(m, 100, 1000), Times{130});
    EXPECT_EQ(m->m_nEffectState, ZVD_EFFECT_GONE);
    EXPECT_EQ(m->m_bVisible, 0);
    EXPECT_EQ(ctrl.Global("exits"), "nil");

    ctrl.Run("n = nil");
    CZVDPlayMTimer* later = Add(1000, ZVD_TIMER_ONE_SHOT);
    EnterAt(later, 100);
    EXPECT_EQ(Frames(later, 100, 3000), Times{1120});
}

TEST_F(TimerTest, SetIntervalChangesTheFollowingPeriodsOnly)
{
    CZVDPlayMTimer* m = Add(1000, ZVD_TIMER_PERIODIC);
    EnterAt(m, 2000);
    EXPECT_EQ(Frames(m, 2000, 3050), Times{3020});
    EXPECT_EQ(Call(m, "SetInterval", 500.9), 1);
    EXPECT_EQ(Interval(m), 500);
    EXPECT_EQ(Frames(m, 3050, 5060), (Times{4010, 4520, 5030}));

    // Leaving and entering again waits TriggerTime, then the set interval.
    EXPECT_EQ(m->ExecuteMethod("ObjExit", nullptr), 1);
    EXPECT_EQ(Frames(m, 5060, 7000), Times{});
    EXPECT_EQ(m->m_nEffectState, ZVD_EFFECT_GONE);
    EXPECT_EQ(m->ExecuteMethod("ObjEnter", nullptr), 1);
    m->UpdateFrame(7030, 0, nullptr);
    EXPECT_EQ(m->m_dwEnterTime, 7030u);
    EXPECT_EQ(Frames(m, 7030, 9100), (Times{8050, 8560, 9040}));

    // Values that are no period leave it; every call answers 1. Names match in case.
    for (double bad : {0.0, -5.0, 0.9, std::nan(""), -1e300}) {
        EXPECT_EQ(Call(m, "SetInterval", bad), 1) << bad;
        EXPECT_EQ(Interval(m), 500) << bad;
    }
    EXPECT_EQ(m->ExecuteMethod("SetInterval", nullptr), 1);
    EXPECT_EQ(Call(m, "SetInterval", 1e300), 1);
    EXPECT_EQ(Interval(m), 2147483647.0);
    EXPECT_EQ(Call(m, "setinterval", 10), 0);
    EXPECT_EQ(m->ExecuteMethod("Nothing", nullptr), 0);
    double* v = nullptr;
    EXPECT_EQ(m->GetProperty("interval", &v), 0);
    EXPECT_EQ(v, nullptr);
}

TEST_F(TimerTest, PausedTimerFiresNothingThenCatchesUp)
{
    CZVDPlayMTimer* periodic = Add(1000, ZVD_TIMER_PERIODIC);
    CZVDPlayMTimer* oneShot = Add(2000, ZVD_TIMER_ONE_SHOT, "once = (once or 0) + 1");
    EnterAt(periodic, 0);
    EnterAt(oneShot, 0);
    EXPECT_EQ(Frames(periodic, 0, 1500), Times{1020});
    periodic->TogglePause();
    oneShot->TogglePause();
    clock.Advance(5000);
    for (DWORD t = 1530; t <= 6500; t += 30) oneShot->UpdateFrame(t, 0, nullptr);
    EXPECT_EQ(Frames(periodic, 1500, 6500), Times{});
    EXPECT_EQ(ctrl.Global("once"), "nil");

    periodic->TogglePause();
    oneShot->TogglePause();
    oneShot->UpdateFrame(6530, 0, nullptr);
    EXPECT_EQ(ctrl.Global("once"), "1");
    // The page time ran on during the pause: one firing per frame until caught up.
    EXPECT_EQ(Frames(periodic, 6500, 7100), (Times{6530, 6560, 6590, 6620, 6650, 7010}));

    // A halted timer counts no more.
    periodic->Halt();
    EXPECT_EQ(Frames(periodic, 7100, 9000), Times{});
}

TEST_F(TimerTest, EdgeDelays)
{
    // Interval 0 fires on every frame, one firing each.
    CZVDPlayMTimer* every = Add(0, ZVD_TIMER_PERIODIC);
    EnterAt(every, 0);
    EXPECT_EQ(Frames(every, 0, 150).size(), 5u);

    // A delay near the top of the unsigned range does not wrap round to "at once".
    for (UINT type : {0u, 1u}) {
        ctrl.Run("n = nil");
        CZVDPlayMTimer* never = Add(4294967295u, type);
        EnterAt(never, 2000);
        EXPECT_EQ(Frames(never, 2000, 3000), Times{}) << type;
        never->UpdateFrame(4294967295u, 0, nullptr);
        EXPECT_EQ(Fired(), 0) << type;
    }

    // The stay time ends a periodic timer like any object.
    ctrl.Run("n = nil");
    CZVDPlayMTimer* stays = Add(100, ZVD_TIMER_PERIODIC);
    stays->m_pData->StayTime = 250;
    stays->Reset();
    EnterAt(stays, 1000);
    EXPECT_EQ(Frames(stays, 1000, 2000), (Times{1120, 1210}));
    EXPECT_EQ(stays->m_nEffectState, ZVD_EFFECT_GONE);
}

// A timer whose run the script budget stopped fires no more by itself, so that it does not
// get a fresh budget at every period; other timers go on. Entered again from outside, it
// fires again once its stop is paid back.
TEST_F(TimerTest, TimerStoppedByTheBudgetFiresNoMoreByItself)
{
    luacompat::SetBudget(ctrl.GetLuaState(), 1000000, luacompat::kMemoryLimit);
    for (UINT type : {ZVD_TIMER_PERIODIC, ZVD_TIMER_ONE_SHOT}) {
        SCOPED_TRACE(type);
        ctrl.Run("n = nil");
        CZVDPlayMTimer* looping = Add(0, type, "n = (n or 0) + 1 while 1 do end");
        CZVDPlayMTimer* counting = Add(100, ZVD_TIMER_PERIODIC, "m = (m or 0) + 1");
        looping->m_pData->name = "钟";
        EnterAt(looping, 1000);
        EnterAt(counting, 1000);
        testing::internal::CaptureStderr();
        for (DWORD t = 1030; t <= 1600; t += 30) {
            looping->UpdateFrame(t, 0, nullptr);
            counting->UpdateFrame(t, 0, nullptr);
        }
        const std::string told = testing::internal::GetCapturedStderr();
        // The binding's alert writes UTF-8.
        EXPECT_NE(told.find(u8"object \"钟\", event \"时钟事件\": script stopped after 1000000 instructions"),
                  std::string::npos)
            << told;
        EXPECT_EQ(Fired(), 1);
        EXPECT_GE(std::atoi(ctrl.Global("m").c_str()), 5);

        EXPECT_EQ(looping->ExecuteMethod("ObjEnter", nullptr), 1);
        testing::internal::CaptureStderr();
        // It fires again once its stop is paid back (a sixteenth of a share a frame).
        scriptshare::FrameShare* share = luacompat::FrameShareOf(ctrl.GetLuaState());
        ASSERT_NE(share, nullptr);
        for (DWORD t = 1630; t <= 2000; t += 30) {
            share->BeginFrame();
            looping->UpdateFrame(t, 0, nullptr);
        }
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(Fired(), 2);
        ctrl.Run("m = nil");
    }
}

TEST_F(TimerTest, ScriptsDriveTheTimerThroughTheBinding)
{
    CZVDPlayMTimer* m = Add(1000, ZVD_TIMER_PERIODIC);
    m->m_pData->name = "钟";
    m->m_pData->InitActive = 0;
    m->Reset();
    m->UpdateFrame(500, 0, nullptr);
    EXPECT_EQ(m->m_nEffectState, ZVD_EFFECT_WAITING);

    // The common actions the timer does not publish are not run.
    EXPECT_EQ(ctrl.Run("ExecObjMethod('钟', 'Show'); ExecObjMethod('钟', 'SetInterval', 250)"), LUA40_OK);
    EXPECT_EQ(m->m_bVisible, 0);
    EXPECT_EQ(ctrl.Run("i = GetObjProp('钟', 'Interval'); l = GetObjProp('钟', 'Left')"), LUA40_OK);
    EXPECT_EQ(ctrl.Global("i"), "250");
    EXPECT_EQ(ctrl.Global("l"), "nil");

    EXPECT_EQ(ctrl.Run("ExecObjMethod('钟', 'ReverseEnter')"), LUA40_OK);
    m->UpdateFrame(600, 0, nullptr);
    EXPECT_EQ(m->m_dwEnterTime, 600u);
    EXPECT_EQ(Frames(m, 600, 2200), (Times{1620, 1860, 2130}));
    EXPECT_EQ(ctrl.Run("ExecObjMethod('钟', 'ReverseEnter')"), LUA40_OK);
    EXPECT_EQ(Frames(m, 2200, 4000), Times{});
    EXPECT_EQ(m->m_nEffectState, ZVD_EFFECT_GONE);
}

TEST_F(TimerTest, OneShotRestartedByItsOwnEventRunsAgain)
{
    CZVDPlayMTimer* m =
        Add(100, ZVD_TIMER_ONE_SHOT, "n = (n or 0) + 1; if n < 3 then ExecObjMethod('时钟', 'ObjEnter') end");
    EnterAt(m, 0);
    // Fires, re-enters on the next frame, waits its delay again; the third time it stays gone.
    EXPECT_EQ(Frames(m, 0, 1000), (Times{120, 270, 420}));
    EXPECT_EQ(m->m_nEffectState, ZVD_EFFECT_GONE);
}

TEST_F(TimerTest, PageLoadsTheTimerByTypeNameOrClassId)
{
    ASSERT_EQ(ZVDRegisterTimerTypes(), 1);
    auto doc = xmltest::Parse(
        "<ZaventaScene name=\"P\"><SceneInfo/>"
        "<ZaventaObj Stamp=\"Zaventa.Timer\" name=\"t1\"><TriggerTime>300</TriggerTime><Type>1</Type>"
        "<SimpleEvent Seq=\"9\"><Script>a = (a or 0) + 1</Script></SimpleEvent></ZaventaObj>"
        "<ZaventaObj CLSID=\"{D6270215-A8C7-11D6-85D4-00AA006CBFCC}\" name=\"t2\"><TriggerTime>200</TriggerTime>"
        "<SimpleEvent Seq=\"9\"><Script>b = (b or 0) + 1</Script></SimpleEvent></ZaventaObj>"
        "</ZaventaScene>");
    ASSERT_EQ(ctrl.page->LoadXML(xmltest::Root(doc)), 1);
    auto* t1 = dynamic_cast<CZVDPlayMTimer*>(ctrl.page->FindObject("t1"));
    auto* t2 = dynamic_cast<CZVDPlayMTimer*>(ctrl.page->FindObject("t2"));
    ASSERT_NE(t1, nullptr);
    ASSERT_NE(t2, nullptr);
    EXPECT_EQ(t1->m_dwInterval, 300u);
    EXPECT_EQ(t2->GetTimerData()->Type, 0u);

    for (CZVDPlayMTimer* m : {t1, t2}) m->Reset();
    for (DWORD t = 0; t <= 1000; t += 30)
        for (CZVDPlayMTimer* m : {t1, t2}) m->UpdateFrame(t, 0, nullptr);
    EXPECT_EQ(ctrl.Global("a"), "1");
    EXPECT_EQ(ctrl.Global("b"), "4");  // entered at 30: 270, 480, 690, 900
    ZVDRegisterCreateFunction("Zaventa.Timer", nullptr);
}

// ---------------------------------------------------------------------------------------
// Works played by a real control: runs the budget stopped, and restarts.

std::string TimerObj(const std::string& name, UINT triggerTime, UINT type, const std::string& script)
{
    return "<ZaventaObj Stamp=\"Zaventa.Timer\" name=\"" + name + "\"><TriggerTime>" + std::to_string(triggerTime) +
           "</TriggerTime><Type>" + std::to_string(type) + "</Type><SimpleEvent Seq=\"9\"><Script>" + script +
           "</Script></SimpleEvent></ZaventaObj>";
}

// A custom event that stays armed after firing.
std::string RepeatingCustomEvent(const std::string& condition, const std::string& script)
{
    return "<CustomEvent><Enable>65537</Enable><DefineEvent>1</DefineEvent><DefineAction>1</DefineAction><Action>"
           "<Express>" + condition + "</Express><Script>" + script + "</Script></Action></CustomEvent>";
}

// One-shot timers that run an action on the object at 300 ms and another at 600 ms.
std::string StopAndRestart(const std::string& object, const std::string& stop, const std::string& restart)
{
    return TimerObj("停", 300, ZVD_TIMER_ONE_SHOT, "ExecObjMethod('" + object + "', '" + stop + "')") +
           TimerObj("启", 600, ZVD_TIMER_ONE_SHOT, "ExecObjMethod('" + object + "', '" + restart + "')");
}

class TimerWorkTest : public pagestest::PagesTest {
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        ZVDRegisterTimerTypes();
        ZVDRegisterHotspotTypes();
    }
    void TearDown() override
    {
        PagesTest::TearDown();
        for (const char* type : {"Zaventa.Timer", "Zaventa.RectHotspot", "Zaventa.PolyHotspot"})
            ZVDRegisterCreateFunction(type, nullptr);
    }

    // Opens a work of the pages on a control whose runs stop after a million instructions.
    pagestest::PagesCtrl* Play(const std::vector<pagestest::PageSpec>& pages)
    {
        pagestest::PagesCtrl* c = NewControl();
        Open(c, text::Utf8ToGbk(dir_.WriteWork(u8"课件.xzv", pagestest::WorkXml(pages))));
        EXPECT_NE(c->Lua(), nullptr);
        if (c->Lua()) luacompat::SetBudget(c->Lua(), 1000000, luacompat::kMemoryLimit);
        return c;
    }

    // Frames until the page has played until ms; the counter's value at each frame.
    std::vector<std::pair<DWORD, int>> PlayUntil(pagestest::PagesCtrl* c, DWORD ms, const char* counter)
    {
        std::vector<std::pair<DWORD, int>> seen;
        for (int i = 0; i < 200; ++i) {
            Step();
            CZVDPlaySceneDoc* doc = c->GetCurrentSceneDoc();
            if (!doc) break;
            seen.emplace_back(doc->GetPageTime(), std::atoi(c->LuaGlobal(counter).c_str()));
            if (doc->GetPageTime() >= ms) break;
        }
        return seen;
    }

    // The counter's values at the frames from page time from up to to.
    static std::vector<int> Between(const std::vector<std::pair<DWORD, int>>& seen, DWORD from, DWORD to)
    {
        std::vector<int> values;
        for (const auto& s : seen)
            if (s.first >= from && s.first <= to) values.push_back(s.second);
        return values;
    }

    pagestest::TempFolder dir_;
};

// A 60 ms timer whose second run never ends: the budget stops that run and the timer does
// not fire by itself again, also when the stopped run itself asked for it to enter again;
// other timers stop it at 300 ms and start it again at 600 ms, and from then on it fires as
// before, its next run getting a budget of its own.
TEST_F(TimerWorkTest, TimerStoppedByTheBudgetFiresAgainWhenStartedAgain)
{
    const std::string loops = "n = (n or 0) + 1 if n == 2 then while 1 do end end";
    const struct {
        const char* what;
        UINT type;
        std::string script;
        const char* stop;
        const char* restart;
    } rows[] = {
        {"periodic", ZVD_TIMER_PERIODIC, loops, "ObjExit", "ObjEnter"},
        {"periodic, toggled", ZVD_TIMER_PERIODIC, loops, "ReverseEnter", "ReverseEnter"},
        {"periodic, the stopped run entered it again",
         ZVD_TIMER_PERIODIC, "n = (n or 0) + 1 if n == 2 then ExecObjMethod('钟', 'ObjEnter') while 1 do end end",
         "ObjExit", "ObjEnter"},
        {"one shot entering itself again", ZVD_TIMER_ONE_SHOT, loops + " ExecObjMethod('钟', 'ObjEnter')", "ObjExit",
         "ObjEnter"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        pagestest::PagesCtrl* c =
            Play({{"第一页", "", TimerObj("钟", 60, row.type, row.script) + StopAndRestart("钟", row.stop, row.restart)}});
        testing::internal::CaptureStderr();
        const auto seen = PlayUntil(c, 1200, "n");
        const std::string told = testing::internal::GetCapturedStderr();
        EXPECT_NE(told.find(u8"object \"钟\", event \"时钟事件\": script stopped after 1000000 instructions"),
                  std::string::npos)
            << told;
        // Stopped on its second run, silent until it is started again.
        const std::vector<int> silent = Between(seen, 250, 630);
        EXPECT_FALSE(silent.empty());
        EXPECT_EQ(silent, std::vector<int>(silent.size(), 2));
        // Then periods of 60 ms (a one shot enters again a frame after firing).
        EXPECT_GE(seen.empty() ? 0 : seen.back().second, 6);
    }
}

// A custom event checked every frame whose condition or script the budget stopped on its
// second run is checked no more by itself, also when the stopped run asked for its object to
// enter again; started again (its object entering again, its page entered again) it is
// checked every frame as before.
TEST_F(TimerWorkTest, CustomEventStoppedByTheBudgetRunsAgainWhenStartedAgain)
{
    const std::string counts = "k = (k or 0) + 1";
    const std::string loops = counts + " if k == 2 then while 1 do end end";
    const std::string entersAndLoops = counts + " if k == 2 then ExecObjMethod('板', 'ObjEnter') while 1 do end end";
    const std::string defineCondition =
        "<SimpleEventMap>64</SimpleEventMap><SimpleEvent Seq=\"6\"><Script>function cond() " + loops +
        " return 1 end</Script></SimpleEvent>";
    auto hotspot = [](const std::string& custom) {
        return "<ZaventaObj Stamp=\"Zaventa.RectHotspot\" name=\"板\"><Location Left=\"10\" Top=\"10\" "
               "Right=\"60\" Bottom=\"60\"/>" + custom + "</ZaventaObj>";
    };
    // An object's custom event is started again by timers at 600 ms, a page's by entering
    // the page again from the other page.
    const struct {
        const char* what;
        std::string page;    // the page's header
        std::string object;  // the object that has the custom event, or none
        const char* stop;
        const char* restart;
    } rows[] = {
        {"an object's, its script", "", hotspot(RepeatingCustomEvent("1", loops)), "ObjExit", "ObjEnter"},
        {"an object's, its condition", defineCondition, hotspot(RepeatingCustomEvent("cond()", "x = 1")), "ObjExit",
         "ObjEnter"},
        {"an object's, the stopped run entered it again", "", hotspot(RepeatingCustomEvent("1", entersAndLoops)),
         "ObjExit", "ObjEnter"},
        {"an object's, toggled", "", hotspot(RepeatingCustomEvent("1", loops)), "ReverseEnter", "ReverseEnter"},
        {"the page's, its script", RepeatingCustomEvent("1", loops), "", "", ""},
        {"the page's, its condition", defineCondition + RepeatingCustomEvent("cond()", "x = 1"), "", "", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const bool object = !row.object.empty();
        const std::string timers = object ? StopAndRestart("板", row.stop, row.restart) : "";
        pagestest::PagesCtrl* c = Play({{"第一页", row.page, row.object + timers}, {"第二页", "", ""}});
        testing::internal::CaptureStderr();
        auto seen = PlayUntil(c, object ? 1200 : 500, "k");
        // Stopped on its second run, silent until it is started again.
        const std::vector<int> silent = Between(seen, 150, object ? 630 : 500);
        EXPECT_FALSE(silent.empty());
        EXPECT_EQ(silent, std::vector<int>(silent.size(), 2));
        if (!object) {
            c->QueueNavigation(1, "第二页");
            Step();
            EXPECT_STREQ(c->CurrentPage(), "第二页");
            c->QueueNavigation(1, "第一页");
            seen = PlayUntil(c, 500, "k");
        }
        const std::string told = testing::internal::GetCapturedStderr();
        EXPECT_NE(told.find(std::string(object ? u8"object \"板\"" : u8"page \"第一页\"") +
                            u8", event \"custom event\": script stopped after 1000000 instructions"),
                  std::string::npos)
            << told;
        // Then once a frame.
        EXPECT_GE(seen.empty() ? 0 : seen.back().second, 12);
    }
}

}  // namespace test_objects_general_timer
