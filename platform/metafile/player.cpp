/*
 * Draws a metafile's records with a QPainter. Play builds a Player for one destination and passes
 * it to the WMF or EMF routine, and PlayRecords hands the records one by one to a handler. The
 * Player keeps the drawing state records change: selected objects, mapping, position, clip and
 * saved states. Coordinates go from logical units to the picture's frame, then to the destination
 * and the device. While a path is being recorded, shapes are collected in picture coordinates
 * instead of being drawn, and FillPath or SelectClipPath uses them up later. The constructor's two
 * painter saves must stay balanced, because ApplyClip and the destructor undo them.
 */
#include "platform/metafile/player.h"

#include <cmath>
#include <cstring>
#include <strings.h>

#include <QFontMetricsF>

#include "platform/gdi/dcobj.h"
#include "platform/gdi/textline.h"
#include "platform/picture/plexcept.h"
#include "platform/richedit/codepages.h"
#include "platform/text/codepage.h"

namespace metafile {
namespace detail {

namespace {

// Pen styles, brush styles, hatches.
enum : uint32_t {
    // The low four bits hold the line style, and caps and joins are separate bits above them;
    // QtPen masks the first and tests the others one by one.
    PS_DASH = 1, PS_DOT = 2, PS_DASHDOT = 3, PS_DASHDOTDOT = 4, PS_NULL = 5, PS_STYLE_MASK = 0x0F,
    PS_ENDCAP_SQUARE = 0x100, PS_ENDCAP_FLAT = 0x200, PS_JOIN_BEVEL = 0x1000, PS_JOIN_MITER = 0x2000,
};
enum : uint32_t { BS_SOLID = 0, BS_NULL = 1, BS_HATCHED = 2, BS_PATTERN = 3, BS_DIBPATTERN = 5, BS_DIBPATTERNPT = 6 };
enum : uint32_t { ETO_OPAQUE = 2, ETO_CLIPPED = 4 };
enum { RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5 };
enum { MM_TEXT = 1, MM_LOMETRIC, MM_HIMETRIC, MM_LOENGLISH, MM_HIENGLISH, MM_TWIPS, MM_ISOTROPIC, MM_ANISOTROPIC };
const int kOpaque = 2;
const BYTE kOemCharset = 255;
// Not a code page: the bytes of a symbol font other than Symbol.
const int kDingbats = -1;
const int kWinding = 2;
// Raster operations with a meaning here.
const uint32_t kSrcCopy = 0x00CC0020, kSrcAnd = 0x008800C6, kSrcPaint = 0x00EE0086, kSrcInvert = 0x00660046,
               kNotSrcCopy = 0x00330008, kPatCopy = 0x00F00021, kPatInvert = 0x005A0049, kDstInvert = 0x00550009,
               kBlackness = 0x00000042, kWhiteness = 0x00FF0062;
// A clip that excludes from "everything" starts from this much around the frame.
const double kWholePlane = 1e7;
// Device sizes handed to Qt's font engine and rasteriser: letters at most this tall (the
// largest font made), pens at most this wide, text placed no farther out than kFarPixels.
const double kMaxTextPixels = 2048;
const double kMaxPenPixels = 1 << 16;
const double kFarPixels = 1 << 22;
// Text whose transform shrinks one axis below this (the other being 1) is drawn as outlines.
const double kFlattest = 1.0 / 16;
const LONG kDefaultCellHeight = 16;

// Millimetres per logical unit of the metric mapping modes.
double MmPerUnit(int mode)
{
    // The result 0 tells LogicalToPicture that the mode is not a metric one.
    switch (mode) {
    case MM_LOMETRIC: return 0.1;
    case MM_HIMETRIC: return 0.01;
    case MM_LOENGLISH: return 0.254;
    case MM_HIENGLISH: return 0.0254;
    case MM_TWIPS: return 25.4 / 1440;
    default: return 0;
    }
}

// The square root of the area factor, one number for a mapping that may stretch its axes
// differently: 4 by 1 gives 2. Mirroring does not change it.
double Scale(const QTransform& t) { return std::sqrt(std::fabs(t.determinant())); }

// A font height or width in logical units as device pixels at k pixels a unit: its sign
// kept, at least one pixel unless it was 0, at most the largest letter.
LONG DeviceFontSize(LONG logical, double k)
{
    // The sign has to survive because LOGFONT gives it a meaning: a negative height is that of the
    // characters, a positive one that of the cell. At k = 1.5, -12 becomes -18.
    if (logical == 0) return 0;
    const double d = std::fmin(std::fabs(static_cast<double>(logical)) * k, kMaxTextPixels);
    const LONG n = d < 1 ? 1 : static_cast<LONG>(std::lround(d));
    return logical < 0 ? -n : n;
}

// The angle of p seen from the centre of r, in Qt's degrees (counter-clockwise on screen).
double AngleOn(const QRectF& r, const QPointF& p)
{
    // Weighting each offset by the box's other side turns the ellipse into a circle. In a box 200
    // wide and 100 high, a point 100 right of and 50 above the centre is at 45 degrees, which is
    // how Qt measures arcs.
    const QPointF c = r.center();
    return std::atan2(-(p.y() - c.y()) * r.width(), (p.x() - c.x()) * r.height()) * 180 / M_PI;
}

GdiObject StockObject(uint32_t n)
{
    // Numbers that match no case return the object as constructed, without a pen, brush or font
    // set.
    GdiObject o;
    static const int greys[] = {255, 192, 128, 64, 0};
    if (n <= 4) {
        o.type = GdiObject::Brush;
        o.brush.color = QColor(greys[n], greys[n], greys[n]);
    } else if (n == 5) {
        o.type = GdiObject::Brush;
        o.brush.style = BS_NULL;
    } else if (n >= 6 && n <= 8) {
        o.type = GdiObject::Pen;
        o.pen.color = n == 6 ? Qt::white : Qt::black;
        if (n == 8) o.pen.style = PS_NULL;
    } else if (n >= 10 && n <= 17 && n != 15) {
        o.type = GdiObject::Font;
        o.font.lfHeight = 16;
        o.font.lfWeight = n == 13 ? 700 : 400;
        std::strcpy(o.font.lfFaceName, n == 10 || n == 11 || n == 16 ? "Courier New" : "Arial");
    }
    return o;
}

// Symbol fonts other than Symbol itself: their common bullets and marks.
char16_t DingbatOf(const char* face, unsigned char c)
{
    struct Sign {
        unsigned char byte;
        char16_t sign;
    };
    static const Sign wingdings[] = {
        {0x6C, u'\u25CF'}, {0x6D, u'\u274D'}, {0x6E, u'\u25A0'}, {0x6F, u'\u25A1'}, {0x71, u'\u2751'},
        {0x73, u'\u2B27'}, {0x74, u'\u29EB'}, {0x75, u'\u25C6'}, {0x76, u'\u2756'}, {0x77, u'\u2B25'},
        {0x9F, u'\u2022'}, {0xA1, u'\u25CB'}, {0xA7, u'\u25AA'}, {0xA8, u'\u25FB'}, {0xD8, u'\u27A2'},
        {0xE0, u'\u2192'}, {0xE8, u'\u2794'}, {0xFB, u'\u2718'}, {0xFC, u'\u2714'}, {0xFE, u'\u2611'},
    };
    // Only the first nine letters are compared, whatever their case, so names that continue after
    // them use this table too.
    if (strncasecmp(face, "Wingdings", 9) == 0)
        for (const Sign& s : wingdings)
            if (s.byte == c) return s.sign;
    // What the platform gives for a symbol font's byte: its private-use code.
    return static_cast<char16_t>(0xF000 | c);
}

bool IsDoubleByte(int codePage) { return codePage == 936 || codePage == 932 || codePage == 949 || codePage == 950; }

int CodePageOfFont(const LOGFONT& font)
{
    // This test must come before the lookup by character set, since fonts of the symbol set are
    // decoded from a table instead of a code page. Symbol itself goes on to the lookup.
    if (font.lfCharSet == SYMBOL_CHARSET && strncasecmp(font.lfFaceName, "Symbol", LF_FACESIZE) != 0) return kDingbats;
    // The default and OEM sets are the system's own code page.
    if (font.lfCharSet == DEFAULT_CHARSET || font.lfCharSet == kOemCharset) return 936;
    return richedit::CodePageOfCharset(font.lfCharSet, 936);
}

size_t CharLengthIn(int codePage, const char* s, size_t i, size_t n)
{
    // A lead byte at the very end has no partner and counts as one byte, so callers never step
    // past n.
    if (!IsDoubleByte(codePage) || i + 1 >= n) return 1;
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // Code page 932 has two ranges of lead bytes; those between them, such as 0xB1, are
    // single-byte katakana.
    if (codePage == 932) return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC) ? 2 : 1;
    return c >= 0x81 && c <= 0xFE ? 2 : 1;
}

std::u16string DecodeIn(int codePage, const LOGFONT& font, const char* s, size_t n)
{
    if (codePage == kDingbats) {
        std::u16string out;
        for (size_t i = 0; i < n; ++i) out += DingbatOf(font.lfFaceName, static_cast<unsigned char>(s[i]));
        return out;
    }
    return richedit::DecodeCodePage(codePage, std::string(s, n));
}

}  // namespace

float Params::F32()
{
    const uint32_t bits = U32LE();
    float f;
    std::memcpy(&f, &bits, sizeof f);
    // Infinities and NaN become 0, so they do not spread into transforms and coordinates.
    return std::isfinite(f) ? f : 0.0f;
}

void Params::LogFont(LOGFONT& f, bool wide)
{
    // The arrays follow the order of the fields in the file. Only the five numbers differ in
    // width, 32 bits when wide and 16 otherwise; the face name is not read here.
    LONG* numbers[] = {&f.lfHeight, &f.lfWidth, &f.lfEscapement, &f.lfOrientation, &f.lfWeight};
    for (LONG* n : numbers) *n = wide ? S32() : S16();
    BYTE* flags[] = {&f.lfItalic,        &f.lfUnderline,     &f.lfStrikeOut, &f.lfCharSet,
                     &f.lfOutPrecision, &f.lfClipPrecision, &f.lfQuality,   &f.lfPitchAndFamily};
    for (BYTE* b : flags) *b = U8();
}

// Red is the lowest byte, so 0x0000FF is pure red; the top byte is ignored.
QColor ColorOf(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// Appends the decoded text to chars and one advance per UTF-16 unit to adv. The incoming dx counts
// bytes, so the two bytes of a double-byte character with 10 each make one advance of 20.
void AnsiText(const LOGFONT& font, const char* bytes, size_t n, const std::vector<double>& dx, QString& chars,
              std::vector<double>& adv)
{
    const int codePage = CodePageOfFont(font);
    // A single-byte code page in one pass when it gives one character a byte.
    const std::u16string whole =
        IsDoubleByte(codePage) || codePage == kDingbats ? std::u16string() : DecodeIn(codePage, font, bytes, n);
    // When decoding yields another number of characters than bytes, positions in the two no longer
    // match, and the text is decoded character by character instead.
    const bool byByte = whole.size() == n && n > 0;
    for (size_t i = 0; i < n;) {
        const size_t len = CharLengthIn(codePage, bytes, i, n);
        const std::u16string u = byByte ? whole.substr(i, 1) : DecodeIn(codePage, font, bytes + i, len);
        double a = 0;
        for (size_t k = i; k < i + len && k < dx.size(); ++k) a += dx[k];
        for (size_t k = 0; k < u.size(); ++k) {
            chars += QChar(u[k]);
            // The first unit carries the whole advance; further units of the same character add 0,
            // so the sum stays right.
            adv.push_back(k == 0 ? a : 0);
        }
        i += len;
    }
    // An incomplete list is dropped as a whole. Text then finds the sizes different and uses the
    // font's own widths.
    if (dx.size() < n) adv.clear();
}

Player::Player(QPainter& painter, const Metafile& mf, const QRectF& dest) : painter_(painter), mf_(mf)
{
    const QRectF& f = mf.Frame();
    // Qt applies the left factor first. For a frame at (100, 50) of 200 x 100 and a destination at
    // (0, 0) of 400 x 400, the point (200, 100) moves to (100, 50) and is scaled to (200, 200).
    // The parsers refuse empty frames, so neither division is by zero.
    pictureToDest_ = QTransform::fromTranslate(-f.x(), -f.y()) *
                     QTransform::fromScale(dest.width() / f.width(), dest.height() / f.height()) *
                     QTransform::fromTranslate(dest.x(), dest.y());
    // The painter's transform is taken once, here. The drawing methods replace it, so whatever the
    // caller wants included must be set before construction.
    pictureToDevice_ = pictureToDest_ * painter.transform();
    std::strcpy(state_.font.lfFaceName, "Arial");
    state_.font.lfHeight = 16;
    if (mf.GetKind() == Kind::Wmf && mf.Windowless()) {
        state_.mapMode = MM_TEXT;
    } else if (mf.GetKind() == Kind::Wmf) {
        // The window and viewport start as the frame: records in its coordinates map as they are.
        state_.windowOrg = state_.viewportOrg = f.topLeft();
        // Equal extents start with a scale of 1. A record that halves the window's extent alone
        // then doubles the drawing's scale.
        state_.windowExt = state_.viewportExt = QPointF(f.width(), f.height());
        state_.mapMode = MM_ANISOTROPIC;
    }
    // The table never grows: objects beyond the header's count find no slot and are dropped.
    objects_.resize(mf.HandleCount());
    painter_.save();  // the outer state, with the caller's clip
    painter_.save();  // the state the picture's clip is set in
    painter_.setRenderHint(QPainter::Antialiasing, false);
}

Player::~Player()
{
    // Two restores match the constructor's two saves; this works because ApplyClip leaves the
    // depth as it finds it.
    painter_.restore();
    painter_.restore();
}

void Player::AddObject(const GdiObject& object)
{
    // The lowest free slot must be taken, since records name objects by index: after three objects
    // are made and the second is deleted, the next one gets index 1.
    for (GdiObject& slot : objects_) {
        if (slot.type == GdiObject::None) {
            slot = object;
            return;
        }
    }
}

void Player::SetObject(uint32_t index, const GdiObject& object)
{
    // Here the record names the slot itself, and an object already in it is replaced.
    if (index < objects_.size()) objects_[index] = object;
}

void Player::SelectObject(uint32_t index)
{
    // The top bit marks a stock object, which has no slot in the table.
    if (index & 0x80000000u) return SelectStock(index & 0x7FFFFFFFu);
    if (index >= objects_.size()) return;
    const GdiObject& o = objects_[index];
    if (o.type == GdiObject::Pen) state_.pen = o.pen;
    else if (o.type == GdiObject::Brush) state_.brush = o.brush;
    else if (o.type == GdiObject::Font) state_.font = o.font;
}

void Player::SelectStock(uint32_t stock)
{
    const GdiObject o = StockObject(stock);
    if (o.type == GdiObject::Pen) state_.pen = o.pen;
    else if (o.type == GdiObject::Brush) state_.brush = o.brush;
    else if (o.type == GdiObject::Font) state_.font = o.font;
}

void Player::DeleteObject(uint32_t index)
{
    // What is selected stays as it was: the state holds copies.
    if (index < objects_.size()) objects_[index] = GdiObject();
}

QTransform Player::LogicalToPicture() const
{
    const DcState& s = state_;
    double sx = 1, sy = 1;
    const double mm = MmPerUnit(s.mapMode);
    if (mm > 0) {
        // The metric modes have y pointing up while the picture's points down, hence the negative
        // vertical scale.
        sx = mm * mf_.PixelsPerMmX();
        sy = -mm * mf_.PixelsPerMmY();
    } else if (s.mapMode == MM_ISOTROPIC || s.mapMode == MM_ANISOTROPIC) {
        // A zero extent would divide by zero. The all-zero transform collapses shapes to a point,
        // and Text gives up on it because its scale is 0.
        if (s.windowExt.x() == 0 || s.windowExt.y() == 0) return QTransform(0, 0, 0, 0, 0, 0);
        sx = s.viewportExt.x() / s.windowExt.x();
        sy = s.viewportExt.y() / s.windowExt.y();
        if (s.mapMode == MM_ISOTROPIC) {
            // Both axes take the smaller scale and keep their own directions: 2 and -0.5 become
            // 0.5 and -0.5.
            const double m = std::fmin(std::fabs(sx), std::fabs(sy));
            sx = std::copysign(m, sx);
            sy = std::copysign(m, sy);
        }
    }
    // World transform first, then minus the window origin, times the scale, plus the viewport
    // origin. With origin 10, scale 2 and viewport origin 5, x = 30 goes to 45.
    return s.world * QTransform::fromTranslate(-s.windowOrg.x(), -s.windowOrg.y()) * QTransform::fromScale(sx, sy) *
           QTransform::fromTranslate(s.viewportOrg.x(), s.viewportOrg.y());
}

// Call this after mapMode has been set. The two modes with free extents keep the ones they have.
void Player::MapModeChanged()
{
    // A new mode starts from unit extents, as the platform's does for its fixed modes.
    if (state_.mapMode != MM_ISOTROPIC && state_.mapMode != MM_ANISOTROPIC) state_.windowExt = state_.viewportExt = QPointF(1, 1);
}

void Player::Save() { saved_.push_back(state_); }

void Player::Restore(int level)
{
    // A negative level counts back from the newest state, a positive one from the oldest: with
    // three saved, -1 picks index 2 and 1 picks index 0. Level 0 and levels out of range change
    // nothing.
    const long long n = level < 0 ? static_cast<long long>(saved_.size()) + level : static_cast<long long>(level) - 1;
    if (n < 0 || n >= static_cast<long long>(saved_.size())) return;
    state_ = saved_[static_cast<size_t>(n)];
    // The restored state and those saved after it are dropped, so each can be restored only once.
    saved_.resize(static_cast<size_t>(n));
    // The painter still has the clip of the state just left.
    ApplyClip();
}

void Player::ApplyClip()
{
    // Clips set on the painter can only be narrowed here, so a wider one needs a return to the
    // caller's clip first. The restore also takes back the transform, which is why each drawing
    // method sets its own.
    painter_.restore();
    painter_.save();
    if (!state_.hasClip) return;
    // The clip is kept in picture coordinates, so the logical mapping must stay out of this
    // transform.
    painter_.setTransform(pictureToDevice_);
    painter_.setClipPath(state_.clip, Qt::IntersectClip);
}

void Player::CombineClip(const QPainterPath& picture, int mode)
{
    DcState& s = state_;
    QPainterPath all;
    all.addRect(mf_.Frame().adjusted(-kWholePlane, -kWholePlane, kWholePlane, kWholePlane));
    // Without a clip, the huge rectangle stands for everything, which gives RGN_DIFF something to
    // cut a hole in.
    const QPainterPath current = s.hasClip ? s.clip : all;
    switch (mode) {
    case RGN_AND: s.clip = current.intersected(picture); break;
    case RGN_OR: s.clip = current.united(picture); break;
    case RGN_XOR: s.clip = current.united(picture).subtracted(current.intersected(picture)); break;
    case RGN_DIFF: s.clip = current.subtracted(picture); break;
    case RGN_COPY: s.clip = picture; break;
    default: return;
    }
    s.hasClip = true;
    ApplyClip();
}

void Player::IntersectClip(const QRectF& logical)
{
    QPainterPath p;
    p.addRect(logical.normalized());
    // Mapped at once, so a later change of window or viewport does not move a clip already set.
    CombineClip(LogicalToPicture().map(p), RGN_AND);
}

void Player::ExcludeClip(const QRectF& logical)
{
    QPainterPath p;
    p.addRect(logical.normalized());
    CombineClip(LogicalToPicture().map(p), RGN_DIFF);
}

void Player::ResetClip()
{
    // The caller's outer clip still holds; only the picture's own is removed.
    state_.hasClip = false;
    state_.clip = QPainterPath();
    ApplyClip();
}

QPen Player::QtPen() const
{
    const PenSpec& p = state_.pen;
    const uint32_t style = p.style & PS_STYLE_MASK;
    if (style == PS_NULL) return QPen(Qt::NoPen);
    QPen pen(p.color);
    // Narrower than a device pixel: one pixel, as the platform draws thin pens.
    const double device = p.width * Scale(DeviceTransform());
    // Width 0 is Qt's pen of one device pixel. A width of 1000 at 100 pixels a unit would be
    // 100000 pixels, so it is cut to 655.36, which comes out as kMaxPenPixels.
    pen.setWidthF(device < 1.5 ? 0 : device > kMaxPenPixels ? p.width * kMaxPenPixels / device : p.width);
    pen.setCapStyle(device < 1.5 || (p.style & PS_ENDCAP_FLAT) ? Qt::FlatCap
                    : (p.style & PS_ENDCAP_SQUARE)             ? Qt::SquareCap
                                                               : Qt::RoundCap);
    pen.setJoinStyle((p.style & PS_JOIN_BEVEL) ? Qt::BevelJoin : (p.style & PS_JOIN_MITER) ? Qt::MiterJoin : Qt::RoundJoin);
    static const Qt::PenStyle dashes[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine, Qt::DashDotDotLine};
    // PS_NULL has returned above; styles from 6 to 15 have no entry in the table and draw solid.
    pen.setStyle(style <= PS_DASHDOTDOT ? dashes[style] : Qt::SolidLine);
    return pen;
}

QBrush Player::QtBrush() const
{
    const BrushSpec& b = state_.brush;
    switch (b.style) {
    case BS_SOLID: return QBrush(b.color);
    case BS_HATCHED: {
        static const Qt::BrushStyle hatches[] = {Qt::HorPattern, Qt::VerPattern, Qt::FDiagPattern,
                                                 Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
        // The hatch number indexes the table directly; numbers beyond it fill solid.
        return QBrush(b.color, b.hatch < 6 ? hatches[b.hatch] : Qt::SolidPattern);
    }
    case BS_PATTERN:
    case BS_DIBPATTERN:
    case BS_DIBPATTERNPT: return b.pattern.isNull() ? QBrush(Qt::gray) : QBrush(b.pattern);
    default: return QBrush(Qt::NoBrush);
    }
}

bool Player::Fill(const QPainterPath& path)
{
    const QBrush brush = QtBrush();
    if (brush.style() == Qt::NoBrush) return false;
    // Qt leaves the gaps of a hatch transparent, so in opaque mode the background colour goes down
    // first. Both fills use the transform and composition mode the caller has set.
    if (state_.brush.style == BS_HATCHED && state_.bkMode == kOpaque) painter_.fillPath(path, state_.bkColor);
    painter_.fillPath(path, brush);
    return true;
}

void Player::Shape(const QPainterPath& logical, bool fill, bool stroke)
{
    if (inPath_) {
        // Mapped as it is recorded, so a mapping changed before the path ends affects only later
        // shapes.
        path_.addPath(LogicalToPicture().map(logical));
        // A shape ends the running figure; the next line starts again from the current position.
        figureOpen_ = false;
        return;
    }
    QPainterPath path = logical;
    path.setFillRule(state_.fillMode == kWinding ? Qt::WindingFill : Qt::OddEvenFill);
    // Path and pen width are both in logical units here, so this transform scales them together.
    painter_.setTransform(DeviceTransform());
    const QPen pen = QtPen();
    FillAndStroke(path, fill, stroke ? &pen : nullptr);
}

void Player::SetRop2(uint32_t rop2)
{
    // Keeps the operation within the bounds of the table that FillAndStroke indexes with rop2 - 1.
    if (rop2 >= R2_BLACK && rop2 <= R2_WHITE) state_.rop2 = static_cast<int>(rop2);
}

void Player::FillAndStroke(const QPainterPath& path, bool fill, const QPen* stroke)
{
    // R2_BLACK .. R2_WHITE in order (R2_NOP draws nothing; R2_COPYPEN paints over).
    static const QPainter::CompositionMode kModes[] = {
        QPainter::RasterOp_ClearDestination,           QPainter::RasterOp_NotSourceAndNotDestination,
        QPainter::RasterOp_NotSourceAndDestination,    QPainter::RasterOp_NotSource,
        QPainter::RasterOp_SourceAndNotDestination,    QPainter::RasterOp_NotDestination,
        QPainter::RasterOp_SourceXorDestination,       QPainter::RasterOp_NotSourceOrNotDestination,
        QPainter::RasterOp_SourceAndDestination,       QPainter::RasterOp_NotSourceXorDestination,
        QPainter::CompositionMode_SourceOver,          QPainter::RasterOp_NotSourceOrDestination,
        QPainter::CompositionMode_SourceOver,          QPainter::RasterOp_SourceOrNotDestination,
        QPainter::RasterOp_SourceOrDestination,        QPainter::RasterOp_SetDestination,
    };
    // The table's entry for R2_NOP only holds its place; drawing with it would paint over.
    if (state_.rop2 == R2_NOP) return;
    painter_.setCompositionMode(kModes[state_.rop2 - 1]);
    if (fill) Fill(path);
    if (stroke) painter_.strokePath(path, *stroke);
    // Text and bitmaps do not set this mode themselves for plain painting and depend on finding it
    // reset.
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void Player::Polyline(const QPolygonF& points)
{
    if (points.size() < 2) return;
    QPainterPath p;
    p.addPolygon(points);
    Shape(p, false, true);
}

// Adds to the recorded path without moving the current position. Callers update it afterwards,
// since a new figure starts from the old one.
void Player::ContinueFigure(const QPolygonF& points, bool bezier)
{
    const QTransform map = LogicalToPicture();
    // Only the first segment moves the path's start, so lines in sequence form one figure that
    // CloseFigure can close.
    if (!figureOpen_) path_.moveTo(map.map(state_.position));
    if (bezier) {
        // Each curve takes three points, and an incomplete group at the end is ignored: 7 points
        // make two curves.
        for (int i = 0; i + 2 < points.size(); i += 3)
            path_.cubicTo(map.map(points[i]), map.map(points[i + 1]), map.map(points[i + 2]));
    } else {
        for (const QPointF& p : points) path_.lineTo(map.map(p));
    }
    figureOpen_ = true;
}

void Player::MoveTo(const QPointF& p)
{
    state_.position = p;
    figureOpen_ = false;
}

void Player::CloseFigure()
{
    path_.closeSubpath();
    figureOpen_ = false;
}

void Player::PolylineTo(const QPolygonF& points)
{
    if (points.isEmpty()) return;
    if (inPath_) {
        ContinueFigure(points, false);
        state_.position = points.back();
        return;
    }
    QPolygonF all;
    // The old position starts the line, so it may be replaced only after this list has been built.
    all << state_.position << points;
    Polyline(all);
    state_.position = points.back();
}

void Player::Polygon(const std::vector<QPolygonF>& polygons)
{
    QPainterPath p;
    // All polygons share one path, so the fill mode works across them: one inside another can
    // leave a hole. Those with fewer than two points are skipped.
    for (const QPolygonF& poly : polygons) {
        if (poly.size() < 2) continue;
        p.addPolygon(poly);
        p.closeSubpath();
    }
    if (!p.isEmpty()) Shape(p, true, true);
}

void Player::Bezier(const QPolygonF& points, bool fromPosition)
{
    if (fromPosition && inPath_) {
        if (points.size() < 3) return;
        ContinueFigure(points, true);
        // The end of the last complete curve: of 7 points, the one at index 5.
        state_.position = points[(points.size() / 3) * 3 - 1];
        return;
    }
    QPolygonF all;
    if (fromPosition) all << state_.position;
    all << points;
    if (all.size() < 4) return;
    QPainterPath p(all[0]);
    int i = 1;
    for (; i + 2 < all.size(); i += 3) p.cubicTo(all[i], all[i + 1], all[i + 2]);
    // The loop leaves i one past the last point used: after a single curve i is 4, and the
    // position becomes all[3].
    if (fromPosition) state_.position = all[i - 1];
    Shape(p, false, true);
}

void Player::LineTo(const QPointF& to)
{
    if (inPath_) {
        ContinueFigure(QPolygonF({to}), false);
        state_.position = to;
        return;
    }
    QPainterPath p(state_.position);
    p.lineTo(to);
    state_.position = to;
    Shape(p, false, true);
}

void Player::Rectangle(const QRectF& r)
{
    QPainterPath p;
    p.addRect(r.normalized());
    Shape(p, true, true);
}

void Player::RoundRect(const QRectF& r, double w, double h)
{
    QPainterPath p;
    // The record gives the full width and height of the corner ellipse while Qt takes radii, so 20
    // becomes 10.
    p.addRoundedRect(r.normalized(), std::fabs(w) / 2, std::fabs(h) / 2);
    Shape(p, true, true);
}

void Player::Ellipse(const QRectF& r)
{
    QPainterPath p;
    p.addEllipse(r.normalized());
    Shape(p, true, true);
}

// Kind 0 is an open arc, 1 closes it with a chord and 2 closes it through the centre; only the
// closed kinds are filled.
void Player::Arc(const QRectF& box, const QPointF& start, const QPointF& end, int kind)
{
    const QRectF r = box.normalized();
    if (r.isEmpty()) return;
    const double a0 = AngleOn(r, start);
    // Arcs run counter-clockwise, so the sweep is made positive: from 90 to 0 degrees gives -90
    // and then 270. Equal angles give the whole ellipse.
    double sweep = AngleOn(r, end) - a0;
    while (sweep <= 0) sweep += 360;
    QPainterPath p;
    if (kind == 2) {
        p.moveTo(r.center());
        p.arcTo(r, a0, sweep);
        p.closeSubpath();
    } else {
        p.arcMoveTo(r, a0);
        p.arcTo(r, a0, sweep);
        if (kind == 1) p.closeSubpath();
    }
    Shape(p, kind != 0, true);
}

void Player::SetPixel(const QPointF& p, const QColor& c)
{
    if (inPath_) return;
    const QPointF d = DeviceTransform().map(p);
    // The point is already in device coordinates; without a transform the square covers one device
    // pixel at any scale.
    painter_.resetTransform();
    painter_.fillRect(QRectF(std::floor(d.x()), std::floor(d.y()), 1, 1), c);
}

void Player::Text(QPointF ref, const QString& chars, const std::vector<double>& advances, uint32_t options,
                  const QRectF* rect)
{
    if (inPath_ || !gdi::FontsAvailable()) return;
    DcState& s = state_;
    // The lowest alignment bit makes text start at the current position, ignoring the record's
    // point, and moves the position on afterwards.
    const bool updateCp = s.textAlign & 1;
    if (updateCp) ref = s.position;
    painter_.setTransform(DeviceTransform());
    if (rect && (options & ETO_OPAQUE)) painter_.fillRect(rect->normalized(), s.bkColor);

    // Text stays upright when the picture's mapping turns y up (the painter's own transform,
    // a bottom-up bitmap's flip included, turns the whole picture), and turns by the escapement.
    QTransform local = QTransform::fromTranslate(ref.x(), ref.y());
    if ((LogicalToPicture() * pictureToDest_).m22() < 0) local = QTransform::fromScale(1, -1) * local;
    // The escapement is in tenths of a degree, counter-clockwise, while Qt turns clockwise: 900
    // becomes -90.
    local = QTransform().rotate(-std::fmod(s.font.lfEscapement / 10.0, 360.0)) * local;
    const QTransform toDevice = local * DeviceTransform();
    // The font is made at its size on the device and drawn in units of that size, so the
    // font engine never meets a size the mapping has blown up or shrunk.
    const double k = std::fmax(std::hypot(toDevice.m11(), toDevice.m12()), std::hypot(toDevice.m21(), toDevice.m22()));
    // k is the longer of the two axes, so a stretch of 3 by 2 makes the font at 3 times its size
    // and leaves a transform of 1 by 2/3.
    if (!std::isfinite(k) || k <= 0) return;
    const QPointF anchor = toDevice.map(QPointF());
    // Written as a negated comparison so that NaN fails as well.
    if (!(std::fabs(anchor.x()) < kFarPixels && std::fabs(anchor.y()) < kFarPixels)) return;
    LOGFONT sized = s.font;
    sized.lfHeight = DeviceFontSize(s.font.lfHeight == 0 ? kDefaultCellHeight : s.font.lfHeight, k);
    sized.lfWidth = DeviceFontSize(s.font.lfWidth, k);
    gdi::Font font(sized);
    const QFont& qfont = font.QtFont();
    QFontMetricsF fm(qfont);
    std::vector<double> adv;
    double width = 0;
    QString shown = chars;
    // One advance for each character means the picture gives the spacing; otherwise the font's own
    // widths apply and adv stays empty.
    if (advances.size() == static_cast<size_t>(chars.size())) {
        // Characters placed farther out than any device are left out.
        for (double a : advances) {
            // Advances are in logical units, and k turns them into the font's pixels. At the first
            // character too far out, the rest of the text is cut.
            const double next = width + a * k;
            if (!(std::fabs(next) < kFarPixels)) break;
            adv.push_back(a * k);
            width = next;
        }
        shown.truncate(static_cast<qsizetype>(adv.size()));
    } else {
        width = gdi::TextLineAdvance(font, chars);
    }

    const uint32_t align = s.textAlign;
    // Centre is 6 and contains the bit for right, 2, so it is tested first.
    const double dx = (align & 6) == 6 ? -width / 2 : (align & 2) ? -width : 0;
    // 24 puts the reference on the baseline, 8 at the bottom and neither at the top, where the
    // baseline moves down by the ascent.
    const double dy = (align & 24) == 24 ? 0 : (align & 8) ? -fm.descent() : fm.ascent();
    // The font already has its size on the device, so dividing by k leaves only rotation, flipping
    // and uneven stretch.
    const QTransform fontToDevice = QTransform::fromScale(1 / k, 1 / k) * toDevice;
    painter_.setTransform(fontToDevice);

    painter_.save();
    if (rect && (options & ETO_CLIPPED)) {
        // The clip rectangle is in logical units, so the mapping is switched just long enough to
        // set it.
        painter_.setTransform(DeviceTransform());
        painter_.setClipRect(rect->normalized(), Qt::IntersectClip);
        painter_.setTransform(fontToDevice);
    }
    if (s.bkMode == kOpaque && std::fabs(width) < kFarPixels)
        painter_.fillRect(QRectF(dx, dy - fm.ascent(), width, fm.height()), s.bkColor);
    painter_.setFont(qfont);
    painter_.setPen(s.textColor);
    // Letters squeezed flat in any direction are filled as outlines: the font engine fails
    // to render such glyphs into its cache. The least stretch of the transform, within a
    // factor of the square root of 2: its determinant over its Frobenius norm.
    const double a = fontToDevice.m11(), b = fontToDevice.m12(), c = fontToDevice.m21(), e = fontToDevice.m22();
    // Axes of 1 and 0.05 give about 0.05, below 1/16, so such letters are drawn as outlines.
    const double across = std::fabs(a * e - b * c) / std::hypot(std::hypot(a, b), std::hypot(c, e));
    const bool outlines = across < kFlattest;
    if (std::fabs(width) < kFarPixels) gdi::PaintTextLine(painter_, font, shown, adv, QPointF(dx, dy), outlines);
    painter_.restore();
    // The width is in font pixels, and dividing by k returns it to logical units. Right-aligned
    // text moves the position left, and centred text leaves it in place.
    if (updateCp) s.position = QPointF(ref.x() + ((align & 6) == 6 ? 0 : (align & 2) ? -width : width) / k, ref.y());
}

void Player::Blit(const QRectF& dest, const QImage& image, const QRectF& source, uint32_t rop)
{
    if (inPath_ || image.isNull()) return;
    // A width or height negative on one side only mirrors the bitmap, as StretchBlt does.
    const QRectF to = dest.normalized();
    const QPointF c = to.center();
    // Mirrors about the centre, so the picture stays in its rectangle. Widths of -50 and 50 mirror
    // it; two negative ones cancel out.
    const QTransform mirror = QTransform::fromTranslate(-c.x(), -c.y()) *
                              QTransform::fromScale((dest.width() < 0) != (source.width() < 0) ? -1 : 1,
                                                    (dest.height() < 0) != (source.height() < 0) ? -1 : 1) *
                              QTransform::fromTranslate(c.x(), c.y());
    painter_.setTransform(mirror * DeviceTransform());
    painter_.save();
    switch (rop) {
    case kSrcAnd: painter_.setCompositionMode(QPainter::RasterOp_SourceAndDestination); break;
    case kSrcPaint: painter_.setCompositionMode(QPainter::RasterOp_SourceOrDestination); break;
    case kSrcInvert: painter_.setCompositionMode(QPainter::RasterOp_SourceXorDestination); break;
    case kNotSrcCopy: painter_.setCompositionMode(QPainter::RasterOp_NotSource); break;
    // Other operations paint the bitmap as a plain copy.
    default: break;
    }
    painter_.drawImage(to, image, source.normalized());
    painter_.restore();
}

void Player::PatBlt(const QRectF& dest, uint32_t rop)
{
    if (inPath_) return;
    painter_.setTransform(DeviceTransform());
    const QRectF r = dest.normalized();
    switch (rop) {
    case kPatCopy: {
        QPainterPath p;
        p.addRect(r);
        // Goes through Fill so that null, hatched and pattern brushes act as they do for shapes.
        Fill(p);
        break;
    }
    case kBlackness: painter_.fillRect(r, Qt::black); break;
    case kWhiteness: painter_.fillRect(r, Qt::white); break;
    case kDstInvert:
    case kPatInvert:
        painter_.save();
        painter_.setCompositionMode(rop == kDstInvert ? QPainter::RasterOp_NotDestination
                                                      : QPainter::RasterOp_SourceXorDestination);
        // Inverting the destination ignores the source colour, so black only marks the area;
        // kPatInvert combines the current brush with what is there.
        painter_.fillRect(r, rop == kDstInvert ? QBrush(Qt::black) : QtBrush());
        painter_.restore();
        break;
    default: break;
    }
}

void Player::BeginPath()
{
    // Shapes are recorded from here on, while text, pixels and bitmaps are skipped until recording
    // ends.
    inPath_ = true;
    figureOpen_ = false;
    path_ = QPainterPath();
}

void Player::AbortPath()
{
    inPath_ = false;
    path_ = QPainterPath();
}

void Player::FillPath(bool stroke, bool fill)
{
    if (inPath_) return;
    QPainterPath p = path_;
    p.setFillRule(state_.fillMode == kWinding ? Qt::WindingFill : Qt::OddEvenFill);
    // The recorded path has been through the logical mapping already; using DeviceTransform would
    // apply it twice.
    painter_.setTransform(pictureToDevice_);
    QPen pen = QtPen();
    // The pen's width is still in logical units, so it takes the scale the path already has: 4
    // units at 0.5 become 2. Width 0 stays at one pixel.
    if (pen.widthF() > 0) pen.setWidthF(pen.widthF() * Scale(LogicalToPicture()));
    FillAndStroke(p, fill, stroke ? &pen : nullptr);
    // Drawing uses the path up, so a second call finds it empty.
    path_ = QPainterPath();
}

void Player::SelectClipPath(int mode)
{
    if (inPath_) return;
    QPainterPath p = path_;
    p.setFillRule(state_.fillMode == kWinding ? Qt::WindingFill : Qt::OddEvenFill);
    path_ = QPainterPath();
    CombineClip(p, mode);
}

void PlayRecords(Player& player, uint32_t eof, void (*play)(Player&, const Record&))
{
    for (const Record& rec : player.File().Records()) {
        if (rec.type == eof) break;
        // A handler that throws PLTextException loses only its own record, and the next one is
        // played. Other exceptions leave the loop, and the Player's destructor still restores the
        // painter.
        try {
            play(player, rec);
        } catch (const PLTextException&) {
        }
    }
}

}  // namespace detail

void Play(QPainter& painter, const Metafile& mf, const QRectF& dest)
{
    // An empty destination has no scale to draw at.
    if (!painter.isActive() || dest.isEmpty()) return;
    detail::Player player(painter, mf, dest);
    if (mf.GetKind() == Kind::Wmf) detail::PlayWmf(player);
    else detail::PlayEmf(player);
}

BOOL PlayMetafile(HDC hdc, const Metafile& mf, const QRectF& dest, const QTransform& world)
{
    gdi::DeviceContext* dc = gdi::DcOf(hdc);
    if (!dc) return FALSE;
    gdi::DcPainter painter(*dc);
    if (!painter.Active()) return FALSE;
    // World applies before the painter's own transform and has to be set before Play, whose Player
    // reads the transform once at its start.
    painter->setTransform(world * painter->transform());
    Play(*painter, mf, dest);
    return TRUE;
}

}  // namespace metafile
