#include "platform/gdi/text.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <QFontInfo>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include "platform/gdi/dcobj.h"
#include "platform/gdi/font.h"
#include "platform/gdi/raster.h"
#include "platform/gdi/textline.h"
#include "platform/text/codepage.h"

namespace {

using gdi::DeviceContext;
using gdi::Font;

// Byte length of the character at s[i]: one or two bytes of GBK, or the four of a GB18030
// sequence (lead, digit, lead, digit), which must never be cut in half.
size_t CharBytes(const char* s, size_t i, size_t len)
{
    auto digit = [&](size_t k) { return s[k] >= '0' && s[k] <= '9'; };
    auto lead = [&](size_t k) { return text::IsLeadByte(static_cast<unsigned char>(s[k])); };
    if (i + 3 < len && lead(i) && digit(i + 1) && lead(i + 2) && digit(i + 3)) return 4;
    return text::CharLength(s, i, len);
}

QString Decode(const Font& font, const std::string& s) { return font.Decode(s.data(), s.size()); }

int Measure(const Font& font, const std::string& s) { return font.Metrics().horizontalAdvance(Decode(font, s)); }

// A text's width is kept by its font and bytes: labels, captions and axis marks show the
// same texts frame after frame, and forty labels given one text of 64 KB shaped it forty
// times. Texts of a megabyte or more are not kept, so that what is kept stays within its
// bound.
constexpr size_t kKeptWidthBelow = size_t(1) << 20;
constexpr size_t kMostKeptWidthBytes = size_t(8) << 20;

// What a font is made from: its record up to the face name, and the name up to its end (what
// follows the terminating zero may be anything the caller's buffer held).
std::string FontKey(const Font& font)
{
    const LOGFONT& log = font.Log();
    std::string key(reinterpret_cast<const char*>(&log), offsetof(LOGFONT, lfFaceName));
    key.append(log.lfFaceName, strnlen(log.lfFaceName, LF_FACESIZE));
    key += '\0';
    return key;
}

int Advance(const Font& font, const std::string& s)
{
    if (s.empty()) return 0;
    if (s.size() >= kKeptWidthBelow) return Measure(font, s);
    static std::mutex lock;
    static std::unordered_map<std::string, int> kept;
    static size_t keptBytes = 0;
    std::string key = FontKey(font);
    key += s;
    {
        std::lock_guard<std::mutex> hold(lock);
        const auto found = kept.find(key);
        if (found != kept.end()) return found->second;
    }
    const int width = Measure(font, s);
    std::lock_guard<std::mutex> hold(lock);
    if (keptBytes + key.size() > kMostKeptWidthBytes) {
        kept.clear();
        keptBytes = 0;
    }
    keptBytes += key.size();
    kept.emplace(std::move(key), width);
    return width;
}

// A piece of a line at its offset from the line's start (tabs split a line into pieces).
struct Run {
    int x = 0;
    std::string bytes;
};

// The font a context draws with, if fonts can be used at all.
const Font* UsableFont(const DeviceContext& d)
{
    if (!gdi::FontsAvailable()) return nullptr;
    return d.SelectedFont();
}

void FillArea(gdi::Surface& s, const QRegion& area, COLORREF color)
{
    const uint32_t pixel = gdi::ColorToPixel(color);
    for (const QRect& r : area)
        for (int y = r.top(); y <= r.bottom(); ++y) std::fill_n(s.Line(y) + r.left(), r.width(), pixel);
}

// Qt fills the glyphs of a large font as one path per call, in time that grows with the
// square of the glyphs in the call: a line goes to it a few glyphs at a time, and the
// pieces that cannot be seen are left out. The line is laid out whole first, so that its
// direction, joining and kerning are those of the whole line.
constexpr int kPieceGlyphs = 16;
// A piece that finds no clean cut is cut at this many glyphs all the same; glyphs of a
// font this many pixels high or more, at fewer (a call of 64 overlapping glyphs 400 pixels
// high took 50-70 ms here: forty labels of such a line took 1.8 s cut at 64, 0.75 s at 8).
constexpr int kMostPieceGlyphs = 4 * kPieceGlyphs;
constexpr qreal kLargeGlyphPixels = 100;
constexpr int kMostLargePieceGlyphs = kPieceGlyphs / 2;

// Glyphs of a line, in line coordinates (x from the line's start, y from the cell's top).
// Each piece's ink shares no pixel column with another piece's where a clean cut was found,
// so that drawing the pieces one by one gives the pixels of drawing the line at once.
struct GlyphPiece {
    QPointF origin;  // what the glyph positions count from, as Qt's own text drawing adds it
    QGlyphRun glyphs;
    QRectF ink;
};

// A text call's underline and strike-out: one of each along the whole line, at the place
// and in the thickness of the selected font, whichever faces its glyphs come from.
struct Decoration {
    bool any = false;
    qreal from = 0;  // line coordinates
    qreal to = 0;
    void Extend(qreal a, qreal b)
    {
        from = any ? std::min(from, a) : a;
        to = any ? std::max(to, b) : b;
        any = true;
    }
};

struct ShapedLine {
    std::vector<GlyphPiece> pieces;
    Decoration decoration;
    QRectF ink;
};

// Where the selected font puts its lines, from the baseline down (strike-out up), in pixels.
struct DecorationPlace {
    qreal underline;  // the top of the underline's pixel row
    qreal strikeOut;
    qreal thickness;
};

DecorationPlace PlaceOf(const Font& font)
{
    const QRawFont face = QRawFont::fromFont(font.QtFont());
    const QFontMetricsF fm(font.QtFont());
    const qreal offset = face.isValid() ? face.underlinePosition() : fm.underlinePos();
    const qreal descent = face.isValid() ? face.descent() : fm.descent();
    const qreal ascent = face.isValid() ? face.ascent() : fm.ascent();
    // A line is at least a pixel thick, however small the text.
    const qreal thickness = std::max<qreal>(1, face.isValid() ? face.lineThickness() : fm.lineWidth());
    qreal below = std::ceil(offset) + 0.5;
    if (offset <= descent) below = std::min(below, descent - 0.5);
    return DecorationPlace{below, -ascent / 3, thickness};
}

// The pixel columns an ink rectangle touches, a column wider on each side for antialiasing.
std::pair<qreal, qreal> Columns(const QRectF& ink)
{
    if (ink.isEmpty()) return {0, 0};
    return {std::floor(ink.left()) - 1, std::ceil(ink.right()) + 1};
}

void AddPiece(ShapedLine& out, QPointF origin, const QGlyphRun& run, const QList<quint32>& indexes,
              const QList<QPointF>& positions, qsizetype from, qsizetype to, const QRectF& ink)
{
    GlyphPiece piece{origin, run, ink};
    piece.glyphs.setGlyphIndexes(indexes.mid(from, to - from));
    piece.glyphs.setPositions(positions.mid(from, to - from));
    out.pieces.push_back(std::move(piece));
    out.ink |= ink;
}

// Lays text out as one line at a time (lines separated inside it go on along the same
// line) and calls each with the shift from the layout's coordinates to the cell's.
void LayOut(const Font& font, const QString& text, qreal startX,
            const std::function<void(const QTextLine&, const QPointF&)>& each)
{
    const QFont& qfont = font.QtFont();
    QTextLayout layout(text, qfont);
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    std::vector<QTextLine> lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) lines.push_back(line);
    layout.endLayout();

    const int baseline = font.Metrics().ascent();
    qreal x = startX;
    for (const QTextLine& line : lines) {
        each(line, QPointF(x - line.x(), baseline - line.y() - line.ascent()));
        x += line.horizontalAdvance();
    }
}

// One run of glyphs of one face, placed by shift, cut into pieces.
void AddGlyphs(ShapedLine& out, QGlyphRun glyphs, const QPointF& shift)
{
    {
        {
            const QRawFont face = glyphs.rawFont();
            const QList<quint32> indexes = glyphs.glyphIndexes();
            const QList<QPointF> positions = glyphs.positions();
            if (indexes.isEmpty()) return;
            // The line's own underline and strike-out are drawn once for it.
            glyphs.setUnderline(false);
            glyphs.setStrikeOut(false);
            glyphs.setOverline(false);

            const int most = face.pixelSize() >= kLargeGlyphPixels ? kMostLargePieceGlyphs : kMostPieceGlyphs;
            qsizetype start = 0;
            QRectF ink;
            std::pair<qreal, qreal> cols{0, 0};
            for (qsizetype i = 0; i < indexes.size(); ++i) {
                const QRectF glyphInk = face.boundingRect(indexes[i]).translated(shift + positions[i]);
                const std::pair<qreal, qreal> mine = Columns(glyphInk);
                const qsizetype count = i - start;
                const bool apart = glyphInk.isEmpty() || ink.isEmpty() || mine.first >= cols.second ||
                                   mine.second <= cols.first;
                if ((count >= kPieceGlyphs && apart) || count >= most) {
                    AddPiece(out, shift, glyphs, indexes, positions, start, i, ink);
                    start = i;
                    ink = QRectF();
                }
                if (!glyphInk.isEmpty()) {
                    ink = ink.isEmpty() ? glyphInk : ink.united(glyphInk);
                    cols = Columns(ink);
                }
            }
            AddPiece(out, shift, glyphs, indexes, positions, start, indexes.size(), ink);
        }
    }
}

void ShapeText(ShapedLine& out, const Font& font, const QString& text, qreal startX)
{
    qreal advance = 0;
    LayOut(font, text, startX, [&](const QTextLine& line, const QPointF& shift) {
        for (const QGlyphRun& glyphs : line.glyphRuns()) AddGlyphs(out, glyphs, shift);
        advance += line.horizontalAdvance();
    });
    if (!text.isEmpty()) out.decoration.Extend(startX, startX + advance);
}

// Whether a and b, in logical order, take joined forms when they meet.
bool Joined(QChar a, QChar b)
{
    const QChar::JoiningType ja = a.joiningType(), jb = b.joiningType();
    return (ja == QChar::Joining_Dual || ja == QChar::Joining_Left || ja == QChar::Joining_Causing) &&
           (jb == QChar::Joining_Dual || jb == QChar::Joining_Right || jb == QChar::Joining_Causing);
}

// Where text may be cut: between whole characters, never inside a combining sequence or
// a run of joined letters. Starts with 0 and ends with the text's length.
std::vector<int> CharacterCuts(const QString& text)
{
    std::vector<int> cuts{0};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype at = finder.toNextBoundary(); at > 0 && at < text.size(); at = finder.toNextBoundary()) {
        qsizetype before = at - 1, after = at;
        while (before > 0 && text[before].joiningType() == QChar::Joining_Transparent) --before;
        while (after + 1 < text.size() && text[after].joiningType() == QChar::Joining_Transparent) ++after;
        if (!Joined(text[before], text[after])) cuts.push_back(static_cast<int>(at));
    }
    if (!text.isEmpty()) cuts.push_back(static_cast<int>(text.size()));
    return cuts;
}

// The most characters between cuts laid out at once when advances place them: a line
// longer than this is laid out a stretch at a time.
constexpr int kMostPlacedChars = 512;

// text laid out whole and cut into characters (CharacterCuts), each moved to where the
// advances (one per UTF-16 unit) put it, left to right in the order the line shows them.
void ShapePlaced(ShapedLine& out, const Font& font, const QString& text, const std::vector<double>& advances)
{
    const std::vector<int> cuts = CharacterCuts(text);
    qreal pen = 0;
    for (size_t first = 0; first + 1 < cuts.size();) {
        size_t last = first + 1;
        while (last + 1 < cuts.size() && cuts[last + 1] - cuts[first] <= kMostPlacedChars) ++last;
        const int from = cuts[first];
        const QString stretch = text.mid(from, cuts[last] - from);
        LayOut(font, stretch, 0, [&](const QTextLine& line, const QPointF& shift) {
            struct Unit {
                int from, length;
                qreal left, width;
            };
            std::vector<Unit> units;
            for (size_t k = first; k < last; ++k) {
                const int a = cuts[k] - from, b = cuts[k + 1] - from;
                if (a < line.textStart() || b > line.textStart() + line.textLength()) continue;
                qreal width = 0;
                for (int i = a; i < b; ++i) width += advances[static_cast<size_t>(from + i)];
                const qreal left = std::min(line.cursorToX(a), line.cursorToX(b));
                units.push_back(Unit{a, b - a, left, width});
            }
            std::stable_sort(units.begin(), units.end(), [](const Unit& u, const Unit& v) { return u.left < v.left; });
            for (const Unit& u : units) {
                const QPointF moved(shift.x() - u.left + pen, shift.y());
                for (const QGlyphRun& glyphs : line.glyphRuns(u.from, u.length)) AddGlyphs(out, glyphs, moved);
                pen += u.width;
            }
        });
        first = last;
    }
    if (!text.isEmpty()) out.decoration.Extend(0, pen);
}

bool Decorated(const Font& font) { return font.Log().lfUnderline || font.Log().lfStrikeOut; }

// The line's underline and strike-out as rectangles of whole pixel columns.
std::vector<QRectF> DecorationRects(const Font& font, const ShapedLine& line)
{
    std::vector<QRectF> rects;
    const Decoration& d = line.decoration;
    if (!d.any || !Decorated(font)) return rects;
    const DecorationPlace place = PlaceOf(font);
    const int baseline = font.Metrics().ascent();
    const qreal from = std::round(d.from), to = std::round(d.to);
    if (to <= from) return rects;
    const qreal half = place.thickness / 2;
    if (font.Log().lfUnderline) rects.emplace_back(from, baseline + place.underline - half, to - from, place.thickness);
    if (font.Log().lfStrikeOut) rects.emplace_back(from, baseline + place.strikeOut - half, to - from, place.thickness);
    return rects;
}

void AddDecorationInk(ShapedLine& out, const Font& font)
{
    for (const QRectF& r : DecorationRects(font, out)) out.ink |= r.adjusted(0, -1, 0, 1);
}

ShapedLine ShapeRuns(const Font& font, const std::vector<Run>& runs)
{
    ShapedLine out;
    for (const Run& run : runs)
        if (!run.bytes.empty()) ShapeText(out, font, font.Decode(run.bytes.data(), run.bytes.size()), run.x);
    AddDecorationInk(out, font);
    return out;
}

// A line's glyphs are kept by its font, runs and bytes for the thread that draws it: a page
// draws the same captions and labels at every frame. What is kept is bounded by its texts'
// bytes and glyphs; a line of more than a quarter of that is shaped for its draw alone.
std::shared_ptr<const ShapedLine> Shape(const Font& font, const std::vector<Run>& runs)
{
    constexpr size_t kMostKeptShapeBytes = size_t(8) << 20;
    constexpr size_t kGlyphBytes = sizeof(quint32) + sizeof(QPointF);
    thread_local std::unordered_map<std::string, std::shared_ptr<const ShapedLine>> kept;
    thread_local size_t keptBytes = 0;
    std::string key = FontKey(font);
    for (const Run& run : runs) {
        const int64_t place[] = {run.x, static_cast<int64_t>(run.bytes.size())};
        key.append(reinterpret_cast<const char*>(place), sizeof place);
        key += run.bytes;
    }
    if (key.size() > kMostKeptShapeBytes / 4) return std::make_shared<const ShapedLine>(ShapeRuns(font, runs));
    const auto found = kept.find(key);
    if (found != kept.end()) return found->second;
    auto line = std::make_shared<const ShapedLine>(ShapeRuns(font, runs));
    size_t bytes = key.size();
    for (const GlyphPiece& piece : line->pieces)
        bytes += sizeof(GlyphPiece) + static_cast<size_t>(piece.glyphs.glyphIndexes().size()) * kGlyphBytes;
    if (bytes > kMostKeptShapeBytes / 4) return line;
    if (keptBytes + bytes > kMostKeptShapeBytes) {
        kept.clear();
        keptBytes = 0;
    }
    keptBytes += bytes;
    kept.emplace(std::move(key), line);
    return line;
}

void DrawDecorations(QPainter& p, const Font& font, const ShapedLine& line)
{
    for (const QRectF& r : DecorationRects(font, line)) p.fillRect(r, p.pen().color());
}

void AddDecorationOutlines(QPainterPath& path, const Font& font, const ShapedLine& line)
{
    for (const QRectF& r : DecorationRects(font, line)) path.addRect(r);
}

// The outlines of the pieces wanted and of the line's underline and strike-out.
QPainterPath Outlines(const Font& font, const ShapedLine& line, const std::function<bool(const GlyphPiece&)>& wanted)
{
    QPainterPath glyphs;
    glyphs.setFillRule(Qt::WindingFill);
    for (const GlyphPiece& piece : line.pieces) {
        if (!wanted(piece)) continue;
        const QRawFont face = piece.glyphs.rawFont();
        const QList<quint32> indexes = piece.glyphs.glyphIndexes();
        const QList<QPointF> positions = piece.glyphs.positions();
        for (qsizetype i = 0; i < indexes.size(); ++i)
            glyphs.addPath(face.pathForGlyph(indexes[i]).translated(piece.origin + positions[i]));
    }
    AddDecorationOutlines(glyphs, font, line);
    return glyphs;
}

// The most mask pixels rendered at once: a long line is rendered a stretch at a time.
constexpr int kMaskPixels = 1 << 20;

// Draws one line of text whose cell (width by the font's height, top-left at the frame's
// origin) the frame places on the device; limited to limit. The glyphs are rendered as
// coverage and blended over the surface's colour bytes, writing alpha 255: edges look the
// same over opaque and transparent pixels. All of a glyph's ink is drawn, above or below
// the cell too. In an open path the glyph outlines are added to it instead, those of the
// pieces that reach into pathLimit when one is given.
void RenderLine(DeviceContext& d, const Font& font, const std::vector<Run>& runs, const QTransform& frame, int width,
                const QRegion& limit, int underlineX, int underlineWidth, const QRect* pathLimit = nullptr)
{
    const QFontMetrics& fm = font.Metrics();
    const int height = fm.height();
    auto reaches = [&](const QRectF& ink, const QRect& area) {
        return !ink.isEmpty() && frame.mapRect(ink.adjusted(-1, -1, 1, 1)).intersects(QRectF(area));
    };
    if (d.InPath()) {
        const std::shared_ptr<const ShapedLine> shaped = Shape(font, runs);
        const ShapedLine& line = *shaped;
        const QPainterPath glyphs = Outlines(font, line, [&](const GlyphPiece& piece) {
            return !pathLimit || reaches(piece.ink, *pathLimit);
        });
        // Outlines run along pixel edges; the path counts pixels by whole numbers.
        d.Path().path.addPath(frame.map(glyphs).translated(-0.5, -0.5));
        return;
    }
    gdi::Surface* s = d.Target();
    if (!s) return;
    const QRectF cell(0, 0, width, height);
    const bool upright = frame.type() <= QTransform::TxTranslate;
    if (d.Current().bkMode == OPAQUE) {
        if (upright) {
            FillArea(*s, limit.intersected(frame.mapRect(cell).toRect()), d.Current().bkColor);
        } else {
            const QRegion area = gdi::PolygonRegion({frame.map(QPolygonF(cell))}, Qt::OddEvenFill, gdi::ScanLimit());
            FillArea(*s, limit.intersected(area), d.Current().bkColor);
        }
    }
    bool any = underlineWidth > 0;
    for (const Run& run : runs) any = any || !run.bytes.empty();
    if (!any) return;

    const std::shared_ptr<const ShapedLine> shaped = Shape(font, runs);
    const ShapedLine& line = *shaped;
    QRectF ink = line.ink;
    const QRect prefixLine(underlineX, fm.ascent() + fm.underlinePos(), underlineWidth, std::max(1, fm.lineWidth()));
    if (underlineWidth > 0) ink |= QRectF(prefixLine);
    if (ink.isEmpty()) return;
    // Upright, the mask reaches a cell above and below the cell, whatever the ink: Qt's
    // antialiasing of large glyphs depends on where they lie in the image's rows, and so
    // stays that of drawing the line whole.
    QRect box = frame.mapRect(ink.adjusted(-1, -1, 1, 1)).toAlignedRect();
    if (upright) box.setCoords(box.left(), static_cast<int>(frame.dy()) - height, box.right(),
                               static_cast<int>(frame.dy()) + 2 * height - 1);
    const QRect bounds = limit.boundingRect();
    box.setLeft(std::max(box.left(), bounds.left()));
    box.setRight(std::min(box.right(), bounds.right()));
    if (box.isEmpty() || !box.intersects(bounds)) return;

    // The mask is rendered a stretch of columns at a time, into one image kept for the next
    // line while it is no larger than a stretch of kMaskPixels.
    const int stretch = std::min(box.width(), std::max(64, kMaskPixels / box.height()));
    static thread_local QImage kept;
    QImage fresh;
    const bool keep = static_cast<long long>(stretch) * box.height() <= kMaskPixels;
    if (keep && (kept.width() < stretch || kept.height() < box.height()))
        kept = QImage(std::max(kept.width(), stretch), std::max(kept.height(), box.height()),
                      QImage::Format_ARGB32_Premultiplied);
    if (keep && static_cast<long long>(kept.width()) * kept.height() > kMaskPixels)
        kept = QImage(stretch, box.height(), QImage::Format_ARGB32_Premultiplied);
    if (!keep) fresh = QImage(stretch, box.height(), QImage::Format_ARGB32_Premultiplied);
    QImage& mask = keep ? kept : fresh;
    const COLORREF c = d.Current().textColor;
    const uint32_t cr = GetRValue(c), cg = GetGValue(c), cb = GetBValue(c);
    const uint32_t solid = gdi::ColorToPixel(c);
    // Only the rows of the ink hold coverage: the others are neither cleared nor read.
    const QRect inkRows = frame.mapRect(ink.adjusted(-1, -1, 1, 1)).toAlignedRect();
    for (int left = box.left(); left <= box.right(); left += stretch) {
        const QRect whole(left, box.top(), std::min(stretch, box.right() + 1 - left), box.height());
        const QRect part(whole.left(), std::max(whole.top(), inkRows.top()), whole.width(),
                         std::min(whole.bottom(), inkRows.bottom()) + 1 - std::max(whole.top(), inkRows.top()));
        const QRegion area = limit.intersected(part);
        if (part.isEmpty() || area.isEmpty()) continue;
        for (int row = part.top(); row <= part.bottom(); ++row)
            std::memset(mask.scanLine(row - whole.top()), 0, static_cast<size_t>(part.width()) * sizeof(uint32_t));
        {
            QPainter p(&mask);
            p.setTransform(frame * QTransform::fromTranslate(-whole.left(), -whole.top()));
            p.setPen(QColor(255, 255, 255));
            for (const GlyphPiece& piece : line.pieces)
                if (reaches(piece.ink, part)) p.drawGlyphRun(piece.origin, piece.glyphs);
            DrawDecorations(p, font, line);
            if (underlineWidth > 0) p.fillRect(prefixLine, QColor(255, 255, 255));
        }
        for (const QRect& r : area) {
            for (int row = r.top(); row <= r.bottom(); ++row) {
                const uint32_t* m =
                    reinterpret_cast<const uint32_t*>(mask.constScanLine(row - whole.top())) + (r.left() - whole.left());
                uint32_t* out = s->Line(row) + r.left();
                for (int i = 0; i < r.width(); ++i) {
                    const uint32_t a = m[i] >> 24;
                    if (a == 0) continue;
                    if (a == 255) {
                        out[i] = solid;
                        continue;
                    }
                    const uint32_t dst = out[i];
                    const uint32_t dr = (dst >> 16) & 0xFF, dg = (dst >> 8) & 0xFF, db = dst & 0xFF;
                    const uint32_t nr = (cr * a + dr * (255 - a) + 127) / 255;
                    const uint32_t ng = (cg * a + dg * (255 - a) + 127) / 255;
                    const uint32_t nb = (cb * a + db * (255 - a) + 127) / 255;
                    out[i] = 0xFF000000u | (nr << 16) | (ng << 8) | nb;
                }
            }
        }
    }
}

size_t TextLength(LPCSTR text, int count)
{
    if (count >= 0) return static_cast<size_t>(count);
    return std::strlen(text);
}

struct Line {
    std::string bytes;
    int underline = -1;  // byte offset of the underlined character in bytes
    int width = 0;
    std::vector<Run> runs;
};

// Removes the "&" prefixes of a paragraph; the character after the last single "&" is the
// one underlined.
std::string StripPrefixes(const std::string& in, bool showUnderline, int* underline)
{
    std::string out;
    *underline = -1;
    for (size_t i = 0; i < in.size();) {
        if (in[i] == '&') {
            if (i + 1 < in.size() && in[i + 1] == '&') {
                out += '&';
                i += 2;
                continue;
            }
            if (i + 1 < in.size() && showUnderline) *underline = static_cast<int>(out.size());
            ++i;
            continue;
        }
        const size_t n = CharBytes(in.data(), i, in.size());
        out.append(in, i, n);
        i += n;
    }
    return out;
}

// Greedy breaking: a line takes words, space runs, tabs and double-byte characters while
// they fit; a word wider than the line stands alone; spaces at a break are dropped. Widths
// are summed token by token, so long paragraphs cost linear time.
std::vector<std::pair<size_t, size_t>> BreakParagraph(const std::string& p, int width, const Font& font, int tabWidth)
{
    std::vector<std::pair<size_t, size_t>> lines;
    // A paragraph that fits is one line: its words' advances summed may be wider than the
    // line laid out whole (kerning between them), and a box measured for the line holds it.
    if (tabWidth <= 0 || p.find('\t') == std::string::npos) {
        const size_t last = p.find_last_not_of(' ');
        const size_t content = last == std::string::npos ? p.size() : last + 1;  // spaces at its end drop
        if (Advance(font, p.substr(0, content)) <= width) {
            lines.emplace_back(0, content);
            return lines;
        }
    }
    auto tokenEnd = [&](size_t i) {
        if (p[i] == ' ') {
            while (i < p.size() && p[i] == ' ') ++i;
            return i;
        }
        if (p[i] == '\t') return i + 1;
        const size_t n = CharBytes(p.data(), i, p.size());
        if (n > 1) return i + n;
        while (i < p.size() && p[i] != ' ' && p[i] != '\t' && CharBytes(p.data(), i, p.size()) == 1) ++i;
        return i;
    };
    size_t i = 0;
    do {
        const size_t start = i;
        size_t end = i, contentEnd = i;
        int used = 0;  // advance of [start, end)
        bool any = false;
        while (end < p.size()) {
            const size_t t = tokenEnd(end);
            const int advance = p[end] == '\t' && tabWidth > 0 ? tabWidth : Advance(font, p.substr(end, t - end));
            if (p[end] != ' ') {
                if (any && used + advance > width) break;
                contentEnd = t;
                any = true;
            }
            used += advance;
            end = t;
        }
        if (!any) contentEnd = end;  // a paragraph of spaces only
        lines.emplace_back(start, contentEnd);
        i = end;
        while (i < p.size() && p[i] == ' ') ++i;
    } while (i < p.size());
    return lines;
}

// Byte offsets of the characters of s.
std::vector<size_t> CharStarts(const std::string& s)
{
    std::vector<size_t> starts;
    for (size_t i = 0; i < s.size(); i += CharBytes(s.data(), i, s.size())) starts.push_back(i);
    return starts;
}

// The longest of the candidate cuts (byte offsets, ascending) whose text fits width with
// what follows; -1 when none does. A longer prefix is never narrower, so halving finds it.
int LongestFitting(const std::vector<size_t>& cuts, int width, const std::function<int(size_t)>& advanceWith)
{
    if (cuts.empty() || advanceWith(cuts.front()) > width) return -1;
    size_t lo = 0, hi = cuts.size() - 1;
    while (lo < hi) {
        const size_t mid = (lo + hi + 1) / 2;
        if (advanceWith(cuts[mid]) <= width)
            lo = mid;
        else
            hi = mid - 1;
    }
    return static_cast<int>(lo);
}

// Cuts a line to fit width with "..." at its end: after any character (end ellipsis) or
// after a whole word where one fits (word ellipsis).
void EndEllipsis(Line& line, int width, const Font& font, bool words)
{
    if (line.width <= width) return;
    const std::vector<size_t> chars = CharStarts(line.bytes);
    std::vector<size_t> cuts;
    if (words) {
        cuts.push_back(0);
        for (size_t i = 1; i < line.bytes.size(); ++i)
            if (line.bytes[i] == ' ' && line.bytes[i - 1] != ' ') cuts.push_back(i);
    }
    auto with = [&](size_t k) { return Advance(font, line.bytes.substr(0, k) + "..."); };
    int best = words ? LongestFitting(cuts, width, with) : -1;
    size_t cut = 0;
    if (best > 0) {
        cut = cuts[static_cast<size_t>(best)];
    } else {
        best = LongestFitting(chars, width, with);
        cut = best >= 0 ? chars[static_cast<size_t>(best)] : 0;
    }
    line.bytes = line.bytes.substr(0, cut) + "...";
    if (line.underline >= static_cast<int>(cut)) line.underline = -1;
    line.width = Advance(font, line.bytes);
}

// Puts "..." in the middle of a path, keeping its last part (from the last backslash or
// slash) and as much of its start as fits.
void PathEllipsis(Line& line, int width, const Font& font)
{
    if (line.width <= width) return;
    const size_t sep = line.bytes.find_last_of("\\/");
    if (sep == std::string::npos || sep == 0) {
        EndEllipsis(line, width, font, false);
        return;
    }
    const std::string head = line.bytes.substr(0, sep), tail = line.bytes.substr(sep);
    const std::vector<size_t> chars = CharStarts(head);
    auto with = [&](size_t k) { return Advance(font, head.substr(0, k) + "..." + tail); };
    const int best = LongestFitting(chars, width, with);
    if (best < 0) {
        line.bytes = "..." + tail;
        line.width = Advance(font, line.bytes);
        line.underline = -1;
        EndEllipsis(line, width, font, false);
        return;
    }
    const size_t cut = chars[static_cast<size_t>(best)];
    line.bytes = head.substr(0, cut) + "..." + tail;
    if (line.underline >= static_cast<int>(cut)) line.underline = -1;
    line.width = Advance(font, line.bytes);
}

// The line's pieces between tabs, each tab moving on to the next multiple of tabWidth.
void ExpandTabs(Line& line, int tabWidth, const Font& font)
{
    line.runs.clear();
    int x = 0;
    std::string piece;
    for (size_t i = 0; i < line.bytes.size();) {
        if (line.bytes[i] == '\t') {
            line.runs.push_back(Run{x, piece});
            x += Advance(font, piece);
            piece.clear();
            x = (x / tabWidth + 1) * tabWidth;
            ++i;
            continue;
        }
        const size_t n = CharBytes(line.bytes.data(), i, line.bytes.size());
        piece.append(line.bytes, i, n);
        i += n;
    }
    line.runs.push_back(Run{x, piece});
    line.width = x + Advance(font, piece);
}

std::vector<Line> Layout(const char* text, size_t length, const RECT& rc, UINT format, const Font& font)
{
    std::vector<std::string> paragraphs;
    const std::string all(text, length);
    if (format & DT_SINGLELINE) {
        std::string one;
        for (char ch : all)
            if (ch != '\r' && ch != '\n') one += ch;
        paragraphs.push_back(one);
    } else {
        std::string cur;
        for (size_t i = 0; i < all.size(); ++i) {
            if (all[i] == '\r' || all[i] == '\n') {
                paragraphs.push_back(cur);
                cur.clear();
                if (all[i] == '\r' && i + 1 < all.size() && all[i + 1] == '\n') ++i;
                continue;
            }
            cur += all[i];
        }
        // A final line break ends the last line; it does not start another.
        if (!cur.empty() || paragraphs.empty()) paragraphs.push_back(cur);
    }

    // Tab stops every 8 average characters, or as many as the format's second byte says.
    int tabWidth = 0;
    if (format & DT_EXPANDTABS) {
        const int chars = (format & DT_TABSTOP) ? static_cast<int>((format >> 8) & 0xFF) : 8;
        tabWidth = std::max(1, chars * std::max(1, font.Metrics().averageCharWidth()));
    }
    const int width = rc.right - rc.left;
    const bool breakWords = (format & DT_WORDBREAK) && !(format & DT_SINGLELINE);
    std::vector<Line> lines;
    for (const std::string& raw : paragraphs) {
        int underline = -1;
        const std::string p =
            (format & DT_NOPREFIX) ? raw : StripPrefixes(raw, !(format & DT_HIDEPREFIX), &underline);
        std::vector<std::pair<size_t, size_t>> spans;
        if (breakWords)
            spans = BreakParagraph(p, width, font, tabWidth);
        else
            spans.emplace_back(0, p.size());
        for (const auto& span : spans) {
            Line line;
            line.bytes = p.substr(span.first, span.second - span.first);
            if (underline >= static_cast<int>(span.first) && underline < static_cast<int>(span.second))
                line.underline = underline - static_cast<int>(span.first);
            if (tabWidth > 0 && line.bytes.find('\t') != std::string::npos) {
                ExpandTabs(line, tabWidth, font);
            } else {
                line.width = Advance(font, line.bytes);
                if (format & DT_PATH_ELLIPSIS)
                    PathEllipsis(line, width, font);
                else if (format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS))
                    EndEllipsis(line, width, font, (format & DT_WORD_ELLIPSIS) != 0);
                line.runs.push_back(Run{0, line.bytes});
            }
            lines.push_back(std::move(line));
        }
    }
    return lines;
}

}  // namespace

namespace gdi {

qreal TextLineAdvance(const Font& font, const QString& chars)
{
    qreal width = 0;
    LayOut(font, chars, 0, [&](const QTextLine& line, const QPointF&) { width += line.horizontalAdvance(); });
    return width;
}

void PaintTextLine(QPainter& painter, const Font& font, const QString& chars, const std::vector<double>& advances,
                   const QPointF& baseline, bool outlines)
{
    ShapedLine line;
    if (advances.size() == static_cast<size_t>(chars.size()))
        ShapePlaced(line, font, chars, advances);
    else
        ShapeText(line, font, chars, 0);
    painter.save();
    painter.translate(baseline.x(), baseline.y() - font.Metrics().ascent());
    if (outlines) {
        painter.fillPath(Outlines(font, line, [](const GlyphPiece&) { return true; }), painter.pen().color());
    } else {
        for (const GlyphPiece& piece : line.pieces) painter.drawGlyphRun(piece.origin, piece.glyphs);
        DrawDecorations(painter, font, line);
    }
    painter.restore();
}

}  // namespace gdi

BOOL TextOut(HDC dc, int x, int y, LPCSTR text, int count)
{
    DeviceContext* d = gdi::DcOf(dc);
    if (!d || (!text && count != 0) || count < 0) return FALSE;
    const Font* font = UsableFont(*d);
    if (!font) return FALSE;
    const QFontMetrics& fm = font->Metrics();
    const std::string bytes(text ? text : "", static_cast<size_t>(count));
    const int width = Advance(*font, bytes);

    // The reference point: (x, y), or the current position with TA_UPDATECP.
    const UINT align = d->Current().textAlign;
    const bool updateCp = (align & TA_UPDATECP) != 0;
    const POINT ref = updateCp ? d->Current().position : POINT{x, y};
    const QPoint at = d->ToDevice(ref.x, ref.y);
    // The cell's top-left from the reference point, along the text's own axes.
    int dx = 0, dy = 0;
    if ((align & TA_CENTER) == TA_CENTER)
        dx = -width / 2;
    else if (align & TA_RIGHT)
        dx = -width;
    if ((align & TA_BASELINE) == TA_BASELINE)
        dy = -fm.ascent();
    else if (align & TA_BOTTOM)
        dy = -fm.height();
    // The escapement turns the text counter-clockwise on the screen about the reference.
    const double angle = font->Log().lfEscapement / 10.0;
    QTransform frame = QTransform::fromTranslate(at.x(), at.y());
    if (angle != 0) frame.rotate(-angle);
    frame.translate(dx, dy);

    d->Record("TextOut", {at.x() + dx, at.y() + dy, width, fm.height()}, bytes);
    RenderLine(*d, *font, {Run{0, bytes}}, frame, width, d->Clip(), 0, 0);

    if (updateCp) {
        // The current position moves to the far end of the text (the near end when right
        // aligned; centred text leaves it).
        const int advance = (align & TA_CENTER) == TA_CENTER ? 0 : (align & TA_RIGHT) ? -width : width;
        const double rad = angle * 3.14159265358979323846 / 180.0;
        d->Current().position.x = ref.x + static_cast<LONG>(std::lround(advance * std::cos(rad)));
        d->Current().position.y = ref.y - static_cast<LONG>(std::lround(advance * std::sin(rad)));
    }
    return TRUE;
}

int DrawText(HDC dc, LPCSTR text, int count, LPRECT rect, UINT format)
{
    DeviceContext* d = gdi::DcOf(dc);
    if (!d || !rect || (!text && count != 0)) return 0;
    const Font* font = UsableFont(*d);
    if (!font) return 0;
    const QFontMetrics& fm = font->Metrics();
    const std::vector<Line> lines = Layout(text ? text : "", text ? TextLength(text, count) : 0, *rect, format, *font);

    const int lineHeight = fm.height() + ((format & DT_EXTERNALLEADING) ? std::max(0, fm.leading()) : 0);
    const int total = lineHeight * static_cast<int>(lines.size());
    int widest = 0;
    for (const Line& l : lines) widest = std::max(widest, l.width);

    if (format & DT_CALCRECT) {
        rect->right = rect->left + widest;
        rect->bottom = rect->top + total;
        return total;
    }

    int y = rect->top;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            y = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
        else if (format & DT_BOTTOM)
            y = rect->bottom - lineHeight;
    }
    const int first = y;

    d->Record("DrawText", {rect->left, rect->top, rect->right, rect->bottom, static_cast<long>(format)},
              std::string(text ? text : "", text ? TextLength(text, count) : 0));
    QRegion limit = d->Clip();
    const QRect clipRect = d->ToDevice(*rect);
    if (!(format & DT_NOCLIP)) limit &= clipRect;
    for (const Line& line : lines) {
        int x = rect->left;
        if (format & DT_CENTER)
            x = rect->left + (rect->right - rect->left - line.width) / 2;
        else if (format & DT_RIGHT)
            x = rect->right - line.width;
        const QPoint at = d->ToDevice(x, y);
        d->Record("TextLine", {at.x(), at.y(), line.width, lineHeight}, line.bytes);
        int underlineX = 0, underlineWidth = 0;
        if (line.underline >= 0) {
            const size_t u = static_cast<size_t>(line.underline);
            const size_t n = CharBytes(line.bytes.data(), u, line.bytes.size());
            underlineX = Advance(*font, line.bytes.substr(0, u));
            underlineWidth = Advance(*font, line.bytes.substr(u, n));
        }
        // A line the rectangle holds shows all of its glyphs' ink, rows past the cell too.
        QRegion lineLimit = limit;
        if (!(format & DT_NOCLIP) && y >= rect->top && y + lineHeight <= rect->bottom) {
            const QRect rows(clipRect.left(), at.y() - fm.height(), clipRect.width(), lineHeight + 2 * fm.height());
            lineLimit = d->Clip() & (QRegion(clipRect) | rows);
        }
        RenderLine(*d, *font, line.runs, QTransform::fromTranslate(at.x(), at.y()), line.width, lineLimit, underlineX,
                   underlineWidth, (format & DT_NOCLIP) ? nullptr : &clipRect);
        y += lineHeight;
    }
    if ((format & DT_SINGLELINE) && (format & (DT_VCENTER | DT_BOTTOM))) return first - rect->top + total;
    return total;
}

BOOL GetTextExtentPoint32(HDC dc, LPCSTR text, int count, LPSIZE size)
{
    DeviceContext* d = gdi::DcOf(dc);
    if (!d || !size || count < 0 || (!text && count > 0)) return FALSE;
    const Font* font = UsableFont(*d);
    if (!font) return FALSE;
    const QFontMetrics& fm = font->Metrics();
    size->cx = count == 0 ? 0 : Advance(*font, std::string(text, static_cast<size_t>(count)));
    size->cy = fm.height();
    return TRUE;
}

BOOL GetTextMetrics(HDC dc, LPTEXTMETRIC tm)
{
    DeviceContext* d = gdi::DcOf(dc);
    if (!d || !tm) return FALSE;
    const Font* font = UsableFont(*d);
    if (!font) return FALSE;
    const QFontMetrics& fm = font->Metrics();
    const LOGFONT& log = font->Log();
    const QFontInfo info(font->QtFont());
    std::memset(tm, 0, sizeof *tm);
    tm->tmHeight = fm.height();
    tm->tmAscent = fm.ascent();
    tm->tmDescent = fm.descent();
    tm->tmInternalLeading = std::max(0, fm.height() - info.pixelSize());
    tm->tmExternalLeading = std::max(0, fm.leading());
    tm->tmAveCharWidth = fm.averageCharWidth();
    tm->tmMaxCharWidth = fm.maxWidth();
    tm->tmWeight = log.lfWeight <= 0 ? FW_NORMAL : log.lfWeight;
    tm->tmDigitizedAspectX = 96;
    tm->tmDigitizedAspectY = 96;
    tm->tmFirstChar = 0x20;
    tm->tmLastChar = 0xFF;
    tm->tmDefaultChar = 0x1F;
    tm->tmBreakChar = 0x20;
    tm->tmItalic = log.lfItalic ? 1 : 0;
    tm->tmUnderlined = log.lfUnderline ? 1 : 0;
    tm->tmStruckOut = log.lfStrikeOut ? 1 : 0;
    tm->tmPitchAndFamily = static_cast<BYTE>((info.fixedPitch() ? 0 : TMPF_FIXED_PITCH) | TMPF_VECTOR | TMPF_TRUETYPE |
                                             (log.lfPitchAndFamily & 0xF0));
    tm->tmCharSet = log.lfCharSet;
    return TRUE;
}
