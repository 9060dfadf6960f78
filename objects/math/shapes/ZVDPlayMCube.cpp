/*
 * Projects a box, pyramid or frustum from four base corners, a centre and a height, and paints its
 * edges and then its faces. Init decides from the loaded position which corner, if any, is hidden
 * at the back, and that choice stays while the object moves. Draw then refreshes the centre and
 * corners, which TopPoint and ApexBeyond read, so they must be up to date before either is called.
 * The height order of the corners drives both the dashing and the choice of faces.
 */
#include "objects/math/shapes/ZVDPlayMCube.h"

#include <initializer_list>
#include <vector>

#include "objects/math/shapes/ZVDCube.h"
#include "player/ZVDPlayMObjectInternal.h"

namespace {

long long Truncated(double v) { return CZVDPlayMMathObj::HoldCoord(playm::Trunc(v)); }

}  // namespace

CZVDPlayMCube::CZVDPlayMCube() : m_nCx(0), m_nCy(0), m_ptCorner{}, m_bVisible4{1, 1, 1, 1} {}

CZVDPlayMCube::~CZVDPlayMCube() = default;

CZVDCube* CZVDPlayMCube::GetCubeData() const { return dynamic_cast<CZVDCube*>(m_pData); }

BOOL CZVDPlayMCube::ExecuteOwnMethod(const CString& name, void** args)
{
    CZVDCube* data = GetCubeData();
    return data ? ExecuteSharedAction(name, args, FillActionKeys(*data)) : 0;
}

void CZVDPlayMCube::HeightOrder(const POINT corners[4], int order[4])
{
    // A corner's place is the number of corners above it, and the tie rule keeps places distinct,
    // so each slot is filled once. Heights 50, 20, 80, 20 give the order 3, 1, 0, 2.
    for (int i = 0; i < 4; ++i) {
        int place = 0;
        for (int j = 0; j < 4; ++j)
            if (corners[j].y < corners[i].y || (corners[j].y == corners[i].y && j > i)) ++place;
        order[place] = i;
    }
}

POINT CZVDPlayMCube::TopPoint(int i) const
{
    const CZVDCube* data = GetCubeData();
    const double h = data ? data->CubeHeigth : 0;
    const POINT p = m_ptCorner[i];
    switch (data ? data->CubeMode : 0u) {
    case ZVD_CUBE_MODE_PYRAMID:
        return POINT{m_nCx, static_cast<LONG>(Truncated(m_nCy - h))};
    case ZVD_CUBE_MODE_FRUSTUM:
        // The top is the base shrunk by half towards the centre, then raised. With centre (100,
        // 200), height 50 and corner (60, 220) the result is (80, 160).
        return POINT{static_cast<LONG>(Truncated(m_nCx + (static_cast<double>(p.x) - m_nCx) * 0.5)),
                     static_cast<LONG>(Truncated(m_nCy - (static_cast<double>(m_nCy) - p.y) * 0.5 - h))};
    default:
        return POINT{p.x, static_cast<LONG>(Truncated(p.y - h))};
    }
}

bool CZVDPlayMCube::ApexBeyond(int a, int b) const
{
    const CZVDCube* data = GetCubeData();
    const POINT pa = m_ptCorner[a], pb = m_ptCorner[b];
    if (!data || pa.x == pb.x) return false;
    const double top = static_cast<double>(Truncated(m_nCy - data->CubeHeigth));
    // The left side is how far the line at the centre's x lies above b, the right side how far the
    // apex does. True therefore means the apex appears lower on the screen than the line. For
    // corners (60, 100) and (140, 120) and centre x 100 the line is at 110, so an apex at 115
    // gives true and one at 90 false.
    return static_cast<double>(static_cast<long long>(pb.y - pa.y) * (m_nCx - pb.x)) / (pa.x - pb.x) > pb.y - top;
}

BOOL CZVDPlayMCube::Init(CZVOCXPlayerCtrl* control)
{
    if (!CZVDPlayMObject::Init(control)) return 0;
    if (const CZVDCube* data = GetCubeData()) {
        const POINT c = HoldPoint(data->CengterPoint);
        m_nCx = c.x;
        m_nCy = c.y;
        data->GetBaseCorners(m_ptCorner);
        int u[4];
        HeightOrder(m_ptCorner, u);
        for (BOOL& v : m_bVisible4) v = 1;
        if (data->CubeMode == ZVD_CUBE_MODE_CUBOID) {
            m_bVisible4[u[0]] = 0;
        } else if (data->CubeMode == ZVD_CUBE_MODE_PYRAMID || data->CubeMode == ZVD_CUBE_MODE_FRUSTUM) {
            // A frustum's top is half the size of its base, so its side edges, carried on, meet at
            // twice its height. That point serves as the apex in the test below.
            const double h = data->CubeMode == ZVD_CUBE_MODE_PYRAMID ? data->CubeHeigth : 2 * data->CubeHeigth;
            const long long apex = Truncated(m_nCy - h);
            const POINT top = m_ptCorner[u[0]];
            // U1 lies below the line from the apex to that corner.
            auto below = [&](int i) {
                const POINT p = m_ptCorner[i];
                // A vertical line has no single height at the top corner's x, and the division
                // would be by zero.
                if (m_nCx == p.x) return false;
                return static_cast<double>(static_cast<long long>(top.x - p.x) * (p.y - apex)) / (m_nCx - p.x) >
                       p.y - top.y;
            };
            const int f = u[1];
            const int g = m_ptCorner[u[1]].y == m_ptCorner[u[0]].y ? (u[2] + 3) % 4 : u[2];
            if (below(f) && below(g)) m_bVisible4[u[0]] = 0;
        }
    }
    m_nEffectState = ZVD_EFFECT_WAITING;
    return 1;
}

int CZVDPlayMCube::Draw(DWORD /*objectTime*/, DWORD /*frameFlags*/)
{
    if (!m_bVisible) return 0;
    CZVDCube* data = GetCubeData();
    std::unique_ptr<Gdiplus::Graphics> gr = BeginGraphics();
    if (!data || !gr) return ZVD_DRAW_VISIBLE;
    Gdiplus::Graphics& g = *gr;

    // Centre and corners moved with the object; the visible flags stay.
    const POINT d = GetDisplacement();
    const POINT c = MovedPoint(data->CengterPoint, d);
    m_nCx = c.x;
    m_nCy = c.y;
    POINT loaded[4];
    data->GetBaseCorners(loaded);
    // Starting from the loaded corners each time keeps the displacement from adding up over
    // frames.
    for (int i = 0; i < 4; ++i) m_ptCorner[i] = MovedPoint(loaded[i], d);
    RotateAbout(g, GetDrawRect(), data->Rotate);

    int u[4];
    HeightOrder(m_ptCorner, u);
    POINT top[4];
    for (int i = 0; i < 4; ++i) top[i] = TopPoint(i);
    auto at = [](POINT p) { return Gdiplus::Point(p.x, p.y); };

    std::unique_ptr<Gdiplus::Pen> pen = MakePen(data->LineColor, data->LineWidth, data->LineMode);
    auto edge = [&](POINT a, POINT b, bool dashed) {
        if (dashed) pen->SetDashStyle(Gdiplus::DashStyleDash);
        g.DrawLine(pen.get(), at(a), at(b));
        pen->SetDashStyle(static_cast<Gdiplus::DashStyle>(data->LineMode));
    };
    auto baseDashed = [&](int a, int b) {
        // A base edge is dashed when either end is hidden. The edge between the two highest
        // corners is also dashed, unless the apex appears lower than its line, which brings that
        // back edge into view.
        if (!m_bVisible4[a] || !m_bVisible4[b]) return true;
        const bool joinsTop = (a == u[0] && b == u[1]) || (a == u[1] && b == u[0]);
        return joinsTop && !ApexBeyond(u[0], u[1]);
    };
    // For a pyramid all four top points are the apex, so these top edges have no length and only
    // the sloping ones show.
    edge(top[0], top[1], false);
    edge(top[0], top[3], false);
    edge(top[0], m_ptCorner[0], !m_bVisible4[0]);
    edge(top[2], top[1], false);
    edge(top[2], top[3], false);
    edge(top[2], m_ptCorner[2], !m_bVisible4[2]);
    edge(m_ptCorner[1], m_ptCorner[0], baseDashed(1, 0));
    edge(m_ptCorner[1], m_ptCorner[2], baseDashed(1, 2));
    edge(m_ptCorner[1], top[1], !m_bVisible4[1]);
    edge(m_ptCorner[3], m_ptCorner[0], baseDashed(3, 0));
    edge(m_ptCorner[3], m_ptCorner[2], baseDashed(3, 2));
    edge(m_ptCorner[3], top[3], !m_bVisible4[3]);

    if (data->IsTransparent) return ZVD_DRAW_VISIBLE;
    Gdiplus::SolidBrush brush{Gdiplus::Color(FillArgb(data->TransValue, data->FillColor))};
    auto fill = [&](std::initializer_list<POINT> points) {
        std::vector<Gdiplus::Point> p;
        for (POINT q : points) p.push_back(at(q));
        g.FillPolygon(&brush, p.data(), static_cast<INT>(p.size()), Gdiplus::FillModeAlternate);
    };
    const POINT* base = m_ptCorner;
    const bool pyramid = data->CubeMode == ZVD_CUBE_MODE_PYRAMID;
    auto face = [&](int a, int b) {
        if (pyramid)
            fill({top[0], base[a], base[b]});
        else
            fill({base[a], base[b], top[b], top[a]});
    };
    int hidden = -1;
    for (int i = 0; i < 4; ++i)
        if (!m_bVisible4[i] && hidden < 0) hidden = i;
    const bool flatFront = base[u[3]].y == base[u[2]].y;
    int cc = (u[3] + 3) % 4, cc2 = (u[2] + 1) % 4;
    // With a level front edge, cc and cc2 are the far neighbours of its ends: for ends 1 and 2
    // they are 0 and 3. The pair 0 and 3 wraps round, where the steps above would land on the pair
    // itself, so it is set by hand.
    if (u[3] == 0 && u[2] == 3) {
        cc = 1;
        cc2 = 2;
    }
    if (data->CubeMode == ZVD_CUBE_MODE_CUBOID || (data->CubeMode == ZVD_CUBE_MODE_FRUSTUM && hidden >= 0)) {
        if (hidden < 0) return ZVD_DRAW_VISIBLE;
        fill({top[0], top[1], top[2], top[3]});
        // These are the two side faces that do not touch the hidden corner; with corner 0 hidden
        // they are 1-2 and 2-3.
        face((hidden + 1) % 4, (hidden + 2) % 4);
        face((hidden + 2) % 4, (hidden + 3) % 4);
    } else if (data->CubeMode == ZVD_CUBE_MODE_FRUSTUM) {
        fill({top[0], top[1], top[2], top[3]});
        face(u[3], u[2]);
        face(u[3], flatFront ? cc : u[1]);
        face(u[2], flatFront ? cc2 : u[0]);
        // The back face shows only when the top's back edge lies lower on the screen than the
        // base's, on average. Top heights 130 and 134 against base heights 120 and 124 compare as
        // 132 > 122, so it is filled.
        if ((static_cast<long long>(top[u[0]].y) + top[u[1]].y) / 2 > (static_cast<long long>(base[u[0]].y) + base[u[1]].y) / 2)
            face(u[1], u[0]);
    } else if (pyramid) {
        face(u[3], u[2]);
        if (flatFront) {
            face(u[3], cc);
            face(u[2], cc2);
        } else {
            face(u[3], u[1]);
            if (m_bVisible4[u[0]]) face(u[0], u[2]);
        }
        if (ApexBeyond(u[0], u[1])) face(u[0], u[1]);
    }
    return ZVD_DRAW_VISIBLE;
}
