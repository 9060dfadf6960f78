/*
 * Lays out and paints two solids whose proportions are multiples of one thickness key. Layout
 * turns the keys into whole-pixel points and returns the right and bottom edges with a margin for
 * the pen; PaintWith then joins those points. The tripod's painting also reads its width key
 * again, so the points must come from a layout made with the same keys.
 */
#include "objects/chemistry/ZVDClampTripod.h"

#include "objects/chemistry/ZVDChemPainter.h"

// ---------------------------------------------------------------------------------------
// Test-tube clamp.

CZVDPlayMObject* CZVDClamp::CreatePlayModel() { return NewPlayModel<CZVDPlayMClamp>(); }

void CZVDClamp::ExchangeKeys(CZVDChemKeys& keys)
{
    // The calls run in save order, so moving one moves its element in the stored object.
    keys.Color("LineColor", LineColor)
        .Color("ClampColor", ClampColor)
        .Int("LineWidth", LineWidth)
        .Int("ClampTrans", ClampTrans)
        .Int("ClampHeight", ClampHeight)
        .Int("ClampWidth", ClampWidth);
}

// With L = T = 0, H = 20, ClampWidth = 100 and LineWidth = 2, the margin is 4, P0 is (4, 8), P2 is
// (164, 24), P5 is (268, 24) and the result is (272, 32).
POINT CZVDPlayMClamp::Layout(const CZVDClamp& d, double L, double T)
{
    const double H = d.ClampHeight, m = d.LineWidth + 2.0;
    const double x0 = L + m;
    P[0] = Pt(x0, static_cast<double>(Tr(T + 0.2 * H)) + m);
    // Read back from the stored point, so the later heights build on the truncated value.
    const double y0 = P[0].y, y1 = y0 + H;
    const LONG x3 = Tr(x0 + 0.2 * H), y2 = Tr(y1 - 0.2 * H);
    P[1] = Pt(x0 + 5 * H, y1);
    P[2] = Pt(x0 + 8 * H, y2);
    P[3] = Pt(x3, T);
    P[4] = Pt(x3 + 5 * H, T);
    P[5] = Pt(x3 + (8 * H + d.ClampWidth), y2);
    return Pt(P[5].x + m, y1 + m);
}

void CZVDPlayMClamp::PaintWith(CZVDChemPainter& painter, const CZVDClamp& d)
{
    const LONG x0 = P[0].x, y0 = P[0].y, x1 = P[1].x, y1 = P[1].y, x2 = P[2].x, y2 = P[2].y;
    const LONG x3 = P[3].x, T = P[3].y, x4 = P[4].x, x5 = P[5].x;
    CZVDChemPath body, edges;
    body.Lines({{x0, y0}, {x3, T}, {x5, T}, {x5, y2}, {x2, y2}, {x2, y1}, {x0, y1}, {x0, y0}});
    // Figure() separates the crease from the front's top edge; without it a line would run from
    // (x4, T) to (x0, y0).
    edges.Lines({{x1, y1}, {x1, y0}, {x4, T}}).Figure().Lines({{x0, y0}, {x2, y0}, {x2, y2}});
    painter.Fill(body, CZVDChemPainter::Argb(d.ClampTrans, d.ClampColor));
    painter.Stroke(body);
    painter.Stroke(edges);
}

// ---------------------------------------------------------------------------------------
// Tripod.

CZVDPlayMObject* CZVDTripod::CreatePlayModel() { return NewPlayModel<CZVDPlayMTripod>(); }

void CZVDTripod::ExchangeKeys(CZVDChemKeys& keys)
{
    keys.Color("LineColor", LineColor)
        .Int("LineWidth", LineWidth)
        .Int("TripodWidth", TripodWidth)
        .Int("TripodHeight", TripodHeight);
}

POINT CZVDPlayMTripod::Layout(const CZVDTripod& d, double L, double T)
{
    const double W = d.TripodWidth, H = d.TripodHeight, m = d.LineWidth + 2.0;
    // The left foot reaches four widths left of the ring, so the ring starts that far in. With L =
    // T = 0, W = 10, H = 100 and LineWidth = 2, P0 is (44, 4), the feet stand at y 164 and 114,
    // and the result is (238, 168).
    P[0] = Pt(L + 4 * W + m, T + m);
    P[1] = Pt(P[0].x, P[0].y + W);
    P[2] = Pt(P[0].x, P[1].y + H + 5 * W);
    P[3] = Pt(P[0].x, P[1].y + H);
    return Pt(P[0].x + 19 * W + m, P[2].y + m);
}

void CZVDPlayMTripod::PaintWith(CZVDChemPainter& painter, const CZVDTripod& d)
{
    const double W = d.TripodWidth;
    const auto x = [&](double k) { return Tr(P[0].x + k * W); };
    const LONG y0 = P[0].y, y1 = P[1].y, yb = P[2].y, ym = P[3].y;
    CZVDChemPath path;
    // One closed outline, clockwise from the ring's top left and mirrored about 7.5 widths. The
    // outer legs shift five widths outward on the way down, the right one from 13..14 to 18..19.
    path.Lines({{x(0), y0},  {x(15), y0}, {x(15), y1}, {x(14), y1}, {x(19), yb}, {x(18), yb},
                {x(13), y1}, {x(8), y1},  {x(8), ym},  {x(7), ym},  {x(7), y1},  {x(2), y1},
                {x(-3), yb}, {x(-4), yb}, {x(1), y1},  {x(0), y1},  {x(0), y0}});
    painter.Fill(path, CZVDChemPainter::Argb(100, d.LineColor));
    painter.Stroke(path);
}
