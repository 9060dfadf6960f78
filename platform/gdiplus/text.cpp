#include "platform/gdiplus/text.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <unordered_map>

#include <QFontMetricsF>
#include <QTextLayout>

#include "platform/gdi/font.h"
#include "platform/gdiplus/font.h"

namespace Gdiplus {
namespace text {

namespace {

// Fonts are asked of Qt at whole pixel sizes up to this and scaled beyond it.
const int kMaxPixelSize = 2048;

QString TrimEnd(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1).isSpace()) --n;
    return s.left(n);
}

const QChar kEllipsis(0x2026);

bool TrimsWithEllipsis(StringTrimming t)
{
    return t == StringTrimmingEllipsisCharacter || t == StringTrimmingEllipsisWord || t == StringTrimmingEllipsisPath;
}

// The text shortened until it and the ellipsis fit in available (font pixels): characters
// off its end, whole words off its end, or characters out of the middle of a path (from
// just before its last folder separator).
QString WithEllipsis(const QString& text, StringTrimming trimming, qreal available, const QFontMetricsF& fm)
{
    auto fits = [&](const QString& t) { return fm.horizontalAdvance(t) <= available; };
    if (trimming == StringTrimmingEllipsisPath) {
        qsizetype sep = std::max(text.lastIndexOf(QLatin1Char('\\')), text.lastIndexOf(QLatin1Char('/')));
        if (sep <= 0) sep = text.size() / 2;
        QString head = text.left(sep), tail = text.mid(sep);
        while (!head.isEmpty() && !fits(head + kEllipsis + tail)) head.chop(1);
        while (!tail.isEmpty() && !fits(head + kEllipsis + tail)) tail.remove(0, 1);
        return head + kEllipsis + tail;
    }
    QString t = TrimEnd(text);
    if (trimming == StringTrimmingEllipsisWord) {
        while (!t.isEmpty() && !fits(t + kEllipsis)) {
            const qsizetype space = t.lastIndexOf(QLatin1Char(' '));
            if (space <= 0) break;  // one word left: cut it by characters
            t = TrimEnd(t.left(space));
        }
    }
    while (!t.isEmpty() && !fits(t + kEllipsis)) t.chop(1);
    return TrimEnd(t) + kEllipsis;
}

}  // namespace

QString ToQString(const WCHAR* s, INT length)
{
    if (!s) return QString();
    size_t n = 0;
    if (length < 0) {
        while (s[n]) ++n;
    } else {
        n = static_cast<size_t>(length);
    }
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(s), static_cast<qsizetype>(n));
}

QFont StyledFont(const QString& family, INT style)
{
    QFont f(family);
    f.setBold((style & FontStyleBold) != 0);
    f.setItalic((style & FontStyleItalic) != 0);
    f.setUnderline((style & FontStyleUnderline) != 0);
    f.setStrikeOut((style & FontStyleStrikeout) != 0);
    f.setKerning(false);
    return f;
}

Block Layout(const QString& text, const QString& family, INT style, qreal em, const RectF& layout,
             const StringFormat* format)
{
    return Layout(text, StyledFont(family, style), em, layout, format);
}

namespace {

Block LayOut(const QString& str, const QFont& base, qreal em, const RectF& layout, const StringFormat* format)
{
    Block block;
    if (!gdi::FontsAvailable() || !(em > 0) || !std::isfinite(em)) return block;
    const int pixels = static_cast<int>(std::lround(std::clamp<qreal>(em, 1, kMaxPixelSize)));
    block.font = base;
    block.font.setPixelSize(pixels);
    block.scale = em / pixels;
    const qreal s = block.scale;
    const QFontMetricsF fm(block.font);

    const INT flags = format ? format->GetFormatFlags() : 0;
    const bool typographic = format && format->Typographic();
    const qreal pad = typographic ? 0 : em / 6;
    const qreal left = layout.X, top = layout.Y, width = layout.Width, height = layout.Height;
    const bool wrap = width > 0 && !(flags & StringFormatFlagsNoWrap);
    const qreal lineHeight = fm.lineSpacing() * s;
    const qreal ascent = fm.ascent() * s;
    const bool trailing = (flags & StringFormatFlagsMeasureTrailingSpaces) != 0;

    // Lines, in the text's order, with their widths in layout units.
    std::vector<Line> lines;
    const QStringList paragraphs = QString(str).remove(QLatin1Char('\r')).split(QLatin1Char('\n'));
    for (const QString& p : paragraphs) {
        if (!wrap || p.isEmpty()) {
            Line line;
            line.text = p;
            const QString measured = trailing ? p : TrimEnd(p);
            line.width = measured.isEmpty() ? 0 : fm.horizontalAdvance(measured) * s;
            lines.push_back(line);
            block.charactersFitted += static_cast<int>(p.size()) + 1;
            continue;
        }
        QTextLayout tl(p, block.font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        tl.setTextOption(option);
        tl.beginLayout();
        const qreal available = std::max<qreal>((width - 2 * pad) / s, 1);
        for (;;) {
            QTextLine tline = tl.createLine();
            if (!tline.isValid()) break;
            tline.setLineWidth(available);
            Line line;
            line.text = p.mid(tline.textStart(), tline.textLength());
            line.width = (trailing ? tline.horizontalAdvance() : tline.naturalTextWidth()) * s;
            lines.push_back(line);
        }
        tl.endLayout();
        block.charactersFitted += static_cast<int>(p.size()) + 1;
    }
    block.charactersFitted = std::max(0, block.charactersFitted - 1);

    // Ellipsis trimming: the lines wholly inside the box's height stay (the first one at
    // least), and a line that is too wide, or the last one kept when some were left out,
    // ends in an ellipsis.
    const StringTrimming trimming = format ? format->GetTrimming() : StringTrimmingCharacter;
    if (TrimsWithEllipsis(trimming) && width > 0 && !lines.empty()) {
        const qreal available = std::max<qreal>((width - 2 * pad) / s, 0);
        size_t keep = lines.size();
        if (height > 0 && lineHeight > 0)
            keep = std::clamp<size_t>(static_cast<size_t>(std::floor(height / lineHeight + 1e-9)), 1, lines.size());
        const bool cut = keep < lines.size();
        lines.resize(keep);
        for (size_t i = 0; i < lines.size(); ++i) {
            Line& l = lines[i];
            const bool last = i + 1 == lines.size();
            if (l.width / s > available + 1e-9 || (last && cut)) {
                l.text = WithEllipsis(l.text, trimming, available, fm);
                l.width = fm.horizontalAdvance(l.text) * s;
            }
        }
    }

    qreal widest = 0;
    for (const Line& l : lines) widest = std::max(widest, l.width);
    const qreal total = lineHeight * static_cast<qreal>(lines.size());
    const StringAlignment align = format ? format->GetAlignment() : StringAlignmentNear;
    const StringAlignment lineAlign = format ? format->GetLineAlignment() : StringAlignmentNear;

    qreal y = top;
    if (height > 0) {
        if (lineAlign == StringAlignmentCenter) y = top + (height - total) / 2;
        if (lineAlign == StringAlignmentFar) y = top + height - total;
    } else {
        if (lineAlign == StringAlignmentCenter) y = top - total / 2;
        if (lineAlign == StringAlignmentFar) y = top - total;
    }
    qreal boxLeft = 0;
    bool first = true;
    for (Line& l : lines) {
        if (width > 0) {
            l.x = align == StringAlignmentCenter ? left + (width - l.width) / 2
                  : align == StringAlignmentFar  ? left + width - pad - l.width
                                                 : left + pad;
        } else {
            l.x = align == StringAlignmentCenter ? left - l.width / 2
                  : align == StringAlignmentFar  ? left - pad - l.width
                                                 : left + pad;
        }
        l.baseline = y + ascent;
        y += lineHeight;
        boxLeft = first ? l.x : std::min(boxLeft, l.x);
        first = false;
    }
    const qreal boxTop = lines.empty() ? top : lines.front().baseline - ascent;
    block.box = QRectF(boxLeft - pad, boxTop, lines.empty() ? 0 : widest + 2 * pad, total);
    if (width > 0 && height > 0) {
        const QRectF area(left, top, width, height);
        block.box = block.box.intersected(area);
        if (!(flags & StringFormatFlagsNoClip)) block.clip = area;
    }
    block.lines = std::move(lines);
    return block;
}

// Everything a layout depends on: the font, the size, the box, the format and the text.
struct LayoutKey {
    QFont font;
    std::string rest;
    bool operator==(const LayoutKey& other) const { return rest == other.rest && font == other.font; }
};

struct LayoutKeyHash {
    size_t operator()(const LayoutKey& key) const { return qHash(key.font) ^ std::hash<std::string>()(key.rest); }
};

LayoutKey KeyOf(const QString& str, const QFont& base, qreal em, const RectF& layout, const StringFormat* format)
{
    const double numbers[] = {
        em,
        layout.X,
        layout.Y,
        layout.Width,
        layout.Height,
        format ? 1.0 : 0.0,
        format ? static_cast<double>(format->GetFormatFlags()) : 0,
        format && format->Typographic() ? 1.0 : 0.0,
        format ? static_cast<double>(format->GetTrimming()) : 0,
        format ? static_cast<double>(format->GetAlignment()) : 0,
        format ? static_cast<double>(format->GetLineAlignment()) : 0,
        gdi::FontsAvailable() ? 1.0 : 0.0,
    };
    LayoutKey key{base, std::string(reinterpret_cast<const char*>(numbers), sizeof numbers)};
    key.rest.append(reinterpret_cast<const char*>(str.utf16()), static_cast<size_t>(str.size()) * sizeof(char16_t));
    return key;
}

}  // namespace

// A layout is kept by everything it depends on for the thread that lays it out: a page draws
// and measures the same labels and marks at every frame, and laying them out again measured
// every line through Qt. What is kept is bounded by its keys' and lines' bytes; a layout of
// more than a quarter of that is made for its call alone.
Block Layout(const QString& str, const QFont& base, qreal em, const RectF& layout, const StringFormat* format)
{
    constexpr size_t kMostKeptLayoutBytes = size_t(4) << 20;
    thread_local std::unordered_map<LayoutKey, Block, LayoutKeyHash> kept;
    thread_local size_t keptBytes = 0;
    if (static_cast<size_t>(str.size()) * sizeof(char16_t) > kMostKeptLayoutBytes / 4)
        return LayOut(str, base, em, layout, format);
    LayoutKey key = KeyOf(str, base, em, layout, format);
    const auto found = kept.find(key);
    if (found != kept.end()) return found->second;
    Block block = LayOut(str, base, em, layout, format);
    size_t bytes = key.rest.size() + sizeof(LayoutKey) + sizeof(Block);
    // With the glyphs that drawing keeps: an index and a position a character.
    for (const Line& l : block.lines)
        bytes += sizeof(Line) + sizeof(Glyphs) + static_cast<size_t>(l.text.size()) * (sizeof(char16_t) + 24);
    if (bytes > kMostKeptLayoutBytes / 4) return block;
    if (keptBytes + bytes > kMostKeptLayoutBytes) {
        kept.clear();
        keptBytes = 0;
    }
    keptBytes += bytes;
    kept.emplace(std::move(key), block);
    return block;
}

QPainterPath Outlines(const Block& block)
{
    QPainterPath all;
    for (const Line& l : block.lines) {
        if (l.text.isEmpty()) continue;
        QPainterPath glyphs;
        glyphs.addText(QPointF(0, 0), block.font, l.text);
        all.addPath(QTransform(block.scale, 0, 0, block.scale, l.x, l.baseline).map(glyphs));
    }
    if (!block.clip.isEmpty()) {
        QPainterPath area;
        area.addRect(block.clip);
        all = all.intersected(area);
    }
    return all;
}

}  // namespace text
}  // namespace Gdiplus
