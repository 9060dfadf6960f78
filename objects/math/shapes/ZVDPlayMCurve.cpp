/*
 * Moves a list of points with the object and runs a smooth curve through them, open or closed.
 * GetScreenPoints builds the moved list anew for each Draw, leaving the stored points as they are.
 * Colours, width and fill come from the data through FigureStyle, so an action that changes them
 * shows at the next Draw.
 */
#include "objects/math/shapes/ZVDPlayMCurve.h"

#include "objects/math/shapes/ZVDCurve.h"
#include "player/ZVDPlayMObjectInternal.h"

CZVDPlayMCurve::CZVDPlayMCurve() = default;

CZVDPlayMCurve::~CZVDPlayMCurve() = default;

CZVDCurve* CZVDPlayMCurve::GetCurveData() const { return dynamic_cast<CZVDCurve*>(m_pData); }

BOOL CZVDPlayMCurve::Init(CZVOCXPlayerCtrl* control) { return InitApparatusModel(this, control); }

BOOL CZVDPlayMCurve::ExecuteOwnMethod(const CString& name, void** args)
{
    CZVDCurve* data = GetCurveData();
    return data ? ExecuteSharedAction(name, args, FillActionKeys(*data)) : 0;
}

std::vector<Gdiplus::Point> CZVDPlayMCurve::GetScreenPoints() const
{
    std::vector<Gdiplus::Point> out;
    const CZVDCurve* data = GetCurveData();
    if (!data) return out;
    const RECT r = GetDrawRect();
    // The shift is taken in long long and saturated, so far-apart rectangles cannot overflow it. A
    // Location left of 50 and a current left of 80 move a point at x 60 to x 90.
    const POINT d = {playm::Saturate(static_cast<long long>(r.left) - data->Location.left),
                     playm::Saturate(static_cast<long long>(r.top) - data->Location.top)};
    out.reserve(static_cast<size_t>(data->PointList.GetSize()));
    for (INT_PTR i = 0; i < data->PointList.GetSize(); ++i) {
        const POINT p = MovedPoint(data->PointList[i], d);
        out.emplace_back(p.x, p.y);
    }
    return out;
}

int CZVDPlayMCurve::Draw(DWORD /*objectTime*/, DWORD /*frameFlags*/)
{
    if (!m_bVisible) return 0;
    const CZVDCurve* data = GetCurveData();
    std::unique_ptr<Gdiplus::Graphics> g = BeginGraphics();
    if (!data || !g) return ZVD_DRAW_VISIBLE;
    const std::vector<Gdiplus::Point> points = GetScreenPoints();
    const INT n = static_cast<INT>(points.size());
    const tagMathFigureStyle style = FigureStyle(*data);
    std::unique_ptr<Gdiplus::Pen> pen = MakePen(style.lineColor, style.lineWidth, style.lineMode);
    if (data->IsClose) {
        // A closed curve needs three points and an open one two; with fewer, nothing is drawn but
        // the object still counts as visible.
        if (n < 3) return ZVD_DRAW_VISIBLE;
        if (style.filled) {
            Gdiplus::GraphicsPath path(Gdiplus::FillModeAlternate);
            // Built from the same points and default tension as the outline below, so the fill's
            // edge runs along the outline's centre.
            path.AddClosedCurve(points.data(), n);
            Gdiplus::SolidBrush brush{Gdiplus::Color(FillArgb(style.alpha, style.fillColor))};
            g->FillPath(&brush, &path);
        }
        g->DrawClosedCurve(pen.get(), points.data(), n);
    } else if (n >= 2) {
        g->DrawCurve(pen.get(), points.data(), n);
    }
    return ZVD_DRAW_VISIBLE;
}
