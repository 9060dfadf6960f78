/*
 * Draws the two horizontal plates, then a row of vertical arrows between them. The same pen serves
 * both: it is recoloured, given an arrow cap and halved in width after the plates are done.
 * VisibleSpan picks which arrows are drawn.
 */
#include "objects/physics/older/PMPhyEleField.h"

#include <cmath>
#include <memory>

#include "objects/physics/older/DTPhyEleField.h"
#include "platform/gdiplus/gdiplus.h"

CPMPhyEleField::CPMPhyEleField() = default;

CPMPhyEleField::~CPMPhyEleField() = default;

CDTPhyEleField* CPMPhyEleField::GetData() const { return static_cast<CDTPhyEleField*>(m_pData); }

int CPMPhyEleField::GetLineWidth() const { return GetData()->LineWidth; }

int CPMPhyEleField::DrawPicture(Gdiplus::Graphics& g, const RECT& work)
{
    const CDTPhyEleField& d = *GetData();
    const double L = work.left, T = work.top, R = work.right, B = work.bottom, W = d.LineWidth;
    const auto f = [](double v) { return static_cast<float>(v); };
    Gdiplus::Pen pen(Gdiplus::Color(Opaque(d.LineColor)), f(2 * W));
    g.DrawLine(&pen, f(L), f(T), f(R), f(T));
    g.DrawLine(&pen, f(L), f(B), f(R), f(B));

    // The cap is set after the plates, so they get no arrow heads.
    pen.SetColor(Gdiplus::Color(Opaque(d.FieldColor)));
    const std::unique_ptr<Gdiplus::CustomLineCap> head = ArrowCap(f(W));
    pen.SetCustomEndCap(head.get());
    pen.SetWidth(f(W));
    // Field lines left to right; their heads stop W short of the plate they point at.
    const double first = L + W + 5, step = 2 * W + 15, limit = R - W;
    // Counts the positions strictly below limit. For L = 0, R = 100 and W = 2 the first is 7, the
    // step 19 and the limit 98, which gives 5 lines: 7, 26, 45, 64, 83.
    const long long count = step > 0 && first < limit ? static_cast<long long>(std::ceil((limit - first) / step)) : 0;
    double cx = 0, cy = 0;
    GetCentre(&cx, &cy);
    const tagPhySpan span = VisibleSpan(first, step, count, cx, W);
    for (long long i = span.begin; i < span.end; i += span.stride) {
        const float x = f(first + step * static_cast<double>(i));
        // The cap sits on the second point, so the order of the points sets the direction of the
        // arrow.
        if (d.bArrowUp)
            g.DrawLine(&pen, x, f(B), x, f(T + W));
        else
            g.DrawLine(&pen, x, f(T), x, f(B - W));
    }
    return 2;
}
