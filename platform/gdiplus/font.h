// GDI+ fonts: families by name (the faces works name are mapped by the gdi face map; a
// family that is neither mapped nor installed is not found), fonts of an em size in a unit
// or from a LOGFONT, and string formats (alignment, flags, trimming).
#pragma once

#include <memory>

#include "platform/gdi/font.h"
#include "platform/gdiplus/types.h"

class QFont;
class QString;

namespace Gdiplus {

class FontCollection;
class Graphics;

class FontFamily {
public:
    FontFamily();
    FontFamily(const WCHAR* name, const FontCollection* fontCollection = nullptr);
    FontFamily* Clone() const { return new FontFamily(*this); }

    static const FontFamily* GenericSansSerif();
    static const FontFamily* GenericSerif();
    static const FontFamily* GenericMonospace();

    // The name as asked for (at most LF_FACESIZE characters with the terminator).
    Status GetFamilyName(WCHAR name[LF_FACESIZE], WORD language = 0) const;
    BOOL IsAvailable() const { return available_ ? TRUE : FALSE; }
    BOOL IsStyleAvailable(INT style) const { return IsAvailable(); }
    // Design metrics in units of an em of 2048.
    WORD GetEmHeight(INT style) const;
    WORD GetCellAscent(INT style) const;
    WORD GetCellDescent(INT style) const;
    WORD GetLineSpacing(INT style) const;
    Status GetLastStatus() const
    {
        Status s = last_;
        last_ = Ok;
        return s;
    }

    // The family to ask Qt for.
    const QString& QtFamily() const;

private:
    friend class Font;
    FontFamily(const QString& qtFamily, bool available);
    WORD Design(double value) const;

    // The name as asked for, which is also the family asked of Qt; null for none.
    std::shared_ptr<const QString> name_;
    bool available_ = false;
    mutable Status last_ = Ok;
};

class Font {
public:
    Font(const FontFamily* family, REAL emSize, INT style = FontStyleRegular, Unit unit = UnitPoint);
    Font(const WCHAR* familyName, REAL emSize, INT style = FontStyleRegular, Unit unit = UnitPoint,
         const FontCollection* fontCollection = nullptr);
    // A font from a LOGFONT as GDI makes it for the context (height in pixels; a negative
    // height is the em height); escapement and orientation are not used.
    Font(HDC hdc, const LOGFONTA* logfont);
    Font(HDC hdc, HFONT hfont);
    explicit Font(HDC hdc);
    Font* Clone() const { return new Font(*this); }

    Status GetFamily(FontFamily* family) const;
    REAL GetSize() const { return size_; }
    Unit GetUnit() const { return unit_; }
    INT GetStyle() const { return style_; }
    // Line spacing in the graphics' units (pixels without one).
    REAL GetHeight(const Graphics* graphics) const;
    REAL GetHeight(REAL dpi) const;
    BOOL IsAvailable() const { return ok_ ? TRUE : FALSE; }
    Status GetLogFontA(const Graphics* g, LOGFONTA* logfontA) const;
    Status GetLastStatus() const
    {
        Status s = last_;
        last_ = Ok;
        return s;
    }

    const QString& QtFamily() const { return family_.QtFamily(); }
    // The em height in pixels at 96 dots per inch (world units for UnitWorld).
    REAL EmPixels() const;
    // A Qt font of this family and style at a whole pixel size.
    QFont QtFont(int pixelSize) const;
    bool Antialiased() const { return quality_ != NONANTIALIASED_QUALITY; }

private:
    void FromLog(const LOGFONTA& log);

    FontFamily family_;
    REAL size_ = 0;
    INT style_ = FontStyleRegular;
    Unit unit_ = UnitPoint;
    BYTE quality_ = DEFAULT_QUALITY;
    LONG weight_ = 0;  // from a LOGFONT; 0 when the style decides
    bool ok_ = false;
    mutable Status last_ = Ok;
};

class StringFormat {
public:
    explicit StringFormat(INT formatFlags = 0, WORD language = 0);
    explicit StringFormat(const StringFormat* format);
    StringFormat* Clone() const { return new StringFormat(*this); }
    // The default format pads each line by a sixth of the em at both ends; the typographic
    // one does not pad and neither wraps nor clips.
    static const StringFormat* GenericDefault();
    static const StringFormat* GenericTypographic();

    Status SetFormatFlags(INT flags);
    INT GetFormatFlags() const { return flags_; }
    Status SetAlignment(StringAlignment align);
    StringAlignment GetAlignment() const { return align_; }
    Status SetLineAlignment(StringAlignment align);
    StringAlignment GetLineAlignment() const { return lineAlign_; }
    Status SetTrimming(StringTrimming trimming);
    StringTrimming GetTrimming() const { return trimming_; }
    Status GetLastStatus() const { return Ok; }

    bool Typographic() const { return typographic_; }

private:
    INT flags_ = 0;
    StringAlignment align_ = StringAlignmentNear;
    StringAlignment lineAlign_ = StringAlignmentNear;
    StringTrimming trimming_ = StringTrimmingCharacter;
    bool typographic_ = false;
};

}  // namespace Gdiplus
