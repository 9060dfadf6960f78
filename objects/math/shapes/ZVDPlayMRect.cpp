/*
 * Plays the rectangle family: plain, rounded, ellipse and circle, told apart by Shape in the data
 * object. Draw takes the inset rectangle from GetFigureRect, turns the graphics about it, and
 * passes the path from BuildPath to the shared painting code. HitTest does its own arithmetic on
 * m_rcCurrent and uses neither the path nor the angle, so a new shape needs a case both there and
 * in BuildPath.
 */
#include "objects/math/shapes/ZVDPlayMRect.h"

#include <cmath>

#include "objects/math/shapes/ZVDRect.h"
#include "player/ZVDPlayMObjectInternal.h"

namespace {

constexpr int kInsetBeyondLine = 2;

// Brings a 64-bit coordinate into the range of INT; the callers do their sums in 64 bits first.
INT At(long long v) { return static_cast<INT>(playm::Saturate(v)); }

}  // namespace

CZVDPlayMRect::CZVDPlayMRect() = default;

CZVDPlayMRect::~CZVDPlayMRect() = default;

CZVDRect* CZVDPlayMRect::GetRectData() const { return dynamic_cast<CZVDRect*>(m_pData); }

BOOL CZVDPlayMRect::ExecuteOwnMethod(const CString& name, void** args)
{
    CZVDRect* data = GetRectData();
    if (!data) return 0;
    tagMathActionKeys keys;
    keys.text = &data->Text;
    keys.textColor = &data->TextColor;
    keys.fillColor = &data->FillColor;
    keys.alpha = &data->TransValue;
    keys.noFill = &data->Transparent;
    return ExecuteSharedAction(name, args, keys);
}

RECT CZVDPlayMRect::GetFigureRect() const
{
    RECT r = GetDrawRect();
    const CZVDRect* data = GetRectData();
    // A line width of 3 gives an inset of 5, so a rectangle from 0 to 100 becomes 5 to 95. Without
    // a data object the width counts as 0.
    const long long inset = static_cast<long long>(data ? data->LineWidth : 0) + kInsetBeyondLine;
    return RECT{playm::Saturate(r.left + inset), playm::Saturate(r.top + inset), playm::Saturate(r.right - inset),
                playm::Saturate(r.bottom - inset)};
}

void CZVDPlayMRect::BuildPath(const RECT& r, Gdiplus::GraphicsPath& path) const
{
    const CZVDRect* data = GetRectData();
    if (!data) return;
    const long long left = r.left, top = r.top, right = r.right, bottom = r.bottom;
    switch (data->Shape) {
    case ZVD_RECT_SHAPE_RECT:
        path.AddRectangle(Gdiplus::Rect(At(left), At(top), At(right - left), At(bottom - top)));
        break;
    case ZVD_RECT_SHAPE_ROUNDRECT: {
        // Roundness holds the full width and height of the corner ellipse, not its radii: with 16,
        // the top edge runs from left + 8 to right - 8. Lines and arcs alternate clockwise from
        // the top-left, each starting where the last one ended, so their order matters.
        const long long k = data->Roundness.x, l = data->Roundness.y;
        path.StartFigure();
        path.AddLine(At(left + k / 2), At(top), At(right - k / 2), At(top));
        path.AddArc(At(right - k), At(top), At(k), At(l), 270, 90);
        path.AddLine(At(right), At(top + l / 2), At(right), At(bottom - l / 2));
        path.AddArc(At(right - k), At(bottom - l), At(k), At(l), 0, 90);
        path.AddLine(At(right - k / 2), At(bottom), At(left + k / 2), At(bottom));
        path.AddArc(At(left), At(bottom - l), At(k), At(l), 90, 90);
        path.AddLine(At(left), At(bottom - l / 2), At(left), At(top + l / 2));
        path.AddArc(At(left), At(top), At(k), At(l), 180, 90);
        path.CloseFigure();
        break;
    }
    case ZVD_RECT_SHAPE_ELLIPSE:
    case ZVD_RECT_SHAPE_CIRCLE:
        path.AddEllipse(At(left), At(top), At(right - left), At(bottom - top));
        break;
    default:
        break;
    }
}

int CZVDPlayMRect::Draw(DWORD /*objectTime*/, DWORD /*frameFlags*/)
{
    if (!m_bVisible) return 0;
    const CZVDRect* data = GetRectData();
    std::unique_ptr<Gdiplus::Graphics> g = BeginGraphics();
    if (!data || !g) return ZVD_DRAW_VISIBLE;
    const RECT r = GetFigureRect();
    // The rotation has to be set before painting, as the path itself is built unturned.
    RotateAbout(*g, r, m_dAngle);
    Gdiplus::GraphicsPath path;
    BuildPath(r, path);
    tagMathFigureStyle style;
    style.lineColor = data->LineColor;
    style.lineWidth = data->LineWidth;
    style.lineMode = data->LineMode;
    style.filled = data->Transparent == 0;
    style.alpha = data->TransValue;
    style.fillColor = data->FillColor;
    PaintFigure(*g, path, style);
    DrawLabelText(*g, r);
    return ZVD_DRAW_VISIBLE;
}

BOOL CZVDPlayMRect::HitTest(int x, int y)
{
    const CZVDRect* data = GetRectData();
    if (!m_bVisible || !data) return 0;
    const RECT& r = m_rcCurrent;
    // Half sizes in whole pixels; ux and uy below are the point's offsets from that centre.
    const long long hw = playm::Width(r) >> 1, hh = playm::Height(r) >> 1;
    double ux = static_cast<double>(static_cast<long long>(x) - r.left - hw);
    double uy = static_cast<double>(static_cast<long long>(y) - r.top - hh);
    // The left and top edges belong to the rectangle, the right and bottom ones do not.
    const bool inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
    switch (data->Shape) {
    case ZVD_RECT_SHAPE_RECT:
        return inside;
    case ZVD_RECT_SHAPE_ROUNDRECT: {
        if (!inside) return 0;
        // Folds the point into the top-left quarter, so one corner test serves all four.
        ux = -std::fabs(ux);
        uy = -std::fabs(uy);
        const long long rx = static_cast<long long>(data->Roundness.x) >> 1;
        const long long ry = static_cast<long long>(data->Roundness.y) >> 1;
        const double cx = static_cast<double>(-hw + rx), cy = static_cast<double>(-hh + ry);
        // Only a point beyond the corner ellipse's centre both ways can be cut off. For 100 x 60
        // with roundness 16, the centre is (-42, -22): pixel (2, 2) gives (-48, -28), so 0.75² +
        // 0.75² = 1.125 and it misses, while (3, 3) gives about 0.78 and hits. A radius of 0 is
        // never divided by, because ux and uy cannot go below -hw and -hh inside the rectangle.
        if (ux < cx && uy < cy) {
            const double ex = (ux - cx) / static_cast<double>(rx), ey = (uy - cy) / static_cast<double>(ry);
            return ex * ex + ey * ey <= 1;
        }
        return 1;
    }
    case ZVD_RECT_SHAPE_ELLIPSE:
    case ZVD_RECT_SHAPE_CIRCLE: {
        // A flat rectangle has no inside.
        if (hw == 0 || hh == 0) return 0;
        // Scaled to a unit circle; a point exactly on the rim counts as a hit.
        const double ex = ux / static_cast<double>(hw), ey = uy / static_cast<double>(hh);
        return ex * ex + ey * ey <= 1;
    }
    default:
        return 0;
    }
}
