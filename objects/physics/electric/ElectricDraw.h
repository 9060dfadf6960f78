// Drawing helpers of the circuit and magnet apparatus.
#pragma once

namespace Gdiplus {
class Brush;
class Graphics;
}  // namespace Gdiplus

namespace phyelectric {

// Text in bold 宋体 of the size in pixels, anti-aliased, from its top-left corner at (x, y).
void DrawBoldText(Gdiplus::Graphics& g, const char16_t* text, float size, float x, float y,
                  const Gdiplus::Brush& brush);

// Text in regular Arial of the size in pixels, from its top-left corner at (x, y).
void DrawArialText(Gdiplus::Graphics& g, const char16_t* text, float size, float x, float y,
                   const Gdiplus::Brush& brush);

}  // namespace phyelectric
