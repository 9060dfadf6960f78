/*
 * Runs one page of the player from its start to its end: the entry transition, the drawing of each
 * frame, page and key events, pausing, and the order of the objects. m_objects is kept in drawing
 * order with the bottom object first; drawing goes from head to tail and hit tests from tail to
 * head. Start leads to the entry transition or straight to the running state, and UpdateFrame
 * carries on from there. Reorderings and removals are queued and carried out in RunSceneCommands,
 * which must not be called during a walk of the list. Whatever changes the list must also mark the
 * name index invalid.
 */
#include "player/ZVDPlaySceneDoc.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "docmodel/SharedHelpers.h"
#include "platform/gdi/clip.h"
#include "platform/gdi/dc.h"
#include "platform/gdiplus/gdiplus.h"
#include "platform/script/budget.h"
#include "platform/script/frameshare.h"
#include "platform/script/lua40.h"
#include "player/ZVScriptRunName.h"
#include "platform/win/clock.h"
#include "player/Blit.h"
#include "player/ZVOCXPlayerCtrl.h"

IMPLEMENT_DYNCREATE(CZVDPlaySceneDoc, CObject)

namespace {

// One transition step lasts a frame.
const DWORD kFrameMs = 30;
// "Speed" counts tenths of a second.
const DWORD kSpeedUnitMs = 100;
// Longest entry effect; a larger "Speed" would wrap the 32-bit duration (to 0, at worst).
const uint64_t kMaxEffectMs = 24u * 3600u * 1000u;

// The ellipse of the radial fill is this much larger than the page.
const double kRadialScale = 1.42;

}  // namespace

// Built on the first call, so code that registers its functions during static initialisation finds
// it ready. A function pointer in it may be unset, so callers test before calling.
tagSceneGroupLink& SceneGroupLink()
{
    static tagSceneGroupLink s_link;
    return s_link;
}

// The 10 given to m_sceneCommands is the block size for its nodes, not a limit on how many
// commands can wait. The control is only referred to; the destructor does not delete it.
CZVDPlaySceneDoc::CZVDPlaySceneDoc(CZVOCXPlayerCtrl* control)
    : m_pPageImage(nullptr),
      m_sceneCommands(10),
      m_pFocusObject(nullptr),
      m_pPageObject(nullptr),
      m_pBkImage(nullptr),
      m_pBkMoniker(nullptr),
      m_pCtrl(control),
      m_bPaused(FALSE),
      m_dwPauseTime(0),
      m_dwPausedTotal(0),
      m_nState(0),
      m_dwStartTime(0)
{
}

CZVDPlaySceneDoc::~CZVDPlaySceneDoc()
{
    // A background picture still on its way must not reach a page that is gone.
    CancelDownloads();
    // The models go first, while the page image, the background and the page object still exist.
    DeleteContents();
    if (m_transition.hRgn) DeleteObject(m_transition.hRgn);
    m_transition.hRgn = nullptr;
    ReleaseBackground();
    delete m_pPageImage;
    m_pPageImage = nullptr;
    delete m_pPageObject;
    m_pPageObject = nullptr;
    // The moniker is reference counted, so it is released and not deleted.
    if (m_pBkMoniker) m_pBkMoniker->Release();
    m_pBkMoniker = nullptr;
    m_pPageElement = nullptr;
}

void CZVDPlaySceneDoc::DeleteContents()
{
    // Members of a group first (the group does not own them), then every listed model.
    for (POSITION pos = m_groupMembers.GetHeadPosition(); pos;) delete m_groupMembers.GetNext(pos);
    // m_memberGroups and m_groups hold second pointers to models that are deleted through other
    // lists, so they are just emptied. A model may stand in only one of the three lists that are
    // deleted from, or it would be deleted twice.
    m_groupMembers.RemoveAll();
    m_memberGroups.RemoveAll();
    m_groups.RemoveAll();
    for (POSITION pos = m_objects.GetHeadPosition(); pos;) delete m_objects.GetNext(pos);
    m_objects.RemoveAll();
    for (POSITION pos = m_pathObjects.GetHeadPosition(); pos;) delete m_pathObjects.GetNext(pos);
    m_pathObjects.RemoveAll();
    // What follows are plain pointers into the lists just deleted. An invalid index makes
    // FindObject rebuild it, which also forgets the last model found.
    m_pFocusObject = nullptr;
    m_bNameIndexValid = false;
    m_dropped.clear();
}

// The unsigned difference stays right when the system timer wraps: a start at 0xFFFFFFF0 and a
// reading of 0x10 give 32 ms. Time spent paused is included; UpdateFrame takes it off for the
// transition.
DWORD CZVDPlaySceneDoc::GetPageTime() const { return timeGetTime() - m_dwStartTime; }

SIZE CZVDPlaySceneDoc::GetViewSize() const
{
    // An empty size makes StartTransition go without a page image.
    if (!m_pCtrl) return SIZE{0, 0};
    const RECT& view = m_pCtrl->GetViewRect();
    return SIZE{view.right - view.left, view.bottom - view.top};
}

SIZE CZVDPlaySceneDoc::GetScreenSize() const
{
    if (!m_pCtrl) return GetViewSize();
    const CProjectInfo& info = m_pCtrl->GetProjectInfo();
    return SIZE{static_cast<LONG>(info.ScreenWidth), static_cast<LONG>(info.ScreenHeight)};
}

// The clock is set after the scripts of the start have run, so the time they take is not charged
// to the transition. Without an entry effect, StartTransition raises READY itself, which then
// comes before ENTER.
void CZVDPlaySceneDoc::Start()
{
    // 1. The page image is made by the entry transition that takes it.
    m_transition.pDst = m_pCtrl ? m_pCtrl->GetBackBuffer() : nullptr;
    // 2.
    m_dwPausedTotal = 0;
    // 3.
    StartTransition();
    // 4.
    RunPageEvent(ZVD_PAGE_EVENT_ENTER);
    // 5.
    m_dwStartTime = timeGetTime();
    m_bPaused = FALSE;
}

void CZVDPlaySceneDoc::StartTransition()
{
    // 1. Custom events with an action are armed again for this start, those the budget
    // stopped included.
    m_nState = ZVD_SCENE_TRANSITION;
    if (m_pPageObject) {
        LiftTriggerStops(m_pPageObject->CustomEvents);
        for (POSITION pos = m_pPageObject->CustomEvents.GetHeadPosition(); pos;) {
            tagCustomEventInfo& custom = m_pPageObject->CustomEvents.GetNext(pos);
            // Just triggers that have fired and were disarmed are at 0; a repeating one keeps its
            // word and with it the repeat bit.
            if (custom.DefineAction != 0 && custom.Enable == 0) custom.Enable = 1;
        }
    }

    // 2. An effect shorter than one frame (a "Speed" of 0) has no steps to show: the page
    // starts as if it had none.
    const uint64_t duration = static_cast<uint64_t>(m_sceneInfo.EnterEffectParam.Speed) * kSpeedUnitMs;
    // This test also keeps the later divisions valid: past it, the duration is at least 30 ms and
    // nSteps at least 1. A "Speed" of 5 gives 500 ms.
    if (m_sceneInfo.EnterEffect == 0 || duration < kFrameMs) {
        m_nState = ZVD_SCENE_RUNNING;
        // The objects are reset before READY is raised, so its script works on objects in their
        // starting state.
        ResetObjects();
        RunPageEvent(ZVD_PAGE_EVENT_READY);
        return;
    }

    // 3.
    SIZE view = GetViewSize();
    // The image is made once and used again by later starts of the page.
    if (!m_pPageImage && view.cx > 0 && view.cy > 0) {
        auto* image = new PLDIBSection;
        try {
            image->Create(view.cx, view.cy, 32);
            m_pPageImage = image;
        } catch (...) {
            // m_pPageImage stays null after a failed Create. Its later uses test for that, so the
            // transition runs without it.
            delete image;
        }
    }
    // The product was made in 64 bits so that the cap sees its true size: a "Speed" of 42949673 is
    // 4294967300 ms, which would be 4 in 32 bits.
    m_transition.dwDuration = static_cast<DWORD>(duration < kMaxEffectMs ? duration : kMaxEffectMs);
    m_transition.nKind = static_cast<int>(m_sceneInfo.EnterEffectParam.MainType);
    m_transition.nSubType = static_cast<int>(m_sceneInfo.EnterEffectParam.SubType);
    m_transition.rcDst = RECT{0, 0, view.cx, view.cy};
    m_transition.pSrc = m_pBkImage;
    m_transition.rcSrc = m_pBkImage ? RECT{0, 0, m_pBkImage->GetWidth(), m_pBkImage->GetHeight()} : RECT{0, 0, 0, 0};
    m_transition.pOld = m_pPageImage;
    // The remainder is dropped: 500 ms gives 16 steps.
    m_transition.nSteps = static_cast<int>(m_transition.dwDuration / kFrameMs);
    m_transition.nStep = 0;
    // A region may be left from an earlier start; its handle would leak if it were just
    // overwritten.
    if (m_transition.hRgn) DeleteObject(m_transition.hRgn);
    m_transition.hRgn = nullptr;
    if (m_transition.pDst && m_pPageImage) BlitBitmap(m_transition.pDst, 0, 0, m_pPageImage, nullptr, FALSE, 0, nullptr, 0);
}

void CZVDPlaySceneDoc::ResetObjects()
{
    // Members of groups are not in m_objects, so they get no call from here.
    for (POSITION pos = m_objects.GetHeadPosition(); pos;)
        static_cast<CZVDPlayMObject*>(m_objects.GetNext(pos))->Reset();
}

void CZVDPlaySceneDoc::UpdateFrame(tagFrameRegions* regions)
{
    if (!regions) return;
    // 1.
    const DWORD t = GetPageTime();
    // The number of the 30 ms slot the page time falls in: 95 ms is frame 3.
    const DWORD frame = t / kFrameMs;

    // 2. The entry transition; the objects wait for its end.
    if (m_nState == ZVD_SCENE_TRANSITION) {
        if (m_bPaused) {
            // While paused, nStep stays as it was, and the same step is drawn again over whatever
            // needs repainting.
            CombineRgn(regions->present, regions->repaint, nullptr, RGN_COPY);
        } else {
            // Just finished pauses are in m_dwPausedTotal. The comparison keeps the unsigned
            // difference from wrapping to a huge time.
            const DWORD running = t > m_dwPausedTotal ? t - m_dwPausedTotal : 0;
            // The step follows the time and not the number of calls, so slow frames skip steps
            // instead of lengthening the effect. With 16 steps in 500 ms, 250 ms gives step 8. The
            // product is made in 64 bits because it can pass 32 bits in a long effect.
            uint64_t step = static_cast<uint64_t>(running) * static_cast<uint64_t>(m_transition.nSteps) /
                            m_transition.dwDuration;
            // A late frame can fall past the end. The cap makes it land exactly on the last step,
            // which is what ends the transition below.
            if (step > static_cast<uint64_t>(m_transition.nSteps)) step = static_cast<uint64_t>(m_transition.nSteps);
            m_transition.nStep = static_cast<int>(step);
            // The region belongs to the previous step and has to go before InitTransition sets one
            // for this step.
            if (m_transition.hRgn) DeleteObject(m_transition.hRgn);
            m_transition.hRgn = nullptr;
            // The frame context keeps its own region; the step's region is copied into it.
            if (InitTransition(&m_transition) == 0 && m_transition.hRgn)
                CombineRgn(regions->present, m_transition.hRgn, nullptr, RGN_COPY);
            else
                SetRectRgn(regions->present, 0, 0, 0, 0);
        }
        if (regions->backDC) SelectClipRgn(regions->backDC, regions->present);
        if (m_transition.nStep > m_transition.nSteps) m_transition.nStep = m_transition.nSteps;
        if (m_transition.nKind == 16 && m_transition.pDst && m_pPageImage)
            BlitBitmap(m_transition.pDst, 0, 0, m_pPageImage, nullptr, FALSE, 0, nullptr, 0);
        StepTransition(&m_transition);
        // The last step is still drawn as a transition; the objects get their first UpdateFrame
        // from the next frame on. They are reset before READY runs its script, as in
        // StartTransition.
        if (m_transition.nStep == m_transition.nSteps) {
            m_nState = ZVD_SCENE_RUNNING;
            ResetObjects();
            RunPageEvent(ZVD_PAGE_EVENT_READY);
        }
    } else {
        // 3.1 Top to bottom; the models that need a second pass are gathered bottom to top.
        std::vector<CZVDPlayMObject*> deferred;
        // Scripts run during this walk cannot upset it through the scene commands, because those
        // wait in the queue for RunSceneCommands.
        for (POSITION pos = m_objects.GetTailPosition(); pos;) {
            auto* model = static_cast<CZVDPlayMObject*>(m_objects.GetPrev(pos));
            int result = model->UpdateFrame(t, frame, regions);
            if (result == ZVD_FRAME_SECOND_PASS_OWN || result == ZVD_FRAME_SECOND_PASS_VISIBLE ||
                result == ZVD_FRAME_SECOND_PASS)
                deferred.push_back(model);
        }
        // 3.2 The background inside what must be repainted.
        if (regions->backDC) SelectClipRgn(regions->backDC, regions->repaint);
        // What is repainted must also reach the screen, so the repaint region is added to what is
        // presented.
        CombineRgn(regions->present, regions->present, regions->repaint, RGN_OR);
        if (m_pBkImage && regions->backBuffer)
            BlitBitmap(regions->backBuffer, 0, 0, m_pBkImage, nullptr, FALSE, 0, regions->repaint, 0);
        // 3.3 Bottom to top: the clip of each, then the drawing.
        std::vector<CZVDPlayMObject*> drawn;
        // Reversing the gathered order puts the lowest model first. For a list A, B, C the walk
        // gathers C, B, A, and this loop goes A, B, C. All clips are worked out before any of
        // these models is drawn.
        for (auto it = deferred.rbegin(); it != deferred.rend(); ++it)
            if ((*it)->IntersectClip(regions)) drawn.push_back(*it);
        for (CZVDPlayMObject* model : drawn) model->Render(t, frame, regions);
    }

    // 4.
    EvaluateCustomEvents();
}

void CZVDPlaySceneDoc::EvaluateCustomEvents()
{
    // UpdateFrame calls this in either state, so page triggers are also checked during the entry
    // transition and while the page is paused.
    if (!m_pPageObject || !m_pCtrl || !m_pCtrl->GetLuaState()) return;
    lua_State* L = m_pCtrl->GetLuaState();
    for (POSITION pos = m_pPageObject->CustomEvents.GetHeadPosition(); pos;) {
        tagCustomEventInfo& custom = m_pPageObject->CustomEvents.GetNext(pos);
        if (custom.DefineEvent == 0 || !TriggerArmed(custom.Enable) || custom.DefineAction == 0) continue;
        // Once the frame's share is spent, the triggers wait for a later frame, each in its turn.
        if (!luacompat::MayRun(L, &custom)) continue;
        // Each trigger takes its own turn, known by the address of its record, and holds it for
        // both the expression and the script.
        const scriptshare::FrameShare::Turn turn(luacompat::FrameShareOf(L), &custom);
        luacompat::ScopedRunName name(L, ScriptRunName("page", GetSceneName(), "custom event"));
        // Checked every frame: one the budget stopped would get a fresh budget each time.
        const BudgetStopWatch watch(L);
        double value = 0.0;
        // A failed expression counts as not met, and a value of exactly 0.5 does not fire.
        if (EvaluateExpression(L, custom.VariableAction.Express, value) && value > 0.5) {
            // The bit 0x10000 keeps the trigger armed. Without it the trigger is disarmed before
            // its script runs, so it fires once until StartTransition arms it again.
            if (!(custom.Enable & 0x10000)) custom.Enable = 0;
            RunScript(custom.ScriptAction.Script);
        }
        // Set after the script as well as the expression, so a stop in either keeps the trigger
        // from using up a fresh budget in the next frame.
        if (watch.Stopped()) custom.Enable |= kTriggerStoppedByBudget;
    }
}

// The callers put a ScopedRunName in place first, so that the run carries the page's name and
// event. FALSE means either that there is no script state or that the script failed.
BOOL CZVDPlaySceneDoc::RunScript(const CString& script)
{
    lua_State* L = m_pCtrl ? m_pCtrl->GetLuaState() : nullptr;
    if (!L) return FALSE;
    const int top = lua_gettop(L);
    const int result = lua_dostring(L, script);
    // Drops results and error values alike, so page scripts leave the stack as they found it.
    lua_settop(L, top);
    return result == LUA40_OK;
}

BOOL CZVDPlaySceneDoc::RunPageEvent(int n)
{
    // The range test has to come before the shift and the index below.
    if (!m_pPageObject || n < 0 || n >= ZVD_SIMPLE_EVENT_COUNT) return FALSE;
    if (!(m_pPageObject->SimpleEventEnableMask & (1u << n))) return FALSE;
    luacompat::ScopedRunName name(m_pCtrl ? m_pCtrl->GetLuaState() : nullptr,
                                  ScriptRunName("page", GetSceneName(), SimpleEventName(n)));
    return RunScript(m_pPageObject->SimpleEvents[n].Script);
}

BOOL CZVDPlaySceneDoc::FireEvent(int kind)
{
    // 1.
    if (kind == ZVD_PAGE_EVENT_READY) ResetObjects();
    // 2.
    BOOL handled = RunPageEvent(kind);
    // 3. A key nobody on the page scripted goes to the objects, the focused one first.
    if (kind == ZVD_PAGE_EVENT_ANYKEY && !handled) {
        // The page comes first here: an object is asked just when the page's script did not run or
        // failed. The walk then goes from the bottom object up and stops at the first that handles
        // the key.
        if (m_pFocusObject) handled = m_pFocusObject->OnEvent(kind, nullptr);
        for (POSITION pos = m_objects.GetHeadPosition(); pos && !handled;)
            handled = static_cast<CZVDPlayMObject*>(m_objects.GetNext(pos))->OnEvent(kind, nullptr);
    }
    // 4.
    return handled;
}

BOOL CZVDPlaySceneDoc::HandleKeyEvent(int key)
{
    // The focused object is asked first, then the others from the bottom up until one takes the
    // key.
    BOOL handled = m_pFocusObject ? m_pFocusObject->RunKeyEvent(key) : FALSE;
    for (POSITION pos = m_objects.GetHeadPosition(); pos && !handled;)
        handled = static_cast<CZVDPlayMObject*>(m_objects.GetNext(pos))->RunKeyEvent(key);

    // The page's own key event runs whoever took the key.
    if (!m_pPageObject) return 0;
    tagKeyEventInfo* record = nullptr;
    if (!m_pPageObject->FindKeyEvent(static_cast<UINT>(key), record) || !record) return 0;
    if (!record->Defined || !record->Enable) return 0;
    luacompat::ScopedRunName name(m_pCtrl ? m_pCtrl->GetLuaState() : nullptr,
                                  ScriptRunName("page", GetSceneName(), "key " + std::to_string(key)));
    return RunScript(record->Action.Script) ? 1 : 0;
}

void CZVDPlaySceneDoc::End()
{
    // The objects are stopped before EXIT is raised, so its script finds them stopped.
    for (POSITION pos = m_objects.GetHeadPosition(); pos;)
        static_cast<CZVDPlayMObject*>(m_objects.GetNext(pos))->Stop();
    m_nState = ZVD_SCENE_ENDED;
    RunPageEvent(ZVD_PAGE_EVENT_EXIT);
}

void CZVDPlaySceneDoc::TogglePause()
{
    const DWORD now = timeGetTime();
    if (m_bPaused) {
        // The page clock is never halted; the length of the pause is added up on resuming and
        // subtracted later. A pause from 1000 to 4000 adds 3000. The unsigned difference also
        // holds across a wrap of the timer.
        m_dwPausedTotal += now - m_dwPauseTime;
        m_bPaused = FALSE;
    } else {
        m_dwPauseTime = now;
        m_bPaused = TRUE;
    }
    for (POSITION pos = m_objects.GetHeadPosition(); pos;)
        static_cast<CZVDPlayMObject*>(m_objects.GetNext(pos))->TogglePause();
}

// The list stores its own copy, so the caller's command may go out of scope at once.
void CZVDPlaySceneDoc::PostSceneCommand(const tagSceneCMD& cmd) { m_sceneCommands.AddTail(cmd); }

// The model stays alive and in its list until DeleteDroppedObjects runs, so this can be called in
// the middle of a walk. Null and repeated requests are ignored.
void CZVDPlaySceneDoc::DropFailedObject(CZVDPlayMObject* model)
{
    if (model && std::find(m_dropped.begin(), m_dropped.end(), model) == m_dropped.end()) m_dropped.push_back(model);
}

void CZVDPlaySceneDoc::DeleteDroppedObjects(HRGN pending)
{
    std::vector<CZVDPlayMObject*> dropped;
    // The list is emptied before any deletion, so a model dropped while these are being deleted
    // waits for the next call.
    dropped.swap(m_dropped);
    for (CZVDPlayMObject* model : dropped) {
        if (POSITION at = m_objects.Find(model)) {
            m_objects.RemoveAt(at);
        } else {
            // m_groupMembers and m_memberGroups run in parallel: the group at one place owns the
            // member at the same place. Both are walked in step and must be changed together.
            POSITION group = m_memberGroups.GetHeadPosition();
            POSITION found = nullptr, foundGroup = nullptr;
            for (POSITION pos = m_groupMembers.GetHeadPosition(); pos && !found;) {
                // GetNext moves the positions on, so they are saved first; RemoveAt needs those of
                // the match.
                const POSITION here = pos, hereGroup = group;
                const bool same = m_groupMembers.GetNext(pos) == model;
                m_memberGroups.GetNext(group);
                if (same) found = here, foundGroup = hereGroup;
            }
            if (!found) continue;  // not on this page (any more)
            auto* owner = static_cast<CZVDPlayMObject*>(m_memberGroups.GetAt(foundGroup));
            // The group lets go of the member before it is deleted, or it would keep a dangling
            // pointer.
            if (SceneGroupLink().RemoveChild) SceneGroupLink().RemoveChild(owner, model);
            m_groupMembers.RemoveAt(found);
            m_memberGroups.RemoveAt(foundGroup);
        }
        if (pending) {
            // The area where the model stood is added to the pending region, so that what lay
            // beneath it is painted again. This has to happen while the model still exists.
            if (const RECT* rc = model->GetRect()) {
                HRGN stood = CreateRectRgnIndirect(rc);
                CombineRgn(pending, pending, stood, RGN_OR);
                DeleteObject(stood);
            }
        }
        // The remaining references are cleared before the delete. m_pLastFound is one of them,
        // since it could be this very model.
        if (m_pFocusObject == model) m_pFocusObject = nullptr;
        if (m_pCtrl) m_pCtrl->ForgetObject(model);
        m_bNameIndexValid = false;
        m_pLastFound = nullptr;
        delete model;
    }
}

void CZVDPlaySceneDoc::RunSceneCommands(HRGN pending)
{
    // Dropped models go first, so a command that names one of them no longer finds it.
    DeleteDroppedObjects(pending);
    // A command may post again (a script run by a move); those wait for the next frame.
    CList<tagSceneCMD, const tagSceneCMD&> commands(10);
    while (!m_sceneCommands.IsEmpty()) commands.AddTail(m_sceneCommands.RemoveHead());
    for (POSITION pos = commands.GetHeadPosition(); pos;) {
        const tagSceneCMD& cmd = commands.GetNext(pos);
        // Commands of other kinds are taken off the queue and ignored.
        if (cmd.kind >= ZVD_SCENECMD_FORWARD1 && cmd.kind <= ZVD_SCENECMD_BEFOREOBJ)
            ExecuteSceneCommand(cmd.kind, cmd.objectName, cmd.otherName, pending);
    }
}

// Gives null for a model that is in no group, which includes one listed directly on the page.
CZVDPlayMObject* CZVDPlaySceneDoc::GroupOf(CZVDPlayMObject* model) const
{
    POSITION group = m_memberGroups.GetHeadPosition();
    for (POSITION pos = m_groupMembers.GetHeadPosition(); pos;) {
        CObject* member = m_groupMembers.GetNext(pos);
        CObject* owner = m_memberGroups.GetNext(group);
        if (member == model) return static_cast<CZVDPlayMObject*>(owner);
    }
    return nullptr;
}

BOOL CZVDPlaySceneDoc::IsGroup(CZVDPlayMObject* model) const { return m_groups.Find(model) != nullptr; }

CZVDPlayMObject* CZVDPlaySceneDoc::FindListedObject(const CString& name)
{
    CZVDPlayMObject* model = FindObject(name);
    if (!model) return nullptr;
    // Only listed objects have a place in the drawing order, so a member stands for its whole
    // group: ZTopMost on a member raises the group.
    if (CZVDPlayMObject* group = GroupOf(model)) return group;
    return model;
}

void CZVDPlaySceneDoc::ExecuteSceneCommand(int kind, const CString& object, const CString& other, HRGN pending)
{
    // 1, 2.
    CZVDPlayMObject* model = FindListedObject(object);
    if (!model) return;
    POSITION at = m_objects.Find(model);
    // A path object can be found by name but is not in m_objects, so it has no place to change.
    if (!at) return;

    // 3.
    switch (kind) {
    case ZVD_SCENECMD_FORWARD1: {
        // GetNext moves this copy on to the object above; null means the model is already on top.
        // For A, B, C, moving A forward gives B, A, C.
        POSITION next = at;
        m_objects.GetNext(next);
        if (!next) return;
        m_objects.RemoveAt(at);
        m_objects.InsertAfter(next, model);
        break;
    }
    case ZVD_SCENECMD_TOPMOST:
        m_objects.RemoveAt(at);
        // The tail is drawn last and so lies on top.
        m_objects.AddTail(model);
        break;
    case ZVD_SCENECMD_BACK1: {
        // The mirror of the case above: for A, B, C, moving C back gives A, C, B, and the bottom
        // object stays where it is.
        POSITION prev = at;
        m_objects.GetPrev(prev);
        if (!prev) return;
        m_objects.RemoveAt(at);
        m_objects.InsertBefore(prev, model);
        break;
    }
    case ZVD_SCENECMD_BOTTOM:
        m_objects.RemoveAt(at);
        m_objects.AddHead(model);
        break;
    case ZVD_SCENECMD_AFTEROBJ:
    case ZVD_SCENECMD_BEFOREOBJ: {
        CZVDPlayMObject* reference = FindListedObject(other);
        // Two members of one group both resolve to that group, so the command does nothing. All
        // tests come before the removal, so a refused command leaves the list whole.
        if (!reference || reference == model || !m_objects.Find(reference)) return;
        m_objects.RemoveAt(at);
        POSITION ref = m_objects.Find(reference);
        // After means beneath the reference, before means above it. For A, B, C with model C and
        // reference A, AFTEROBJ gives C, A, B and BEFOREOBJ gives A, C, B.
        if (kind == ZVD_SCENECMD_AFTEROBJ)
            m_objects.InsertBefore(ref, model);
        else
            m_objects.InsertAfter(ref, model);
        break;
    }
    default:
        return;
    }
    // Which of two models of one name comes first may have changed.
    m_bNameIndexValid = false;

    // 4.
    if (pending) {
        // A new order can change what is seen anywhere in the model's rectangle, so all of it is
        // repainted. Commands that returned early add nothing.
        RECT* rc = model->GetRect();
        if (rc) {
            HRGN moved = CreateRectRgnIndirect(rc);
            CombineRgn(pending, pending, moved, RGN_OR);
            DeleteObject(moved);
        }
    }
}

CZVDPlayMObject* CZVDPlaySceneDoc::FindObject(const CString& name)
{
    return FindObject(name.GetString(), static_cast<size_t>(name.GetLength()));
}

CZVDPlayMObject* CZVDPlaySceneDoc::FindObject(const char* name, size_t length)
{
    if (!m_bNameIndexValid) BuildNameIndex();
    // Scripts tend to ask for the same name repeatedly, so the last hit is tried before the map. A
    // miss is stored as null and goes through the map again. The comparison respects case.
    if (m_pLastFound && m_lastFoundName.size() == length) {
        // Names are short: compared without a call.
        const char* last = m_lastFoundName.data();
        size_t i = 0;
        while (i < length && last[i] == name[i]) ++i;
        if (i == length) return m_pLastFound;
    }
    m_lastFoundName.assign(name, length);
    auto it = m_nameIndex.find(m_lastFoundName);
    m_pLastFound = it == m_nameIndex.end() ? nullptr : it->second;
    return m_pLastFound;
}

void CZVDPlaySceneDoc::BuildNameIndex()
{
    m_nameIndex.clear();
    m_pLastFound = nullptr;
    auto add = [this](CZVDPlayMObject* model) {
        if (!model) return;
        // A model that gives no name cannot be found by one. emplace keeps the entry already
        // there, so of two equal names the one added first wins: lower objects before higher ones,
        // and listed objects before path objects. This is why a reordering invalidates the index.
        if (CString* own = model->GetName())
            m_nameIndex.emplace(std::string(*own, static_cast<size_t>(own->GetLength())), model);
    };
    for (POSITION pos = m_objects.GetHeadPosition(); pos;) {
        auto* model = static_cast<CZVDPlayMObject*>(m_objects.GetNext(pos));
        add(model);
        // Returning false keeps FindMember going, so all members of the group are added, after the
        // group itself.
        if (model && IsGroup(model)) FindMember(model, [&add](CZVDPlayMObject* member) {
            add(member);
            return false;
        });
    }
    for (POSITION pos = m_pathObjects.GetHeadPosition(); pos;) add(static_cast<CZVDPlayMObject*>(m_pathObjects.GetNext(pos)));
    m_bNameIndexValid = true;
}

CZVDPlayMObject* CZVDPlaySceneDoc::HitTestObjects(int x, int y)
{
    // An object takes the mouse while it is entering, shown or leaving; in any other state it lets
    // the point through to what lies beneath.
    auto takesMouse = [x, y](CZVDPlayMObject* model) {
        const int state = model->m_nEffectState;
        return (state == ZVD_EFFECT_ENTER_TRANSITION || state == ZVD_EFFECT_SHOWN ||
                state == ZVD_EFFECT_EXIT_TRANSITION) &&
               model->HitTest(x, y);
    };
    for (POSITION pos = m_objects.GetTailPosition(); pos;) {
        auto* model = static_cast<CZVDPlayMObject*>(m_objects.GetPrev(pos));
        if (!model) continue;
        // A group is never the result itself; just its members are tried, and a point that misses
        // them goes on to the objects below.
        if (!IsGroup(model)) {
            if (takesMouse(model)) return model;
            continue;
        }
        if (CZVDPlayMObject* member = FindMember(model, takesMouse)) return member;
    }
    return nullptr;
}

// Calls visit for the members of the group in list order and stops at the first for which it
// returns true. That member is the result, or null if there was none.
CZVDPlayMObject* CZVDPlaySceneDoc::FindMember(CZVDPlayMObject* group,
                                              const std::function<bool(CZVDPlayMObject*)>& visit) const
{
    POSITION owner = m_memberGroups.GetHeadPosition();
    for (POSITION pos = m_groupMembers.GetHeadPosition(); pos && owner;) {
        auto* member = static_cast<CZVDPlayMObject*>(m_groupMembers.GetNext(pos));
        if (m_memberGroups.GetNext(owner) == group && member && visit(member)) return member;
    }
    return nullptr;
}

void CZVDPlaySceneDoc::PaintColorBackground(PLBmp* bitmap, const CSceneInfo& info, int width, int height,
                                            const RECT* exclude)
{
    // Only a DIB section can be painted, because the drawing needs a bitmap handle to select into
    // a DC. Other bitmaps are left as they are.
    auto* dib = dynamic_cast<PLDIBSection*>(bitmap);
    if (!dib || dib->IsEmpty() || width <= 0 || height <= 0) return;
    // A picture over the whole of it leaves nothing to paint.
    if (exclude && exclude->left <= 0 && exclude->top <= 0 && exclude->right >= width && exclude->bottom >= height)
        return;
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) return;
    HGDIOBJ saved = SelectObject(dc, dib->GetHandle());
    {
        using namespace Gdiplus;
        // The inner block ends the life of graphics before the bitmap is taken out of the DC and
        // the DC is deleted; it must not outlive the DC it draws on.
        Graphics graphics(dc);
        // Rect takes a width and height where RECT holds edges, hence the differences.
        if (exclude) graphics.ExcludeClip(Rect(exclude->left, exclude->top, exclude->right - exclude->left,
                                               exclude->bottom - exclude->top));
        const Color c1(255, GetRValue(info.BkColor1), GetGValue(info.BkColor1), GetBValue(info.BkColor1));
        const Color c2(255, GetRValue(info.BkColor2), GetGValue(info.BkColor2), GetBValue(info.BkColor2));
        const Rect rect(0, 0, width, height);
        switch (info.ColorFillStyle) {
        case 0:
        case 1:
        case 2:
        case 3: {
            // The styles 0 to 3 are used directly as the GDI+ modes horizontal, vertical, forward
            // diagonal and backward diagonal, so their numbers must stay the same.
            LinearGradientBrush brush(rect, c1, c2, static_cast<LinearGradientMode>(info.ColorFillStyle));
            graphics.FillRectangle(&brush, rect);
            break;
        }
        case 4: {
            // From one colour to itself the fill is that colour: filled so, none of its pixels
            // is left to the gradient's anti-aliased edge, which the top row and left column
            // came out of a level or two off.
            if (c1.GetValue() == c2.GetValue()) {
                SolidBrush brush(c1);
                graphics.FillRectangle(&brush, rect);
                break;
            }
            // An ellipse through the corners of the page needs a factor of the square root of 2,
            // about 1.414, so 1.42 just covers them. A page of 800 by 600 gives 1136 by 852,
            // placed at -168, -126. A smaller factor would leave the corners unpainted.
            const REAL w = static_cast<REAL>(width * kRadialScale);
            const REAL h = static_cast<REAL>(height * kRadialScale);
            GraphicsPath path;
            path.AddEllipse((width - w) / 2, (height - h) / 2, w, h);
            PathGradientBrush brush(&path);
            brush.SetCenterColor(c1);
            // One surround colour serves for the whole edge, so the fill runs from c1 in the
            // centre to c2 at the ellipse.
            INT count = 1;
            brush.SetSurroundColors(&c2, &count);
            graphics.SetSmoothingMode(SmoothingModeAntiAlias);
            graphics.FillRectangle(&brush, rect);
            break;
        }
        case 5: {
            SolidBrush brush(c1);
            graphics.FillRectangle(&brush, rect);
            break;
        }
        // An unknown style paints nothing and leaves the bitmap's content.
        default:
            break;
        }
    }
    // The bitmap must be out of the DC before the DC goes, so that it can be selected into another
    // one later.
    SelectObject(dc, saved);
    DeleteDC(dc);
}
