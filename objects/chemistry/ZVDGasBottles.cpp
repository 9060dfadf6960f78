#include "objects/chemistry/ZVDGasBottles.h"

#include "objects/chemistry/ZVDChemPainter.h"

// ---------------------------------------------------------------------------------------
// Gas bottle.

CZVDPlayMObject* CZVDGasBottle::CreatePlayModel() { return NewPlayModel<CZVDPlayMGasBottle>(); }

void CZVDGasBottle::ExchangeKeys(CZVDChemKeys& keys)
{
    keys.Color("LineColor", LineColor)
        .Int("LineWidth", LineWidth)
        .Int("BottleHeight", BottleHeight)
        .Int("BottleWidth", BottleWidth);
}

POINT CZVDPlayMGasBottle::Layout(const CZVDGasBottle& d, double L, double T)
{
    const double BW = d.BottleWidth, m = d.LineWidth + 2.0, y0 = T + m;
    const LONG a0 = Tr(0.2 * BW + L + d.LineWidth + 2.0), c0 = Tr(a0 + 0.6000000000000001 * BW);
    const LONG y1 = Tr(0.025 * BW + y0), a1 = Tr(a0 - 0.2 * BW), y2 = Tr(0.2 * BW + y1);
    const LONG right = Tr(a1 + BW), bottom = Tr(static_cast<double>(y2) + d.BottleHeight);
    P[0] = Pt(a0, y0);
    P[1] = Pt(c0, y0);
    P[2] = POINT{a0, y1};
    P[3] = POINT{c0, y1};
    P[4] = POINT{a1, y2};
    P[5] = POINT{right, y2};
    P[6] = POINT{a1, bottom};
    P[7] = POINT{right, bottom};
    return Pt(right + m, bottom + m);
}

void CZVDPlayMGasBottle::PaintWith(CZVDChemPainter& painter, const CZVDGasBottle& d)
{
    const double r = 0.2 * d.BottleWidth, c = 0.4 * d.BottleWidth;
    const LONG b = Tr(c);
    CZVDChemPath path;
    path.Lines({P[2], P[0], P[1], P[3], P[2], POINT{P[2].x, P[4].y}, POINT{P[3].x, P[5].y}, P[3]})
        .Figure()
        .Arc(P[4].x, P[4].y, b, b, 180, 90)
        .Lines({Pt(P[4].x + r, P[4].y), Pt(P[5].x - r, P[5].y)})
        .Arc(Tr(P[5].x - c), P[5].y, b, b, 270, 90)
        .Lines({Pt(P[5].x, P[5].y + r), Pt(P[7].x, P[7].y - r)})
        .Arc(Tr(P[7].x - c), Tr(P[7].y - c), b, b, 0, 90)
        .Lines({Pt(P[7].x - r, P[7].y), Pt(P[6].x + r, P[6].y)})
        .Arc(P[6].x, Tr(P[6].y - c), b, b, 90, 90)
        .Lines({Pt(P[6].x, P[6].y - r), Pt(P[4].x, P[4].y + r)});
    painter.Stroke(path);
}

// ---------------------------------------------------------------------------------------
// U-tube.

CZVDPlayMObject* CZVDUShapeBottle::CreatePlayModel() { return NewPlayModel<CZVDPlayMUShapeBottle>(); }

void CZVDUShapeBottle::ExchangeKeys(CZVDChemKeys& keys)
{
    CZVDChemBottle::ExchangeKeys(keys);
    keys.Int("InsideWidth", InsideWidth);
}

POINT CZVDPlayMUShapeBottle::Layout(const CZVDUShapeBottle& d, double L, double T)
{
    const double BW = d.BottleWidth, IW = d.InsideWidth, m = d.LineWidth + 2.0;
    const double x0 = L + m, y0 = T + m, y1 = y0 + d.BottleHeight;
    const double xi = Tr((BW - IW) * 0.5 + x0);
    P[0] = Pt(xi, y0);
    P[1] = Pt(xi + IW, y0);
    P[2] = Pt(xi, y1);
    P[3] = Pt(xi + IW, y1);
    P[4] = Pt(x0, y0);
    P[5] = Pt(x0 + BW, y0);
    P[6] = Pt(x0, y1);
    P[7] = Pt(x0 + BW, y1);
    return Pt(x0 + BW + m, 0.5 * BW + d.LineWidth + y1 + 2.0);
}

void CZVDPlayMUShapeBottle::PaintWith(CZVDChemPainter& painter, const CZVDUShapeBottle& d)
{
    CZVDChemPath path;
    path.Lines({P[4], P[0], P[2]})
        .Arc(P[0].x, Tr(P[2].y - 0.5 * d.InsideWidth), d.InsideWidth, d.InsideWidth, 180, -180)
        .Lines({P[3], P[1], P[5], P[7]})
        .Arc(P[6].x, Tr(P[6].y - 0.5 * d.BottleWidth), d.BottleWidth, d.BottleWidth, 0, 180)
        .Lines({P[6], P[4]})
        .Close();
    painter.LiquidVessel(path, Tr((static_cast<double>(P[0].x) + P[1].x) * 0.5),
                         Tr(0.5 * d.BottleWidth + P[6].y - d.ReagentHeight), d);
}
