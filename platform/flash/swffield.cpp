// Text field layout: HTML to styled lines, lines to glyphs and device text.
#include "platform/flash/swffield.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <unordered_map>

#include <QFontDatabase>
#include <QFontMetricsF>

#include "platform/gdiplus/gdiplus.h"
#include "platform/gdiplus/text.h"

namespace flash {

namespace {

// Characters of a field laid out at most; a field shows far fewer.
constexpr size_t kMaxFieldChars = 1u << 14;
// Characters of HTML text a field takes at most, as typing.
constexpr size_t kMaxHtmlChars = 1u << 20;
// Space between a field's edge and its text: two pixels.
constexpr int kFieldGutter = 40;
// Device faces are measured at this pixel size and scaled.
constexpr int kMeasurePixels = 1024;
// Tags open at once at most; deeper ones are read as if they were not there.
constexpr size_t kMaxOpenTags = 256;

// Decides whether a character goes on in the run before it: the HTML reader, FieldTextLines and
// TidySpans start a new run or span as soon as one of these properties differs. A property added
// to FieldStyle has to be compared here too, or text differing only in it would be merged.
bool SameFieldStyle(const FieldStyle& a, const FieldStyle& b)
{
    return a.face == b.face && a.size == b.size && a.argb == b.argb && a.bold == b.bold && a.italic == b.italic &&
           a.underline == b.underline;
}

// Folds ASCII letters only and leaves other characters as they are, which is enough for the tag
// names, attribute keys and entity names it is compared with.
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
    // The first attribute of that name wins. A missing attribute and one with an empty value both
    // give an empty string; Has tells them apart.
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

// Takes what stands between '<' and '>'. For example, FONT Size="+2" color=#ff0000 gives the name
// font and the attributes size with +2 and color with #ff0000: names are lowered, values keep
// their case, and an attribute without '=' gets an empty value.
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
        // Only the end or a stray '=' can be here, so the rest of the tag is dropped instead of
        // being stored as an attribute without a name.
        if (i == k) break;
        std::u16string key = FieldLower(body.substr(k, i - k)), value;
        while (i < body.size() && space(body[i])) ++i;
        if (i < body.size() && body[i] == u'=') {
            ++i;
            while (i < body.size() && space(body[i])) ++i;
            if (i < body.size() && (body[i] == u'"' || body[i] == u'\'')) {
                const char16_t quote = body[i++];
                size_t end = body.find(quote, i);
                // An unclosed quote takes the rest of the tag. i then becomes one past the size,
                // which is harmless because the loops test i < body.size() before they read.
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
    // Only the leading ASCII part is handed to strtod, which stops at the first character that is
    // not part of a number: "12px" gives 12. Text with no number at its start, and values that
    // overflow to infinity, give the fallback.
    std::string ascii;
    for (char16_t c : s) {
        if (c > 0x7F) break;
        ascii.push_back(static_cast<char>(c));
    }
    char* end = nullptr;
    const double v = std::strtod(ascii.c_str(), &end);
    return end == ascii.c_str() || !std::isfinite(v) ? fallback : v;
}

// Gives the codes FieldSpan::align uses, whatever the case of the word. An empty or unknown word
// keeps the fallback, so a tag without an align attribute needs no test by the caller.
uint8_t FieldAlignOf(const std::u16string& value, uint8_t fallback)
{
    const std::u16string v = FieldLower(value);
    return v == u"left" ? 0 : v == u"right" ? 1 : v == u"center" ? 2 : v == u"justify" ? 3 : fallback;
}

// One entity at html[i] ('&'): its character and length, or 0 when it is none.
size_t FieldEntity(const std::u16string& html, size_t i, char16_t* out)
{
    const size_t end = html.find(u';', i);
    // The ';' must come within ten characters of the '&', which keeps a plain ampersand in running
    // text from being paired with a semicolon far behind it.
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
        // "&#65;" and "&#x41;" both give 'A', with lengths 5 and 6. Zero and codes above 0xFFFF
        // are refused because the result is a single UTF-16 unit. *out is written only on success,
        // which Read relies on.
        if (digits.empty() || *stop || code == 0 || code > 0xFFFF) return 0;
        *out = static_cast<char16_t>(code);
        return end - i + 1;
    }
    return 0;
}

// Turns HTML into paragraphs of styled runs in one pass. The top of stack_ holds the style in
// force and whether text is hidden, para_ holds the paragraph format, and characters go to the
// last of lines_. Opening a tag pushes a changed copy of the style, so closing it only has to pop.
// Read moves the lines out, so a reader serves for one text.
class FieldHtmlReader {
public:
    FieldHtmlReader(const FieldSpan& base, size_t limit, const FieldStyleSheet* sheet)
        : limit_(limit), sheet_(sheet), base_(base), para_(base)
    {
        // The bottom entry is the field's own format. Pop never removes it, so stack_.back() is
        // valid throughout; the first NewLine does the same for lines_.back().
        stack_.push_back({u"", base.style, false, false, base});
        NewLine();
    }

    std::vector<FieldParagraphLine> Read(const std::u16string& html)
    {
        size_t chars = 0;
        for (size_t i = 0; i < html.size() && chars < limit_;) {
            const char16_t c = html[i];
            if (c == u'<') {
                const size_t end = html.find(u'>', i);
                // A '<' that is never closed ends the reading, and the text after it is dropped.
                if (end == std::u16string::npos) break;
                const size_t linesBefore = lines_.size();
                Tag(ParseFieldTag(html.substr(i + 1, end - i - 1)));
                // Lines made by tags count against the limit like characters, so a text of nothing
                // but <br> tags is bounded too.
                chars += lines_.size() - linesBefore;
                i = end + 1;
                continue;
            }
            if (c == u'\r' || c == u'\n') {
                // "\r\n" is one break: "a\r\nb" gives two lines, not three with an empty one
                // between.
                i += c == u'\r' && i + 1 < html.size() && html[i + 1] == u'\n' ? 2 : 1;
                if (!stack_.back().hidden) NewLine();
                ++chars;
                continue;
            }
            char16_t ch = c;
            // Zero means the '&' starts no entity; ch then still holds the '&' itself and is added
            // as plain text, one character on.
            const size_t n = c == u'&' ? FieldEntity(html, i, &ch) : 0;
            i += n ? n : 1;
            Add(ch);
            ++chars;
        }
        return std::move(lines_);
    }

private:
    // The line takes its format from para_ at this moment, so a caller that wants another format
    // for it must change para_ first, as the "/p" branch does.
    void NewLine()
    {
        lines_.push_back({para_.align, para_.leftMargin, para_.rightMargin, para_.indent, para_.leading, {}});
    }

    // The line a paragraph starts on was already opened with the format before it, so it is
    // rewritten here along with para_. Lines opened later copy para_.
    void SetParagraph(const FieldSpan& para)
    {
        para_ = para;
        FieldParagraphLine& line = lines_.back();
        line.align = para.align, line.leftMargin = para.leftMargin, line.rightMargin = para.rightMargin;
        line.indent = para.indent, line.leading = para.leading;
    }

    // A TEXTFORMAT attribute in pixels, as twips within [lo, hi].
    template <typename T>
    static void Twips(const FieldHtmlTag& tag, const char16_t* key, double lo, double hi, T* out)
    {
        if (!tag.Has(key)) return;
        // The value is clamped in pixels before it is scaled: 720 gives 14400 twips and -720 gives
        // -14400, which fit the 16-bit fields they are stored in. 12.5 gives 250. A missing
        // attribute has left *out as it was.
        const double pixels = std::max(lo, std::min(FieldNumber(tag.Attribute(key), 0), hi));
        *out = static_cast<T>(std::lround(pixels * 20));
    }

    void Add(char16_t ch)
    {
        if (stack_.back().hidden) return;
        auto& runs = lines_.back().runs;
        const FieldStyle& style = stack_.back().style;
        // The styles are compared, not the tags, so "x<b></b>y" stays one run "xy".
        if (runs.empty() || !SameFieldStyle(runs.back().style, style)) runs.push_back({style, {}});
        runs.back().text.push_back(ch);
    }

    // An open element: its style, whether it hides what it holds or stands as a paragraph
    // of its own, and the paragraph format before it.
    struct OpenTag {
        std::u16string name;
        FieldStyle style;
        bool hidden = false, block = false;
        FieldSpan before;
    };

    // Saves para_ as it is now, so it has to run before SetParagraph changes it for the new
    // element. What a hidden element holds inherits its hiding. At the depth limit nothing is
    // pushed, and the text goes on in the style around it.
    bool Push(const std::u16string& name, const FieldStyle& style, bool block = false)
    {
        if (stack_.size() >= kMaxOpenTags) return false;
        stack_.push_back({name, style, stack_.back().hidden, block, para_});
        return true;
    }

    // The element closed, or null when none of that name is open.
    std::unique_ptr<OpenTag> Pop(const std::u16string& name)
    {
        // Searches from the innermost element and also closes what is still open inside the match:
        // in "<b><i>x</b>y" the </b> ends both, and y is plain. The scan stops above index 0, the
        // field's own entry.
        for (size_t k = stack_.size(); k-- > 1;)
            if (stack_[k].name == name) {
                // Moved out before the resize destroys it, since the caller needs the paragraph
                // format it saved.
                auto closed = std::make_unique<OpenTag>(std::move(stack_[k]));
                stack_.resize(k);
                return closed;
            }
        return nullptr;
    }

    // The rules of a style sheet for an element, by its name and class, over its style and
    // the paragraph format in force; false when the sheet has none for it.
    bool Styled(const FieldHtmlTag& tag, FieldStyle* style, FieldSpan* para, int* display) const
    {
        if (!sheet_) return false;
        FieldSpan applied = *para;
        applied.style = *style;
        bool any = false;
        // The rule for the tag's name is applied first and the one for its class second, so the
        // class wins where both set the same part. A lone "." means the tag has no class and is
        // not looked up.
        for (const std::u16string& selector : {tag.name, u"." + FieldLower(tag.Attribute(u"class"))}) {
            auto it = selector == u"." ? sheet_->rules.end() : sheet_->rules.find(selector);
            if (it == sheet_->rules.end()) continue;
            SetFieldFormatParts(applied, it->second.format, it->second.parts);
            // A negative display means the rule says nothing about it, and the value from the
            // caller or an earlier rule stays: 0 is in the line, 1 a paragraph of its own, 2
            // hidden.
            if (it->second.display >= 0) *display = it->second.display;
            any = true;
        }
        *style = applied.style;
        *para = applied;
        return any;
    }

    // Applies one tag. The branches for p, font, b, i and u start from a style that already has
    // the style sheet's rules in it, so what the tag itself says goes over the sheet. An element
    // that is neither built in nor in the sheet changes nothing.
    void Tag(const FieldHtmlTag& tag)
    {
        const std::u16string& n = tag.name;
        FieldStyle style = stack_.back().style;
        const bool closing = n.size() > 1 && n[0] == u'/';
        if (stack_.back().hidden) {  // inside a hidden element only the nesting counts
            if (closing) Pop(n.substr(1));
            else if (n != u"br") Push(n, style);
            return;
        }
        FieldSpan sheetPara = para_;
        int display = n == u"p" ? 1 : 0;
        const bool styled = !n.empty() && !closing && Styled(tag, &style, &sheetPara, &display);
        if (styled && display == 2) {  // hidden with all it holds
            // The flag is set after the push because Push copies the parent's, which is not hidden
            // at this point.
            if (Push(n, style)) stack_.back().hidden = true;
            return;
        }
        if (n == u"br") {
            NewLine();
        } else if (n == u"p") {
            // A line is opened only when the current one has text. "<p>a</p><p>b</p>" therefore
            // gives a, b and one empty line left by the last </p>, with no empty line between the
            // two.
            if (!lines_.back().runs.empty()) NewLine();
            FieldSpan para = styled ? sheetPara : para_;
            // The tag's own align comes first, then the sheet's, then the field's. The alignment
            // of the paragraph before is not carried over.
            para.align = FieldAlignOf(tag.Attribute(u"align"), styled ? sheetPara.align : base_.align);
            Push(n, style);
            SetParagraph(para);
        } else if (n == u"/p") {
            const std::unique_ptr<OpenTag> closed = Pop(u"p");
            if (closed && closed->hidden) return;
            // With a style sheet the whole format before the paragraph comes back, as its rules
            // may have set margins. Without one only the alignment is reset, so the margins of a
            // TEXTFORMAT around several paragraphs last through all of them.
            if (sheet_ && closed) para_ = closed->before;
            para_.align = base_.align;
            NewLine();
        } else if (n == u"textformat") {
            FieldSpan para = para_;
            Twips(tag, u"leftmargin", 0, 720, &para.leftMargin);
            Twips(tag, u"rightmargin", 0, 720, &para.rightMargin);
            Twips(tag, u"indent", -720, 720, &para.indent);
            Twips(tag, u"leading", -360, 720, &para.leading);
            // On a line that already has text the new format waits for the next line, since a line
            // has one paragraph format for all its runs.
            if (lines_.back().runs.empty()) SetParagraph(para);
            else para_ = para;
        } else if (n == u"/textformat") {
            // TEXTFORMAT has no entry on the stack. Its end returns margins, indent and leading to
            // the field's own and keeps the alignment in force, as a paragraph may still be open
            // around it.
            FieldSpan para = base_;
            para.align = para_.align;
            para_ = para;
        } else if (n == u"b" || n == u"i" || n == u"u") {
            (n == u"b" ? style.bold : n == u"i" ? style.italic : style.underline) = true;
            Push(n, style);
        } else if (n == u"font") {
            if (tag.Has(u"face")) style.face = tag.Attribute(u"face");
            if (tag.Has(u"size")) {
                const std::u16string s = tag.Attribute(u"size");
                const double v = FieldNumber(s[0] == u'+' ? s.substr(1) : s, 0);
                // A sign makes the size relative to the current one. At 240 twips, which are 12
                // pixels, "+2" gives 14 pixels or 280 twips, "-2" gives 200 twips, and a plain
                // "14" gives 280. A result of zero or less leaves the size alone, and 1000 pixels
                // is the most.
                const double px = !s.empty() && (s[0] == u'+' || s[0] == u'-') ? style.size / 20 + v : v;
                if (px > 0) style.size = std::min(px, 1000.0) * 20;
            }
            const std::u16string colour = tag.Attribute(u"color");
            // Only '#' and six digits count as a colour; a character that is not a hex digit
            // leaves the old one. The alpha is kept, so "#00FF00" over 0xFF000000 gives
            // 0xFF00FF00.
            if (colour.size() == 7 && colour[0] == u'#') {
                std::string hex;
                for (size_t k = 1; k < 7; ++k) hex.push_back(static_cast<char>(colour[k] & 0x7F));
                char* stop = nullptr;
                const unsigned long rgb = std::strtoul(hex.c_str(), &stop, 16);
                if (!*stop) style.argb = (style.argb & 0xFF000000u) | static_cast<uint32_t>(rgb);
            }
            Push(n, style);
        } else if (styled) {
            // An element the sheet styles: in the line, or a paragraph of its own.
            if (display == 1 && !lines_.back().runs.empty()) NewLine();
            // Pushed before SetParagraph, so that the entry remembers the format outside the
            // element, which the closing tag restores.
            Push(n, style, display == 1);
            if (display == 1) SetParagraph(sheetPara);
        } else if (n.size() > 1 && n[0] == u'/') {
            // Also ends b, i, u and font, for which popping is enough because they are no blocks.
            // A styled paragraph gets its outer format back before the new line copies it.
            const std::unique_ptr<OpenTag> closed = Pop(n.substr(1));
            if (closed && closed->block && !closed->hidden) {
                para_ = closed->before;
                NewLine();
            }
        }
    }

    size_t limit_;  // characters read at most
    // Not owned, and null when the field has no style sheet; Styled then answers false for every
    // tag.
    const FieldStyleSheet* sheet_;
    FieldSpan base_, para_;  // the field's format; the paragraph format in force
    std::vector<OpenTag> stack_;
    std::vector<FieldParagraphLine> lines_;
};

// Null both for an unknown id and for one that stands for something other than a font, so callers
// need only one test.
const Font* FontById(const Movie& movie, uint16_t id)
{
    auto it = movie.characters.find(id);
    return it == movie.characters.end() || it->second.kind != Character::FontKind ? nullptr : it->second.font.get();
}

// A font is usable for embedded text only with one code per glyph, since LayoutField finds a
// glyph's index by its character code.
bool HasOutlines(const Font* f) { return f && !f->glyphs.empty() && f->codes.size() == f->glyphs.size(); }

}  // namespace

// Maps the three names that begin with '_' to generic families and looks other names up on the
// device. An empty or unavailable face falls back to sans serif. The generic families are cloned
// because the returned unique_ptr deletes what it holds.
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

// Underline is left out: LayoutField draws it as rules of its own, and underlined text shares the
// measures of plain text.
int DeviceStyle(const FieldStyle& s)
{
    return (s.bold ? Gdiplus::FontStyleBold : 0) | (s.italic ? Gdiplus::FontStyleItalic : 0);
}

// A device face and style's measures at kMeasurePixels: its ascent and descent, and the
// advances of the characters measured in it so far.
struct FieldFaceMeasures {
    double ascent = 0, descent = 0;
    std::unordered_map<char16_t, double> advances;
};

// The measures of every face and style the thread laid text out in: Qt works out a
// character's advance afresh each time it is asked, a load of the glyph from the font.
struct FieldKeptMeasures {
    std::unordered_map<std::u16string, FieldFaceMeasures> faces;
    // Running totals over all faces, raised by Of and Advance, so the bounds can be checked
    // without walking the maps.
    size_t nameUnits = 0, advances = 0;
    int users = 0;  // layouts under way
};

// Measures of device faces for one layout, from those the thread keeps, Qt asked for what
// they lack. What is kept is dropped, once past its bounds, as a layout starts while no
// other is under way, so that it stays put while a layout lasts.
class FieldDeviceMetrics {
public:
    static constexpr size_t kMostFaces = 64, kMostNameUnits = 1u << 14, kMostAdvances = 1u << 16;

    FieldDeviceMetrics() : kept_(Kept())
    {
        // The count goes up in any case; only the first layout under way may clear. A second one
        // starting inside it must not, as the first holds pointers into these maps.
        if (kept_.users++ == 0 && (kept_.faces.size() > kMostFaces || kept_.nameUnits > kMostNameUnits ||
                                   kept_.advances > kMostAdvances)) {
            kept_.faces.clear();
            kept_.nameUnits = kept_.advances = 0;
        }
    }
    ~FieldDeviceMetrics() { --kept_.users; }
    FieldDeviceMetrics(const FieldDeviceMetrics&) = delete;
    FieldDeviceMetrics& operator=(const FieldDeviceMetrics&) = delete;

    double Ascent(const FieldStyle& s) { return Of(s).kept->ascent; }
    double Descent(const FieldStyle& s) { return Of(s).kept->descent; }
    // In pixels at kMeasurePixels; LayoutField multiplies by the size and divides by 1024, so 512
    // here is 120 twips in text of 240. One map lookup serves both for finding the character and
    // for adding it.
    double Advance(const FieldStyle& s, char16_t ch)
    {
        Face& face = Of(s);
        const auto [at, fresh] = face.kept->advances.try_emplace(ch, 0.0);
        if (fresh) {
            at->second = Metrics(face, s).horizontalAdvance(QChar(ch));
            ++kept_.advances;
        }
        return at->second;
    }

private:
    struct Face {
        // Points into the thread's map. It stays valid as faces are added, because an
        // unordered_map does not move its elements when it grows, and nothing is cleared while
        // this object lives.
        FieldFaceMeasures* kept = nullptr;
        std::unique_ptr<QFontMetricsF> metrics;  // made when something is not kept
    };

    static FieldKeptMeasures& Kept()
    {
        // One store per thread, so no lock is needed.
        thread_local FieldKeptMeasures kept;
        return kept;
    }

    static const QFontMetricsF& Metrics(Face& face, const FieldStyle& s)
    {
        // The font is set up only when a measure is missing. A layout whose characters are all
        // kept creates no Qt font at all.
        if (!face.metrics) {
            QFont font = Gdiplus::text::StyledFont(DeviceFamily(s.face)->QtFamily(), DeviceStyle(s));
            font.setPixelSize(kMeasurePixels);
            // Without hinting the widths are not fitted to a pixel grid, so an advance measured at
            // 1024 pixels can be scaled to any size.
            font.setHintingPreference(QFont::PreferNoHinting);
            face.metrics = std::make_unique<QFontMetricsF>(font);
        }
        return *face.metrics;
    }

    // The face of a style: the last one again while the styles asked about share it.
    Face& Of(const FieldStyle& s)
    {
        const char16_t style = char16_t(u'0' + DeviceStyle(s));
        // Compares against the last key piece by piece, so no string is built for each character
        // of a run. The two extra characters are the '|' and the style digit: bold Arial has the
        // key "Arial|1".
        if (last_ && lastKey_->size() == s.face.size() + 2 && lastKey_->back() == style &&
            lastKey_->compare(0, s.face.size(), s.face) == 0)
            return *last_;
        const std::u16string key = s.face + u'|' + style;
        const auto [at, fresh] = faces_.try_emplace(key);
        Face& face = at->second;
        if (fresh) {
            // First use in this layout: the face is looked up among those kept by the thread and
            // measured only when it is new there too.
            const auto [kept, made] = kept_.faces.try_emplace(key);
            face.kept = &kept->second;
            if (made) {
                kept_.nameUnits += key.size();
                const QFontMetricsF& m = Metrics(face, s);
                face.kept->ascent = m.ascent();
                face.kept->descent = m.descent();
            }
        }
        last_ = &face;
        lastKey_ = &at->first;
        return face;
    }

    FieldKeptMeasures& kept_;
    std::unordered_map<std::u16string, Face> faces_;  // by face and style, as the kept ones
    Face* last_ = nullptr;
    // Points at the key stored in faces_, which stays put like the face itself.
    const std::u16string* lastKey_ = nullptr;
};

// A character placed on a line: an embedded glyph (font set) or a device character.
struct FieldPiece {
    char16_t ch;
    // Points into the runs of the paragraphs being laid out. Pieces of one run share the pointer,
    // which is how LayoutField knows device characters that belong in one piece of text.
    const FieldStyle* style;
    const Font* font;
    size_t index;
    double advance;
    size_t at;  // the character's place in the field's text
};

}  // namespace

namespace {

bool SameFieldParagraph(const FieldSpan& a, const FieldSpan& b)
{
    return a.align == b.align && a.leftMargin == b.leftMargin && a.rightMargin == b.rightMargin &&
           a.indent == b.indent && a.leading == b.leading;
}

// The length is not compared: this asks whether two spans could be one.
bool SameFieldFormat(const FieldSpan& a, const FieldSpan& b)
{
    return SameFieldStyle(a.style, b.style) && SameFieldParagraph(a, b);
}

// Joins neighbours of one format and drops empty spans, keeping one when all are.
void TidySpans(std::vector<FieldSpan>& spans)
{
    // Run after each edit, so neighbouring spans differ in format. Lengths 3 bold, 0 plain and 2
    // bold become one bold span of 5, because the empty one is dropped before the comparison.
    std::vector<FieldSpan> out;
    for (const auto& span : spans) {
        if (!span.length) continue;
        if (!out.empty() && SameFieldFormat(out.back(), span))
            out.back().length += span.length;
        else
            out.push_back(span);
    }
    // An emptied field keeps one span of length 0, so it remembers the format and code that takes
    // front() or back() has one to take.
    if (out.empty() && !spans.empty()) {
        out.push_back(spans.front());
        out.back().length = 0;
    }
    spans = std::move(out);
}

// The index of the span starting at pos, splitting the one across it; spans.size() at the end.
size_t SplitSpans(std::vector<FieldSpan>& spans, size_t pos)
{
    // With lengths 5 and 3, position 2 gives 2, 3, 3 and the answer 1; position 5 splits nothing
    // and also answers 1; position 8 is the end and answers 2.
    size_t start = 0;
    for (size_t i = 0; i < spans.size(); ++i) {
        if (pos == start) return i;
        if (pos < start + spans[i].length) {
            FieldSpan tail = spans[i];
            // Has to be worked out before the next line shortens spans[i], whose old length it
            // uses.
            tail.length = start + spans[i].length - pos;
            spans[i].length = pos - start;
            spans.insert(spans.begin() + static_cast<long>(i) + 1, tail);
            return i + 1;
        }
        start += spans[i].length;
    }
    return spans.size();
}

bool FieldBreak(char16_t c) { return c == u'\r' || c == u'\n'; }

// The span holding the character at pos (the last one past the end).
const FieldSpan& SpanAt(const std::vector<FieldSpan>& spans, size_t pos)
{
    // The spans must not be empty. Spans of length 0 are passed over, since no position lies
    // inside them.
    size_t start = 0;
    for (const auto& span : spans) {
        if (pos < start + span.length) return span;
        start += span.length;
    }
    return spans.back();
}

}  // namespace

// The format a field has without spans or tags. A font name set on the field goes before the name
// of its font character, while bold and italic hold when either the field or the font has them.
// The length stays 0 for the caller to fill in.
FieldSpan FieldBaseFormat(const EditText& edit, const Movie& movie)
{
    const Font* font = edit.hasFont ? FontById(movie, edit.fontId) : nullptr;
    FieldSpan base;
    base.style.face = !edit.fontName.empty() ? edit.fontName : font ? font->name : u"";
    base.style.size = edit.height;
    base.style.argb = edit.argb;
    base.style.bold = edit.bold || (font && font->bold);
    base.style.italic = edit.italic || (font && font->italic);
    base.style.underline = edit.underline;
    base.align = edit.align;
    base.leftMargin = edit.leftMargin, base.rightMargin = edit.rightMargin;
    base.indent = edit.indent, base.leading = edit.leading;
    return base;
}

std::vector<FieldSpan> ReadFieldHtml(const std::u16string& html, const FieldSpan& base, std::u16string* text,
                                     const FieldStyleSheet* sheet)
{
    // Empty lines at the end are dropped, but one line is always kept. "<p>a</p><p>b</p>" becomes
    // "a\rb", covered by a single span of 3 when both paragraphs have one format.
    std::vector<FieldParagraphLine> lines = FieldHtmlReader(base, kMaxHtmlChars, sheet).Read(html);
    while (lines.size() > 1 && lines.back().runs.empty()) lines.pop_back();
    std::vector<FieldSpan> spans;
    text->clear();
    for (size_t l = 0; l < lines.size(); ++l) {
        FieldSpan span;
        const FieldParagraphLine& line = lines[l];
        span.align = line.align, span.leftMargin = line.leftMargin, span.rightMargin = line.rightMargin;
        span.indent = line.indent, span.leading = line.leading;
        span.style = line.runs.empty() ? base.style : line.runs.front().style;
        // An empty line still adds a span, of length 0, so that the break after it has a span to
        // be counted in and keeps the line's own format.
        if (line.runs.empty()) spans.push_back(span);
        for (const auto& run : line.runs) {
            span.style = run.style;
            span.length = run.text.size();
            *text += run.text;
            spans.push_back(span);
        }
        if (l + 1 < lines.size()) {  // the break, in the format of what comes before it
            spans.back().length += 1;
            text->push_back(u'\r');
        }
    }
    // By now the lengths add up to the text's; FieldSpans depends on that when the result is
    // stored in the field and read again.
    TidySpans(spans);
    return spans;
}

// Finds the field's text and its formats from the first source that applies: its own spans, then
// its HTML, then the plain text in the base format. At least one span comes back, even for an
// empty text, and callers use front() without a test.
std::vector<FieldSpan> FieldSpans(const EditText& edit, const Movie& movie, std::u16string* text)
{
    if (!edit.spans.empty()) {
        size_t covered = 0;
        for (const auto& span : edit.spans) covered += span.length;
        // Spans count only while their lengths add up to the text's. If the text was set without
        // them, they are ignored and the formats are worked out anew.
        if (covered == edit.text.size()) {
            *text = edit.text;
            return edit.spans;
        }
    }
    const FieldSpan base = FieldBaseFormat(edit, movie);
    if (edit.html && !edit.htmlSource.empty()) return ReadFieldHtml(edit.htmlSource, base, text, edit.styleSheet.get());
    *text = edit.text;
    std::vector<FieldSpan> spans{base};
    spans.back().length = text->size();
    return spans;
}

// Run before formatting a range, so that there are spans to split. The text is replaced along with
// them, because spans read from HTML fit only the text read with them. Both are built aside first,
// as FieldSpans reads the field while it works.
void EnsureFieldSpans(EditText& edit, const Movie& movie)
{
    std::u16string text;
    std::vector<FieldSpan> spans = FieldSpans(edit, movie, &text);
    edit.text = std::move(text);
    edit.spans = std::move(spans);
}

// Cuts the field's text into paragraphs, each with its format and its runs of one style.
// LayoutField lays out exactly these lines.
std::vector<FieldParagraphLine> FieldTextLines(const EditText& edit, const Movie& movie)
{
    std::u16string text;
    const std::vector<FieldSpan> spans = FieldSpans(edit, movie, &text);
    std::vector<FieldParagraphLine> lines;
    auto paragraph = [&](const FieldSpan& f) {
        lines.push_back({f.align, f.leftMargin, f.rightMargin, f.indent, f.leading, {}});
    };
    paragraph(spans.front());
    // left counts the characters of spans[span] not yet used. When it reaches 0, the loops below
    // move on to the next span that has any, and stay on the last one if there is none.
    size_t left = spans.front().length, span = 0;
    for (size_t i = 0; i < text.size() && i < kMaxFieldChars; ++i) {
        while (!left && span + 1 < spans.size()) left = spans[++span].length;
        if (left) --left;
        const char16_t ch = text[i];
        if (FieldBreak(ch)) {
            if (ch == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
                ++i;
                // The '\n' of a "\r\n" is counted in the spans as well, so its unit must be used
                // up too or the later formats would shift by one.
                if (left) --left;
            }
            while (!left && span + 1 < spans.size()) left = spans[++span].length;
            // A paragraph takes the format of its first character, so the span is moved on before
            // it is opened. With spans of 3 and 2 over "ab\rcd", the break uses up the first span
            // and the second paragraph is formatted by the second.
            paragraph(spans[span]);
            continue;
        }
        auto& runs = lines.back().runs;
        const FieldStyle& style = spans[span].style;
        if (runs.empty() || !SameFieldStyle(runs.back().style, style)) runs.push_back({style, {}});
        // One star for each UTF-16 unit, so positions in the laid-out line still match those in
        // the real text.
        runs.back().text.push_back(edit.password ? u'*' : ch);
    }
    // A single-line field shows only what comes before its first break.
    if (!edit.multiline && lines.size() > 1) lines.resize(1);
    return lines;
}

namespace {

void AppendFieldNumber(std::u16string& out, double v)
{
    char buffer[32];
    // Whole numbers come out without a point, 12 as "12", and fractions as short as they can be,
    // 12.5 as "12.5". Ten digits with sign, point and exponent fit the buffer easily.
    std::snprintf(buffer, sizeof buffer, "%.10g", v);
    for (const char* c = buffer; *c; ++c) out.push_back(static_cast<char16_t>(*c));
}

void AppendFieldAscii(std::u16string& out, const char* s)
{
    for (; *s; ++s) out.push_back(static_cast<char16_t>(*s));
}

// Writes the entities FieldEntity reads back. The quote is among them because face names are
// written inside quoted attributes.
void AppendFieldEscaped(std::u16string& out, const std::u16string& s)
{
    for (char16_t c : s) {
        if (c == u'<') AppendFieldAscii(out, "&lt;");
        else if (c == u'>') AppendFieldAscii(out, "&gt;");
        else if (c == u'&') AppendFieldAscii(out, "&amp;");
        else if (c == u'"') AppendFieldAscii(out, "&quot;");
        else out.push_back(c);
    }
}

}  // namespace

std::u16string WriteFieldHtml(const std::u16string& text, const std::vector<FieldSpan>& spans)
{
    static const char* const aligns[4] = {"LEFT", "RIGHT", "CENTER", "JUSTIFY"};
    std::u16string out;
    size_t span = 0, left = spans.empty() ? 0 : spans.front().length;
    size_t i = 0;
    if (spans.empty()) return out;
    do {
        while (!left && span + 1 < spans.size()) left = spans[++span].length;
        const FieldSpan& para = spans[span];
        const bool formatted = para.leftMargin || para.rightMargin || para.indent || para.leading;
        if (formatted) {
            AppendFieldAscii(out, "<TEXTFORMAT");
            const std::pair<const char*, double> parts[] = {{"LEFTMARGIN", para.leftMargin},
                                                            {"RIGHTMARGIN", para.rightMargin},
                                                            {"INDENT", para.indent},
                                                            {"LEADING", para.leading}};
            for (const auto& [name, twips] : parts) {
                if (!twips) continue;
                out += u' ';
                AppendFieldAscii(out, name);
                AppendFieldAscii(out, "=\"");
                // twips is a double here, so a margin of 250 is written as 12.5.
                AppendFieldNumber(out, twips / 20);
                out += u'"';
            }
            out += u'>';
        }
        AppendFieldAscii(out, "<P ALIGN=\"");
        // The mask keeps the index within the four names whatever the byte holds.
        AppendFieldAscii(out, aligns[para.align & 3]);
        AppendFieldAscii(out, "\">");
        // The style the open FONT element was written for, or null when none is open.
        const FieldStyle* font = nullptr;
        auto openFont = [&](const FieldStyle& s) {
            char colour[16];
            std::snprintf(colour, sizeof colour, "#%06X", static_cast<unsigned>(s.argb & 0xFFFFFF));
            AppendFieldAscii(out, "<FONT FACE=\"");
            AppendFieldEscaped(out, s.face.empty() ? u"Times New Roman" : s.face);
            AppendFieldAscii(out, "\" SIZE=\"");
            AppendFieldNumber(out, s.size / 20);
            AppendFieldAscii(out, "\" COLOR=\"");
            AppendFieldAscii(out, colour);
            AppendFieldAscii(out, "\" LETTERSPACING=\"0\" KERNING=\"0\">");
            font = &s;
        };
        // The runs up to the paragraph's end.
        size_t end = i;
        while (end < text.size() && !FieldBreak(text[end])) ++end;
        // An empty paragraph gets a FONT element too, so that its face, size and colour are not
        // lost.
        if (i == end) openFont(para.style);
        while (i < end) {
            while (!left && span + 1 < spans.size()) left = spans[++span].length;
            const FieldStyle& s = spans[span].style;
            // A piece ends with its span or with the paragraph, whichever comes first. When the
            // spans are used up, the rest of the paragraph is taken in the last style, so n is at
            // least 1 and the loop moves on.
            const size_t n = std::min(left ? left : end - i, end - i);
            if (font && (font->face != s.face || font->size != s.size || font->argb != s.argb)) {
                AppendFieldAscii(out, "</FONT>");
                font = nullptr;
            }
            if (!font) openFont(s);
            if (s.bold) AppendFieldAscii(out, "<B>");
            if (s.italic) AppendFieldAscii(out, "<I>");
            if (s.underline) AppendFieldAscii(out, "<U>");
            AppendFieldEscaped(out, text.substr(i, n));
            if (s.underline) AppendFieldAscii(out, "</U>");
            if (s.italic) AppendFieldAscii(out, "</I>");
            if (s.bold) AppendFieldAscii(out, "</B>");
            i += n;
            // left may be 0 here, and taking n from it would wrap around.
            left -= std::min(left, n);
        }
        AppendFieldAscii(out, "</FONT></P>");
        if (formatted) AppendFieldAscii(out, "</TEXTFORMAT>");
        if (i < text.size()) {  // the break
            const size_t n = text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n' ? 2 : 1;
            // The break is taken from the spans unit by unit, because the two halves of "\r\n" may
            // lie in different spans.
            for (size_t k = 0; k < n; ++k) {
                while (!left && span + 1 < spans.size()) left = spans[++span].length;
                if (left) --left;
            }
            i += n;
            if (i == text.size()) break;  // a break at the end opens no paragraph
        }
    } while (i < text.size());
    return out;
}

// Copies the parts whose bits are set and leaves the rest and the length alone. Style sheet rules
// and range formatting both go through it, so a new part needs its line here, in CommonFieldFormat
// and in FormatAll.
void SetFieldFormatParts(FieldSpan& f, const FieldSpan& values, unsigned parts)
{
    if (parts & FormatFace) f.style.face = values.style.face;
    if (parts & FormatSize) f.style.size = values.style.size;
    if (parts & FormatColor) f.style.argb = values.style.argb;
    if (parts & FormatBold) f.style.bold = values.style.bold;
    if (parts & FormatItalic) f.style.italic = values.style.italic;
    if (parts & FormatUnderline) f.style.underline = values.style.underline;
    if (parts & FormatAlign) f.align = values.align;
    if (parts & FormatLeftMargin) f.leftMargin = values.leftMargin;
    if (parts & FormatRightMargin) f.rightMargin = values.rightMargin;
    if (parts & FormatIndent) f.indent = values.indent;
    if (parts & FormatLeading) f.leading = values.leading;
}

void FormatFieldRange(EditText& edit, const Movie& movie, size_t begin, size_t end, const FieldSpan& values,
                      unsigned parts)
{
    EnsureFieldSpans(edit, movie);
    const std::u16string& text = edit.text;
    // EnsureFieldSpans has left one span of length 0. Changing it sets the format that text
    // inserted later joins.
    if (text.empty()) {  // the empty field's format
        SetFieldFormatParts(edit.spans.front(), values, parts);
        return;
    }
    end = std::min(end, text.size());
    begin = std::min(begin, end);
    auto apply = [&](size_t from, size_t to, unsigned which) {
        // Split at the start first: the second split lies at or behind it and inserts only after
        // index k, so k still names the right span. An empty range gives k equal to last and
        // changes nothing.
        size_t k = SplitSpans(edit.spans, from);
        const size_t last = SplitSpans(edit.spans, to);
        for (; k < last; ++k) SetFieldFormatParts(edit.spans[k], values, which);
    };
    // Character parts apply to just the range; paragraph parts are widened below to whole
    // paragraphs.
    apply(begin, end, parts & ~FormatParagraph);
    if (parts & FormatParagraph) {
        // end is exclusive, so the last character touched is end - 1. In "ab\rcd" the range 0 to 3
        // ends with the break and formats only the first paragraph. An empty range formats the
        // paragraph it stands in.
        size_t from = begin, to = end > begin ? end - 1 : begin;  // the last character touched
        while (from > 0 && !FieldBreak(text[from - 1])) --from;
        while (to < text.size() && !FieldBreak(text[to])) ++to;
        // One more takes in the break that ends the paragraph, so the break has the same format as
        // its text: in "ab\rcd" a range within "ab" formats characters 0 to 2.
        apply(from, std::min(to + 1, text.size()), parts & FormatParagraph);
    }
    TidySpans(edit.spans);
}

FieldSpan CommonFieldFormat(const EditText& edit, const Movie& movie, size_t begin, size_t end, unsigned* parts)
{
    std::u16string text;
    const std::vector<FieldSpan> spans = FieldSpans(edit, movie, &text);
    end = std::min(end, text.size());
    begin = std::min(begin, end);
    // Starts from the format at the beginning of the range and clears the bit of each part in
    // which a later span differs. A value whose bit is cleared is only the first span's, so
    // callers have to look at *parts.
    FieldSpan common = SpanAt(spans, begin);
    *parts = FormatAll;
    size_t start = 0;
    for (const auto& f : spans) {
        // Tests whether the span shares at least one character with the range. An empty range
        // compares nothing new, so it reports the format at that position with all parts set.
        if (start < end && start + f.length > begin) {
            if (f.style.face != common.style.face) *parts &= ~FormatFace;
            if (f.style.size != common.style.size) *parts &= ~FormatSize;
            if (f.style.argb != common.style.argb) *parts &= ~FormatColor;
            if (f.style.bold != common.style.bold) *parts &= ~FormatBold;
            if (f.style.italic != common.style.italic) *parts &= ~FormatItalic;
            if (f.style.underline != common.style.underline) *parts &= ~FormatUnderline;
            if (f.align != common.align) *parts &= ~FormatAlign;
            if (f.leftMargin != common.leftMargin) *parts &= ~FormatLeftMargin;
            if (f.rightMargin != common.rightMargin) *parts &= ~FormatRightMargin;
            if (f.indent != common.indent) *parts &= ~FormatIndent;
            if (f.leading != common.leading) *parts &= ~FormatLeading;
        }
        start += f.length;
    }
    return common;
}

void EraseFieldText(EditText& edit, size_t at, size_t n)
{
    at = std::min(at, edit.text.size());
    // Limited by what is left after at, so at + n below stays within the text and cannot overflow.
    n = std::min(n, edit.text.size() - at);
    edit.text.erase(at, n);
    if (edit.spans.empty()) return;
    size_t start = 0;
    for (auto& span : edit.spans) {
        const size_t from = std::max(start, at), to = std::min(start + span.length, at + n);
        // start moves on by the length before the erasing, as at and n are positions in the old
        // text. Erasing 4 characters at 2 from spans of 4 and 4 takes 2 from each.
        start += span.length;
        if (from < to) span.length -= to - from;
    }
    TidySpans(edit.spans);
}

void InsertFieldText(EditText& edit, size_t at, const std::u16string& s, const FieldSpan* format)
{
    at = std::min(at, edit.text.size());
    edit.text.insert(at, s);
    // Without spans the field's own format covers the new text as well, and nothing has to be kept
    // in step.
    if (edit.spans.empty() || s.empty()) return;
    if (format) {
        const size_t k = SplitSpans(edit.spans, at);
        FieldSpan added = *format;
        added.length = s.size();
        edit.spans.insert(edit.spans.begin() + static_cast<long>(k), added);
    } else {
        size_t start = 0, k = 0;
        // Without a format the text joins the span before it: with lengths 3 and 2, text inserted
        // at 3 extends the first. At 0 there is none before, and it joins the first span.
        for (; k + 1 < edit.spans.size() && start + edit.spans[k].length < at; ++k) start += edit.spans[k].length;
        edit.spans[k].length += s.size();
    }
    TidySpans(edit.spans);
}

// Looks for an embedded font by exact name, bold and italic. Failing that it takes the field's own
// font if it has that name, then the one of that name with the lowest id, and at last the field's
// font whatever its name. With a field font given, the result is not null.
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

// Lays a field out in twips. It splits the text into paragraphs, measures each character as a
// piece, breaks the pieces into lines, and places the lines that are in view as glyphs, device
// text, underline rules and caret spots. Lines out of view are measured as well, because the
// text's height and the scroll limits depend on them.
FieldLayout LayoutField(const EditText& edit, const Movie& movie, double pixel, GlyphIndexes* indexes)
{
    FieldLayout out;
    const SwfRect& b = edit.bounds;
    const Font* fieldFont = edit.hasFont ? FontById(movie, edit.fontId) : nullptr;
    // Embedded glyphs need both the field's flag and a font with outlines; otherwise the whole
    // field is drawn in device fonts.
    const bool embedded = edit.useOutlines && HasOutlines(fieldFont);
    const FieldStyle base = FieldBaseFormat(edit, movie).style;
    const std::vector<FieldParagraphLine> paragraphs = FieldTextLines(edit, movie);

    FieldDeviceMetrics device;
    auto glyphOf = [&](const Font* f, char16_t ch) -> long {
        auto& index = (*indexes)[f];
        // Filled the first time a font is met and kept by the caller for later layouts.
        if (index.empty())
            for (size_t i = f->codes.size(); i-- > 0;) index[f->codes[i]] = i;  // the first glyph of a code
        auto at = index.find(static_cast<uint16_t>(ch));
        return at == index.end() ? -1 : static_cast<long>(at->second);
    };
    // Ascent and descent of a style, in twips.
    auto metrics = [&](const FieldStyle& s, const Font* f, double* ascent, double* descent) {
        if (f) {
            // Twips for each font unit: at size 240 and 1024 units to the em, an ascent of 800
            // gives 187.5. A font with an ascent of 0 is taken to have four fifths of the size
            // above the baseline and one fifth below.
            const double scale = s.size / f->emUnits;
            *ascent = f->ascent ? f->ascent * scale : s.size * 0.8;
            *descent = f->ascent ? f->descent * scale : s.size * 0.2;
        } else {
            *ascent = device.Ascent(s) * s.size / kMeasurePixels;
            *descent = device.Descent(s) * s.size / kMeasurePixels;
        }
    };

    double top = b.ymin + kFieldGutter;
    std::vector<double> heights;  // of every line
    // edit.scroll counts lines from 1, lineNo from 0; values below 1 show the text from its first
    // line.
    const int firstShown = std::max(1, edit.scroll) - 1;
    int lineNo = 0;
    bool anyShown = false;
    // Where each paragraph starts in the text ("\r\n" one break).
    std::vector<size_t> starts{0};
    for (size_t i = 0; i < edit.text.size() && starts.size() < paragraphs.size(); ++i) {
        if (!FieldBreak(edit.text[i])) continue;
        if (edit.text[i] == u'\r' && i + 1 < edit.text.size() && edit.text[i + 1] == u'\n') ++i;
        starts.push_back(i + 1);
    }
    size_t paragraphNo = 0;
    for (const auto& paragraph : paragraphs) {
        size_t at = paragraphNo < starts.size() ? starts[paragraphNo] : edit.text.size();
        ++paragraphNo;
        const size_t paragraphStart = at;
        // The first line starts at the indent.
        const double left = b.xmin + kFieldGutter + paragraph.leftMargin;
        const double width = b.xmax - b.xmin - 2 * kFieldGutter - paragraph.leftMargin - paragraph.rightMargin;
        std::vector<FieldPiece> pieces;
        for (const auto& run : paragraph.runs) {
            const Font* font =
                embedded ? EmbeddedFont(movie, run.style.face, run.style.bold, run.style.italic, fieldFont) : nullptr;
            for (char16_t ch : run.text) {
                // Counted before the glyph is looked up, so a character the font lacks still takes
                // its place and the later ones keep their positions in the text.
                ++at;
                if (font) {
                    const long i = glyphOf(font, ch);
                    if (i < 0) continue;  // not in the embedded font: not shown
                    // A font without advances gets half an em for each glyph.
                    const double em = size_t(i) < font->advances.size() ? font->advances[size_t(i)] : font->emUnits / 2;
                    pieces.push_back({ch, &run.style, font, size_t(i), std::round(em * run.style.size / font->emUnits), at - 1});
                } else {
                    const double advance = device.Advance(run.style, ch) * run.style.size / kMeasurePixels;
                    pieces.push_back({ch, &run.style, nullptr, 0, advance, at - 1});
                }
            }
        }
        // Lines of the paragraph: broken after the last space that keeps a line within
        // the width, when the field wraps.
        std::vector<std::pair<size_t, size_t>> lines;
        size_t from = 0;
        // Runs at least once, so that an empty paragraph still makes a line with a height.
        while (from < pieces.size() || lines.empty()) {
            size_t to = pieces.size();
            // The indent narrows only the first line; a negative one widens it.
            const double room = width - (lines.empty() ? paragraph.indent : 0);
            if (edit.wordWrap && room > 0) {
                double x = 0;
                size_t lastBreak = 0;
                for (size_t k = from; k < pieces.size(); ++k) {
                    if (pieces[k].ch == u' ') lastBreak = k + 1;
                    x += pieces[k].advance;
                    // With five characters of 100 each in "aa bb" and room for 350, the first b
                    // reaches 400 and the line is cut after the space, at 3. A space may hang over
                    // the edge without causing a break, and a word with no space before it on the
                    // line runs on past the edge.
                    if (x > room && pieces[k].ch != u' ' && lastBreak > from) {
                        to = lastBreak;
                        break;
                    }
                }
            }
            lines.push_back({from, to});
            from = to;
            while (from < pieces.size() && from > 0 && pieces[from].ch == u' ') ++from;
            // Spaces at the start of the next line were skipped; when nothing else was left, they
            // must not open another line.
            if (from >= pieces.size()) break;
        }
        for (const auto& [first, last] : lines) {
            // Lines above the scroll line or below the field are measured, not shown.
            const bool shown = lineNo++ >= firstShown && top < b.ymax;
            double ascent = 0, descent = 0, lineWidth = 0;
            // Spaces at the end of a line do not count in its width, so they push neither
            // right-aligned nor centred text to the left.
            size_t visibleEnd = last;
            while (visibleEnd > first && pieces[visibleEnd - 1].ch == u' ') --visibleEnd;
            for (size_t k = first; k < last; ++k) {
                double a, d;
                // The largest ascent and descent on the line decide, so that pieces of different
                // sizes share one baseline without meeting the lines around them.
                metrics(*pieces[k].style, pieces[k].font, &a, &d);
                ascent = std::max(ascent, a), descent = std::max(descent, d);
                if (k < visibleEnd) lineWidth += pieces[k].advance;
            }
            // A line without pieces takes its height from the last run of its paragraph, whose
            // characters may all be missing from the font, or else from the field's base style.
            if (first == last) {
                const FieldStyle& s = paragraph.runs.empty() ? base : paragraph.runs.back().style;
                metrics(s, embedded ? EmbeddedFont(movie, s.face, s.bold, s.italic, fieldFont) : nullptr, &ascent,
                        &descent);
            }
            const double baseline = top + ascent;
            const double indent = first == 0 ? paragraph.indent : 0;
            out.textWidth = std::max(out.textWidth, lineWidth + indent + paragraph.leftMargin + paragraph.rightMargin);
            if (heights.empty()) out.ascent = ascent, out.descent = descent;
            heights.push_back(ascent + descent + paragraph.leading);
            if (!shown) {
                if (lineNo > firstShown) top = baseline + descent + paragraph.leading;
                continue;
            }
            // The last line that fits whole, or the first one shown even when it does not fit.
            if (baseline + descent <= b.ymax - kFieldGutter || !anyShown) out.bottomScroll = lineNo;
            anyShown = true;
            const double lineLeft = left + indent, room = width - indent;
            double x = paragraph.align == 1   ? lineLeft + room - lineWidth
                       : paragraph.align == 2 ? lineLeft + std::round((room - lineWidth) / 2)
                                              : lineLeft;
            for (size_t k = first; k < last; ++k) {
                const FieldPiece& p = pieces[k];
                out.spots.push_back({p.at, x, p.advance, baseline - ascent, baseline + descent});
                if (p.font) {
                    out.glyphs.push_back({p.font, p.index, x, baseline, p.style->size, p.style->argb});
                } else if (k > first && !pieces[k - 1].font && pieces[k - 1].style == p.style) {
                    // Joins the device text of the character before when both come from one run. k
                    // > first has made sure that the last text belongs to this line.
                    out.texts.back().text.push_back(p.ch);
                } else {
                    double a, d;
                    metrics(*p.style, nullptr, &a, &d);
                    // Device text is placed by its top edge. Its own ascent is taken off, not the
                    // line's, so that smaller text stands on the common baseline.
                    out.texts.push_back({std::u16string(1, p.ch), *p.style, x, baseline - a});
                }
                if (p.style->underline && k < visibleEnd) {
                    // Lengthens the rule before when it ends exactly where this character starts.
                    // The comparison of doubles holds because x1 and x were made by the same
                    // addition. Spaces at the line's end are not underlined.
                    if (!out.rules.empty() && out.rules.back().x1 == x && out.rules.back().y0 == baseline + pixel &&
                        out.rules.back().argb == p.style->argb)
                        out.rules.back().x1 = x + p.advance;
                    else
                        out.rules.push_back({x, x + p.advance, baseline + pixel, baseline + 2 * pixel, p.style->argb});
                }
                x += p.advance;
            }
            // A last spot of no width, so that a position behind the line's last character can be
            // found. It stands for the next line's first character, or one past the paragraph's
            // last, or the paragraph's start when it is empty.
            const size_t end = last < pieces.size() ? pieces[last].at : first < last ? pieces[last - 1].at + 1 : paragraphStart;
            out.spots.push_back({end, x, 0, baseline - ascent, baseline + descent});
            top = baseline + descent + paragraph.leading;
        }
    }
    // The text's height leaves out the leading after its last line.
    out.lines = static_cast<int>(heights.size());
    for (double h : heights) out.textHeight += h;
    if (!paragraphs.empty() && !heights.empty()) out.textHeight -= paragraphs.back().leading;
    const double room = b.ymax - b.ymin - 2 * kFieldGutter;
    double below = 0;
    out.maxScroll = out.lines;
    // Adds up line heights from the last line upwards to find the first line from which the rest
    // still fits. Five lines of 300 in a room of 1000 stop at the fourth from the end, 1200, and
    // give 3. The half twip allows for rounding, and the last line counts even when it is taller
    // than the field.
    for (int k = out.lines; k-- > 0;) {
        below += heights[static_cast<size_t>(k)];
        if (below > room + 0.5 && k + 1 < out.lines) break;
        out.maxScroll = k + 1;
    }
    out.maxScroll = std::max(1, out.maxScroll);
    // Scrolled sideways: everything moves left, by no more than the text overflows.
    const double shift = std::min(edit.hscroll, MaxHScroll(edit, out)) * 20.0;
    if (shift > 0) {
        for (auto& g : out.glyphs) g.x -= shift;
        for (auto& t : out.texts) t.x -= shift;
        for (auto& r : out.rules) r.x0 -= shift, r.x1 -= shift;
        for (auto& spot : out.spots) spot.x -= shift;
    }
    return out;
}

namespace {

// What the layouts kept may weigh in all; one of more than a quarter of it is made for
// its use alone.
constexpr size_t kMostLayoutBytes = size_t(4) << 20;

bool SameFieldSpan(const FieldSpan& a, const FieldSpan& b) { return a.length == b.length && SameFieldFormat(a, b); }

// Whether a field is as it was: every property it has, whether its layout reads it or not.
bool SameField(const EditText& a, const EditText& b)
{
    // A property missing here would let an old layout be shown after the property has changed, so
    // one added to EditText belongs in this list. The style sheet is compared by identity, not by
    // its rules. The long strings come last, after the cheap tests.
    const SwfRect &p = a.bounds, &q = b.bounds;
    return p.xmin == q.xmin && p.xmax == q.xmax && p.ymin == q.ymin && p.ymax == q.ymax && a.hasFont == b.hasFont &&
           a.fontId == b.fontId && a.height == b.height && a.argb == b.argb && a.align == b.align &&
           a.leftMargin == b.leftMargin && a.rightMargin == b.rightMargin && a.wordWrap == b.wordWrap &&
           a.multiline == b.multiline && a.password == b.password && a.border == b.border &&
           a.useOutlines == b.useOutlines && a.background == b.background && a.condenseWhite == b.condenseWhite &&
           a.backgroundColor == b.backgroundColor && a.borderColor == b.borderColor && a.autoSize == b.autoSize &&
           a.scroll == b.scroll && a.hscroll == b.hscroll && a.mouseWheelEnabled == b.mouseWheelEnabled &&
           a.html == b.html && a.readOnly == b.readOnly && a.selectable == b.selectable && a.maxLength == b.maxLength &&
           a.bold == b.bold && a.italic == b.italic && a.underline == b.underline && a.indent == b.indent &&
           a.leading == b.leading && a.hasRestrict == b.hasRestrict && a.hasTypingFormat == b.hasTypingFormat &&
           SameFieldSpan(a.typingFormat, b.typingFormat) && a.styleSheet == b.styleSheet &&
           a.fontName == b.fontName && a.variable == b.variable && a.restrict == b.restrict &&
           std::equal(a.spans.begin(), a.spans.end(), b.spans.begin(), b.spans.end(), SameFieldSpan) &&
           a.text == b.text && a.htmlSource == b.htmlSource;
}

// About what a kept layout and the copy of its field take.
size_t FieldLayoutWeight(const EditText& e, const FieldLayout& l)
{
    // An estimate from sizes rather than capacities. The field's strings count as well as the
    // layout, since each entry holds a full copy of the field.
    size_t n = sizeof(EditText) + sizeof(FieldLayout) + 128;
    n += (e.text.size() + e.htmlSource.size() + e.fontName.size() + e.restrict.size() +
          e.typingFormat.style.face.size()) * sizeof(char16_t) + e.variable.size();
    for (const auto& span : e.spans) n += sizeof(span) + span.style.face.size() * sizeof(char16_t);
    n += l.glyphs.size() * sizeof(FieldLayout::Glyph) + l.rules.size() * sizeof(FieldLayout::Rule) +
         l.spots.size() * sizeof(FieldLayout::Spot);
    for (const auto& t : l.texts) n += sizeof(t) + (t.text.size() + t.style.face.size()) * sizeof(char16_t);
    return n;
}

}  // namespace

struct FieldLayouts::State {
    // Fields are found by address, which says nothing about their content; Of therefore also
    // compares the stored copy before it uses an entry.
    struct Key {
        const EditText* edit;
        const Movie* movie;
        uint64_t pixel;  // its bits
        bool operator==(const Key& o) const { return edit == o.edit && movie == o.movie && pixel == o.pixel; }
    };
    struct KeyHash {
        size_t operator()(const Key& k) const
        {
            size_t h = std::hash<const void*>()(k.edit);
            h = h * 31 + std::hash<const void*>()(k.movie);
            return h * 31 + std::hash<uint64_t>()(k.pixel);
        }
    };
    struct Entry {
        EditText field;     // as it was laid out
        size_t characters;  // the movie's then: a movie only gains characters
        FieldLayout layout;
        size_t bytes;
        bool used;  // since the last time room was made
    };
    std::unordered_map<Key, Entry, KeyHash> entries;
    size_t bytes = 0;
    // Holds the last layout too large to keep, so that the reference given out for it has
    // something to refer to.
    FieldLayout unkept;
    GlyphIndexes indexes;

    // Drops the layouts not used since the last time, then all when that is not enough.
    void MakeRoom(size_t more)
    {
        if (bytes + more <= kMostLayoutBytes) return;
        for (auto it = entries.begin(); it != entries.end();) {
            // An entry used since the last time stays, but loses its mark: it has to be asked for
            // again before the next time to stay once more.
            if (it->second.used) {
                it->second.used = false;
                ++it;
                continue;
            }
            bytes -= it->second.bytes;
            it = entries.erase(it);
        }
        if (bytes + more <= kMostLayoutBytes) return;
        // All that was kept was in use and the new layout still does not fit, so everything goes.
        entries.clear();
        bytes = 0;
    }
};

FieldLayouts::FieldLayouts() : d_(std::make_unique<State>()) {}
// Defined here, where State is complete, because the unique_ptr has to delete it.
FieldLayouts::~FieldLayouts() = default;

// Gives the kept layout when the field, the movie's character count and the pixel size are
// unchanged, and lays the field out otherwise. The reference is good only until the next call,
// which may drop the entry or replace the unkept layout.
const FieldLayout& FieldLayouts::Of(const EditText& edit, const Movie& movie, double pixel)
{
    State& d = *d_;
    State::Key key{&edit, &movie, 0};
    // The bits of the double make a key that can be hashed and compared exactly.
    std::memcpy(&key.pixel, &pixel, sizeof key.pixel);
    const auto found = d.entries.find(key);
    if (found != d.entries.end()) {
        State::Entry& kept = found->second;
        // The count is checked because a font defined since then could change which one
        // EmbeddedFont picks.
        if (kept.characters == movie.characters.size() && SameField(kept.field, edit)) {
            kept.used = true;
            return kept.layout;
        }
        // An outdated entry goes before the new layout is made, and its weight with it, so that
        // bytes stays the sum over the entries.
        d.bytes -= kept.bytes;
        d.entries.erase(found);
    }
    FieldLayout layout = LayoutField(edit, movie, pixel, &d.indexes);
    const size_t bytes = FieldLayoutWeight(edit, layout);
    if (bytes > kMostLayoutBytes / 4) {
        d.unkept = std::move(layout);
        return d.unkept;
    }
    // Done before the new entry is added, as making room might otherwise remove it at once.
    d.MakeRoom(bytes);
    d.bytes += bytes;
    return d.entries.emplace(key, State::Entry{edit, movie.characters.size(), std::move(layout), bytes, true})
        .first->second.layout;
}

size_t FieldIndexAt(const FieldLayout& layout, double x, double y)
{
    // The line nearest the point, then the first character whose middle lies past it, else
    // the line's end.
    double nearest = 1e300, lineTop = 0;
    for (const auto& spot : layout.spots) {
        const double off = y < spot.top ? spot.top - y : y > spot.bottom ? y - spot.bottom : 0;
        // Strictly less, so a point equally far from two lines goes to the one above. A point
        // above or below all lines goes to the nearest one.
        if (off < nearest) nearest = off, lineTop = spot.top;
    }
    size_t at = 0;
    for (const auto& spot : layout.spots) {
        if (spot.top != lineTop) continue;
        at = spot.at;
        // The left half of a character gives its own place, the right half the next one. With
        // characters 100 wide at 0 and 100, x = 60 lies past the first middle, 50, and gives the
        // second. Beyond the last character the closing spot of the line is the answer.
        if (spot.x + spot.advance / 2 > x) break;
    }
    return at;
}

// How many pixels the widest line overflows the space between the gutters. A field 2000 twips wide
// has 1920 of room, so text of 2120 can be moved by 10. Text that fits gives 0, as does a wrapping
// field, and the upper bound keeps the value within an int.
int MaxHScroll(const EditText& edit, const FieldLayout& layout)
{
    if (edit.wordWrap) return 0;
    const double over = layout.textWidth - (edit.bounds.xmax - edit.bounds.xmin - 2 * kFieldGutter);
    return static_cast<int>(std::max(0.0, std::min(std::round(over / 20), 1e8)));
}

std::vector<std::u16string> DeviceFontNames()
{
    std::vector<std::u16string> out;
    for (const QString& family : QFontDatabase::families()) {
        // Leaves out the families Qt reports as private to the system.
        if (QFontDatabase::isPrivateFamily(family)) continue;
        out.push_back(family.toStdU16String());
    }
    return out;
}

}  // namespace flash
