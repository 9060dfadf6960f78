// Laying out GDI+ strings: lines placed in a layout box as DrawString, MeasureString and
// GraphicsPath::AddString place them (a sixth of the em of padding at each end of a line
// unless the format is typographic; an empty box neither wraps nor clips; ellipsis trimming
// shortens what does not fit).
#pragma once

#include <memory>
#include <vector>

#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QPainterPath>
#include <QRectF>
#include <QString>

#include "platform/gdiplus/types.h"

namespace Gdiplus {

class StringFormat;

namespace text {

// UTF-16 text of a given length; -1: up to the terminating zero.
QString ToQString(const WCHAR* s, INT length);

// A line's glyphs as Qt shaped them for a font on a device, kept with the line's layout.
struct Glyphs {
    QFont font;
    int dpiX = 0, dpiY = 0;
    QList<QGlyphRun> runs;  // placed with the baseline at 0
};

struct Line {
    QString text;
    qreal x = 0;         // left end of the glyphs
    qreal baseline = 0;  // in layout units
    qreal width = 0;
    std::shared_ptr<Glyphs> glyphs = std::make_shared<Glyphs>();  // filled when first drawn
};

struct Block {
    QFont font;        // at a whole pixel size
    qreal scale = 1;   // layout units per font pixel
    std::vector<Line> lines;
    QRectF box;        // what MeasureString answers
    QRectF clip;       // empty: not clipped
    int charactersFitted = 0;
};

// The font's family and style at em size em (layout units) in the box.
Block Layout(const QString& text, const QFont& font, qreal em, const RectF& layout, const StringFormat* format);
// Convenience for a family name and GDI+ style bits.
Block Layout(const QString& text, const QString& family, INT style, qreal em, const RectF& layout,
             const StringFormat* format);
// A Qt font of a family with GDI+ style bits.
QFont StyledFont(const QString& family, INT style);
// The glyph outlines of a laid-out block.
QPainterPath Outlines(const Block& block);

}  // namespace text
}  // namespace Gdiplus
