// GDI+ graphics paths: figures of lines and cubic Beziers held as points and point types,
// as GDI+ keeps them (arcs, ellipses and cardinal splines are turned into Beziers when
// added). Lines, arcs, Beziers and open curves join the current figure with a straight
// segment; rectangles, ellipses, pies, polygons and closed curves are figures of their own.
// CloseFigure closes the current figure and the next addition begins a new one.
#pragma once

#include <vector>

#include "platform/gdiplus/types.h"

class QPainterPath;

namespace Gdiplus {

class FontFamily;
class Graphics;
class Matrix;
class Pen;
class StringFormat;

const REAL FlatnessDefault = 0.25f;

class GraphicsPath {
public:
    explicit GraphicsPath(FillMode fillMode = FillModeAlternate);
    // From points and types as GetPathData gives them; the input is checked (at least one
    // point, a start first, no start last, Bezier points in threes) and a path that fails
    // stays empty with InvalidParameter.
    GraphicsPath(const PointF* points, const BYTE* types, INT count, FillMode fillMode = FillModeAlternate);
    GraphicsPath(const Point* points, const BYTE* types, INT count, FillMode fillMode = FillModeAlternate);
    GraphicsPath* Clone() const { return new GraphicsPath(*this); }

    Status Reset();
    FillMode GetFillMode() const { return fillMode_; }
    Status SetFillMode(FillMode fillMode);

    Status StartFigure();
    Status CloseFigure();
    Status CloseAllFigures();
    Status SetMarker();
    Status ClearMarkers();

    Status AddLine(const PointF& pt1, const PointF& pt2);
    Status AddLine(REAL x1, REAL y1, REAL x2, REAL y2);
    Status AddLine(const Point& pt1, const Point& pt2);
    Status AddLine(INT x1, INT y1, INT x2, INT y2);
    Status AddLines(const PointF* points, INT count);
    Status AddLines(const Point* points, INT count);

    // Angles in degrees, clockwise on the screen from +x, along rays from the centre. A sweep
    // of 0 adds nothing; one beyond 360 in size is a whole turn that closes the figure.
    Status AddArc(const RectF& rect, REAL startAngle, REAL sweepAngle);
    Status AddArc(REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle);
    Status AddArc(const Rect& rect, REAL startAngle, REAL sweepAngle);
    Status AddArc(INT x, INT y, INT width, INT height, REAL startAngle, REAL sweepAngle);

    Status AddBezier(const PointF& pt1, const PointF& pt2, const PointF& pt3, const PointF& pt4);
    Status AddBezier(REAL x1, REAL y1, REAL x2, REAL y2, REAL x3, REAL y3, REAL x4, REAL y4);
    Status AddBezier(const Point& pt1, const Point& pt2, const Point& pt3, const Point& pt4);
    Status AddBezier(INT x1, INT y1, INT x2, INT y2, INT x3, INT y3, INT x4, INT y4);
    // 3k + 1 points: a start point and three per segment.
    Status AddBeziers(const PointF* points, INT count);
    Status AddBeziers(const Point* points, INT count);

    // Cardinal splines (tension 0.5 unless given).
    Status AddCurve(const PointF* points, INT count);
    Status AddCurve(const PointF* points, INT count, REAL tension);
    Status AddCurve(const PointF* points, INT count, INT offset, INT numberOfSegments, REAL tension);
    Status AddCurve(const Point* points, INT count);
    Status AddCurve(const Point* points, INT count, REAL tension);
    Status AddCurve(const Point* points, INT count, INT offset, INT numberOfSegments, REAL tension);
    Status AddClosedCurve(const PointF* points, INT count);
    Status AddClosedCurve(const PointF* points, INT count, REAL tension);
    Status AddClosedCurve(const Point* points, INT count);
    Status AddClosedCurve(const Point* points, INT count, REAL tension);

    Status AddRectangle(const RectF& rect);
    Status AddRectangle(const Rect& rect);
    Status AddRectangles(const RectF* rects, INT count);
    Status AddRectangles(const Rect* rects, INT count);
    // Four Beziers from the right end of the ellipse, clockwise on the screen; a negative
    // size mirrors it, a zero one flattens it (both accepted).
    Status AddEllipse(const RectF& rect);
    Status AddEllipse(REAL x, REAL y, REAL width, REAL height);
    Status AddEllipse(const Rect& rect);
    Status AddEllipse(INT x, INT y, INT width, INT height);
    // The centre, a line to the arc's start, the arc, closed; a zero width or height is
    // InvalidParameter.
    Status AddPie(const RectF& rect, REAL startAngle, REAL sweepAngle);
    Status AddPie(REAL x, REAL y, REAL width, REAL height, REAL startAngle, REAL sweepAngle);
    Status AddPie(const Rect& rect, REAL startAngle, REAL sweepAngle);
    Status AddPie(INT x, INT y, INT width, INT height, REAL startAngle, REAL sweepAngle);
    Status AddPolygon(const PointF* points, INT count);
    Status AddPolygon(const Point* points, INT count);
    Status AddPath(const GraphicsPath* addingPath, BOOL connect);

    // Glyph outlines of text (UTF-16), emSize in world units, laid out as DrawString does
    // (the layout box's top-left at the origin; an empty box neither wraps nor clips).
    Status AddString(const WCHAR* string, INT length, const FontFamily* family, INT style, REAL emSize,
                     const PointF& origin, const StringFormat* format);
    Status AddString(const WCHAR* string, INT length, const FontFamily* family, INT style, REAL emSize,
                     const RectF& layoutRect, const StringFormat* format);
    Status AddString(const WCHAR* string, INT length, const FontFamily* family, INT style, REAL emSize,
                     const Point& origin, const StringFormat* format);
    Status AddString(const WCHAR* string, INT length, const FontFamily* family, INT style, REAL emSize,
                     const Rect& layoutRect, const StringFormat* format);

    Status Transform(const Matrix* matrix);
    // Every Bezier replaced by lines within flatness, after the matrix.
    Status Flatten(const Matrix* matrix = nullptr, REAL flatness = FlatnessDefault);
    // The path becomes the outline of what the pen (width in the path's units) would paint
    // along it, then the matrix maps it; filled with the winding rule, which it takes. An
    // empty path is InvalidParameter.
    Status Widen(const Pen* pen, const Matrix* matrix = nullptr, REAL flatness = FlatnessDefault);
    // Figures in the opposite order, each one run backwards.
    Status Reverse();

    // The box of the path's curves, grown by the pen's reach, then with a matrix the box of
    // that box's mapped corners.
    Status GetBounds(RectF* bounds, const Matrix* matrix = nullptr, const Pen* pen = nullptr) const;
    Status GetBounds(Rect* bounds, const Matrix* matrix = nullptr, const Pen* pen = nullptr) const;
    INT GetPointCount() const { return static_cast<INT>(points_.size()); }
    Status GetPathTypes(BYTE* types, INT count) const;
    Status GetPathPoints(PointF* points, INT count) const;
    Status GetPathPoints(Point* points, INT count) const;
    Status GetPathData(PathData* pathData) const;
    Status GetLastPoint(PointF* lastPoint) const;

    // Inside the filled area (fill mode, every figure closed); g's transform is not used,
    // as on the platform.
    BOOL IsVisible(REAL x, REAL y, const Graphics* g = nullptr) const;
    BOOL IsVisible(const PointF& point, const Graphics* g = nullptr) const { return IsVisible(point.X, point.Y, g); }
    BOOL IsVisible(INT x, INT y, const Graphics* g = nullptr) const
    {
        return IsVisible(static_cast<REAL>(x), static_cast<REAL>(y), g);
    }
    BOOL IsOutlineVisible(REAL x, REAL y, const Pen* pen, const Graphics* g = nullptr) const;

    Status GetLastStatus() const
    {
        Status s = last_;
        last_ = Ok;
        return s;
    }

    // The layer's view of the path.
    const std::vector<PointF>& Points() const { return points_; }
    const std::vector<BYTE>& Types() const { return types_; }
    QPainterPath ToQt() const;
    // Appends the subpaths of a Qt path as figures of their own.
    void AppendQt(const QPainterPath& path);

private:
    static bool ValidData(const BYTE* types, INT count);
    void Adopt(const PointF* points, const BYTE* types, INT count);
    // Adds points that continue the current figure (kind: line or Bezier for all but the
    // first point, which joins the figure with a line or starts a new one).
    void Continue(const PointF* points, size_t count, BYTE kind);
    // Adds a closed figure of its own.
    void Closed(const PointF* points, size_t count, BYTE kind);
    Status Fail(Status s) const
    {
        last_ = s;
        return s;
    }

    std::vector<PointF> points_;
    std::vector<BYTE> types_;
    FillMode fillMode_;
    bool newFigure_ = true;
    mutable Status last_ = Ok;
};

}  // namespace Gdiplus
