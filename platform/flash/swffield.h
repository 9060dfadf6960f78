// Text fields laid out as the movie's player lays them out: the field's text (an HTML
// field's tags read for bold, italic, underline, font face, size and colour, paragraph
// alignment and line breaks) in lines inside the field's gutter, wrapped at spaces when
// the field wraps, each character in the embedded font of its face and style or in a
// device face.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/flash/swf.h"

namespace Gdiplus {
class FontFamily;
}

namespace flash {

struct FieldRun {
    FieldStyle style;
    std::u16string text;
};

struct FieldParagraphLine {
    uint8_t align = 0;  // 0 left, 1 right, 2 centre, 3 justified
    uint16_t leftMargin = 0, rightMargin = 0;
    int16_t indent = 0, leading = 0;
    std::vector<FieldRun> runs;
};

// The field's own format: its font (or the face scripts gave it), size, colour, style and
// paragraph format.
FieldSpan FieldBaseFormat(const EditText& edit, const Movie& movie);

// A style sheet as a field applies it to its HTML: rules by tag name ("p") and by class
// (".note"), lower case. A rule sets the format parts it has (FieldFormatPart), and may make
// its element a paragraph of its own or hide it.
struct FieldStyleRule {
    FieldSpan format;
    unsigned parts = 0;
    int display = -1;  // -1 unset, 0 in the line, 1 a paragraph of its own, 2 hidden
};
struct FieldStyleSheet {
    std::map<std::u16string, FieldStyleRule> rules;
};

// HTML read into its plain text (paragraphs and breaks as "\r") and the runs of that text,
// over the format base. Tags other than b, i, u, font, p, br and textformat are passed over,
// but for those a style sheet gives a rule.
std::vector<FieldSpan> ReadFieldHtml(const std::u16string& html, const FieldSpan& base, std::u16string* text,
                                     const FieldStyleSheet* sheet = nullptr);

// The runs of a field's text, at least one: its spans, else those of its HTML, else its own
// format over all of it. *text: the text they cover.
std::vector<FieldSpan> FieldSpans(const EditText& edit, const Movie& movie, std::u16string* text);

// Gives the field spans of its own (from its HTML or its format) when it has none.
void EnsureFieldSpans(EditText& edit, const Movie& movie);

// The text of a field as paragraphs of styled runs. Lines past the first are dropped unless
// the field is multiline.
std::vector<FieldParagraphLine> FieldTextLines(const EditText& edit, const Movie& movie);

// The HTML the movie's player writes for a text and its runs: each paragraph a P (in a
// TEXTFORMAT when it has margins, an indent or leading), FONT around runs of one face,
// size and colour, B, I and U around styled runs.
std::u16string WriteFieldHtml(const std::u16string& text, const std::vector<FieldSpan>& spans);

// Sets the parts of values on f.
void SetFieldFormatParts(FieldSpan& f, const FieldSpan& values, unsigned parts);

// Sets the parts of values on the characters [begin, end) (clamped); paragraph parts on
// the whole paragraphs the range touches.
void FormatFieldRange(EditText& edit, const Movie& movie, size_t begin, size_t end, const FieldSpan& values,
                      unsigned parts);

// The format of the characters [begin, end) (clamped; an empty range: the character at
// begin); the parts they share in *parts.
FieldSpan CommonFieldFormat(const EditText& edit, const Movie& movie, size_t begin, size_t end, unsigned* parts);

// Text edits that keep the spans in step: n units erased at at; s inserted at at in the
// format given, else in the format of the character before it.
void EraseFieldText(EditText& edit, size_t at, size_t n);
void InsertFieldText(EditText& edit, size_t at, const std::u16string& s, const FieldSpan* format);

// What a field shows, in the field's own space (twips).
struct FieldLayout {
    struct Glyph {  // a glyph of an embedded font, its origin on the baseline
        const Font* font;
        size_t index;
        double x, y, size;
        uint32_t argb;
    };
    struct DeviceText {  // characters of a device face, the top of their face's line at y
        std::u16string text;
        FieldStyle style;
        double x, y;
    };
    struct Rule {  // an underline: a band from y0 to y1
        double x0, x1, y0, y1;
        uint32_t argb;
    };
    std::vector<Glyph> glyphs;
    std::vector<DeviceText> texts;
    std::vector<Rule> rules;
    struct Spot {  // a character shown, or the end of a line shown (no advance)
        size_t at;  // its place in the text
        double x, advance, top, bottom;
    };
    std::vector<Spot> spots;
    // All the text, shown or not: its widest line and its height (twips), its lines, and
    // the highest first line that still shows the last one whole.
    double textWidth = 0, textHeight = 0;
    double ascent = 0, descent = 0;  // of the first line
    int lines = 0, maxScroll = 1;
    int bottomScroll = 1;  // the last line shown, from 1
};

// The glyph of each character code of a font, kept by whoever draws.
using GlyphIndexes = std::unordered_map<const Font*, std::unordered_map<uint16_t, size_t>>;

// pixel: the length of one view pixel in the field's space, the underline's thickness. The
// lines from the field's scroll line on are shown.
FieldLayout LayoutField(const EditText& edit, const Movie& movie, double pixel, GlyphIndexes* indexes);

// Layouts of fields kept from one draw to the next: a field is laid out again only when it
// (any of its properties: text, formats, box, scroll), the movie's characters or the pixel
// changed since. Found by the field's and the movie's places and checked against a copy of
// the field as it was, so a field that changed, or another one now at its place, is laid
// out afresh. The movies must outlive it (the layouts point to their fonts' glyphs), as a
// player's outlive its renderer; one thread at a time.
class FieldLayouts {
public:
    FieldLayouts();
    ~FieldLayouts();
    FieldLayouts(const FieldLayouts&) = delete;
    FieldLayouts& operator=(const FieldLayouts&) = delete;
    // What LayoutField makes of the field now; valid until the next call.
    const FieldLayout& Of(const EditText& edit, const Movie& movie, double pixel);

private:
    struct State;
    std::unique_ptr<State> d_;
};

// The place in the text a point of the field's space (twips) stands for: before the
// character nearest it on the line shown nearest it.
size_t FieldIndexAt(const FieldLayout& layout, double x, double y);

// The most pixels a field's text moves left (hscroll): what its widest line overflows the
// box by, none when it wraps.
int MaxHScroll(const EditText& edit, const FieldLayout& layout);

// The names of the device font families the system has, as it names them.
std::vector<std::u16string> DeviceFontNames();

// A device face's family: the three generic names, else the face through the face map,
// else sans serif.
std::unique_ptr<Gdiplus::FontFamily> DeviceFamily(const std::u16string& face);

// The embedded font of a face in a style: the font of that name whose bold and italic
// flags match, else one of that name, else the field's own font (null when none).
const Font* EmbeddedFont(const Movie& movie, const std::u16string& face, bool bold, bool italic,
                         const Font* fieldFont);

}  // namespace flash
