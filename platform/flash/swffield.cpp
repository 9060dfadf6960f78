// Text field layout: HTML to styled lines, lines to glyphs and device text.
#include "platform/flash/swffield.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_map>

#include <QFontMetricsF>

#include "platform/gdiplus/gdiplus.h"
#include "platform/gdiplus/text.h"

namespace flash {

namespace {

// Characters of a field laid out at most; a field shows far fewer.
constexpr size_t kMaxFieldChars = 1u << 14;
// Space between a field's edge and its text: two pixels.
constexpr int kFieldGutter = 40;
// Device faces are measured at this pixel size and scaled.
constexpr int kMeasurePixels = 1024;
// Tags open at once at most; deeper ones are read as if they were not there.
constexpr size_t kMaxOpenTags = 256;

bool SameFieldStyle(const FieldStyle& a, const FieldStyle& b)
{
    return a.face == b.face && a.size == b.size && a.argb == b.argb && a.bold == b.bold && a.italic == b.italic &&
           a.underline == b.underline;
}

std::u16string FieldLower(std::u16string s)
{
    for (auto& ch : s)
        if (ch >= u'A' && ch <= u'Z') ch = static_cast<char16_t>(ch - u'A' + u'a');
    return s;
}

// A tag's name (lower case, with a leading '/' when it closes) and its attributes.
struct FieldHtmlTag {
    std::u16string name;
    std::vector<std::pair<std::u16string, std::u16string>> attributes;
    std::u16string Attribute(const char16_t* key) const
    {
        for (const auto& [k, v] : attributes)
            if (k == key) return v;
        return {};
    }
    bool Has(const char16_t* key) const
    {
        for (const auto& kv : attributes)
            if (kv.first == key) return true;
        return false;
    }
};

FieldHtmlTag ParseFieldTag(const std::u16string& body)
{
    FieldHtmlTag tag;
    size_t i = 0;
    auto space = [&](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
    while (i < body.size() && space(body[i])) ++i;
    const size_t start = i;
    while (i < body.size() && !space(body[i])) ++i;
    tag.name = FieldLower(body.substr(start, i - start));
    if (tag.name.size() > 1 && tag.name.back() == u'/') tag.name.pop_back();  // <br/>
    while (i < body.size()) {
        while (i < body.size() && (space(body[i]) || body[i] == u'/')) ++i;
        size_t k = i;
        while (i < body.size() && !space(body[i]) && body[i] != u'=') ++i;
        if (i == k) break;
        std::u16string key = FieldLower(body.substr(k, i - k)), value;
        while (i < body.size() && space(body[i])) ++i;
        if (i < body.size() && body[i] == u'=') {
            ++i;
            while (i < body.size() && space(body[i])) ++i;
            if (i < body.size() && (body[i] == u'"' || body[i] == u'\'')) {
                const char16_t quote = body[i++];
                size_t end = body.find(quote, i);
                if (end == std::u16string::npos) end = body.size();
                value = body.substr(i, end - i);
                i = end + 1;
            } else {
                size_t v = i;
                while (i < body.size() && !space(body[i])) ++i;
                value = body.substr(v, i - v);
            }
        }
        tag.attributes.push_back({key, value});
    }
    return tag;
}

// A number at the start of s, or fallback.
double FieldNumber(const std::u16string& s, double fallback)
{
    std::string ascii;
    for (char16_t c : s) {
        if (c > 0x7F) break;
        ascii.push_back(static_cast<char>(c));
    }
    char* end = nullptr;
    const double v = std::strtod(ascii.c_str(), &end);
    return end == ascii.c_str() || !std::isfinite(v) ? fallback : v;
}

uint8_t FieldAlignOf(const std::u16string& value, uint8_t fallback)
{
    const std::u16string v = FieldLower(value);
    return v == u"left" ? 0 : v == u"right" ? 1 : v == u"center" ? 2 : v == u"justify" ? 3 : fallback;
}

// One entity at html[i] ('&'): its character and length, or 0 when it is none.
size_t FieldEntity(const std::u16string& html, size_t i, char16_t* out)
{
    const size_t end = html.find(u';', i);
    if (end == std::u16string::npos || end - i > 10) return 0;
    const std::u16string name = FieldLower(html.substr(i + 1, end - i - 1));
    static const std::pair<const char16_t*, char16_t> named[] = {
        {u"lt", u'<'}, {u"gt", u'>'}, {u"amp", u'&'}, {u"quot", u'"'}, {u"apos", u'\''}, {u"nbsp", 0xA0}};
    for (const auto& [n, ch] : named)
        if (name == n) return *out = ch, end - i + 1;
    if (name.size() > 1 && name[0] == u'#') {
        const bool hex = name[1] == u'x';
        std::string digits;
        for (size_t k = hex ? 2 : 1; k < name.size(); ++k) digits.push_back(static_cast<char>(name[k] & 0x7F));
        char* stop = nullptr;
        const unsigned long code = std::strtoul(digits.c_str(), &stop, hex ? 16 : 10);
        if (digits.empty() || *stop || code == 0 || code > 0xFFFF) return 0;
        *out = static_cast<char16_t>(code);
        return end - i + 1;
    }
    return 0;
}

class FieldHtmlReader {
public:
    FieldHtmlReader(const FieldStyle& base, uint8_t align) : fieldAlign_(align), paraAlign_(align)
    {
        stack_.push_back({u"", base});
        lines_.push_back({align, {}});
    }

    std::vector<FieldParagraphLine> Read(const std::u16string& html)
    {
        size_t chars = 0;
        for (size_t i = 0; i < html.size() && chars < kMaxFieldChars;) {
            const char16_t c = html[i];
            if (c == u'<') {
                const size_t end = html.find(u'>', i);
                if (end == std::u16string::npos) break;
                const size_t linesBefore = lines_.size();
                Tag(ParseFieldTag(html.substr(i + 1, end - i - 1)));
                chars += lines_.size() - linesBefore;
                i = end + 1;
                continue;
            }
            if (c == u'\r' || c == u'\n') {
                i += c == u'\r' && i + 1 < html.size() && html[i + 1] == u'\n' ? 2 : 1;
                NewLine();
                ++chars;
                continue;
            }
            char16_t ch = c;
            const size_t n = c == u'&' ? FieldEntity(html, i, &ch) : 0;
            i += n ? n : 1;
            Add(ch);
            ++chars;
        }
        return std::move(lines_);
    }

private:
    void NewLine() { lines_.push_back({paraAlign_, {}}); }

    void Add(char16_t ch)
    {
        auto& runs = lines_.back().runs;
        const FieldStyle& style = stack_.back().second;
        if (runs.empty() || !SameFieldStyle(runs.back().style, style)) runs.push_back({style, {}});
        runs.back().text.push_back(ch);
    }

    void Push(const std::u16string& name, const FieldStyle& style)
    {
        if (stack_.size() < kMaxOpenTags) stack_.push_back({name, style});
    }

    void Pop(const std::u16string& name)
    {
        for (size_t k = stack_.size(); k-- > 1;)
            if (stack_[k].first == name) {
                stack_.resize(k);
                return;
            }
    }

    void Tag(const FieldHtmlTag& tag)
    {
        const std::u16string& n = tag.name;
        FieldStyle style = stack_.back().second;
        if (n == u"br") {
            NewLine();
        } else if (n == u"p") {
            if (!lines_.back().runs.empty()) NewLine();
            paraAlign_ = FieldAlignOf(tag.Attribute(u"align"), fieldAlign_);
            lines_.back().align = paraAlign_;
            Push(n, style);
        } else if (n == u"/p") {
            Pop(u"p");
            paraAlign_ = fieldAlign_;
            NewLine();
        } else if (n == u"b" || n == u"i" || n == u"u") {
            (n == u"b" ? style.bold : n == u"i" ? style.italic : style.underline) = true;
            Push(n, style);
        } else if (n == u"font") {
            if (tag.Has(u"face")) style.face = tag.Attribute(u"face");
            if (tag.Has(u"size")) {
                const std::u16string s = tag.Attribute(u"size");
                const double v = FieldNumber(s[0] == u'+' ? s.substr(1) : s, 0);
                const double px = !s.empty() && (s[0] == u'+' || s[0] == u'-') ? style.size / 20 + v : v;
                if (px > 0) style.size = std::min(px, 1000.0) * 20;
            }
            const std::u16string colour = tag.Attribute(u"color");
            if (colour.size() == 7 && colour[0] == u'#') {
                std::string hex;
                for (size_t k = 1; k < 7; ++k) hex.push_back(static_cast<char>(colour[k] & 0x7F));
                char* stop = nullptr;
                const unsigned long rgb = std::strtoul(hex.c_str(), &stop, 16);
                if (!*stop) style.argb = (style.argb & 0xFF000000u) | static_cast<uint32_t>(rgb);
            }
            Push(n, style);
        } else if (n.size() > 1 && n[0] == u'/') {
            Pop(n.substr(1));
        }
    }

    uint8_t fieldAlign_, paraAlign_;
    std::vector<std::pair<std::u16string, FieldStyle>> stack_;  // open tags and their styles
    std::vector<FieldParagraphLine> lines_;
};

const Font* FontById(const Movie& movie, uint16_t id)
{
    auto it = movie.characters.find(id);
    return it == movie.characters.end() || it->second.kind != Character::FontKind ? nullptr : it->second.font.get();
}

bool HasOutlines(const Font* f) { return f && !f->glyphs.empty() && f->codes.size() == f->glyphs.size(); }

}  // namespace

std::unique_ptr<Gdiplus::FontFamily> DeviceFamily(const std::u16string& face)
{
    if (face == u"_serif") return std::unique_ptr<Gdiplus::FontFamily>(Gdiplus::FontFamily::GenericSerif()->Clone());
    if (face == u"_typewriter")
        return std::unique_ptr<Gdiplus::FontFamily>(Gdiplus::FontFamily::GenericMonospace()->Clone());
    if (face != u"_sans" && !face.empty()) {
        auto named = std::make_unique<Gdiplus::FontFamily>(reinterpret_cast<const WCHAR*>(face.c_str()));
        if (named->IsAvailable()) return named;
    }
    return std::unique_ptr<Gdiplus::FontFamily>(Gdiplus::FontFamily::GenericSansSerif()->Clone());
}

namespace {

int DeviceStyle(const FieldStyle& s)
{
    return (s.bold ? Gdiplus::FontStyleBold : 0) | (s.italic ? Gdiplus::FontStyleItalic : 0);
}

// Measures of device faces, kept per face and style.
class FieldDeviceMetrics {
public:
    const QFontMetricsF& Of(const FieldStyle& s)
    {
        const std::u16string key = s.face + u'|' + char16_t(u'0' + DeviceStyle(s));
        auto it = metrics_.find(key);
        if (it == metrics_.end()) {
            QFont font = Gdiplus::text::StyledFont(DeviceFamily(s.face)->QtFamily(), DeviceStyle(s));
            font.setPixelSize(kMeasurePixels);
            font.setHintingPreference(QFont::PreferNoHinting);
            it = metrics_.emplace(key, QFontMetricsF(font)).first;
        }
        return it->second;
    }

private:
    std::unordered_map<std::u16string, QFontMetricsF> metrics_;
};

// A character placed on a line: an embedded glyph (font set) or a device character.
struct FieldPiece {
    char16_t ch;
    const FieldStyle* style;
    const Font* font;
    size_t index;
    double advance;
};

}  // namespace

std::vector<FieldParagraphLine> FieldTextLines(const EditText& edit, const FieldStyle& base)
{
    std::vector<FieldParagraphLine> lines;
    if (edit.html && !edit.htmlSource.empty()) {
        lines = FieldHtmlReader(base, edit.align).Read(edit.htmlSource);
        while (lines.size() > 1 && lines.back().runs.empty()) lines.pop_back();
    } else {
        lines.push_back({edit.align, {}});
        for (size_t i = 0; i < edit.text.size() && i < kMaxFieldChars; ++i) {
            const char16_t ch = edit.text[i];
            if (ch == u'\r' || ch == u'\n') {
                if (ch == u'\r' && i + 1 < edit.text.size() && edit.text[i + 1] == u'\n') ++i;
                lines.push_back({edit.align, {}});
                continue;
            }
            auto& runs = lines.back().runs;
            if (runs.empty()) runs.push_back({base, {}});
            runs.back().text.push_back(edit.password ? u'*' : ch);
        }
    }
    if (!edit.multiline && lines.size() > 1) lines.resize(1);
    return lines;
}

const Font* EmbeddedFont(const Movie& movie, const std::u16string& face, bool bold, bool italic,
                         const Font* fieldFont)
{
    const std::u16string name = face.empty() && fieldFont ? fieldFont->name : face;
    const Font* named = nullptr;
    for (const auto& [id, c] : movie.characters) {
        if (c.kind != Character::FontKind || !HasOutlines(c.font.get()) || c.font->name != name) continue;
        if (c.font->bold == bold && c.font->italic == italic) return c.font.get();
        if (!named || c.font.get() == fieldFont) named = c.font.get();
    }
    return named ? named : fieldFont;
}

FieldLayout LayoutField(const EditText& edit, const Movie& movie, double pixel, GlyphIndexes* indexes)
{
    FieldLayout out;
    const SwfRect& b = edit.bounds;
    const Font* fieldFont = edit.hasFont ? FontById(movie, edit.fontId) : nullptr;
    const bool embedded = edit.useOutlines && HasOutlines(fieldFont);
    FieldStyle base;
    base.face = fieldFont ? fieldFont->name : u"";
    base.size = edit.height;
    base.argb = edit.argb;
    base.bold = fieldFont && fieldFont->bold;
    base.italic = fieldFont && fieldFont->italic;
    const std::vector<FieldParagraphLine> paragraphs = FieldTextLines(edit, base);

    FieldDeviceMetrics device;
    auto glyphOf = [&](const Font* f, char16_t ch) -> long {
        auto& index = (*indexes)[f];
        if (index.empty())
            for (size_t i = f->codes.size(); i-- > 0;) index[f->codes[i]] = i;  // the first glyph of a code
        auto at = index.find(static_cast<uint16_t>(ch));
        return at == index.end() ? -1 : static_cast<long>(at->second);
    };
    // Ascent and descent of a style, in twips.
    auto metrics = [&](const FieldStyle& s, const Font* f, double* ascent, double* descent) {
        if (f) {
            const double scale = s.size / f->emUnits;
            *ascent = f->ascent ? f->ascent * scale : s.size * 0.8;
            *descent = f->ascent ? f->descent * scale : s.size * 0.2;
        } else {
            const QFontMetricsF& fm = device.Of(s);
            *ascent = fm.ascent() * s.size / kMeasurePixels;
            *descent = fm.descent() * s.size / kMeasurePixels;
        }
    };

    const double left = b.xmin + kFieldGutter + edit.leftMargin;
    const double width = b.xmax - b.xmin - 2 * kFieldGutter - edit.leftMargin - edit.rightMargin;
    double top = b.ymin + kFieldGutter;
    for (const auto& paragraph : paragraphs) {
        if (top >= b.ymax) break;  // lines below the field are not shown
        std::vector<FieldPiece> pieces;
        for (const auto& run : paragraph.runs) {
            const Font* font =
                embedded ? EmbeddedFont(movie, run.style.face, run.style.bold, run.style.italic, fieldFont) : nullptr;
            for (char16_t ch : run.text) {
                if (font) {
                    const long i = glyphOf(font, ch);
                    if (i < 0) continue;  // not in the embedded font: not shown
                    const double em = size_t(i) < font->advances.size() ? font->advances[size_t(i)] : font->emUnits / 2;
                    pieces.push_back({ch, &run.style, font, size_t(i), std::round(em * run.style.size / font->emUnits)});
                } else {
                    const double advance = device.Of(run.style).horizontalAdvance(QChar(ch)) * run.style.size / kMeasurePixels;
                    pieces.push_back({ch, &run.style, nullptr, 0, advance});
                }
            }
        }
        // Lines of the paragraph: broken after the last space that keeps a line within
        // the width, when the field wraps.
        std::vector<std::pair<size_t, size_t>> lines;
        size_t from = 0;
        while (from < pieces.size() || lines.empty()) {
            size_t to = pieces.size();
            if (edit.wordWrap && width > 0) {
                double x = 0;
                size_t lastBreak = 0;
                for (size_t k = from; k < pieces.size(); ++k) {
                    if (pieces[k].ch == u' ') lastBreak = k + 1;
                    x += pieces[k].advance;
                    if (x > width && pieces[k].ch != u' ' && lastBreak > from) {
                        to = lastBreak;
                        break;
                    }
                }
            }
            lines.push_back({from, to});
            from = to;
            while (from < pieces.size() && from > 0 && pieces[from].ch == u' ') ++from;
            if (from >= pieces.size()) break;
        }
        for (const auto& [first, last] : lines) {
            if (top >= b.ymax) break;
            double ascent = 0, descent = 0, lineWidth = 0;
            size_t visibleEnd = last;
            while (visibleEnd > first && pieces[visibleEnd - 1].ch == u' ') --visibleEnd;
            for (size_t k = first; k < last; ++k) {
                double a, d;
                metrics(*pieces[k].style, pieces[k].font, &a, &d);
                ascent = std::max(ascent, a), descent = std::max(descent, d);
                if (k < visibleEnd) lineWidth += pieces[k].advance;
            }
            if (first == last) {
                const FieldStyle& s = paragraph.runs.empty() ? base : paragraph.runs.back().style;
                metrics(s, embedded ? EmbeddedFont(movie, s.face, s.bold, s.italic, fieldFont) : nullptr, &ascent,
                        &descent);
            }
            const double baseline = top + ascent;
            double x = paragraph.align == 1   ? left + width - lineWidth
                       : paragraph.align == 2 ? left + std::round((width - lineWidth) / 2)
                                              : left;
            for (size_t k = first; k < last; ++k) {
                const FieldPiece& p = pieces[k];
                if (p.font) {
                    out.glyphs.push_back({p.font, p.index, x, baseline, p.style->size, p.style->argb});
                } else if (k > first && !pieces[k - 1].font && pieces[k - 1].style == p.style) {
                    out.texts.back().text.push_back(p.ch);
                } else {
                    double a, d;
                    metrics(*p.style, nullptr, &a, &d);
                    out.texts.push_back({std::u16string(1, p.ch), *p.style, x, baseline - a});
                }
                if (p.style->underline && k < visibleEnd) {
                    if (!out.rules.empty() && out.rules.back().x1 == x && out.rules.back().y0 == baseline + pixel &&
                        out.rules.back().argb == p.style->argb)
                        out.rules.back().x1 = x + p.advance;
                    else
                        out.rules.push_back({x, x + p.advance, baseline + pixel, baseline + 2 * pixel, p.style->argb});
                }
                x += p.advance;
            }
            top = baseline + descent;
        }
    }
    return out;
}

}  // namespace flash
