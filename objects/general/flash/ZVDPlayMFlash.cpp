/*
 * Runs a Flash movie as part of a page. Init or ObjEnter finds the movie's path and builds a host
 * around the control; Tick then applies the waiting script command, counts finished runs and
 * drives the control's timer, while Draw paints the movie into the back buffer. The host pointer
 * is the state they share: it is null before loading, after a failed load and once the object has
 * stopped, exited or released its media.
 */
#include "objects/general/flash/ZVDPlayMFlash.h"

#include "objects/general/flash/FlashPlayer.h"
#include "objects/general/flash/ZVDFlash.h"
#include "player/ZVDPlayMCtrlLink.h"
#include "player/ZVOCXPlayerCtrl.h"
#include "platform/gdi/gdi.h"
#include "platform/net/address.h"
#include "platform/win/clock.h"

namespace {

// Loop 0: as good as endless.
constexpr UINT kEndlessLoops = 268435455;
// The control's timer is called once its countdown falls below this.
constexpr int kTimerSlack = 15;

}  // namespace

CZVDPlayMFlash* AsFlashModel(CZVDPlayMObject* model) { return dynamic_cast<CZVDPlayMFlash*>(model); }

CZVDPlayMFlash::CZVDPlayMFlash()
    : m_pHost(nullptr), m_rcInvalid{0, 0, 0, 0}, m_nLoopsLeft(1), m_nPendingCommand(0), m_nTimerCountdown(0)
{
}

CZVDPlayMFlash::~CZVDPlayMFlash() { CloseHost(); }

// An empty result means there is no data or no first material; Init then fails and ObjEnter
// returns early.
CString CZVDPlayMFlash::MoviePath()
{
    CString path;
    if (!m_pData) return path;
    m_pData->GetMaterialSource(path, 0);
    if (!path.IsEmpty()) PlayMResolvePath(m_pCtrl, path);
    return path;
}

// Close comes before Release because the pointer may not be used once its reference is given up.
// Clearing it makes a repeated call return at once, so Stop, ObjExit and the destructor can follow
// one another.
void CZVDPlayMFlash::CloseHost()
{
    if (!m_pHost) return;
    m_pHost->Close();
    m_pHost->Release();
    m_pHost = nullptr;
}

// Overwrites m_pHost, so a host still open has to be closed first. Each new host also starts the
// run count afresh from Loop.
BOOL CZVDPlayMFlash::CreateHost(const CString& path, DWORD timerTime)
{
    auto* data = dynamic_cast<CZVDFlash*>(m_pData);
    if (!data) return FALSE;
    // 3.
    m_nLoopsLeft = data->Loop ? data->Loop : kEndlessLoops;
    m_pHost = new CFlashPlayer;
    // The movie reaches what its own origin reaches, whatever work shows it; its work's
    // gate charges what it loads.
    m_strContentReach = m_pCtrl ? m_pCtrl->GetContentReach(path) : std::string();
    m_pHost->SetDownloadSite(m_strContentReach);
    m_pHost->SetDownloadGate(m_pCtrl ? m_pCtrl->GetDownloadGate() : nullptr);
    // The movie holds its memory in the work's budget. A movie from the network opens an
    // address only as the answer to the user's press on it, as a work from the network.
    CZVOCXPlayerCtrl* control = m_pCtrl;
    // The callbacks below capture the control and the host, not this model, so they do not depend
    // on its fields later.
    CFlashPlayer* host = m_pHost;
    const BOOL fromNetwork = m_strContentReach != zvnet::kAnySite;
    m_pHost->SetWork(
        control ? control->GetPictureBudget() : nullptr,
        [control, host, fromNetwork](LPCTSTR url) {
            if (!control || (fromNetwork && !host->IsAnsweringUser())) return FALSE;
            return control->OpenWebFor(url, fromNetwork);
        },
        control ? control->GetFrameShare() : nullptr, data->name, [control](IFlashWorkHost::AheadWork work) {
            if (control) control->QueueSpareWork(std::move(work));
        });
    m_pHost->m_nTimerTime = static_cast<int>(timerTime);
    m_nTimerCountdown = 0;
    m_pHost->SetHostWindow(m_pCtrl ? m_pCtrl->GetSafeHwnd() : nullptr);
    // 4.
    IFlashPlayer* player = static_cast<IFlashPlayer*>(m_pHost);
    // The reach, gate, budget and window are set before this call, so they already hold while the
    // movie loads. Nonzero means failure, and closing the host brings m_pHost back to null.
    if (player->LoadMovie(path) != 0) {
        CloseHost();
        return FALSE;
    }
    // 5.
    m_pHost->SetWMode(data->Transparent);
    // The host gets only the size, with its origin at zero: a Location from 100 to 420 across
    // gives a width of 320. Draw supplies the position on the page.
    const RECT& loc = data->Location;
    m_pHost->SetRect(RECT{0, 0, loc.right - loc.left, loc.bottom - loc.top});
    m_pHost->Stop();
    m_nTimerCountdown = m_pHost->m_nTimerInterval;
    return TRUE;
}

BOOL CZVDPlayMFlash::Init(CZVOCXPlayerCtrl* control)
{
    // 1.
    if (!CZVDPlayMObject::Init(control)) return 0;
    // 2.
    CString path = MoviePath();
    if (path.IsEmpty()) return 0;
    // 3 to 5.
    if (!CreateHost(path, m_dwEnterTime)) return 0;
    m_nEffectState = ZVD_EFFECT_WAITING;
    return 1;
}

void CZVDPlayMFlash::ObjEnter()
{
    // The host is gone if the object was stopped, exited or had its media released, so it is built
    // again here. Without a path the base class is not told of the entry; after a failed load it
    // still is.
    if (!m_pHost) {
        CString path = MoviePath();
        if (path.IsEmpty()) return;
        CreateHost(path, GetTickCount());
    }
    CZVDPlayMObject::ObjEnter();
}

DWORD CZVDPlayMFlash::Tick(DWORD t)
{
    DWORD flags = CZVDPlayMObject::Tick(t);
    // 1.
    if (m_pHost) {
        // There is one slot, so the last command before a tick wins: Pause followed by Play leaves
        // only Play. The clock tests matter because TogglePause would resume a paused movie. Stop
        // rewinds and then pauses, which lets a later Play start it from the beginning.
        switch (m_nPendingCommand) {
        case 1:
            if (m_nClockState == ZVD_CLOCK_PAUSED) Resume();
            break;
        case 2:
            if (m_nClockState == ZVD_CLOCK_RUNNING) TogglePause();
            break;
        case 3:
            m_pHost->Rewind();
            if (m_nClockState == ZVD_CLOCK_RUNNING) TogglePause();
            flags |= ZVD_DRAW_DIRTY;
            break;
        default:
            break;
        }
        m_nPendingCommand = 0;
    }
    // 2. A movie of one frame always stands at its last; only longer ones count runs.
    long total = 0;
    if (m_pHost && m_pHost->m_pControl) m_pHost->m_pControl->get_TotalFrames(&total);
    if (m_pHost && total > 1 && m_pHost->IsAtLastFrame()) {
        // With Loop 3 the count goes from 3 to 2 to 1 at the first two endings, each followed by a
        // rewind; the third ending finds 1 and stops the clock.
        if (m_nLoopsLeft <= 1) {
            m_nClockState = ZVD_CLOCK_STOPPED;
        } else {
            --m_nLoopsLeft;
            m_pHost->Rewind();
            m_pHost->Play();
        }
    }
    // 3.
    if (m_pHost && m_bVisible && m_nEffectState == ZVD_EFFECT_SHOWN && m_nClockState == ZVD_CLOCK_RUNNING) {
        // With an interval of 40, a tick of 30 ms leaves 10, which is below the slack of 15, so
        // the timer is called and the countdown becomes 50. The surplus keeps the average rate
        // right.
        m_nTimerCountdown -= static_cast<int>(t - m_dwLastObjectTime);
        // After a long gap the missed calls are dropped: at an interval of 40, a gap of 500 ms
        // gives -460, which becomes 0 and leads to one call instead of a burst.
        if (m_nTimerCountdown < -m_pHost->m_nTimerInterval) m_nTimerCountdown = 0;
        if (m_pHost->m_pTimerSink && m_nTimerCountdown < kTimerSlack) {
            VARIANT time{};
            time.vt = VT_UI4;
            time.ulVal = 0;
            m_pHost->m_pTimerSink->OnTimer(time);
            m_nTimerCountdown += m_pHost->m_nTimerInterval;
            if (m_pHost && m_pHost->m_bInvalid) {
                m_pHost->m_bInvalid = FALSE;
                flags |= ZVD_DRAW_DIRTY;
            }
            if (m_pHost) m_rcInvalid = m_pHost->TakeInvalidRect();
        }
    }
    return flags;
}

int CZVDPlayMFlash::Resume()
{
    CZVDPlayMObject::Resume();
    if (m_pHost) m_pHost->Play();
    return 0;
}

int CZVDPlayMFlash::TogglePause()
{
    // A clock that is neither running nor paused is left as it is.
    if (m_nClockState == ZVD_CLOCK_RUNNING) {
        m_dwPauseTick = GetTickCount();
        m_nClockState = ZVD_CLOCK_PAUSED;
        if (m_pHost) m_pHost->Stop();
    } else if (m_nClockState == ZVD_CLOCK_PAUSED) {
        Resume();
    }
    return 0;
}

int CZVDPlayMFlash::Halt()
{
    if (m_pHost) m_pHost->Stop();
    return 0;
}

int CZVDPlayMFlash::Stop()
{
    CZVDPlayMObject::Stop();
    CloseHost();
    return 0;
}

void CZVDPlayMFlash::ObjExit()
{
    // The state is set here without the base class's ObjExit. The event comes last, so its
    // handlers find the object already gone from view.
    Halt();
    CloseHost();
    m_bVisible = 0;
    m_nEffectState = ZVD_EFFECT_GONE;
    m_dwPendingFlags |= ZVD_DRAW_DIRTY;
    OnEvent(ZVD_EVENT_OBJ_EXIT, nullptr);
}

void CZVDPlayMFlash::ReleaseMedia() { CloseHost(); }

BOOL CZVDPlayMFlash::ExecuteMethod(CString name, void** args)
{
    // The base class has the first say, so a common action of the same name would take precedence.
    // The names are compared without regard to case.
    if (BOOL r = CZVDPlayMObject::ExecuteMethod(name, args)) return r;
    if (name.CompareNoCase("Pause") == 0) {
        m_nPendingCommand = 2;
    } else if (name.CompareNoCase("Stop") == 0) {
        m_nPendingCommand = 3;
    } else if (name.CompareNoCase("Play") == 0) {
        m_nPendingCommand = 1;
    } else {
        return 0;
    }
    return 1;
}

DWORD CZVDPlayMFlash::GetDrawFlags()
{
    DWORD flags = CZVDPlayMObject::GetDrawFlags();
    auto* data = dynamic_cast<CZVDFlash*>(m_pData);
    if (data && data->Transparent) flags |= ZVD_DRAW_NEEDS_BENEATH;
    return flags;
}

int CZVDPlayMFlash::Draw(DWORD /*objectTime*/, DWORD /*frameFlags*/)
{
    HDC back = m_pCtrl ? m_pCtrl->GetBackDC() : nullptr;
    if (back && m_pHost) {
        // COLORONCOLOR drops surplus rows and columns when shrinking instead of combining their
        // pixels.
        SetStretchBltMode(back, COLORONCOLOR);
        m_pHost->Draw(back, m_rcCurrent);
    }
    return 2;
}

HRGN CZVDPlayMFlash::GetExcludeRegion()
{
    // The base class's flags suffice here, as only the hidden bit is tested.
    if ((CZVDPlayMObject::GetDrawFlags() & ZVD_DRAW_HIDDEN) || IsRectEmpty(&m_rcInvalid)) return nullptr;
    RECT moved = m_rcInvalid;
    OffsetRect(&moved, m_rcCurrent.left, m_rcCurrent.top);
    RECT view = m_pCtrl ? m_pCtrl->GetViewRect() : RECT{0, 0, 0, 0};
    // Moves the view to the origin to match the object's coordinates: a view of {20, 20, 660, 500}
    // becomes {0, 0, 640, 480}. A changed area outside it yields an empty region, not null.
    OffsetRect(&view, -view.left, -view.top);
    RECT part;
    if (!IntersectRect(&part, &moved, &view)) SetRectEmpty(&part);
    return CreateRectRgnIndirect(&part);
}

LRESULT CZVDPlayMFlash::OnWindowMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!m_pHost) return 0;
    LRESULT result = 0;
    m_pHost->OnDefWindowMessage(message, wParam, lParam, &result);
    return result;
}
