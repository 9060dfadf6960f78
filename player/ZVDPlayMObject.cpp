// The play-model base: lifecycle, object clock, enter/stay/exit states, the per-frame
// region protocol, bounds, hit testing and the cursor; the shared bodies of many models'
// Init, GetBoundingRect and GetDrawFlags slots.
#include "player/ZVDPlayMObject.h"

#include <algorithm>
#include <cmath>

#include "platform/gdi/clip.h"
#include "platform/win/clock.h"
#include "player/Geometry.h"
#include "player/ZVDPlayMCtrlLink.h"
#include "player/ZVDPlayMObjectInternal.h"
#include "player/ZVOCXPlayerCtrl.h"

namespace {

// pi/180 as the bounding rectangles use it (not the one of RotatePoints).
constexpr double kDegToRadBounds = 0.017453292222222222;

// The four corners (+-hx, +-hy) turned by a; their extent added to (cx, cy), truncated.
RECT TurnedBox(long long hx, long long hy, double a, double cx, double cy)
{
    // With half sizes 10 and 5 and a quarter turn, corner (-10, -5) lands at about (5, -10), so
    // the extent becomes about 5 either side of cx and 10 either side of cy.
    const double c = std::cos(a), s = std::sin(a);
    const double xs[4] = {-static_cast<double>(hx), static_cast<double>(hx), static_cast<double>(hx),
                          -static_cast<double>(hx)};
    const double ys[4] = {-static_cast<double>(hy), -static_cast<double>(hy), static_cast<double>(hy),
                          static_cast<double>(hy)};
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (int i = 0; i < 4; ++i) {
        const double x = xs[i] * c - ys[i] * s;
        const double y = xs[i] * s + ys[i] * c;
        if (i == 0 || x < minX) minX = x;
        if (i == 0 || x > maxX) maxX = x;
        if (i == 0 || y < minY) minY = y;
        if (i == 0 || y > maxY) maxY = y;
    }
    return RECT{playm::ToInt(cx + minX), playm::ToInt(cy + minY), playm::ToInt(cx + maxX), playm::ToInt(cy + maxY)};
}

// Gives a real region of no area instead of a null handle, because CombineRgn needs an existing
// region as its destination. The caller owns it.
HRGN EmptyRgn() { return CreateRectRgn(0, 0, 0, 0); }

// The region, made empty when it is first needed.
HRGN Made(HRGN& rgn)
{
    // The handle is taken by reference, so a new region is stored in the caller's member, which
    // keeps owning it.
    if (!rgn) rgn = EmptyRgn();
    return rgn;
}

// Drops a region that no later frame reads; it is made again when next needed.
void Drop(HRGN& rgn)
{
    // Nulling the handle is what lets Made build a fresh region later, and makes a second Drop do
    // nothing.
    if (rgn) DeleteObject(rgn);
    rgn = nullptr;
}

bool IsEmptyRgn(HRGN rgn)
{
    RECT box;
    return GetRgnBox(rgn, &box) == NULLREGION;
}

}  // namespace

// m_hFrameRgn is created at once because UpdateFrame combines with it directly, while the draw and
// pending regions stay null until Made. m_bVisible starts at 0, so Tick cannot leave the waiting
// state until something such as Reset turns it on.
CZVDPlayMObject::CZVDPlayMObject()
    : m_pData(nullptr),
      m_hDrawRgn(nullptr),
      m_hPendingRgn(nullptr),
      m_bSecondPass(0),
      m_bEventStopped(false),
      m_pPage(nullptr),
      m_pParentGroup(nullptr),
      m_nDragState(0),
      m_dwDragTick(0),
      m_ptDrag{0, 0},
      m_dwFrameFlags(0),
      m_hFrameRgn(EmptyRgn()),
      m_nDropResult(-1),
      m_dAngle(0.0),
      m_pCtrl(nullptr),
      m_nEffectState(ZVD_EFFECT_WAITING),
      m_nClockState(ZVD_CLOCK_RUNNING),
      m_dwPauseTick(0),
      m_dwResumeTick(0),
      m_dwPausedTime(0),
      m_bVisible(0),
      m_dwPendingFlags(0),
      m_dwEnterTime(0),
      m_dwExitTime(0),
      m_dwStayTime(0),
      m_dwLastObjectTime(0),
      m_nAniPathLoop(0),
      m_nAniPathTime(0),
      m_nAniPathStyle(0),
      m_nAniPathMode(0),
      m_bAniPathBeginAtEnter(0),
      m_nStartPathAt(0),
      m_ptInitial{0, 0},
      m_bPathRunning(0),
      m_bPathIdle(1),
      m_nPathIndex(0),
      m_ptPathPos{0, 0},
      m_nPathPass(1),
      m_ptPosition{0, 0},
      m_pScrollBar(nullptr),
      m_scroll{0, 0, 0, 0, 0, 0, 0},
      m_nScrollStep(0),
      m_rcCurrent{0, 0, 0, 0}
{
}

// The model owns its data object and its three regions. The control, page, group and scroll bar
// pointers are borrowed and not deleted here.
CZVDPlayMObject::~CZVDPlayMObject()
{
    // Nothing module-wide may keep pointing at a deleted model.
    ClearCapturedScrollBar(this);
    if (m_pCtrl && PlayMGetDraggedObject(m_pCtrl) == this) PlayMSetDraggedObject(m_pCtrl, nullptr);
    delete m_pData;
    Drop(m_hDrawRgn);
    Drop(m_hPendingRgn);
    DeleteObject(m_hFrameRgn);
}

// ---------------------------------------------------------------------------------------
// Slots with simple base behaviour.

HRGN CZVDPlayMObject::GetExcludeRegion() { return nullptr; }

BOOL CZVDPlayMObject::SetScrollBar(CZVDPlayMObject* scrollBar)
{
    // Stored before the call, so an override of UpdateScrollBar already sees the new bar.
    m_pScrollBar = scrollBar;
    UpdateScrollBar();
    return 1;
}

tagTextHostInfo* CZVDPlayMObject::GetTextHost(POINT* /*point*/) { return nullptr; }

int CZVDPlayMObject::LoadChildren(IXMLDOMNode* element)
{
    // The caller hands over its reference to the element, so it is released even though the base
    // loads no children.
    if (element) element->Release();
    return 0;
}

BOOL CZVDPlayMObject::OnMouse(int /*kind*/, POINT* /*point*/) { return 0; }
BOOL CZVDPlayMObject::OnKey(int /*key*/) { return 0; }

BOOL CZVDPlayMObject::GetActionTable(ZVDActionRow** rows, int* count)
{
    if (m_pData) return m_pData->GetActionTable(rows, count);
    if (count) *count = 0;
    return 0;
}

RECT* CZVDPlayMObject::GetRect() { return &m_rcCurrent; }

CString* CZVDPlayMObject::GetName()
{
    // A model without a data object (a group overrides this) has no name.
    static CString s_noName;
    if (m_pData) return &m_pData->name;
    // All models without data share this string and callers get a writable pointer, so it is
    // emptied on every call in case an earlier caller wrote into it.
    s_noName.Empty();
    return &s_noName;
}

void CZVDPlayMObject::UpdateScrollBar() {}
BOOL CZVDPlayMObject::AttachScrollBar(CZVDPlayMObject* /*scrollBar*/) { return 0; }
void CZVDPlayMObject::LinkScrollBar(CZVDPlayMObject* /*scrollBar*/) {}
BOOL CZVDPlayMObject::OnScroll(int /*code*/, int /*pos*/) { return 0; }

int CZVDPlayMObject::GetGroupName() { return m_pData ? m_pData->ObjectGroup : 0; }

// Tick may add HIDDEN to a VISIBLE answer, as it does while an object waits or enters; UpdateFrame
// goes by HIDDEN when both are set.
DWORD CZVDPlayMObject::GetDrawFlags() { return m_bVisible ? ZVD_DRAW_VISIBLE : ZVD_DRAW_HIDDEN; }

void CZVDPlayMObject::SetEnterTime(DWORD objectTime) { m_dwEnterTime = objectTime; }
void CZVDPlayMObject::SetExitTime(DWORD objectTime) { m_dwExitTime = objectTime; }
void CZVDPlayMObject::ReleaseMedia() {}
void CZVDPlayMObject::SetVolume(int /*mode*/, int /*level*/) {}
void CZVDPlayMObject::Reserved1() {}
void CZVDPlayMObject::Reserved2() {}
void CZVDPlayMObject::Reserved3() {}
void CZVDPlayMObject::DrawTransition(DWORD /*objectTime*/, DWORD /*flags*/) {}
int CZVDPlayMObject::Draw(DWORD /*objectTime*/, DWORD /*frameFlags*/) { return 0; }

// Tick clears the pending flags, so for other kinds the answer depends on whether this is asked
// before or after the frame's Tick.
BOOL CZVDPlayMObject::NeedsRepaint(int kind)
{
    return m_dwPendingFlags != 0 || kind == 2 || kind == 3 || kind == 5 || kind == 6;
}

// ---------------------------------------------------------------------------------------
// Lifecycle and clock.

std::string CZVDPlayMObject::WorkSiteOf(CZVOCXPlayerCtrl* control)
{
    return control ? control->GetWorkDownloadSite() : std::string();
}

BOOL CZVDPlayMObject::Init(CZVOCXPlayerCtrl* control)
{
    // Kept even when Init goes on to return 0, so a model without a data object still has its
    // control for GetClipRegion and the cursor.
    m_pCtrl = control;
    // A model that downloads its materials keeps to the work's site and passes its gate.
    if (auto* owner = dynamic_cast<CZVQRDownloadOwner*>(this)) {
        owner->SetDownloadSite(WorkSiteOf(control));
        owner->SetDownloadGate(control ? control->GetDownloadGate() : nullptr);
    }
    // Every model reads its data object from here on.
    if (!m_pData) return 0;
    m_dAngle = m_pData->Rotate;

    m_strPathObject = m_pData->AniPathObject;
    // A loop count of 0 means endless. It is rewritten in the data object too, so later readers of
    // either copy see the same value.
    if (m_pData->AniPathLoop == 0) m_pData->AniPathLoop = static_cast<int>(ZVD_UNLIMITED);
    m_nAniPathLoop = m_pData->AniPathLoop;
    m_nAniPathTime = m_pData->AniPathTime;
    m_nAniPathStyle = m_pData->AniPathStyle;
    m_nAniPathMode = m_pData->AniPathMode;
    m_bAniPathBeginAtEnter = m_pData->AniPathBeginAtEnter;
    m_nStartPathAt = m_pData->StartPathAt;
    m_ptInitial = POINT{m_pData->Location.left, m_pData->Location.top};
    // m_ptPosition is where the object should be, and Tick moves m_rcCurrent after it. Both start
    // from Location, so the first Tick sees no move unless something changes the position.
    m_ptPosition = m_ptInitial;
    m_bPathIdle = 1;
    m_bPathRunning = 0;
    m_nPathIndex = 0;

    m_rcCurrent = m_pData->Location;
    return 1;
}

int CZVDPlayMObject::Reset()
{
    if (m_pData) {
        m_bVisible = m_pData->InitActive;
        // A stay time of 0 means the object stays without limit, not that it leaves at once.
        m_dwStayTime = m_pData->StayTime == 0 ? ZVD_UNLIMITED : m_pData->StayTime;
        m_dwEnterTime = m_pData->StartTime;
    }
    m_nPathIndex = 0;
    m_bPathRunning = 0;
    m_bPathIdle = 1;
    if (m_pData) {
        m_ptPosition = POINT{m_pData->Location.left, m_pData->Location.top};
        m_rcCurrent = m_pData->Location;
    }
    // With no paused time left, object time equals page time again.
    m_dwPausedTime = 0;
    m_dwPauseTick = 0;
    m_dwResumeTick = 0;
    // A model still waiting for its material (-1) keeps that state; moving it to WAITING would let
    // Tick enter it too early.
    if (m_nEffectState > ZVD_EFFECT_WAITING) m_nEffectState = ZVD_EFFECT_WAITING;
    m_nClockState = ZVD_CLOCK_RUNNING;
    LiftBudgetStops();
    ResetTriggers();
    return 0;
}

int CZVDPlayMObject::Stop()
{
    // GONE makes Tick report the object hidden, and the stopped clock blocks its state changes.
    // Resume alone restarts the clock but leaves the object gone; Reset or an enter brings it
    // back.
    m_nEffectState = ZVD_EFFECT_GONE;
    m_nClockState = ZVD_CLOCK_STOPPED;
    return 0;
}

int CZVDPlayMObject::Resume()
{
    m_dwResumeTick = GetTickCount();
    // Only a pause adds to the paused time: a running clock has no pause to end, and its
    // pause tick may be 0 (since boot), which would throw the object time far back.
    if (m_nClockState == ZVD_CLOCK_PAUSED) m_dwPausedTime += m_dwResumeTick - m_dwPauseTick;
    m_nClockState = ZVD_CLOCK_RUNNING;
    return 0;
}

// A stopped clock is neither paused nor resumed here.
int CZVDPlayMObject::TogglePause()
{
    if (m_nClockState == ZVD_CLOCK_RUNNING) {
        m_dwPauseTick = GetTickCount();
        m_nClockState = ZVD_CLOCK_PAUSED;
    } else if (m_nClockState == ZVD_CLOCK_PAUSED) {
        Resume();
    }
    return 0;
}

int CZVDPlayMObject::Halt()
{
    // Unlike Stop, this leaves the effect state alone, so a shown object stays on screen.
    // UpdateFrame freezes object time only for a paused clock, so Draw still receives advancing
    // times.
    m_nClockState = ZVD_CLOCK_STOPPED;
    return 0;
}

void CZVDPlayMObject::EnterOrExit(int how)
{
    // 0 enters, 1 exits, 2 toggles by visibility, and other values are ignored. Only the state is
    // set here: the events and the hiding follow in a later Tick with a running clock.
    switch (how) {
    case 0:
        m_bVisible = 1;
        m_nEffectState = ZVD_EFFECT_ENTERING;
        LiftBudgetStops();
        break;
    case 1:
        m_nEffectState = ZVD_EFFECT_EXITING;
        break;
    case 2:
        if (m_bVisible) {
            m_dwPendingFlags |= ZVD_DRAW_DIRTY;
            m_nEffectState = ZVD_EFFECT_EXITING;
        } else {
            m_bVisible = 1;
            m_nEffectState = ZVD_EFFECT_ENTERING;
            LiftBudgetStops();
        }
        break;
    default:
        break;
    }
}

void CZVDPlayMObject::ObjEnter()
{
    if (m_pData) m_ptPosition = POINT{m_pData->Location.left, m_pData->Location.top};
    // Assigned rather than added, so flags left from before the entry are discarded and the object
    // simply redraws.
    m_dwPendingFlags = ZVD_DRAW_DIRTY;
    m_nEffectState = ZVD_EFFECT_SHOWN;
}

void CZVDPlayMObject::ObjExit()
{
    // The state is settled before the exit event is raised, so a handler that makes the object
    // enter again is not overwritten. The dirty flag is picked up by the next Tick, where
    // UpdateFrame queues the vacated area for repainting although the object is hidden.
    m_bVisible = 0;
    m_nEffectState = ZVD_EFFECT_GONE;
    m_dwPendingFlags = ZVD_DRAW_DIRTY;
    OnEvent(ZVD_EVENT_OBJ_EXIT, nullptr);
}

DWORD CZVDPlayMObject::Tick(DWORD t)
{
    DWORD flags = GetDrawFlags() | m_dwPendingFlags;
    // Cleared before the state machine runs, so flags raised below by an exit, an event or a
    // trigger survive into the next frame.
    m_dwPendingFlags = 0;
    const bool running = m_nClockState == ZVD_CLOCK_RUNNING;

    switch (m_nEffectState) {
    case ZVD_EFFECT_WAITING:
        flags |= ZVD_DRAW_HIDDEN;
        // Only the state changes here; the enter event comes one Tick later. An object whose
        // m_bVisible is 0 waits on, whatever the time.
        if (running && t >= m_dwEnterTime && m_bVisible) m_nEffectState = ZVD_EFFECT_ENTERING;
        break;
    case ZVD_EFFECT_ENTERING:
        flags |= ZVD_DRAW_HIDDEN;
        if (running) {
            // The planned start is replaced by the actual one, from which the stay is counted.
            // With a start of 1000 and Ticks at 1020 and 1050, the enter time becomes 1050, and a
            // stay of 500 ends at the first Tick from 1550 on.
            SetEnterTime(t);
            OnEvent(ZVD_EVENT_OBJ_ENTER, nullptr);
            m_dwLastObjectTime = t;
        }
        break;
    case ZVD_EFFECT_ENTER_TRANSITION:
    case ZVD_EFFECT_EXIT_TRANSITION:
        // A transition changes its picture with time, so it is redrawn each frame while the clock
        // runs.
        if (running) flags |= ZVD_DRAW_DIRTY;
        break;
    case ZVD_EFFECT_SHOWN:
        // Summed in 64 bits: a long stay after a late entry does not wrap round to "now".
        if (running && static_cast<unsigned long long>(t) >=
                           static_cast<unsigned long long>(m_dwEnterTime) + m_dwStayTime)
            m_nEffectState = ZVD_EFFECT_EXITING;
        break;
    case ZVD_EFFECT_EXITING:
        if (running) {
            // The exit event runs inside this call, before the exit time is recorded.
            ObjExit();
            SetExitTime(t);
        }
        break;
    case ZVD_EFFECT_GONE:
        flags |= ZVD_DRAW_HIDDEN;
        break;
    default:  // -1: waiting for the material
        break;
    }

    // Done before the position check below, so a position set by the step or by an event takes
    // effect in this same frame.
    if (running && m_bPathRunning && m_pathPoints.GetSize() > 0 && m_bPathIdle != 1) PathAnimationStep(t);

    if (m_rcCurrent.left != m_ptPosition.x || m_rcCurrent.top != m_ptPosition.y) {
        // The whole rectangle is shifted and keeps its size: (10, 10, 60, 40) with position (25,
        // 10) becomes (25, 10, 75, 40). The 64-bit differences cannot overflow for distant
        // coordinates.
        playm::Offset(m_rcCurrent, static_cast<long long>(m_ptPosition.x) - m_rcCurrent.left,
                      static_cast<long long>(m_ptPosition.y) - m_rcCurrent.top);
        flags |= ZVD_DRAW_MOVED | ZVD_DRAW_DIRTY;
    }

    // Runs after the move, so triggers see the rectangle of this frame.
    CheckTriggers();
    return flags;
}

// ---------------------------------------------------------------------------------------
// The frame: first pass, second-pass clip and drawing.

int CZVDPlayMObject::UpdateFrame(DWORD pageTime, DWORD /*frame*/, tagFrameRegions* regions)
{
    // A paused object is ticked and drawn at its last object time, so its picture holds still
    // while page time runs on.
    const DWORD T = m_nClockState == ZVD_CLOCK_PAUSED ? m_dwLastObjectTime : pageTime - m_dwPausedTime;
    const DWORD flags = Tick(T);

    // Must follow Tick, which may have moved the object. The region belongs to this method and is
    // deleted on every way out.
    HRGN newRgn = GetClipRegion(0);
    HRGN exclusion = GetExcludeRegion();
    HRGN rest = nullptr;
    const bool moved = (flags & ZVD_DRAW_MOVED) != 0;
    if (exclusion && !moved) {
        // The rest is the part of the object that neither changed nor needs repainting. Its pixels
        // in the back buffer still hold, so it is later counted as covered.
        rest = EmptyRgn();
        CombineRgn(rest, newRgn, exclusion, RGN_DIFF);
        CombineRgn(rest, rest, regions->repaint, RGN_DIFF);
    }

    m_dwFrameFlags = flags;
    if (moved) {
        // m_hFrameRgn still holds the previous frame's region here, so the place the object left
        // gets repainted. Copying the new region first would lose it.
        CombineRgn(regions->repaint, regions->repaint, m_hFrameRgn, RGN_OR);
        CombineRgn(regions->repaint, regions->repaint, regions->covered, RGN_DIFF);
    }
    // Saved before the region is narrowed to the changed or uncovered part, so a later move
    // exposes the full old area.
    CombineRgn(m_hFrameRgn, newRgn, nullptr, RGN_COPY);

    if (exclusion) {
        if (!moved) {
            // What changed is a part of the object: an invalid rectangle reaching beyond it
            // (a movie's stage larger than the object) would repaint, and present, what
            // the object never draws over, and objects above it there would draw twice.
            CombineRgn(newRgn, exclusion, newRgn, RGN_AND);
            CombineRgn(regions->covered, regions->covered, rest, RGN_OR);
        }
        DeleteObject(exclusion);
    }
    if (rest) DeleteObject(rest);

    // What earlier models of this frame cover need not be drawn. If nothing remains, the object is
    // done for this frame.
    CombineRgn(newRgn, newRgn, regions->covered, RGN_DIFF);
    if (IsEmptyRgn(newRgn)) {
        DeleteObject(newRgn);
        return ZVD_FRAME_COVERED;
    }

    HRGN overlap = EmptyRgn();
    if (CombineRgn(overlap, newRgn, regions->repaint, RGN_AND) != NULLREGION) m_dwFrameFlags |= ZVD_DRAW_VISIBLE;
    DeleteObject(overlap);
    if (flags & ZVD_DRAW_DIRTY) {
        // Must come before the hidden return: an object that has just gone still has to get its
        // old area repainted by what lies beneath.
        CombineRgn(regions->repaint, regions->repaint, newRgn, RGN_OR);
        m_dwFrameFlags |= ZVD_DRAW_DIRTY;
    }

    if (flags & ZVD_DRAW_HIDDEN) {
        DeleteObject(newRgn);
        return ZVD_FRAME_HIDDEN;
    }

    int result;
    HRGN visible = EmptyRgn();
    const bool anyVisible = CombineRgn(visible, regions->repaint, newRgn, RGN_AND) != NULLREGION;
    const bool beneath = (flags & ZVD_DRAW_NEEDS_BENEATH) != 0;
    if (!anyVisible && beneath) {
        // Nothing of this object needs repainting yet, but something beneath it may be drawn. The
        // region is parked for IntersectClip and left out of the covered region, so models beneath
        // still draw there.
        CombineRgn(Made(m_hPendingRgn), newRgn, nullptr, RGN_COPY);
        CombineRgn(regions->deferred, regions->deferred, newRgn, RGN_OR);
        m_bSecondPass = 0;
        result = ZVD_FRAME_SECOND_PASS;
    } else if (!anyVisible) {
        // An opaque object with nothing to repaint keeps its pixels and only shields what lies
        // beneath.
        CombineRgn(regions->covered, regions->covered, newRgn, RGN_OR);
        result = ZVD_FRAME_COVERS;
    } else if (beneath) {
        // The visible part is certain to be drawn in the second pass, while the remainder waits to
        // see what is presented. Repaint is not reduced, so the models beneath fill that area
        // first.
        CombineRgn(Made(m_hDrawRgn), visible, nullptr, RGN_COPY);
        CombineRgn(Made(m_hPendingRgn), newRgn, visible, RGN_DIFF);
        CombineRgn(m_hPendingRgn, m_hPendingRgn, regions->covered, RGN_DIFF);
        CombineRgn(regions->deferred, regions->deferred, newRgn, RGN_OR);
        m_bSecondPass = 1;
        result = ZVD_FRAME_SECOND_PASS_VISIBLE;
    } else {
        SelectClipRgn(regions->backDC, visible);
        const int r = Draw(T, m_dwFrameFlags);
        // Bit 0 presents the draw region, a copy of the deferred region.
        CombineRgn(regions->present, regions->present, (r & 1) ? regions->deferred : visible, RGN_OR);
        // The drawn area is now covered and no longer awaits repainting, so models handled later
        // cannot paint over it.
        CombineRgn(regions->covered, regions->covered, newRgn, RGN_OR);
        CombineRgn(regions->repaint, regions->repaint, newRgn, RGN_DIFF);
        result = ZVD_FRAME_DRAWN;
    }
    DeleteObject(visible);
    DeleteObject(newRgn);
    m_dwLastObjectTime = T;
    return result;
}

BOOL CZVDPlayMObject::IntersectClip(tagFrameRegions* regions)
{
    // Only what was presented this frame needs drawing over. A pending region (0, 0, 100, 100)
    // against a presented (80, 0, 200, 100) leaves the strip (80, 0, 100, 100).
    HRGN pending = Made(m_hPendingRgn);
    const int type = CombineRgn(pending, pending, regions->present, RGN_AND);
    if (!m_bSecondPass) {
        if (type == NULLREGION) {
            // Not drawn this frame: nothing of the pass is kept.
            Drop(m_hPendingRgn);
            return 0;
        }
        CombineRgn(Made(m_hDrawRgn), m_hPendingRgn, nullptr, RGN_COPY);
        return 1;
    }
    if (type != NULLREGION) {
        // With m_bSecondPass set, the draw region already holds the visible part from UpdateFrame,
        // so the strip is added to it and the object is rendered in either case.
        HRGN draw = Made(m_hDrawRgn);
        CombineRgn(draw, draw, m_hPendingRgn, RGN_OR);
    }
    return 1;
}

int CZVDPlayMObject::Render(DWORD pageTime, DWORD /*frame*/, tagFrameRegions* regions)
{
    const DWORD T = m_nClockState == ZVD_CLOCK_PAUSED ? m_dwLastObjectTime : pageTime - m_dwPausedTime;
    // Made matters here: an empty region clips everything away, whereas a null handle would remove
    // the clip and let Draw paint the whole surface.
    SelectClipRgn(regions->backDC, Made(m_hDrawRgn));
    // Uses the flags UpdateFrame stored, so that call must come first in the frame, followed by
    // IntersectClip, which completes the draw region.
    Draw(T, m_dwFrameFlags);
    m_dwLastObjectTime = T;
    // The pass is over; the next frame makes both regions anew.
    Drop(m_hDrawRgn);
    Drop(m_hPendingRgn);
    return ZVD_FRAME_RENDERED;
}

HRGN CZVDPlayMObject::GetClipRegion(int /*unused*/)
{
    RECT bounds;
    GetBoundingRect(&bounds);
    RECT view = {0, 0, 0, 0};
    if (m_pCtrl) {
        view = m_pCtrl->GetViewRect();
        // Object coordinates start at the view's corner, so a view of (100, 50, 740, 530) becomes
        // (0, 0, 640, 480). Without a control the view is empty, and so is the region.
        OffsetRect(&view, -view.left, -view.top);
    }
    RECT both;
    // Even with no overlap a real region is returned, since callers combine and delete it without
    // a null check.
    if (!IntersectRect(&both, &bounds, &view)) return EmptyRgn();
    return CreateRectRgnIndirect(&both);
}

// ---------------------------------------------------------------------------------------
// Bounds, hit testing, cursor.

RECT* CZVDPlayMObject::GetBoundingRect(RECT* out)
{
    if (m_dAngle == 0.0) {
        *out = m_rcCurrent;
        return out;
    }
    RECT box = {0, 0, 0, 0};
    if (m_pData) {
        const long long w = playm::Width(m_rcCurrent), h = playm::Height(m_rcCurrent);
        // The rectangle turns about its own centre. A 100 by 50 object at (0, 0) turned by 90
        // degrees spans about (25, -25) to (75, 75).
        box = TurnedBox(w / 2, h / 2, m_dAngle * kDegToRadBounds, m_rcCurrent.left + 0.5 * static_cast<double>(w),
                        m_rcCurrent.top + 0.5 * static_cast<double>(h));
    }
    // Two pixels on each side allow for what the integer halving and truncation cut off;
    // saturation keeps the sums within the coordinate range.
    box = RECT{playm::Saturate(box.left - 2LL), playm::Saturate(box.top - 2LL), playm::Saturate(box.right + 2LL),
               playm::Saturate(box.bottom + 2LL)};
    // A mirrored rectangle, with left beyond right or top beyond bottom, is put in order before
    // its centre is taken.
    const RECT cur = {std::min(m_rcCurrent.left, m_rcCurrent.right), std::min(m_rcCurrent.top, m_rcCurrent.bottom),
                      std::max(m_rcCurrent.left, m_rcCurrent.right), std::max(m_rcCurrent.top, m_rcCurrent.bottom)};
    const POINT want = playm::Centre(cur), have = playm::Centre(box);
    // Rounding may have shifted the box, so it is brought back onto the object's centre. A turned
    // model without a data object ends up with a 4 by 4 box there.
    playm::Offset(box, static_cast<long long>(want.x) - have.x, static_cast<long long>(want.y) - have.y);
    *out = box;
    return out;
}

BOOL CZVDPlayMObject::HitTest(int x, int y)
{
    if (!m_bVisible) return 0;
    RECT bounds;
    GetBoundingRect(&bounds);
    if (!PtInRect(&bounds, POINT{x, y})) return 0;
    // The bounds are only a quick rejection. The region decides, so a point outside the view
    // misses, and an override of GetClipRegion narrows the hit area as well.
    HRGN rgn = GetClipRegion(0);
    const BOOL hit = PtInRegion(rgn, x, y);
    DeleteObject(rgn);
    return hit;
}

HCURSOR CZVDPlayMObject::GetCursor()
{
    // Click, double click, mouse enter, mouse leave, right button.
    constexpr UINT kMouseEvents = 0x40F;
    // Tested before the drag state, so an object with such an event keeps the clickable cursor
    // even while it is dragged.
    if (m_pData && (m_pData->SimpleEventDefinedMask & kMouseEvents)) return PlayMLoadModuleCursor(IDC_ZV_CLICKABLE);
    if (m_nDragState == 2) return PlayMLoadModuleCursor(IDC_ZV_DRAGGING);
    return LoadCursor(nullptr, IDC_ARROW);
}

void CZVDPlayMObject::GetMaterialPaths(CStringArray& paths)
{
    if (!m_pData) return;
    const INT_PTR n = m_pData->MaterialSource.GetSize();
    // Replaces what the array held; without a data object the array is left untouched.
    paths.SetSize(n);
    for (INT_PTR i = 0; i < n; ++i) {
        paths[i] = m_pData->MaterialSource[i];
        // Resolves the copy in place, so the data object keeps its path as stored.
        PlayMResolvePath(m_pCtrl, paths[i]);
    }
}

RECT CZVDPlayMObject::GetRotatedBoundingRect(RECT* out)
{
    RECT result = {0, 0, 0, 0};
    if (m_pData) {
        const LONG L = m_rcCurrent.left, T = m_rcCurrent.top;
        POINT p = {m_rcCurrent.right, m_rcCurrent.bottom};
        // Only the bottom-right corner is scaled, relative to the top-left, which therefore stays
        // put.
        ScalePoints(&p, 1, L, T, m_pData->ScaleX, m_pData->ScaleY);
        if (m_pData->Rotate == 0.0) {
            result = RECT{L, T, p.x, p.y};
        } else {
            const long long w = static_cast<long long>(p.x) - L, h = static_cast<long long>(p.y) - T;
            // Unlike GetBoundingRect, this turns the scaled size by the data object's angle, not
            // m_dAngle, and adds no margin.
            result = TurnedBox(w / 2, h / 2, m_pData->Rotate * kDegToRadBounds, 0.5 * static_cast<double>(w) + L,
                               0.5 * static_cast<double>(h) + T);
        }
    }
    if (out) *out = result;
    return result;
}

// ---------------------------------------------------------------------------------------
// Shared slot bodies.

BOOL InitApparatusModel(CZVDPlayMObject* model, CZVOCXPlayerCtrl* control)
{
    // The qualified call runs the base body directly. A virtual call would come back here from a
    // model whose Init uses this function, without end. On success the data object exists, so it
    // can be read below.
    if (!model->CZVDPlayMObject::Init(control)) return 0;
    model->m_dAngle = model->m_pData->Rotate;
    model->m_nEffectState = ZVD_EFFECT_WAITING;
    return 1;
}

BOOL InitStaticModel(CZVDPlayMObject* model, CZVOCXPlayerCtrl* control)
{
    if (!model->CZVDPlayMObject::Init(control)) return 0;
    model->m_nEffectState = ZVD_EFFECT_WAITING;
    return 1;
}

RECT* GetApparatusBounds(CZVDPlayMObject* model, RECT* out)
{
    model->GetRotatedBoundingRect(out);
    return out;
}

DWORD GetBelowDrawFlags(CZVDPlayMObject* model)
{
    // Qualified for the same reason as in InitApparatusModel. The added flag sends the model
    // through UpdateFrame's second-pass branches, so it is drawn after what lies beneath it.
    return model->CZVDPlayMObject::GetDrawFlags() | ZVD_DRAW_NEEDS_BENEATH;
}
