/*
 * Draws two funnels with one liquid and two separating funnels with two layers, and carries their
 * named keys. Layout builds the points P from multiples of FunnelWidth, so the whole shape scales
 * with it, while FunnelHeight sets only the length of the outlet stem. The first two models close
 * one path and give it to LiquidVessel. The separating funnels split theirs into body, neck and
 * tap and pass them to PaintLayers, which fills the body alone and strokes all three. PaintWith
 * reads the points and angles that Layout left, so Layout has to run first.
 */
#include "objects/chemistry/ZVDFunnels.h"

#include <cmath>
#include <initializer_list>
#include <memory>

#include "objects/chemistry/ZVDChemPainter.h"
#include "player/ZVDPlayMObjectInternal.h"

namespace {

constexpr double kThird = 0.3333333333333333, kSixth = 0.16666666666666666, kTwoThirds = 0.6666666666666666;

// Two layers in the body: the lower one below the surface through the stem's left wall,
// the upper one between that and the surface through its right wall; then the outlines.
void PaintLayers(CZVDChemPainter& painter, const CZVDChemSepFunnel& d, const Gdiplus::GraphicsPath& body,
                 LONG leftX, LONG rightX, LONG ref, std::initializer_list<const Gdiplus::GraphicsPath*> others)
{
    // Summed in 64 bits, as two large heights could overflow an int; Saturate then brings the
    // level back into a LONG. With ref 300, 40 below and 30 above, the levels are 260 and 230.
    const long long both = static_cast<long long>(d.ReagentHeightUp) + d.ReagentHeightDown;
    const LONG upperY = playm::Saturate(ref - both);
    const LONG lowerY = playm::Saturate(ref - static_cast<long long>(d.ReagentHeightDown));
    std::unique_ptr<Gdiplus::Region> upper = painter.LiquidRegion(body, rightX, upperY);
    std::unique_ptr<Gdiplus::Region> lower = painter.LiquidRegion(body, leftX, lowerY);
    // The upper region reaches down through the lower one, so the exclusive or leaves just the
    // band between the levels, here 230 to 260. It has to come before the fills, or a see-through
    // lower layer would be tinted by the upper colour.
    upper->Xor(lower.get());
    painter.FillRegion(*upper, CZVDChemPainter::Argb(d.ReagentTransUp, d.ReagentColorUp));
    painter.FillRegion(*lower, CZVDChemPainter::Argb(d.ReagentTrans, d.ReagentColor));
    // Outlines come after the fills, so the liquid does not cover them.
    painter.Stroke(body);
    for (const Gdiplus::GraphicsPath* p : others) painter.Stroke(*p);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Data.

void CZVDChemFunnel::ExchangeKeys(CZVDChemKeys& keys)
{
    keys.Color("LineColor", LineColor)
        .Color("ReagentColor", ReagentColor)
        .Int("LineWidth", LineWidth)
        .Int("ReagentTrans", ReagentTrans)
        .Int("ReagentHeight", ReagentHeight)
        .Int("FunnelHeight", FunnelHeight)
        .Int("FunnelWidth", FunnelWidth);
}

CZVDPlayMObject* CZVDFunnel::CreatePlayModel() { return NewPlayModel<CZVDPlayMFunnel>(); }

CZVDPlayMObject* CZVDLongFunnel::CreatePlayModel() { return NewPlayModel<CZVDPlayMLongFunnel>(); }

void CZVDChemSepFunnel::ExchangeKeys(CZVDChemKeys& keys)
{
    // Two heights, Up and Down, take the place of the single ReagentHeight, and the Up colour and
    // transparency belong to the upper layer. The plain ReagentColor and ReagentTrans serve the
    // lower one.
    keys.Color("LineColor", LineColor)
        .Color("ReagentColor", ReagentColor)
        .Color("ReagentColorUp", ReagentColorUp)
        .Int("LineWidth", LineWidth)
        .Int("ReagentTrans", ReagentTrans)
        .Int("ReagentTransUp", ReagentTransUp)
        .Int("ReagentHeightUp", ReagentHeightUp)
        .Int("ReagentHeightDown", ReagentHeightDown)
        .Int("FunnelHeight", FunnelHeight)
        .Int("FunnelWidth", FunnelWidth);
}

CZVDPlayMObject* CZVDApartFunnel::CreatePlayModel() { return NewPlayModel<CZVDPlayMApartFunnel>(); }

CZVDPlayMObject* CZVDRoundFunnel::CreatePlayModel() { return NewPlayModel<CZVDPlayMRoundFunnel>(); }

// ---------------------------------------------------------------------------------------
// Funnel and long-neck funnel.

POINT CZVDPlayMFunnel::Layout(const CZVDFunnel& d, double L, double T)
{
    const double W = d.FunnelWidth, m = d.LineWidth + 2.0;
    P[0] = Pt(L + m, T + m);
    P[1] = Pt(P[0].x + 7 * W, P[0].y);
    // The cone narrows from 7 W to a stem of W over a depth of 4 W. A FunnelWidth of 10 gives a
    // mouth of 70, a depth of 40 and a stem of 10.
    P[2] = Pt(P[0].x + 3 * W, P[0].y + 4 * W);
    P[3] = Pt(P[2].x + W, P[2].y);
    P[4] = Pt(P[2].x, static_cast<double>(P[2].y) + d.FunnelHeight);
    // The right wall ends 1.5 W higher than the left, which cuts the stem's tip at a slant.
    P[5] = Pt(P[3].x, P[4].y - 1.5 * W);
    return Pt(P[1].x + m, P[4].y + m);
}

void CZVDPlayMFunnel::PaintWith(CZVDChemPainter& painter, const CZVDFunnel& d)
{
    CZVDChemPath path;
    path.Lines({P[0], P[1], P[3], P[5], P[4], P[2]}).Close();
    // The level counts from the tip's lowest point, so a small ReagentHeight fills only the stem.
    painter.LiquidVessel(path, Tr((P[2].x + P[3].x) * 0.5), Tr(static_cast<double>(P[4].y) - d.ReagentHeight), d);
}

POINT CZVDPlayMLongFunnel::Layout(const CZVDLongFunnel& d, double L, double T)
{
    const double W = d.FunnelWidth, m = d.LineWidth + 2.0;
    P[0] = Pt(L + m + 1.5 * W, T + m);
    P[1] = Pt(P[0].x + 3 * W, P[0].y);
    P[2] = Pt(P[0].x, P[0].y + W);
    P[3] = Pt(P[1].x, P[2].y);
    // Top left of the box of a circle with radius 3 W. The neck is 3 W wide, so its lower corners
    // lie 1.5 W from the axis and 1.5 times root 3 W above the centre, which is 60 degrees up.
    P[4] = Pt(P[2].x - 1.5 * W, P[2].y + 1.5 * std::sqrt(3.0) * W - 3 * W);
    // The stem's walls are 0.5 W from the axis, so they meet the circle root(9 - 0.25) W, about
    // 2.96 W, below the centre.
    P[5] = Pt(P[4].x + 2.5 * W, P[4].y + (3 + std::sqrt(8.75)) * W);
    P[6] = Pt(P[5].x + W, P[5].y);
    P[7] = Pt(P[5].x, static_cast<double>(P[5].y) + d.FunnelHeight);
    P[8] = Pt(P[6].x, P[7].y - 1.5 * W);
    // The angle of that meeting point is acos(0.5 / 3), about 80.4 degrees, whatever FunnelWidth
    // is.
    Angle = std::acos(0.16666666666666666) * 57.29577957855229;
    return Pt(P[4].x + 6 * W + m, P[7].y + m);
}

void CZVDPlayMLongFunnel::PaintWith(CZVDChemPainter& painter, const CZVDLongFunnel& d)
{
    const LONG side = Tr(6.0 * d.FunnelWidth);
    CZVDChemPath path;
    // The right arc runs clockwise from -60 to Angle and the left one from 180 - Angle to 240,
    // each ending where the next lines begin.
    path.Lines({P[2], P[0], P[1], P[3]})
        .Arc(P[4].x, P[4].y, side, side, -60, Angle + 60)
        .Lines({P[6], P[8], P[7], P[5]})
        .Arc(P[4].x, P[4].y, side, side, 180 - Angle, Angle + 60)
        .Close();
    painter.LiquidVessel(path, Tr((P[5].x + P[6].x) * 0.5), Tr(static_cast<double>(P[7].y) - d.ReagentHeight), d);
}

// ---------------------------------------------------------------------------------------
// Separating funnel.

POINT CZVDPlayMApartFunnel::Layout(const CZVDApartFunnel& d, double L, double T)
{
    const double W = d.FunnelWidth;
    P[0] = Pt(L + 3 * W, T);
    P[1] = Pt(P[0].x + 3 * W, T);
    P[2] = Pt(P[0].x + 0.5 * W, T + 3 * W);
    P[3] = Pt(P[2].x + 2 * W, P[2].y);
    P[4] = Pt(P[2].x, P[2].y + 0.5 * W);
    P[5] = Pt(P[3].x, P[4].y);
    // The shoulders are quarter circles of radius 3.5 W, so the body is widest 3.5 W below its
    // top.
    P[6] = Pt(P[0].x - 3 * W, P[4].y + 3.5 * W);
    P[7] = Pt(P[6].x + 9 * W, P[6].y);
    P[8] = Pt(P[6].x + 4 * W, P[4].y + 17 * W);
    P[9] = Pt(P[8].x + W, P[8].y);
    P[10] = Pt(P[8].x, P[8].y + 1.5 * W);
    // The body's foot rises by a third of W across its width. That is the slope of the tap's upper
    // edge from P[12] to P[13], so the foot rests on it.
    P[11] = Pt(P[9].x, P[10].y - kThird * W);
    P[12] = Pt(P[8].x - 0.5 * W, P[10].y + kSixth * W);
    P[13] = Pt(P[9].x + 0.5 * W, P[11].y - kSixth * W);
    P[14] = Pt(P[12].x, P[12].y + 0.5 * W);
    P[15] = Pt(P[13].x, P[14].y + kTwoThirds * W);
    P[16] = Pt(P[13].x, P[13].y - 0.25 * W);
    P[17] = Pt(P[13].x + 0.5 * W, P[16].y);
    P[18] = Pt(P[13].x, P[15].y + 0.25 * W);
    P[19] = Pt(P[17].x, P[18].y);
    P[20] = Pt(P[8].x, P[14].y + kSixth * W);
    P[21] = Pt(P[9].x, P[20].y + kThird * W);
    P[22] = Pt(P[8].x, static_cast<double>(P[20].y) + d.FunnelHeight);
    // Here the right wall is the longer one, by 1.5 W, and so it sets the bottom of the extent.
    P[23] = Pt(P[9].x, P[22].y + 1.5 * W);
    return POINT{P[7].x, P[23].y};
}

void CZVDPlayMApartFunnel::PaintWith(CZVDChemPainter& painter, const CZVDApartFunnel& d)
{
    const double W = d.FunnelWidth;
    const LONG side = Tr(7 * W);
    CZVDChemPath body, neck, tap;
    // The last arc ends at P[4], where the first line began, so the outline meets without a Close.
    body.Lines({P[4], P[5]})
        .Arc(Tr(P[7].x - 7 * W), P[4].y, side, side, -90, 90)
        .Lines({P[7], P[9], P[11], P[10], P[8], P[6]})
        .Arc(P[6].x, P[4].y, side, side, 180, 90);
    neck.Lines({P[4], P[2], P[3], P[5]}).Figure().Lines({P[2], P[0], P[1], P[3]});
    tap.Lines({P[12], P[13], P[18], P[19], P[17], P[16], P[15], P[14], P[12]})
        .Figure()
        .Lines({P[20], P[22], P[23], P[21]});
    // Layer heights count from P[10], the foot of the body's left wall just above the tap. The
    // stem below is in the tap path and stays empty.
    PaintLayers(painter, d, body, P[8].x, P[9].x, P[10].y, {&neck, &tap});
}

// ---------------------------------------------------------------------------------------
// Bulb separating funnel.

POINT CZVDPlayMRoundFunnel::Layout(const CZVDRoundFunnel& d, double L, double T)
{
    const double W = d.FunnelWidth, m = d.LineWidth + 2.0, q = 0.41666666666666663;
    P[0] = Pt(L + m + 3.5 * W, T + m);
    P[1] = Pt(P[0].x - W, P[0].y + W);
    P[2] = Pt(P[1].x + 3 * W, P[1].y);
    P[3] = Pt(P[1].x, P[1].y + W);
    P[4] = Pt(P[2].x, P[3].y);
    P[5] = Pt(P[0].x - 0.5 * W, P[3].y);
    P[6] = Pt(P[5].x + 2 * W, P[3].y);
    P[7] = Pt(P[5].x, P[3].y + W);
    // The circle has radius 4 W and the neck is 2 W wide, so the neck's corners lie root(16 - 1) W
    // above the centre; the box's top is 4 - root 15, about 0.13 W, above them.
    P[8] = Pt(P[6].x, P[7].y);
    P[9] = Pt(P[5].x - 3 * W, P[7].y - (4 - std::sqrt(15.0)) * W);
    P[10] = Pt(P[0].x, P[9].y + (std::sqrt(15.75) + 4) * W);
    P[11] = Pt(P[10].x + W, P[10].y);
    P[12] = Pt(P[10].x, P[10].y + 1.25 * W);
    P[13] = Pt(P[11].x, P[12].y - kThird * W);
    // From here the points are set in order of need, not of index: the tap's plug P[22] to P[25]
    // comes first, because the small end piece, the handle and the stem are placed from it.
    P[22] = Pt(P[12].x - 0.5 * W, P[12].y + kSixth * W);
    P[23] = Pt(P[13].x + 0.5 * W, P[13].y - kSixth * W);
    P[24] = Pt(P[22].x, P[22].y + 0.75 * W);
    P[25] = Pt(P[23].x, P[24].y + kTwoThirds * W);
    // The small square at the plug's left side has sides of 5/12 W and is centred on it, as 1/6 +
    // 5/12 + 1/6 makes the side's 0.75 W.
    P[18] = Pt(P[22].x - q * W, P[22].y + kSixth * W);
    P[19] = Pt(P[22].x, P[18].y);
    P[20] = Pt(P[18].x, P[19].y + q * W);
    P[21] = Pt(P[22].x, P[20].y);
    P[26] = Pt(P[25].x + kSixth * W, P[23].y - 0.25 * W);
    P[27] = Pt(P[26].x + kThird * W, P[26].y);
    P[28] = Pt(P[26].x, P[25].y + kThird * W);
    P[29] = Pt(P[27].x, P[28].y);
    // Placed on the plug's sloping lower edge, which drops by a third of W for each W to the
    // right; P[15] follows the same slope.
    P[14] = Pt(P[12].x, P[24].y + kSixth * W);
    P[15] = Pt(P[13].x, P[14].y + kThird * W);
    P[16] = Pt(P[12].x, static_cast<double>(P[14].y) + d.FunnelHeight);
    P[17] = Pt(P[13].x, P[16].y + 1.5 * W);
    // The angles where the neck and the stem meet the circle: acos(1 / 4) is about 75.5 degrees
    // and acos(0.5 / 4) about 82.8. Both are fixed by the proportions, not by FunnelWidth.
    A1 = std::acos(0.25) * 57.29577957855229;
    A2 = std::acos(0.125) * 57.29577957855229;
    return Pt(P[9].x + 8 * W + m, P[17].y + m);
}

void CZVDPlayMRoundFunnel::PaintWith(CZVDChemPainter& painter, const CZVDRoundFunnel& d)
{
    const LONG side = Tr(8.0 * d.FunnelWidth);
    CZVDChemPath body, neck, tap;
    body.Lines({P[7], P[8]})
        .Arc(P[9].x, P[9].y, side, side, -A1, A1 + A2)
        .Lines({P[11], P[13], P[12], P[10]})
        .Arc(P[9].x, P[9].y, side, side, 180 - A2, A1 + A2);
    // Three separate figures: the neck's sides, the stopper's block and the ball of diameter W on
    // top of it.
    neck.Lines({P[7], P[5], P[6], P[8]})
        .Figure()
        .Lines({P[1], P[3], P[4], P[2], P[1]})
        .Figure()
        .Arc(P[0].x, P[0].y, d.FunnelWidth, d.FunnelWidth, 0, 360);
    tap.Lines({P[18], P[19], P[21], P[20], P[18]})
        .Figure()
        .Lines({P[22], P[23], P[28], P[29], P[27], P[26], P[25], P[24], P[22]})
        .Figure()
        .Lines({P[14], P[16], P[17], P[15]});
    PaintLayers(painter, d, body, P[10].x, P[11].x, P[12].y, {&neck, &tap});
}
