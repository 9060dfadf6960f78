#include "platform/gdi/text.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <QFontInfo>
#include <QImage>
#include <QPainter>

#include "platform/gdi/dc.h"
#include "platform/gdi/font.h"
#include "platform/text/codepage.h"

namespace {

using gdi::DeviceContext;
using gdi::Font;

QString ToQt(const char* s, size_t n)
{
    const std::u16string u = text::GbkToUtf16(s, n);
    return QString::fromUtf16(u.data(), static_cast<qsizetype>(u.size()));
}
QString ToQt(const std::string& s) { return ToQt(s.data(), s.size()); }

int Advance(const QFontMetrics& fm, const std::string& s) { return s.empty() ? 0 : fm.horizontalAdvance(ToQt(s)); }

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

// Draws one line of text with its cell's top-left at (x, y) in device coordinates, limited
// to limit. The glyphs are rendered as coverage and blended over the surface's colour
// bytes, writing alpha 255: edges look the same over opaque and transparent pixels.
void RenderLine(DeviceContext& d, const Font& font, const QString& str, int x, int y, int width,
                const QRegion& limit, int underlineX, int underlineWidth)
{
    gdi::Surface* s = d.Target();
    if (!s) return;
    const QFontMetrics& fm = font.Metrics();
    const int height = fm.height();
    if (d.Current().bkMode == OPAQUE) FillArea(*s, limit.intersected(QRect(x, y, width, height)), d.Current().bkColor);
    if (str.isEmpty() && underlineWidth <= 0) return;

    // Italic and overhanging glyphs may reach outside the advance box.
    const int pad = height;
    const QRect box = QRect(x - pad, y, width + 2 * pad, height).intersected(limit.boundingRect());
    if (box.isEmpty()) return;
    QImage mask(box.size(), QImage::Format_ARGB32_Premultiplied);
    mask.fill(0);
    {
        QPainter p(&mask);
        p.setFont(font.QtFont());
        p.setPen(QColor(255, 255, 255));
        const int baseline = y - box.top() + fm.ascent();
        p.drawText(QPoint(x - box.left(), baseline), str);
        if (underlineWidth > 0)
            p.fillRect(QRect(x - box.left() + underlineX, baseline + fm.underlinePos(), underlineWidth,
                             std::max(1, fm.lineWidth())),
                       QColor(255, 255, 255));
    }

    const COLORREF c = d.Current().textColor;
    const uint32_t cr = GetRValue(c), cg = GetGValue(c), cb = GetBValue(c);
    const uint32_t solid = gdi::ColorToPixel(c);
    for (const QRect& r : limit.intersected(box)) {
        for (int row = r.top(); row <= r.bottom(); ++row) {
            const uint32_t* m = reinterpret_cast<const uint32_t*>(mask.constScanLine(row - box.top())) + (r.left() - box.left());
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

size_t TextLength(LPCSTR text, int count)
{
    if (count >= 0) return static_cast<size_t>(count);
    return std::strlen(text);
}

struct Line {
    std::string bytes;
    int underline = -1;  // byte offset of the underlined character in bytes
    int width = 0;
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
        const size_t n = text::CharLength(in.data(), i, in.size());
        out.append(in, i, n);
        i += n;
    }
    return out;
}

// Greedy breaking: a line takes words, space runs and double-byte characters while they
// fit; a word wider than the line stands alone; spaces at a break are dropped. Widths are
// summed token by token, so long paragraphs cost linear time.
std::vector<std::pair<size_t, size_t>> BreakParagraph(const std::string& p, int width, const QFontMetrics& fm)
{
    std::vector<std::pair<size_t, size_t>> lines;
    auto tokenEnd = [&](size_t i) {
        if (p[i] == ' ') {
            while (i < p.size() && p[i] == ' ') ++i;
            return i;
        }
        if (text::CharLength(p.data(), i, p.size()) == 2) return i + 2;
        while (i < p.size() && p[i] != ' ' && text::CharLength(p.data(), i, p.size()) == 1) ++i;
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
            const int advance = Advance(fm, p.substr(end, t - end));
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

// Cuts a line to fit width with "..." at its end (the longest prefix that fits, found by
// halving, since a prefix is never wider than a longer one).
void EndEllipsis(Line& line, int width, const QFontMetrics& fm)
{
    if (line.width <= width) return;
    std::vector<size_t> starts;  // byte offset of each character
    for (size_t i = 0; i < line.bytes.size(); i += text::CharLength(line.bytes.data(), i, line.bytes.size()))
        starts.push_back(i);
    // Characters kept: the largest k in [0, n) with prefix(k) + "..." fitting; 0 if none does.
    size_t lo = 0, hi = starts.size() - 1;
    while (lo < hi) {
        const size_t mid = (lo + hi + 1) / 2;
        if (Advance(fm, line.bytes.substr(0, starts[mid]) + "...") <= width)
            lo = mid;
        else
            hi = mid - 1;
    }
    line.bytes = line.bytes.substr(0, starts[lo]) + "...";
    if (line.underline >= static_cast<int>(starts[lo])) line.underline = -1;
    line.width = Advance(fm, line.bytes);
}

std::vector<Line> Layout(const char* text, size_t length, const RECT& rc, UINT format, const QFontMetrics& fm)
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

    const int width = rc.right - rc.left;
    const bool breakWords = (format & DT_WORDBREAK) && !(format & DT_SINGLELINE);
    std::vector<Line> lines;
    for (const std::string& raw : paragraphs) {
        int underline = -1;
        const std::string p =
            (format & DT_NOPREFIX) ? raw : StripPrefixes(raw, !(format & DT_HIDEPREFIX), &underline);
        std::vector<std::pair<size_t, size_t>> spans;
        if (breakWords)
            spans = BreakParagraph(p, width, fm);
        else
            spans.emplace_back(0, p.size());
        for (const auto& span : spans) {
            Line line;
            line.bytes = p.substr(span.first, span.second - span.first);
            if (underline >= static_cast<int>(span.first) && underline < static_cast<int>(span.second))
                line.underline = underline - static_cast<int>(span.first);
            line.width = Advance(fm, line.bytes);
            if (format & DT_END_ELLIPSIS) EndEllipsis(line, width, fm);
            lines.push_back(std::move(line));
        }
    }
    return lines;
}

}  // namespace

BOOL TextOut(HDC dc, int x, int y, LPCSTR text, int count)
{
    DeviceContext* d = gdi::DcOf(dc);
    if (!d || (!text && count != 0) || count < 0) return FALSE;
    const Font* font = UsableFont(*d);
    if (!font) return FALSE;
    const QFontMetrics& fm = font->Metrics();
    const std::string bytes(text ? text : "", static_cast<size_t>(count));
    const QString str = ToQt(bytes);
    const int width = str.isEmpty() ? 0 : fm.horizontalAdvance(str);

    QPoint at = d->ToDevice(x, y);
    const UINT align = d->Current().textAlign;
    if ((align & TA_CENTER) == TA_CENTER)
        at.rx() -= width / 2;
    else if (align & TA_RIGHT)
        at.rx() -= width;
    if ((align & TA_BASELINE) == TA_BASELINE)
        at.ry() -= fm.ascent();
    else if (align & TA_BOTTOM)
        at.ry() -= fm.height();

    d->Record("TextOut", {at.x(), at.y(), width, fm.height()}, bytes);
    RenderLine(*d, *font, str, at.x(), at.y(), width, d->Clip(), 0, 0);
    return TRUE;
}

int DrawText(HDC dc, LPCSTR text, int count, LPRECT rect, UINT format)
{
    DeviceContext* d = gdi::DcOf(dc);
    if (!d || !rect || (!text && count != 0)) return 0;
    const Font* font = UsableFont(*d);
    if (!font) return 0;
    const QFontMetrics& fm = font->Metrics();
    const std::vector<Line> lines = Layout(text ? text : "", text ? TextLength(text, count) : 0, *rect, format, fm);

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
    if (!(format & DT_NOCLIP)) limit &= d->ToDevice(*rect);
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
            const size_t n = text::CharLength(line.bytes.data(), u, line.bytes.size());
            underlineX = Advance(fm, line.bytes.substr(0, u));
            underlineWidth = Advance(fm, line.bytes.substr(u, n));
        }
        RenderLine(*d, *font, ToQt(line.bytes), at.x(), at.y(), line.width, limit, underlineX, underlineWidth);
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
    size->cx = count == 0 ? 0 : fm.horizontalAdvance(ToQt(text, static_cast<size_t>(count)));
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
