#include "objects/chemistry/ZVDGlassTubes.h"

#include <algorithm>
#include <cmath>

#include "objects/chemistry/ZVDChemPainter.h"

namespace {

// Radians per degree, as the free pipe converts its angle.
constexpr double kTubeRadiansPerDegree = 0.0174532925;

}  // namespace

// ---------------------------------------------------------------------------------------
// Glass tube.

CZVDPlayMObject* CZVDGlassCanal::CreatePlayModel() { return NewPlayModel<CZVDPlayMGlassCanal>(); }

void CZVDGlassCanal::ExchangeKeys(CZVDChemKeys& keys)
{
    keys.Color("LineColor", LineColor)
        .Int("LineWidth", LineWidth)
        .Int("CanalHeight", CanalHeight)
        .Int("CanalWidth", CanalWidth);
}

POINT CZVDPlayMGlassCanal::Layout(const CZVDGlassCanal& d, double L, double T)
{
    const double H = d.CanalHeight, m = d.LineWidth + 2.0;
    P[0] = Pt(L + m, T + m);
    P[1] = Pt(0.1 * H + P[0].x, P[0].y + 0.1 * H);
    P[2] = Pt(P[0].x, P[0].y + 1.02 * H);
    P[3] = Pt(P[1].x, P[2].y - 0.1 * H);
    P[4] = Pt(static_cast<double>(P[1].x) + d.CanalWidth, P[1].y);
    P[5] = Pt(0.1 * H + P[4].x, P[0].y);
    P[6] = POINT{P[4].x, P[3].y};
    P[7] = POINT{P[5].x, P[2].y};
    return Pt(P[5].x + m, P[2].y + m);
}

void CZVDPlayMGlassCanal::PaintWith(CZVDChemPainter& painter, const CZVDGlassCanal& /*d*/)
{
    CZVDChemPath path;
    path.Lines({P[1], P[4], P[6], P[3], P[2], P[0], P[1], P[3]}).Figure().Lines({P[4], P[5], P[7], P[6]});
    painter.Stroke(path);
}

// ---------------------------------------------------------------------------------------
// Delivery pipe.

CZVDPlayMObject* CZVDGlassPipe::CreatePlayModel() { return NewPlayModel<CZVDPlayMGlassPipe>(); }

void CZVDGlassPipe::ExchangeKeys(CZVDChemKeys& keys)
{
    keys.Color("LineColor", LineColor)
        .Int("LineWidth", LineWidth)
        .Int("DownHeight", DownHeight)
        .Int("RightHeight", RightHeight)
        .Int("PipeWidth", PipeWidth);
}

POINT CZVDPlayMGlassPipe::Layout(const CZVDGlassPipe& d, double L, double T)
{
    const double p = d.PipeWidth, m = d.LineWidth + 2.0;
    const double x0 = L + m, y0 = T + m;
    P[0] = Pt(x0 + p + d.RightHeight, y0);
    P[1] = Pt(P[0].x, y0 + p);
    P[2] = Pt(x0, y0 + p + d.DownHeight);
    P[3] = Pt(x0 + p, P[2].y);
    P[4] = Pt(x0, y0);
    P[5] = Pt(x0 + p, y0 + p);
    return Pt(P[0].x + m, P[2].y + m);
}

void CZVDPlayMGlassPipe::PaintWith(CZVDChemPainter& painter, const CZVDGlassPipe& d)
{
    const LONG p = d.PipeWidth, half = Tr(0.5 * d.PipeWidth);
    CZVDChemPath path;
    path.Arc(P[4].x, P[4].y, p, p, 180, 90)
        .Lines({Pt(half + P[4].x, P[4].y), P[0], P[1], Pt(half + P[5].x, P[5].y)})
        .Arc(P[5].x, P[5].y, p, p, 270, -90)
        .Lines({Pt(P[5].x, half + P[5].y), P[3], P[2], Pt(P[4].x, half + P[4].y)});
    painter.Stroke(path);
}

// ---------------------------------------------------------------------------------------
// Free delivery pipe.

CZVDPlayMObject* CZVDRandGlassPipe::CreatePlayModel() { return NewPlayModel<CZVDPlayMRandGlassPipe>(); }

void CZVDRandGlassPipe::ExchangeKeys(CZVDChemKeys& keys)
{
    CZVDGlassPipe::ExchangeKeys(keys);
    keys.Double("Angle", Angle);
}

POINT CZVDPlayMRandGlassPipe::Layout(const CZVDRandGlassPipe& d, double L, double T)
{
    const double p = d.PipeWidth, D = d.DownHeight, m = d.LineWidth + 2.0;
    const double x0 = L + m, y0 = T + m;
    const double s = std::sin(d.Angle * kTubeRadiansPerDegree), c = std::cos(d.Angle * kTubeRadiansPerDegree);
    // An angle of 90 or more leaves room on the left for a leg pointing down-left.
    const double back = (d.Angle - 90) * kTubeRadiansPerDegree;
    const LONG xb = d.Angle < 90 ? Tr(x0 + p) : Tr(std::sin(back) * D + std::cos(back) * p + x0);
    const double yb = y0 + p;
    P[0] = Pt(xb, y0);
    P[1] = Pt(static_cast<double>(xb) + d.RightHeight, y0);
    P[2] = Pt(xb, yb);
    P[3] = Pt(P[1].x, yb);
    P[4] = Pt(xb - s * p, c * p + yb);
    P[6] = Pt(xb + c * D, yb + s * D);
    P[5] = Pt(P[6].x - s * p, c * p + P[6].y);
    P[7] = Pt(xb - p, y0);
    return Pt(std::max(P[1].x, P[6].x) + m, std::max(P[5].y, P[6].y) + m);
}

void CZVDPlayMRandGlassPipe::PaintWith(CZVDChemPainter& painter, const CZVDRandGlassPipe& d)
{
    const LONG box = Tr(2.0 * d.PipeWidth);
    CZVDChemPath path;
    path.Arc(P[7].x, P[7].y, box, box, 270, static_cast<float>(d.Angle - 180))
        .Lines({P[4], P[5], P[6], P[2], P[3], P[1], P[0]});
    painter.Stroke(path);
}

// ---------------------------------------------------------------------------------------
// Drain tube.

CZVDPlayMObject* CZVDStreamCanal::CreatePlayModel() { return NewPlayModel<CZVDPlayMStreamCanal>(); }

void CZVDStreamCanal::ExchangeKeys(CZVDChemKeys& keys)
{
    keys.Color("LineColor", LineColor).Int("LineWidth", LineWidth).Int("CanalWidth", CanalWidth);
}

POINT CZVDPlayMStreamCanal::Layout(const CZVDStreamCanal& d, double L, double T)
{
    const double C = d.CanalWidth, e = 0.125 * C, m = d.LineWidth + 2.0;
    const double yc = T + d.LineWidth + C + 2;
    P[0] = Pt(L + m, yc);
    P[1] = Pt(P[0].x + C, T);
    P[2] = Pt(e + P[0].x, yc + e);
    P[3] = Pt(e + P[1].x, e + T);
    P[4] = Pt(e + P[2].x, yc);
    P[5] = Pt(P[1].x, e + P[3].y);
    P[6] = Pt(2 * C + P[4].x, yc + 2 * C);
    P[7] = Pt(2 * C + P[1].x, 2 * C + P[5].y);
    P[8] = Pt(P[6].x + C, P[6].y + C);
    P[9] = Pt(P[7].x + C, P[7].y + C);
    P[10] = Pt(P[8].x - 0.5 * C, P[8].y + C);
    return Pt(P[9].x + m, P[10].y + m);
}

void CZVDPlayMStreamCanal::PaintWith(CZVDChemPainter& painter, const CZVDStreamCanal& /*d*/)
{
    const auto at = [this](int i) { return Gdiplus::Point(P[i].x, P[i].y); };
    CZVDChemPath path;
    path.Lines({P[0], P[1], P[3], P[2], P[0]}).Figure().Lines({P[5], P[7]});
    path.AddBezier(at(7), at(7), at(9), at(10));
    path.Figure().Lines({P[4], P[6]});
    path.AddBezier(at(6), at(6), at(8), at(10));
    painter.Stroke(path);
}

// ---------------------------------------------------------------------------------------
// Glass rod.

CZVDPlayMObject* CZVDGlassStick::CreatePlayModel() { return NewPlayModel<CZVDPlayMGlassStick>(); }

void CZVDGlassStick::ExchangeKeys(CZVDChemKeys& keys)
{
    keys.Color("LineColor", LineColor)
        .Int("LineWidth", LineWidth)
        .Int("StickHeight", StickHeight)
        .Int("StickWidth", StickWidth);
}

POINT CZVDPlayMGlassStick::Layout(const CZVDGlassStick& d, double L, double T)
{
    const double m = d.LineWidth + 2.0;
    P[0] = Pt(L + m, T + m);
    P[1] = Pt(static_cast<double>(P[0].x) + d.StickWidth, P[0].y);
    P[2] = Pt(P[0].x, static_cast<double>(P[0].y) + d.StickHeight);
    P[3] = POINT{P[1].x, P[2].y};
    return Pt(P[1].x + m, P[2].y + m);
}

void CZVDPlayMGlassStick::PaintWith(CZVDChemPainter& painter, const CZVDGlassStick& d)
{
    CZVDChemPath sides, right;
    sides.Lines({P[1], P[0], P[2], P[3]});
    right.Lines({P[3], P[1]});
    painter.Stroke(sides);
    painter.Pen().SetWidth(static_cast<Gdiplus::REAL>(2.0 * d.LineWidth));
    painter.Stroke(right);
}
