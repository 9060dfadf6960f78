// Scan conversion of polygons into pixel spans: a pixel belongs to a shape when its centre
// lies inside (alternate or winding rule), which leaves the right and bottom edges out as
// GDI does. Regions and the aliased GDI shapes are both made from these spans.
#pragma once

#include <functional>
#include <vector>

#include <QPainterPath>
#include <QPolygonF>
#include <QRect>
#include <QRegion>

namespace gdi {

// One run of pixels [x0, x1) on row y.
struct Span {
    int y;
    int x0;
    int x1;
};

// The spans of the polygons (each implicitly closed), rows top to bottom and left to right,
// limited to limit. Coordinates beyond about a million pixels are clamped.
std::vector<Span> ScanPolygons(const std::vector<QPolygonF>& polygons, Qt::FillRule rule, const QRect& limit);
// The same as a region, banded as regions are kept.
QRegion PolygonRegion(const std::vector<QPolygonF>& polygons, Qt::FillRule rule, const QRect& limit);
// A region from spans already in row order.
QRegion SpansRegion(const std::vector<Span>& spans);
// The polygons of a path (curves flattened finely) for scanning.
std::vector<QPolygonF> PathPolygons(const QPainterPath& path);

// Rows and columns beyond which nothing is ever scanned.
QRect ScanLimit();

}  // namespace gdi
