/*
 * Draws a balance and a weight, and exchanges their settings with XML. The balance is built from
 * fixed point lists in design units: its Draw gives each piece a matrix that places, scales and
 * turns it, and the piece functions then draw in plain design coordinates. The weight takes the
 * other way: Layout computes four points from the knob's radius, and PaintWith joins them into one
 * closed path. Layout therefore has to run before PaintWith.
 */
#include "objects/chemistry/ZVDBalance.h"

#include <cmath>
#include <iterator>

#include "objects/chemistry/ZVDChemPainter.h"
#include "player/ZVDPlayMObjectInternal.h"
#include "player/ZVOCXPlayerCtrl.h"

namespace {

using Gdiplus::PointF;
using Gdiplus::REAL;

// The turn about the design space's middle and the beam's radians per degree.
constexpr REAL kMiddleX = 167.5f, kMiddleY = 130.5f;
// Used just for the height of the pans; the beam itself is turned by GDI+, which takes degrees.
constexpr double kRadiansPerDegree = 0.017453292222222222;

// The three stem lists form one outline in this order. Each begins where the one before ends, or a
// straight line joins them, as from (58, 33) to (58, 98).
const PointF kPanStemLeft[] = {{-1, 10}, {16, 28}, {58, 33}};
const PointF kPanStem[] = {{58, 98}, {60, 98}, {60, 163}, {63, 163}, {63, 98}, {65, 98}, {65, 33}};
const PointF kPanStemRight[] = {{65, 33}, {106, 28}, {122, 10}};

// The left side ends at (131, 14), where the curved top starts, and the top ends at (179, 14),
// where the right side starts. Moving one of these points means moving its twin.
const PointF kStandLeft[] = {{22, 211}, {149, 211}, {149, 191}, {144, 191}, {146, 83},
                             {148, 78}, {147, 30},  {142, 30},  {131, 14}};
const PointF kStandTop[] = {{131, 14}, {138, 5}, {156, 0}, {170, 3}, {179, 14}};
const PointF kStandRight[] = {{179, 14},  {172, 30},  {166, 30},  {167, 78},  {169, 84},  {173, 191},
                              {169, 191}, {169, 211}, {296, 211}, {298, 221}, {322, 257}, {299, 257},
                              {294, 252}, {30, 252},  {25, 257},  {0, 257},   {19, 222}};
// The middle mark, at x 156, meets the beam's pointer: the stand is placed at x 10 and the beam at
// x 13, so the mark and the pointer's tip at x 153 both come to 166 when the beam is level.
const PointF kStandMarks[][2] = {{{138, 5}, {141, 11}}, {{144, 2}, {145, 10}}, {{150, 2}, {151, 10}},
                                 {{156, 0}, {156, 10}}, {{162, 1}, {161, 10}}, {{167, 3}, {165, 11}},
                                 {{172, 6}, {169, 12}}};

const PointF kBeam[] = {{0, 100},   {14, 100},  {15, 96},   {20, 96},   {20, 100},  {37, 100},  {37, 90},
                        {43, 90},   {43, 85},   {143, 85},  {152, 75},  {153, 0},   {154, 75},  {165, 85},
                        {265, 85},  {265, 90},  {270, 90},  {270, 100}, {288, 100}, {288, 97},  {293, 97},
                        {293, 100}, {308, 100}, {308, 105}, {293, 105}, {293, 110}, {288, 110}, {288, 105},
                        {270, 105}, {270, 117}, {265, 117}, {265, 121}, {238, 121}, {238, 134}, {244, 134},
                        {244, 151}, {63, 151},  {63, 134},  {68, 134},  {68, 121},  {43, 121},  {43, 116},
                        {38, 117},  {38, 105},  {20, 105},  {20, 110},  {14, 110},  {14, 106},  {0, 106}};

// Taking the array by reference keeps its length in the type, so a list can gain or lose points
// without a count to update.
template <size_t N>
INT Count(const PointF (&)[N])
{
    return static_cast<INT>(N);
}

// One piece's pen and body brush.
struct Tools {
    // The pen's width is in the units of the current transform, so LineWidth grows and shrinks
    // with the object's scale.
    Gdiplus::Pen pen;
    Gdiplus::SolidBrush body;
    explicit Tools(const CZVDBalance& d)
        : pen(CZVDChemPainter::Argb(0xFF, d.LineColor), static_cast<REAL>(d.LineWidth)),
          body(CZVDChemPainter::Argb(d.ReagentTrans, d.ReagentColor))
    {
    }
};

void DrawPan(Gdiplus::Graphics& g, const CZVDBalance& d)
{
    Tools t(d);
    t.pen.SetLineJoin(Gdiplus::LineJoinRound);
    Gdiplus::SolidBrush white{Gdiplus::Color(0xFFFFFFFFu)};
    g.FillEllipse(&white, 0, 0, 120, 20);
    g.DrawEllipse(&t.pen, 0, 0, 120, 20);
    // This is the upper half of the inner ellipse: it starts at the left end and sweeps clockwise
    // over the top.
    g.DrawArc(&t.pen, 30, 12, 60, 10, -180, 180);
    Gdiplus::GraphicsPath stem(Gdiplus::FillModeAlternate);
    stem.AddCurve(kPanStemLeft, Count(kPanStemLeft));
    stem.AddLines(kPanStem, Count(kPanStem));
    stem.AddCurve(kPanStemRight, Count(kPanStemRight));
    // The arc runs along the dish's front rim from right to left and brings the outline back to
    // its start, so the fill covers the underside and leaves the white dish visible.
    stem.AddArc(0.0f, 0.0f, 120.0f, 20.0f, 0.0f, 180.0f);
    stem.CloseFigure();
    g.FillPath(&t.body, &stem);
    g.DrawPath(&t.pen, &stem);
}

void DrawStand(Gdiplus::Graphics& g, const CZVDBalance& d)
{
    Tools t(d);
    Gdiplus::GraphicsPath body(Gdiplus::FillModeAlternate);
    body.AddLines(kStandLeft, Count(kStandLeft));
    body.AddCurve(kStandTop, Count(kStandTop));
    body.AddLines(kStandRight, Count(kStandRight));
    body.CloseFigure();
    g.FillPath(&t.body, &body);
    // The marks come after the fill, which would otherwise cover them.
    for (const auto& mark : kStandMarks) g.DrawLine(&t.pen, mark[0], mark[1]);
    g.DrawPath(&t.pen, &body);
}

void DrawBeam(Gdiplus::Graphics& g, const CZVDBalance& d)
{
    Tools t(d);
    Gdiplus::GraphicsPath beam(Gdiplus::FillModeAlternate);
    beam.AddPolygon(kBeam, Count(kBeam));
    // The rectangle lies wholly inside the polygon, so the alternate fill mode leaves it empty and
    // it shows as a window in the beam. With the winding mode it could be filled in.
    beam.AddRectangle(Gdiplus::RectF(74, 121, 158, 13));
    g.FillPath(&t.body, &beam);
    for (int x = 84; x <= 224; x += 10) g.DrawLine(&t.pen, x, 134, x, 144);
    g.DrawPath(&t.pen, &beam);
    // The rider's left edge starts at the window's left edge, x 74. A CursorPos of 10 puts it at
    // 84, on the first tick, and 148 brings its right edge to 232, the window's right edge. The
    // value is not limited here.
    const REAL rider = 74.0f + static_cast<REAL>(d.CursorPos);
    g.DrawRectangle(&t.pen, rider, 133.0f, 10.0f, 20.0f);
    g.FillRectangle(&t.body, rider, 133.0f, 10.0f, 20.0f);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Balance.

CZVDPlayMObject* CZVDBalance::CreatePlayModel() { return NewPlayModel<CZVDPlayMBalance>(); }

void CZVDBalance::ExchangeKeys(CZVDChemKeys& keys)
{
    keys.Color("LineColor", LineColor)
        .Color("ReagentColor", ReagentColor)
        .Int("LineWidth", LineWidth)
        .Int("ReagentTrans", ReagentTrans)
        .Int("CursorPos", CursorPos)
        .Double("BarAngle", BarAngle);
}

BOOL CZVDPlayMBalance::Init(CZVOCXPlayerCtrl* control) { return InitApparatusModel(this, control); }

DWORD CZVDPlayMBalance::GetDrawFlags() { return GetBelowDrawFlags(this); }

// Rounds halves up to whole pixels: a scale of 1.5 gives 250.5 and 147 before rounding, and the
// result is (251, 147). Without data it is the corner itself.
POINT CZVDPlayMBalance::PivotOffset() const
{
    const CZVDBalance* d = GetData();
    if (!d) return POINT{0, 0};
    return POINT{playm::ToInt(std::floor(167 * d->ScaleX + 0.5)), playm::ToInt(std::floor(98 * d->ScaleY + 0.5))};
}

int CZVDPlayMBalance::Draw(DWORD /*objectTime*/, DWORD /*frameFlags*/)
{
    if (!m_bVisible) return 0;
    const CZVDBalance* d = GetData();
    HDC dc = m_pCtrl ? m_pCtrl->GetBackDC() : nullptr;
    if (!d || !dc) return ZVD_DRAW_VISIBLE;
    Gdiplus::Graphics g(dc);
    g.SetPageUnit(Gdiplus::UnitPixel);
    g.SetSmoothingMode(Gdiplus::SmoothingModeHighQuality);

    const auto L = static_cast<REAL>(m_rcCurrent.left), T = static_cast<REAL>(m_rcCurrent.top);
    const auto sx = static_cast<REAL>(d->ScaleX), sy = static_cast<REAL>(d->ScaleY);
    // The pans hang at the ends of an arm of 105 units, so their height changes by 105 times this
    // sine. At 30 degrees the left pan moves from 60 up to about 7.5 and the right one down to
    // about 112.5.
    const double s = std::sin(d->BarAngle * kRadiansPerDegree);
    const POINT pivot = PivotOffset();
    // Appended steps act after what the matrix already holds, so this turn works on placed and
    // scaled coordinates, and its centre must be given in those.
    const auto turnAbout = [](Gdiplus::Matrix& m, double degrees, REAL cx, REAL cy) {
        m.Translate(-cx, -cy, Gdiplus::MatrixOrderAppend);
        m.Rotate(static_cast<REAL>(degrees), Gdiplus::MatrixOrderAppend);
        m.Translate(cx, cy, Gdiplus::MatrixOrderAppend);
    };
    // The order is the drawing order: pans at the back, then the stand, then the beam over both.
    // The flag marks the piece that tilts; the pans just shift and stay upright.
    const struct {
        REAL x, y;
        void (*draw)(Gdiplus::Graphics&, const CZVDBalance&);
        bool beam;
    } pieces[] = {
        {0, static_cast<REAL>(60 - 105 * s), &DrawPan, false},
        {210, static_cast<REAL>(60 + 105 * s), &DrawPan, false},
        {10, 0, &DrawStand, false},
        {13, 20, &DrawBeam, true},
    };
    for (const auto& piece : pieces) {
        Gdiplus::Matrix m;
        // These three calls use GDI+'s default of prepending, so they act on a point in reverse:
        // first the piece's offset in design units, then the scale, then the move to the
        // rectangle's corner.
        m.Translate(L, T);
        m.Scale(sx, sy);
        m.Translate(piece.x, piece.y);
        if (piece.beam) turnAbout(m, d->BarAngle, L + static_cast<REAL>(pivot.x), T + static_cast<REAL>(pivot.y));
        turnAbout(m, d->Rotate, L + kMiddleX, T + kMiddleY);
        g.SetTransform(&m);
        piece.draw(g, *d);
    }
    return ZVD_DRAW_VISIBLE;
}

// ---------------------------------------------------------------------------------------
// Weight.

CZVDPlayMObject* CZVDPoise::CreatePlayModel() { return NewPlayModel<CZVDPlayMPoise>(); }

void CZVDPoise::ExchangeKeys(CZVDChemKeys& keys)
{
    keys.Color("LineColor", LineColor).Int("LineWidth", LineWidth).Int("PoiseWidth", PoiseWidth);
}

// The knob is a circle of radius W, and the neck of width W meets it half a W either side of its
// centre, which is sqrt(0.75) W below that centre. The block is 5 W square and centred under the
// neck. With L 0, W 10 and a line width of 1 the margin is 3: the knob's box starts at x 18, the
// neck at 23, and the block runs from 3 to 53, giving a right edge of 56.
POINT CZVDPlayMPoise::Layout(const CZVDPoise& d, double L, double T)
{
    const double W = d.PoiseWidth, m = d.LineWidth + 2.0;
    P[0] = Pt(L + m + 1.5 * W, T + m);
    const LONG xa = Tr(P[0].x + 0.5 * W);
    P[1] = Pt(xa, P[0].y + (1 + std::sqrt(0.75)) * W);
    const LONG y2 = Tr(P[1].y + 1.5 * W);
    P[2] = Pt(xa - 2 * W, y2);
    P[3] = Pt(xa + 3 * W, y2 + 5 * W);
    return Pt(P[3].x + m, P[3].y + m);
}

void CZVDPlayMPoise::PaintWith(CZVDChemPainter& painter, const CZVDPoise& d)
{
    const LONG knob = Tr(2.0 * d.PoiseWidth), xa = P[1].x, y1 = P[1].y, xl = P[2].x, y2 = P[2].y;
    const LONG xr = P[3].x, y3 = P[3].y, xn = Tr(static_cast<double>(xa) + d.PoiseWidth);
    CZVDChemPath path;
    // The arc starts at 120 degrees, the neck's left corner, and sweeps 300 clockwise to 60
    // degrees, its right corner. The lines go on from there around the block and back to the
    // start.
    path.Arc(P[0].x, P[0].y, knob, knob, 120, 300)
        .Lines({{xn, y1}, {xn, y2}, {xr, y2}, {xr, y3}, {xl, y3}, {xl, y2}, {xa, y2}, {xa, y1}});
    painter.Fill(path, CZVDChemPainter::Argb(100, d.LineColor));
    painter.Stroke(path);
}
