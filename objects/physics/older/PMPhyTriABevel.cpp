/*
 * Draws a right triangle set 5 inside the work rectangle and writes its base angle in red. bLeft
 * puts the upright side at the left or the right, and the label goes to the opposite lower corner,
 * where the slope meets the base.
 */
#include "objects/physics/older/PMPhyTriABevel.h"

#include <cmath>

#include "objects/physics/older/DTPhyTriABevel.h"
#include "platform/gdiplus/gdiplus.h"

namespace {

constexpr DWORD kLabelArgb = 0xFFFF0000u;

}  // namespace

CPMPhyTriABevel::CPMPhyTriABevel() = default;

CPMPhyTriABevel::~CPMPhyTriABevel() = default;

CDTPhyTriABevel* CPMPhyTriABevel::GetData() const { return static_cast<CDTPhyTriABevel*>(m_pData); }

int CPMPhyTriABevel::GetLineWidth() const { return GetData()->LineWidth; }

int CPMPhyTriABevel::DrawPicture(Gdiplus::Graphics& g, const RECT& work)
{
    const CDTPhyTriABevel& d = *GetData();
    const double L = work.left, T = work.top, R = work.right, B = work.bottom;
    Gdiplus::Pen pen(Gdiplus::Color(Opaque(d.LineColor)), static_cast<float>(d.LineWidth));
    const Gdiplus::PointF triangle[] = {
        {static_cast<float>(d.bLeft ? L + 5 : R - 5), static_cast<float>(T + 5)},
        {static_cast<float>(L + 5), static_cast<float>(B - 5)},
        {static_cast<float>(R - 5), static_cast<float>(B - 5)},
    };
    g.DrawPolygon(&pen, triangle, 3);
    Gdiplus::SolidBrush fill{Gdiplus::Color(Opaque(d.FillColor))};
    // Filling after the outline covers the inner part of the pen's stroke; the other order would
    // show its full width.
    g.FillPolygon(&fill, triangle, 3, Gdiplus::FillModeAlternate);

    // The 10 is both margins together. A work area of 110 by 110 gives two legs of 100 and so 45
    // degrees. A base of zero or less is shown as 0 degrees.
    const double angle = R - L - 10 < 1 ? 0.0 : std::atan2(B - T - 10, R - L - 10) * kPhyDegreesPerRadian;
    Gdiplus::SolidBrush red{Gdiplus::Color(kLabelArgb)};
    // Left of the lower right corner, or right of the lower left one.
    if (d.bLeft)
        DrawDegrees(g, angle, static_cast<float>(R - 5 - 3), static_cast<float>(B - 25), red, true);
    else
        DrawDegrees(g, angle, static_cast<float>(L + 5), static_cast<float>(B - 25), red, false);
    return 2;
}
