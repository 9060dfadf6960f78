/*
 * Paints a path in two passes, the fill first so that it cannot tint the outline.
 */
#include "objects/physics/mechanics/ZVDMechanicsFrame.h"

#include "platform/gdiplus/gdiplus.h"

namespace mech {

void FillAndOutline(Gdiplus::Graphics& g, const Gdiplus::GraphicsPath& path, const Gdiplus::Pen& pen, DWORD fill)
{
    Gdiplus::SolidBrush brush{Gdiplus::Color(fill)};
    g.FillPath(&brush, &path);
    g.DrawPath(&pen, &path);
}

}  // namespace mech
