/*
 * Draws apparatus labels in one of two typefaces through a shared helper that builds the font anew
 * for each call.
 */
#include "objects/physics/electric/ElectricDraw.h"

#include <string>

#include "platform/gdiplus/gdiplus.h"

namespace phyelectric {

namespace {

void DrawText(Gdiplus::Graphics& g, const char16_t* face, int style, const char16_t* text, float size, float x,
              float y, const Gdiplus::Brush& brush)
{
    Gdiplus::FontFamily family(reinterpret_cast<const WCHAR*>(face));
    Gdiplus::Font font(&family, size, style, Gdiplus::UnitPixel);
    // The copy supplies the length DrawString needs, counted in UTF-16 units, so text must be
    // non-null and zero-terminated.
    const std::u16string s(text);
    g.DrawString(reinterpret_cast<const WCHAR*>(s.c_str()), static_cast<INT>(s.size()), &font,
                 Gdiplus::PointF(x, y), &brush);
}

}  // namespace

void DrawBoldText(Gdiplus::Graphics& g, const char16_t* text, float size, float x, float y,
                  const Gdiplus::Brush& brush)
{
    // The hint stays set on g after the call, so later text drawn through the same Graphics is
    // affected too.
    g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
    DrawText(g, u"宋体", Gdiplus::FontStyleBold, text, size, x, y, brush);
}

void DrawArialText(Gdiplus::Graphics& g, const char16_t* text, float size, float x, float y,
                   const Gdiplus::Brush& brush)
{
    DrawText(g, u"Arial", Gdiplus::FontStyleRegular, text, size, x, y, brush);
}

}  // namespace phyelectric
