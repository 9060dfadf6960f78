/*
 * Draws the region's boundary, then a grid of symbols in the field colour. Columns and rows are
 * counted separately by GridCount and cut by VisibleSpan, and the nested loops draw one symbol at
 * each remaining crossing.
 */
#include "objects/physics/older/PMPhyMagField.h"

#include <cmath>

#include "objects/physics/older/DTPhyMagField.h"
#include "platform/gdiplus/gdiplus.h"

CPMPhyMagField::CPMPhyMagField() = default;

CPMPhyMagField::~CPMPhyMagField() = default;

CDTPhyMagField* CPMPhyMagField::GetData() const { return static_cast<CDTPhyMagField*>(m_pData); }

int CPMPhyMagField::GetLineWidth() const { return GetData()->LineWidth; }

namespace {

// The most columns and rows of symbols drawn.
constexpr long long kMaxGrid = 512;

// The grid positions from first while below limit.
long long GridCount(double first, double step, double limit)
{
    // Rounding up counts the positions strictly below limit; a step that is not positive or a
    // start beyond the limit gives 0.
    return step > 0 && first < limit ? static_cast<long long>(std::ceil((limit - first) / step)) : 0;
}

}  // namespace

int CPMPhyMagField::DrawPicture(Gdiplus::Graphics& g, const RECT& work)
{
    const CDTPhyMagField& d = *GetData();
    const double L = work.left, T = work.top, R = work.right, B = work.bottom, W = d.LineWidth;
    const auto f = [](double v) { return static_cast<float>(v); };
    Gdiplus::Pen pen(Gdiplus::Color(Opaque(d.LineColor)), f(W));
    g.DrawRectangle(&pen, f(L), f(T), f(R - L), f(B - T));
    pen.SetColor(Gdiplus::Color(Opaque(d.FieldColor)));

    // A cross spans 2s = 2W + 4, so the step leaves 11 pixels between neighbours at any width. For
    // W = 2, L = 0 and R = 100 the columns stand at 9, 28, 47, 66 and 85.
    const double step = 2 * W + 15, x0 = L + W + 7, y0 = T + W + 7, s = W + 2;
    double cx = 0, cy = 0;
    GetCentre(&cx, &cy);
    // The reach holds for any turn, so each axis can be cut on its own. With kMaxGrid on both, at
    // most 512 * 512 symbols are drawn.
    const tagPhySpan cols = VisibleSpan(x0, step, GridCount(x0, step, R - W), cx, 2 * s, kMaxGrid);
    const tagPhySpan rows = VisibleSpan(y0, step, GridCount(y0, step, B - W), cy, 2 * s, kMaxGrid);
    for (long long i = cols.begin; i < cols.end; i += cols.stride) {
        const double x = x0 + step * static_cast<double>(i);
        for (long long j = rows.begin; j < rows.end; j += rows.stride) {
            const double y = y0 + step * static_cast<double>(j);
            if (d.bArrowOut) {
                // The circle's bounding box has its top-left corner on the grid point, while a
                // cross is centred on it.
                g.DrawEllipse(&pen, f(x), f(y), f(W), f(W));
            } else {
                g.DrawLine(&pen, f(x - s), f(y - s), f(x + s), f(y + s));
                g.DrawLine(&pen, f(x - s), f(y + s), f(x + s), f(y - s));
            }
        }
    }
    return 2;
}
