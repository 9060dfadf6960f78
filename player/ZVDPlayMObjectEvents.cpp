// The play-model base's event side: events from the control and the page, event scripts
// on the control's script state, the common actions and properties, drop triggers, drag
// and drop onto target rectangles, and the module-wide captured scroll bar.
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "docmodel/SharedHelpers.h"
#include "platform/script/budget.h"
#include "platform/script/frameshare.h"
#include "platform/script/lua40.h"
#include "player/ZVScriptRunName.h"
#include "platform/win/clock.h"
#include "player/ZVDPlayMCtrlLink.h"
#include "player/ZVDPlayMObject.h"
#include "player/ZVDPlayMObjectInternal.h"
#include "player/ZVDPlaySceneDoc.h"
#include "player/ZVOCXPlayerCtrl.h"

using playm::Saturate;
using playm::Trunc;

namespace {

// Atomic: every model asks on deletion, and a page's 3D texts are made ready (and
// deleted) on another thread.
std::atomic<CZVDPlayMObject*> g_pCapturedScrollBar{nullptr};

// Custom-event Enable word: this bit keeps it armed after firing.
constexpr ULONG kTriggerRepeat = 0x10000;

// Whether name is that action name, as comparing the C strings does, without a call.
template <size_t N>
bool IsActionName(const CString& name, const char (&action)[N])
{
    // The length test comes first, so memcmp never reads past the name's terminator. N counts the
    // literal's own terminator, which makes the match exact: for "Show" N is 5, and "ShowAll"
    // fails on its fifth byte.
    return static_cast<size_t>(name.GetLength()) >= N - 1 && std::memcmp(name.GetString(), action, N) == 0;
}

// Argument i of an action as a number; false when the caller gave none.
bool NumberArg(void** args, int i, double& value)
{
    // A missing array and a null entry both mean the argument was not given. value is then left
    // alone, so callers test the result before they use it.
    if (!args || !args[i]) return false;
    value = *static_cast<const double*>(args[i]);
    return true;
}

// The pointer still belongs to the caller and is null when the argument is missing, so callers
// test it before use.
const char* StringArg(void** args, int i) { return args ? static_cast<const char*>(args[i]) : nullptr; }

}  // namespace

// Runs a chunk on the control's script state; 1 when it ran without error. what names the
// object and event (ScriptRunName).
static BOOL RunScript(CZVOCXPlayerCtrl* control, const CString& script, const std::string& what)
{
    lua_State* L = control ? control->GetLuaState() : nullptr;
    // No control or no script state gives the same 0 as a script that failed.
    if (!L) return 0;
    luacompat::ScopedRunName name(L, what);
    // What a chunk returns stays on the stack; events run for the page's whole life.
    const int top = lua_gettop(L);
    const BOOL ok = lua_dostring(L, script) == LUA40_OK;
    // Going back to the saved top also drops whatever a failed chunk left behind; without it the
    // stack would grow with the events.
    lua_settop(L, top);
    return ok;
}

// ---------------------------------------------------------------------------------------
// Events.

BOOL CZVDPlayMObject::OnEvent(int kind, POINT* point)
{
    // A drag runs through m_nDragState: 0 is idle, 1 is pressed but not moved, 2 is moving. The
    // press records the start point, the first move raises DRAG_START, and the release returns to
    // 0 and raises a drop event if there was a move.
    BOOL handled = 0;

    if (kind == ZVD_EVENT_OBJ_ENTER) {
        ObjEnter();
        if (m_pData && !m_pData->AniPathObject.IsEmpty() && m_pData->AniPathBeginAtEnter) StartPathAnimation();
        handled = 1;
    }

    if (kind == ZVD_INPUT_LBUTTONDOWN && m_pData && m_pData->DragEnable && point) {
        m_nDragState = 1;
        PlayMSetHoveredObject(m_pCtrl, nullptr);
        PlayMSetDraggedObject(m_pCtrl, this);
        m_ptDrag = *point;
        m_dwDragTick = GetTickCount();
        handled = 1;
    }

    // Just the low word is compared, so a move that carries extra bits in the high word still
    // counts. The other tests compare the whole kind.
    if ((kind & 0xFFFF) == ZVD_INPUT_MOUSEMOVE && point && (m_nDragState == 1 || m_nDragState == 2)) {
        const bool starting = m_nDragState == 1;
        if (starting) {
            SetCursor(PlayMLoadModuleCursor(IDC_ZV_DRAGGING));
            m_nDragState = 2;
        }
        // The object moves by the distance since the last point, so the place where it was gripped
        // stays under the pointer. With the position at 100, the last point at 120 and the new one
        // at 125, it goes to 105. The sum is made in 64 bits and then saturated.
        m_ptPosition.x = Saturate(static_cast<long long>(m_ptPosition.x) + point->x - m_ptDrag.x);
        m_ptPosition.y = Saturate(static_cast<long long>(m_ptPosition.y) + point->y - m_ptDrag.y);
        m_ptDrag = *point;
        m_dwPendingFlags = ZVD_DRAW_DIRTY;
        // Raised once per drag, after state and position are updated, so the script already reads
        // the moved Left and Top.
        if (starting) OnEvent(ZVD_EVENT_DRAG_START, nullptr);
        handled = 1;
    }

    if (kind == ZVD_INPUT_LBUTTONUP && (m_nDragState == 1 || m_nDragState == 2)) {
        // A press and release without a move drops nothing.
        const bool dropped = m_nDragState == 2;
        // The drag is fully ended before the drop event is raised, so a script run by that event
        // finds the object no longer dragged.
        PlayMSetDraggedObject(m_pCtrl, nullptr);
        m_nDragState = 0;
        m_dwDragTick = 0;
        m_ptDrag = POINT{0, 0};
        if (dropped) {
            // SnapToTarget runs before the event, so DragDropResult and the final position are set
            // when the script reads them.
            OnEvent(SnapToTarget() ? ZVD_EVENT_DROP_ON_TARGET : ZVD_EVENT_DROP_OFF_TARGET, nullptr);
            handled = 1;
        }
    }

    // Both calls are made whatever happened above. Keeping the results in locals stops the ||
    // below from skipping RunSimpleEvent when OnMouse has already handled the event.
    const BOOL r1 = OnMouse(kind, point);
    const BOOL r2 = RunSimpleEvent(kind);
    return handled || r1 || r2;
}

bool CZVDPlayMObject::RaiseRepeatingEvent(int kind)
{
    // False means that the frame's share held the event back and it was not raised. True means it
    // was raised, not that a script ran; without a script state OnEvent is still called.
    lua_State* L = m_pCtrl ? m_pCtrl->GetLuaState() : nullptr;
    if (L && !luacompat::MayRun(L, this)) return false;
    const scriptshare::FrameShare::Turn turn(L ? luacompat::FrameShareOf(L) : nullptr, this);
    const BudgetStopWatch watch(L);
    OnEvent(kind, nullptr);
    // The mark stays until LiftBudgetStops clears it.
    if (watch.Stopped()) m_bEventStopped = true;
    return true;
}

BOOL CZVDPlayMObject::RunSimpleEvent(int event)
{
    // The range test protects both the shift and the index into SimpleEvents, since OnEvent passes
    // every kind on to here.
    if (event < 0 || event >= ZVD_SIMPLE_EVENT_COUNT || !m_pData) return 0;
    // One bit per event: event 3 is enabled by mask bit 8.
    if (!(m_pData->SimpleEventEnableMask & (1u << event))) return 0;
    return RunScript(m_pCtrl, m_pData->SimpleEvents[event].Script,
                     ScriptRunName("object", m_pData->name, SimpleEventName(event)));
}

BOOL CZVDPlayMObject::RunKeyEvent(int key)
{
    if (m_nEffectState == ZVD_EFFECT_WAITING || m_nEffectState == ZVD_EFFECT_GONE) return 0;
    // The object's own key handling runs before the script. Its answer is returned unless an
    // enabled key script runs without error, which gives 1.
    const BOOL r = OnKey(key);
    tagKeyEventInfo* record = nullptr;
    if (m_pData && m_pData->FindKeyEvent(static_cast<UINT>(key), record) && record->Defined && record->Enable) {
        // The script runs on a copy: it may not outlive a change of the list it came from.
        const CString action = record->Action.Script;
        if (RunScript(m_pCtrl, action, ScriptRunName("object", m_pData->name, "key " + std::to_string(key))))
            return 1;
    }
    return r;
}

// ---------------------------------------------------------------------------------------
// Drop triggers.

void CZVDPlayMObject::LiftBudgetStops()
{
    m_bEventStopped = false;
    if (m_pData) LiftTriggerStops(m_pData->CustomEvents);
}

void CZVDPlayMObject::ResetTriggers()
{
    if (!m_pData) return;
    for (POSITION pos = m_pData->CustomEvents.GetHeadPosition(); pos;) {
        tagCustomEventInfo& e = m_pData->CustomEvents.GetNext(pos);
        // A trigger without the repeat bit has Enable 0 once it has fired; this arms it again. Any
        // other value is kept, so a repeating trigger does not lose its bit.
        if (e.DefineAction && e.Enable == 0) e.Enable = 1;
    }
}

BOOL CZVDPlayMObject::CheckTriggers()
{
    // 0 is returned just for an object that is waiting or gone; after that the result is 1,
    // whether or not a trigger fired.
    if (m_nEffectState == ZVD_EFFECT_WAITING || m_nEffectState == ZVD_EFFECT_GONE) return 0;
    if (!m_pData) return 1;
    lua_State* L = m_pCtrl ? m_pCtrl->GetLuaState() : nullptr;
    for (POSITION pos = m_pData->CustomEvents.GetHeadPosition(); pos;) {
        tagCustomEventInfo& e = m_pData->CustomEvents.GetNext(pos);
        if (!e.DefineEvent || !TriggerArmed(e.Enable) || !e.DefineAction || !L) continue;
        // Once the frame's share is spent, the triggers wait for a later frame, each in its turn.
        if (!luacompat::MayRun(L, &e)) continue;
        // The turn is held under the address of this trigger's record and lasts to the end of the
        // loop body, so it covers the expression as well as the script.
        const scriptshare::FrameShare::Turn turn(luacompat::FrameShareOf(L), &e);
        const std::string what = ScriptRunName("object", m_pData->name, "custom event");
        luacompat::ScopedRunName name(L, what);
        // Checked every frame: one the budget stopped would get a fresh budget each time.
        const BudgetStopWatch watch(L);
        double value = 0.0;
        // An expression that fails counts as not met. The value must be above 0.5: 1.0 fires,
        // exactly 0.5 does not.
        const bool met = EvaluateExpression(L, e.VariableAction.Express, value) && value > 0.5;
        if (met) {
            // Disarmed before the script runs, so a script that arms the triggers again is not
            // overruled afterwards.
            if (!(e.Enable & kTriggerRepeat)) e.Enable = 0;
            const CString script = e.ScriptAction.Script;
            RunScript(m_pCtrl, script, what);
        }
        // The watch spans expression and script, so running out of budget in either one sets the
        // mark.
        if (watch.Stopped()) e.Enable |= kTriggerStoppedByBudget;
    }
    return 1;
}

// ---------------------------------------------------------------------------------------
// Drag and drop.

BOOL CZVDPlayMObject::SnapToTarget()
{
    // The centre of the object's current rectangle decides, not the pointer and not how much of it
    // overlaps the target.
    const POINT c = playm::Centre(m_rcCurrent);
    m_nDropResult = -1;
    if (!m_pData) return 0;
    int number = 0;
    for (POSITION pos = m_pData->TargetRects.GetHeadPosition(); pos;) {
        const RECT& target = m_pData->TargetRects.GetNext(pos);
        // Targets are numbered from 1 in list order, and the first one that holds the centre wins
        // where they overlap. -1 stands for no target.
        ++number;
        if (!PtInRect(&target, c)) continue;
        m_nDropResult = number;
        if (m_pData->SnapToTarget) {
            const POINT tc = playm::Centre(target);
            // The object moves by the difference between the centres: with its centre at 130, the
            // target's at 150 and the position at 110, it goes to 130.
            m_ptPosition.x = Saturate(static_cast<long long>(m_ptPosition.x) + tc.x - c.x);
            m_ptPosition.y = Saturate(static_cast<long long>(m_ptPosition.y) + tc.y - c.y);
            m_dwPendingFlags |= ZVD_DRAW_DIRTY;
        }
        return 1;
    }
    // A miss sends the object back to its place in the page data, and m_nDropResult stays -1.
    m_ptPosition = POINT{m_pData->Location.left, m_pData->Location.top};
    return 0;
}

CZVDPlayMObject* CZVDPlayMObject::SetCapturedScrollBar(CZVDPlayMObject* model)
{
    // Exchange and read are one step, so two threads cannot both be given the same previous
    // holder.
    return g_pCapturedScrollBar.exchange(model);
}

BOOL CZVDPlayMObject::ClearCapturedScrollBar(CZVDPlayMObject* model)
{
    // Without this test, null would match an empty slot and report a release that never happened.
    if (!model) return 0;
    // The slot is emptied just when it still holds this model, so a model that goes away cannot
    // end the capture of another.
    return g_pCapturedScrollBar.compare_exchange_strong(model, nullptr) ? 1 : 0;
}

CZVDPlayMObject* CZVDPlayMObject::GetCapturedScrollBar() { return g_pCapturedScrollBar; }

// ---------------------------------------------------------------------------------------
// Common actions and properties.

BOOL CZVDPlayMObject::ExecuteMethod(CString name, void** args)
{
    // While a path moves the object, OffsetX, OffsetY and MoveTo change nothing but still return
    // 1. A path that has run all its passes has m_bPathIdle 1 and no longer blocks them.
    const bool pathBusy = m_bPathRunning && m_bPathIdle != 1;
    double a = 0.0, b = 0.0;

    if (IsActionName(name, "PathAniStart")) {
        const char* path = StringArg(args, 0);
        // A missing or empty name keeps the path object already set.
        if (path && *path) m_strPathObject = path;
        ResolvePathPoints();
        m_bPathRunning = 1;
        m_bPathIdle = 0;
        // The index is not touched, so a start after PathAniStop goes on from the same point. The
        // pass count begins again just when it is used up: with a loop of 2 it stands at 3 after
        // the end.
        if (m_nPathPass > m_nAniPathLoop) m_nPathPass = 1;
    } else if (IsActionName(name, "PathAniReset")) {
        m_nPathPass = 1;
        m_bPathRunning = 0;
        m_nPathIndex = 0;
        m_bPathIdle = 0;
        if (m_pData) m_ptPosition = POINT{m_pData->Location.left, m_pData->Location.top};
        m_dwPendingFlags |= ZVD_DRAW_DIRTY;
    } else if (IsActionName(name, "PathAniStop")) {
        m_bPathRunning = 0;
    } else if (IsActionName(name, "OffsetX")) {
        if (!pathBusy && NumberArg(args, 0, a)) {
            // The fraction is dropped towards zero: 2.9 moves by 2 and -2.9 by -2.
            m_ptPosition.x = Saturate(m_ptPosition.x + Trunc(a));
            m_dwPendingFlags |= ZVD_DRAW_DIRTY;
        }
    } else if (IsActionName(name, "OffsetY")) {
        if (!pathBusy && NumberArg(args, 0, a)) {
            m_ptPosition.y = Saturate(m_ptPosition.y + Trunc(a));
            m_dwPendingFlags |= ZVD_DRAW_DIRTY;
        }
    } else if (IsActionName(name, "Show")) {
        if (!m_bVisible) {
            m_dwPendingFlags |= ZVD_DRAW_DIRTY;
            m_bVisible = 1;
        }
    } else if (IsActionName(name, "Hide")) {
        if (m_bVisible) {
            m_bVisible = 0;
            m_dwPendingFlags |= ZVD_DRAW_DIRTY;
        }
    } else if (IsActionName(name, "ReverseShow")) {
        m_bVisible = !m_bVisible;
        m_dwPendingFlags |= ZVD_DRAW_DIRTY;
    } else if (IsActionName(name, "ObjEnter")) {
        EnterOrExit(0);
    } else if (IsActionName(name, "ObjExit")) {
        EnterOrExit(1);
    } else if (IsActionName(name, "ReverseEnter")) {
        EnterOrExit(2);
    } else if (IsActionName(name, "MoveTo")) {
        if (!pathBusy && m_pData && NumberArg(args, 0, a) && NumberArg(args, 1, b)) {
            const long long w = playm::Width(m_pData->Location), h = playm::Height(m_pData->Location);
            // The arguments give the centre, so half the size is taken off. With a at 200 and a
            // width of 101, the left edge becomes 150.
            m_ptPosition = POINT{Saturate(Trunc(a) - w / 2), Saturate(Trunc(b) - h / 2)};
            m_dwPendingFlags |= ZVD_DRAW_DIRTY;
        }
    } else {
        static const struct {
            const char* name;
            int kind;
        } kZOrder[] = {{"ZForward1", 2}, {"ZTopMost", 3}, {"ZBack1", 4},
                       {"ZBottom", 5},   {"AfterObj", 6}, {"BeforeObj", 7}};
        for (const auto& z : kZOrder) {
            if (name != z.name) continue;
            tagSceneCMD cmd;
            cmd.kind = z.kind;
            cmd.objectName = *GetName();
            if (z.kind >= 6) {
                const char* other = StringArg(args, 0);
                if (other) cmd.otherName = other;
            }
            // The order is not changed here. The page queues the command and carries it out in
            // RunSceneCommands, so a script cannot reorder the list while the page is walking it.
            if (m_pPage) m_pPage->PostSceneCommand(cmd);
            return 1;
        }
        // Tells the caller that the name is not one of the common actions.
        return 0;
    }
    return 1;
}

BOOL CZVDPlayMObject::GetProperty(CString name, double** out)
{
    double value = 0.0;
    if (name == "Left") {
        value = m_ptPosition.x;
    } else if (name == "Top") {
        value = m_ptPosition.y;
    } else if (name.CompareNoCase("DragDropResult") == 0) {
        value = m_nDropResult;
    } else if (m_pData && name == "Width") {
        value = static_cast<double>(playm::Width(m_pData->Location));
    } else if (m_pData && name == "Height") {
        value = static_cast<double>(playm::Height(m_pData->Location));
    } else if (m_pData && name == "CenterX") {
        // The half is kept as a fraction: a width of 101 at left 10 gives 60.5. Position is the
        // current one, while the size comes from the page data.
        value = 0.5 * static_cast<double>(playm::Width(m_pData->Location)) + m_ptPosition.x;
    } else if (m_pData && name == "CenterY") {
        value = 0.5 * static_cast<double>(playm::Height(m_pData->Location)) + m_ptPosition.y;
    } else {
        // Also the size properties of a model without a data object (a run-time group).
        return 0;
    }
    // A null out gives 0 even for a known name.
    if (!out) return 0;
    // The block passes to the caller, who must release it with free. When 0 is returned, *out has
    // not been written.
    double* block = static_cast<double*>(std::malloc(sizeof(double)));
    if (!block) return 0;
    *block = value;
    *out = block;
    return 1;
}
