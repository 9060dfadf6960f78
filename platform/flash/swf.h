// A SWF movie as read from its file: header, character dictionary and the control tags of
// each frame, for the main timeline and every sprite. The reader checks every length,
// count and id against the file and against fixed limits; what it cannot play (Speex sound,
// video, fonts it does not know) is skipped and counted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class PLPictureBudget;

namespace flash {

// Limits on what one file may ask for; beyond them the file is refused.
constexpr size_t kMaxMovieBytes = 64u << 20;     // uncompressed file length
constexpr size_t kMaxEdgesPerShape = 1u << 16;
constexpr size_t kMaxEdgesPerMovie = 1u << 22;
constexpr size_t kMaxStylesPerShape = 1u << 18;   // fill or line styles, new ones included
constexpr size_t kMaxStylesPerMovie = 1u << 21;   // of all shapes
constexpr size_t kMaxTagsPerTimeline = 1u << 18;
constexpr size_t kMaxBitmapPixels = 4096u * 4096u;
constexpr size_t kMaxBitmapPixelsPerMovie = 1u << 26;  // of all bitmaps, kept decoded
constexpr uint16_t kMaxFramesPerTimeline = 16000;
constexpr size_t kMaxGlyphsPerText = 1u << 16;
constexpr size_t kMaxGlyphShapesPerMovie = 1u << 17;  // outlines of all fonts
constexpr size_t kMaxTextGlyphsPerMovie = 1u << 20;   // glyphs placed by all static texts
constexpr size_t kMaxVideoFramesPerMovie = 1u << 18;  // frames of all video streams

// Twips (1/20 pixel) unless named otherwise.
struct SwfRect {
    int32_t xmin = 0, xmax = 0, ymin = 0, ymax = 0;
};

// x' = a x + c y + tx, y' = b x + d y + ty.
struct SwfMatrix {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    SwfMatrix operator*(const SwfMatrix& inner) const;  // this after inner
};

// Colour transform: channel' = channel * mult + add, clamped to 0..255.
struct SwfCxForm {
    double rm = 1, gm = 1, bm = 1, am = 1;
    int ra = 0, ga = 0, ba = 0, aa = 0;
    uint32_t Apply(uint32_t argb) const;
    SwfCxForm operator*(const SwfCxForm& inner) const;  // this after inner
};

struct GradientStop {
    uint8_t ratio = 0;
    uint32_t argb = 0;
};

struct Bitmap;

struct FillStyle {
    enum Kind : uint8_t { Solid = 0x00, Linear = 0x10, Radial = 0x12, Focal = 0x13,
                          RepeatingBitmap = 0x40, ClippedBitmap = 0x41,
                          RepeatingBitmapHard = 0x42, ClippedBitmapHard = 0x43 };
    uint8_t kind = Solid;
    uint32_t argb = 0xFF000000;
    SwfMatrix matrix;                 // gradient square or bitmap to shape space
    std::vector<GradientStop> stops;  // 1..15
    uint8_t spread = 0;               // 0 pad, 1 reflect, 2 repeat
    bool linearRgb = false;           // stops blended in linear RGB, else as stored
    double focal = 0;                 // -1..1 along the x axis of the gradient circle
    uint16_t bitmapId = 0;
    std::shared_ptr<const Bitmap> bitmap;  // a script's bitmap, drawn instead of bitmapId's
};

struct LineStyle {
    uint16_t width = 20;
    bool noHScale = false, noVScale = false;  // the width ignores scaling in that direction
    uint32_t argb = 0xFF000000;
    uint8_t startCap = 0;  // 0 round, 1 none, 2 square
    uint8_t endCap = 0;
    uint8_t join = 0;      // 0 round, 1 bevel, 2 miter
    double miterLimit = 3;
    bool hasFill = false;
    FillStyle fill;
};

// One edge with the styles in force: indices into the shape's style arrays, -1 for none.
struct ShapeEdge {
    int32_t x0, y0, cx, cy, x1, y1;
    bool curve;
    int32_t fill0, fill1, line;
};

struct Shape {
    SwfRect bounds;
    std::vector<FillStyle> fills;
    std::vector<LineStyle> lines;
    std::vector<ShapeEdge> edges;
};

// A shape that changes from start to end as its placement's ratio goes from 0 to 65535:
// the same styles and edges at both ends, with their values at each.
struct MorphShape {
    Shape start, end;
    Shape At(double t) const;  // t from 0 (start) to 1 (end)
};

// A bitmap decoded to 0xAARRGGBB, straight alpha, rows top first.
struct Bitmap {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    bool live = false;  // a script's, changing between drawings: never kept converted
};

// The bytes of an action block, run by the script machine; shared with the functions it
// defines.
using ActionCode = std::shared_ptr<const std::vector<uint8_t>>;

struct Filter;

struct ButtonRecord {
    uint8_t states = 0;  // 1 up, 2 over, 4 down, 8 hit test
    uint16_t characterId = 0;
    uint16_t depth = 0;
    SwfMatrix matrix;
    SwfCxForm cxform;
    std::shared_ptr<const std::vector<Filter>> filters;
    uint8_t blend = 0;
};

struct ButtonCondAction {
    uint16_t conditions = 0;  // ButtonCondition bits
    uint8_t key = 0;          // a key press that runs the actions, 0 for none
    ActionCode code;
};

// Button conditions by their bits in ButtonCondAction::conditions.
enum ButtonCondition : uint16_t {
    CondIdleToOverUp = 0x0001, CondOverUpToIdle = 0x0002, CondOverUpToOverDown = 0x0004,
    CondOverDownToOverUp = 0x0008, CondOverDownToOutDown = 0x0010, CondOutDownToOverDown = 0x0020,
    CondOutDownToIdle = 0x0040, CondIdleToOverDown = 0x0080, CondOverDownToIdle = 0x0100,
};

// Sound tags (swfsound.h).
struct EventSound;
struct SoundStart;
struct ButtonSounds;
struct StreamSound;

struct Button {
    std::vector<ButtonRecord> records;
    std::vector<ButtonCondAction> actions;
    std::shared_ptr<const ButtonSounds> sounds;
};

// A font: glyph outlines (one fill each, in an em square of emUnits), the character code
// of each glyph and, when the file gives them, its metrics in the same units.
struct Font {
    std::vector<Shape> glyphs;
    std::vector<uint16_t> codes;     // UTF-16 code units, one per glyph (or none)
    std::vector<int16_t> advances;   // one per glyph when the font has a layout
    int ascent = 0, descent = 0;
    double emUnits = 1024;           // 20480 for the third kind of font definition
    std::u16string name;
    bool bold = false, italic = false;
};

// Static text: runs of glyphs of a font at a height (twips), in the text's own space.
struct TextGlyph {
    uint32_t index = 0;
    int32_t advance = 0;
};

struct TextRun {
    uint16_t fontId = 0;
    uint32_t argb = 0xFF000000;
    int32_t x = 0, y = 0;
    uint16_t height = 0;
    std::vector<TextGlyph> glyphs;
};

struct Text {
    SwfRect bounds;
    SwfMatrix matrix;
    std::vector<TextRun> runs;
};

// The character format of a piece of a field's text.
struct FieldStyle {
    std::u16string face;  // empty: the field's font
    double size = 240;    // twips
    uint32_t argb = 0xFF000000;
    bool bold = false, italic = false, underline = false;
};

// A run of a field's text in one format: its characters, their style and the format of
// the paragraph they are in (the format of a paragraph's first character holds).
struct FieldSpan {
    size_t length = 0;  // UTF-16 units
    FieldStyle style;
    uint8_t align = 0;  // 0 left, 1 right, 2 centre, 3 justified
    uint16_t leftMargin = 0, rightMargin = 0;  // twips
    int16_t indent = 0, leading = 0;
};

// The parts of a format, for formatting a range with some of them and for what a range
// has in common.
enum FieldFormatPart : unsigned {
    FormatFace = 1, FormatSize = 2, FormatColor = 4, FormatBold = 8, FormatItalic = 16, FormatUnderline = 32,
    FormatAlign = 64, FormatLeftMargin = 128, FormatRightMargin = 256, FormatIndent = 512, FormatLeading = 1024,
    FormatAll = 2047, FormatParagraph = FormatAlign | FormatLeftMargin | FormatRightMargin | FormatIndent | FormatLeading
};

// A text field, drawn with its initial text.
struct FieldStyleSheet;

struct EditText {
    SwfRect bounds;
    bool hasFont = false;
    uint16_t fontId = 0;
    uint16_t height = 240;
    uint32_t argb = 0xFF000000;
    uint8_t align = 0;  // 0 left, 1 right, 2 centre, 3 justified
    uint16_t leftMargin = 0, rightMargin = 0;
    bool wordWrap = false, multiline = false, password = false, border = false, useOutlines = false;
    bool background = false;  // filled with backgroundColor (the file's border flag gives both)
    bool condenseWhite = false;  // HTML given later: runs of white space (line breaks too) are one space
    uint32_t backgroundColor = 0xFFFFFFFF, borderColor = 0xFF000000;
    uint8_t autoSize = 0;     // 0 none, 1 left, 2 centre, 3 right: the box follows the text
    int scroll = 1;           // the line shown at the top, from 1
    int hscroll = 0;          // pixels the text is moved left, within what its widest line overflows
    bool mouseWheelEnabled = true;  // the wheel over a multiline field scrolls it
    std::u16string text;  // tags of an HTML field already taken out
    std::u16string htmlSource;  // an HTML field's text with its tags, as given
    std::string variable;  // the script variable the field shows, or empty
    bool html = false, readOnly = false, selectable = true;
    uint16_t maxLength = 0;
    // What scripts set through TextFormat and the input properties (indent and leading
    // from the file too).
    std::u16string fontName;  // empty: the font character's
    bool bold = false, italic = false, underline = false;
    int16_t indent = 0, leading = 0;
    bool hasRestrict = false;
    std::u16string restrict;  // the characters typing may enter ("A-Z", "^0-9")
    // The text's runs, their lengths adding up to the text's; empty while the field's own
    // format (or its HTML, for an HTML field) holds for all of it.
    std::vector<FieldSpan> spans;
    // The format text typed next takes (setNewTextFormat); unset: the format at the caret.
    bool hasTypingFormat = false;
    FieldSpan typingFormat;
    std::shared_ptr<const FieldStyleSheet> styleSheet;  // what a script's style sheet gives its HTML
};

// A video stream: its frames as coded in the file, by frame number. A placement shows the
// frame its ratio names, drawn over width x height pixels.
struct VideoStream {
    enum Codec : uint8_t { H263 = 2, ScreenVideo = 3, Vp6 = 4, Vp6Alpha = 5, ScreenVideo2 = 6 };
    uint16_t declaredFrames = 0;
    uint16_t width = 0, height = 0;
    uint8_t deblocking = 0;
    bool smoothing = false;
    uint8_t codec = 0;
    std::map<uint16_t, std::vector<uint8_t>> frames;
};

// A filter of a placed object, drawn on its pixels; sizes in pixels of the stage.
struct Filter {
    enum Kind : uint8_t { DropShadow = 0, Blur = 1, Glow = 2, Bevel = 3, GradientGlow = 4, Convolution = 5,
                          ColorMatrix = 6, GradientBevel = 7 };
    uint8_t kind = Blur;
    double blurX = 0, blurY = 0;  // box width, repeated passes times
    int passes = 1;
    double angle = 0, distance = 0;  // radians, pixels
    double strength = 1;
    bool inner = false, knockout = false, hideObject = false, onTop = false;
    uint32_t colour = 0xFF000000;     // shadow or glow; the bevel's shadow
    uint32_t highlight = 0xFFFFFFFF;  // the bevel's highlight
    std::vector<GradientStop> gradient;
    // Convolution: matrixX x matrixY values by rows; colour matrix: 20 values by rows.
    int matrixX = 0, matrixY = 0;
    std::vector<float> matrix;
    double divisor = 1, bias = 0;
    bool clamp = true, preserveAlpha = true;
};

// Blend modes of a placed object; 0 and 1 are both normal.
enum BlendMode : uint8_t {
    BlendNormal = 1, BlendLayer, BlendMultiply, BlendScreen, BlendLighten, BlendDarken, BlendDifference, BlendAdd,
    BlendSubtract, BlendInvert, BlendAlpha, BlendErase, BlendOverlay, BlendHardlight,
};

struct Timeline;
struct Movie;

// What a character id stands for.
struct Character {
    enum Kind { ShapeKind, BitmapKind, SpriteKind, ButtonKind, FontKind, TextKind, EditTextKind, MorphKind, VideoKind,
                SoundKind };
    Kind kind = ShapeKind;
    std::shared_ptr<Shape> shape;
    std::shared_ptr<Bitmap> bitmap;
    std::shared_ptr<Timeline> sprite;
    std::shared_ptr<Button> button;
    std::shared_ptr<Font> font;
    std::shared_ptr<Text> text;
    std::shared_ptr<EditText> edit;
    std::shared_ptr<MorphShape> morph;
    std::shared_ptr<VideoStream> video;
    std::shared_ptr<const EventSound> sound;
    // A character a movie took from a shared library: the library, whose ids its parts
    // name; null for the movie's own.
    const Movie* home = nullptr;
};

// Clip events by their bits in ClipAction::events.
enum ClipEvent : uint32_t {
    EventLoad = 0x1, EventEnterFrame = 0x2, EventUnload = 0x4, EventMouseMove = 0x8, EventMouseDown = 0x10,
    EventMouseUp = 0x20, EventKeyDown = 0x40, EventKeyUp = 0x80, EventData = 0x100, EventInitialize = 0x200,
    EventPress = 0x400, EventRelease = 0x800, EventReleaseOutside = 0x1000, EventRollOver = 0x2000,
    EventRollOut = 0x4000, EventDragOver = 0x8000, EventDragOut = 0x10000, EventKeyPress = 0x20000,
    EventConstruct = 0x40000,
};

struct ClipAction {
    uint32_t events = 0;
    uint8_t key = 0;  // EventKeyPress: the key
    ActionCode code;
};

// A control tag of a frame, in file order.
struct ControlTag {
    enum Kind { Place, Remove, Actions, InitActions, Background, Redefine, StartSound } kind = Place;
    // Place: what is set.
    bool move = false, hasCharacter = false, hasMatrix = false, hasCxForm = false, hasRatio = false,
         hasName = false, hasClipDepth = false, hasFilters = false, hasBlend = false, hasCache = false;
    uint16_t depth = 0;
    uint16_t characterId = 0;
    SwfMatrix matrix;
    SwfCxForm cxform;
    uint16_t ratio = 0;
    std::string name;
    uint16_t clipDepth = 0;
    std::vector<ClipAction> clipActions;
    std::shared_ptr<const std::vector<Filter>> filters;
    uint8_t blend = 0;
    bool cacheAsBitmap = false;
    // Actions, and InitActions of the sprite characterId.
    ActionCode code;
    // Background.
    uint32_t argb = 0;
    // Redefine: characterId stands for Movie::redefinitions[redefinition] from here on.
    size_t redefinition = 0;
    std::shared_ptr<const SoundStart> sound;
};

struct Frame {
    std::vector<ControlTag> tags;
    std::string label;
};

struct Timeline {
    std::vector<Frame> frames;  // at least one
    std::shared_ptr<StreamSound> stream;
    int FrameOfLabel(const std::string& label) const;  // -1 when none, labels compare without case
};

// Characters a movie takes from a shared library: the library's address as the movie
// writes it and, by the id each takes here, the name the library exports it under. The
// main timeline waits at the frame the import stands in until the library has come.
struct Import {
    std::string url;
    std::vector<std::pair<uint16_t, std::string>> names;
    int frame = 0;
};
constexpr size_t kMaxImportedNames = 1u << 16;  // of all a movie's imports

struct Movie {
    uint8_t version = 0;
    char compression = 'F';  // 'F' none, 'C' zlib, 'Z' LZMA
    SwfRect frameSize;
    double frameRate = 12;   // frames per second
    uint16_t declaredFrames = 0;
    uint32_t length = 0;     // of the file uncompressed, as its header gives it
    // Where it was read from (UTF-8): an http or https address or a file's path, as its
    // reader tells; "" when not told.
    std::string address;
    Timeline main;
    std::map<uint16_t, Character> characters;  // as first defined
    // Definitions of ids freed before, in force from their frame of the main timeline on.
    std::vector<Character> redefinitions;
    // Characters exported for scripts, by linkage name.
    std::map<std::string, uint16_t> exports;
    std::vector<Import> imports;
    // Tags the player does not play, by kind of tag ("sound", "later script models", ...).
    std::map<std::string, int> skipped;
    // The work's memory budget it was read under, which its player's sounds and the
    // movies it loads take their shares from too, and the shares it keeps while it lives.
    std::shared_ptr<PLPictureBudget> budget;
    std::vector<std::shared_ptr<void>> held;
};

// A SWF file read a slice at a time, so that reading a large one spreads over frames: its
// header is checked and its share of the budget for its length taken as it starts, then its
// body is unpacked a slice at a time, each slice's work counted in units (a unit for each
// byte made, and more for each byte an LZMA stream is unpacked from), and parsed whole once
// it is there (a unit a byte). The file's bytes must outlast the reading.
class MovieReading {
public:
    // Units an LZMA stream's byte costs to unpack: a stream of bytes it cannot pack takes
    // about as long as that many steps of a script (8 MB of it, 1.1 s here).
    static constexpr long long kUnitsPerPackedByte = 40;

    MovieReading(const uint8_t* data, size_t size, const std::shared_ptr<PLPictureBudget>& budget = nullptr);
    ~MovieReading();
    MovieReading(const MovieReading&) = delete;
    MovieReading& operator=(const MovieReading&) = delete;

    // Goes on for about units of work (one slice at least; none: only as far as the body's
    // first bytes, which give its frame rate) and answers what it spent.
    long long Advance(long long units);
    bool Done() const;
    // Once done: the movie, or null with why in *error.
    std::shared_ptr<Movie> Take(std::string* error);
    // The frame rate the body gives, once its first bytes are there; 0 before.
    double FrameRate() const;

private:
    struct State;
    std::unique_ptr<State> s_;
};

// Reads a whole SWF file. On failure returns null and says why in *error. With a budget,
// the movie takes its share for its uncompressed length and each bitmap for its pixels
// before decoding it; a movie whose length does not fit is refused, bitmaps that do not
// fit are skipped.
std::shared_ptr<Movie> ReadMovie(const uint8_t* data, size_t size, std::string* error,
                                 const std::shared_ptr<PLPictureBudget>& budget = nullptr);

// A JPEG, PNG or GIF picture loaded where a movie may be: a movie of one frame of the given
// version and rate showing it at its top left corner, a pixel for a pixel. With a budget its
// pixels take their share, measured from the picture's header before it is decoded. Null
// when the bytes are no such picture, are damaged or have no room.
std::shared_ptr<Movie> ReadPictureMovie(const uint8_t* data, size_t size, uint8_t version, double frameRate,
                                        const std::shared_ptr<PLPictureBudget>& budget = nullptr);

}  // namespace flash
