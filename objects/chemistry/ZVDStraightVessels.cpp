/*
 * Draws four liquid-holding vessels from a width, a height and a reagent level. For each, Layout
 * derives the outline's points from the origin and returns the lower right corner of the drawing,
 * and PaintWith links the points into a closed path and hands it to the painter with the height of
 * the liquid's surface. Extra parts such as spouts, rims and rounded corners are fractions of the
 * width, so the configured height covers only the straight wall.
 */
#include "objects/chemistry/ZVDStraightVessels.h"

#include <algorithm>

#include "objects/chemistry/ZVDChemPainter.h"

// ---------------------------------------------------------------------------------------
// Data.

CZVDPlayMObject* CZVDBreaker::CreatePlayModel() { return NewPlayModel<CZVDPlayMBreaker>(); }

void CZVDBreaker::ExchangeKeys(CZVDChemKeys& keys)
{
    keys.Color("LineColor", LineColor)
        .Color("ReagentColor", ReagentColor)
        .Int("LineWidth", LineWidth)
        .Int("ReagentTrans", ReagentTrans)
        .Int("ReagentHeight", ReagentHeight)
        .Int("BreakerHeight", BreakerHeight)
        .Int("BreakerWidth", BreakerWidth);
}

CZVDPlayMObject* CZVDTestTube::CreatePlayModel() { return NewPlayModel<CZVDPlayMTestTube>(); }

void CZVDTestTube::ExchangeKeys(CZVDChemKeys& keys)
{
    keys.Color("LineColor", LineColor)
        .Color("ReagentColor", ReagentColor)
        .Int("LineWidth", LineWidth)
        .Int("ReagentTrans", ReagentTrans)
        .Int("ReagentHeight", ReagentHeight)
        .Int("TestTubeHeight", TestTubeHeight)
        .Int("TestTubeWidth", TestTubeWidth);
}

CZVDPlayMObject* CZVDGraduate::CreatePlayModel() { return NewPlayModel<CZVDPlayMGraduate>(); }

void CZVDGraduate::ExchangeKeys(CZVDChemKeys& keys)
{
    keys.Color("LineColor", LineColor)
        .Color("ReagentColor", ReagentColor)
        .Int("LineWidth", LineWidth)
        .Int("ReagentTrans", ReagentTrans)
        .Int("ReagentHeight", ReagentHeight)
        .Int("GraduateHeight", GraduateHeight)
        .Int("GraduateWidth", GraduateWidth);
}

CZVDPlayMObject* CZVDFlume::CreatePlayModel() { return NewPlayModel<CZVDPlayMFlume>(); }

void CZVDFlume::ExchangeKeys(CZVDChemKeys& keys)
{
    keys.Color("LineColor", LineColor)
        .Color("ReagentColor", ReagentColor)
        .Int("LineWidth", LineWidth)
        .Int("ReagentTrans", ReagentTrans)
        .Int("ReagentHeight", ReagentHeight)
        .Int("FlumeHeight", FlumeHeight)
        .Int("FlumeWidth", FlumeWidth);
}

// ---------------------------------------------------------------------------------------
// Beaker.

POINT CZVDPlayMBreaker::Layout(const CZVDBreaker& d, double L, double T)
{
    const double W = d.BreakerWidth, H = d.BreakerHeight;
    // With L and T 0, width 100 and height 120, the spout's tip is (0, 10), the rim runs from (20,
    // 0) to (120, 0), the walls stand at 10 and 115 down to y 140, and the base lies at 150
    // between 20 and 105. No line margin is added, so the returned corner lies on the outline
    // itself.
    P[0] = Pt(L, T + 0.1 * W);
    P[1] = Pt(L + 0.2 * W, T);
    P[2] = Pt(L + 1.2000000000000002 * W, T);
    P[3] = Pt(L + 0.1 * W, P[0].y + 0.1 * W);
    P[4] = Pt(P[2].x - 0.05 * W, T + 0.1 * W);
    P[5] = Pt(P[3].x, static_cast<double>(P[3].y) + H);
    P[6] = Pt(P[4].x, static_cast<double>(P[3].y) + H);
    P[7] = Pt(P[3].x + 0.1 * W, P[5].y + 0.1 * W);
    P[8] = Pt(P[4].x - 0.1 * W, P[5].y + 0.1 * W);
    return POINT{P[2].x, P[7].y};
}

void CZVDPlayMBreaker::PaintWith(CZVDChemPainter& painter, const CZVDBreaker& d)
{
    const double W = d.BreakerWidth;
    const LONG c = Tr(0.2 * W);
    CZVDChemPath path;
    // Each bottom corner is a quarter circle of diameter 0.2 W. Its box is placed so that the arc
    // from 0 to 90 degrees begins at P6 and ends at P8, and the one from 90 to 180 begins at P7
    // and ends at P5; changing the 0.1 W offsets in Layout alone would break these joins.
    path.Lines({P[0], P[1], P[2], P[4], P[6]})
        .Arc(Tr(P[6].x - 0.2 * W), Tr(P[6].y - 0.1 * W), c, c, 0, 90)
        .Lines({P[8], P[7]})
        .Arc(P[5].x, Tr(P[5].y - 0.1 * W), c, c, 90, 90)
        .Lines({P[5], P[3], P[0]})
        .Close();
    painter.LiquidVessel(path, Tr(Org.x + 0.6000000000000001 * W), Tr(static_cast<double>(End.y) - d.ReagentHeight),
                         d);
}

// ---------------------------------------------------------------------------------------
// Test tube.

POINT CZVDPlayMTestTube::Layout(const CZVDTestTube& d, double L, double T)
{
    const long long W = d.TestTubeWidth;
    const double m = d.LineWidth + 2.0;
    P[0] = Pt(L + m, T + m);
    // The rim is a tenth wider than the tube and overhangs it on both sides. Integer division can
    // make the overhangs unequal: a width of 30 gives a rim of 33 and a left overhang of 1, which
    // leaves 2 on the right. W is a long long so that 11 * W cannot overflow for a large int.
    P[1] = Pt(L + m + Div(11 * W, 10), T + m);
    P[2] = Pt(L + m + Div(W, 20), T + m + Div(W, 10));
    P[3] = Pt(static_cast<double>(P[2].x) + W, P[2].y);
    P[4] = Pt(P[2].x, static_cast<double>(P[2].y) + d.TestTubeHeight);
    P[5] = Pt(P[3].x, P[4].y);
    // The round bottom reaches half a width below P4, so that radius is added before the margin.
    return Pt(P[1].x + m, 0.5 * W + d.LineWidth + P[4].y + 2.0);
}

void CZVDPlayMTestTube::PaintWith(CZVDChemPainter& painter, const CZVDTestTube& d)
{
    const double W = d.TestTubeWidth;
    CZVDChemPath path;
    // The path goes round the rim and back to P2 before it runs down the left wall, which draws
    // the rim's lower edge as well. The negative sweep takes the arc from the left wall through
    // the bottom to the right wall.
    path.Lines({P[2], P[0], P[1], P[3], P[2], P[4]})
        .Arc(P[4].x, Tr(P[4].y - 0.5 * W), d.TestTubeWidth, d.TestTubeWidth, 180, -180)
        .Lines({P[5], P[3]})
        .Close();
    painter.LiquidVessel(path, Tr(Org.x + 0.7000000000000001 * W), Tr(static_cast<double>(End.y) - d.ReagentHeight),
                         d);
}

// ---------------------------------------------------------------------------------------
// Measuring cylinder.

int CZVDPlayMGraduate::MarkCount(int width, int height)
{
    // Returning here also keeps the division below from a zero divisor.
    if (width <= 0) return 0;
    const double limit = 5.0 * height / width - 2;
    int pairs = 0;
    // Width 20 and height 100 give a limit of 23, so i runs from 1 to 21 and makes 11 pairs, 22
    // marks. The highest mark then stands 88 above the base; the limit keeps the top mark more
    // than a fifth of the width below the barrel's upper end. The cap bounds the work for a very
    // narrow, tall cylinder.
    for (int i = 1; i < limit && 2 * pairs < kMaxMarks; i += 2) ++pairs;
    return 2 * pairs;
}

POINT CZVDPlayMGraduate::Layout(const CZVDGraduate& d, double L, double T)
{
    const double W = d.GraduateWidth, H = d.GraduateHeight, m = d.LineWidth + 2.0;
    // The barrel's spout starts 0.2 W to the right because the foot reaches that far out on the
    // left; P5 then falls back on the left margin.
    P[0] = Pt(0.2 * W + L + d.LineWidth + 2.0, T + m);
    P[1] = Pt(P[0].x + 1.2000000000000002 * W, P[0].y);
    P[2] = Pt(P[0].x + 0.2 * W, P[0].y + 0.2 * W);
    P[3] = Pt(P[2].x, P[2].y + H);
    P[4] = Pt(P[2].x + W, P[2].y + H);
    P[5] = Pt(P[0].x - 0.2 * W, P[3].y);
    P[6] = Pt(P[4].x + 0.4 * W, P[3].y);
    P[7] = Pt(P[5].x, P[3].y + 0.2 * W);
    P[8] = Pt(P[6].x, P[7].y);
    return Pt(P[6].x + m, P[7].y + m);
}

void CZVDPlayMGraduate::PaintWith(CZVDChemPainter& painter, const CZVDGraduate& d)
{
    const double W = d.GraduateWidth;
    CZVDChemPath vessel, foot, scale;
    vessel.Lines({P[3], P[4], P[1], P[0], P[2], P[3]}).Close();
    foot.Lines({P[5], P[7], P[8], P[6], P[5]}).Close();
    const int marks = MarkCount(d.GraduateWidth, d.GraduateHeight);
    for (int i = 1; i < marks; i += 2) {
        // Marks are a fifth of the width apart and end at the right wall: the odd ones are a
        // quarter of the width long, the even ones half. Each starts its own figure, so no line
        // joins one mark to the next.
        const LONG yi = Tr(P[3].y - 0.2 * (W * i)), yj = Tr(P[3].y - 0.2 * (W * (i + 1)));
        scale.Figure().Lines({POINT{Tr(0.75 * W + P[3].x), yi}, POINT{P[4].x, yi}});
        scale.Figure().Lines({POINT{Tr(0.5 * W + P[3].x), yj}, POINT{P[4].x, yj}});
    }
    // The level counts up from the barrel's base at P3, not from the foot. The liquid goes first
    // so that the outline and the marks stay visible over it.
    painter.FillLiquid(vessel, Tr((P[1].x + P[2].x) * 0.5), Tr(static_cast<double>(P[3].y) - d.ReagentHeight),
                       d.ReagentColor, d.ReagentTrans);
    painter.Stroke(vessel);
    painter.Stroke(foot);
    painter.Stroke(scale);
}

// ---------------------------------------------------------------------------------------
// Water trough.

POINT CZVDPlayMFlume::Layout(const CZVDFlume& d, double L, double T)
{
    const double W = d.FlumeWidth, H = d.FlumeHeight, m = d.LineWidth + 2.0;
    // With width 200 and height 60, measured from P0, the rim is 240 wide, the walls stand at 10
    // and 230 from y 20 to 80, and the base lies at 100.
    P[0] = Pt(L + m, T + m);
    P[1] = Pt(P[0].x + 1.2000000000000002 * W, P[0].y);
    P[2] = Pt(P[0].x + 0.05 * W, P[0].y + 0.1 * W);
    P[3] = Pt(P[1].x - 0.05 * W, P[2].y);
    P[4] = Pt(P[2].x, P[2].y + H);
    P[5] = Pt(P[3].x, P[2].y + H);
    P[6] = Pt(P[2].x + 0.1 * W, P[4].y + 0.1 * W);
    P[7] = Pt(P[3].x - 0.1 * W, P[6].y);
    return Pt(P[1].x + m, P[6].y + m);
}

void CZVDPlayMFlume::PaintWith(CZVDChemPainter& painter, const CZVDFlume& d)
{
    const double W = d.FlumeWidth;
    const LONG c = Tr(0.2 * W);
    CZVDChemPath path;
    path.Lines({P[0], P[1], P[3], P[5]})
        .Arc(Tr(P[5].x - 0.2 * W), Tr(P[5].y - 0.1 * W), c, c, 0, 90)
        .Lines({P[7], P[6]})
        .Arc(P[4].x, Tr(P[4].y - 0.1 * W), c, c, 90, 90)
        .Lines({P[4], P[2], P[0]})
        .Close();
    // The level is measured from the base line at P6, without the margin below it.
    painter.LiquidVessel(path, Tr((P[3].x + P[2].x) * 0.5), Tr(static_cast<double>(P[6].y) - d.ReagentHeight), d);
}
