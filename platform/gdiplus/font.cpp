/*
 * Decides which font families exist, turns sizes in units or GDI font records into an em size in
 * pixels, and builds the Qt fonts and metrics from that. A font holds a copy of its family, and
 * its Qt font and line heights are made anew at each call from the stored size, style, weight and
 * quality. Constructors can't return a status, so a failure stays in the object's last status and
 * availability flag. The availability cache and the generic families and formats are shared by the
 * whole process.
 */
#include "platform/gdiplus/font.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QString>

#include "platform/gdi/dcobj.h"
#include "platform/gdiplus/conventions.h"
#include "platform/gdiplus/graphics.h"
#include "platform/gdiplus/text.h"
#include "platform/text/codepage.h"

namespace Gdiplus {

namespace {

// Faces the face map (fonts.conf) puts on installed fonts.
const char16_t* const kMappedFaces[] = {
    u"宋体", u"新宋体", u"SimSun", u"NSimSun", u"黑体", u"SimHei", u"楷体_GB2312", u"KaiTi_GB2312",
    u"Arial", u"Times New Roman", u"Courier New", u"Symbol",
};

bool Known(const QString& name)
{
    // The mapped faces come first, so they count as known even while no fonts are available.
    for (const char16_t* face : kMappedFaces)
        if (name.compare(QString::fromUtf16(face), Qt::CaseInsensitive) == 0) return true;
    if (!gdi::FontsAvailable()) return false;
    // Asking the font database goes through the system's substitutions each time (a face
    // that is not installed, drawn every frame, cost a tenth of a millisecond a call): the
    // answer is kept, as the process's fonts do not change. Names a face can have (under
    // LF_FACESIZE characters), a few hundred of them: a movie naming faces without end
    // keeps nothing past that.
    constexpr size_t kMostKeptFaces = 256;
    // Long names go straight to the database and never enter the cache, which bounds the size of
    // its keys.
    if (name.size() >= LF_FACESIZE) return QFontDatabase::hasFamily(name);
    static std::mutex lock;
    static std::unordered_map<QString, bool> known;
    // Case folding gives "ARIAL" and "arial" a single entry, matching the comparison above that
    // ignores case.
    const QString key = name.toCaseFolded();
    // Held through the database query too, so two threads asking for a new name don't both look it
    // up.
    std::lock_guard<std::mutex> hold(lock);
    const auto found = known.find(key);
    if (found != known.end()) return found->second;
    // A full cache is emptied whole before the insertion, so it holds at most 256 entries; a
    // dropped name is just asked for again.
    if (known.size() >= kMostKeptFaces) known.clear();
    return known.emplace(key, QFontDatabase::hasFamily(name)).first->second;
}

// Metrics are taken from a font whose pixel size is this em, so pixels read from Qt are design
// units already and need no scaling.
const qreal kDesignEm = 2048;

// Pixels per unit at 96 dots per inch.
REAL UnitPixels(Unit unit)
{
    switch (unit) {
    // 12 points give 16 pixels.
    case UnitPoint: return 96.0f / 72.0f;
    case UnitInch: return 96.0f;
    case UnitDocument: return 96.0f / 300.0f;
    case UnitMillimeter: return 96.0f / 25.4f;
    // Pixel and world units, among others, count one to one.
    default: return 1.0f;
    }
}

}  // namespace

// ---------------------------------------------------------------- families

FontFamily::FontFamily() = default;

FontFamily::FontFamily(const WCHAR* name, const FontCollection*)
    : name_(std::make_shared<const QString>(text::ToQString(name, -1)))
{
    // The name is kept even when the family is not found, so GetFamilyName still returns what was
    // asked for.
    available_ = !name_->isEmpty() && Known(*name_);
    if (!available_) last_ = FontFamilyNotFound;
}

// Takes the caller's word on availability, with no lookup; the generic families and FromLog use
// it.
FontFamily::FontFamily(const QString& qtFamily, bool available)
    : name_(std::make_shared<const QString>(qtFamily)), available_(available)
{
}

const QString& FontFamily::QtFamily() const
{
    // A default-constructed family has no string; the static empty one gives the returned
    // reference something lasting to refer to.
    static const QString none;
    return name_ ? *name_ : none;
}

const FontFamily* FontFamily::GenericSansSerif()
{
    // One object for the whole process, made at the first call; callers must not delete it.
    static const FontFamily family(QStringLiteral("Arial"), true);
    return &family;
}

const FontFamily* FontFamily::GenericSerif()
{
    static const FontFamily family(QStringLiteral("Times New Roman"), true);
    return &family;
}

const FontFamily* FontFamily::GenericMonospace()
{
    static const FontFamily family(QStringLiteral("Courier New"), true);
    return &family;
}

Status FontFamily::GetFamilyName(WCHAR name[LF_FACESIZE], WORD) const
{
    if (!name) return InvalidParameter;
    const QString& asked = QtFamily();
    const qsizetype n = std::min<qsizetype>(asked.size(), LF_FACESIZE - 1);
    for (qsizetype i = 0; i < n; ++i) name[i] = asked.at(i).unicode();
    name[n] = 0;
    return Ok;
}

// Clamped before the cast, as a value past 65535 would wrap: 70000 gives 65535, not 4464.
WORD FontFamily::Design(double value) const { return static_cast<WORD>(std::lround(std::clamp<qreal>(value, 0, 65535))); }

WORD FontFamily::GetEmHeight(INT) const { return static_cast<WORD>(kDesignEm); }

// An ascent of 0.9 em comes out as 1843 (0.9 x 2048, rounded); with no fonts available the result
// is 0.
WORD FontFamily::GetCellAscent(INT style) const
{
    if (!gdi::FontsAvailable()) return 0;
    QFont f = text::StyledFont(QtFamily(), style);
    f.setPixelSize(static_cast<int>(kDesignEm));
    return Design(QFontMetricsF(f).ascent());
}

WORD FontFamily::GetCellDescent(INT style) const
{
    if (!gdi::FontsAvailable()) return 0;
    QFont f = text::StyledFont(QtFamily(), style);
    f.setPixelSize(static_cast<int>(kDesignEm));
    return Design(QFontMetricsF(f).descent());
}

WORD FontFamily::GetLineSpacing(INT style) const
{
    if (!gdi::FontsAvailable()) return 0;
    QFont f = text::StyledFont(QtFamily(), style);
    f.setPixelSize(static_cast<int>(kDesignEm));
    return Design(QFontMetricsF(f).lineSpacing());
}

// ---------------------------------------------------------------- fonts

Font::Font(const FontFamily* family, REAL emSize, INT style, Unit unit) : size_(emSize), style_(style), unit_(unit)
{
    // Written as !(emSize > 0) so that a NaN size is refused along with zero and negative ones.
    if (!family || !family->IsAvailable() || !(emSize > 0) || unit == UnitDisplay) {
        last_ = InvalidParameter;
        return;
    }
    family_ = *family;
    ok_ = true;
}

Font::Font(const WCHAR* familyName, REAL emSize, INT style, Unit unit, const FontCollection* collection)
    : size_(emSize), style_(style), unit_(unit)
{
    // A family that does not exist gives way to the generic sans-serif one.
    FontFamily family(familyName, collection);
    // The missing family's status stays with the local object, so the font itself still reports
    // Ok.
    family_ = family.IsAvailable() ? family : *FontFamily::GenericSansSerif();
    ok_ = emSize > 0 && unit != UnitDisplay;
    if (!ok_) last_ = InvalidParameter;
}

Font::Font(HDC hdc, const LOGFONTA* logfont)
{
    if (!logfont) {
        last_ = InvalidParameter;
        return;
    }
    FromLog(*logfont);
}

Font::Font(HDC hdc, HFONT hfont)
{
    gdi::Font* f = gdi::LookupAs<gdi::Font>(hfont, OBJ_FONT);
    if (!f) {
        last_ = InvalidParameter;
        return;
    }
    FromLog(f->Log());
}

Font::Font(HDC hdc)
{
    gdi::DeviceContext* d = gdi::DcOf(hdc);
    gdi::Font* f = d ? d->SelectedFont() : nullptr;
    if (!f) {
        last_ = InvalidParameter;
        return;
    }
    FromLog(f->Log());
}

void Font::FromLog(const LOGFONTA& log)
{
    LOGFONTA copy = log;
    // The record's face name may fill its array without a terminator; the copy gets one before it
    // is read as a string.
    copy.lfFaceName[LF_FACESIZE - 1] = '\0';
    family_ = FontFamily(gdi::FamilyForFace(copy.lfFaceName, copy.lfPitchAndFamily), true);
    unit_ = UnitPixel;
    quality_ = copy.lfQuality;
    // The exact weight is kept beside the bold flag: 600 sets FontStyleBold here, and QtFont later
    // asks for 600 itself.
    weight_ = copy.lfWeight;
    style_ = (copy.lfWeight >= FW_SEMIBOLD ? FontStyleBold : 0) | (copy.lfItalic ? FontStyleItalic : 0) |
             (copy.lfUnderline ? FontStyleUnderline : 0) | (copy.lfStrikeOut ? FontStyleStrikeout : 0);
    // The em height GDI gives the record: its character height, or the cell height made
    // into one by the face's proportions.
    if (copy.lfHeight < 0) {
        // Negated as a double, since the most negative LONG has no positive counterpart.
        size_ = static_cast<REAL>(-static_cast<double>(copy.lfHeight));
    } else if (gdi::FontsAvailable()) {
        gdi::Font resolved(copy);
        size_ = static_cast<REAL>(resolved.QtFont().pixelSize());
    } else {
        // Without fonts there are no proportions to convert a cell height with, so it is taken as
        // the em, and 0 becomes 12.
        size_ = copy.lfHeight == 0 ? 12.0f : static_cast<REAL>(copy.lfHeight);
    }
    ok_ = size_ > 0;
}

Status Font::GetFamily(FontFamily* family) const
{
    if (!family) return InvalidParameter;
    *family = family_;
    return Ok;
}

REAL Font::EmPixels() const { return size_ * UnitPixels(unit_); }

REAL Font::GetHeight(REAL dpi) const
{
    if (!ok_ || !gdi::FontsAvailable()) return 0;
    const qreal em = EmPixels() * dpi / 96.0;
    // A NaN would pass through the clamp below and has no defined rounding.
    if (!std::isfinite(em)) return 0;
    // Qt takes whole pixel sizes, so the spacing is measured at the nearest one and scaled back:
    // an em of 10.4 is measured at 10 and multiplied by 1.04. Ems under 1 or over 4096 are
    // measured at that limit and scaled likewise.
    const int pixels = static_cast<int>(std::lround(std::clamp<qreal>(em, 1, 4096)));
    return static_cast<REAL>(QFontMetricsF(QtFont(pixels)).lineSpacing() * em / pixels);
}

REAL Font::GetHeight(const Graphics* graphics) const
{
    if (!graphics) return GetHeight(96.0f);
    // In the graphics' page units.
    return GetHeight(96.0f) / graphics->PageUnitPixels();
}

Status Font::GetLogFontA(const Graphics*, LOGFONTA* log) const
{
    if (!log) return InvalidParameter;
    // The zeroes also supply the face name's terminator, as the strncpy below fills at most
    // LF_FACESIZE - 1 bytes.
    std::memset(log, 0, sizeof *log);
    // Negative marks an em height, which FromLog reads back as it stands; 10 points (13.33 pixels)
    // give -13.
    log->lfHeight = -conv::RoundToInt(EmPixels());
    log->lfWeight = weight_ > 0 ? weight_ : ((style_ & FontStyleBold) ? FW_BOLD : FW_NORMAL);
    log->lfItalic = (style_ & FontStyleItalic) ? 1 : 0;
    log->lfUnderline = (style_ & FontStyleUnderline) ? 1 : 0;
    log->lfStrikeOut = (style_ & FontStyleStrikeout) ? 1 : 0;
    log->lfCharSet = DEFAULT_CHARSET;
    log->lfQuality = quality_;
    const QString face = family_.QtFamily();
    const std::string gbk = ::text::Utf16ToGbk(reinterpret_cast<const char16_t*>(face.utf16()), static_cast<size_t>(face.size()));
    std::strncpy(log->lfFaceName, gbk.c_str(), LF_FACESIZE - 1);
    return Ok;
}

QFont Font::QtFont(int pixelSize) const
{
    QFont f = text::StyledFont(family_.QtFamily(), style_);
    // Comes after StyledFont so that a record's own weight overrides the one the style chose; the
    // clamp keeps to the range Qt accepts.
    if (weight_ > 0) f.setWeight(static_cast<QFont::Weight>(std::clamp<LONG>(weight_, 1, 1000)));
    if (quality_ == NONANTIALIASED_QUALITY) f.setStyleStrategy(QFont::NoAntialias);
    // Qt refuses a pixel size of zero or less.
    f.setPixelSize(std::max(1, pixelSize));
    return f;
}

// ---------------------------------------------------------------- formats

StringFormat::StringFormat(INT formatFlags, WORD) : flags_(formatFlags) {}

StringFormat::StringFormat(const StringFormat* format)
{
    // A null format leaves the defaults of the fields in place.
    if (format) *this = *format;
}

const StringFormat* StringFormat::GenericDefault()
{
    static const StringFormat format;
    return &format;
}

const StringFormat* StringFormat::GenericTypographic()
{
    // Built once by the lambda, which can set the private fields directly; typographic_ has no
    // setter.
    static const StringFormat format = [] {
        StringFormat f(StringFormatFlagsNoClip | StringFormatFlagsLineLimit | StringFormatFlagsNoFitBlackBox);
        f.trimming_ = StringTrimmingNone;
        f.typographic_ = true;
        return f;
    }();
    return &format;
}

Status StringFormat::SetFormatFlags(INT flags)
{
    flags_ = flags;
    return Ok;
}

Status StringFormat::SetAlignment(StringAlignment align)
{
    // Relies on the enumeration running from Near to Far; a refused value leaves the old alignment
    // in place.
    if (align < StringAlignmentNear || align > StringAlignmentFar) return InvalidParameter;
    align_ = align;
    return Ok;
}

Status StringFormat::SetLineAlignment(StringAlignment align)
{
    if (align < StringAlignmentNear || align > StringAlignmentFar) return InvalidParameter;
    lineAlign_ = align;
    return Ok;
}

Status StringFormat::SetTrimming(StringTrimming trimming)
{
    trimming_ = trimming;
    return Ok;
}

}  // namespace Gdiplus
