/*
 * Lays out and paints two horizontal glass tubes from a single size unit. Layout stores truncated
 * points, and for the drying tube also the two angles at which its walls meet the bulb; PaintWith
 * turns these into lines and arcs, so it depends on a layout made with the same keys. The
 * condenser gets its coolant by subtracting one region from another, while the drying tube is
 * outline only.
 */
#include "objects/chemistry/ZVDCondensers.h"

#include <cmath>

#include "objects/chemistry/ZVDChemPainter.h"

namespace {

// std::asin returns radians, while the path's arcs take degrees.
constexpr double kCondDegreesPerRadian = 57.29577957855229;

}  // namespace

// ---------------------------------------------------------------------------------------
// Condenser.

CZVDPlayMObject* CZVDCondenseCanal::CreatePlayModel() { return NewPlayModel<CZVDPlayMCondenseCanal>(); }

void CZVDCondenseCanal::ExchangeKeys(CZVDChemKeys& keys)
{
    keys.Color("LineColor", LineColor)
        .Color("ReagentColor", ReagentColor)
        .Int("LineWidth", LineWidth)
        .Int("ReagentTrans", ReagentTrans)
        .Int("CanalHeight", CanalHeight)
        .Int("CanalWidth", CanalWidth);
}

POINT CZVDPlayMCondenseCanal::Layout(const CZVDCondenseCanal& d, double L, double T)
{
    const double h = d.CanalHeight, m = d.LineWidth + 2.0;
    // The 2 * h above y0 is room for the inlet nozzle, whose top then lies at T + m. With L = T =
    // 0, h = 10, CanalWidth = 50 and LineWidth = 2: y0 = 24, x1 = 34, y2 = 34, x2 = 234 and x3 =
    // 274.
    const double x0 = L + m, y0 = T + m + 2 * h, x1 = x0 + 3 * h;
    const double y1 = Tr(0.5 * h + y0), y2 = Tr(0.5 * h + y1);
    const double x2 = x1 + d.CanalWidth + 15 * h, x3 = x2 + 4 * h;
    const double x4 = Tr(0.5 * h + x2), x5 = Tr(1.5 * h + x4);
    const POINT at[28] = {
        Pt(x0, y0),          Pt(x1, y1),          Pt(x0, y0 + 3 * h),      Pt(x1, y1 + 2 * h),
        Pt(x1, y2),          Pt(x2, y2),          Pt(x1, y2 + h),          Pt(x2, y2 + h),
        Pt(x3, y2),          Pt(x3 + 2 * h, y2),  Pt(x3, y2 + h),          Pt(x3 + 3 * h, y2 + h),
        Pt(x4, y2 - h),      Pt(x5, y2 - h),      Pt(x4, y2 + 2 * h),      Pt(x5, y2 + 2 * h),
        Pt(x1, y0 - h),      Pt(x1 + 15 * h, y0 - h),
        Pt(x1 + 3 * h, y0 - 2 * h), Pt(x1 + 4 * h, y0 - 2 * h), Pt(x1 + 3 * h, y0 - h), Pt(x1 + 4 * h, y0 - h),
        Pt(x1, y0 + 4 * h),  Pt(x1 + 15 * h, y0 + 4 * h),
        Pt(x1 + 11 * h, y0 + 4 * h), Pt(x1 + 12 * h, y0 + 4 * h), Pt(x1 + 11 * h, y0 + 5 * h), Pt(x1 + 12 * h, y0 + 5 * h),
    };
    for (int i = 0; i < 28; ++i) P[i] = at[i];
    // The outlet nozzle is the lowest part and the slanted tip reaches furthest right. In the
    // example above they end at y 74 and x 304, giving (308, 78).
    return Pt(x3 + 3 * h + m, y2 + 4 * h + m);
}

void CZVDPlayMCondenseCanal::PaintWith(CZVDChemPainter& painter, const CZVDCondenseCanal& d)
{
    const double h = d.CanalHeight;
    // The arc box is four units wide, so the jacket's corners have a radius of two units, which is
    // why the straight sides start and stop 2 * h from each corner.
    const LONG s = Tr(4 * h);
    const auto at = [this](int i, double dx, double dy) { return Pt(P[i].x + dx, P[i].y + dy); };
    CZVDChemPath inner, jacket;
    // The rim is a figure of its own. The tube's outline stays open between P6 and P4, where it
    // meets the rim's right side, already drawn as P1 to P3.
    inner.Lines({P[0], P[1], P[3], P[2], P[0]})
        .Figure()
        .Lines({P[4], P[5], P[12], P[13], P[8], P[9], P[11], P[10], P[15], P[14], P[7], P[6]});
    jacket.Arc(P[16].x, P[16].y, s, s, 180, 90)
        .Lines({at(16, 3 * h, 0), P[20], P[18], P[19], P[21], at(17, -2 * h, 0)})
        .Arc(P[17].x - s, P[17].y, s, s, 270, 90)
        .Lines({at(17, 0, 2 * h), at(23, 0, -2 * h)})
        .Arc(P[23].x - s, P[23].y - s, s, s, 0, 90)
        .Lines({at(23, -2 * h, 0), P[25], P[27], P[26], P[24], at(22, 2 * h, 0)})
        .Arc(P[22].x, P[22].y - s, s, s, 90, 90)
        .Lines({at(22, 0, -2 * h), at(16, 0, 2 * h)});

    // The coolant fills the jacket outside the inner tube.
    Gdiplus::Region coolant(&jacket), tube(&inner);
    // Xor leaves what lies in exactly one shape, and intersecting with the jacket then drops the
    // tube's parts outside it, so jacket minus tube remains. The coolant region must still be the
    // whole jacket when Xor reads it.
    tube.Xor(&coolant);
    coolant.Intersect(&tube);
    painter.FillRegion(coolant, CZVDChemPainter::Argb(d.ReagentTrans, d.ReagentColor));
    painter.Stroke(inner);
    painter.Stroke(jacket);
}

// ---------------------------------------------------------------------------------------
// Drying tube.

CZVDPlayMObject* CZVDDryCanal::CreatePlayModel() { return NewPlayModel<CZVDPlayMDryCanal>(); }

void CZVDDryCanal::ExchangeKeys(CZVDChemKeys& keys)
{
    keys.Color("LineColor", LineColor)
        .Int("LineWidth", LineWidth)
        .Int("CanalLeftWidth", CanalLeftWidth)
        .Int("CanalRightWidth", CanalRightWidth)
        .Int("CanalHeight", CanalHeight);
}

POINT CZVDPlayMDryCanal::Layout(const CZVDDryCanal& d, double L, double T)
{
    // The bulb rises four units above the rim's top, so y0 leaves that room below T. Its radius of
    // six units puts its centre at y0 + 2 * h, the axis of both tubes.
    const double h = d.CanalHeight, RW = d.CanalRightWidth, m = d.LineWidth + 2.0;
    const double x0 = L + m, y0 = T + 4 * h + m;
    // The left tube is three units high, so its walls lie 1.5 off the axis and meet the circle
    // sqrt(36 - 2.25) = sqrt(33.75) units from the centre. The right tube is one unit high, giving
    // sqrt(36 - 0.25) = sqrt(35.75). With h = 10 and x2 = 49, x3 is 47 and x4 is 166.
    const double x1 = Tr(0.5 * h + x0), y1 = Tr(y0 + 0.5 * h), y2 = Tr((y0 + 4 * h) - 0.5 * h);
    const double x2 = x1 + d.CanalLeftWidth;
    // The bulb's box from where the left tube's walls meet its circle; the right tube's
    // walls meet it at x4.
    const double x3 = Tr((Root(33.75) - 6) * h + x2), x4 = Tr((Root(35.75) + 6) * h + x3);
    // The sines are wall offset over radius: 1.5 / 6 and 0.5 / 6, about 14.48 and 4.78 degrees.
    // They do not change with h.
    leftAngle_ = std::asin(0.25) * kCondDegreesPerRadian;
    rightAngle_ = std::asin(0.08333333333333333) * kCondDegreesPerRadian;
    P[0] = Pt(x0, y0);
    P[1] = Pt(x1, y0);
    P[2] = Pt(x0, y0 + 4 * h);
    P[3] = Pt(x1, y0 + 4 * h);
    P[4] = Pt(x1, y1);
    P[5] = Pt(x2, y1);
    P[6] = Pt(x1, y2);
    P[7] = Pt(x2, y2);
    P[8] = Pt(x3, y0 - 4 * h);
    P[9] = Pt(x4, y1 + h);
    P[10] = Pt(x4 + RW, y1 + h);
    P[11] = Pt(x4, y1 + 2 * h);
    // One unit further right than the upper wall's end, which gives the slanted opening.
    P[12] = Pt(x4 + RW + h, y1 + 2 * h);
    return Pt(x4 + RW + h + m, static_cast<double>(P[8].y) + 12 * h + m);
}

void CZVDPlayMDryCanal::PaintWith(CZVDChemPainter& painter, const CZVDDryCanal& d)
{
    const LONG box = Tr(12.0 * d.CanalHeight);
    // About 160.74 degrees for both arcs. The upper one runs clockwise from 194.48 to 355.22 and
    // the lower one from 4.78 to 165.52, leaving gaps where the tubes enter.
    const double sweep = 180 - leftAngle_ - rightAngle_;
    CZVDChemPath path;
    // After the rim, one open line follows the upper wall, the bulb's top, the right tube, the
    // bulb's bottom and the lower wall back to the rim. GDI+ bridges the small gaps that
    // truncation leaves between walls and arcs.
    path.Lines({P[0], P[1], P[3], P[2], P[0]})
        .Figure()
        .Lines({P[4], P[5]})
        .Arc(P[8].x, P[8].y, box, box, leftAngle_ + 180, sweep)
        .Lines({P[9], P[10], P[12], P[11]})
        .Arc(P[8].x, P[8].y, box, box, rightAngle_, sweep)
        .Lines({P[7], P[6]});
    painter.Stroke(path);
}
