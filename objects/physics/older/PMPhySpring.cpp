/*
 * Draws a coil spring from top to bottom: an upper hook and stem, a half turn, the whole turns, a
 * closing half turn, then the lower stem and hook. Each piece starts where the one before it ends,
 * so a changed coordinate has to be carried into its neighbours.
 */
#include "objects/physics/older/PMPhySpring.h"

#include <cmath>

#include "objects/physics/older/DTPhySpring.h"
#include "platform/gdiplus/gdiplus.h"

namespace {

constexpr double kCoilWidening = 1.0718;
// The hooks' circle.
constexpr double kHook = 12;

}  // namespace

CPMPhySpring::CPMPhySpring() = default;

CPMPhySpring::~CPMPhySpring() = default;

// The cast is unchecked, so m_pData must already point to a CDTPhySpring when the line width or
// the picture is asked for.
CDTPhySpring* CPMPhySpring::GetData() const { return static_cast<CDTPhySpring*>(m_pData); }

int CPMPhySpring::GetLineWidth() const { return GetData()->LineWidth; }

int CPMPhySpring::DrawPicture(Gdiplus::Graphics& g, const RECT& work)
{
    const CDTPhySpring& d = *GetData();
    const double L = work.left, T = work.top, R = work.right, B = work.bottom, w = R - L;
    // The coil's ellipses are a little wider than the rectangle; its right edge is R.
    const double t = std::trunc(w * kCoilWidening);
    const double hook = R - t + std::trunc((t - kHook) / 2);
    const auto f = [](double v) { return static_cast<float>(v); };
    Gdiplus::Pen pen(Gdiplus::Color(Opaque(d.LineColor)), static_cast<float>(d.LineWidth));
    g.DrawArc(&pen, f(hook), f(T), f(kHook), f(kHook), -180.0f, 270.0f);
    const double hx = hook + kHook / 2;
    g.DrawLine(&pen, f(hx), f(T + kHook), f(hx), f(T + 20));
    if (d.Roll == 0) return 2;  // no turns, no coil

    // p is the height of one turn, with 20 kept at each end. For a height of 140 and Roll 5, p is
    // 20, middle is 3, Y is T + 90 and the coil ends at T + 120; the stem's 8 and the hook's 12
    // then reach B.
    const double p = (B - T - 40) / static_cast<double>(d.Roll);
    double a = std::atan(p / w) * kPhyDegreesPerRadian;
    // When p and w are both 0 the quotient is NaN, which would spoil the arc angles.
    if (!std::isfinite(a)) a = 0;
    g.DrawLine(&pen, f(hx), f(T + 20), f(R), f(T + 20 + p / 2));
    // The coil: a half turn, Roll - 2 whole turns with a gap of 2a at the left, a half turn.
    const double top = T + 20 - p / 2;
    g.DrawArc(&pen, f(R - t), f(top), f(t), f(2 * p), 0.0f, f(180 - a));
    const long long middle = d.Roll > 2 ? static_cast<long long>(d.Roll) - 2 : 0;
    double cx = 0, cy = 0;
    GetCentre(&cx, &cy);
    const tagPhySpan span = VisibleSpan(top + p, p, middle, cy, 2 * std::fabs(p) + d.LineWidth);
    // Each turn is placed from its own index, so turns left out of the span do not shift the
    // others.
    for (long long i = span.begin; i < span.end; i += span.stride)
        g.DrawArc(&pen, f(R - t), f(top + p * static_cast<double>(i + 1)), f(t), f(2 * p), f(a - 180), f(360 - 2 * a));
    const double Y = top + p * static_cast<double>(middle + 1);
    g.DrawArc(&pen, f(R - t), f(Y), f(t), f(2 * p), f(a - 180), f(180 - a));
    g.DrawLine(&pen, f(R), f(Y + p), f(R - t / 2), f(Y + 1.5 * p));
    g.DrawLine(&pen, f(R - t / 2), f(Y + 1.5 * p), f(R - t / 2), f(Y + 1.5 * p + 8));
    g.DrawArc(&pen, f(R - t + (t - kHook) / 2), f(Y + 1.5 * p + 8), f(kHook), f(kHook), -90.0f, 270.0f);
    return 2;
}
