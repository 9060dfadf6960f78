/*
 * Lays out and paints two burettes and a dropper. For each, Layout turns the widths and heights of
 * the data into a fixed set of points and returns the bottom-right corner, and PaintWith joins
 * those points by index into paths, so the numbering is a contract between the two and Layout must
 * run first. The burettes share their keys and the rule for the number of scale marks, but one is
 * laid out in floating point and the other in whole-number division.
 */
#include "objects/chemistry/ZVDBurets.h"

#include <cmath>

#include "objects/chemistry/ZVDChemPainter.h"

namespace {

// The grey of the tap sections.
constexpr Gdiplus::ARGB kTapGrey = 0xFF969696u;

}  // namespace

// ---------------------------------------------------------------------------------------
// Data.

void CZVDChemBuret::ExchangeKeys(CZVDChemKeys& keys)
{
    keys.Color("LineColor", LineColor)
        .Color("ReagentColor", ReagentColor)
        .Int("LineWidth", LineWidth)
        .Int("ReagentTrans", ReagentTrans)
        .Int("ReagentHeight", ReagentHeight)
        .Int("BuretWidth", BuretWidth)
        .Int("BuretHeight", BuretHeight);
}

CZVDPlayMObject* CZVDAcidicBuret::CreatePlayModel() { return NewPlayModel<CZVDPlayMAcidicBuret>(); }

CZVDPlayMObject* CZVDAlkalineBuret::CreatePlayModel() { return NewPlayModel<CZVDPlayMAlkalineBuret>(); }

CZVDPlayMObject* CZVDBurette::CreatePlayModel() { return NewPlayModel<CZVDPlayMBurette>(); }

void CZVDBurette::ExchangeKeys(CZVDChemKeys& keys)
{
    keys.Color("LineColor", LineColor).Int("LineWidth", LineWidth).Int("BuretteWidth", BuretteWidth);
}

// Marks are half a width apart, counted up from the tube's foot, and the limit keeps them more
// than 2.5 widths below its top. For width 20 and height 200 the limit is 15, so the result is 14:
// mark 14 is 140 up, and mark 15 would be exactly 50 from the top. A short tube has a limit of 1
// or less and gets none.
int BuretTickCount(int width, int height)
{
    if (width <= 0) return 0;
    const double limit = 2.0 * height / width - 5;
    int n = 0;
    while (n + 1 < limit && n < kMaxBuretTicks) ++n;
    return n;
}

// ---------------------------------------------------------------------------------------
// Acidic burette.

POINT CZVDPlayMAcidicBuret::Layout(const CZVDAcidicBuret& d, double L, double T)
{
    const double W = d.BuretWidth, H = d.BuretHeight, m = d.LineWidth + 2.0;
    const double third = 0.3333333333333333, sixth = 0.16666666666666666, ninth = 0.1111111111111111;
    const double r3 = std::sqrt(3.0);
    P[0] = Pt(L + m, T + m);
    P[1] = Pt(P[0].x + 1.2000000000000002 * W, P[0].y);
    // The rim overhangs the tube by a tenth of the width on either side, which is why it is 1.2
    // widths wide.
    P[2] = Pt(P[0].x + 0.1 * W, P[0].y + 0.1 * W);
    P[3] = Pt(P[2].x + W, P[2].y);
    P[4] = Pt(P[2].x, P[2].y + H);
    P[5] = Pt(P[3].x, P[4].y);
    P[6] = Pt(P[2].x + third * W, P[4].y + 0.2 * W);
    P[7] = Pt(P[6].x + third * W, P[6].y);
    P[8] = Pt(P[6].x, P[6].y + W);
    P[9] = Pt(P[7].x, P[8].y);
    P[10] = Pt(P[6].x, P[8].y + 2 * W);
    P[11] = Pt(P[7].x, P[10].y);
    // P12 is the corner of the box of the tap's circle, whose radius is a third of W and whose
    // centre is on the tube's axis. The neck's sides, a sixth of W from the axis, cut the circle
    // sqrt(3)/6 W above and below its centre, and this offset puts the upper cut at P10. For W 60
    // the radius is 20, the cuts are about 17.3 from the centre, and the box starts about 2.7
    // above P10.
    P[12] = Pt(P[2].x + sixth * W, P[10].y - (third - r3 * sixth) * W);
    P[13] = Pt(P[6].x, P[12].y + (r3 * sixth + third) * W);
    P[14] = Pt(P[7].x, P[13].y);
    P[15] = Pt(P[6].x + ninth * W, P[13].y + W);
    P[16] = Pt(P[15].x + ninth * W, P[15].y);
    P[17] = Pt((P[6].x + P[7].x) * 0.5, P[15].y + W);
    return Pt(P[1].x + m, P[17].y + m);
}

void CZVDPlayMAcidicBuret::PaintWith(CZVDChemPainter& painter, const CZVDAcidicBuret& d)
{
    CZVDChemPath outline, tap, ticks;
    outline.Lines({P[0], P[1], P[3], P[5], P[7], P[9], P[8], P[6], P[4], P[2], P[0]});
    const float side = static_cast<float>(d.BuretWidth) * 0.6666667f;
    const auto bx = static_cast<float>(P[12].x), by = static_cast<float>(P[12].y);
    // The path goes down the right side and up the left. The first arc runs from -60 to 60
    // degrees, between the neck's right-hand cuts, and the second from 120 to 240, between the
    // left-hand ones. The side of two thirds of W must match the radius used in Layout.
    tap.Lines({P[8], P[9], P[11]})
        .ArcF(bx, by, side, side, -60, 120)
        .Lines({P[14], P[16], P[17], P[15], P[13]})
        .ArcF(bx, by, side, side, 120, 120)
        .Lines({P[10], P[8]});
    const int n = BuretTickCount(d.BuretWidth, d.BuretHeight);
    const auto x0 = static_cast<Gdiplus::REAL>(P[2].x);
    const auto x1 = static_cast<Gdiplus::REAL>(P[2].x + d.BuretWidth * 0.5);
    for (int i = 1; i <= n; ++i) {
        const auto y = static_cast<Gdiplus::REAL>(P[4].y - static_cast<double>(d.BuretWidth) * i * 0.5);
        ticks.Figure().AddLine(x0, y, x1, y);
    }
    // The level is measured up from P8, the foot of the outline, and not from the tip below the
    // tap. The liquid goes first so that the lines lie over it.
    painter.FillRegion(*painter.LiquidRegion(outline, (P[2].x + P[3].x) / 2,
                                             Tr(static_cast<double>(P[8].y) - d.ReagentHeight), false),
                       CZVDChemPainter::Argb(d.ReagentTrans, d.ReagentColor));
    painter.Stroke(outline);
    painter.Stroke(tap);
    painter.Stroke(ticks);
    painter.Fill(tap, Gdiplus::Color(kTapGrey));
}

// ---------------------------------------------------------------------------------------
// Alkaline burette, in integer arithmetic.

POINT CZVDPlayMAlkalineBuret::Layout(const CZVDAlkalineBuret& d, double L, double T)
{
    // The wide type keeps products such as 7 * W from overflowing. Multiplying before dividing
    // matters too: for W 25, 7 * W / 30 is 5, while W / 30 first would give 0. Dropped fractions
    // can make the sides uneven: the rim then overhangs by 2 on the left and 3 on the right.
    const long long W = d.BuretWidth;
    P[0] = Pt(L + Div(7 * W, 30), T);
    P[1] = Pt(P[0].x + Div(6 * W, 5), T);
    P[2] = Pt(P[0].x + Div(W, 10), T + Div(W, 10));
    P[3] = Pt(static_cast<double>(P[2].x) + W, P[2].y);
    P[4] = Pt(P[0].x, static_cast<double>(P[2].y) + d.BuretHeight);
    P[5] = Pt(P[1].x, P[4].y);
    P[6] = Pt(P[0].x + Div(W, 3), P[4].y + Div(W, 5));
    P[7] = Pt(P[1].x - Div(W, 3), P[6].y);
    P[8] = Pt(L, P[6].y + Div(5 * W, 4));
    P[9] = Pt(P[0].x, static_cast<double>(P[6].y) + W);
    P[10] = Pt(P[1].x, P[9].y);
    P[11] = Pt(P[0].x, P[9].y + Div(W, 2));
    P[12] = Pt(P[1].x, P[11].y);
    P[13] = Pt(P[1].x + Div(W, 3), P[9].y - Div(W, 2));
    P[14] = Pt(P[13].x, P[11].y + Div(W, 2));
    P[15] = Pt(Div(static_cast<long long>(P[0].x) + P[1].x, 2), P[11].y + 4.0 * W);
    // Unlike the other two layouts this one adds no margin for the line width: the points reach
    // the rectangle's own edges.
    return POINT{P[13].x, P[15].y};
}

void CZVDPlayMAlkalineBuret::PaintWith(CZVDChemPainter& painter, const CZVDAlkalineBuret& d)
{
    const long long W = d.BuretWidth;
    CZVDChemPath outline, key, ticks;
    outline.Lines({P[0], P[1], P[3], P[5], P[7], P[15], P[6], P[4], P[2], P[0]});
    key.Lines({P[8], P[9], P[10], P[14], P[13], P[12], P[11], P[8]});
    const int n = BuretTickCount(d.BuretWidth, d.BuretHeight);
    const LONG x1 = Tr(static_cast<double>(P[2].x) + Div(W, 2));
    for (int i = 1; i <= n; ++i) {
        // The product is halved as a whole, so rounding does not build up: for W 25 the third mark
        // is 37 up, not three times 12.
        const LONG y = Tr(static_cast<double>(P[4].y) - Div(W * i, 2));
        ticks.Figure().Lines({POINT{P[2].x, y}, POINT{x1, y}});
    }
    // Here the level is measured up from P15, the pointed tip, so the same ReagentHeight means a
    // different place than in the acidic burette.
    painter.FillLiquid(outline, Div(static_cast<long long>(P[0].x) + P[1].x, 2),
                       Tr(static_cast<double>(P[15].y) - d.ReagentHeight), d.ReagentColor, d.ReagentTrans);
    painter.Stroke(outline);
    // The grey goes over the stroked outline and hides the tube's lines behind the key; the key's
    // own outline then goes on top.
    painter.Fill(key, Gdiplus::Color(kTapGrey));
    painter.Stroke(key);
    painter.Stroke(ticks);
}

// ---------------------------------------------------------------------------------------
// Dropper.

POINT CZVDPlayMBurette::Layout(const CZVDBurette& d, double L, double T)
{
    const double W = d.BuretteWidth, m = d.LineWidth + 2.0;
    P[0] = Pt(L + m, T + m);
    P[1] = Pt(P[0].x + 0.5 * W, P[0].y + (1.5 + std::sqrt(2.0)) * W);
    P[2] = Pt(P[0].x + 1.5 * W, P[1].y);
    P[3] = Pt(P[1].x, P[1].y + 3 * W);
    P[4] = Pt(P[2].x, P[3].y);
    P[5] = Pt(P[1].x + 0.2 * W, P[3].y);
    P[6] = Pt(P[2].x - 0.2 * W, P[3].y);
    P[7] = Pt(P[5].x, P[3].y + 10 * W);
    P[8] = Pt(P[6].x, P[7].y);
    P[9] = Pt((P[6].x + P[5].x) * 0.5, P[7].y + W);
    // Kept in a member because PaintWith needs it for the bulb's arc. It is about 19.47 degrees
    // whatever the size.
    Angle = std::asin(0.3333333333333333) * 57.29577957855229;
    return Pt(Tr(P[0].x + 2 * W) + m, P[9].y + m);
}

void CZVDPlayMBurette::PaintWith(CZVDChemPainter& painter, const CZVDBurette& d)
{
    const double W = d.BuretteWidth;
    CZVDChemPath bulb, tube;
    // The arc leaves a gap of twice Angle around 90 degrees, which points straight down: it starts
    // at about 109.47, sweeps about 321.06 and ends at about 70.53. The lines then lead through
    // the neck's four corners, and Close joins the last one to the arc's start.
    bulb.Arc(P[0].x, P[0].y, Tr(2 * W), Tr(3 * W), Angle + 90, 360 - 2 * Angle)
        .Lines({P[2], P[4], P[3], P[1]})
        .Close();
    tube.Lines({P[5], P[7], P[9], P[8], P[6]});
    painter.Fill(bulb, CZVDChemPainter::Argb(150, d.LineColor));
    painter.Stroke(tube);
    painter.Stroke(bulb);
}
