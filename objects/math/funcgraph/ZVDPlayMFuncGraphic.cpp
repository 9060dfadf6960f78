/*
 * Plays a function graph: it fits the axes to the rectangle, keeps a point list for each sampled
 * function and runs the script actions and animations. Init sets the visible flags and scales and
 * then builds the curves; later changes arrive through ExecuteOwnMethod, and Tick moves the
 * running animations on. One index names a function in the data's FuctionList, in m_pointLists and
 * in m_visible, while scripts count from 1. A shift animation adds its moved copy to FuctionList
 * itself, so that list can hold more entries than the legend has rows.
 */
#include "objects/math/funcgraph/ZVDPlayMFuncGraphic.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "objects/math/expr/FunctionInterpreter.h"
#include "objects/math/funcgraph/ZVDFuncGraphic.h"
#include "player/ZVDPlayMObjectInternal.h"

namespace {

constexpr double kPi = 3.1415926;      // the value of p in unit texts
constexpr int kLegendGap = 9;          // between the plotting area and the legend rows
constexpr DWORD kCopyColor = 0xFF0000; // a shifted copy is blue
constexpr UINT kShortestDuration = 500;
constexpr int kDefaultDuration = 3000;
constexpr double kNewVarMax = 3.14;    // the range of a function added by a script
constexpr double kNewVarMin = -3.14;

const char* const kSetExpStr = "SetExpStr";
const char* const kShowOrHide = "ShowOrHide";
const char* const kStartProgress = "StartProgressAnimate";
const char* const kStartXY = "StartXYAnimate";

// Pixels per tick on the side of the origin that the range needs most, whole, over the
// unit; 0 when the side used has no extent.
double FitScale(double lowRoom, double highRoom, double min, double max, double unit)
{
    // With 230 pixels below the origin, 170 above, a range of -5 to 5 and a unit of 2, the sides
    // allow 92 and 68 pixels per tick; the smaller one fits both, and 68 / 2 gives 34 pixels per
    // unit.
    double n;
    if (max <= 0)
        n = lowRoom / (-min / unit);
    else if (min >= 0)
        n = highRoom / (max / unit);
    else
        n = std::min(std::trunc(lowRoom / (-min / unit)), std::trunc(highRoom / (max / unit)));
    // A range of 0 to 0 divides by zero, which yields an infinity or NaN rather than an exception
    // and is caught here.
    if (!std::isfinite(n)) return 0;
    return std::trunc(n) / unit;
}

// A running animation of the function numbered by the script's first argument, its
// duration the second: 3000 when missing or 0 to 500, else as given.
_ProgressAnimData NewAnimation(int kind, void** args)
{
    _ProgressAnimData a = {};
    a.kind = kind;
    a.function = CZVDPlayMMathObj::IntArg(args, 0) - 1;
    a.active = 1;
    const int duration = CZVDPlayMMathObj::IntArg(args, 1);
    // The comparison is unsigned, so 500 becomes 3000 and 501 stays, while a negative duration
    // counts as a very large one and is kept.
    a.duration = !CZVDPlayMMathObj::HasArg(args, 1) || static_cast<UINT>(duration) <= kShortestDuration
                     ? kDefaultDuration
                     : duration;
    a.elapsed = 0;
    return a;
}

}  // namespace

CZVDPlayMFuncGraphic::CZVDPlayMFuncGraphic() : m_xScale(0), m_yScale(0) {}

CZVDPlayMFuncGraphic::~CZVDPlayMFuncGraphic()
{
    for (INT_PTR i = 0; i < m_pointLists.GetSize(); ++i) delete m_pointLists[i];
}

// Gives null when the model's data is not a function graph, which is why callers test the result.
CZVDFuncGraphic* CZVDPlayMFuncGraphic::GetGraphData() const { return dynamic_cast<CZVDFuncGraphic*>(m_pData); }

const CPointDataArray* CZVDPlayMFuncGraphic::GetPoints(int index) const
{
    return index >= 0 && index < m_pointLists.GetSize() ? m_pointLists[index] : nullptr;
}

// Takes ownership of points for an index of 0 or more and frees the list held there before.
// Passing null just drops the old list; passing the list already held would leave a dangling
// pointer.
void CZVDPlayMFuncGraphic::SetPoints(int index, CPointDataArray* points)
{
    if (index < 0) return;
    if (index >= m_pointLists.GetSize()) m_pointLists.SetSize(index + 1);
    delete m_pointLists[index];
    m_pointLists[index] = points;
}

BOOL CZVDPlayMFuncGraphic::Init(CZVOCXPlayerCtrl* control)
{
    CZVDFuncGraphic* d = GetGraphData();
    if (!d) return 0;
    const INT_PTR count = d->FuctionList.GetSize();
    m_visible.SetSize(count);
    for (INT_PTR i = 0; i < count; ++i) m_visible[i] = 1;
    ComputeScales();
    for (INT_PTR i = 0; i < count; ++i) BuildCurvePoints(static_cast<int>(i));
    return InitStaticModel(this, control);
}

// Turns a tick text into a number, so "p/2" gives 1.5707963. A ParseErrorMsg, a zero or a
// non-finite result falls back to 1, because FitScale divides by the unit.
double CZVDPlayMFuncGraphic::EvaluateUnit(const CString& text)
{
    double value = 1.0;
    try {
        FunctionInterpreter unit(text);
        unit.SetVariable("p", kPi);
        value = unit.Evaluate();
    } catch (const ParseErrorMsg&) {
        return 1.0;
    }
    return value == 0 || !std::isfinite(value) ? 1.0 : value;
}

// Leaves room below the plotting area for one legend row per function plus the gap. Shifted copies
// sit in FuctionList but have no row, so their number is added back: 3 entries with 1 shift
// reserve 2 rows. Finished shifts stay in m_animations, so their copies are still discounted.
long long CZVDPlayMFuncGraphic::PlotBottom(long long bottom) const
{
    const CZVDFuncGraphic* d = GetGraphData();
    if (!d || !d->HaveNote) return bottom;
    long long shifts = 0;
    for (INT_PTR i = 0; i < m_animations.GetSize(); ++i)
        if (m_animations[i].kind == FUN_ANIM_SHIFT) ++shifts;
    const long long functions = d->FuctionList.GetSize();
    return bottom + FUN_LEGEND_ROW * shifts - FUN_LEGEND_ROW * functions - kLegendGap;
}

void CZVDPlayMFuncGraphic::ComputeScales()
{
    const CZVDFuncGraphic* d = GetGraphData();
    if (!d) return;
    RECT r = d->Location;
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    const long long bottom = PlotBottom(r.bottom);
    // Origin moves the axes away from the centre: left 100, right 500 and an offset of 20 put ox
    // at 320, with 220 pixels on the low side and 180 on the high side.
    const long long ox = d->Origin.x + (static_cast<long long>(r.left) + r.right) / 2;
    const long long oy = d->Origin.y + (r.top + bottom) / 2;
    const double ux = EvaluateUnit(d->XUint), uy = EvaluateUnit(d->YUint);
    m_xScale = FitScale(static_cast<double>(ox - r.left), static_cast<double>(r.right - ox), d->XMin, d->XMax, ux);
    // Screen y grows downwards, so the room for low values lies between the origin and the bottom.
    m_yScale = FitScale(static_cast<double>(bottom - oy), static_cast<double>(oy - r.top), d->YMin, d->YMax, uy);
}

// ---------------------------------------------------------------------------------------
// Actions.

BOOL CZVDPlayMFuncGraphic::ExecuteOwnMethod(const CString& name, void** args)
{
    if (name.CompareNoCase(kSetExpStr) == 0) return SetExpStr(args);
    if (name.CompareNoCase(kShowOrHide) == 0) return ShowOrHide(args);
    if (name.CompareNoCase(kStartProgress) == 0) return StartProgressAnimate(args);
    if (name.CompareNoCase(kStartXY) == 0) return StartXYAnimate(args);
    return 0;
}

// Changes the text of an existing function, or adds a new one when the number names none: number 9
// in a graph of 2 functions creates the third. The form, 1 to 3, must be valid in both cases but
// sets the Style, 0 to 2, of a new function only.
BOOL CZVDPlayMFuncGraphic::SetExpStr(void** args)
{
    CZVDFuncGraphic* d = GetGraphData();
    const int i = IntArg(args, 0) - 1;
    const int form = IntArg(args, 2);
    if (!d || form < 1 || form > 3) return 0;
    const char* text = TextArg(args, 1);
    const CString newText = text ? text : "";
    if (i >= 0 && i < d->FuctionList.GetSize()) {
        tagFunOption& f = d->FuctionList[i];
        if (f.funExpress.Compare(newText) != 0) {
            f.funExpress = newText;
            // Points sampled from the old text are dropped before the curve is built again.
            SetPoints(i, nullptr);
        }
        BuildCurvePoints(i);
    } else {
        tagFunOption f;
        f.Style = form - 1;
        f.funExpress = newText;
        f.varMax = kNewVarMax;
        f.varMin = kNewVarMin;
        f.Color = 0;
        f.bLegend = 1;
        BuildCurvePoints(static_cast<int>(d->FuctionList.Add(f)));
    }
    m_dwPendingFlags |= ZVD_DRAW_DIRTY | ZVD_DRAW_MOVED;
    return 1;
}

// Flips the flag on each call; a number outside the list changes nothing but still counts as
// handled.
BOOL CZVDPlayMFuncGraphic::ShowOrHide(void** args)
{
    const int i = IntArg(args, 0) - 1;
    if (i >= 0 && i < m_visible.GetSize()) {
        m_visible[i] = !m_visible[i];
        m_dwPendingFlags |= ZVD_DRAW_DIRTY | ZVD_DRAW_MOVED;
    }
    return 1;
}

BOOL CZVDPlayMFuncGraphic::StartProgressAnimate(void** args)
{
    _ProgressAnimData a = NewAnimation(FUN_ANIM_PROGRESS, args);
    const int i = a.function;
    const int direction = HasArg(args, 2) ? IntArg(args, 2) : 1;
    const CPointDataArray* points = GetPoints(i);
    // A number that names no sampled function has nothing to reveal.
    if (!points) return 1;
    const int n = static_cast<int>(points->GetSize());
    a.direction = direction == 1 || direction == -1 ? direction : 1;
    // The range from start to end is empty at first: forwards it sits at 0 and Tick raises end,
    // backwards it sits at n and Tick lowers start.
    a.start = a.end = a.direction == 1 ? 0 : n;
    // A function has at most one progress animation, so a new start replaces the earlier one and
    // the search can stop at the first match.
    for (INT_PTR k = 0; k < m_animations.GetSize(); ++k)
        if (m_animations[k].kind == FUN_ANIM_PROGRESS && m_animations[k].function == i) {
            m_animations.RemoveAt(k);
            break;
        }
    m_animations.Add(a);
    m_dwPendingFlags |= ZVD_DRAW_DIRTY | ZVD_DRAW_MOVED;
    return 1;
}

BOOL CZVDPlayMFuncGraphic::StartXYAnimate(void** args)
{
    const CZVDFuncGraphic* d = GetGraphData();
    _ProgressAnimData a = NewAnimation(FUN_ANIM_SHIFT, args);
    const int i = a.function;
    // A number that names no function has nothing to copy.
    if (!d || i < 0 || i >= d->FuctionList.GetSize()) return 1;
    // A shift uses the shared fields in its own way: end is the horizontal distance, start the
    // vertical one, and direction the index of the moved copy in FuctionList.
    a.end = IntArg(args, 2);
    a.start = IntArg(args, 3);
    int slot = -1;
    for (INT_PTR k = 0; k < m_animations.GetSize(); ++k)
        if (m_animations[k].kind == FUN_ANIM_SHIFT && m_animations[k].function == i) {
            // The earlier copy's slot is used again, so repeated starts do not make the function
            // list grow.
            slot = m_animations[k].direction;
            SetPoints(slot, nullptr);
            m_animations.RemoveAt(k);
            break;
        }
    a.direction = BuildShiftedCopy(i, 0, 0, slot);
    m_animations.Add(a);
    m_dwPendingFlags |= ZVD_DRAW_DIRTY | ZVD_DRAW_MOVED;
    return 1;
}

// Cuts the two parts at the semicolon and drops their heads: "x=cos(t);y=sin(t)" gives "cos(t)"
// and "sin(t)". Both stay empty when there is no semicolon or it comes first.
void CZVDPlayMFuncGraphic::SplitParametric(const CString& text, CString& x, CString& y)
{
    x.Empty();
    y.Empty();
    const int semi = text.Find(';');
    if (semi <= 0) return;
    x = text.Left(semi).Mid(FUN_HEAD_LENGTH);
    y = text.Mid(semi + 1).Mid(FUN_HEAD_LENGTH);
}

// Rewrites a polar text as two functions of t: "r=1+q" gives "(1+t)*cos(t)" and "(1+t)*sin(t)".
// The parentheses keep a sum whole under the product. Only a lower-case q is replaced, so
// ShiftedText lowers the text first.
void CZVDPlayMFuncGraphic::PolarParts(const CString& text, CString& x, CString& y)
{
    CString rest = text;
    rest.Replace('q', 't');
    rest = rest.Mid(FUN_HEAD_LENGTH);
    x.Format("(%s)*cos(t)", rest.GetString());
    y.Format("(%s)*sin(t)", rest.GetString());
}

CString CZVDPlayMFuncGraphic::ShiftedText(const tagFunOption& f, double h, double v, int& style)
{
    style = f.Style;
    CString result;
    if (f.Style == FUN_STYLE_GENERAL) {
        CString lower = f.funExpress;
        lower.MakeLower();
        // This has to come before x is replaced, since no "-x" is left afterwards. With h 2 and v
        // 1, "y=-x" becomes "y=-1*x" and then "y=-1*(x+2.000000)+1.000000".
        lower.Replace("-x", "-1*x");
        CString shiftedX;
        shiftedX.Format("(x+%f)", h);
        lower.Replace("x", shiftedX);
        result.Format("%s+%f", lower.GetString(), v);
        return result;
    }
    CString xPart, yPart;
    if (f.Style == FUN_STYLE_POLAR) {
        CString lower = f.funExpress;
        lower.MakeLower();
        PolarParts(lower, xPart, yPart);
        // The moved curve is written as separate x and y parts, so the caller must store it as
        // parametric instead of polar.
        style = FUN_STYLE_PARAMETRIC;
    } else {
        SplitParametric(f.funExpress, xPart, yPart);
    }
    CString movedX;
    movedX.Format("(%s)+(%f)", xPart.GetString(), h);
    result.Format("x=%s;y=%s+%f", movedX.GetString(), yPart.GetString(), v);
    return result;
}

// Writes a moved copy of a function into slot, or appends it when slot is negative or past the
// end, and returns the index used. The text is made from the source function each time, not from
// the previous copy, so h and v are total distances and do not add up over frames.
int CZVDPlayMFuncGraphic::BuildShiftedCopy(int index, double h, double v, int slot)
{
    CZVDFuncGraphic* d = GetGraphData();
    if (!d || index < 0 || index >= d->FuctionList.GetSize()) return slot;
    if (slot < 0 || slot > d->FuctionList.GetSize()) slot = static_cast<int>(d->FuctionList.GetSize());
    tagFunOption copy = d->FuctionList[index];
    copy.Color = kCopyColor;
    copy.bLegend = 0;
    // The range grows on the side the shift opens up: -3 to 3 becomes -5 to 3 for h 2, and -3 to 5
    // for h -2.
    if (h > 0)
        copy.varMin -= h;
    else
        copy.varMax -= h;
    copy.funExpress = ShiftedText(d->FuctionList[index], h, v, copy.Style);
    d->FuctionList.SetAtGrow(slot, copy);
    SetPoints(slot, nullptr);
    BuildCurvePoints(slot);
    return slot;
}

// ---------------------------------------------------------------------------------------
// Animations.

DWORD CZVDPlayMFuncGraphic::Tick(DWORD objectTime)
{
    DWORD flags = CZVDPlayMMathObj::Tick(objectTime);
    const UINT sinceLastFrame = objectTime - m_dwLastObjectTime;
    for (INT_PTR k = 0; k < m_animations.GetSize(); ++k) {
        _ProgressAnimData& a = m_animations[k];
        // Finished animations are skipped but not removed, as PlotBottom still counts the shifts
        // among them.
        if (!a.active) continue;
        const UINT duration = static_cast<UINT>(a.duration);
        if (static_cast<UINT>(a.elapsed) < duration) {
            a.elapsed = static_cast<int>(static_cast<UINT>(a.elapsed) + sinceLastFrame);
            const uint64_t elapsed = static_cast<UINT>(a.elapsed);
            if (a.kind == FUN_ANIM_PROGRESS) {
                const CPointDataArray* points = GetPoints(a.function);
                const uint64_t n = points ? static_cast<uint64_t>(points->GetSize()) : 0;
                // Halfway through, 1500 of 3000 ms with 200 points shows 100: forwards end becomes
                // 100, backwards start falls from 200 to 100. The 64-bit product cannot overflow
                // for 32-bit times and counts.
                const long long shown = static_cast<long long>(elapsed * n / duration);
                if (a.direction == 1)
                    a.end = playm::Saturate(shown + a.start);
                else
                    a.start = playm::Saturate(std::max(0LL, a.end - shown));
            } else {
                const double e = static_cast<double>(elapsed) / duration;
                // The existing slot is passed back in, so each step overwrites the same copy. At
                // half time, an end of 4 and a start of 2 give h -2 and v 1.
                BuildShiftedCopy(a.function, -(a.end * e), a.start * e, a.direction);
            }
        } else {
            // The step that reaches the duration is still drawn; the next call ends the animation
            // and asks for one last redraw.
            a.active = 0;
        }
        flags |= ZVD_DRAW_DIRTY;
    }
    return flags;
}
