// What a pen paints along a path, as an outline: the widening behind GraphicsPath::Widen
// and behind drawing with the pens Qt cannot stroke alike (different start and end caps,
// triangle and anchor caps, dash caps unlike the line's, inset alignment).
#pragma once

#include <vector>

#include "platform/gdiplus/types.h"

namespace Gdiplus {

class GraphicsPath;
class Pen;

namespace stroke {

// The outline of the pen along the path in the path's own coordinates, to be filled with
// the winding rule. Curves of the path are flattened within flatness first; round joins and
// caps and round anchors come out as Beziers.
void Outline(const GraphicsPath& path, const Pen& pen, REAL flatness, std::vector<PointF>* points,
             std::vector<BYTE>* types);

// How far the outline reaches beyond the path's points: the join reach (width x miter
// limit / 2 for mitred joins, half the width otherwise) or the size of an anchor cap.
REAL Reach(const Pen& pen);

// Whether one Qt stroke paints what the outline holds: the same plain cap (flat, square,
// round) at both ends, dash ends capped like the line ends, centred on the line.
bool QtStrokesAlike(const Pen& pen);

}  // namespace stroke
}  // namespace Gdiplus
