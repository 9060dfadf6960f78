/*
 * Moves character and paragraph styles between three shapes: the caller's rich-edit records, the
 * CharStyle and ParaStyle structs, and Qt document formats. An incoming record is brought to its
 * wide form, and the fields its mask names are merged into a style. The style then goes into a Qt
 * format twice: as exact values under private property ids, and as the pixel font, margins and
 * colours that draw it. Reading back uses the private ids alone, so rounding to pixels never
 * alters the stored twips. The record writers pick a layout from the cbSize the caller has already
 * filled in.
 */
#include "platform/richedit/formats.h"

#include <algorithm>
#include <cstring>

#include "platform/gdi/font.h"
#include "platform/text/codepage.h"

namespace richedit {
namespace {

constexpr size_t kAnsiSize = sizeof(CHARFORMAT2A);
constexpr size_t kWideSize = sizeof(CHARFORMAT2W);

// Where a style lives in a document format.
enum Property {
    // Numbered from above UserProperty, clear of Qt's own ids. kEffects doubles as the mark that a
    // character format holds a style.
    kEffects = QTextFormat::UserProperty + 1,
    kTwips,
    kOffset,
    kColor,
    kBack,
    kCharset,
    kPitch,
    kFace,
    // The ids from here on belong to block formats, where kAlignment is the mark.
    kAlignment,
    kLeft,
    kRight,
    kFirst,
    kBefore,
    kAfter,
};

// Text heights stay within what a font can be made at.
LONG ClampTwips(LONG twips) { return std::clamp<LONG>(twips, 20, 32760); }

// MulDiv rounds to the nearest pixel: at 96 dpi, 720 twips give 48 and 200 twips give 13 (from
// 13.33).
int Pixels(LONG twips, int dpi) { return MulDiv(twips, dpi, 1440); }

// Stops at the terminator or at the end of the array, so a name that fills the whole array needs
// no terminator.
std::u16string FaceOf(const WCHAR* face)
{
    std::u16string out;
    for (size_t i = 0; i < LF_FACESIZE && face[i]; ++i) out.push_back(static_cast<char16_t>(face[i]));
    return out;
}

}  // namespace

// Compares the colours as stored, even when an automatic bit means they aren't drawn.
bool CharStyle::operator==(const CharStyle& o) const
{
    return effects == o.effects && twips == o.twips && offset == o.offset && color == o.color && back == o.back &&
           charset == o.charset && pitchAndFamily == o.pitchAndFamily && face == o.face;
}

bool ReadCharFormat(const void* record, CHARFORMAT2W* out)
{
    if (!record || !out) return false;
    UINT size = 0;
    // Copied out rather than read through a cast, so record may have any alignment.
    std::memcpy(&size, record, sizeof(size));
    CHARFORMAT2W w{};
    if (size == kWideSize) {
        std::memcpy(&w, record, kWideSize);
    } else if (size == kAnsiSize) {
        CHARFORMAT2A a;
        std::memcpy(&a, record, kAnsiSize);
        w.cbSize = kWideSize;
        w.dwMask = a.dwMask;
        w.dwEffects = a.dwEffects;
        w.yHeight = a.yHeight;
        w.yOffset = a.yOffset;
        w.crTextColor = a.crTextColor;
        w.bCharSet = a.bCharSet;
        w.bPitchAndFamily = a.bPitchAndFamily;
        // The length is bounded because an ANSI name may fill its array without a terminator.
        const std::u16string face = text::GbkToUtf16(a.szFaceName, strnlen(a.szFaceName, LF_FACESIZE));
        // Stops one short of the array; w began zeroed, so the name stays terminated.
        for (size_t i = 0; i < face.size() && i + 1 < LF_FACESIZE; ++i) w.szFaceName[i] = face[i];
        w.wWeight = a.wWeight;
        w.sSpacing = a.sSpacing;
        w.crBackColor = a.crBackColor;
        w.lcid = a.lcid;
        w.sStyle = a.sStyle;
        w.wKerning = a.wKerning;
        w.bUnderlineType = a.bUnderlineType;
        w.bAnimation = a.bAnimation;
        w.bRevAuthor = a.bRevAuthor;
    } else {
        return false;
    }
    *out = w;
    // out is written only on success; a record of another size leaves it as it was.
    return true;
}

CHARFORMAT2W ToCharFormat(const CharStyle& style)
{
    CHARFORMAT2W w{};
    w.cbSize = kWideSize;
    // CFM_ALL lacks the background bit, so it is added here.
    w.dwMask = CFM_ALL | CFM_BACKCOLOR;
    w.dwEffects = style.effects;
    w.yHeight = style.twips;
    w.yOffset = style.offset;
    w.crTextColor = style.color;
    w.crBackColor = style.back;
    w.bCharSet = style.charset;
    w.bPitchAndFamily = style.pitchAndFamily;
    for (size_t i = 0; i < style.face.size() && i + 1 < LF_FACESIZE; ++i) w.szFaceName[i] = style.face[i];
    // Weight isn't kept in a style: it is derived from the bold bit, so a record's other weights
    // come back as one of these two.
    w.wWeight = (style.effects & CFE_BOLD) ? FW_BOLD : FW_NORMAL;
    return w;
}

// The caller must set cbSize first. The rest of the record is overwritten, and mask only lands in
// dwMask: values it doesn't name are filled in as well.
bool WriteCharFormat(const CharStyle& style, DWORD mask, void* record)
{
    if (!record) return false;
    UINT size = 0;
    std::memcpy(&size, record, sizeof(size));
    CHARFORMAT2W w = ToCharFormat(style);
    w.dwMask = mask;
    if (size == kWideSize) {
        std::memcpy(record, &w, kWideSize);
        return true;
    }
    if (size != kAnsiSize) return false;
    CHARFORMAT2A a{};
    a.cbSize = kAnsiSize;
    a.dwMask = w.dwMask;
    a.dwEffects = w.dwEffects;
    a.yHeight = w.yHeight;
    a.yOffset = w.yOffset;
    a.crTextColor = w.crTextColor;
    a.bCharSet = w.bCharSet;
    a.bPitchAndFamily = w.bPitchAndFamily;
    const std::string face = text::Utf16ToGbk(style.face);
    // One byte less than the array, so the zeroed last byte still ends the name.
    std::memcpy(a.szFaceName, face.data(), std::min<size_t>(face.size(), LF_FACESIZE - 1));
    a.wWeight = w.wWeight;
    a.crBackColor = w.crBackColor;
    std::memcpy(record, &a, kAnsiSize);
    return true;
}

void ApplyCharFormat(CharStyle& style, const CHARFORMAT2W& cf)
{
    const DWORD m = cf.dwMask;
    // For these six the CFM_ and CFE_ bits have equal values, so one constant tests the mask and
    // picks the effect.
    const DWORD flags[] = {CFE_BOLD, CFE_ITALIC, CFE_UNDERLINE, CFE_STRIKEOUT, CFE_PROTECTED, CFE_LINK};
    for (DWORD f : flags)
        if (m & f) style.effects = (style.effects & ~f) | (cf.dwEffects & f);
    // The two scripts are replaced as a pair. With only CFE_SUPERSCRIPT in the mask and no effects
    // set, an earlier subscript is cleared too.
    if (m & (CFE_SUBSCRIPT | CFE_SUPERSCRIPT))
        style.effects = (style.effects & ~(CFE_SUBSCRIPT | CFE_SUPERSCRIPT)) | (cf.dwEffects & (CFE_SUBSCRIPT | CFE_SUPERSCRIPT));
    // The sign of a height is dropped before clamping: -240 is stored as 240, and 0 becomes 20.
    if (m & CFM_SIZE) style.twips = ClampTwips(cf.yHeight < 0 ? -cf.yHeight : cf.yHeight);
    if (m & CFM_OFFSET) style.offset = std::clamp<LONG>(cf.yOffset, -32760, 32760);
    if (m & CFM_COLOR) {
        // CFM_COLOR covers the automatic bit as well as the value, so a record that gives a plain
        // colour also ends automatic colour.
        style.effects = (style.effects & ~CFE_AUTOCOLOR) | (cf.dwEffects & CFE_AUTOCOLOR);
        style.color = cf.crTextColor & 0xFFFFFF;
    }
    if (m & CFM_BACKCOLOR) {
        style.effects = (style.effects & ~CFE_AUTOBACKCOLOR) | (cf.dwEffects & CFE_AUTOBACKCOLOR);
        style.back = cf.crBackColor & 0xFFFFFF;
    }
    if (m & CFM_CHARSET) style.charset = cf.bCharSet;
    if (m & CFM_FACE) {
        style.face = FaceOf(cf.szFaceName);
        // Pitch and family have no mask bit of their own here; they travel with the face, while
        // the character set has CFM_CHARSET.
        style.pitchAndFamily = cf.bPitchAndFamily;
    }
}

DWORD DifferingMask(const CharStyle& a, const CharStyle& b)
{
    DWORD m = 0;
    const DWORD diff = a.effects ^ b.effects;
    m |= diff & (CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT | CFM_PROTECTED | CFM_LINK);
    // Both bits are reported when either differs, matching the way ApplyCharFormat replaces them
    // together.
    if (diff & (CFE_SUBSCRIPT | CFE_SUPERSCRIPT)) m |= CFE_SUBSCRIPT | CFE_SUPERSCRIPT;
    if (a.twips != b.twips) m |= CFM_SIZE;
    if (a.offset != b.offset) m |= CFM_OFFSET;
    if ((diff & CFE_AUTOCOLOR) || a.color != b.color) m |= CFM_COLOR;
    if ((diff & CFE_AUTOBACKCOLOR) || a.back != b.back) m |= CFM_BACKCOLOR;
    if (a.charset != b.charset) m |= CFM_CHARSET;
    if (a.face != b.face || a.pitchAndFamily != b.pitchAndFamily) m |= CFM_FACE;
    return m;
}

void ApplyParaFormat(ParaStyle& style, const PARAFORMAT2& pf)
{
    const DWORD m = pf.dwMask;
    if ((m & PFM_ALIGNMENT) && pf.wAlignment >= PFA_LEFT && pf.wAlignment <= PFA_JUSTIFY) style.alignment = pf.wAlignment;
    const LONG limit = 31680;  // 22 inches
    if (m & PFM_STARTINDENT) {
        // The record gives the first line's position, the style that of the other lines. Keeping
        // firstIndent moves the paragraph as a whole: with firstIndent -360, a start of 1000 makes
        // leftIndent 1360.
        const LONG start = std::clamp<LONG>(pf.dxStartIndent, -limit, limit);
        style.leftIndent = start - style.firstIndent;
    }
    if (m & PFM_OFFSET) {
        // The offset places the later lines relative to the first, which stays put: from a start
        // of 1000, an offset of 360 gives leftIndent 1360 and firstIndent -360.
        const LONG start = style.leftIndent + style.firstIndent;
        const LONG offset = std::clamp<LONG>(pf.dxOffset, -limit, limit);
        style.leftIndent = start + offset;
        style.firstIndent = -offset;
    }
    if (m & PFM_RIGHTINDENT) style.rightIndent = std::clamp<LONG>(pf.dxRightIndent, -limit, limit);
}

void WriteParaFormat(const ParaStyle& style, PARAFORMAT2* pf)
{
    if (!pf) return;
    const UINT size = pf->cbSize;
    // Only a full-size record is cleared past byte 156, where dySpaceBefore begins; with any other
    // cbSize the caller may own no more than that.
    std::memset(pf, 0, size == sizeof(PARAFORMAT2) ? sizeof(PARAFORMAT2) : PARAFORMAT_SIZE);
    pf->cbSize = size;
    pf->dwMask = PFM_ALIGNMENT | PFM_STARTINDENT | PFM_RIGHTINDENT | PFM_OFFSET;
    pf->wAlignment = style.alignment;
    // The inverse of ApplyParaFormat: leftIndent 720 with firstIndent -360 is written as start
    // 360, offset 360.
    pf->dxStartIndent = style.leftIndent + style.firstIndent;
    pf->dxOffset = -style.firstIndent;
    pf->dxRightIndent = style.rightIndent;
    if (size == sizeof(PARAFORMAT2)) {
        pf->dySpaceBefore = style.spaceBefore;
        pf->dySpaceAfter = style.spaceAfter;
    }
}

QFont FontOf(const CharStyle& style, int dpi)
{
    LOGFONT log{};
    // Negative asks for character height rather than cell height. At least 1, since a zero height
    // would select a default size.
    log.lfHeight = -std::max(1, Pixels(style.twips, dpi));
    log.lfWeight = (style.effects & CFE_BOLD) ? FW_BOLD : FW_NORMAL;
    log.lfItalic = (style.effects & CFE_ITALIC) ? 1 : 0;
    log.lfUnderline = (style.effects & CFE_UNDERLINE) ? 1 : 0;
    log.lfStrikeOut = (style.effects & CFE_STRIKEOUT) ? 1 : 0;
    log.lfCharSet = style.charset;
    log.lfPitchAndFamily = style.pitchAndFamily;
    const std::string face = text::Utf16ToGbk(style.face);
    std::memcpy(log.lfFaceName, face.data(), std::min<size_t>(face.size(), LF_FACESIZE - 1));
    return gdi::Font(log).QtFont();
}

QTextCharFormat ToTextFormat(const CharStyle& style, int dpi)
{
    QTextCharFormat f;
    f.setProperty(kEffects, static_cast<uint>(style.effects));
    f.setProperty(kTwips, static_cast<int>(style.twips));
    f.setProperty(kOffset, static_cast<int>(style.offset));
    f.setProperty(kColor, static_cast<uint>(style.color));
    f.setProperty(kBack, static_cast<uint>(style.back));
    f.setProperty(kCharset, static_cast<int>(style.charset));
    f.setProperty(kPitch, static_cast<int>(style.pitchAndFamily));
    f.setProperty(kFace, QString::fromStdU16String(style.face));

    // The font carries no script position, so superscript and subscript are set apart from it
    // below; superscript wins if both bits are on.
    f.setFont(FontOf(style, dpi), QTextCharFormat::FontPropertiesAll);
    if (!(style.effects & CFE_AUTOCOLOR))
        f.setForeground(QColor(GetRValue(style.color), GetGValue(style.color), GetBValue(style.color)));
    if (!(style.effects & CFE_AUTOBACKCOLOR))
        f.setBackground(QColor(GetRValue(style.back), GetGValue(style.back), GetBValue(style.back)));
    if (style.effects & CFE_SUPERSCRIPT) f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    else if (style.effects & CFE_SUBSCRIPT) f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    return f;
}

bool HasStyle(const QTextCharFormat& format) { return format.hasProperty(kEffects); }
bool HasStyle(const QTextBlockFormat& format) { return format.hasProperty(kAlignment); }

CharStyle FromTextFormat(const QTextCharFormat& format)
{
    CharStyle s;
    if (!format.hasProperty(kEffects)) return s;
    // Stored as uint, so it is read through the variant: intProperty gives 0 for a property that
    // isn't an int.
    s.effects = format.property(kEffects).toUInt();
    s.twips = format.intProperty(kTwips);
    s.offset = format.intProperty(kOffset);
    s.color = format.property(kColor).toUInt();
    s.back = format.property(kBack).toUInt();
    s.charset = static_cast<BYTE>(format.intProperty(kCharset));
    s.pitchAndFamily = static_cast<BYTE>(format.intProperty(kPitch));
    s.face = format.stringProperty(kFace).toStdU16String();
    return s;
}

QTextBlockFormat ToBlockFormat(const ParaStyle& style, int dpi)
{
    QTextBlockFormat f;
    f.setProperty(kAlignment, static_cast<int>(style.alignment));
    f.setProperty(kLeft, static_cast<int>(style.leftIndent));
    f.setProperty(kRight, static_cast<int>(style.rightIndent));
    f.setProperty(kFirst, static_cast<int>(style.firstIndent));
    f.setProperty(kBefore, static_cast<int>(style.spaceBefore));
    f.setProperty(kAfter, static_cast<int>(style.spaceAfter));
    switch (style.alignment) {
    // AlignAbsolute keeps left and right from being mirrored in right-to-left paragraphs.
    case PFA_RIGHT: f.setAlignment(Qt::AlignRight | Qt::AlignAbsolute); break;
    case PFA_CENTER: f.setAlignment(Qt::AlignHCenter); break;
    case PFA_JUSTIFY: f.setAlignment(Qt::AlignJustify); break;
    default: f.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute); break;
    }
    f.setLeftMargin(Pixels(style.leftIndent, dpi));
    f.setRightMargin(Pixels(style.rightIndent, dpi));
    // A negative firstIndent becomes a negative text indent, which gives a hanging first line.
    f.setTextIndent(Pixels(style.firstIndent, dpi));
    f.setTopMargin(Pixels(style.spaceBefore, dpi));
    f.setBottomMargin(Pixels(style.spaceAfter, dpi));
    return f;
}

ParaStyle FromBlockFormat(const QTextBlockFormat& format)
{
    ParaStyle s;
    // Without the mark the caller gets a default ParaStyle, not zeros read from absent properties.
    if (!format.hasProperty(kAlignment)) return s;
    s.alignment = static_cast<WORD>(format.intProperty(kAlignment));
    s.leftIndent = format.intProperty(kLeft);
    s.rightIndent = format.intProperty(kRight);
    s.firstIndent = format.intProperty(kFirst);
    s.spaceBefore = format.intProperty(kBefore);
    s.spaceAfter = format.intProperty(kAfter);
    return s;
}

}  // namespace richedit
