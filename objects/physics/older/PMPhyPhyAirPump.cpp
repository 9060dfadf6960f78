/*
 * Draws the cylinder from the lengths in the data, not from the size of the rectangle. DrawPicture
 * moves the origin to the rectangle's corner, draws walls, piston and rod, and lays the
 * translucent air over them last.
 */
#include "objects/physics/older/PMPhyPhyAirPump.h"

#include "objects/physics/older/DTPhyAirPump.h"
#include "platform/gdiplus/gdiplus.h"

namespace {

// An alpha of 127 out of 255 lets the lines under the air show through.
constexpr BYTE kAirAlpha = 0x7F;

}  // namespace

CPMPhyPhyAirPump::CPMPhyPhyAirPump() = default;

CPMPhyPhyAirPump::~CPMPhyPhyAirPump() = default;

CDTPhyAirPump* CPMPhyPhyAirPump::GetData() const { return static_cast<CDTPhyAirPump*>(m_pData); }

int CPMPhyPhyAirPump::GetLineWidth() const { return GetData()->LineWidth; }

int CPMPhyPhyAirPump::DrawPicture(Gdiplus::Graphics& g, const RECT& work)
{
    // The shift is prepended so that it acts before the turn Draw has set; appended, it would move
    // the picture after turning and put it off its centre.
    const CDTPhyAirPump& d = *GetData();
    // Laid out from the top-left corner; the rectangle's size only moves the turning centre.
    g.TranslateTransform(static_cast<float>(work.left), static_cast<float>(work.top), Gdiplus::MatrixOrderPrepend);
    // P is the picture's own margin, as IsInset is not overridden. For LineWidth 2, H = 40, A =
    // 60, D = 30 and E = 100 the walls run from x = 4 to 104, the piston stands at 64 and the rod
    // reaches 94 at y = 24.
    const long long P = static_cast<long long>(d.LineWidth) + 2, H = d.Heigth, A = d.AirLen, D = d.HandleLen,
                    E = d.EdgeLen;
    const auto f = [](long long v) { return static_cast<float>(v); };
    Gdiplus::Pen pen(Gdiplus::Color(Opaque(d.LineColor)), static_cast<float>(d.LineWidth));
    g.DrawLine(&pen, f(P), f(P), f(P), f(P + H));
    g.DrawLine(&pen, f(P), f(P), f(P + E), f(P));
    g.DrawLine(&pen, f(P), f(P + H), f(P + E), f(P + H));
    g.DrawLine(&pen, f(P + A), f(P), f(P + A), f(P + H));
    g.DrawLine(&pen, f(P + A), f(P + H / 2), f(P + A + D), f(P + H / 2));
    // The air, over the lines it touches.
    const DWORD air = Gdiplus::Color::MakeARGB(kAirAlpha, GetRValue(d.AirColor), GetGValue(d.AirColor),
                                               GetBValue(d.AirColor));
    Gdiplus::SolidBrush fill{Gdiplus::Color(air)};
    g.FillRectangle(&fill, f(P), f(P), f(A), f(H));
    return 2;
}
