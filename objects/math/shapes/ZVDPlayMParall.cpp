/*
 * Draws a four-sided figure whose corners are kept relative to the Location's top-left. Init must
 * run before Draw, since it works the corners out once; Draw then only adds the current
 * rectangle's top-left, while the style is read from the data each time.
 */
#include "objects/math/shapes/ZVDPlayMParall.h"

#include "objects/math/shapes/ZVDParall.h"
#include "player/ZVDPlayMObjectInternal.h"

CZVDPlayMParall::CZVDPlayMParall() : m_ptVertex{} {}

CZVDPlayMParall::~CZVDPlayMParall() = default;

CZVDParall* CZVDPlayMParall::GetParallData() const { return dynamic_cast<CZVDParall*>(m_pData); }

BOOL CZVDPlayMParall::ExecuteOwnMethod(const CString& name, void** args)
{
    CZVDParall* data = GetParallData();
    return data ? ExecuteSharedAction(name, args, FillActionKeys(*data)) : 0;
}

BOOL CZVDPlayMParall::Init(CZVOCXPlayerCtrl* control)
{
    if (!CZVDPlayMObject::Init(control)) return 0;
    if (const CZVDParall* data = GetParallData()) {
        const POINT lt = HoldPoint(POINT{data->Location.left, data->Location.top});
        const POINT c = HoldPoint(data->CenterPt), a = HoldPoint(data->TopRight), b = HoldPoint(data->BottomRight);
        m_ptVertex[0] = POINT{a.x - lt.x, a.y - lt.y};
        m_ptVertex[1] = POINT{b.x - lt.x, b.y - lt.y};
        // The last two corners mirror the first two through the centre, so the order runs round
        // the outline. With centre (100, 100), first corner (150, 60) and top-left (40, 50), this
        // one is (10, 90).
        m_ptVertex[2] = POINT{2 * c.x - a.x - lt.x, 2 * c.y - a.y - lt.y};
        m_ptVertex[3] = POINT{2 * c.x - b.x - lt.x, 2 * c.y - b.y - lt.y};
    }
    m_nEffectState = ZVD_EFFECT_WAITING;
    return 1;
}

int CZVDPlayMParall::Draw(DWORD /*objectTime*/, DWORD /*frameFlags*/)
{
    if (!m_bVisible) return 0;
    const CZVDParall* data = GetParallData();
    std::unique_ptr<Gdiplus::Graphics> g = BeginGraphics();
    if (!data || !g) return ZVD_DRAW_VISIBLE;
    PaintClosedPolygon(*g, m_ptVertex, 4, POINT{m_rcCurrent.left, m_rcCurrent.top}, FigureStyle(*data));
    return ZVD_DRAW_VISIBLE;
}
