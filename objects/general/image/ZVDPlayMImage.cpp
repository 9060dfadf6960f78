#include "objects/general/image/ZVDPlayMImage.h"

#include <cstdint>
#include <memory>

#include "objects/general/image/ZVDImage.h"
#include "platform/gdi/clip.h"
#include "platform/picture/plbudget.h"
#include "player/Blit.h"
#include "player/ZVDPlayMCtrlLink.h"
#include "player/ZVDPlayMObjectInternal.h"
#include "player/ZVOCXPlayerCtrl.h"

namespace {

// Transition speeds are tenths of a second; 0 counts as 1.
constexpr uint64_t kSpeedUnitMs = 100;
// Longest transition: a speed from a damaged file can neither wrap the duration round to
// 0 nor make the step arithmetic overflow.
constexpr uint64_t kMaxEffectMs = 24u * 3600u * 1000u;
// One step per frame.
constexpr DWORD kFrameMs = 30;

DWORD EffectDuration(const tagEffectParam& param)
{
    const uint64_t ms = (param.Speed ? param.Speed : 1u) * kSpeedUnitMs;
    return static_cast<DWORD>(ms < kMaxEffectMs ? ms : kMaxEffectMs);
}

// The step due after elapsed ms of a transition of that duration (past steps once it is
// over), in 64 bits so that long transitions do not wrap.
uint64_t StepDue(DWORD elapsed, DWORD duration, int steps)
{
    const uint64_t n = steps > 0 ? static_cast<uint64_t>(steps) : 0;
    if (duration == 0) return n + 1;
    return static_cast<uint64_t>(elapsed) * n / duration;
}

int Clamped(uint64_t step, int steps) { return step > static_cast<uint64_t>(steps) ? steps : static_cast<int>(step); }

// The data object's Location size, each side held to the int range.
SIZE LocationSize(const CZVDObjData* data)
{
    return SIZE{playm::Saturate(playm::Width(data->Location)), playm::Saturate(playm::Height(data->Location))};
}

// The budget of the work the control plays.
std::shared_ptr<PLPictureBudget> WorkBudget(CZVOCXPlayerCtrl* control)
{
    return control ? control->GetPictureBudget() : PLPictureBudget::Current();
}

}  // namespace

CZVDPlayMImage::CZVDPlayMImage()
    : m_pStretched(nullptr),
      m_pMoniker(nullptr),
      m_dwEnterDuration(0),
      m_nEnterKind(0),
      m_nEnterSubType(0),
      m_dwExitDuration(0),
      m_nExitKind(0),
      m_nExitSubType(0)
{
}

CZVDPlayMImage::~CZVDPlayMImage()
{
    CancelDownloads();
    delete m_pStretched;
    if (m_transition.hRgn) DeleteObject(m_transition.hRgn);
    if (m_pMoniker) m_pMoniker->Release();
}

CZVDImage* CZVDPlayMImage::GetImageData() const { return dynamic_cast<CZVDImage*>(m_pData); }

BOOL CZVDPlayMImage::Init(CZVOCXPlayerCtrl* control)
{
    // 1.
    if (!CZVDPlayMObject::Init(control)) return 0;
    CZVDImage* data = GetImageData();
    if (!data) return 0;

    // 2.
    CString path;
    data->GetMaterialSource(path, 0);
    if (path.IsEmpty()) return 0;
    PlayMResolvePath(m_pCtrl, path);
    if (path.IsEmpty()) return 0;
    m_strPath = path;

    // 3.
    if (data->EnterEffect) {
        m_dwEnterDuration = EffectDuration(data->EnterEffectParam);
        m_nEnterKind = static_cast<int>(data->EnterEffectParam.MainType);
        m_nEnterSubType = static_cast<int>(data->EnterEffectParam.SubType);
    }
    if (data->ExitEffect) {
        m_dwExitDuration = EffectDuration(data->ExitEffectParam);
        m_nExitKind = static_cast<int>(data->ExitEffectParam.MainType);
        m_nExitSubType = static_cast<int>(data->ExitEffectParam.SubType);
    }

    // 4. The state first: a library item completes inside StartDownload.
    m_nEffectState = ZVD_EFFECT_LOADING;
    if (m_pMoniker) m_pMoniker->Release();
    m_pMoniker = StartDownload(this, path, 0);
    return m_pMoniker != nullptr;
}

void CZVDPlayMImage::OnPictureLoaded(BOOL bSuccess, IStream* pStream, DWORD /*dwValue*/)
{
    // 1.
    CZVDImage* data = GetImageData();
    if (bSuccess && pStream && data && DecodePicture(pStream)) {
        // 4.
        const SIZE size = LocationSize(data);
        if (m_pImage->GetWidth() != size.cx || m_pImage->GetHeight() != size.cy) data->SizeStyle = 1;
        // 5.
        if ((data->EnterEffect || data->ExitEffect) && data->SizeStyle == 1) MakeStretchedCopy();
        // 6.
        m_nEffectState = ZVD_EFFECT_WAITING;
    }
    if (pStream) pStream->Release();
}

BOOL CZVDPlayMImage::DecodePicture(IStream* pStream)
{
    // 2, 3. A stream that is no picture counts as a failed download. The work decodes a
    // material once for all the objects that show it.
    m_transition.pSrc = nullptr;
    m_pImage = m_pCtrl ? m_pCtrl->DecodeMaterialPicture(m_strPath, pStream) : nullptr;
    return m_pImage != nullptr;
}

void CZVDPlayMImage::MakeStretchedCopy()
{
    delete m_pStretched;
    m_pStretched = nullptr;
    const SIZE size = LocationSize(m_pData);
    if (size.cx <= 0 || size.cy <= 0) return;
    // Too large, or no room in the work's budget: transitions show the picture itself.
    std::shared_ptr<PLBudgetShare> share = PLBudgetShare::Holding(4LL * size.cx * size.cy, WorkBudget(m_pCtrl));
    if (!share) return;
    auto copy = std::make_unique<PLDIBSection>();
    try {
        copy->Create(size.cx, size.cy, 32, m_pImage->HasAlpha());
    } catch (...) {
        return;
    }
    copy->HoldShare(std::move(share));
    const RECT target = {0, 0, size.cx, size.cy};
    const int kSourceAlpha = 1;
    StretchBlitBitmap(copy.get(), &target, m_pImage.get(), nullptr, FALSE, 0, nullptr, kSourceAlpha);
    m_pStretched = copy.release();
}

// ---------------------------------------------------------------------------------------
// Drawing.

int CZVDPlayMImage::Draw(DWORD /*objectTime*/, DWORD /*frameFlags*/)
{
    // 1.
    CZVDImage* data = GetImageData();
    if (!m_pImage || !data) return ZVD_DRAW_HIDDEN;

    // 2.
    const SIZE size = LocationSize(data);
    RECT dst = {0, 0, size.cx, size.cy};
    playm::Offset(dst, m_rcCurrent.left, m_rcCurrent.top);
    PLBmp* back = m_pCtrl ? m_pCtrl->GetBackBuffer() : nullptr;
    HDC dc = m_pCtrl ? m_pCtrl->GetBackDC() : nullptr;
    // Without a clip on the device context the blit is not limited either.
    HRGN clip = CreateRectRgn(0, 0, 0, 0);
    if (!dc || GetClipRgn(dc, clip) != 1) {
        DeleteObject(clip);
        clip = nullptr;
    }

    const RECT whole = {0, 0, m_pImage->GetWidth(), m_pImage->GetHeight()};
    const bool alpha = m_pImage->HasAlpha();
    if (m_nEffectState == ZVD_EFFECT_ENTER_TRANSITION) {
        // 3.
        DrawTransition(1, 0);
    } else if (m_nEffectState == ZVD_EFFECT_EXIT_TRANSITION) {
        DrawTransition(0, 0);
    } else if (back && data->SizeStyle != 0) {
        // 4.
        if (alpha)
            AlphaStretchBlitBitmap(back, &dst, m_pImage.get(), &whole, 0, data->Transparent, data->KeyColor, clip, 0);
        else
            StretchBlitBitmap(back, &dst, m_pImage.get(), &whole, data->Transparent, data->KeyColor, clip, 0);
    } else if (back) {
        // 5. The natural size stays only when the picture has the Location's size.
        RECT src = {0, 0, size.cx, size.cy};
        IntersectRect(&src, &src, &whole);
        if (alpha)
            AlphaBlitBitmap(back, dst.left, dst.top, m_pImage.get(), &src, 0, data->Transparent, data->KeyColor, clip, 0);
        else
            BlitBitmap(back, dst.left, dst.top, m_pImage.get(), &src, data->Transparent, data->KeyColor, clip, 0);
    }

    // 6.
    if (clip) DeleteObject(clip);
    return ZVD_DRAW_VISIBLE;
}

DWORD CZVDPlayMImage::GetDrawFlags()
{
    CZVDImage* data = GetImageData();
    const bool beneath = (data && data->Transparent) || (m_pImage && m_pImage->HasAlpha());
    return CZVDPlayMObject::GetDrawFlags() | (beneath ? ZVD_DRAW_NEEDS_BENEATH : ZVD_DRAW_VISIBLE);
}

BOOL CZVDPlayMImage::HitTest(int x, int y)
{
    if (!m_bVisible || !PtInRect(&m_rcCurrent, POINT{x, y})) return 0;
    CZVDImage* data = GetImageData();
    if (m_pImage && data && data->Transparent) {
        // Scaled into the picture; a Location without width or height holds no pixel.
        const SIZE size = LocationSize(data);
        if (size.cx <= 0 || size.cy <= 0) return 0;
        const long long px = (static_cast<long long>(x) - m_rcCurrent.left) * m_pImage->GetWidth() / size.cx;
        const long long py = (static_cast<long long>(y) - m_rcCurrent.top) * m_pImage->GetHeight() / size.cy;
        return m_pImage->GetPixel(static_cast<int>(px), static_cast<int>(py)) != m_pImage->GetPixel(0, 0);
    }
    HRGN rgn = GetClipRegion(0);
    const BOOL hit = PtInRegion(rgn, x, y);
    DeleteObject(rgn);
    return hit;
}

void CZVDPlayMImage::ReleaseMedia() {}

// ---------------------------------------------------------------------------------------
// Enter and exit transitions.

void CZVDPlayMImage::StartTransition(DWORD duration, int kind, int subType, DWORD key)
{
    CZVDImage* data = GetImageData();
    PLBmp* src = m_pStretched ? static_cast<PLBmp*>(m_pStretched) : m_pImage.get();
    m_transition.pDst = m_pCtrl ? m_pCtrl->GetBackBuffer() : nullptr;
    m_transition.pSrc = src;
    m_transition.pOld = &m_background;
    RECT rc = m_rcCurrent;
    if (src) {
        if (src->GetWidth() < playm::Width(rc)) rc.right = playm::Saturate(static_cast<long long>(rc.left) + src->GetWidth());
        if (src->GetHeight() < playm::Height(rc))
            rc.bottom = playm::Saturate(static_cast<long long>(rc.top) + src->GetHeight());
    }
    m_transition.rcDst = rc;
    const SIZE size = data ? LocationSize(data) : SIZE{0, 0};
    m_transition.rcSrc = RECT{0, 0, size.cx, size.cy};
    m_transition.nKind = kind;
    m_transition.nSubType = subType;
    m_transition.bKeyOn = data ? data->Transparent : 0;
    m_transition.dwKey = key;
    m_transition.nStep = 0;
    m_transition.nSteps = static_cast<int>(duration / kFrameMs);
}

BOOL CZVDPlayMImage::BeginEffect(BOOL on, DWORD& duration, int& kind, int& subType, DWORD key)
{
    if (on) {
        StartTransition(duration, kind, subType, key);
        return TRUE;
    }
    duration = 0;
    kind = 0;
    subType = 0;
    return FALSE;
}

void CZVDPlayMImage::ObjEnter()
{
    CZVDImage* data = GetImageData();
    // While entering the key is always the top-left pixel.
    if (BeginEffect(data && data->EnterEffect, m_dwEnterDuration, m_nEnterKind, m_nEnterSubType, BLIT_KEY_TOP_LEFT))
        m_nEffectState = ZVD_EFFECT_ENTER_TRANSITION;
    else
        CZVDPlayMObject::ObjEnter();
}

void CZVDPlayMImage::ObjExit()
{
    CZVDImage* data = GetImageData();
    if (BeginEffect(data && data->ExitEffect, m_dwExitDuration, m_nExitKind, m_nExitSubType,
                    data ? data->KeyColor : BLIT_KEY_TOP_LEFT)) {
        m_dwPendingFlags = ZVD_DRAW_DIRTY;
        m_nEffectState = ZVD_EFFECT_EXIT_TRANSITION;
    } else {
        CZVDPlayMObject::ObjExit();
    }
}

void CZVDPlayMImage::EndExit()
{
    // The base's exit leaves the object dirty once more, so that the page repaints what
    // the last step left on the screen.
    CZVDPlayMObject::ObjExit();
}

DWORD CZVDPlayMImage::Tick(DWORD t)
{
    DWORD flags = CZVDPlayMObject::Tick(t);
    if (!m_pImage) return ZVD_DRAW_HIDDEN;
    if (m_nClockState != ZVD_CLOCK_RUNNING) return flags & ~static_cast<DWORD>(ZVD_DRAW_DIRTY);

    if (m_nEffectState == ZVD_EFFECT_ENTER_TRANSITION) {
        // The last step was due a tick ago but never drawn (covered, or a step without
        // pixels): the enter ends here instead of never.
        const bool lastWasDue = m_transition.nStep >= m_transition.nSteps;
        m_transition.nStep = Clamped(StepDue(t - m_dwEnterTime, m_dwEnterDuration, m_transition.nSteps),
                                     m_transition.nSteps);
        if (lastWasDue) {
            m_dwPendingFlags = ZVD_DRAW_DIRTY;
            m_nEffectState = ZVD_EFFECT_SHOWN;
        }
    } else if (m_nEffectState == ZVD_EFFECT_EXIT_TRANSITION) {
        const uint64_t due = StepDue(t - m_dwExitTime, m_dwExitDuration, m_transition.nSteps);
        m_transition.nStep = Clamped(due, m_transition.nSteps);
        if (due > static_cast<uint64_t>(m_transition.nSteps)) {
            EndExit();
            flags |= ZVD_DRAW_HIDDEN;
        }
    } else {
        return flags;
    }

    playm::Offset(m_transition.rcDst, static_cast<long long>(m_ptPosition.x) - m_transition.rcDst.left,
                  static_cast<long long>(m_ptPosition.y) - m_transition.rcDst.top);
    return flags | ZVD_DRAW_DIRTY | GetTransitionDrawFlags(&m_transition);
}

HRGN CZVDPlayMImage::GetClipRegion(int unused)
{
    if (m_nEffectState != ZVD_EFFECT_ENTER_TRANSITION && m_nEffectState != ZVD_EFFECT_EXIT_TRANSITION)
        return CZVDPlayMObject::GetClipRegion(unused);
    if (m_transition.hRgn) DeleteObject(m_transition.hRgn);
    m_transition.hRgn = nullptr;
    HRGN copy = CreateRectRgn(0, 0, 0, 0);
    // An unknown kind or sub-type builds nothing: the object shows nowhere while it runs.
    if (InitTransition(&m_transition) == 0 && m_transition.hRgn) CombineRgn(copy, m_transition.hRgn, nullptr, RGN_COPY);
    return copy;
}

void CZVDPlayMImage::DrawTransition(DWORD enter, DWORD /*unused*/)
{
    CZVDImage* data = GetImageData();
    if (!data) return;
    const SIZE size = LocationSize(data);
    PLBmp* back = m_pCtrl ? m_pCtrl->GetBackBuffer() : nullptr;
    m_transition.pDst = back;

    if (m_background.IsEmpty() && size.cx > 0 && size.cy > 0) {
        // Too large for a copy or for the work's budget: the kinds over the old picture draw
        // the new one alone.
        if (std::shared_ptr<PLBudgetShare> share = PLBudgetShare::Holding(4LL * size.cx * size.cy, WorkBudget(m_pCtrl))) {
            try {
                m_background.Create(size.cx, size.cy, 32);
                m_background.HoldShare(std::move(share));
            } catch (...) {
            }
        }
    }
    if (back && !m_background.IsEmpty()) {
        RECT under = {0, 0, size.cx, size.cy};
        playm::Offset(under, m_ptPosition.x, m_ptPosition.y);
        BlitBitmap(&m_background, 0, 0, back, &under, FALSE, 0, nullptr, 0);
    }
    m_transition.rcSrc = RECT{0, 0, size.cx, size.cy};
    StepTransition(&m_transition);

    if (m_transition.nStep < m_transition.nSteps) return;
    if (enter) {
        m_dwPendingFlags = ZVD_DRAW_DIRTY;
        m_nEffectState = ZVD_EFFECT_SHOWN;
    } else {
        EndExit();
    }
}
