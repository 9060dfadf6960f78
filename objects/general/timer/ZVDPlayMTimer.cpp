#include "objects/general/timer/ZVDPlayMTimer.h"

#include <cstdlib>

#include "objects/general/timer/ZVDTimer.h"
#include "player/ZVDPlayMObjectInternal.h"

CZVDPlayMTimer::CZVDPlayMTimer() : m_qwNextFire(0), m_dwInterval(0) {}

CZVDPlayMTimer::~CZVDPlayMTimer() = default;

CZVDTimer* CZVDPlayMTimer::GetTimerData() const { return static_cast<CZVDTimer*>(m_pData); }

BOOL CZVDPlayMTimer::Init(CZVOCXPlayerCtrl* control)
{
    if (!CZVDPlayMObject::Init(control)) return 0;
    m_dwInterval = GetTimerData() ? GetTimerData()->TriggerTime : 0;
    m_nEffectState = ZVD_EFFECT_WAITING;
    return 1;
}

// The page time goes to Tick as it is: the timer does not discount the time its clock was
// paused, so it catches up after a pause. It never takes part in drawing.
int CZVDPlayMTimer::UpdateFrame(DWORD pageTime, DWORD /*frame*/, tagFrameRegions* /*regions*/)
{
    Tick(pageTime);
    return ZVD_FRAME_HIDDEN;
}

void CZVDPlayMTimer::ObjEnter()
{
    const UINT delay = GetTimerData() ? GetTimerData()->TriggerTime : 0;
    m_qwNextFire = static_cast<uint64_t>(delay) + m_dwEnterTime;
    m_nEffectState = ZVD_EFFECT_SHOWN;
    Resume();
}

// Leaves quietly: no object-exit event and nothing to redraw.
void CZVDPlayMTimer::ObjExit()
{
    m_bVisible = 0;
    m_nEffectState = ZVD_EFFECT_GONE;
}

DWORD CZVDPlayMTimer::Tick(DWORD t)
{
    CZVDPlayMObject::Tick(t);
    // A timer whose run the budget stopped waits for a start (see LiftBudgetStops).
    if (m_nClockState != ZVD_CLOCK_RUNNING || m_nEffectState != ZVD_EFFECT_SHOWN || m_bEventStopped)
        return ZVD_DRAW_HIDDEN;

    const bool oneShot = GetTimerData() && GetTimerData()->Type == ZVD_TIMER_ONE_SHOT;
    if (oneShot) {
        if (t > static_cast<uint64_t>(m_dwInterval) + m_dwEnterTime) {
            // A frame whose scripts spent their share: it fires at the next one.
            if (!RaiseRepeatingEvent(ZVD_EVENT_TIMER)) return ZVD_DRAW_HIDDEN;
            // The event's script may have restarted or stopped the timer itself; leaving
            // now would undo that.
            if (m_nEffectState == ZVD_EFFECT_SHOWN) ObjExit();
        }
    } else if (t > m_qwNextFire) {
        // One firing per frame: a timer that fell behind catches up frame by frame. One
        // that waited for the share fires at the next frame.
        if (RaiseRepeatingEvent(ZVD_EVENT_TIMER)) m_qwNextFire += m_dwInterval;
    }
    return ZVD_DRAW_HIDDEN;
}

BOOL CZVDPlayMTimer::ExecuteMethod(CString name, void** args)
{
    if (CZVDPlayMObject::ExecuteMethod(name, args)) return 1;
    if (name != "SetInterval") return 0;
    // A period of 0 or less (or no number) keeps the one there is.
    if (args && args[0]) {
        const long long ms = playm::Trunc(*static_cast<const double*>(args[0]));
        if (ms > 0) m_dwInterval = static_cast<DWORD>(ms);
    }
    return 1;
}

BOOL CZVDPlayMTimer::GetProperty(CString name, double** out)
{
    if (CZVDPlayMObject::GetProperty(name, out)) return 1;
    if (name != "Interval" || !out) return 0;
    double* block = static_cast<double*>(std::malloc(sizeof(double)));
    if (!block) return 0;
    *block = m_dwInterval;
    *out = block;
    return 1;
}

BOOL CZVDPlayMTimer::HitTest(int /*x*/, int /*y*/) { return 0; }

int CZVDPlayMTimer::Draw(DWORD /*objectTime*/, DWORD /*frameFlags*/) { return 0; }
