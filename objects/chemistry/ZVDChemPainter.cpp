/*
 * Paints outlines and level liquids for a chemistry model while its graphics stand turned by
 * Rotate. A level point becomes the four corners of a band turned back by that angle, the corners
 * become a region, and cutting the vessel with it leaves the liquid. The pen takes its colour and
 * width from the data once, at construction. The liquid filled last is stored in the model, so it
 * outlasts the painter and serves the next paint. The painter holds references to the graphics and
 * the model, so both must outlive it.
 */
#include "objects/chemistry/ZVDChemPainter.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "player/ZVDPlayMObjectInternal.h"

namespace {

// The band's corners are held within this bound.
constexpr long long kBandLimit = 1LL << 29;

// Takes 64-bit sums and holds them before they narrow to LONG. Two coordinates at opposite bounds
// differ by 2^30, which still fits in 32 bits.
POINT At(long long x, long long y) { return POINT{playm::Clamp(x, kBandLimit), playm::Clamp(y, kBandLimit)}; }

std::unique_ptr<Gdiplus::Region> BandRegion(const POINT (&corners)[4])
{
    CZVDChemPath band;
    band.Lines({corners[0], corners[1], corners[2], corners[3]}).Close();
    return std::make_unique<Gdiplus::Region>(&band);
}

}  // namespace

// GDI+ links the first point to the end of the current figure with a straight line, so a separate
// outline needs Figure() first.
CZVDChemPath& CZVDChemPath::Lines(std::initializer_list<POINT> points)
{
    std::vector<Gdiplus::Point> at;
    at.reserve(points.size());
    for (const POINT& p : points) at.emplace_back(p.x, p.y);
    AddLines(at.data(), static_cast<INT>(at.size()));
    return *this;
}

CZVDChemPath& CZVDChemPath::Arc(LONG x, LONG y, LONG w, LONG h, double start, double sweep)
{
    AddArc(static_cast<INT>(x), static_cast<INT>(y), static_cast<INT>(w), static_cast<INT>(h),
           static_cast<Gdiplus::REAL>(start), static_cast<Gdiplus::REAL>(sweep));
    return *this;
}

CZVDChemPath& CZVDChemPath::ArcF(float x, float y, float w, float h, double start, double sweep)
{
    AddArc(x, y, w, h, static_cast<Gdiplus::REAL>(start), static_cast<Gdiplus::REAL>(sweep));
    return *this;
}

CZVDChemPath& CZVDChemPath::Figure()
{
    // Leaves the previous figure open, so its ends are not joined when it is stroked.
    StartFigure();
    return *this;
}

CZVDChemPath& CZVDChemPath::Close()
{
    CloseFigure();
    return *this;
}

// Without data the pen stays opaque black at its starting width.
CZVDChemPainter::CZVDChemPainter(Gdiplus::Graphics& g, CZVDPlayMChemObj& model)
    : g_(g), model_(model), pen_(Gdiplus::Color(0xFF000000u))
{
    if (const CZVDChemObj* data = model.GetChemData()) {
        pen_.SetColor(Argb(0xFF, data->LineColor));
        pen_.SetWidth(static_cast<Gdiplus::REAL>(data->LineWidth));
    }
    pen_.SetLineJoin(Gdiplus::LineJoinRound);
}

Gdiplus::Color CZVDChemPainter::Argb(int alpha, DWORD colorref)
{
    // A COLORREF holds blue in its high byte: alpha 150 with 0xFF0000 gives ARGB 0x960000FF. An
    // alpha of 256 wraps to 0.
    return Gdiplus::Color(static_cast<BYTE>(alpha & 0xFF), GetRValue(colorref), GetGValue(colorref),
                          GetBValue(colorref));
}

void CZVDChemPainter::Fill(const Gdiplus::GraphicsPath& path, const Gdiplus::Color& color)
{
    Gdiplus::SolidBrush brush(color);
    g_.FillPath(&brush, &path);
}

CZVDChemLiquid::CZVDChemLiquid(const Gdiplus::GraphicsPath& vessel, const POINT (&band)[4])
    : points(vessel.Points()), types(vessel.Types()), mode(vessel.GetFillMode()), region(&vessel)
{
    std::copy(band, band + 4, corners);
    // The region starts as the whole vessel and is cut in place; the corners copied above must be
    // those of this cut, because Of() compares against them.
    region.Intersect(BandRegion(band).get());
}

bool CZVDChemLiquid::Of(const Gdiplus::GraphicsPath& vessel, const POINT (&band)[4]) const
{
    // Colour and alpha are not compared, since the region does not depend on them; a recoloured
    // liquid reuses it.
    for (int i = 0; i < 4; ++i)
        if (band[i].x != corners[i].x || band[i].y != corners[i].y) return false;
    const std::vector<Gdiplus::PointF>& p = vessel.Points();
    return vessel.GetFillMode() == mode && vessel.Types() == types &&
           std::equal(p.begin(), p.end(), points.begin(), points.end(),
                      [](const Gdiplus::PointF& a, const Gdiplus::PointF& b) { return a.Equals(b); });
}

std::unique_ptr<Gdiplus::Region> CZVDChemPainter::LevelBand(LONG ux, LONG sy, bool widen) const
{
    POINT corners[4];
    BandCorners(ux, sy, widen, corners);
    return BandRegion(corners);
}

void CZVDChemPainter::BandCorners(LONG ux, LONG sy, bool widen, POINT (&corners)[4]) const
{
    RECT b = {0, 0, 0, 0};
    model_.GetBoundingRect(&b);
    const long long bl = b.left, bt = b.top;
    // These are the right and bottom edges, not sizes. A box from x 100 to 300 gives w = 300 and a
    // half width of at least 200. A box from -50 to 150 gives w = 200 and at least 250 when
    // widened, or 150 and 200 when not.
    const long long w = bl >= 0 || !widen ? b.right : b.right - bl;
    const long long h = bt >= 0 || !widen ? b.bottom : b.bottom - bt;
    // The band reaches every corner of the box and of the rectangle from the level point,
    // so that a level above the vessel fills all of it.
    double reach = 0.0;
    for (const RECT& r : {b, model_.m_rcCurrent})
        for (const LONG x : {r.left, r.right})
            for (const LONG y : {r.top, r.bottom})
                reach = std::max(reach, std::hypot(static_cast<double>(x) - ux, static_cast<double>(y) - sy));
    // TurnPoints rounds to whole pixels, hence the 2 spare. With both rectangles from 0 to 100 and
    // the level point at (50, 0), the reach is 111.8, so far is 114 and exceeds the box's 100.
    const long long far = playm::Trunc(std::ceil(reach)) + 2;
    const long long half = std::max(w - bl, far), depth = std::max(h - bt, far);
    corners[0] = At(ux - half, sy);
    corners[1] = At(ux + half, sy);
    corners[2] = At(ux + half, sy + depth);
    corners[3] = At(ux - half, sy + depth);
    TurnBack(corners, 4, ux, sy);
}

void CZVDChemPainter::TurnBack(POINT* points, int count, LONG ux, LONG sy) const
{
    const double rotate = model_.m_pData ? model_.m_pData->Rotate : 0.0;
    // A Rotate of 30 turns the points by 330, which cancels the turn of the graphics.
    CZVDPlayMChemObj::TurnPoints(points, count, ux, sy, 360.0 - rotate);
}

std::unique_ptr<Gdiplus::Region> CZVDChemPainter::LiquidRegion(const Gdiplus::GraphicsPath& vessel, LONG ux, LONG sy,
                                                               bool widen) const
{
    // Builds a fresh region that the caller owns and leaves the one kept in the model alone.
    auto liquid = std::make_unique<Gdiplus::Region>(&vessel);
    std::unique_ptr<Gdiplus::Region> band = LevelBand(ux, sy, widen);
    liquid->Intersect(band.get());
    return liquid;
}

void CZVDChemPainter::FillLiquid(const Gdiplus::GraphicsPath& vessel, LONG ux, LONG sy, DWORD colorref, int alpha)
{
    POINT band[4];
    BandCorners(ux, sy, true, band);
    std::unique_ptr<CZVDChemLiquid>& kept = model_.liquid_;
    // The model has one slot, so two different liquids filled in the same paint displace each
    // other and are rebuilt each time.
    if (!kept || !kept->Of(vessel, band)) kept = std::make_unique<CZVDChemLiquid>(vessel, band);
    FillRegion(kept->region, Argb(alpha, colorref));
}

void CZVDChemPainter::FillRegion(const Gdiplus::Region& region, const Gdiplus::Color& color)
{
    Gdiplus::SolidBrush brush(color);
    g_.FillRegion(&brush, &region);
}

void CZVDChemPainter::LiquidVessel(const Gdiplus::GraphicsPath& vessel, LONG ux, LONG sy, const CZVDChemVessel& data)
{
    FillLiquid(vessel, ux, sy, data.ReagentColor, data.ReagentTrans);
    // Stroked last so that the liquid does not cover the inner half of the line.
    Stroke(vessel);
}
