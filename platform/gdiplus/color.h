// GDI+ colours: a 32-bit ARGB value (alpha in the top byte, red in bits 16-23), and the
// conversions from and to a COLORREF (red in the low byte).
#pragma once

#include "platform/gdiplus/types.h"

namespace Gdiplus {

class Color {
public:
    enum : ARGB {
        Black = 0xFF000000u,
        White = 0xFFFFFFFFu,
        Red = 0xFFFF0000u,
        Green = 0xFF008000u,
        Blue = 0xFF0000FFu,
        Gray = 0xFF808080u,
        Transparent = 0x00FFFFFFu,
    };
    enum { AlphaShift = 24, RedShift = 16, GreenShift = 8, BlueShift = 0 };

    Color() : argb_(Black) {}
    Color(ARGB argb) : argb_(argb) {}
    Color(BYTE r, BYTE g, BYTE b) : argb_(MakeARGB(255, r, g, b)) {}
    Color(BYTE a, BYTE r, BYTE g, BYTE b) : argb_(MakeARGB(a, r, g, b)) {}

    static ARGB MakeARGB(BYTE a, BYTE r, BYTE g, BYTE b)
    {
        return (static_cast<ARGB>(a) << AlphaShift) | (static_cast<ARGB>(r) << RedShift) |
               (static_cast<ARGB>(g) << GreenShift) | static_cast<ARGB>(b);
    }

    BYTE GetA() const { return static_cast<BYTE>(argb_ >> AlphaShift); }
    BYTE GetAlpha() const { return GetA(); }
    BYTE GetR() const { return static_cast<BYTE>(argb_ >> RedShift); }
    BYTE GetRed() const { return GetR(); }
    BYTE GetG() const { return static_cast<BYTE>(argb_ >> GreenShift); }
    BYTE GetGreen() const { return GetG(); }
    BYTE GetB() const { return static_cast<BYTE>(argb_); }
    BYTE GetBlue() const { return GetB(); }
    ARGB GetValue() const { return argb_; }
    void SetValue(ARGB argb) { argb_ = argb; }

    // An opaque colour from a COLORREF; its top byte is ignored.
    void SetFromCOLORREF(COLORREF rgb) { argb_ = MakeARGB(255, GetRValue(rgb), GetGValue(rgb), GetBValue(rgb)); }
    COLORREF ToCOLORREF() const { return RGB(GetR(), GetG(), GetB()); }

    bool operator==(const Color& o) const { return argb_ == o.argb_; }
    bool operator!=(const Color& o) const { return argb_ != o.argb_; }

private:
    ARGB argb_;
};

}  // namespace Gdiplus
