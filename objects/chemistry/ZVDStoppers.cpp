/*
 * Turns the few sizes of the two stoppers into outlines. Layout places the corner points in P and
 * returns the drawing's far corner, margin included; PaintWith then joins those points, so it
 * relies on Layout having run for the same sizes. ExchangeKeys passes the fields these steps read
 * to the key object.
 */
#include "objects/chemistry/ZVDStoppers.h"

#include "objects/chemistry/ZVDChemPainter.h"

// ---------------------------------------------------------------------------------------
// Glass stopper.

CZVDPlayMObject* CZVDGlassPlug::CreatePlayModel() { return NewPlayModel<CZVDPlayMGlassPlug>(); }

void CZVDGlassPlug::ExchangeKeys(CZVDChemKeys& keys)
{
    keys.Color("LineColor", LineColor).Int("LineWidth", LineWidth).Int("PlugWidth", PlugWidth);
}

POINT CZVDPlayMGlassPlug::Layout(const CZVDGlassPlug& d, double L, double T)
{
    // Whole sevenths of the width, each product divided with truncation.
    const long long W = d.PlugWidth;
    const auto sevenths = [W](long long a) { return static_cast<double>(Div(a * W, 7)); };
    const double m = d.LineWidth + 2.0, x0 = L + m, y0 = T + m;
    // With PlugWidth 70 the knob starts 30 right of x0 and the handle 15, so both are centred on
    // 35; the flange spans y0 + 40 to y0 + 60 and the stem ends at y0 + 90. Later points build on
    // earlier ones, so the order matters.
    P[0] = Pt(x0 + sevenths(3), y0);
    P[1] = Pt(P[0].x - static_cast<double>(Div(3 * W, 14)), y0 + sevenths(1));
    P[2] = Pt(x0, P[1].y + sevenths(4));
    P[3] = Pt(x0 + static_cast<double>(W), P[2].y);
    P[4] = Pt(x0 + sevenths(1), P[2].y + sevenths(1));
    P[5] = Pt(x0 + sevenths(6), P[4].y);
    P[6] = Pt(P[4].x, P[2].y - sevenths(1));
    P[7] = POINT{P[5].x, P[6].y};
    P[8] = Pt(P[4].x + sevenths(1), P[4].y + sevenths(3));
    P[9] = Pt(P[5].x - sevenths(1), P[8].y);
    return Pt(x0 + static_cast<double>(W) + m, P[8].y + m);
}

void CZVDPlayMGlassPlug::PaintWith(CZVDChemPainter& painter, const CZVDGlassPlug& d)
{
    const LONG knob = Tr(d.PlugWidth * 0.14285714285714285), handle = Tr(d.PlugWidth * 0.5714285714285714);
    CZVDChemPath path;
    // The handle's arc runs clockwise from lower left over the top to lower right, where the line
    // to P7 joins it to the flange. The last figure adds the line across the flange at its widest.
    path.Arc(P[0].x, P[0].y, knob, knob, 0, 360)
        .Figure()
        .Arc(P[1].x, P[1].y, handle, handle, 150, 240)
        .Lines({P[7], P[3], P[5], P[4], P[2], P[6], P[7]})
        .Close()
        .Lines({P[4], P[8], P[9], P[5]})
        .Figure()
        .Lines({P[2], P[3]});
    painter.Stroke(path);
}

// ---------------------------------------------------------------------------------------
// Stopper.

CZVDPlayMObject* CZVDPlug::CreatePlayModel() { return NewPlayModel<CZVDPlayMPlug>(); }

void CZVDPlug::ExchangeKeys(CZVDChemKeys& keys)
{
    keys.Color("LineColor", LineColor)
        .Int("LineWidth", LineWidth)
        .Int("PlugWidth", PlugWidth)
        .Int("PlugHeight", PlugHeight);
}

POINT CZVDPlayMPlug::Layout(const CZVDPlug& d, double L, double T)
{
    const double W = d.PlugWidth, m = d.LineWidth + 2.0;
    P[0] = Pt(L + m, T + m);
    P[1] = Pt(P[0].x + W, P[0].y);
    // A quarter of the width comes off each side, so a top of 40 gives a foot of 20.
    P[2] = Pt(0.25 * W + P[0].x, static_cast<double>(P[0].y) + d.PlugHeight);
    P[3] = Pt(P[1].x - 0.25 * W, P[2].y);
    return Pt(P[1].x + m, P[2].y + m);
}

void CZVDPlayMPlug::PaintWith(CZVDChemPainter& painter, const CZVDPlug& d)
{
    CZVDChemPath path;
    path.Lines({P[0], P[1], P[3], P[2], P[0]});
    painter.Stroke(path);
    painter.Fill(path, CZVDChemPainter::Argb(100, d.LineColor));
}
