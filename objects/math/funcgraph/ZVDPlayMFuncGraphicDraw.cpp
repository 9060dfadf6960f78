// Drawing of the function graph: axes with ticks and unit labels, the curves and the
// legend, all with aliased GDI lines on the back buffer.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

#include "objects/math/funcgraph/ZVDFuncGraphic.h"
#include "objects/math/funcgraph/ZVDPlayMFuncGraphic.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/font.h"
#include "platform/gdi/line.h"
#include "platform/gdi/pen.h"
#include "platform/gdi/text.h"
#include "platform/ui/CDC.h"
#include "player/ZVDPlayMObjectInternal.h"
#include "player/ZVOCXPlayerCtrl.h"

namespace {

constexpr COLORREF kTickColor = 0x0000FF;  // red
constexpr COLORREF kBlack = 0;
constexpr int kArrowBack = 6;
constexpr int kArrowSide = 5;
constexpr int kLegendLineWidth = 2;
constexpr int kLegendIndent = 20;
const char kUnitFace[] = "Symbol";  // p shows as pi
const char kLegendFace[] = "宋体";
const char* const kFormNames[] = {"一般方程", "参数方程", "极坐标方程"};

// A positive height asks for the height of the whole character cell, a negative one for that of
// the characters alone; the axes pass 10, the legend -12.
HFONT MakeFont(int height, int width, const char* face)
{
    return CreateFont(height, width, 0, 0, 400, 0, 0, 0, 1, 3, 2, 1, 1, face);
}

// Takes 64-bit ends, so that callers can add offsets to any coordinate without overflow, and
// brings them into range only here. LineTo leaves out the end pixel.
void Line(HDC dc, long long x1, long long y1, long long x2, long long y2)
{
    MoveToEx(dc, playm::Saturate(x1), playm::Saturate(y1), nullptr);
    LineTo(dc, playm::Saturate(x2), playm::Saturate(y2));
}

// A value of 2 with the suffix "p" gives "2.p", and "2." when the suffix is empty.
void Label(HDC dc, long long x, long long y, long long value, const CString& suffix)
{
    CString text;
    text.Format("%d.%s", static_cast<int>(value), suffix.GetString());
    TextOut(dc, playm::Saturate(x), playm::Saturate(y), text, text.GetLength());
}

// How far a tick's label reaches beyond the tick.
constexpr long long kLabelReach = 64;

// The tick numbers i >= 1 for which o + i * step (step not 0) lies in [lo, hi].
struct TickSpan {
    long long first, last;  // empty when last < first
};

// Division rounded towards minus infinity, where C++ cuts towards 0: -7 by 2 gives -4, not -3. b
// must not be 0.
long long FloorDiv(long long a, long long b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Solves lo <= o + i * step <= hi for i, rounding the lower bound up and the upper one down. With
// o = 100, step = 30, lo = 0 and hi = 200 the bounds are -3 and 3, so ticks 1 to 3 remain, at 130,
// 160 and 190.
TickSpan TicksWithin(long long o, long long step, long long lo, long long hi)
{
    TickSpan t = step > 0 ? TickSpan{-FloorDiv(o - lo, step), FloorDiv(hi - o, step)}
                          : TickSpan{-FloorDiv(hi - o, -step), FloorDiv(o - lo, -step)};
    // Tick 0 is the origin itself. When the whole view lies on the other side of the origin, last
    // is below 1 and the span comes out empty.
    t.first = std::max(t.first, 1LL);
    return t;
}

// The ticks on either side of the origin that can show between lo and hi: a tick far
// outside the view is never seen, and a damaged file's huge rectangle must not make the
// loops run through all of them.
TickSpan VisibleTicks(long long o, long long step, long long lo, long long hi)
{
    const TickSpan a = TicksWithin(o, step, lo - kLabelReach, hi + kLabelReach);
    const TickSpan b = TicksWithin(o, -step, lo - kLabelReach, hi + kLabelReach);
    if (a.last < a.first) return b;
    if (b.last < b.first) return a;
    // When both sides have ticks in view, the origin lies between them, so both spans start at 1
    // and the longer one decides.
    return TickSpan{std::min(a.first, b.first), std::max(a.last, b.last)};
}

// Decimal digits of the whole part of e.
int Digits(double e)
{
    // 9.9 gives 1 and 10 gives 2; negative values give 1. The bound of 400 ends the loop for
    // infinity, which no division makes smaller, and lies beyond the digits of any finite double.
    int d = 1;
    for (; e >= 10 && d < 400; e /= 10) ++d;
    return d;
}

}  // namespace

int CZVDPlayMFuncGraphic::Draw(DWORD /*objectTime*/, DWORD /*frameFlags*/)
{
    HDC back = m_pCtrl ? m_pCtrl->GetBackDC() : nullptr;
    if (!back) return ZVD_DRAW_VISIBLE;
    CDC dc;
    dc.Attach(back);
    // Labels are black on the page, whatever the buffer's state.
    const int oldMode = dc.SetBkMode(TRANSPARENT);
    const COLORREF oldColor = dc.SetTextColor(kBlack);
    DrawGraph(&dc);
    // DrawLegend sets the text colour and background mode too, so both are put back only after the
    // whole graph is drawn. Detach then keeps the local CDC from deleting the player's DC.
    dc.SetTextColor(oldColor);
    dc.SetBkMode(oldMode);
    dc.Detach();
    return ZVD_DRAW_VISIBLE;
}

// Also returns 0 without data or when the tick pen cannot be made. In the latter case the axis
// lines are already drawn, but DrawGraph leaves out the curves and the legend.
BOOL CZVDPlayMFuncGraphic::DrawAxes(CDC* dc)
{
    const CZVDFuncGraphic* d = GetGraphData();
    if (!d) return 0;
    HDC h = dc->GetSafeHdc();
    // 1.
    const RECT& r = m_rcCurrent;
    // Origin is an offset from the rectangle's centre: with left 100, right 300 and Origin.x 10
    // the axis stands at 210. The cast keeps the sum from overflowing.
    const long long ox = d->Origin.x + (static_cast<long long>(r.left) + r.right) / 2;
    const long long oy = d->Origin.y + (static_cast<long long>(r.top) + r.bottom) / 2;
    // 2.
    const CString xSuffix = d->XUint.Find('p') >= 0 ? d->XUint : CString();
    const CString ySuffix = d->YUint.Find('p') >= 0 ? d->YUint : CString();
    // 3.
    const long long tx = playm::Trunc(EvaluateUnit(d->XUint) * m_xScale);
    // Tick distances are whole pixels: a unit of pi at 20 pixels per unit gives 62. A unit smaller
    // than a pixel gives 0, and that axis then gets no ticks.
    const long long ty = playm::Trunc(EvaluateUnit(d->YUint) * m_yScale);
    // 4.
    const double extent = d->XMax > -d->XMin ? d->XMax : -d->XMin;
    const long long digits = Digits(extent);
    const long long a = std::llabs(tx);
    // Finds how many ticks apart the x labels stand, so that longer numbers get more room. With 20
    // pixels per tick and 2 digits the limit is 16: a spacing of 1 gives 13, 2 gives 26, so every
    // second tick is labelled.
    long long spacing = 1;
    // With a distance of 0 the product would stay 0 and the loop would never end.
    if (a != 0)
        while (2 * spacing * a / 3 <= 8 * digits) ++spacing;
    // 5.
    HFONT font = MakeFont(10, 8, kUnitFace);
    if (!font) return 0;
    HGDIOBJ oldFont = SelectObject(h, font);
    BOOL done = 1;
    // 6.
    if (d->Coordinate) {
        Line(h, r.left, oy, r.right, oy);
        Line(h, r.right, oy, r.right - kArrowBack, oy + kArrowSide);
        Line(h, r.right, oy, r.right - kArrowBack, oy - kArrowSide);
        Line(h, ox, r.bottom, ox, r.top);
        Line(h, ox, r.top, ox + kArrowSide, r.top + kArrowBack);
        Line(h, ox, r.top, ox - kArrowSide, r.top + kArrowBack);
        if (d->ShowUnit) {
            HPEN pen = CreatePen(PS_SOLID, 1, kTickColor);
            if (!pen) {
                done = 0;
            } else {
                HGDIOBJ oldPen = SelectObject(h, pen);
                const long long width = playm::Width(r), height = playm::Height(r);
                // Without a control the view is the whole int range, and only the rectangle's size
                // bounds the tick loops.
                RECT view = {INT_MIN, INT_MIN, INT_MAX, INT_MAX};
                if (m_pCtrl) {
                    view = m_pCtrl->GetViewRect();
                    OffsetRect(&view, -view.left, -view.top);
                }
                // 7. A tick length that is not positive would never leave the loop.
                if (tx > 0 && tx < width) {
                    TextOut(h, playm::Saturate(ox + 5), playm::Saturate(oy + 3), "0", 1);
                    const TickSpan span = VisibleTicks(ox, tx, view.left, view.right);
                    // The bound is the full width, not half of it, because the origin may lie at
                    // or beyond an edge and leave one side with all the ticks.
                    for (long long i = span.first; i <= span.last && i * tx < width; ++i) {
                        const bool labelled = i % spacing == 0;
                        for (const long long side : {1LL, -1LL}) {
                            const long long x = ox + side * i * tx;
                            if (side > 0 ? x >= r.right : x <= r.left) continue;
                            // As the end pixel is left out, a labelled tick covers three pixels,
                            // from oy - 1 to oy + 1, and a plain one two.
                            Line(h, x, oy - 1, x, oy + (labelled ? 2 : 1));
                            if (labelled) Label(h, x - 4, oy + 3, d->LogicalOrigin.x + side * i, xSuffix);
                        }
                    }
                }
                // 8.
                if (height > 0 && ty != 0) {
                    const TickSpan span = VisibleTicks(oy, ty, view.top, view.bottom);
                    // Ticks are at least one pixel apart, so counting up to the height is enough
                    // to cross the rectangle from any origin inside it.
                    for (long long n = span.first; n <= span.last && n < height; ++n) {
                        const long long below = oy + n * ty, above = oy - n * ty;
                        // The labels are 10 pixels high; with ticks 9 pixels apart or closer only
                        // the even ones get a label.
                        const bool labelled = ty > 9 || n % 2 == 0;
                        if (below < r.bottom) {
                            Line(h, ox - 1, below, ox + 2, below);
                            // Screen y grows downwards, so the values fall below the origin and
                            // rise above it.
                            if (labelled) Label(h, ox + 2, below - 4, d->LogicalOrigin.y - n, ySuffix);
                        }
                        if (above > r.top) {
                            Line(h, ox - 1, above, ox + 2, above);
                            if (labelled) Label(h, ox + 2, above - 3, d->LogicalOrigin.y + n, ySuffix);
                        }
                    }
                }
                SelectObject(h, oldPen);
                DeleteObject(pen);
            }
        }
    }
    // 9.
    SelectObject(h, oldFont);
    // GDI does not delete an object that is still selected into a DC, so the old font goes back
    // first. The pens below follow the same order.
    DeleteObject(font);
    return done;
}

void CZVDPlayMFuncGraphic::DrawGraph(CDC* dc)
{
    const CZVDFuncGraphic* d = GetGraphData();
    if (!d || !DrawAxes(dc)) return;
    const RECT& r = m_rcCurrent;
    const long long plotBottom = PlotBottom(r.bottom);
    // When the legend band leaves no height for the plot, the curves and the legend are both left
    // out.
    if (plotBottom < r.top) return;
    for (INT_PTR j = 0; j < d->FuctionList.GetSize(); ++j) {
        // m_visible covers the functions present at Init; one appended later, such as a shifted
        // copy, has no entry and counts as shown.
        if (j < m_visible.GetSize() && !m_visible[j]) continue;
        // The point lists run parallel to the function list, so past their end no later function
        // has points either.
        if (j >= m_pointLists.GetSize()) break;
        if (!m_pointLists[j]) continue;
        if (!DrawCurve(dc, static_cast<int>(j), r, plotBottom)) break;
    }
    if (d->HaveNote) DrawLegend(dc, r, plotBottom);
}

bool CZVDPlayMFuncGraphic::DrawCurve(CDC* dc, int index, const RECT& r, long long plotBottom) const
{
    const CZVDFuncGraphic* d = GetGraphData();
    const CPointDataArray& points = *m_pointLists[index];
    HDC h = dc->GetSafeHdc();
    // a.
    HPEN pen = CreatePen(PS_SOLID, 1, d->FuctionList[index].Color & 0xFFFFFFu);
    if (!pen) return false;
    HGDIOBJ oldPen = SelectObject(h, pen);
    // b.
    const INT_PTR n = points.GetSize();
    INT_PTR first = 0, last = n;
    for (INT_PTR k = 0; k < m_animations.GetSize(); ++k) {
        const _ProgressAnimData& a = m_animations[k];
        // The first active progress animation of this function limits the drawing to [start, end);
        // without one the whole curve is drawn. An end beyond the list is caught by the loop's own
        // bound.
        if (a.kind == FUN_ANIM_PROGRESS && a.active && a.function == index) {
            first = a.start > 0 ? a.start : 0;
            last = a.end;
            break;
        }
    }
    // c. The points follow the object when it moves. Each stretch drawn with the pen down
    // goes out as one polyline, which draws what its moves and lines would.
    const long long dx = static_cast<long long>(r.left) - d->Location.left;
    const long long dy = static_cast<long long>(r.top) - d->Location.top;
    std::vector<POINT> stretch;
    auto penUp = [&] {
        if (stretch.size() > 1) Polyline(h, stretch.data(), static_cast<int>(stretch.size()));
        stretch.clear();
    };
    for (INT_PTR k = first; k < last && k < n; ++k) {
        const _PointData& p = points[k];
        const POINT s = {playm::Saturate(p.px + dx), playm::Saturate(p.py + dy)};
        // Sample positions 50 and 52 are joined, 50 and 53 are not. A general function with one
        // column missing is thus bridged, while a wider gap or a jump stays open.
        if (k > 0 && std::llabs(static_cast<long long>(p.px) - points[k - 1].px) > 2) penUp();
        // A point on or beyond a y limit is not drawn and ends the stretch.
        if (p.y <= d->YMin || p.y >= d->YMax) {
            penUp();
            continue;
        }
        // The point outside the band starts a new stretch: no line runs to it, but one runs from
        // it to the next point.
        if (s.y < r.top || s.y > plotBottom) penUp();
        stretch.push_back(s);
    }
    penUp();
    // d.
    SelectObject(h, oldPen);
    DeleteObject(pen);
    return true;
}

void CZVDPlayMFuncGraphic::DrawLegend(CDC* dc, const RECT& r, long long plotBottom) const
{
    const CZVDFuncGraphic* d = GetGraphData();
    HDC h = dc->GetSafeHdc();
    HFONT font = MakeFont(-12, 0, kLegendFace);
    if (!font) return;
    HGDIOBJ oldFont = SelectObject(h, font);
    SetBkMode(h, TRANSPARENT);
    const long long y0 = plotBottom + 5;
    // With plotBottom 200 the first row reaches from 209 to 221, which is FUN_LEGEND_ROW high.
    RECT row = {r.left, playm::Saturate(y0 + 4), r.right, playm::Saturate(y0 + 16)};
    for (INT_PTR j = 0; j < d->FuctionList.GetSize(); ++j) {
        const tagFunOption& f = d->FuctionList[j];
        // Only bLegend decides here, so a curve hidden by a script keeps its row.
        if (!f.bLegend) continue;
        CString text;
        // The check guards the index into kFormNames; any other style gets its sample line with an
        // empty text.
        if (f.Style >= 0 && f.Style <= 2) text.Format("%s: %s", kFormNames[f.Style], f.funExpress.GetString());
        // The mask clears the top byte, which GDI would read as the kind of colour.
        HPEN pen = CreatePen(PS_SOLID, kLegendLineWidth, f.Color & 0xFFFFFFu);
        // The row has not moved yet, so the next function takes this place and no gap appears.
        if (!pen) continue;
        HGDIOBJ oldPen = SelectObject(h, pen);
        Line(h, row.left + 5, row.top + 6, row.left + 15, row.top + 6);
        SelectObject(h, oldPen);
        DeleteObject(pen);
        playm::Offset(row, kLegendIndent, 0);
        SetTextColor(h, kBlack);
        DrawText(h, text, text.GetLength(), &row, DT_SINGLELINE);
        // Undoes the indent that set the text beside the sample line, and goes one row down.
        playm::Offset(row, -kLegendIndent, FUN_LEGEND_ROW);
    }
    SelectObject(h, oldFont);
    DeleteObject(font);
}
