// Where a GDI+ brush is painted, for the layer's own drawing code and brushes made
// elsewhere in the platform.
#pragma once

#include <QBrush>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QTransform>

#include "platform/gdiplus/brush.h"

namespace Gdiplus {
namespace detail {

// World coordinates to the painter's image, the surface's pixel grid to the image, the
// rendering origin (device pixels) and the device pixels the fill can touch.
struct PaintSpace {
    QTransform worldToImage;
    QTransform deviceToImage;
    QPoint renderingOrigin;
    QRect deviceBounds;
};

// A Qt brush whose texture pixel (i, j) lands on device pixel origin + (i, j).
QBrush DeviceAlignedTexture(const QImage& tile, const PaintSpace& space, const QPoint& origin);
// That brush's transform.
QTransform DeviceAlignedTransform(const PaintSpace& space, const QPoint& origin);

}  // namespace detail
}  // namespace Gdiplus
