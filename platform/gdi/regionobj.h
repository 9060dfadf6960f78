// The region object behind a region handle (HRGN): its pixels as a QRegion, for the
// platform's own drawing code.
#pragma once

#include <QRegion>

#include "platform/gdi/region.h"

namespace gdi {

class Region : public Object {
public:
    Region() : Object(OBJ_REGION) {}
    QRegion rgn;
};

// Region type of a set of pixels.
int RegionType(const QRegion& rgn);
// QRegion of a RECT, after normalising it.
QRegion RectRegion(int left, int top, int right, int bottom);
QRegion RectRegion(const RECT& rect);
// The pixels of a region handle, or null.
const QRegion* RegionOf(HRGN region);
// A new region handle holding rgn.
HRGN CreateRegion(const QRegion& rgn);

}  // namespace gdi
