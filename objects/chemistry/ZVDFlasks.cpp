/*
 * Carries the named keys of five laboratory vessels and draws them. CreatePlayModel gives each
 * drawable data class the model that knows its shape. The model's Layout turns the sizes and the
 * corner (L, T) into the points P and returns the bottom right corner of the space taken;
 * PaintWith then joins those cached points into one closed path and hands it to LiquidVessel with
 * a point on the liquid's surface. PaintWith therefore relies on an earlier Layout for the same
 * sizes. The distilling flask adds only a Layout and shares the round flask's PaintWith, which
 * reads arm_ to decide on the side arm.
 */
#include "objects/chemistry/ZVDFlasks.h"

#include <algorithm>
#include <cmath>

#include "objects/chemistry/ZVDChemPainter.h"

// ---------------------------------------------------------------------------------------
// Data.

CZVDPlayMObject* CZVDFlask::CreatePlayModel() { return NewPlayModel<CZVDPlayMFlask>(); }

void CZVDFlask::ExchangeKeys(CZVDChemKeys& keys)
{
    keys.Color("LineColor", LineColor)
        .Color("ReagentColor", ReagentColor)
        .Int("LineWidth", LineWidth)
        .Int("ReagentTrans", ReagentTrans)
        .Int("Radius", Radius)
        .Int("NeckWidth", NeckWidth)
        .Int("NeckHeight", NeckHeight)
        .Int("BottomHeight", BottomHeight)
        .Int("ReagentHeight", ReagentHeight);
}

// Overridden although the class derives from CZVDFlask, because the inherited version would create
// the plain flask's model, which has no side arm.
CZVDPlayMObject* CZVDDistillFlask::CreatePlayModel() { return NewPlayModel<CZVDPlayMDistillFlask>(); }

// Restates the keys of CZVDFlask instead of calling its version, so a key added there has to be
// added here as well.
void CZVDDistillFlask::ExchangeKeys(CZVDChemKeys& keys)
{
    keys.Color("LineColor", LineColor)
        .Color("ReagentColor", ReagentColor)
        .Int("LineWidth", LineWidth)
        .Int("ReagentTrans", ReagentTrans)
        .Int("ReagentHeight", ReagentHeight)
        .Int("Radius", Radius)
        .Int("NeckWidth", NeckWidth)
        .Int("NeckHeight", NeckHeight)
        .Int("BottomHeight", BottomHeight)
        .Int("MouthHeight", MouthHeight);
}

CZVDPlayMObject* CZVDContentBottle::CreatePlayModel() { return NewPlayModel<CZVDPlayMContentBottle>(); }

void CZVDContentBottle::ExchangeKeys(CZVDChemKeys& keys)
{
    keys.Color("LineColor", LineColor)
        .Color("ReagentColor", ReagentColor)
        .Int("LineWidth", LineWidth)
        .Int("ReagentTrans", ReagentTrans)
        .Int("ReagentHeight", ReagentHeight)
        .Int("BottleRadius", BottleRadius)
        .Int("BottleWidth", BottleWidth)
        .Int("BottleHeight", BottleHeight);
}

void CZVDChemBottle::ExchangeKeys(CZVDChemKeys& keys)
{
    keys.Color("LineColor", LineColor)
        .Color("ReagentColor", ReagentColor)
        .Int("LineWidth", LineWidth)
        .Int("ReagentTrans", ReagentTrans)
        .Int("ReagentHeight", ReagentHeight)
        .Int("BottleHeight", BottleHeight)
        .Int("BottleWidth", BottleWidth);
}

CZVDPlayMObject* CZVDConeBottle::CreatePlayModel() { return NewPlayModel<CZVDPlayMConeBottle>(); }

CZVDPlayMObject* CZVDReagentBottle::CreatePlayModel() { return NewPlayModel<CZVDPlayMReagentBottle>(); }

// ---------------------------------------------------------------------------------------
// Round-bottomed and distilling flask.

POINT CZVDPlayMFlask::Layout(const CZVDFlask& d, double L, double T)
{
    // Cleared on every layout; the distilling flask sets it again after this call, so the order of
    // the two matters.
    arm_ = false;
    const double Rad = d.Radius, NW = d.NeckWidth, NH = d.NeckHeight, BH = d.BottomHeight;
    const double RH = d.ReagentHeight, LW = d.LineWidth;
    const double cx = Tr(L + Rad + LW + 2);
    // Height of the neck's foot above the circle's centre, by Pythagoras with half the neck width.
    // Radius 50 and NeckWidth 20 give the root of 2500 - 100, about 49.
    const double s = Root(Rad * Rad - 0.25 * (NW * NW));
    const double cy = Tr(s + (T + NH + LW + 2) + 0.1 * NW);
    P[4] = Pt(cx - 0.5 * NW, cy - s);
    P[5] = Pt(cx + 0.5 * NW, cy - s);
    P[2] = Pt(P[4].x, P[5].y - NH);
    P[3] = Pt(P[5].x, P[5].y - NH);
    P[0] = Pt(P[2].x - 0.1 * NW, P[2].y - 0.1 * NW);
    P[1] = Pt(P[3].x + 0.1 * NW, P[2].y - 0.1 * NW);
    // The flat base is the chord BottomHeight above the circle's lowest point. With Radius 50 and
    // BottomHeight 10 it lies 40 below the centre and reaches 30 to either side.
    P[6] = Pt(cx - Root(Rad * Rad - (Rad - BH) * (Rad - BH)), cy + Rad - BH);
    P[7] = Pt(2 * cx - P[6].x, P[6].y);
    // The surface's ends; a level off the circle leaves them on the axis.
    const double Ly = Tr(cy + Rad - BH - RH);
    // Height of the surface above the circle's centre, as ReagentHeight counts from the flat base.
    // Radius 50, BottomHeight 10 and ReagentHeight 40 give 0, the widest level.
    const double off = BH - Rad + RH;
    // Below the neck's foot the surface ends on the circle; at or above it, on the neck's wall.
    // The max keeps a negative value out of the square root.
    const double ax = Ly > P[5].y ? Tr(cx - std::sqrt(std::max(0.0, Rad * Rad - off * off))) : P[4].x;
    P[8] = Pt(ax, Ly);
    P[9] = Pt(2 * cx - ax, Ly);
    P[10] = Pt(cx - Rad, cy - Rad);
    Alpha = AcosDegrees((P[5].x - cx) / Rad);
    Beta = AcosDegrees((P[7].x - cx) / Rad);
    return Pt(P[10].x + 2 * Rad + 2 + LW, P[10].y + 2 * Rad + LW + 2);
}

POINT CZVDPlayMDistillFlask::Layout(const CZVDFlask& d, double L, double T)
{
    POINT end = CZVDPlayMFlask::Layout(d, L, T);
    const auto* distill = dynamic_cast<const CZVDDistillFlask*>(&d);
    // For any other data the plain flask's points and extent stand, and arm_ stays false.
    if (!distill) return end;
    arm_ = true;
    const double Rad = d.Radius, MH = distill->MouthHeight;
    const double cx = Tr(L + Rad + d.LineWidth + 2);
    // Centres the arm's opening on the neck's height; from there it falls by 1.5 times MouthHeight
    // on its way out.
    P[11] = Pt(P[5].x, 0.5 * (static_cast<double>(d.NeckHeight) - MH) + P[2].y);
    P[12] = Pt(1.3333333333333333 * Rad + P[5].x, 1.5 * MH + P[11].y);
    // Keeps the arm's lower outer corner from dropping below the neck's foot. With NeckHeight 30
    // and MouthHeight 10 the outer end would start 25 below the neck's top, and is held at 20.
    P[12].y = std::min<LONG>(P[12].y, Tr(P[5].y - MH));
    P[13] = Pt(P[12].x, P[12].y + MH);
    P[14] = Pt(P[5].x, P[11].y + MH);
    end.x = Tr(2.333333333333333 * Rad + 0.5 * d.NeckWidth + (cx - Rad) + d.LineWidth + 2.0);
    return end;
}

void CZVDPlayMFlask::PaintWith(CZVDChemPainter& painter, const CZVDFlask& d)
{
    const LONG side = Tr(2.0 * d.Radius);
    CZVDChemPath path;
    path.Lines({P[4], P[2], P[0], P[1], P[3]});
    // Put between the neck's top right corner and its foot, so the right wall is broken by the
    // arm. No line joins P[11] to P[14], which leaves the arm open to the neck.
    if (arm_) path.Lines({P[11], P[12], P[13], P[14]});
    // Angles run clockwise from the right, as y grows downwards. The first arc goes from the neck
    // at -Alpha to the base at Beta, the second from 180 - Beta up to 180 + Alpha, so both sweep
    // Alpha + Beta.
    path.Lines({P[5]})
        .Arc(P[10].x, P[10].y, side, side, -Alpha, Alpha + Beta)
        .Lines({P[7], P[6]})
        .Arc(P[10].x, P[10].y, side, side, 180 - Beta, Alpha + Beta)
        .Close();
    painter.LiquidVessel(path, Tr((P[8].x + P[9].x) * 0.5), P[8].y, d);
}

// ---------------------------------------------------------------------------------------
// Volumetric flask.

POINT CZVDPlayMContentBottle::Layout(const CZVDContentBottle& d, double L, double T)
{
    const double Rad = d.BottleRadius, W = d.BottleWidth, H = d.BottleHeight, LW = d.LineWidth;
    P[0] = Pt(L + Rad - 0.6000000000000001 * W + LW + 2.0, T + LW + 2);
    P[1] = Pt(P[0].x + 1.2000000000000002 * W, P[0].y);
    P[2] = Pt(P[0].x + 0.1 * W, P[0].y + 0.1 * W);
    P[3] = Pt(P[1].x - 0.1 * W, P[2].y);
    // P[4] and P[5] are the ends of a line across the neck, two thirds of the way down.
    P[4] = Pt(P[2].x, P[2].y + 0.6666666666666666 * H);
    P[5] = Pt(P[3].x, P[4].y);
    P[6] = Pt(P[2].x, P[2].y + H);
    P[7] = Pt(P[3].x, P[2].y + H);
    // Top left of the body's box, placed so that the circle passes through the neck's lower
    // corners.
    P[8] = Pt(L + LW + 2, Root(Rad * Rad - 0.25 * (W * W)) + (P[7].y - Rad));
    // The base ends sit at 60 and 120 degrees on the circle: half a radius to either side of the
    // centre and 0.866 radii below it.
    P[9] = Pt(P[8].x + 0.5 * Rad, (1 + std::sqrt(3.0) * 0.5) * Rad + P[8].y);
    P[10] = Pt(P[8].x + 1.5 * Rad, P[9].y);
    Phi = AcosDegrees(W / (Rad + Rad));
    return Pt(P[8].x + 2 * Rad + 2 + LW, P[9].y + LW + 2);
}

void CZVDPlayMContentBottle::PaintWith(CZVDChemPainter& painter, const CZVDContentBottle& d)
{
    const LONG side = Tr(2.0 * d.BottleRadius);
    CZVDChemPath path;
    // Starts with the line across the neck, which Close only traces again, so one figure holds
    // both the outline and the line.
    path.Lines({P[5], P[4], P[2], P[3], P[1], P[0], P[2], P[3], P[7]})
        .Arc(P[8].x, P[8].y, side, side, -Phi, Phi + 60)
        .Lines({P[10], P[9]})
        .Arc(P[8].x, P[8].y, side, side, 120, Phi + 60)
        .Lines({P[6], P[4]})
        .Close();
    painter.LiquidVessel(path, Tr((P[4].x + P[5].x) * 0.5), Tr(static_cast<double>(P[9].y) - d.ReagentHeight), d);
}

// ---------------------------------------------------------------------------------------
// Conical flask.

POINT CZVDPlayMConeBottle::Layout(const CZVDConeBottle& d, double L, double T)
{
    const double W = d.BottleWidth, H = d.BottleHeight, LW = d.LineWidth;
    P[0] = Pt(0.3333333333333333 * W + L + LW + 2.0, T + LW + 2);
    P[1] = Pt(P[0].x + 0.3333333333333333 * W, P[0].y);
    P[2] = Pt(P[0].x, P[0].y + 0.05 * W);
    P[3] = Pt(P[1].x, P[2].y);
    P[4] = Pt(P[0].x + 0.05 * W, P[2].y + 0.05 * W);
    P[5] = Pt(P[1].x - 0.05 * W, P[4].y);
    // The neck takes 0.2 W, and BottleHeight covers the sloping wall alone. The whole outline is H
    // + 0.4 W high.
    P[6] = Pt(P[4].x, P[4].y + 0.2 * W);
    P[7] = Pt(P[5].x, P[6].y);
    P[8] = Pt(L + LW + 2, P[6].y + H);
    P[9] = Pt(L + LW + 2 + W, P[8].y);
    P[10] = Pt(P[8].x + 0.1 * W, P[8].y + 0.1 * W);
    P[11] = Pt(P[9].x - 0.1 * W, P[10].y);
    return Pt(P[9].x + LW + 2, P[10].y + LW + 2);
}

void CZVDPlayMConeBottle::PaintWith(CZVDChemPainter& painter, const CZVDConeBottle& d)
{
    CZVDChemPath path;
    path.Lines({P[2], P[0], P[1], P[3], P[2], P[4], P[6], P[8], P[10], P[11], P[9], P[7], P[5], P[3]}).Close();
    painter.LiquidVessel(path, Tr((P[8].x + P[9].x) * 0.5), Tr(static_cast<double>(P[10].y) - d.ReagentHeight), d);
}

// ---------------------------------------------------------------------------------------
// Reagent bottle.

POINT CZVDPlayMReagentBottle::Layout(const CZVDReagentBottle& d, double L, double T)
{
    const double W = d.BottleWidth, H = d.BottleHeight, LW = d.LineWidth;
    P[0] = Pt(0.2 * W + LW + L + 2.0, T + LW + 2);
    P[1] = Pt(P[0].x + 0.6000000000000001 * W, P[0].y);
    P[2] = Pt(P[0].x + 0.14285714285714285 * W, P[0].y + 0.5 * W);
    P[3] = Pt(P[1].x - 0.14285714285714285 * W, P[2].y);
    P[4] = Pt(0.1 * W + LW + L + 2.0, P[2].y);
    P[5] = Pt(P[4].x + 0.8 * W, P[2].y);
    // BottleHeight is the straight wall between the rounded corners; each corner adds 0.1 W above
    // or below it.
    P[6] = Pt(P[4].x, H + P[2].y + 0.2 * W);
    P[7] = Pt(P[5].x, P[6].y);
    P[8] = Pt(L + LW + 2, P[2].y + 0.1 * W);
    P[9] = Pt(P[5].x + 0.1 * W, P[8].y);
    P[10] = Pt(L + LW + 2, P[8].y + H);
    P[11] = Pt(P[9].x, P[8].y + H);
    return Pt(P[9].x + LW + 2, P[6].y + LW + 2);
}

void CZVDPlayMReagentBottle::PaintWith(CZVDChemPainter& painter, const CZVDReagentBottle& d)
{
    const double W = d.BottleWidth;
    // Side of the box around a corner arc, twice its radius of 0.1 W. A BottleWidth of 100 gives
    // boxes of 20 and corners of radius 10.
    const LONG c = Tr(0.2 * W);
    const LONG left = Tr(P[5].x - 0.1 * W);
    CZVDChemPath path;
    path.Lines({P[0], P[1], P[3], P[5]})
        .Arc(left, P[5].y, c, c, 270, 90)
        .Lines({P[9], P[11]})
        .Arc(left, Tr(P[11].y - 0.1 * W), c, c, 0, 90)
        .Lines({P[7], P[6]})
        .Arc(P[10].x, Tr(P[10].y - 0.1 * W), c, c, 90, 90)
        .Lines({P[10], P[8]})
        .Arc(P[8].x, P[4].y, c, c, 180, 90)
        .Lines({P[4], P[2], P[0]})
        .Close();
    // The liquid's height counts from the bottom edge, below the lower corner arcs.
    painter.LiquidVessel(path, Tr((P[8].x + P[9].x) * 0.5), Tr(static_cast<double>(P[7].y) - d.ReagentHeight), d);
}
