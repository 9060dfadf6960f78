/*
 * Draws a vertical stack of pulleys with a bar through their centres and optional hooks at its
 * ends. One pass over the radii sizes the hubs and the bar, a second draws the pulleys, and the
 * bar and hooks go on top.
 */
#include "objects/physics/older/PMPhyBlocks.h"

#include <algorithm>
#include <vector>

#include "objects/physics/older/DTPhyBlocks.h"
#include "platform/gdiplus/gdiplus.h"

namespace {

// The widest bar, and the room the top hook takes.
constexpr long long kMaxBar = 100;
constexpr long long kClaw = 12;

}  // namespace

CPMPhyBlocks::CPMPhyBlocks() = default;

CPMPhyBlocks::~CPMPhyBlocks() = default;

CDTPhyBlocks* CPMPhyBlocks::GetData() const { return static_cast<CDTPhyBlocks*>(m_pData); }

int CPMPhyBlocks::GetLineWidth() const { return GetData()->LineWidth; }

int CPMPhyBlocks::DrawPicture(Gdiplus::Graphics& g, const RECT& work)
{
    const CDTPhyBlocks& d = *GetData();
    const INT_PTR n = d.Radius.GetSize();
    // An empty stack draws nothing and returns 0, where a drawn picture returns 2.
    if (n == 0) return 0;
    std::vector<long long> hubs(static_cast<size_t>(n));
    long long total = 10, m = kMaxBar;
    for (INT_PTR i = 0; i < n; ++i) {
        const long long r = d.Radius[i];
        hubs[static_cast<size_t>(i)] = r / 4;
        total += 2 * r + 3;
        // The bar is a third of the smallest radius, capped at kMaxBar. Radii 30 and 20 give hubs
        // 7 and 5, a length of 10 + 63 + 43 = 116 and a width of 6.
        m = std::min(m, r / 3);
    }
    const long long L = work.left, T = work.top, R = work.right, W = d.LineWidth;
    const long long claw = d.bClawed ? kClaw : 0;
    const auto f = [](long long v) { return static_cast<float>(v); };
    Gdiplus::Pen pen(Gdiplus::Color(Opaque(d.LineColor)), f(W));
    Gdiplus::SolidBrush fill{Gdiplus::Color(Opaque(d.BlockColor))};
    const long long x = (L + R) / 2;

    // The pulleys, top to bottom, 3 pixels apart.
    long long y = T + W + 7 + claw;
    for (INT_PTR i = 0; i < n; ++i) {
        const long long r = d.Radius[i], h = hubs[static_cast<size_t>(i)], cy = y + r;
        g.DrawEllipse(&pen, f(x - r), f(cy - r), f(2 * r), f(2 * r));
        // The disc is filled before the hub is drawn, or it would cover the hub.
        g.FillEllipse(&fill, f(x - r + 1), f(cy - r + 1), f(2 * r - 2), f(2 * r - 2));
        g.DrawEllipse(&pen, f(x - h), f(cy - h), f(2 * h), f(2 * h));
        y = cy + r + 3;
    }
    // The bar over them, and the hooks at both ends.
    const long long y0 = T + W + 2 + claw;
    // A bar no wider than the pen is drawn as a single line.
    if (m > W)
        g.DrawRectangle(&pen, f(x - m / 2), f(y0), f(m), f(total));
    else
        g.DrawLine(&pen, f(x), f(y0), f(x), f(y0 + total));
    if (d.bClawed) {
        // GDI+ angles run clockwise from the right. This arc ends at its lowest point, where the
        // bar starts, and the next begins at its highest point, where the bar ends.
        g.DrawArc(&pen, f(x - 6), f(T + W + 2), 12.0f, 12.0f, 180.0f, 270.0f);
        g.DrawArc(&pen, f(x - 6), f(y0 + total), 12.0f, 12.0f, -90.0f, 270.0f);
    }
    return 2;
}
