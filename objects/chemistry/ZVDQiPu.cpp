/*
 * Builds the gas generator's outline from one unit, QiPuWidth, and paints it with its two liquids
 * and its solid. Layout fills P from the mouth downward, hanging most points on ones already
 * placed, so the order of its statements matters. PaintWith joins the points with arcs into three
 * paths: the upper vessel, the middle vessel with its outlet, and the lower bulb. The fillings are
 * cut to these shapes and painted first, then the outlines are stroked over them.
 */
#include "objects/chemistry/ZVDQiPu.h"

#include <cmath>
#include <memory>

#include "objects/chemistry/ZVDChemPainter.h"
#include "player/ZVDPlayMObjectInternal.h"

namespace {

// PaintWith's angles come from std::acos in radians, while Arc takes degrees.
constexpr double kQiPuDegreesPerRadian = 57.29577957855229;

}  // namespace

CZVDPlayMObject* CZVDQiPu::CreatePlayModel() { return NewPlayModel<CZVDPlayMQiPu>(); }

// The strings are the keys under which the values are saved, so renaming one cuts existing
// documents off from its value.
void CZVDQiPu::ExchangeKeys(CZVDChemKeys& keys)
{
    keys.Color("LineColor", LineColor)
        .Color("ReagentColor", ReagentColor)
        .Color("SolidColor", SolidColor)
        .Int("LineWidth", LineWidth)
        .Int("ReagentTrans", ReagentTrans)
        .Int("SolidTrans", SolidTrans)
        .Int("ReagentHeightUp", ReagentHeightUp)
        .Int("ReagentHeightDown", ReagentHeightDown)
        .Int("SolidHeight", SolidHeight)
        .Int("QiPuWidth", QiPuWidth);
}

// The mouth starts 6w in because the lower bulb reaches further left: P[41] ends up 6w left of
// P[0], at L + m. Mouth, globes and bulb share one centre line, 2w right of P[0].
POINT CZVDPlayMQiPu::Layout(const CZVDQiPu& d, double L, double T)
{
    const long long W = d.QiPuWidth;
    const double w = d.QiPuWidth, m = d.LineWidth + 2.0, k = 1.2000000000000002;
    P[0] = Pt(L + 6 * w + m, T + m);
    P[1] = Pt(P[0].x + 4 * w, P[0].y);
    P[2] = Pt(P[0].x, P[0].y + Div(W, 2));
    P[3] = Pt(P[1].x, P[2].y);
    P[4] = Pt(P[0].x, P[2].y + Div(W, 10));
    P[5] = Pt(P[1].x, P[4].y);
    P[6] = Pt(P[0].x + w, P[4].y + Div(W, 2));
    P[7] = Pt(P[1].x - w, P[6].y);
    // The neck's half-width is w and the globe's radius 4w, so the neck meets the circle sqrt(16 -
    // 1) w above the centre, while the box corner P[8] is 4w above it. With w = 10 the box starts
    // about 1.3 above P[6].
    P[8] = Pt(P[0].x - 2 * w, P[6].y + (std::sqrt(15.0) - 4) * w);
    P[9] = Pt(P[6].x, P[8].y + (std::sqrt(15.0) + 4) * w);
    P[10] = Pt(P[7].x, P[9].y);
    P[11] = Pt(P[9].x + Div(W, 2), P[10].y + 15 * w);
    P[12] = Pt(P[11].x + w, P[11].y);
    P[13] = Pt(P[9].x - Div(W, 2), P[10].y);
    P[14] = Pt(P[13].x + 3 * w, P[13].y);
    P[15] = Pt(P[13].x, P[14].y + Div(W, 2));
    P[16] = Pt(P[14].x, P[15].y);
    // This neck is 3w wide, so its half-width of 1.5w gives sqrt(16 - 2.25) instead.
    P[17] = Pt(P[8].x, P[16].y + (std::sqrt(13.75) - 4) * w);
    P[20] = Pt(P[17].x + Div(13 * W, 4), P[17].y + 8 * w);
    P[21] = Pt(P[20].x + Div(3 * W, 2), P[20].y);

    // The outlet, laid out upright and turned 45 degrees about the middle globe's centre.
    POINT* A = &P[22];
    A[0] = Pt(P[15].x + 0.5 * w, P[17].y - 0.5 * w);
    A[1] = Pt(P[16].x - 0.5 * w, A[0].y);
    A[2] = Pt(A[0].x, P[17].y);
    A[3] = Pt(A[1].x, P[17].y);
    A[4] = Pt(A[2].x + 0.5 * w, P[17].y);
    A[5] = Pt(A[3].x - 0.5 * w, P[17].y);
    A[6] = Pt(A[4].x, P[17].y + 0.5 * w);
    A[7] = Pt(A[5].x, A[6].y);
    A[8] = Pt(A[6].x + 0.25 * w, A[7].y + 0.5 * w);
    A[9] = Pt(A[7].x - 0.25 * w, A[8].y);
    A[10] = Pt(A[8].x, A[9].y - 4 * w);
    A[11] = Pt(A[9].x, A[10].y + w * 0.5 / std::sqrt(2.0));
    TurnPoints(A, 12, P[17].x + 4 * w, P[17].y + 4 * w, 45);

    // The gas tube and the stopcock stay level, so they are measured from P[32] and P[33] after
    // TurnPoints has moved those two.
    P[18] = Pt(P[32].x + 8 * w, P[32].y);
    P[19] = Pt(P[18].x, P[33].y);
    P[34] = Pt(P[32].x + 2 * w, P[32].y - 0.5 * w);
    P[35] = Pt(P[34].x + w, P[34].y);
    P[36] = Pt(P[34].x + 0.25 * w, P[34].y + 0.25 * w);
    P[37] = Pt(P[35].x - 0.25 * w, P[36].y);
    P[38] = Pt(P[36].x, P[19].y + 0.25 * w);
    P[39] = Pt(P[37].x, P[38].y);
    P[40] = Pt(P[36].x + 0.25 * w, P[38].y + 0.25 * w);
    P[41] = Pt(P[17].x - 4 * w, P[17].y + 8 * w);

    // The lower bulb's tubulure, turned 315 degrees about the bulb's centre.
    POINT* B = &P[42];
    // B works on copies, so P[20] and P[21] stay at the middle globe's lower opening while the
    // copies are turned. The last pair widens the lip by 0.2w on each side.
    B[0] = P[20];
    B[1] = P[21];
    B[2] = Pt(P[20].x, P[20].y - w);
    B[3] = Pt(P[21].x, P[21].y - w);
    B[4] = Pt(P[20].x - 0.2 * w, P[20].y - k * w);
    B[5] = Pt(P[21].x + 0.2 * w, P[21].y - k * w);
    TurnPoints(B, 6, P[41].x + 8 * w, P[41].y + 8 * w, 315);

    // The flat base runs through the centre of the bulb's 16w circle, so the glass is its upper
    // half.
    P[48] = Pt(P[41].x, P[41].y + 8 * w);
    P[49] = Pt(P[48].x + 16 * w, P[48].y);
    return Pt(P[18].x + m, P[49].y + m);
}

// ReagentHeightUp counts from the stem's lower end and the stem is 15w long: with w = 10, a value
// of 200 fills the stem and stands 50 deep in the upper globe.
void CZVDPlayMQiPu::PaintWith(CZVDChemPainter& painter, const CZVDQiPu& d)
{
    const double w = d.QiPuWidth;
    // Each cosine is an opening's half-width over the radius: 1/4 for the upper globe, 1.5/4 and
    // 0.75/4 for the middle globe's top and bottom, 1/8 for the bulb. alpha is about 75.5 degrees,
    // so the right arc runs from -75.5 to 75.5 and the left one from 104.5 to 255.5.
    const double alpha = std::acos(0.25) * kQiPuDegreesPerRadian;
    const double beta1 = std::acos(0.375) * kQiPuDegreesPerRadian, beta2 = std::acos(0.1875) * kQiPuDegreesPerRadian;
    const double gamma = std::acos(0.125) * kQiPuDegreesPerRadian;
    const LONG globe = Tr(8 * w), bulb = Tr(16 * w);

    CZVDChemPath upper, middle, lower;
    upper.Lines({P[0], P[1], P[3], P[2], P[0]})
        .Figure()
        .Lines({P[4], P[5], P[7]})
        .Arc(P[8].x, P[8].y, globe, globe, -alpha, 2 * alpha)
        .Lines({P[10], P[12], P[11], P[9]})
        .Arc(P[8].x, P[8].y, globe, globe, 180 - alpha, 2 * alpha)
        .Lines({P[6], P[4]});
    middle.Lines({P[15], P[13], P[14], P[16]})
        .Arc(P[17].x, P[17].y, globe, globe, -beta1, beta1 + beta2)
        .Lines({P[21], P[20]})
        .Arc(P[17].x, P[17].y, globe, globe, 180 - beta2, beta1 + beta2)
        .Lines({P[15], P[16]})
        .Figure()
        .Lines({P[30], P[31], P[33], P[19], P[18], P[32], P[30]})
        .Figure()
        .Lines({P[26], P[28], P[29], P[27]})
        .Figure()
        .Lines({P[22], P[23], P[25], P[24], P[22]})
        .Figure()
        .Lines({P[34], P[35], P[36], P[38], P[40], P[39], P[37], P[34]});
    lower.Arc(P[41].x, P[41].y, bulb, bulb, -gamma, gamma)
        .Lines({P[49], P[48]})
        .Arc(P[41].x, P[41].y, bulb, bulb, 180, gamma)
        .Figure()
        .Lines({P[42], P[44], P[47], P[46], P[45], P[43]});

    // The upper liquid in the upper globe and the long stem.
    painter.FillLiquid(upper, Tr((P[9].x + P[10].x) * 0.5), Tr(static_cast<double>(P[11].y) - d.ReagentHeightUp),
                       d.ReagentColor, d.ReagentTrans);

    // The solid: a zigzag-topped block in the middle globe, level on screen.
    const LONG cx = Tr(P[21].x + w), sy = Tr(static_cast<double>(P[20].y) - d.SolidHeight);
    // The block is 12w wide and 8w deep, as deep as the globe, and Intersect trims it to the
    // vessel. From z[4] on, each point repeats the one two places before it, 2w further right, so
    // z[14] lands straight above z[0].
    POINT z[15];
    z[0] = Pt(cx + 6 * w, sy + 8 * w);
    z[1] = Pt(cx - 6 * w, sy + 8 * w);
    z[2] = Pt(cx - 6 * w, sy);
    z[3] = Pt(cx - 5 * w, sy + 0.5 * w);
    for (int n = 4; n < 15; ++n) z[n] = Pt(z[n - 2].x + 2 * w, z[n - 2].y);
    painter.TurnBack(z, 15, cx, sy);
    CZVDChemPath solid;
    solid.Lines({z[0], z[1], z[2], z[3], z[4], z[5], z[6], z[7], z[8], z[9], z[10], z[11], z[12], z[13], z[14], z[0]});
    Gdiplus::Region solidRegion(&middle);
    solidRegion.Intersect(&solid);
    const Gdiplus::Color fore = CZVDChemPainter::Argb(d.SolidTrans, d.SolidColor);
    const Gdiplus::Color back = CZVDChemPainter::Argb(d.SolidTrans, 0);
    Gdiplus::HatchBrush hatch(Gdiplus::HatchStyleSphere, fore, back);
    painter.G().FillRegion(&hatch, &solidRegion);

    // The lower liquid in the lower bulb, rising into the middle globe.
    CZVDChemPath circle;
    circle.Arc(P[17].x, P[17].y, globe, globe, 0, 360);
    Gdiplus::Region vessel(&lower);
    // Joining the whole globe to the bulb lets the liquid rise past the bulb's top, 8w above the
    // base. With w = 10, a ReagentHeightDown of 100 fills the bulb and stands 20 deep in the
    // globe.
    vessel.Union(&circle);
    std::unique_ptr<Gdiplus::Region> band =
        painter.LevelBand(Tr(P[20].x - w), Tr(static_cast<double>(P[48].y) - d.ReagentHeightDown));
    vessel.Intersect(band.get());
    painter.FillRegion(vessel, CZVDChemPainter::Argb(d.ReagentTrans, d.ReagentColor));

    painter.Stroke(upper);
    painter.Stroke(middle);
    painter.Stroke(lower);
}
