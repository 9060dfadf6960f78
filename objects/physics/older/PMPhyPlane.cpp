/*
 * Draws the ground as a filled, outlined block with slanted hatching below it. The block takes the
 * height left above the hatching, or shrinks to one line when there is too little, and VisibleSpan
 * limits the strokes to those that can show.
 */
#include "objects/physics/older/PMPhyPlane.h"

#include "objects/physics/older/DTPhyPlane.h"
#include "platform/gdiplus/gdiplus.h"

namespace {

// Spacing and height of the hatching.
constexpr double kHatch = 10;

}  // namespace

CPMPhyPlane::CPMPhyPlane() = default;

CPMPhyPlane::~CPMPhyPlane() = default;

CDTPhyPlane* CPMPhyPlane::GetData() const { return static_cast<CDTPhyPlane*>(m_pData); }

int CPMPhyPlane::GetLineWidth() const { return GetData()->LineWidth; }

int CPMPhyPlane::DrawPicture(Gdiplus::Graphics& g, const RECT& work)
{
    const CDTPhyPlane& d = *GetData();
    const double L = work.left, T = work.top, R = work.right, B = work.bottom, W = d.LineWidth;
    Gdiplus::Pen pen(Gdiplus::Color(Opaque(d.LineColor)), static_cast<float>(W));
    const double h = B - T - 10;
    // The block needs more height than the pen is wide; otherwise a line along the top edge stands
    // in for it.
    if (W < h) {
        Gdiplus::GraphicsPath block;
        block.AddRectangle(Gdiplus::RectF(static_cast<float>(L), static_cast<float>(T), static_cast<float>(R - L),
                                          static_cast<float>(h)));
        Gdiplus::SolidBrush fill{Gdiplus::Color(Opaque(d.FillColor))};
        // Filling first keeps the full width of the outline on top.
        g.FillPath(&fill, &block);
        g.DrawPath(&pen, &block);
    } else {
        g.DrawLine(&pen, static_cast<float>(L), static_cast<float>(T), static_cast<float>(R), static_cast<float>(T));
    }
    // Hatching along the bottom 10 pixels, one stroke every 10 from L + 10 up to R.
    const double first = L + kHatch;
    // The stroke at R itself counts, hence the + 1. For L = 5 and R = 100 the first is at 15 and
    // 85 / 10 gives 8 + 1 = 9 strokes, the last at 95.
    const long long count = R >= first ? static_cast<long long>((R - first) / kHatch) + 1 : 0;
    double cx = 0, cy = 0;
    GetCentre(&cx, &cy);
    // The size passed covers the stroke's sideways lean of 10 and the pen width.
    const tagPhySpan span = VisibleSpan(first, kHatch, count, cx, kHatch + W);
    for (long long i = span.begin; i < span.end; i += span.stride) {
        const float x = static_cast<float>(first + kHatch * static_cast<double>(i));
        // Each stroke runs down and to the left by 10, so the first one ends exactly at L.
        g.DrawLine(&pen, x, static_cast<float>(B - kHatch), x - static_cast<float>(kHatch), static_cast<float>(B));
    }
    return 2;
}
