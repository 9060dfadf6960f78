#include "objects/general/animpic/ZVDPlayMAnimate.h"

#include "docmodel/SharedHelpers.h"
#include "objects/general/animpic/PLAnimDecoder.h"
#include "objects/general/animpic/ZVDAnimate.h"
#include "platform/gdi/dc.h"
#include "player/Blit.h"
#include "player/ZVDPlayMCtrlLink.h"
#include "player/ZVOCXPlayerCtrl.h"

namespace {

// The decoder kind of a detected format; other codes pass unchanged (and make no decoder).
int DecoderKind(DWORD format)
{
    switch (format) {
        case ZVDF_FLIC:
            return PL_ANIM_FLIC;
        case ZVDF_GIF:
            return PL_ANIM_GIF;
        case ZVDF_MNG:
            return PL_ANIM_MNG;
        default:
            return static_cast<int>(format);
    }
}

}  // namespace

CZVDPlayMAnimate::CZVDPlayMAnimate() : m_pAnim(nullptr), m_pMoniker(nullptr), m_dwFrameStamp(0) {}

CZVDPlayMAnimate::~CZVDPlayMAnimate()
{
    CancelDownloads();
    delete m_pAnim;
    if (m_pMoniker) m_pMoniker->Release();
}

CZVDAnimate* CZVDPlayMAnimate::GetAnimateData() const
{
    return dynamic_cast<CZVDAnimate*>(m_pData);
}

BOOL CZVDPlayMAnimate::Init(CZVOCXPlayerCtrl* control)
{
    // 1.
    if (!CZVDPlayMObject::Init(control)) return 0;
    CZVDAnimate* data = GetAnimateData();
    if (!data) return 0;

    // 2. The state first: a library item completes inside StartDownload.
    m_nEffectState = ZVD_EFFECT_WAITING;
    m_nClockState = ZVD_CLOCK_RUNNING;

    // 3.
    CString path;
    data->GetMaterialSource(path, 0);
    if (path.IsEmpty()) return 0;
    PlayMResolvePath(m_pCtrl, path);
    if (path.IsEmpty()) return 0;
    m_strPath = path;

    // 4.
    if (m_pMoniker) m_pMoniker->Release();
    m_pMoniker = StartDownload(this, path, 0);
    return m_pMoniker != nullptr;
}

void CZVDPlayMAnimate::OnAnimLoaded(BOOL bSuccess, IStream* pStream, DWORD /*dwValue*/)
{
    // 1.
    if (bSuccess && pStream) {
        delete m_pAnim;
        m_pAnim = nullptr;
        int kind = 0;
        try {
            kind = DecoderKind(DetectDataFormat(pStream));
        } catch (...) {
            kind = 0;
        }
        GetAnimDecoder().MakeAnimFromStream(pStream, m_strPath, kind, &m_pAnim);
    }
    // 2.
    m_nEffectState = ZVD_EFFECT_WAITING;
    if (pStream) pStream->Release();
}

DWORD CZVDPlayMAnimate::Tick(DWORD t)
{
    // 1.
    const DWORD flags = CZVDPlayMObject::Tick(t);
    // 2.
    if (!m_pAnim) return ZVD_DRAW_HIDDEN;
    // 3.
    if (t - m_dwFrameStamp >= m_pAnim->GetFrameDelay()) {
        m_dwFrameStamp = t;
        m_pAnim->NextFrame(0);
    }
    // 4.
    if (m_bVisible && m_nEffectState == ZVD_EFFECT_SHOWN && m_nClockState == ZVD_CLOCK_RUNNING)
        return flags | ZVD_DRAW_DIRTY;
    return flags;
}

int CZVDPlayMAnimate::Draw(DWORD /*objectTime*/, DWORD /*frameFlags*/)
{
    CZVDAnimate* data = GetAnimateData();
    PLDIBSection* frame = m_pAnim ? m_pAnim->GetFrameBitmap() : nullptr;
    PLBmp* back = m_pCtrl ? m_pCtrl->GetBackBuffer() : nullptr;
    if (data && frame && back) {
        if (HDC dc = m_pCtrl->GetBackDC()) SetStretchBltMode(dc, COLORONCOLOR);
        const RECT whole = {0, 0, frame->GetWidth(), frame->GetHeight()};
        StretchBlitBitmap(back, &m_rcCurrent, frame, &whole, data->Transparent, BLIT_KEY_TOP_LEFT, nullptr, 0);
    }
    return ZVD_DRAW_VISIBLE;
}

DWORD CZVDPlayMAnimate::GetDrawFlags()
{
    const CZVDAnimate* data = GetAnimateData();
    const DWORD flags = CZVDPlayMObject::GetDrawFlags();
    return data && data->Transparent ? flags | ZVD_DRAW_NEEDS_BENEATH : flags;
}

BOOL CZVDPlayMAnimate::NeedsRepaint(int kind)
{
    return kind == 4 || CZVDPlayMObject::NeedsRepaint(kind);
}

BOOL CZVDPlayMAnimate::ExecuteMethod(CString name, void** args)
{
    if (CZVDPlayMObject::ExecuteMethod(name, args)) return 1;
    if (name.CompareNoCase("Pause") == 0) {
        if (m_nClockState == ZVD_CLOCK_RUNNING) TogglePause();
    } else if (name.CompareNoCase("Stop") == 0) {
        if (m_nClockState == ZVD_CLOCK_RUNNING) TogglePause();
        m_dwPendingFlags |= ZVD_DRAW_DIRTY;
    } else if (name.CompareNoCase("Play") == 0) {
        if (m_nClockState == ZVD_CLOCK_PAUSED) Resume();
    } else {
        return 0;
    }
    return 1;
}
