/*
 * Plays an OLE object in two stages. Init resolves the first material's path and starts its
 * download; the bind callback later enters OnItemLoaded, which gathers the stream's bytes and
 * builds the item. Draw works with whatever m_pItem holds at that moment, so it paints nothing
 * until an item with a picture has arrived.
 */
#include "objects/general/ole/ZVDPlayMOle.h"

#include <vector>

#include "objects/general/ole/ZVDOleObj.h"
#include "player/ZVDPlayMCtrlLink.h"
#include "player/ZVDPlayMObjectInternal.h"
#include "player/ZVOCXPlayerCtrl.h"

namespace {

constexpr int kDrawn = 2;
// Works hold small documents; a larger archive is not read.
constexpr size_t kMaxArchiveBytes = 64u << 20;

}  // namespace

CZVDPlayMOle::CZVDPlayMOle() : m_pMoniker(nullptr) {}

CZVDPlayMOle::~CZVDPlayMOle()
{
    // Comes first, because a download that ends calls back into this object through NotifyOwner.
    CancelDownloads();
    if (m_pMoniker) m_pMoniker->Release();
}

BOOL CZVDPlayMOle::Init(CZVOCXPlayerCtrl* control)
{
    // 1.
    if (!CZVDPlayMObject::Init(control)) return 0;
    if (m_pData->MaterialSource.GetSize() == 0) return 0;
    // 2. The object enters on schedule while the download runs.
    CString path;
    m_pData->GetMaterialSource(path, 0);
    PlayMResolvePath(m_pCtrl, path);
    m_nEffectState = ZVD_EFFECT_LOADING;
    // A repeated Init would otherwise lose the reference to the earlier moniker.
    if (m_pMoniker) m_pMoniker->Release();
    m_pMoniker = path.IsEmpty() ? nullptr : StartDownload(this, path, 0);
    m_nEffectState = ZVD_EFFECT_WAITING;
    return m_pMoniker != nullptr;
}

void CZVDPlayMOle::OnItemLoaded(BOOL bSuccess, IStream* pStream, DWORD /*dwValue*/)
{
    if (bSuccess && pStream) {
        std::vector<uint8_t> bytes;
        uint8_t buffer[4096];
        ULONG got = 0;
        // The size is tested before the append, so the buffer never grows past kMaxArchiveBytes.
        while (SUCCEEDED(pStream->Read(buffer, sizeof buffer, &got)) && got && bytes.size() + got <= kMaxArchiveBytes)
            bytes.insert(bytes.end(), buffer, buffer + got);
        m_pItem = CZVDOleItem::Load(bytes.data(), bytes.size());
        if (m_pItem) m_pItem->m_pOleObj = dynamic_cast<CZVDOleObj*>(m_pData);
        m_nEffectState = ZVD_EFFECT_WAITING;
    }
    if (pStream) pStream->Release();
}

DWORD CZVDPlayMOle::GetDrawFlags() { return GetBelowDrawFlags(this); }

int CZVDPlayMOle::Draw(DWORD /*objectTime*/, DWORD /*frameFlags*/)
{
    HDC back = m_pCtrl ? m_pCtrl->GetBackDC() : nullptr;
    if (!back || !m_pItem || !m_pItem->HasPicture()) return kDrawn;
    const RECT& rc = m_rcCurrent;
    // The sums are done in long long because one pixel beyond the limit of a LONG would overflow;
    // left 10 and right 110 become 9 and 111.
    const RECT grown{playm::Saturate(static_cast<long long>(rc.left) - 1), playm::Saturate(static_cast<long long>(rc.top) - 1),
                     playm::Saturate(static_cast<long long>(rc.right) + 1),
                     playm::Saturate(static_cast<long long>(rc.bottom) + 1)};
    m_pItem->Draw(back, grown);
    return kDrawn;
}
