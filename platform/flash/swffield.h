// Text fields laid out as the movie's player lays them out: the field's text (an HTML
// field's tags read for bold, italic, underline, font face, size and colour, paragraph
// alignment and line breaks) in lines inside the field's gutter, wrapped at spaces when
// the field wraps, each character in the embedded font of its face and style or in a
// device face.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/flash/swf.h"

namespace Gdiplus {
class FontFamily;
}

namespace flash {

struct FieldStyle {
    std::u16string face;  // empty: the field's font
    double size = 240;    // twips
    uint32_t argb = 0xFF000000;
    bool bold = false, italic = false, underline = false;
};

struct FieldRun {
    FieldStyle style;
    std::u16string text;
};

struct FieldParagraphLine {
    uint8_t align = 0;  // 0 left, 1 right, 2 centre, 3 justified
    std::vector<FieldRun> runs;
};

// The text of a field as lines of styled runs, from its HTML when it is an HTML field.
// Tags other than b, i, u, font, p and br are passed over; line ends in the text break
// lines too. Lines past the first are dropped unless the field is multiline.
std::vector<FieldParagraphLine> FieldTextLines(const EditText& edit, const FieldStyle& base);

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
};

// The glyph of each character code of a font, kept by whoever draws.
using GlyphIndexes = std::unordered_map<const Font*, std::unordered_map<uint16_t, size_t>>;

// pixel: the length of one view pixel in the field's space, the underline's thickness.
FieldLayout LayoutField(const EditText& edit, const Movie& movie, double pixel, GlyphIndexes* indexes);

// A device face's family: the three generic names, else the face through the face map,
// else sans serif.
std::unique_ptr<Gdiplus::FontFamily> DeviceFamily(const std::u16string& face);

// The embedded font of a face in a style: the font of that name whose bold and italic
// flags match, else one of that name, else the field's own font (null when none).
const Font* EmbeddedFont(const Movie& movie, const std::u16string& face, bool bold, bool italic,
                         const Font* fieldFont);

}  // namespace flash
