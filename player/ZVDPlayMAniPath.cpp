#include "player/ZVDPlayMAniPath.h"

#include <cmath>
#include <vector>

#include "platform/gdiplus/path.h"
#include "player/ZVDAniPath.h"
#include "player/ZVDPlayMObjectInternal.h"

namespace {

// Points of one pass at most: about 17 hours of 30 ms frames. A pass time from a damaged
// file cannot make the follower allocate without bound.
constexpr INT_PTR kMaxPathPoints = 1 << 21;

// 1/30 in single precision: frames per millisecond.
constexpr float kFramesPerMs = 0.033333335f;

// Where a path point lands for the follower, truncated towards zero.
POINT Placed(double x, double y, bool own, POINT v0, POINT origin)
{
    const long long px = playm::Trunc(x), py = playm::Trunc(y);
    if (own) return POINT{static_cast<LONG>(px), static_cast<LONG>(py)};
    return POINT{playm::Saturate(px - v0.x + origin.x), playm::Saturate(py - v0.y + origin.y)};
}

// One point per frame along the straight segments, the same number of frames for every
// segment whatever its length.
BOOL PolylinePoints(const CArray<POINT, POINT&>& v, UINT passTime, bool own, POINT origin,
                    CArray<POINT, POINT&>& out)
{
    const INT_PTR n = v.GetSize();
    if (n < 2) return 0;
    const POINT v0 = v[0];
    POINT first = Placed(v0.x, v0.y, own, v0, origin);
    out.Add(first);

    const float q = static_cast<float>(passTime / static_cast<UINT>(n - 1)) * kFramesPerMs;
    INT_PTR k = static_cast<INT_PTR>(q);
    if (k > (kMaxPathPoints - 1) / (n - 1)) k = (kMaxPathPoints - 1) / (n - 1);
    const float u = 1.0f / q;

    long long ax = v0.x, ay = v0.y;
    for (INT_PTR i = 1; i < n; ++i) {
        long long bx = v[i].x, by = v[i].y;
        if (ax == bx) bx += 1;  // a vertical segment would divide by zero below
        const double fax = static_cast<float>(ax), fay = static_cast<float>(ay);
        const double fbx = static_cast<float>(bx), fby = static_cast<float>(by);
        for (INT_PTR j = 1; j <= k; ++j) {
            const double x = fax + static_cast<double>(j) * static_cast<double>(u) * (fbx - fax);
            const double y = fay * (x - fbx) / (fax - fbx) + fby * (x - fax) / (fbx - fax);
            POINT p = Placed(x, y, own, v0, origin);
            out.Add(p);
        }
        ax = bx;
        ay = by;
    }
    return 1;
}

// Flattens the Bezier chain and walks it, one point every pass length / frames.
BOOL CurvePoints(const CArray<POINT, POINT&>& v, const CArray<POINT, POINT&>& c, UINT passTime, bool own,
                 POINT origin, CArray<POINT, POINT&>& out)
{
    const INT_PTR n = v.GetSize();
    if (n < 2) return 0;

    // 1. V0, C0, C1, V1, C2, C3, V2, ...
    std::vector<Gdiplus::Point> control;
    control.reserve(static_cast<size_t>(3 * n - 2));
    control.emplace_back(v[0].x, v[0].y);
    for (INT_PTR i = 1; i < n; ++i) {
        control.emplace_back(c[2 * i - 2].x, c[2 * i - 2].y);
        control.emplace_back(c[2 * i - 1].x, c[2 * i - 1].y);
        control.emplace_back(v[i].x, v[i].y);
    }

    // 2.
    Gdiplus::GraphicsPath path;
    path.AddBeziers(control.data(), static_cast<INT>(control.size()));
    path.Flatten(nullptr, 0.25f);
    const INT m = path.GetPointCount();
    std::vector<Gdiplus::PointF> q(m > 0 ? static_cast<size_t>(m) : 0);
    if (m > 0) path.GetPathPoints(q.data(), m);
    if (q.empty()) q.emplace_back(static_cast<Gdiplus::REAL>(v[0].x), static_cast<Gdiplus::REAL>(v[0].y));

    // 3.
    double total = 0.0;
    for (size_t i = 1; i < q.size(); ++i) total += std::hypot(q[i].X - q[i - 1].X, q[i].Y - q[i - 1].Y);
    const UINT frames = passTime / 30;
    const float spacing = static_cast<float>(total / frames);

    // 4. A pass shorter than a frame, or a path of no length, gives no points between the
    // ends (a spacing of infinity or 0 would never or always place one).
    const POINT v0 = v[0];
    auto add = [&](float x, float y) {
        POINT p = Placed(x, y, own, v0, origin);
        out.Add(p);
    };
    add(q[0].X, q[0].Y);
    if (frames > 0 && spacing > 0.0f && std::isfinite(spacing)) {
        float need = spacing;  // length still to walk before the next point
        for (size_t i = 1; i < q.size() && out.GetSize() < kMaxPathPoints; ++i) {
            const float dx = q[i].X - q[i - 1].X, dy = q[i].Y - q[i - 1].Y;
            const float segment = static_cast<float>(std::hypot(dx, dy));
            float at = 0.0f;
            while (segment - at >= need && out.GetSize() < kMaxPathPoints) {
                at += need;
                need = spacing;
                if (at >= segment)
                    add(q[i].X, q[i].Y);
                else
                    add(q[i - 1].X + dx * (at / segment), q[i - 1].Y + dy * (at / segment));
            }
            need -= segment - at;
        }
    }
    add(q.back().X, q.back().Y);
    return 1;
}

}  // namespace

CZVDPlayMAniPath::~CZVDPlayMAniPath() = default;

CZVDAniPath* CZVDPlayMAniPath::GetPathData() const { return dynamic_cast<CZVDAniPath*>(m_pData); }

BOOL CZVDPlayMAniPath::GetPathPoints(const CZVDPlayMObject* follower, CArray<POINT, POINT&>& points)
{
    CZVDAniPath* data = GetPathData();
    if (!data || !follower) return 0;
    const INT_PTR n = data->VertexList.GetSize();
    // A curve needs two control points per segment; a path with fewer is followed along
    // its straight lines rather than read past its list.
    const bool curves = follower->m_nAniPathMode != 0 && data->ControlPoints.GetSize() > 0;
    if (curves && data->ControlPoints.GetSize() >= 2 * (n - 1))
        return CurvePoints(data->VertexList, data->ControlPoints, follower->m_nAniPathTime,
                           follower->m_nStartPathAt != 0, follower->m_ptInitial, points);
    return PolylinePoints(data->VertexList, follower->m_nAniPathTime, follower->m_nStartPathAt == 1,
                          follower->m_ptInitial, points);
}
