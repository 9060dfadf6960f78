/*
 * Draws open figures made of straight segments. Each drawing call turns its logical points into
 * device points, gathers them in one Figure and hands it to Open, which either appends it to the
 * context's open path or records and strokes it. The current position stays in logical coordinates
 * and is shared by MoveToEx and the calls that start from it. RecordShape and AddToPath take whole
 * lists of figures, closed ones included.
 */
#include "platform/gdi/line.h"

#include <QPainterPath>

#include "platform/gdi/brush.h"
#include "platform/gdi/dcobj.h"
#include "platform/gdi/pen.h"
#include "platform/gdi/stroke.h"

namespace gdi {

void RecordShape(const DeviceContext& dc, const char* op, std::initializer_list<long> args,
                 const std::vector<Figure>& figures)
{
    // Leaves before the points are copied, so drawing without recording costs nothing here.
    if (!dc.Recording()) return;
    DrawCall call;
    call.op = op;
    call.args = args;
    for (const Figure& f : figures) {
        for (size_t i = 0; i < f.points.size(); ++i) {
            call.points.push_back(f.points[i]);
            // Type 0 starts a figure, 1 is a line to the point, and 0x80 on the last point marks
            // the figure closed: a triangle gives 0, 1, 0x81.
            call.types.push_back(i == 0 ? 0 : 1);
        }
        if (f.closed && !call.types.empty()) call.types.back() |= 0x80;
    }
    if (const Pen* pen = dc.SelectedPen()) {
        call.values.emplace_back("pen.style", pen->Log().lopnStyle);
        call.values.emplace_back("pen.width", pen->Log().lopnWidth.x);
        call.values.emplace_back("pen.color", pen->Log().lopnColor);
    }
    if (const Brush* brush = dc.SelectedBrush()) {
        call.values.emplace_back("brush.style", brush->Log().lbStyle);
        call.values.emplace_back("brush.color", brush->Log().lbColor);
    }
    call.values.emplace_back("rop2", dc.Current().rop2);
    dc.Record(std::move(call));
}

void AddToPath(DeviceContext& dc, const std::vector<Figure>& figures)
{
    QPainterPath& path = dc.Path().path;
    for (const Figure& f : figures) {
        if (f.points.empty()) continue;
        // An open figure continues the path's last figure when it starts where that ends.
        const bool joins = !f.closed && path.elementCount() > 0 && path.currentPosition() == f.points.front();
        // Two LineTo calls in a row share a device point, so they form one subpath of three points
        // instead of two loose segments. A closed figure gets its own moveTo even when it starts
        // at the path's end, since closeSubpath would otherwise close back to the start of the
        // earlier figure.
        if (!joins) path.moveTo(f.points.front());
        for (size_t i = 1; i < f.points.size(); ++i) path.lineTo(f.points[i]);
        if (f.closed) path.closeSubpath();
    }
}

}  // namespace gdi

namespace {

using gdi::DeviceContext;
using gdi::Figure;

// ToDevice gives whole numbers, so line ends and Bezier control points lie on whole device
// coordinates.
QPointF Device(const DeviceContext& d, int x, int y)
{
    const QPoint p = d.ToDevice(x, y);
    return QPointF(p.x(), p.y());
}

// A Bezier chain from start through the control and end points (3 per curve), flattened.
void AddBeziers(const QPointF& start, const POINT* pts, DWORD count, const DeviceContext& d, Figure* f)
{
    // The scratch path has a single moveTo and so a single figure, which is why front() is enough.
    // Callers pass a multiple of three points; i + 2 < count, rather than i < count - 2, keeps the
    // unsigned arithmetic from wrapping for small counts.
    QPainterPath p;
    p.moveTo(start);
    for (DWORD i = 0; i + 2 < count; i += 3)
        p.cubicTo(Device(d, pts[i].x, pts[i].y), Device(d, pts[i + 1].x, pts[i + 1].y), Device(d, pts[i + 2].x, pts[i + 2].y));
    const std::vector<Figure> flat = gdi::PathFigures(p);
    if (!flat.empty()) f->points = flat.front().points;
}

// Draws (or adds to the path) one open figure.
BOOL Open(DeviceContext& d, const char* op, std::initializer_list<long> args, const Figure& f, bool excludeLast)
{
    const std::vector<Figure> figures{f};
    // Inside a path bracket nothing is painted or recorded. Bezier chains arrive here already
    // flattened, so they enter the path as lines, not as cubic elements.
    if (d.InPath()) {
        gdi::AddToPath(d, figures);
        return TRUE;
    }
    gdi::RecordShape(d, op, args, figures);
    gdi::StrokeFigures(d, figures, excludeLast);
    return TRUE;
}

}  // namespace

BOOL MoveToEx(HDC dc, int x, int y, LPPOINT previous)
{
    DeviceContext* d = gdi::DcOf(dc);
    if (!d) return FALSE;
    // The old position must be copied out before the next line overwrites it.
    if (previous) *previous = d->Current().position;
    d->Current().position = POINT{x, y};
    // Starts a new subpath at the point, so that a following LineTo finds the path ending where it
    // begins and joins it.
    if (d->InPath()) d->Path().path.moveTo(Device(*d, x, y));
    return TRUE;
}

BOOL GetCurrentPositionEx(HDC dc, LPPOINT position)
{
    DeviceContext* d = gdi::DcOf(dc);
    if (!d || !position) return FALSE;
    *position = d->Current().position;
    return TRUE;
}

BOOL LineTo(HDC dc, int x, int y)
{
    DeviceContext* d = gdi::DcOf(dc);
    if (!d) return FALSE;
    // A copy, because the position changes before the figure is drawn.
    const POINT from = d->Current().position;
    Figure f;
    f.points = {Device(*d, from.x, from.y), Device(*d, x, y)};
    d->Current().position = POINT{x, y};
    const QPointF a = f.points[0], b = f.points[1];
    // The recorded arguments are device coordinates, while the position just stored is logical.
    return Open(*d, "LineTo", {static_cast<long>(a.x()), static_cast<long>(a.y()), static_cast<long>(b.x()), static_cast<long>(b.y())},
                f, true);
}

BOOL Polyline(HDC dc, const POINT* points, int count)
{
    DeviceContext* d = gdi::DcOf(dc);
    // A line needs two points; a single one fails instead of drawing a dot.
    if (!d || !points || count < 2) return FALSE;
    Figure f;
    for (int i = 0; i < count; ++i) f.points.push_back(Device(*d, points[i].x, points[i].y));
    return Open(*d, "Polyline", {count}, f, true);
}

BOOL PolylineTo(HDC dc, const POINT* points, DWORD count)
{
    DeviceContext* d = gdi::DcOf(dc);
    // One point is enough here, as the current position supplies the start.
    if (!d || !points || count < 1) return FALSE;
    const POINT from = d->Current().position;
    Figure f;
    f.points.push_back(Device(*d, from.x, from.y));
    for (DWORD i = 0; i < count; ++i) f.points.push_back(Device(*d, points[i].x, points[i].y));
    d->Current().position = points[count - 1];
    return Open(*d, "PolylineTo", {static_cast<long>(count)}, f, true);
}

BOOL PolyBezier(HDC dc, const POINT* points, DWORD count)
{
    DeviceContext* d = gdi::DcOf(dc);
    // Accepts 4, 7, 10 and so on. The test for fewer than 4 comes first, so count - 1 cannot wrap
    // at zero.
    if (!d || !points || count < 4 || (count - 1) % 3 != 0) return FALSE;
    Figure f;
    AddBeziers(Device(*d, points[0].x, points[0].y), points + 1, count - 1, *d, &f);
    // Unlike the straight-line calls, the Bezier calls ask for the last pixel to be painted.
    return Open(*d, "PolyBezier", {static_cast<long>(count)}, f, false);
}

BOOL PolyBezierTo(HDC dc, const POINT* points, DWORD count)
{
    DeviceContext* d = gdi::DcOf(dc);
    if (!d || !points || count < 3 || count % 3 != 0) return FALSE;
    const POINT from = d->Current().position;
    Figure f;
    AddBeziers(Device(*d, from.x, from.y), points, count, *d, &f);
    // Moves to the end point of the last curve as the caller gave it, not to the flattened,
    // device-space end.
    d->Current().position = points[count - 1];
    return Open(*d, "PolyBezierTo", {static_cast<long>(count)}, f, false);
}
