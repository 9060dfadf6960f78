// Drawing shapes with the selected pen and brush. Figures are in device coordinates where a
// whole number is a pixel: a pen of width 1 (or 0) lights the pixels along the figure
// (styled ones in GDI's on/off runs, gaps in the background colour when OPAQUE), wider pens
// are solid with round ends and joins, and an interior takes the pixels whose centres lie
// inside, the figure's right and bottom edges left out.
#pragma once

#include <vector>

#include <QPainterPath>
#include <QPointF>

namespace gdi {

class DeviceContext;

struct Figure {
    std::vector<QPointF> points;
    bool closed = false;
};

// The outline; an open figure drawn with a thin pen leaves out its last pixel when asked
// (as LineTo and Polyline do).
void StrokeFigures(DeviceContext& dc, const std::vector<Figure>& figures, bool excludeLastPixel);
// The interior with the brush (every figure closed), by fill mode (ALTERNATE or WINDING).
void FillFigures(DeviceContext& dc, const std::vector<Figure>& figures, int fillMode);

// Figures as a path and back (curves flattened).
QPainterPath FiguresPath(const std::vector<Figure>& figures);
std::vector<Figure> PathFigures(const QPainterPath& path);
// The outline a pen of width draws along a path, as a path to fill with the winding rule.
QPainterPath WidenedPath(const QPainterPath& path, int width);

// Points of the ellipse inscribed in the pixel box (left, top) - (right, bottom), both
// ends included, from parameter angle a0 to a1 (radians, counter-clockwise on the screen),
// finely enough that no chord strays a quarter pixel from it.
std::vector<QPointF> EllipsePoints(double left, double top, double right, double bottom, double a0, double a1);
// The pixels of a thin ellipse outline in the pixel box (ends included), each next to the
// one before, counter-clockwise on the screen from the right end; mirror-symmetric in both
// axes as the box is.
std::vector<QPointF> EllipseRing(int left, int top, int right, int bottom);
// The part of a ring from the ray through start to the ray through end (both from the
// centre of the box), counter-clockwise or not.
std::vector<QPointF> RingArc(const std::vector<QPointF>& ring, double cx, double cy, QPointF start, QPointF end,
                             bool counterClockwise);
// The parameter angle of the ellipse's point on the ray from its centre through (x, y).
double EllipseAngle(double left, double top, double right, double bottom, double x, double y);

}  // namespace gdi
