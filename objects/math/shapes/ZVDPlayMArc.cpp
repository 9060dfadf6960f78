/*
 * Draws an arc of a circle and, depending on the mode, the two radii of a sector or the chord of a
 * segment, with an optional fill. Draw takes the centre and the end points from GetCentre and
 * GetEndPoint, which apply the object's displacement, so lines and arc move together. Angles are
 * in degrees and grow clockwise on the screen, in the data as in GDI+.
 */
#include "objects/math/shapes/ZVDPlayMArc.h"

#include <cmath>

#include "objects/math/shapes/ZVDArc.h"
#include "player/ZVDPlayMObjectInternal.h"

namespace {

constexpr float kRadiansPerDegree = 0.017453289f;

}  // namespace

CZVDPlayMArc::CZVDPlayMArc() = default;

CZVDPlayMArc::~CZVDPlayMArc() = default;

CZVDArc* CZVDPlayMArc::GetArcData() const { return dynamic_cast<CZVDArc*>(m_pData); }

BOOL CZVDPlayMArc::ExecuteOwnMethod(const CString& name, void** args)
{
    CZVDArc* data = GetArcData();
    return data ? ExecuteSharedAction(name, args, FillActionKeys(*data)) : 0;
}

POINT CZVDPlayMArc::GetCentre() const
{
    const CZVDArc* data = GetArcData();
    return data ? MovedPoint(data->CenterPoint, GetDisplacement()) : POINT{0, 0};
}

// Adding the sine to a y that grows downwards makes the angle run clockwise: radius 100 at 45
// degrees about (0, 0) gives (70, 70), below and to the right. Truncating before the move keeps
// the point's offset from the centre the same wherever the object is dragged.
POINT CZVDPlayMArc::GetEndPoint(float degrees) const
{
    const CZVDArc* data = GetArcData();
    if (!data) return POINT{0, 0};
    const double r = data->ArcRadii;
    const double a = static_cast<double>(degrees) * static_cast<double>(kRadiansPerDegree);
    const POINT c = HoldPoint(data->CenterPoint);
    const POINT loaded = {HoldCoord(playm::Trunc(r * std::cos(a) + c.x)), HoldCoord(playm::Trunc(r * std::sin(a) + c.y))};
    return MovedPoint(loaded, GetDisplacement());
}

int CZVDPlayMArc::Draw(DWORD /*objectTime*/, DWORD /*frameFlags*/)
{
    if (!m_bVisible) return 0;
    const CZVDArc* data = GetArcData();
    std::unique_ptr<Gdiplus::Graphics> g = BeginGraphics();
    if (!data || !g) return ZVD_DRAW_VISIBLE;
    const tagMathFigureStyle style = FigureStyle(*data);
    std::unique_ptr<Gdiplus::Pen> pen = MakePen(style.lineColor, style.lineWidth, style.lineMode);
    Gdiplus::SolidBrush brush{Gdiplus::Color(FillArgb(style.alpha, style.fillColor))};

    const POINT c = GetCentre();
    const long long r = HoldCoord(data->ArcRadii);
    const Gdiplus::Rect circle(HoldCoord(c.x - r), HoldCoord(c.y - r), HoldCoord(2 * r), HoldCoord(2 * r));
    const Gdiplus::REAL start = data->ArcBeginAngle;
    // An end angle below the begin angle gives a negative sweep, which GDI+ draws
    // counter-clockwise.
    const Gdiplus::REAL sweep = data->ArcEndAngle - data->ArcBeginAngle;
    g->DrawArc(pen.get(), circle, start, sweep);

    const POINT pb = GetEndPoint(data->ArcBeginAngle), pe = GetEndPoint(data->ArcEndAngle);
    const Gdiplus::Point at[] = {{c.x, c.y}, {pb.x, pb.y}, {pe.x, pe.y}};
    if (data->ArcMode == ZVD_ARC_MODE_SECTOR) {
        g->DrawLine(pen.get(), at[1], at[0]);
        g->DrawLine(pen.get(), at[2], at[0]);
        if (style.filled) {
            Gdiplus::GraphicsPath pie;
            pie.StartFigure();
            pie.AddLine(at[0], at[1]);
            pie.AddArc(circle, start, sweep);
            pie.AddLine(at[2], at[0]);
            pie.CloseFigure();
            g->FillPath(&brush, &pie);
        }
    } else if (data->ArcMode == ZVD_ARC_MODE_SEGMENT) {
        g->DrawLine(pen.get(), at[1], at[2]);
        // The path holds the arc alone; FillPath closes an open figure with a straight line, which
        // is the chord.
        if (style.filled) {
            Gdiplus::GraphicsPath segment;
            segment.AddArc(circle, start, sweep);
            g->FillPath(&brush, &segment);
        }
    }
    return ZVD_DRAW_VISIBLE;
}
