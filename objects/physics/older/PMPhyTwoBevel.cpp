/*
 * Draws two slopes that meet at a vertex, hatches each of them and writes the angle between them
 * above the vertex. The data's points are first moved by the object's offset, and the lines,
 * hatching and angle are then worked out from those moved points, so they stay together.
 */
#include "objects/physics/older/PMPhyTwoBevel.h"

#include <algorithm>
#include <cmath>

#include "objects/physics/older/DTPhyTwoBevel.h"
#include "platform/gdiplus/gdiplus.h"

namespace {

constexpr float kHalfRoot2 = 0.70707f;

// One slope's hatching: strokes 10 long from points along from -> to, every tenth of its
// length, turned 45 degrees from the slope (clockwise, or counter-clockwise).
void HatchSlope(const CPMPhyObj& model, Gdiplus::Graphics& g, const Gdiplus::Pen& pen, Gdiplus::PointF from,
                Gdiplus::PointF to, bool clockwise)
{
    const float dx = to.X - from.X, dy = to.Y - from.Y;
    const float len = std::sqrt(dx * dx + dy * dy);
    // Written as a negated test so that NaN is turned away along with zero. An infinite length
    // must stop here too, since the stroke count below is cast to an integer.
    if (!(len > 0) || !std::isfinite(len)) return;
    const float ux = dx / len, uy = dy / len;
    // One stroke more than the whole tens in len, which keeps the gap below about 10. A length of
    // 95 gives 10 strokes 9.5 apart, the last at 85.5, so none is drawn at the far end itself.
    const long long s = 1 - static_cast<long long>(len * -0.1);
    // Turns the unit vector by 45 degrees with y pointing down: clockwise, (1, 0) becomes about
    // (7.07, 7.07).
    const float hx = 10 * kHalfRoot2 * (clockwise ? ux - uy : ux + uy);
    const float hy = 10 * kHalfRoot2 * (clockwise ? ux + uy : uy - ux);
    double cx = 0, cy = 0;
    model.GetCentre(&cx, &cy);
    // Along the slope, the centre lies at its projection.
    const double along = (cx - from.X) * ux + (cy - from.Y) * uy;
    const tagPhySpan span =
        model.VisibleSpan(0, static_cast<double>(len) / static_cast<double>(s), s, along, 10 + pen.GetWidth());
    for (long long i = span.begin; i < span.end; i += span.stride) {
        const float f = static_cast<float>(i);
        const Gdiplus::PointF p(from.X + f * ux / static_cast<float>(s) * len,
                                from.Y + f * uy / static_cast<float>(s) * len);
        g.DrawLine(&pen, p.X, p.Y, p.X + hx, p.Y + hy);
    }
}

}  // namespace

CPMPhyTwoBevel::CPMPhyTwoBevel() = default;

CPMPhyTwoBevel::~CPMPhyTwoBevel() = default;

CDTPhyTwoBevel* CPMPhyTwoBevel::GetData() const { return static_cast<CDTPhyTwoBevel*>(m_pData); }

int CPMPhyTwoBevel::GetLineWidth() const { return GetData()->LineWidth; }

int CPMPhyTwoBevel::DrawPicture(Gdiplus::Graphics& g, const RECT& /*work*/)
{
    const CDTPhyTwoBevel& d = *GetData();
    const POINT off = GetOffset();
    // Widening to double before adding keeps the sum of two large coordinates from overflowing a
    // LONG.
    const auto moved = [&](POINT p) {
        return Gdiplus::PointF(static_cast<float>(static_cast<double>(p.x) + off.x),
                               static_cast<float>(static_cast<double>(p.y) + off.y));
    };
    const Gdiplus::PointF b = moved(d.BeginPoint), i = moved(d.InterPoint), e = moved(d.EndPoint);
    Gdiplus::Pen pen(Gdiplus::Color(Opaque(d.LineColor)), static_cast<float>(d.LineWidth));
    g.DrawLine(&pen, b, i);
    g.DrawLine(&pen, i, e);
    HatchSlope(*this, g, pen, b, i, true);
    // Both slopes are walked towards i, so this one needs the opposite turn to put its strokes on
    // the same side. On a level profile running left to right, both sets point down.
    HatchSlope(*this, g, pen, e, i, false);

    // The angle at the vertex by the law of cosines; none when a slope has no length.
    const double len1 = std::hypot(i.X - b.X, i.Y - b.Y), len2 = std::hypot(i.X - e.X, i.Y - e.Y);
    if (!(len1 > 0 && len2 > 0) || !std::isfinite(len1 * len2)) return 2;
    const double c2 = static_cast<double>(e.X - b.X) * (e.X - b.X) + static_cast<double>(e.Y - b.Y) * (e.Y - b.Y);
    // Rounding can push the quotient just past 1 or -1, where acos gives NaN. Slopes of 30 and 40
    // whose far ends are 50 apart give 0, and so 90 degrees.
    const double cosine = std::clamp((len1 * len1 + len2 * len2 - c2) / (2 * len1 * len2), -1.0, 1.0);
    Gdiplus::SolidBrush label{Gdiplus::Color(Opaque(d.LabelColor))};
    DrawDegrees(g, std::acos(cosine) * kPhyDegreesPerRadian, i.X - 5, i.Y - 20, label, false);
    return 2;
}
