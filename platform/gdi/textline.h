// A line of text in Unicode drawn with a Qt painter by the same layout as DrawText and
// TextOut: laid out whole (direction, joining, kerning and combining marks those of the
// whole line), or placed character by character by given advances.
#pragma once

#include <vector>

#include <QPainter>
#include <QString>

#include "platform/gdi/font.h"

namespace gdi {

// The advance of chars laid out as one line in font.
qreal TextLineAdvance(const Font& font, const QString& chars);
// Draws chars in the painter's pen colour, the start of the baseline at baseline. With one
// advance per UTF-16 unit, the line is cut only between whole characters (never inside a
// combining sequence or a run of joined letters) and each piece starts where the advances
// of the pieces shown left of it end. outlines: the glyphs are filled as outlines.
void PaintTextLine(QPainter& painter, const Font& font, const QString& chars, const std::vector<double>& advances,
                   const QPointF& baseline, bool outlines);

}  // namespace gdi
