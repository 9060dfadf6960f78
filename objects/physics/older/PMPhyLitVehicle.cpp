/*
 * Draws the trolley in the inset rectangle: a filled body whose lower edge rests on two wheels.
 * The sizes follow from the rectangle's width, and each shape is outlined first and then filled.
 */
#include "objects/physics/older/PMPhyLitVehicle.h"

#include "objects/physics/older/DTPhyLitVehcile.h"
#include "platform/gdiplus/gdiplus.h"

CPMPhyLitVehicle::CPMPhyLitVehicle() = default;

CPMPhyLitVehicle::~CPMPhyLitVehicle() = default;

CDTPhyLitVehcile* CPMPhyLitVehicle::GetData() const { return static_cast<CDTPhyLitVehcile*>(m_pData); }

int CPMPhyLitVehicle::GetLineWidth() const { return GetData()->LineWidth; }

int CPMPhyLitVehicle::DrawPicture(Gdiplus::Graphics& g, const RECT& work)
{
    const CDTPhyLitVehcile& d = *GetData();
    const long long L = work.left, T = work.top, R = work.right, B = work.bottom;
    // A wheel is a sixth of the width across. At a width of 120 the wheels cover 20..40 and
    // 80..100, and the body stops 20 above the bottom. The division drops any remainder, which is
    // left at the right.
    const long long a = (R - L) / 6;
    const auto f = [](long long v) { return static_cast<float>(v); };
    Gdiplus::Pen pen(Gdiplus::Color(Opaque(d.LineColor)), static_cast<float>(d.LineWidth));
    Gdiplus::SolidBrush fill{Gdiplus::Color(Opaque(d.FillColor))};
    // The body ends where the wheels begin.
    g.DrawRectangle(&pen, f(L), f(T), f(R - L), f(B - a - T));
    // The fill comes after the outline and starts one pixel inside its path, so the outer part of
    // the line stays visible.
    g.FillRectangle(&fill, f(L + 1), f(T + 1), f(R - L - 2), f(B - a - T - 2));
    g.DrawEllipse(&pen, f(L + a), f(B - a), f(a), f(a));
    g.FillEllipse(&fill, f(L + a), f(B - a), f(a), f(a));
    g.DrawEllipse(&pen, f(L + 4 * a), f(B - a), f(a), f(a));
    g.FillEllipse(&fill, f(L + 4 * a + 1), f(B - a + 1), f(a - 2), f(a - 2));
    return 2;
}
