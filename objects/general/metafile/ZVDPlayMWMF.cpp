#include "objects/general/metafile/ZVDPlayMWMF.h"

#include "objects/general/metafile/ZVDMetaFile.h"
#include "platform/gdiplus/matrix.h"
#include "player/ZVDPlayMCtrlLink.h"
#include "player/ZVDPlayMObjectInternal.h"
#include "player/ZVOCXPlayerCtrl.h"

namespace {

// Pending flags of a new angle: redraw, and the bit that goes with it.
constexpr DWORD kRotatePending = 0x21;
constexpr int kDrawn = 2;

}  // namespace

CZVDPlayMWMF::CZVDPlayMWMF() : m_pMoniker(nullptr) {}

CZVDPlayMWMF::~CZVDPlayMWMF()
{
    CancelDownloads();
    if (m_pMoniker) m_pMoniker->Release();
}

BOOL CZVDPlayMWMF::Init(CZVOCXPlayerCtrl* control)
{
    // 1.
    if (!CZVDPlayMObject::Init(control)) return 0;
    // 2.
    m_nEffectState = ZVD_EFFECT_WAITING;
    m_pMetafile.reset();
    m_dAngle = m_pData->Rotate;
    // 3. The state first: a library item completes inside StartDownload.
    CString path;
    m_pData->GetMaterialSource(path, 0);
    if (path.IsEmpty()) return 0;
    PlayMResolvePath(m_pCtrl, path);
    if (path.IsEmpty()) return 0;
    m_nEffectState = ZVD_EFFECT_LOADING;
    if (m_pMoniker) m_pMoniker->Release();
    m_pMoniker = StartDownload(this, path, 0);
    return m_pMoniker != nullptr;
}

void CZVDPlayMWMF::OnMetafileLoaded(BOOL bSuccess, IStream* pStream, DWORD /*dwValue*/)
{
    if (bSuccess && pStream) {
        // Read from the stream's start; what is no metafile gives a picture that draws nothing.
        m_pMetafile = metafile::Metafile::FromStream(pStream);
        m_nEffectState = ZVD_EFFECT_WAITING;
    }
    if (pStream) pStream->Release();
}

BOOL CZVDPlayMWMF::ExecuteMethod(CString name, void** args)
{
    if (CZVDPlayMObject::ExecuteMethod(name, args)) return 1;
    if (name != "Rotate") return 0;
    if (args && args[0]) m_dAngle = *static_cast<const double*>(args[0]);
    m_dwPendingFlags |= kRotatePending;
    return 1;
}

DWORD CZVDPlayMWMF::GetDrawFlags() { return GetBelowDrawFlags(this); }

int CZVDPlayMWMF::Draw(DWORD /*objectTime*/, DWORD /*frameFlags*/)
{
    if (m_pMetafile) DrawMetafile(-1, -1);
    return kDrawn;
}

void CZVDPlayMWMF::DrawMetafile(int /*unused1*/, int /*unused2*/)
{
    if (!m_pMetafile || !m_pCtrl) return;
    // 1. The Location at the object's current top-left, normalised.
    const RECT& loc = m_pData->Location;
    const double w = static_cast<double>(playm::Width(loc)), h = static_cast<double>(playm::Height(loc));
    double x = m_rcCurrent.left, y = m_rcCurrent.top;
    QRectF dest(x, y, w, h);
    dest = dest.normalized();
    x = dest.x();
    y = dest.y();
    // 2, 3. Turned about the centre of the rectangle.
    const Gdiplus::REAL cx = static_cast<Gdiplus::REAL>(x + dest.width() / 2);
    const Gdiplus::REAL cy = static_cast<Gdiplus::REAL>(y + dest.height() / 2);
    Gdiplus::Matrix matrix;
    matrix.Translate(-cx, -cy, Gdiplus::MatrixOrderAppend);
    matrix.Rotate(static_cast<Gdiplus::REAL>(m_dAngle), Gdiplus::MatrixOrderAppend);
    matrix.Translate(cx, cy, Gdiplus::MatrixOrderAppend);
    // 4.
    metafile::PlayMetafile(m_pCtrl->GetBackDC(), *m_pMetafile, dest, matrix.ToQt());
}
