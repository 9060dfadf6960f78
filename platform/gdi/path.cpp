/*
 * Keeps one path per device context, in device coordinates, and moves it through two states.
 * BeginPath opens it, EndPath marks it done, and the calls that use it accept only a done path.
 * Stroking, filling and the region calls get it through Take, which also resets the context;
 * FlattenPath and WidenPath replace it in place and GetPath only reads it, so these can be
 * followed by further path calls.
 */
#include "platform/gdi/path.h"

#include <cmath>

#include "platform/gdi/clip.h"
#include "platform/gdi/dcobj.h"
#include "platform/gdi/pen.h"
#include "platform/gdi/raster.h"
#include "platform/gdi/regionobj.h"
#include "platform/gdi/shape.h"
#include "platform/gdi/stroke.h"

namespace {

using gdi::DeviceContext;

// The ended path, taken from the context.
bool Take(DeviceContext* d, QPainterPath* out)
{
    // Also covers a null context, so callers pass the result of DcOf straight in and may use d
    // once this returns true.
    if (!d || !d->Path().done) return false;
    *out = d->Path().path;
    // The path is used up from here on, even if the caller later fails.
    d->Path() = DeviceContext::PathState();
    return true;
}

QRegion PathRegion(const DeviceContext& d, const QPainterPath& path)
{
    std::vector<QPolygonF> polygons = gdi::PathPolygons(path);
    // The scan converter samples at pixel centres, x + 0.5. A 4 by 3 rectangle at the origin
    // shifted to 0.5..4.5 and 0.5..3.5 covers columns 0 to 3 and rows 0 to 2, leaving out its
    // right and bottom edges.
    for (QPolygonF& p : polygons) p.translate(0.5, 0.5);  // whole numbers name pixels
    const Qt::FillRule rule = d.Current().polyFillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill;
    return gdi::PolygonRegion(polygons, rule, gdi::ScanLimit());
}

int PenWidth(const DeviceContext& d)
{
    const gdi::Pen* pen = d.SelectedPen();
    // A context without a pen counts as width 1 too.
    return pen ? std::max(1, static_cast<int>(pen->Log().lopnWidth.x)) : 1;
}

}  // namespace

BOOL BeginPath(HDC dc)
{
    DeviceContext* d = gdi::DcOf(dc);
    if (!d) return FALSE;
    // Drops any earlier path, whether still open or already ended.
    d->Path() = DeviceContext::PathState();
    d->Path().open = true;
    const POINT cp = d->Current().position;
    const QPoint p = d->ToDevice(cp.x, cp.y);
    // Starts at the current position so that a LineTo without a MoveToEx before it joins on. If a
    // MoveToEx comes first, Qt replaces this move instead of keeping both.
    d->Path().path.moveTo(p);
    return TRUE;
}

BOOL EndPath(HDC dc)
{
    DeviceContext* d = gdi::DcOf(dc);
    if (!d || !d->Path().open) return FALSE;
    d->Path().open = false;
    d->Path().done = true;
    return TRUE;
}

BOOL AbortPath(HDC dc)
{
    DeviceContext* d = gdi::DcOf(dc);
    if (!d) return FALSE;
    // Succeeds even when there is no path to drop.
    d->Path() = DeviceContext::PathState();
    return TRUE;
}

BOOL CloseFigure(HDC dc)
{
    DeviceContext* d = gdi::DcOf(dc);
    if (!d || !d->Path().open) return FALSE;
    d->Path().path.closeSubpath();
    return TRUE;
}

BOOL FlattenPath(HDC dc)
{
    DeviceContext* d = gdi::DcOf(dc);
    if (!d || !d->Path().done) return FALSE;
    // Rebuilds the path from its flattened figures; it stays ended, ready for the next call.
    d->Path().path = gdi::FiguresPath(gdi::PathFigures(d->Path().path));
    return TRUE;
}

BOOL WidenPath(HDC dc)
{
    DeviceContext* d = gdi::DcOf(dc);
    if (!d || !d->Path().done) return FALSE;
    // The widened outline can overlap itself where segments meet; simplified() merges those parts,
    // so that an alternate fill does not leave holes there.
    const QPainterPath wide = gdi::WidenedPath(d->Path().path, PenWidth(*d)).simplified();
    d->Path().path = gdi::FiguresPath(gdi::PathFigures(wide));
    return TRUE;
}

BOOL StrokePath(HDC dc)
{
    DeviceContext* d = gdi::DcOf(dc);
    QPainterPath path;
    if (!Take(d, &path)) return FALSE;
    const std::vector<gdi::Figure> figures = gdi::PathFigures(path);
    // Only the number of figures is recorded, not their points.
    d->Record("StrokePath", {static_cast<long>(figures.size())});
    // The final pixel is painted, unlike in a direct LineTo.
    gdi::StrokeFigures(*d, figures, false);
    return TRUE;
}

BOOL FillPath(HDC dc)
{
    DeviceContext* d = gdi::DcOf(dc);
    QPainterPath path;
    if (!Take(d, &path)) return FALSE;
    const std::vector<gdi::Figure> figures = gdi::PathFigures(path);
    d->Record("FillPath", {static_cast<long>(figures.size())});
    gdi::FillFigures(*d, figures, d->Current().polyFillMode);
    return TRUE;
}

BOOL StrokeAndFillPath(HDC dc)
{
    DeviceContext* d = gdi::DcOf(dc);
    QPainterPath path;
    if (!Take(d, &path)) return FALSE;
    const std::vector<gdi::Figure> figures = gdi::PathFigures(path);
    d->Record("StrokeAndFillPath", {static_cast<long>(figures.size())});
    gdi::FillFigures(*d, figures, d->Current().polyFillMode);
    // The outline comes after the fill so that the brush does not cover it.
    gdi::StrokeFigures(*d, figures, false);
    return TRUE;
}

HRGN PathToRegion(HDC dc)
{
    DeviceContext* d = gdi::DcOf(dc);
    QPainterPath path;
    if (!Take(d, &path)) return nullptr;
    // The caller owns the new region and frees it with DeleteObject.
    return gdi::CreateRegion(PathRegion(*d, path));
}

BOOL SelectClipPath(HDC dc, int mode)
{
    DeviceContext* d = gdi::DcOf(dc);
    QPainterPath path;
    if (!Take(d, &path)) return FALSE;
    HRGN rgn = gdi::CreateRegion(PathRegion(*d, path));
    const int result = ExtSelectClipRgn(dc, rgn, mode);
    // The region only carries the path to the clip call, so it is deleted whether or not that
    // succeeded; the result is kept beforehand.
    DeleteObject(rgn);
    return result != ERROR ? TRUE : FALSE;
}

int GetPath(HDC dc, LPPOINT points, LPBYTE types, int count)
{
    DeviceContext* d = gdi::DcOf(dc);
    if (!d || !d->Path().done) return -1;
    const QPainterPath& path = d->Path().path;
    // Stored points are device coordinates; subtracting the viewport origin gives back logical
    // ones.
    const POINT org = d->Current().viewportOrg;
    std::vector<POINT> pts;
    std::vector<BYTE> kinds;
    QPointF figureStart;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        BYTE kind = PT_LINETO;
        if (e.type == QPainterPath::MoveToElement) kind = PT_MOVETO;
        // Qt stores a cubic as one CurveToElement and two CurveToDataElements, which gives the
        // three PT_BEZIERTO points per curve that GetPath callers expect.
        if (e.type == QPainterPath::CurveToElement || e.type == QPainterPath::CurveToDataElement) kind = PT_BEZIERTO;
        const bool last = i + 1 == path.elementCount() || path.elementAt(i + 1).type == QPainterPath::MoveToElement;
        if (kind == PT_MOVETO) {
            if (last) continue;  // a lone move adds nothing
            figureStart = QPointF(e.x, e.y);
        }
        // A figure that returns to its start was closed.
        if (kind == PT_LINETO && last && QPointF(e.x, e.y) == figureStart && !kinds.empty() && kinds.back() != PT_MOVETO) {
            // The closing line is dropped and the point before it takes the flag. A square of five
            // elements, ending at its start, comes back as four points with types 6, 2, 2, 3.
            kinds.back() |= PT_CLOSEFIGURE;
            continue;
        }
        pts.push_back(POINT{static_cast<LONG>(std::lround(e.x)) - org.x, static_cast<LONG>(std::lround(e.y)) - org.y});
        kinds.push_back(kind);
    }
    const int n = static_cast<int>(pts.size());
    // Asks for the size only, so null buffers are fine here.
    if (count == 0) return n;
    // Checked before anything is written: a buffer that is too small stays untouched.
    if (!points || !types || count < n) return -1;
    for (int i = 0; i < n; ++i) {
        points[i] = pts[static_cast<size_t>(i)];
        types[i] = kinds[static_cast<size_t>(i)];
    }
    return n;
}
