#include "objects/physics/electric/ElectricDraw.h"

#include <string>

#include "platform/gdiplus/gdiplus.h"

namespace phyelectric {

namespace {
const char16_t kFace[] = u"宋体";
}  // namespace

void DrawBoldText(Gdiplus::Graphics& g, const char16_t* text, float size, float x, float y,
                  const Gdiplus::Brush& brush)
{
    Gdiplus::FontFamily family(reinterpret_cast<const WCHAR*>(kFace));
    Gdiplus::Font font(&family, size, Gdiplus::FontStyleBold, Gdiplus::UnitPixel);
    g.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
    const std::u16string s(text);
    g.DrawString(reinterpret_cast<const WCHAR*>(s.c_str()), static_cast<INT>(s.size()), &font,
                 Gdiplus::PointF(x, y), &brush);
}

}  // namespace phyelectric
