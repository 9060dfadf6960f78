// Where GDI+ and Qt disagree, in one place: pixel centres, arc angles, figure starts, dash
// patterns, pen caps and joins, cardinal-spline tension and the flattening tolerance. Every
// other part of the layer goes through these functions instead of Qt's defaults.
//
// The platform's rules that live elsewhere in the layer, and where:
// - Arcs (ArcBeziers, here): pieces of 90 degrees of the ellipse's parameter from the
//   arc's start, the remainder last; a sweep beyond +-360 is clamped and closes the figure
//   (GraphicsPath::AddArc); a sweep of 0 adds nothing.
// - Flattening (FlattenBezier, here): recursive halving until the controls lie within the
//   tolerance of the chord's points at one and two thirds. Flatten, regions (region.cpp), Widen (stroke.cpp) and hit tests
//   (GraphicsPath::IsVisible) all use it.
// - Bounds with a pen (GraphicsPath::GetBounds, stroke::Reach): grown on each side by the
//   join reach, width x miter limit / 2 for mitred joins and width / 2 otherwise, or by an
//   anchor cap's size (2 x width) when larger; with a matrix, the box of the mapped corners
//   of that box.
// - Widen (stroke.cpp): curves flattened, then each figure outlined with the pen in the
//   path's units and the matrix applied after. An open figure is one closed outline, run
//   the way anchors run: the side on the left of the way forward (on the screen), end cap,
//   the other side, start cap (square caps move the sides' ends width / 2 beyond the end,
//   triangle caps reach as far, a triangle start cap ends back on the first point; round
//   caps are two quarter circles of Beziers); start and end caps are independent. Anchors
//   are closed figures of their own about the end point: a square width x sqrt(2) across, a
//   circle of 4 Beziers and a diamond 2 x width across, an arrow of sides 2 x width (its base
//   width x sqrt(3) back, the line stopping a width short). A closed figure gives two
//   loops run opposite ways (an inset pen: the figure and its inner offset by the width).
//   Round joins are Bezier arcs, miters fall back to bevels beyond the limit (clipped miters
//   are cut at it), inner corners pass through the vertex. The result takes the winding
//   rule. Pens Qt cannot stroke alike are drawn by filling this outline (Graphics::Stroke).
// - Dashes (DashPattern here; Pen::ToQt; stroke.cpp): lengths and the offset in units of
//   max(width, 1), so a 0.5-wide dashed pen has dashes of 3 on and 1 off; the ends inside
//   the line get the dash cap, the line's own ends its start and end caps.
// - Region hit tests and equality (region.cpp): per pixel. A pixel is covered when its
//   centre (integer coordinates) is inside, left and top edges in; a point tests the pixel
//   whose centre is nearest (halves to the right and down); a rectangle is visible when one
//   of its pixels is covered; two regions are equal when they cover the same pixels.
// - Statuses (path.cpp, matrix.cpp, pen.cpp): AddEllipse takes any finite size (negative
//   mirrors, zero flattens); AddPie with a zero width or height is InvalidParameter; a path
//   made from points and types is checked (a point at least, a start first and not last,
//   Bezier points in threes, no other kinds) and stays empty with InvalidParameter; Widen on
//   an empty path and transforming 0 points are InvalidParameter; GetDashPattern wants a
//   count equal to the pattern's, shorter or longer is InvalidParameter.
// - Path gradients (PathGradientBrush::ColorAt): the blend runs from the boundary (0) to
//   the focus, the boundary scaled about the centre by the focus scales (1).
// - Strings (text.cpp): ellipsis trimming shortens a line too wide for the box, and the
//   last line kept when the box's height leaves lines out, until it and the ellipsis fit.
#pragma once

#include <vector>

#include <QPainterPath>
#include <QPen>
#include <QRect>
#include <QRectF>
#include <QTransform>

#include "platform/gdiplus/types.h"

namespace Gdiplus {
namespace conv {

// Flatness (largest distance between a curve and its line segments) that GDI+ uses when a
// path is turned into lines: Flatten's default, regions, widening, hit tests.
const REAL kFlatness = 0.25f;
// Tension of DrawCurve, DrawClosedCurve, AddCurve and AddClosedCurve without one.
const REAL kDefaultTension = 0.5f;
// GDI+ miter limit of a new pen: miter length (inner to outer corner) over the pen width.
const REAL kDefaultMiterLimit = 10.0f;

// GDI+ puts pixel centres at integer coordinates unless the pixel offset mode is half (or
// high quality); Qt puts them at +0.5. The offset from GDI+ device space to Qt's. Without
// anti-aliasing Qt leaves out a pixel whose centre lies exactly on a shape's left or top
// edge, where GDI+ takes it in; a shift of a 64th of a pixel less settles such ties as
// GDI+ does.
QTransform PixelOffset(PixelOffsetMode mode, bool antialiased);

// A GDI+ arc: the part of the ellipse inscribed in box from startAngle over sweepAngle,
// degrees clockwise on the screen from +x, measured along rays from the centre (geometric
// angles, not the ellipse's parameter). The sweep is clamped to [-360, 360] (the caller
// closes the figure of a sweep beyond); a sweep of 0 gives nothing. Gives the start point
// followed by 3 points per cubic Bezier: pieces of 90 degrees of the ellipse's parameter
// counted from the arc's start, the remainder last (a sweep of 100 on a circle: 90, 10).
std::vector<PointF> ArcBeziers(const RectF& box, REAL startAngle, REAL sweepAngle);
// The whole ellipse as four such pieces from its right end (parameter 0), clockwise on the
// screen; a negative width or height mirrors it (the points follow the signed radii).
std::vector<PointF> EllipseBeziers(const RectF& box);
// The parameter of the ellipse (radii a, b) at geometric angle degrees, continuous in the
// angle (whole turns kept).
double ParametricAngle(double degrees, double a, double b);

// A cardinal spline through points as cubic Beziers: the first point then 3 per segment.
// Control points are P[i] +- tension / 3 * (P[i+1] - P[i-1]); an open curve repeats its end
// points as their own neighbours, a closed one wraps around and ends at its first point.
std::vector<PointF> CardinalBeziers(const PointF* points, int count, REAL tension, bool closed);

// The dash pattern of a style in units of the pen width (on, off, on, ...); empty for
// solid and for values that are no dash style.
// (Lengths count in max(width, 1), not the width itself.)
std::vector<qreal> DashPattern(DashStyle style);

// The Qt join and cap of a GDI+ one. GDI+'s miter join falls back to a bevel beyond the
// limit (Qt's SVG miter); its clipped miter is Qt's miter.
Qt::PenJoinStyle QtJoin(LineJoin join);
Qt::PenCapStyle QtCap(LineCap cap);
// The miter limit for Qt's join: its SVG miter (GDI+'s miter) counts as GDI+ does, miter
// length over width; its clipped miter counts from the join point in widths.
qreal QtMiterLimit(LineJoin join, REAL gdiplusLimit);

// Path points and types (GDI+ form) as a Qt path: each figure starts where its first point
// is (no line from the previous figure or the origin), closed figures are closed.
QPainterPath ToQtPath(const std::vector<PointF>& points, const std::vector<BYTE>& types, FillMode mode);
// A Qt path back into points and types (curves as Beziers); every subpath starts a figure.
void FromQtPath(const QPainterPath& path, std::vector<PointF>* points, std::vector<BYTE>* types);

// A number as a whole number of pixels: rounded half up, saturated to the int range, not a
// number giving 0 (numbers reach the layer from scripts and files unchecked).
int RoundToInt(double v);
int FloorToInt(double v);
int CeilToInt(double v);
// Image pixels a rectangle covers, limited to bounds grown by a pixel; all of bounds when
// the rectangle is not made of finite numbers.
QRect PixelsWithin(const QRectF& r, const QRect& bounds);

// Cubic Bezier p0..p3 as line end points (p0 excluded): the curve is halved (de Casteljau
// at t = 1/2) until both control points of a piece lie within flatness of the points at one
// and two thirds of the piece's chord, at most 10 halvings deep. A quarter circle of radius
// 50 gives 8 segments at flatness 1 and 16 at 0.25, a quarter of a 24 x 8 ellipse 6 at 0.25. Flatten, regions, Widen and hit tests all flatten through this.
void FlattenBezier(const QPointF& p0, const QPointF& p1, const QPointF& p2, const QPointF& p3, qreal flatness,
                   std::vector<QPointF>* out);
// The path with every curve replaced by lines within flatness; fill rule kept.
QPainterPath Flattened(const QPainterPath& path, qreal flatness = kFlatness);

}  // namespace conv
}  // namespace Gdiplus
