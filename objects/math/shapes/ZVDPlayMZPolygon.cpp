/*
 * Plays a regular polygon: Init computes the vertices once and Draw paints them shifted by the
 * current displacement. MakeVertices places the first and last vertex, and Fill then derives those
 * between from ones already rounded. The order of these steps is part of the result, since a
 * different chain of rotations could round a vertex to another pixel.
 */
#include "objects/math/shapes/ZVDPlayMZPolygon.h"

#include "objects/math/shapes/ZVDZPolygon.h"
#include "player/Geometry.h"
#include "player/ZVDPlayMObjectInternal.h"

namespace {

// Fills the vertices strictly between s and e from those already made, halving the span
// each time so that the rounding of every vertex follows one fixed chain.
void Fill(std::vector<POINT>& p, long long s, long long e, POINT m)
{
    const double n = static_cast<double>(p.size());
    auto turned = [&](long long from, double degrees) {
        POINT q = p[static_cast<size_t>(from)];
        RotatePoints(&q, 1, m.x, m.y, degrees);
        return q;
    };
    // Needs p[s] and p[e] already made. For 6 sides, s = 0 and e = 5: the odd span makes vertex 5
    // again at 300 degrees and vertex 4 at 240, then the middle vertex 2 at 4 / 6 x 180 = 120. The
    // recursion makes vertex 1, and the next round makes vertex 3 by turning vertex 2 by 60. A
    // span of 0 or 1 has nothing between and ends the loop.
    while (s < e && e - s != 1) {
        long long k = e - s;
        if (k % 2 != 0) {
            p[static_cast<size_t>(e)] = turned(s, static_cast<double>(k) / n * 360);
            p[static_cast<size_t>(e - 1)] = turned(s, static_cast<double>(k - 1) / n * 360);
            --e;
            --k;
        }
        const long long mid = s + k / 2;
        p[static_cast<size_t>(mid)] = turned(s, static_cast<double>(k) / n * 180);
        Fill(p, s, mid, m);
        s = mid;
    }
}

}  // namespace

CZVDPlayMZPolygon::CZVDPlayMZPolygon() = default;

CZVDPlayMZPolygon::~CZVDPlayMZPolygon() = default;

CZVDZPolygon* CZVDPlayMZPolygon::GetZPolygonData() const { return dynamic_cast<CZVDZPolygon*>(m_pData); }

BOOL CZVDPlayMZPolygon::ExecuteOwnMethod(const CString& name, void** args)
{
    CZVDZPolygon* data = GetZPolygonData();
    return data ? ExecuteSharedAction(name, args, FillActionKeys(*data)) : 0;
}

std::vector<POINT> CZVDPlayMZPolygon::MakeVertices(UINT sides, POINT first, POINT centre)
{
    // Zero sides must stop here, as p[0] and sides - 1 below need at least one vertex.
    if (sides == 0 || sides > kMaxSides) return {};
    std::vector<POINT> p(sides, POINT{0, 0});
    const POINT m = HoldPoint(centre);
    p[0] = HoldPoint(first);
    p[sides - 1] = p[0];
    // The last vertex comes straight from the first, 288 degrees for 5 sides, to give Fill its far
    // end.
    RotatePoints(&p[sides - 1], 1, m.x, m.y, static_cast<double>(sides - 1) / sides * 360);
    Fill(p, 0, sides - 1, m);
    return p;
}

BOOL CZVDPlayMZPolygon::Init(CZVOCXPlayerCtrl* control)
{
    if (!CZVDPlayMObject::Init(control)) return 0;
    // Built from the loaded Location; moves are added only in Draw, so m_vertices must stay
    // unmoved.
    if (const CZVDZPolygon* data = GetZPolygonData())
        m_vertices = MakeVertices(data->SideNum, data->FirstPt, playm::Centre(data->Location));
    m_nEffectState = ZVD_EFFECT_WAITING;
    return 1;
}

int CZVDPlayMZPolygon::Draw(DWORD /*objectTime*/, DWORD /*frameFlags*/)
{
    if (!m_bVisible) return 0;
    const CZVDZPolygon* data = GetZPolygonData();
    std::unique_ptr<Gdiplus::Graphics> g = BeginGraphics();
    if (!data || !g) return ZVD_DRAW_VISIBLE;
    PaintClosedPolygon(*g, m_vertices.data(), static_cast<int>(m_vertices.size()), GetDisplacement(), FigureStyle(*data));
    return ZVD_DRAW_VISIBLE;
}
