/*
 * Draws four small figures: scattered bubbles, a drop, a hatched heap and a gauze with a toothed
 * top. Layout works out each figure's key points in P, and PaintWith turns them into a path, fills
 * it and strokes it. The random numbers are drawn in Layout only, so repeated painting shows the
 * same bubbles and peaks until the next Layout. The drop passes through P as well: Store packs its
 * seven coordinates into eight points and Load takes them back.
 */
#include "objects/chemistry/ZVDSmallThings.h"

#include "objects/chemistry/ZVDChemPainter.h"
#include "platform/win/crtrand.h"

namespace {

// rand() mod d as the C remainder; the range empty (d = 0) gives 0.
long long RandMod(long long d)
{
    // The number is drawn before d is tested, so an empty range still advances the generator. A
    // negative d gives no negative result for a non-negative draw: 41 % -10 is 1.
    const long long r = CrtRand();
    return d ? r % d : 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Data.

CZVDPlayMObject* CZVDBleb::CreatePlayModel() { return NewPlayModel<CZVDPlayMBleb>(); }

void CZVDBleb::ExchangeKeys(CZVDChemKeys& keys)
{
    // The angle is saved as "Rotate" but held in OwnRotate, which TurnAngle returns.
    keys.Color("LineColor", LineColor).Int("LineWidth", LineWidth).Double("Rotate", OwnRotate);
}

CZVDPlayMObject* CZVDBlob::CreatePlayModel() { return NewPlayModel<CZVDPlayMBlob>(); }

void CZVDBlob::ExchangeKeys(CZVDChemKeys& keys)
{
    keys.Color("LineColor", LineColor)
        .Color("ReagentColor", ReagentColor)
        .Int("LineWidth", LineWidth)
        .Int("ReagentTrans", ReagentTrans)
        .Int("BlobWidth", BlobWidth)
        .Int("BlobHeight", BlobHeight);
}

CZVDPlayMObject* CZVDSolid::CreatePlayModel() { return NewPlayModel<CZVDPlayMSolid>(); }

void CZVDSolid::ExchangeKeys(CZVDChemKeys& keys)
{
    keys.Color("LineColor", LineColor)
        .Color("ReagentColor", ReagentColor)
        .Int("LineWidth", LineWidth)
        .Int("ReagentTrans", ReagentTrans)
        .Int("SolidHeight", SolidHeight)
        .Int("SolidWidth", SolidWidth);
}

CZVDPlayMObject* CZVDAsbestos::CreatePlayModel() { return NewPlayModel<CZVDPlayMAsbestos>(); }

void CZVDAsbestos::ExchangeKeys(CZVDChemKeys& keys)
{
    keys.Color("LineColor", LineColor)
        .Int("LineWidth", LineWidth)
        .Int("AsbestosWidth", AsbestosWidth)
        .Int("AsbestosHeight", AsbestosHeight);
}

// ---------------------------------------------------------------------------------------
// Drop outline.

void tagChemDrop::Store(POINT* p) const
{
    p[0] = POINT{xa, ya};
    p[1] = POINT{xl, ys};
    p[2] = POINT{xa, ys};
    p[3] = POINT{xr, ys};
    p[4] = POINT{xl, ym};
    p[5] = POINT{xr, ym};
    p[6] = POINT{xl, yn};
    p[7] = POINT{xr, yn};
}

tagChemDrop tagChemDrop::Load(const POINT* p)
{
    // The values follow the order of the struct's fields, and the indices must match Store. Points
    // 2, 5 and 7 repeat coordinates found elsewhere and are not read. This works only while the
    // points are unturned, because each x and y is shared between several of them.
    return tagChemDrop{p[0].x, p[0].y, p[1].x, p[3].x, p[1].y, p[4].y, p[6].y};
}

void tagChemDrop::AddTo(Gdiplus::GraphicsPath& path) const
{
    auto at = [](LONG x, LONG y) { return Gdiplus::Point(x, y); };
    // The control points next to (xl, ym) and (xr, ym) lie straight above and below them, so the
    // segments join there without a corner. The curve does not touch yn: for a drop 40 wide, yn is
    // 20 below ym and the lowest point is three quarters of that, 15 below.
    path.AddBezier(at(xa, ya), at(xa, ys), at(xl, ys), at(xl, ym));
    path.AddBezier(at(xl, ym), at(xl, yn), at(xr, yn), at(xr, ym));
    path.AddBezier(at(xr, ym), at(xr, ys), at(xa, ys), at(xa, ya));
}

// ---------------------------------------------------------------------------------------
// Bubbles.

POINT CZVDPlayMBleb::Layout(const CZVDBleb& d, double L, double T)
{
    const RECT& r = m_rcCurrent;
    // A bubble is 2 line widths across and keeps one line width of margin on both sides, which
    // makes 4. In a rectangle 100 wide with LineWidth 5 the span is 80, so left edges fall from 5
    // to 84 and right edges stay within 94.
    const long long spanX = Tr(static_cast<double>(r.right) - r.left - 4.0 * d.LineWidth);
    const long long spanY = Tr(static_cast<double>(r.bottom) - r.top - 4.0 * d.LineWidth);
    for (POINT& p : P) {
        // x is drawn in its own statement because C++ does not fix the order in which arguments
        // are evaluated; this way x always takes the earlier random number.
        const long long x = RandMod(spanX);
        p = Pt(static_cast<double>(x) + d.LineWidth + L, static_cast<double>(RandMod(spanY)) + d.LineWidth + T);
    }
    // The bubbles adapt to the rectangle, so its own corner is returned.
    return POINT{r.right, r.bottom};
}

void CZVDPlayMBleb::PaintWith(CZVDChemPainter& painter, const CZVDBleb& d)
{
    const LONG side = Tr(2.0 * d.LineWidth);
    CZVDChemPath path;
    for (const POINT& p : P) path.Figure().Arc(p.x, p.y, side, side, 0, 360);
    // LineWidth sets the bubble's size here, so the outline's thickness is set to 1 separately.
    painter.Pen().SetWidth(1.0f);
    painter.Fill(path, CZVDChemPainter::Argb(0xFF, d.LineColor));
    painter.Stroke(path);
}

// ---------------------------------------------------------------------------------------
// Drop.

POINT CZVDPlayMBlob::Layout(const CZVDBlob& d, double L, double T)
{
    tagChemDrop drop{};
    drop.xa = Tr(0.5 * d.BlobWidth + L);
    drop.ya = Tr(T);
    // xr is measured from the already rounded xl, which keeps the width exact. The round part
    // takes the lowest BlobWidth of the height: with width 40, height 100 and T = 0, ys is 60, ym
    // 80 and yn 100.
    drop.xl = Tr(drop.xa - 0.5 * d.BlobWidth);
    drop.xr = Tr(static_cast<double>(drop.xl) + d.BlobWidth);
    drop.ys = Tr(T + d.BlobHeight - d.BlobWidth);
    drop.ym = Tr(0.5 * d.BlobWidth + drop.ys);
    drop.yn = Tr(static_cast<double>(drop.ys) + d.BlobWidth);
    drop.Store(P);
    return POINT{drop.xr, drop.yn};
}

void CZVDPlayMBlob::PaintWith(CZVDChemPainter& painter, const CZVDBlob& d)
{
    CZVDChemPath path;
    tagChemDrop::Load(P).AddTo(path);
    painter.Fill(path, CZVDChemPainter::Argb(d.ReagentTrans, d.ReagentColor));
    painter.Stroke(path);
}

// ---------------------------------------------------------------------------------------
// Solid.

POINT CZVDPlayMSolid::Layout(const CZVDSolid& d, double L, double T)
{
    const double m = d.LineWidth + 2.0;
    P[0] = Pt(L + m, T + d.SolidHeight + m);
    // Twelve points leave eleven gaps. P[11] is placed from P[0] and the full width, so the last
    // gap takes up what rounding the step leaves over.
    const LONG step = Div(d.SolidWidth, 11);
    for (int k = 1; k <= 10; ++k)
        P[k] = Pt(static_cast<double>(P[k - 1].x) + step, static_cast<double>(RandMod(d.SolidHeight)) + T);
    // The peaks lie from T to T + SolidHeight - 1 and the base at T + SolidHeight + m, so even the
    // lowest peak stays above the base.
    P[11] = Pt(static_cast<double>(P[0].x) + d.SolidWidth, P[0].y);
    return Pt(P[11].x + m, P[11].y + m);
}

void CZVDPlayMSolid::PaintWith(CZVDChemPainter& painter, const CZVDSolid& d)
{
    CZVDChemPath path;
    path.Lines({P[0], P[1], P[2], P[3], P[4], P[5], P[6], P[7], P[8], P[9], P[10], P[11], P[0]});
    // Both hatch colours use the same alpha, with black behind the reagent colour.
    Gdiplus::HatchBrush hatch(Gdiplus::HatchStyleSphere, CZVDChemPainter::Argb(d.ReagentTrans, d.ReagentColor),
                              CZVDChemPainter::Argb(d.ReagentTrans, 0));
    painter.G().FillPath(&hatch, &path);
    painter.Stroke(path);
}

// ---------------------------------------------------------------------------------------
// Asbestos gauze.

POINT CZVDPlayMAsbestos::Layout(const CZVDAsbestos& d, double L, double T)
{
    P[0] = Pt(L, T);
    P[1] = Pt(L + d.AsbestosWidth, T);
    P[2] = Pt(L, T + d.AsbestosHeight);
    P[3] = Pt(L + d.AsbestosWidth, T + d.AsbestosHeight);
    return P[3];
}

void CZVDPlayMAsbestos::PaintWith(CZVDChemPainter& painter, const CZVDAsbestos& d)
{
    const double Wa = d.AsbestosWidth;
    const LONG L = P[0].x, T = P[0].y;
    // x is the foot of a tooth on the top edge and v its tip, half a step further on. For a width
    // of 200 the step is 10 and v runs from L + 5 to L + 185, which makes 19 teeth. The test on
    // step matters because v advances by it, and a zero step would never end the loop.
    LONG x = L, v = Tr(L + 0.025 * Wa);
    const LONG step = Tr(0.05 * Wa), yd = Tr(0.25 * d.AsbestosHeight + T);
    CZVDChemPath path;
    // About twenty teeth whatever the width: the step is a twentieth of it.
    while (Wa > 20 && step > 0 && P[1].x - 0.05 * Wa > v) {
        path.Lines({POINT{x, T}, POINT{v, yd}});
        x = Tr(static_cast<double>(x) + step);
        path.Lines({POINT{v, yd}, POINT{x, T}});
        v = Tr(static_cast<double>(v) + step);
    }
    path.Lines({POINT{v, T}, P[3], P[2], P[0]});
    const Gdiplus::Color ink = CZVDChemPainter::Argb(50, d.LineColor);
    // The pen takes the same faint ink as the hatch and must be changed before Stroke.
    painter.Pen().SetColor(ink);
    Gdiplus::HatchBrush hatch(Gdiplus::HatchStyle80Percent, ink, Gdiplus::Color(0x64000000u));
    painter.G().FillPath(&hatch, &path);
    painter.Stroke(path);
}
