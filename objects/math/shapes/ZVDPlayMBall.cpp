/*
 * Draws a sphere seen slightly from above, with an optional slice cut off at the top and at the
 * bottom. GetGeometry turns the radius, the two cut depths and the ellipse scale into boxes and
 * arc angles, and Draw strokes and fills them in layers. Hidden lines are dashed, and the order of
 * the layers decides what the translucent fill tints.
 */
#include "objects/math/shapes/ZVDPlayMBall.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "objects/math/shapes/ZVDBall.h"
#include "player/ZVDPlayMObjectInternal.h"

namespace {

constexpr double kBallDegreesPerRadian = 57.295780490442965;

// The angle above or below the horizontal at which a cut meets the circle; a cut beyond
// the sphere meets it nowhere and is taken as at the pole.
float CutAngle(long long r, long long cut)
{
    // The cut lies r - cut from the centre: radius 100 and cut 50 give 0.5 and so 30 degrees,
    // while no cut gives 1 and 90, the pole. A radius of 0 would otherwise divide by zero.
    const double ratio = r > 0 ? std::min(1.0, static_cast<double>(std::llabs(r - cut)) / static_cast<double>(r)) : 1.0;
    return static_cast<float>(std::asin(ratio) * kBallDegreesPerRadian);
}

// Half the width of the circle at that cut; 0 where the cut misses the sphere.
long long CutHalfWidth(long long r, long long cut)
{
    // Pythagoras on the cut's distance from the centre: radius 100 and cut 40 give 10000 - 3600 =
    // 6400, so 80.
    const long long square = r * r - (r - cut) * (r - cut);
    return square > 0 ? static_cast<long long>(std::sqrt(static_cast<double>(square))) : 0;
}

Gdiplus::Rect Box(long long left, long long top, long long width, long long height)
{
    using H = CZVDPlayMMathObj;
    return Gdiplus::Rect(H::HoldCoord(left), H::HoldCoord(top), H::HoldCoord(width), H::HoldCoord(height));
}

}  // namespace

CZVDPlayMBall::CZVDPlayMBall() = default;

CZVDPlayMBall::~CZVDPlayMBall() = default;

CZVDBall* CZVDPlayMBall::GetBallData() const { return dynamic_cast<CZVDBall*>(m_pData); }

BOOL CZVDPlayMBall::ExecuteOwnMethod(const CString& name, void** args)
{
    CZVDBall* data = GetBallData();
    return data ? ExecuteSharedAction(name, args, FillActionKeys(*data)) : 0;
}

tagBallGeometry CZVDPlayMBall::GetGeometry() const
{
    tagBallGeometry g{};
    const CZVDBall* data = GetBallData();
    if (!data) return g;
    const POINT c = MovedPoint(data->CenterPoint, GetDisplacement());
    const long long r = HoldCoord(data->BallRadii), t = HoldCoord(data->ToTop), d = HoldCoord(data->ToDown);
    const double s = data->EllispeScale;
    g.circle = Box(c.x - r, c.y - r, 2 * r, 2 * r);

    const float at = CutAngle(r, t), ad = CutAngle(r, d);
    // The outline is a right and a left arc between the cuts, both clockwise, so the right one
    // runs down and the left one up. With both cuts above their pole's half, radius 100 and cuts
    // of 50 give 30 degrees each: right from 330, left from 150, sweep 60. A top cut past the
    // centre starts the right arc below the horizontal, and a bottom cut past it ends that arc
    // above.
    if (t > r) {
        g.rightStart = at;
        g.leftStart = 180 - ad;
        g.sweep = ad - at;
    } else if (d > r) {
        g.rightStart = 360 - at;
        g.leftStart = 180 + ad;
        g.sweep = at - ad;
    } else {
        g.rightStart = 360 - at;
        g.leftStart = 180 - ad;
        g.sweep = at + ad;
    }

    const long long wt = CutHalfWidth(r, t), wd = CutHalfWidth(r, d);
    const long long yt = c.y - (r - t), yb = c.y + (r - d);
    const long long et = HoldCoord(playm::Trunc(static_cast<double>(t > r ? t - r : t) * s));
    const long long ed = HoldCoord(playm::Trunc(static_cast<double>(d > r ? d - r : d) * s));
    g.top = Box(c.x - wt, yt - et, 2 * wt, 2 * et);
    g.bottom = Box(c.x - wd, yb - ed, 2 * wd, 2 * ed);
    const long long e = HoldCoord(playm::Trunc(static_cast<double>(r) * s));
    g.equator = Box(c.x - r, c.y - e, 2 * r, 2 * e);
    // A cut exactly at the centre has the equator's own ellipse, so the equator is left out there
    // too.
    g.equatorShown = t < r && d < r;
    return g;
}

int CZVDPlayMBall::Draw(DWORD /*objectTime*/, DWORD /*frameFlags*/)
{
    if (!m_bVisible) return 0;
    const CZVDBall* data = GetBallData();
    std::unique_ptr<Gdiplus::Graphics> gr = BeginGraphics();
    if (!data || !gr) return ZVD_DRAW_VISIBLE;
    Gdiplus::Graphics& g = *gr;
    const tagBallGeometry k = GetGeometry();
    const Gdiplus::DashStyle own = static_cast<Gdiplus::DashStyle>(data->LineMode);
    std::unique_ptr<Gdiplus::Pen> pen = MakePen(data->LineColor, data->LineWidth, data->LineMode);
    // Restores the pen's own style afterwards, because the solid strokes that follow share this
    // pen.
    auto dashed = [&](const Gdiplus::Rect& box, Gdiplus::REAL start, Gdiplus::REAL sweep) {
        pen->SetDashStyle(Gdiplus::DashStyleDash);
        g.DrawArc(pen.get(), box, start, sweep);
        pen->SetDashStyle(own);
    };

    g.DrawArc(pen.get(), k.circle, k.rightStart, k.sweep);
    g.DrawArc(pen.get(), k.circle, k.leftStart, k.sweep);
    // The rear half of the equator goes under the fill; its front half is drawn after it.
    if (k.equatorShown) dashed(k.equator, 180, 180);

    if (!data->IsTransparent) {
        Gdiplus::SolidBrush brush{Gdiplus::Color(FillArgb(data->TransValue, data->FillColor2))};
        const struct {
            bool cut;
            const Gdiplus::Rect& box;
        } faces[] = {{data->ToTop > 0, k.top}, {data->ToDown > 0, k.bottom}};
        for (const auto& f : faces) {
            if (!f.cut) continue;
            Gdiplus::GraphicsPath face;
            face.AddArc(f.box, 0, 360);
            g.FillPath(&brush, &face);
        }
        brush.SetColor(Gdiplus::Color(FillArgb(data->TransValue, data->FillColor)));
        // After the top ellipse the outline goes down the right arc, along the front half of the
        // bottom ellipse and up the left arc. GDI+ joins consecutive pieces with straight lines,
        // so their order and directions must stay.
        Gdiplus::GraphicsPath body(Gdiplus::FillModeAlternate);
        body.StartFigure();
        body.AddArc(k.top, 180, 360);
        body.AddArc(k.circle, k.rightStart, k.sweep);
        body.AddArc(k.bottom, 0, 180);
        body.AddArc(k.circle, k.leftStart, k.sweep);
        body.CloseFigure();
        g.FillPath(&brush, &body);
    }

    if (k.equatorShown) g.DrawArc(pen.get(), k.equator, 0, 180);
    if (data->ToTop > 0) g.DrawArc(pen.get(), k.top, 0, 360);
    // The bottom face is seen from above, so only its front edge is solid.
    if (data->ToDown > 0) {
        g.DrawArc(pen.get(), k.bottom, 0, 180);
        dashed(k.bottom, 180, 180);
    }
    return ZVD_DRAW_VISIBLE;
}
