/*
 * Draws four small tools whose shapes are mostly multiples of a single size. Layout stores a few
 * key points in P and returns the far corner with the line margin; PaintWith reads them back,
 * derives the remaining coordinates and builds paths of arcs and lines. Translucent fills are laid
 * down before the strokes, so the outlines stay crisp on top. Parts that must not be filled get a
 * path of their own.
 */
#include "objects/chemistry/ZVDTools.h"

#include <cmath>

#include "objects/chemistry/ZVDChemPainter.h"

// ---------------------------------------------------------------------------------------
// Forceps.

CZVDPlayMObject* CZVDForceps::CreatePlayModel() { return NewPlayModel<CZVDPlayMForceps>(); }

void CZVDForceps::ExchangeKeys(CZVDChemKeys& keys)
{
    keys.Color("LineColor", LineColor)
        .Int("LineWidth", LineWidth)
        .Int("ForcepsWidth", ForcepsWidth)
        .Int("ForcepsHeight", ForcepsHeight);
}

POINT CZVDPlayMForceps::Layout(const CZVDForceps& d, double L, double T)
{
    const double W = d.ForcepsWidth, m = d.LineWidth + 2.0, x0 = L + m, y0 = T + m;
    // For a width of 20 these are y0 + 15, y0 + 95 and y0 + 175. The first equals the hinge's
    // radius, so the half circle's flat side falls exactly on y1.
    const LONG y1 = Tr(y0 + 0.75 * W), y2 = Tr(y1 + 4 * W), y3 = Tr(y2 + 4 * W);
    P[0] = Pt(x0, y0);
    P[1] = Pt(x0 + 1.5 * W, y1);
    P[2] = Pt(x0 + 0.25 * W, y2);
    P[3] = POINT{P[2].x, y3};
    P[4] = Pt(x0, static_cast<double>(y3) + d.ForcepsHeight);
    return Pt(P[1].x + m, P[4].y + m);
}

void CZVDPlayMForceps::PaintWith(CZVDChemPainter& painter, const CZVDForceps& d)
{
    const LONG x0 = P[0].x, y0 = P[0].y, x2 = P[1].x, y1 = P[1].y, x3 = P[2].x, y2 = P[2].y, y3 = P[3].y;
    const LONG y4 = P[4].y, x3w = Tr(static_cast<double>(x3) + d.ForcepsWidth), hinge = Tr(1.5 * d.ForcepsWidth);
    CZVDChemPath path;
    // The upper figure tapers from 1.5 widths at the hinge to one width at y2. The lower one
    // widens again to 1.5 at y3 and narrows to one at the tips; its top edge is left out because
    // the upper figure already draws it. Of P4 only the y is used.
    path.Arc(x0, y0, hinge, hinge, 180, 180)
        .Lines({{x2, y1}, {x0, y1}, {x3, y2}, {x3w, y2}, {x2, y1}})
        .Figure()
        .Lines({{x3w, y2}, {x2, y3}, {x3w, y4}, {x3, y4}, {x0, y3}, {x3, y2}});
    painter.Fill(path, CZVDChemPainter::Argb(100, d.LineColor));
    painter.Stroke(path);
}

// ---------------------------------------------------------------------------------------
// Medicine spoon.

CZVDPlayMObject* CZVDDrugTbs::CreatePlayModel() { return NewPlayModel<CZVDPlayMDrugTbs>(); }

void CZVDDrugTbs::ExchangeKeys(CZVDChemKeys& keys)
{
    keys.Color("LineColor", LineColor).Int("LineWidth", LineWidth).Int("TbsHeight", TbsHeight);
}

POINT CZVDPlayMDrugTbs::Layout(const CZVDDrugTbs& d, double L, double T)
{
    const double S = d.TbsHeight, m = d.LineWidth + 2.0, x0 = L + m, y0 = T + m;
    P[0] = Pt(x0, y0);
    P[1] = Pt(x0 + 10 * S, y0 + S);
    P[2] = Pt(x0 + 40 * S, y0 + 2 * S);
    // The bowl's ellipse starts 2 S above y0 and is 6 S high, so its lowest point is y0 + 4 S,
    // well below the handle.
    return Pt(P[2].x + m, y0 + 4 * S + m);
}

void CZVDPlayMDrugTbs::PaintWith(CZVDChemPainter& painter, const CZVDDrugTbs& d)
{
    const double S = d.TbsHeight;
    const LONG x0 = P[0].x, y0 = P[0].y, xh = P[1].x, yh = P[1].y, xe = P[2].x, yl = P[2].y;
    const LONG w = Tr(10 * S), rim = Tr(2 * S);
    CZVDChemPath rimPath, spoon;
    rimPath.Arc(x0, y0, w, rim, 180, 180);
    // The front half of the rim runs right to left and the bowl's lower half returns left to
    // right, which encloses the bowl's visible side. Both ellipses are centred on y0 + S, so their
    // ends meet. The rim's back half stays in rimPath and is stroked without a fill.
    spoon.Arc(x0, y0, w, rim, 0, 180)
        .Arc(x0, Tr(y0 - 2 * S), w, Tr(6 * S), 180, -180)
        .Figure()
        .Lines({{xh, yh}, {xe, yh}, {xe, yl}, {xh, yl}, {xh, yh}});
    painter.Fill(spoon, CZVDChemPainter::Argb(100, d.LineColor));
    painter.Stroke(spoon);
    painter.Stroke(rimPath);
}

// ---------------------------------------------------------------------------------------
// Combustion spoon.

CZVDPlayMObject* CZVDBurnTbs::CreatePlayModel() { return NewPlayModel<CZVDPlayMBurnTbs>(); }

void CZVDBurnTbs::ExchangeKeys(CZVDChemKeys& keys)
{
    keys.Color("LineColor", LineColor)
        .Int("LineWidth", LineWidth)
        .Int("TbsWidth", TbsWidth)
        .Int("TbsHeight", TbsHeight);
}

POINT CZVDPlayMBurnTbs::Layout(const CZVDBurnTbs& d, double L, double T)
{
    const double W = d.TbsWidth, m = d.LineWidth + 2.0, x0 = L + m, y0 = T + m;
    P[0] = Pt(x0, y0);
    P[1] = Pt(x0 + W, y0 + d.TbsHeight);
    // The cup hangs half its diameter, 5 W, below the rod's end: a rod width of 4 gives a cup 40
    // across and 20 deep.
    return Pt(x0 + 10 * W + m, P[1].y + 5 * W + m);
}

void CZVDPlayMBurnTbs::PaintWith(CZVDChemPainter& painter, const CZVDBurnTbs& d)
{
    const double W = d.TbsWidth;
    const LONG x0 = P[0].x, y0 = P[0].y, xw = P[1].x, y1 = P[1].y, cup = Tr(10 * W);
    CZVDChemPath rod, cupPath;
    rod.Lines({{xw, y1}, {xw, y0}, {x0, y0}, {x0, y1}, {xw, y1}});
    // Only the lower half of the circle is drawn; the line along y1 closes it as the cup's flat
    // rim, on whose left end the rod stands.
    cupPath.Arc(x0, Tr(y1 - 5 * W), cup, cup, 180, -180).Lines({Pt(x0 + 10 * W, y1), POINT{x0, y1}});
    painter.Fill(rod, CZVDChemPainter::Argb(150, d.LineColor));
    painter.Stroke(cupPath);
    painter.Stroke(rod);
}

// ---------------------------------------------------------------------------------------
// Evaporating dish.

CZVDPlayMObject* CZVDEvaporatingDish::CreatePlayModel() { return NewPlayModel<CZVDPlayMEvaporatingDish>(); }

void CZVDEvaporatingDish::ExchangeKeys(CZVDChemKeys& keys)
{
    keys.Color("LineColor", LineColor).Int("LineWidth", LineWidth).Int("DishWidth", DishWidth);
}

// The angle is about 82.09 degrees. It can be fixed once because the dish's proportions do not
// change with its width.
CZVDPlayMEvaporatingDish::CZVDPlayMEvaporatingDish() : theta_(std::atan(7.2) * 57.29577957855229) {}

POINT CZVDPlayMEvaporatingDish::Layout(const CZVDEvaporatingDish& d, double L, double T)
{
    const double D = d.DishWidth, m = d.LineWidth + 2.0, x0 = L + m, y0 = T + m;
    // The rim's box is D by 0.25 D and the bowl's D by 0.75 D, starting 0.25 D higher, so both are
    // centred on y0 + 0.125 D and meet at the left and right ends. The bowl's box may reach above
    // the drawing, but only its lower half is used.
    P[0] = Pt(x0, y0);
    P[1] = Pt(x0, y0 - 0.25 * D);
    P[2] = Pt(x0 + 0.05 * D, y0 + 0.25 * D);
    return Pt(x0 + D + m, static_cast<double>(Tr(y0 + 0.5 * D)) + m);
}

void CZVDPlayMEvaporatingDish::PaintWith(CZVDChemPainter& painter, const CZVDEvaporatingDish& d)
{
    const LONG D = d.DishWidth, rimH = Tr(0.25 * D), bowlH = Tr(0.75 * D);
    const POINT rim = P[0], bowl = P[1], lip = P[2];
    CZVDChemPath dish, rimPath;
    // The first arc covers the rim from about 172.09 to 180 degrees, the second the bowl from left
    // to right, and the third the front rim back to about 167.09. The 5 degrees left open are
    // bridged through the lip point, which forms the spout.
    dish.Arc(rim.x, rim.y, D, rimH, theta_ + 90, 90 - theta_)
        .Arc(bowl.x, bowl.y, D, bowlH, 180, -180)
        .Arc(rim.x, rim.y, D, rimH, 0, theta_ + 85)
        .Lines({lip, lip})
        .Close();
    rimPath.Arc(rim.x, rim.y, D, rimH, 180, 180);
    painter.Fill(dish, CZVDChemPainter::Argb(100, d.LineColor));
    painter.Stroke(rimPath);
    painter.Stroke(dish);
}
