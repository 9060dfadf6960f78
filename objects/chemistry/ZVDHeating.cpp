#include "objects/chemistry/ZVDHeating.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "objects/chemistry/ZVDChemPainter.h"
#include "objects/chemistry/ZVDSmallThings.h"
#include "player/Geometry.h"
#include "player/ZVDPlayMObjectInternal.h"

namespace {

// The band's corners are held within this bound.
constexpr long long kHeatBandLimit = 1LL << 29;

POINT HeatAt(long long x, long long y) { return POINT{playm::Clamp(x, kHeatBandLimit), playm::Clamp(y, kHeatBandLimit)}; }

// The spirit lamp's design, 553 by 450 units.
const Gdiplus::PointF kCap[] = {{258, 8},  {307, 8},  {313, 15}, {313, 22}, {331, 30}, {332, 33},
                                {353, 34}, {353, 45}, {374, 45}, {374, 72}, {196, 72}, {196, 45},
                                {217, 45}, {217, 34}, {238, 33}, {239, 30}, {258, 22}, {258, 8}};
const Gdiplus::PointF kBody[] = {{347, 72},  {218, 72},  {218, 110}, {197, 127}, {34, 162},  {22, 177},  {21, 184},
                                 {149, 415}, {133, 426}, {135, 436}, {436, 436}, {437, 427}, {416, 415}, {541, 184},
                                 {540, 177}, {526, 162}, {368, 127}, {347, 110}, {347, 72}};
const Gdiplus::PointF kWick[] = {{301, 149}, {260, 235}, {261, 251}, {272, 258}, {360, 261}, {394, 279}, {406, 292},
                                 {405, 306}, {308, 343}, {403, 373}, {396, 404}, {313, 373}, {273, 362}, {262, 347},
                                 {269, 327}, {333, 330}, {237, 298}, {208, 284}, {205, 254}, {217, 220}, {263, 148},
                                 {250, 150}, {229, 72},  {257, 127}, {313, 127}, {335, 72},  {323, 150}, {301, 149}};
constexpr double kLampCentreX = 276.5, kLampCentreY = 225.0;

template <size_t N>
void AddPolyline(Gdiplus::GraphicsPath& path, const Gdiplus::PointF (&points)[N])
{
    path.StartFigure();
    path.AddLines(points, static_cast<INT>(N));
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Data.

CZVDPlayMObject* CZVDFlame::CreatePlayModel() { return NewPlayModel<CZVDPlayMFlame>(); }

void CZVDFlame::ExchangeKeys(CZVDChemKeys& keys)
{
    keys.Color("LineColor", LineColor)
        .Color("FlameColorOut", FlameColorOut)
        .Color("FlameColorIn", FlameColorIn)
        .Color("FlameColorCenter", FlameColorCenter)
        .Int("LineWidth", LineWidth)
        .Int("TranValueOut", TranValueOut)
        .Int("TranValueIn", TranValueIn)
        .Int("TranValueCenter", TranValueCenter)
        .Int("FlameHeight", FlameHeight)
        .Int("FlameWidth", FlameWidth)
        .Int("MoveWidth", MoveWidth);
}

CZVDPlayMObject* CZVDSpiritLamp::CreatePlayModel() { return NewPlayModel<CZVDPlayMSpiritLamp>(); }

void CZVDSpiritLamp::ExchangeKeys(CZVDChemKeys& keys)
{
    keys.Color("LineColor", LineColor)
        .Color("ReagentColor", ReagentColor)
        .Int("LineWidth", LineWidth)
        .Int("ReagentTrans", ReagentTrans)
        .Int("ReagentHeight", ReagentHeight);
}

CZVDPlayMObject* CZVDThermometer::CreatePlayModel() { return NewPlayModel<CZVDPlayMThermometer>(); }

void CZVDThermometer::ExchangeKeys(CZVDChemKeys& keys)
{
    keys.Color("LineColor", LineColor)
        .Color("ReagentColor", ReagentColor)
        .Int("LineWidth", LineWidth)
        .Int("ReagentTrans", ReagentTrans)
        .Int("ReagentHeight", ReagentHeight)
        .Int("ThermometerWidth", ThermometerWidth)
        .Int("ThermometerHeight", ThermometerHeight);
}

// ---------------------------------------------------------------------------------------
// Flame.

POINT CZVDPlayMFlame::Layout(const CZVDFlame& d, double L, double T)
{
    const double Fh = d.FlameHeight, Fw = d.FlameWidth, Mw = d.MoveWidth, m = d.LineWidth + 2.0;
    tagChemDrop outer{};
    outer.xa = Tr(L + Mw + m);
    outer.ya = Tr(T + m);
    outer.xl = Tr(L + m);
    outer.xr = Tr(outer.xl + Fw);
    outer.ys = Tr(outer.ya + Fh - Fw);
    outer.ym = Tr(0.5 * Fw + outer.ys);
    outer.yn = Tr(outer.ys + Fw);
    const LONG m1 = Tr((0.5 * Fw + Mw) * 0.5), m2 = Tr((0.5 * Fw + m1) * 0.5);
    tagChemDrop inner{};
    inner.xa = Tr(L + m1);
    inner.ya = Tr(T + 0.5 * Fh);
    inner.xl = Tr(L + 0.25 * Fw);
    inner.xr = Tr(0.5 * Fw + inner.xl);
    inner.ys = Tr(0.5 * (Fh - Fw) + inner.ya);
    inner.ym = Tr(inner.ys + 0.25 * Fw);
    inner.yn = Tr(inner.ys + 0.5 * Fw);
    tagChemDrop core{};
    core.xa = Tr(L + m2);
    core.ya = Tr(T + 0.75 * Fh);
    core.xl = Tr(L + 0.375 * Fw);
    core.xr = Tr(core.xl + 0.25 * Fw);
    core.ys = Tr(0.25 * (Fh - Fw) + core.ya);
    core.ym = Tr(core.ys + 0.125 * Fw);
    core.yn = Tr(core.ys + 0.25 * Fw);
    outer.Store(P);
    inner.Store(P + 8);
    core.Store(P + 16);
    return Pt(outer.xr + m, outer.yn + m);
}

void CZVDPlayMFlame::PaintWith(CZVDChemPainter& painter, const CZVDFlame& d)
{
    CZVDChemPath outer, inner, core;
    tagChemDrop::Load(P).AddTo(outer);
    tagChemDrop::Load(P + 8).AddTo(inner);
    tagChemDrop::Load(P + 16).AddTo(core);
    painter.Fill(outer, CZVDChemPainter::Argb(d.TranValueOut, d.FlameColorOut));
    painter.Stroke(outer);
    // The inner zones within the outer flame: filled as paths under a clip to it rather
    // than as regions, so that their own edges and their pointed tips are smooth, not
    // whole pixels (which leave staircases and a one-pixel spike at a tip).
    Gdiplus::Graphics& g = painter.G();
    Gdiplus::Region clip;
    g.GetClip(&clip);
    g.SetClip(&outer, Gdiplus::CombineModeIntersect);
    painter.Fill(inner, CZVDChemPainter::Argb(d.TranValueIn, d.FlameColorIn));
    painter.Fill(core, CZVDChemPainter::Argb(d.TranValueCenter, d.FlameColorCenter));
    g.SetClip(&clip);
}

// ---------------------------------------------------------------------------------------
// Spirit lamp.

POINT CZVDPlayMSpiritLamp::Layout(const CZVDSpiritLamp& d, double L, double T)
{
    const CZVDObjData& common = *m_pData;
    P[0] = Pt(L + d.LineWidth + 229, T + d.LineWidth + 399.0 - d.ReagentHeight);
    const int l = Tr(L), t = Tr(T);
    if (common.ScaleX != 1.0 || common.ScaleY != 1.0) ScalePoints(P, 1, l, t, common.ScaleX, common.ScaleY);
    if (common.Rotate != 0.0)
        RotatePoints(P, 1, Tr(common.ScaleX * kLampCentreX + L), Tr(T + common.ScaleY * kLampCentreY), common.Rotate);
    return POINT{m_rcCurrent.right, m_rcCurrent.bottom};
}

void CZVDPlayMSpiritLamp::PaintWith(CZVDChemPainter& painter, const CZVDSpiritLamp& d)
{
    const CZVDObjData& common = *m_pData;
    const double L = Org.x, T = Org.y, m = d.LineWidth + 2.0;
    Gdiplus::Graphics& g = painter.G();
    g.ResetTransform();
    Gdiplus::GraphicsPath capAndWick(Gdiplus::FillModeAlternate), body(Gdiplus::FillModeAlternate);
    AddPolyline(capAndWick, kCap);
    AddPolyline(capAndWick, kWick);
    AddPolyline(body, kBody);
    const auto cx = static_cast<Gdiplus::REAL>(L + kLampCentreX * common.ScaleX);
    const auto cy = static_cast<Gdiplus::REAL>(T + kLampCentreY * common.ScaleY);
    Gdiplus::Matrix place;
    place.Translate(static_cast<Gdiplus::REAL>(L + m), static_cast<Gdiplus::REAL>(T + m), Gdiplus::MatrixOrderPrepend);
    place.Scale(static_cast<Gdiplus::REAL>(common.ScaleX), static_cast<Gdiplus::REAL>(common.ScaleY),
                Gdiplus::MatrixOrderPrepend);
    place.Translate(-cx, -cy, Gdiplus::MatrixOrderAppend);
    place.Rotate(static_cast<Gdiplus::REAL>(common.Rotate), Gdiplus::MatrixOrderAppend);
    place.Translate(cx, cy, Gdiplus::MatrixOrderAppend);
    capAndWick.Transform(&place);
    body.Transform(&place);

    // The alcohol: the body below the screen's horizontal line through the level point.
    RECT box = {0, 0, 0, 0};
    GetBoundingRect(&box);
    const Gdiplus::Rect band(box.left, P[0].y, static_cast<INT>(playm::Clamp(playm::Width(box), kHeatBandLimit)),
                             static_cast<INT>(playm::Clamp(playm::Height(box), kHeatBandLimit)));
    Gdiplus::Region alcohol(band);
    alcohol.Intersect(&body);

    painter.Fill(capAndWick, CZVDChemPainter::Argb(150, d.LineColor));
    painter.FillRegion(alcohol, CZVDChemPainter::Argb(d.ReagentTrans, d.ReagentColor));
    painter.Stroke(capAndWick);
    painter.Stroke(body);
}

// ---------------------------------------------------------------------------------------
// Thermometer.

int CZVDPlayMThermometer::MarkCount(int width, int height)
{
    const double limit = 2.0 * height / width - 5;
    int n = 0;
    while (n < kMaxMarks && n + 1 < limit) ++n;
    return n;
}

POINT CZVDPlayMThermometer::Layout(const CZVDThermometer& d, double L, double T)
{
    const double Tw = d.ThermometerWidth, m = d.LineWidth + 2.0;
    const double x0 = L + m, y0 = T + m;
    const LONG xl = Tr(0.5 * Tw + x0), xr = Tr(Tw + xl);
    const LONG y1 = Tr((std::sqrt(3.0) * 0.5 + 1.0) * Tw + y0), y2 = Tr(static_cast<double>(y1) + d.ThermometerHeight);
    const LONG y3 = Tr(y2 + (std::tan(1.3089969375000001) * 0.5 - 2.0) * Tw);
    P[0] = Pt(x0, y0);
    P[1] = POINT{xl, y1};
    P[2] = POINT{xr, y1};
    P[3] = POINT{xl, y2};
    P[4] = POINT{xr, y2};
    P[5] = Pt(x0, y3);
    return Pt(x0 + 2 * Tw + m, y3 + 4 * Tw + m);
}

void CZVDPlayMThermometer::PaintWith(CZVDChemPainter& painter, const CZVDThermometer& d)
{
    const LONG Tw = d.ThermometerWidth, xl = P[1].x, xr = P[2].x, y2 = P[3].y, y3 = P[5].y;
    CZVDChemPath outline, marks;
    outline.Arc(P[0].x, P[0].y, Tr(2.0 * Tw), Tr(2.0 * Tw), 60, -300)
        .Lines({P[1], P[3]})
        .Arc(P[5].x, y3, Tr(2.0 * Tw), Tr(4.0 * Tw), -105, -330)
        .Lines({P[4], P[2]})
        .Close();
    const int count = MarkCount(d.ThermometerWidth, d.ThermometerHeight);
    for (int i = 1; i <= count; ++i) {
        const LONG yi = Tr(y2 - static_cast<double>(static_cast<long long>(Tw) * i) * 0.5);
        marks.Figure().Lines({POINT{xl, yi}, POINT{Tr(0.5 * Tw + xl), yi}});
    }

    // The band below the level, in the thermometer's own frame so that it turns with it;
    // reaching at least the rectangle's bottom, so that any column above it fills all.
    RECT box = {0, 0, 0, 0};
    GetBoundingRect(&box);
    const long long bw = box.left >= 0 ? box.right : static_cast<long long>(box.right) - box.left;
    const long long bh = box.top >= 0 ? box.bottom : static_cast<long long>(box.bottom) - box.top;
    const long long mid = Tr((static_cast<double>(xl) + xr) * 0.5);
    const long long level = Tr(4.0 * Tw + y3 - d.ReagentHeight);
    const long long left = mid + box.left - bw, right = mid + bw - box.left;
    const long long bottom =
        std::max(level + bh - box.top + bw - box.left, static_cast<long long>(m_rcCurrent.bottom) + 1);
    CZVDChemPath band;
    band.Lines({HeatAt(left, level), HeatAt(right, level), HeatAt(right, bottom), HeatAt(left, bottom)}).Close();
    Gdiplus::Region liquid(&outline);
    Gdiplus::Region below(&band);
    liquid.Intersect(&below);
    painter.FillRegion(liquid, CZVDChemPainter::Argb(d.ReagentTrans, d.ReagentColor));
    painter.Stroke(outline);
    painter.Stroke(marks);
}
