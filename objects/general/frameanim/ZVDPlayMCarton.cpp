#include "objects/general/frameanim/ZVDPlayMCarton.h"

#include <cstdlib>
#include <memory>

#include "objects/general/frameanim/ZVDCarton.h"
#include "platform/gdi/clip.h"
#include "player/Blit.h"
#include "player/PicDecoder.h"
#include "player/ZVDPlayMObjectInternal.h"
#include "player/ZVOCXPlayerCtrl.h"

namespace {

// What Init makes of a loop count of 0 (endless).
constexpr UINT kEndlessLoops = 2147483647;

// The 0-based frame index a script's 1-based frame number stands for; -1 (the first frame
// once selected) for no number or one outside the int range.
int FrameIndexArg(void** args)
{
    if (!args || !args[0]) return -1;
    const long long n = playm::Trunc(*static_cast<const double*>(args[0])) - 1;
    return n < 0 || n > 2147483647 ? -1 : static_cast<int>(n);
}

BOOL NumberProperty(double value, double** out)
{
    if (!out) return 0;
    double* block = static_cast<double*>(std::malloc(sizeof(double)));
    if (!block) return 0;
    *block = value;
    *out = block;
    return 1;
}

}  // namespace

CZVDPlayMCarton::CZVDPlayMCarton()
    : m_pMoniker(nullptr),
      m_nCurFrame(0),
      m_dwFrameStamp(0),
      m_dwFrameDelay(0),
      m_nPlayState(ZVD_CARTON_STOPPED),
      m_dwLoopsDone(0),
      m_nDirection(1),
      m_dwFrameCount(0),
      m_nAwaitedFrame(-1),
      m_bFrameStamped(0)
{
}

CZVDPlayMCarton::~CZVDPlayMCarton()
{
    CancelDownloads();
    for (INT_PTR i = 0; i < m_frames.GetSize(); ++i) delete m_frames[i].pBmp;
    m_frames.RemoveAll();
    m_paths.RemoveAll();
    if (m_pMoniker) m_pMoniker->Release();
}

CZVDCarton* CZVDPlayMCarton::GetCartonData() const { return dynamic_cast<CZVDCarton*>(m_pData); }

BOOL CZVDPlayMCarton::Init(CZVOCXPlayerCtrl* control)
{
    // 1.
    if (!CZVDPlayMObject::Init(control)) return 0;
    CZVDCarton* data = GetCartonData();
    if (!data) return 0;

    // 2.
    if (data->LoopCount == 0) data->LoopCount = kEndlessLoops;

    // 3. A negative first frame would index before the frames as surely as one past them.
    GetMaterialPaths(m_paths);
    m_dwFrameCount = static_cast<DWORD>(m_paths.GetSize());
    if (data->DefaultMtNum < 0 || static_cast<DWORD>(data->DefaultMtNum) >= m_dwFrameCount) data->DefaultMtNum = 0;
    m_dwFrameDelay = data->Speed;

    // 4.
    if (m_dwFrameCount == 0) return 0;
    m_frames.SetSize(m_paths.GetSize());

    // 5. The state first: a library item arrives inside the download's start.
    m_nEffectState = ZVD_EFFECT_WAITING;
    if (data->AutoRun) {
        m_nPlayState = ZVD_CARTON_PLAYING;
        return LoadFrame(0);
    }
    m_nPlayState = ZVD_CARTON_STOPPED;
    return LoadFrame(data->DefaultMtNum);
}

BOOL CZVDPlayMCarton::LoadFrame(int i)
{
    m_nAwaitedFrame = i;
    if (i < 0 || static_cast<DWORD>(i) >= m_dwFrameCount) return 0;
    tagFrameBuff& frame = m_frames[i];
    // Asked again while its download runs, the frame waits for that one instead of
    // starting another.
    if (frame.loaded || frame.requested) return 1;
    frame.requested = 1;
    IMoniker* moniker = StartDownload(this, m_paths[i], static_cast<DWORD>(i));
    if (!moniker) frame.requested = 0;
    if (m_pMoniker) m_pMoniker->Release();
    m_pMoniker = moniker;
    return moniker != nullptr;
}

void CZVDPlayMCarton::OnFrameLoaded(BOOL bSuccess, IStream* pStream, DWORD dwValue)
{
    if (dwValue < m_dwFrameCount) {
        tagFrameBuff& frame = m_frames[dwValue];
        frame.requested = 0;
        // Loaded only once decoded: data that is no picture leaves the frame to be asked
        // for again, as a failed download does. A frame already there keeps its picture.
        if (bSuccess && pStream && !frame.loaded) {
            auto bmp = std::make_unique<PLDIBSection>();
            try {
                GetPicDecoder().MakeBmpFromStream(pStream, m_paths[dwValue], bmp.get(), 32, nullptr);
            } catch (...) {
                bmp->Empty();
            }
            if (!bmp->IsEmpty()) {
                frame.pBmp = bmp.release();
                frame.loaded = 1;
                // The frame waited for (or the one showing) is drawn now, not at the next
                // switch: a stopped animation has none.
                const int i = static_cast<int>(dwValue);
                if (i == m_nAwaitedFrame || i == m_nCurFrame) m_dwPendingFlags |= ZVD_DRAW_DIRTY;
            }
        }
    }
    if (pStream) pStream->Release();
}

void CZVDPlayMCarton::SelectFrame(int index, BOOL play)
{
    // 1.
    if (index < 0 || static_cast<DWORD>(index) >= m_dwFrameCount) index = 0;
    // 2.
    if (static_cast<DWORD>(index) < m_dwFrameCount && m_frames[index].loaded) {
        m_nCurFrame = index;
        m_dwPendingFlags |= ZVD_DRAW_DIRTY;
        m_nAwaitedFrame = -1;
    } else {
        LoadFrame(index);
    }
    // 3.
    m_nPlayState = play ? ZVD_CARTON_PLAYING : ZVD_CARTON_STOPPED;
}

DWORD CZVDPlayMCarton::Tick(DWORD t)
{
    // 1.
    const DWORD flags = CZVDPlayMObject::Tick(t);

    // 2.
    CZVDCarton* data = GetCartonData();
    if (!data || m_dwFrameCount == 0) return flags;
    if (m_nClockState != ZVD_CLOCK_RUNNING || m_nEffectState != ZVD_EFFECT_SHOWN || !m_bVisible ||
        m_nPlayState != ZVD_CARTON_PLAYING)
        return flags;

    // 3. The first switch of a run comes after half a delay.
    if (!m_bFrameStamped) {
        m_dwFrameStamp = t - m_dwFrameDelay / 2;
        m_bFrameStamped = 1;
        return flags;
    }

    // 4.
    if (t - m_dwFrameStamp < m_dwFrameDelay) return flags;

    // 5. The end of a pass counts it; after the last the animation stops where it is.
    int next;
    if (m_nDirection) {
        next = m_nCurFrame + 1;
        if (next < 0 || static_cast<DWORD>(next) >= m_dwFrameCount) {
            if (++m_dwLoopsDone >= data->LoopCount) {
                m_dwLoopsDone = 0;
                m_nPlayState = ZVD_CARTON_STOPPED;
                return flags;
            }
            m_nCurFrame = 0;
            next = 0;
        }
    } else {
        next = m_nCurFrame - 1;
        if (m_nCurFrame <= 0) {
            if (++m_dwLoopsDone >= data->LoopCount) {
                m_dwLoopsDone = 0;
                m_nPlayState = ZVD_CARTON_STOPPED;
                return flags;
            }
            next = static_cast<int>(m_dwFrameCount - 1);
        }
    }

    // 6.
    SelectFrame(next, 1);
    m_dwFrameStamp = t;
    return flags;
}

int CZVDPlayMCarton::Draw(DWORD /*objectTime*/, DWORD /*frameFlags*/)
{
    constexpr int kDrawn = ZVD_DRAW_VISIBLE;
    CZVDCarton* data = GetCartonData();
    if (!data) return kDrawn;

    // 1.
    const LONG w = playm::Saturate(playm::Width(data->Location));
    const LONG h = playm::Saturate(playm::Height(data->Location));
    RECT dst = {0, 0, w, h};
    playm::Offset(dst, m_rcCurrent.left, m_rcCurrent.top);

    // 2.
    if (m_nAwaitedFrame >= 0 && static_cast<DWORD>(m_nAwaitedFrame) < m_dwFrameCount &&
        m_frames[m_nAwaitedFrame].loaded) {
        m_nCurFrame = m_nAwaitedFrame;
        m_nAwaitedFrame = -1;
    }

    // 3.
    if (m_nCurFrame < 0 || static_cast<DWORD>(m_nCurFrame) >= m_dwFrameCount || !m_frames[m_nCurFrame].loaded)
        return kDrawn;
    PLDIBSection* bmp = m_frames[m_nCurFrame].pBmp;
    PLBmp* back = m_pCtrl ? m_pCtrl->GetBackBuffer() : nullptr;
    if (!bmp || !back) return kDrawn;

    // 4. Without a clip on the device context the blit is not limited either.
    HDC dc = m_pCtrl->GetBackDC();
    HRGN clip = CreateRectRgn(0, 0, 0, 0);
    if (!dc || GetClipRgn(dc, clip) != 1) {
        DeleteObject(clip);
        clip = nullptr;
    }
    if (data->SizeType != 0) {
        const RECT whole = {0, 0, bmp->GetWidth(), bmp->GetHeight()};
        StretchBlitBitmap(back, &dst, bmp, &whole, data->Transparent, BLIT_KEY_TOP_LEFT, clip, 0);
    } else {
        const RECT src = {0, 0, w, h};
        BlitBitmap(back, dst.left, dst.top, bmp, &src, data->Transparent, BLIT_KEY_TOP_LEFT, clip, 0);
    }
    if (clip) DeleteObject(clip);

    // 5.
    return kDrawn;
}

int CZVDPlayMCarton::Reset()
{
    m_dwLoopsDone = 0;
    m_nDirection = 1;
    CZVDCarton* data = GetCartonData();
    if (data && data->AutoRun) {
        m_nCurFrame = 0;
        m_nPlayState = ZVD_CARTON_PLAYING;
    } else {
        m_nCurFrame = data ? data->DefaultMtNum : 0;
        m_nPlayState = ZVD_CARTON_STOPPED;
    }
    // A page played again starts its run anew, not one delay after the old one's last switch.
    m_bFrameStamped = 0;
    return CZVDPlayMObject::Reset();
}

void CZVDPlayMCarton::ObjExit()
{
    m_dwLoopsDone = 0;
    m_nDirection = 1;
    CZVDPlayMObject::ObjExit();
}

DWORD CZVDPlayMCarton::GetDrawFlags()
{
    CZVDCarton* data = GetCartonData();
    const bool beneath = data && data->Transparent;
    return CZVDPlayMObject::GetDrawFlags() | (beneath ? ZVD_DRAW_NEEDS_BENEATH : ZVD_DRAW_VISIBLE);
}

void CZVDPlayMCarton::ReleaseMedia() {}

BOOL CZVDPlayMCarton::ExecuteMethod(CString name, void** args)
{
    if (CZVDPlayMObject::ExecuteMethod(name, args)) return 1;
    if (name == "Stop") {
        m_dwLoopsDone = 0;
        m_nPlayState = ZVD_CARTON_STOPPED;
        m_bFrameStamped = 0;
    } else if (name == "Pause") {
        if (m_nPlayState == ZVD_CARTON_PLAYING)
            m_nPlayState = ZVD_CARTON_PAUSED;
        else if (m_nPlayState == ZVD_CARTON_PAUSED)
            m_nPlayState = ZVD_CARTON_PLAYING;
        m_bFrameStamped = 0;
    } else if (name == "Play") {
        m_nPlayState = ZVD_CARTON_PLAYING;
    } else if (name == "PlayOn") {
        SelectFrame(FrameIndexArg(args), 1);
        m_dwPendingFlags |= ZVD_DRAW_DIRTY;
        // A new run: with the stamp of a run that stopped long ago the frame asked for
        // would be passed over on the next tick, before it was ever drawn.
        m_bFrameStamped = 0;
    } else if (name == "ShowAt") {
        SelectFrame(FrameIndexArg(args), 0);
        m_dwPendingFlags |= ZVD_DRAW_DIRTY;
    } else if (name == "Reverse") {
        m_nDirection = !m_nDirection;
    } else {
        return 0;
    }
    return 1;
}

BOOL CZVDPlayMCarton::GetProperty(CString name, double** out)
{
    if (CZVDPlayMObject::GetProperty(name, out)) return 1;
    if (name == "TotalFrame") return NumberProperty(m_dwFrameCount, out);
    if (name == "FrameDelay") {
        CZVDCarton* data = GetCartonData();
        return data ? NumberProperty(data->Speed, out) : 0;
    }
    if (name == "Loop") return NumberProperty(m_dwLoopsDone, out);
    return 0;
}
