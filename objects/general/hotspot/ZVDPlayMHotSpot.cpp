#include "objects/general/hotspot/ZVDPlayMHotSpot.h"

#include <memory>
#include <new>

#include "objects/general/hotspot/ZVDHotspot.h"
#include "platform/gdi/clip.h"
#include "player/Blit.h"
#include "player/PicDecoder.h"
#include "player/ZVDPlayMCtrlLink.h"
#include "player/ZVDPlayMObjectInternal.h"
#include "player/ZVOCXPlayerCtrl.h"

CZVDPlayMHotSpot::CZVDPlayMHotSpot()
    : m_nPointerState(ZVD_HOTSPOT_NORMAL),
      m_pHover(nullptr),
      m_pNormal(nullptr),
      m_pPressed(nullptr),
      m_pMoniker(nullptr),
      m_bLoading{0, 0, 0}
{
}

CZVDPlayMHotSpot::~CZVDPlayMHotSpot()
{
    CancelDownloads();
    delete m_pHover;
    delete m_pNormal;
    delete m_pPressed;
    if (m_pMoniker) m_pMoniker->Release();
}

PLDIBSection*& CZVDPlayMHotSpot::Slot(DWORD value)
{
    if (value == ZVD_HOTSPOT_LOAD_PRESSED) return m_pPressed;
    if (value == ZVD_HOTSPOT_LOAD_HOVER) return m_pHover;
    return m_pNormal;
}

const CString& CZVDPlayMHotSpot::SlotPath(DWORD value) const
{
    if (value == ZVD_HOTSPOT_LOAD_PRESSED) return m_strPressedPath;
    if (value == ZVD_HOTSPOT_LOAD_HOVER) return m_strHoverPath;
    return m_strNormalPath;
}

DWORD CZVDPlayMHotSpot::StateSlot() const
{
    if (m_nPointerState == ZVD_HOTSPOT_PRESSED) return ZVD_HOTSPOT_LOAD_PRESSED;
    if (m_nPointerState == ZVD_HOTSPOT_HOVER) return ZVD_HOTSPOT_LOAD_HOVER;
    return ZVD_HOTSPOT_LOAD_NORMAL;
}

bool CZVDPlayMHotSpot::Shows(DWORD value) { return !SlotPath(value).IsEmpty() && Slot(value); }

BOOL CZVDPlayMHotSpot::Init(CZVOCXPlayerCtrl* control)
{
    if (!CZVDPlayMObject::Init(control)) return 0;
    return LoadPictures();
}

BOOL CZVDPlayMHotSpot::LoadPictures()
{
    // A missing entry is an empty path, and stays empty.
    const struct {
        CString* path;
        int entry;
    } paths[] = {{&m_strNormalPath, ZVD_HOTSPOT_MT_NORMAL},
                 {&m_strHoverPath, ZVD_HOTSPOT_MT_HOVER},
                 {&m_strPressedPath, ZVD_HOTSPOT_MT_PRESSED}};
    for (const auto& p : paths) {
        p.path->Empty();
        if (m_pData) m_pData->GetMaterialSource(*p.path, p.entry);
        if (!p.path->IsEmpty()) PlayMResolvePath(m_pCtrl, *p.path);
    }
    // Without a normal picture the area is invisible.
    if (!m_strNormalPath.IsEmpty()) StartPictureDownload(ZVD_HOTSPOT_LOAD_NORMAL);
    return 1;
}

void CZVDPlayMHotSpot::StartPictureDownload(DWORD value)
{
    if (m_bLoading[value]) return;
    // Set first: a library item completes inside StartDownload.
    m_bLoading[value] = 1;
    IMoniker* moniker = StartDownload(this, SlotPath(value), value);
    if (!moniker) m_bLoading[value] = 0;
    if (m_pMoniker) m_pMoniker->Release();
    m_pMoniker = moniker;
}

void CZVDPlayMHotSpot::OnPictureLoaded(BOOL bSuccess, IStream* pStream, DWORD dwValue)
{
    if (dwValue < 3) m_bLoading[dwValue] = 0;
    if (bSuccess && pStream && dwValue < 3) {
        // Decoded aside: data that is no picture leaves the slot as it was.
        std::unique_ptr<PLDIBSection> picture(new (std::nothrow) PLDIBSection);
        try {
            if (picture) GetPicDecoder().MakeBmpFromStream(pStream, SlotPath(dwValue), picture.get(), 32, nullptr);
        } catch (...) {
            picture.reset();
        }
        if (picture && !picture->IsEmpty()) {
            PLDIBSection*& slot = Slot(dwValue);
            delete slot;
            slot = picture.release();
            // The normal picture makes the object enter again, with it.
            if (dwValue == ZVD_HOTSPOT_LOAD_NORMAL) m_nEffectState = ZVD_EFFECT_WAITING;
            // A picture that arrives after its state began shows at once.
            if (dwValue == StateSlot()) m_dwPendingFlags |= ZVD_DRAW_DIRTY;
        }
    }
    if (pStream) pStream->Release();
}

void CZVDPlayMHotSpot::SetPointerState(int state)
{
    // The look changes when the picture paths differ or only one of the states has its
    // picture; the old look is then repainted.
    const DWORD from = StateSlot();
    m_nPointerState = state;
    const DWORD to = StateSlot();
    if (SlotPath(from).CompareNoCase(SlotPath(to)) != 0 || Shows(from) != Shows(to)) m_dwPendingFlags |= ZVD_DRAW_DIRTY;
}

BOOL CZVDPlayMHotSpot::OnMouse(int kind, POINT* /*point*/)
{
    switch (kind) {
    case ZVD_INPUT_LBUTTONDOWN:
        if (!m_pPressed && !m_strPressedPath.IsEmpty()) StartPictureDownload(ZVD_HOTSPOT_LOAD_PRESSED);
        SetPointerState(ZVD_HOTSPOT_PRESSED);
        return 1;
    case ZVD_EVENT_MOUSE_LEAVE:
        SetPointerState(ZVD_HOTSPOT_NORMAL);
        return 1;
    case ZVD_EVENT_MOUSE_ENTER:
    case ZVD_INPUT_LBUTTONUP:
        if (!m_pHover && !m_strHoverPath.IsEmpty()) StartPictureDownload(ZVD_HOTSPOT_LOAD_HOVER);
        m_nPointerState = ZVD_HOTSPOT_HOVER;
        m_dwPendingFlags |= ZVD_DRAW_DIRTY;
        return 1;
    default:
        return 0;
    }
}

DWORD CZVDPlayMHotSpot::Tick(DWORD t)
{
    DWORD flags = CZVDPlayMObject::Tick(t);
    // Without a picture for its state the area is not drawn, so that what lies beneath
    // shows instead of what was drawn there last; it is still hit.
    if (!Shows(StateSlot())) flags |= ZVD_DRAW_HIDDEN;
    return flags;
}

void CZVDPlayMHotSpot::DrawPicture(const RECT& dst)
{
    PLDIBSection* picture = Slot(StateSlot());
    PLBmp* back = m_pCtrl ? m_pCtrl->GetBackBuffer() : nullptr;
    if (!picture || !back) return;
    HDC dc = m_pCtrl->GetBackDC();
    // Without a clip on the device context the blit is not limited either.
    HRGN clip = CreateRectRgn(0, 0, 0, 0);
    if (!dc || GetClipRgn(dc, clip) != 1) {
        DeleteObject(clip);
        clip = nullptr;
    }
    const RECT whole = {0, 0, picture->GetWidth(), picture->GetHeight()};
    StretchBlitBitmap(back, &dst, picture, &whole, FALSE, 0, clip, 0);
    if (clip) DeleteObject(clip);
}

// ---------------------------------------------------------------------------------------
// Rectangular.

CZVDPlayMRectHotSpot::CZVDPlayMRectHotSpot() = default;

CZVDPlayMRectHotSpot::~CZVDPlayMRectHotSpot() = default;

int CZVDPlayMRectHotSpot::Draw(DWORD /*objectTime*/, DWORD /*frameFlags*/)
{
    DrawAt(-1, -1);
    return ZVD_DRAW_VISIBLE;
}

int CZVDPlayMRectHotSpot::DrawAt(int x, int y)
{
    if (!m_bVisible) return 0;
    if (x == -1 || y == -1) {
        x = m_rcCurrent.left;
        y = m_rcCurrent.top;
    }
    const RECT& size = m_pData ? m_pData->Location : m_rcCurrent;
    RECT dst = {0, 0, playm::Saturate(playm::Width(size)), playm::Saturate(playm::Height(size))};
    playm::Offset(dst, x, y);
    DrawPicture(dst);
    return ZVD_DRAW_VISIBLE;
}

// ---------------------------------------------------------------------------------------
// Polygonal.

CZVDPlayMPolyHotSpot::CZVDPlayMPolyHotSpot() : m_hPolygon(nullptr) {}

CZVDPlayMPolyHotSpot::~CZVDPlayMPolyHotSpot()
{
    if (m_hPolygon) DeleteObject(m_hPolygon);
}

CZVDPolyHotspot* CZVDPlayMPolyHotSpot::GetPolyData() const { return dynamic_cast<CZVDPolyHotspot*>(m_pData); }

BOOL CZVDPlayMPolyHotSpot::Init(CZVOCXPlayerCtrl* control)
{
    if (!CZVDPlayMObject::Init(control)) return 0;
    const CZVDPolyHotspot* data = GetPolyData();
    if (!data || data->VertexList.GetSize() < 3) return 0;
    m_nEffectState = ZVD_EFFECT_WAITING;
    return LoadPictures();
}

HRGN CZVDPlayMPolyHotSpot::GetClipRegion(int /*unused*/)
{
    HRGN out = CreateRectRgn(0, 0, 0, 0);
    CZVDPolyHotspot* data = GetPolyData();
    if (!data) return out;
    if (!m_hPolygon) {
        const INT_PTR n = data->VertexList.GetSize();
        if (n < 3 || n > 0x7FFFFFFF) return out;
        m_hPolygon = CreatePolygonRgn(data->VertexList.GetData(), static_cast<int>(n), WINDING);
        if (!m_hPolygon) return out;
        // Only the part within the object's rectangle: nothing outside it is hit or drawn,
        // so it must not hide what lies beneath either, and the region a frame copies stays
        // as small as the object even when corners lie far away.
        HRGN box = CreateRectRgnIndirect(&data->Location);
        CombineRgn(m_hPolygon, m_hPolygon, box, RGN_AND);
        DeleteObject(box);
    }
    CombineRgn(out, m_hPolygon, nullptr, RGN_COPY);
    const RECT& loc = data->Location;
    OffsetRgn(out, playm::Saturate(static_cast<long long>(m_rcCurrent.left) - loc.left),
              playm::Saturate(static_cast<long long>(m_rcCurrent.top) - loc.top));
    return out;
}

int CZVDPlayMPolyHotSpot::Draw(DWORD /*objectTime*/, DWORD /*frameFlags*/)
{
    const CZVDPolyHotspot* data = GetPolyData();
    if (!data || data->VertexList.GetSize() < 3) return -1;
    if (m_bVisible) DrawPicture(m_rcCurrent);
    return ZVD_DRAW_VISIBLE;
}
