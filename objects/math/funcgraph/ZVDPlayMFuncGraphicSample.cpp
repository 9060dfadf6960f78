// Sampling of the function graph: one point per pixel column for a general function, an
// adaptive parameter step for parametric and polar ones.
#include <algorithm>
#include <cmath>
#include <memory>

#include "objects/math/expr/FunctionInterpreter.h"
#include "objects/math/funcgraph/ZVDFuncGraphic.h"
#include "objects/math/funcgraph/ZVDPlayMFuncGraphic.h"
#include "player/ZVDPlayMObjectInternal.h"

namespace {

constexpr double kOutOfRange = 1000000;   // a general function's value beyond the y range
constexpr double kBreakStep = 0.02;       // parameter step while the curve is off the plot
constexpr double kDefaultStep = 0.0005;   // when the slope of x(t) or the scale is 0
constexpr double kTooFar = 1.2;           // pixels between samples that make the step shrink
constexpr double kTooNear = 0.8;          // and that make it grow
constexpr double kShrink = 0.3333333333333333;
constexpr double kSlopeMax = 5000;
constexpr double kSlopeMin = 0.1;
// Bounds that keep sampling finite where x(t) jumps whatever the step (a step function,
// a conditional), where the parameter range is huge or the rectangle of a damaged file is.
// Samples on the plot and samples off it are bounded apart, so that a long parameter range
// that spends most of its steps outside the window still reaches the part inside it.
constexpr int kMaxRefinements = 40;
constexpr long kMaxSamplingSteps = 200000;
constexpr long kMaxOffPlotSteps = 5000000;

// The text as sampled: trailing ';' off, blanks out, letters lower case.
CString PrepareText(const CString& text)
{
    CString s = text;
    s.TrimRight(';');
    s.Remove(' ');
    s.MakeLower();
    return s;
}

// The function's value at value; false outside its domain. A value that is not a
// number counts as outside.
bool SampleAt(FunctionInterpreter& f, const char* name, double value, double& result)
{
    f.SetVariable(name, value);
    int code;
    return f.TryEvaluate(result, code) && std::isfinite(result);
}

enum SampleKind { SAMPLE_ON_PLOT, SAMPLE_OFF_PLOT, SAMPLE_OUTSIDE_DOMAIN };

// A parametric part's value at t, and whether it lies within [low, high].
SampleKind SampleWithin(FunctionInterpreter& f, double t, double low, double high, double& value)
{
    if (!SampleAt(f, "t", t, value)) return SAMPLE_OUTSIDE_DOMAIN;
    return value > high || value < low ? SAMPLE_OFF_PLOT : SAMPLE_ON_PLOT;
}

// t moved on by step, and at least to the next double.
double Advance(double t, double step)
{
    const double next = t + step;
    return next > t ? next : std::nextafter(t, INFINITY);
}

struct Geometry {
    long long ox, oy;
    double lx, ly;
};

Geometry GeometryOf(const CZVDFuncGraphic& d)
{
    const RECT& r = d.Location;
    return Geometry{d.Origin.x + (static_cast<long long>(r.left) + r.right) / 2,
                    d.Origin.y + (static_cast<long long>(r.top) + r.bottom) / 2, static_cast<double>(d.LogicalOrigin.x),
                    static_cast<double>(d.LogicalOrigin.y)};
}

void AddPoint(CPointDataArray& points, long long px, long long py, double x, double y)
{
    _PointData p = {playm::Saturate(px), playm::Saturate(py), x, y};
    points.Add(p);
}

}  // namespace

int CZVDPlayMFuncGraphic::BuildCurvePoints(int index)
{
    const CZVDFuncGraphic* d = GetGraphData();
    if (!d || index < 0 || index >= d->FuctionList.GetSize()) return -1;
    const tagFunOption f = d->FuctionList[index];
    const CString text = PrepareText(f.funExpress);
    if (f.varMax == f.varMin || f.varMax < d->XMin || f.varMin > d->XMax) return -1;
    // Without usable scales the positions mean nothing.
    if (!std::isfinite(m_xScale) || !std::isfinite(m_yScale) || m_xScale == 0 || m_yScale == 0) return -1;

    auto points = std::make_unique<CPointDataArray>();
    int result = -1;
    if (f.Style == FUN_STYLE_GENERAL)
        result = SampleGeneral(f, text, *points);
    else if (f.Style == FUN_STYLE_PARAMETRIC || f.Style == FUN_STYLE_POLAR)
        result = SampleParametric(f, text, *points);
    if (result == 0) SetPoints(index, points.release());
    return result;
}

int CZVDPlayMFuncGraphic::SampleGeneral(const tagFunOption& f, const CString& text, CPointDataArray& points) const
{
    const CZVDFuncGraphic& d = *GetGraphData();
    std::unique_ptr<FunctionInterpreter> e;
    try {
        e = std::make_unique<FunctionInterpreter>(text.Mid(FUN_HEAD_LENGTH));
    } catch (const ParseErrorMsg&) {
        return -1;
    }
    const Geometry g = GeometryOf(d);
    const int variable = e->FindVariable("x");
    const long long last = std::min<long long>(d.Location.right, d.Location.left + kMaxSamplingSteps);
    for (long long px = d.Location.left; px < last; ++px) {
        const double x = static_cast<double>(px - g.ox) / m_xScale + g.lx;
        if (x < f.varMin) continue;
        if (x > f.varMax) break;
        e->SetVariable(variable, x);
        double y;
        int code;
        if (!e->TryEvaluate(y, code) || std::isnan(y)) continue;
        if (y > d.YMax)
            y = kOutOfRange;
        else if (y < d.YMin)
            y = -kOutOfRange;
        AddPoint(points, px, g.oy - playm::Trunc((y - g.ly) * m_yScale), x, y - g.ly);
    }
    return 0;
}

int CZVDPlayMFuncGraphic::SampleParametric(const tagFunOption& f, const CString& text, CPointDataArray& points) const
{
    const CZVDFuncGraphic& d = *GetGraphData();
    // 1. The texts of x(t) and y(t).
    CString xText, yText;
    if (f.Style == FUN_STYLE_POLAR)
        PolarParts(text, xText, yText);
    else
        SplitParametric(text, xText, yText);
    // 2. X, Y and the derivative of X, printed and built again.
    std::unique_ptr<FunctionInterpreter> X, Y, D;
    try {
        X = std::make_unique<FunctionInterpreter>(xText);
        Y = std::make_unique<FunctionInterpreter>(yText);
        std::unique_ptr<Parser> derivative(X->Derivative("t"));
        std::unique_ptr<char[]> derivativeText(derivative->ToString());
        derivative.reset();
        D = std::make_unique<FunctionInterpreter>(derivativeText.get());
    } catch (const ParseErrorMsg&) {
        return -1;
    }

    // 3. and 4.
    const Geometry g = GeometryOf(d);
    double t = f.varMin, step = 0;
    bool broken = false;
    INT_PTR count = 0;
    int refinements = 0;
    long steps = 0, offSteps = 0;
    while (t < f.varMax && steps < kMaxSamplingSteps && offSteps < kMaxOffPlotSteps) {
        // A sample outside a domain is left out; before the first point the step is still 0.
        const double skip = step > 0 ? step : kBreakStep;
        double y = 0, x = 0;
        SampleKind kind = SampleWithin(*Y, t, d.YMin, d.YMax, y);
        if (kind == SAMPLE_ON_PLOT) kind = SampleWithin(*X, t, d.XMin, d.XMax, x);
        if (kind == SAMPLE_ON_PLOT)
            ++steps;
        else
            ++offSteps;
        if (kind == SAMPLE_OUTSIDE_DOMAIN) {
            t = Advance(t, skip);
            continue;
        }
        if (kind == SAMPLE_OFF_PLOT) {
            broken = true;
            step = kBreakStep;
            t = Advance(t, kBreakStep);
            continue;
        }
        if (count > 0 && !broken) {
            const double previous = points[count - 1].x;
            const double V = (x - previous) * m_xScale;
            if ((V > kTooFar || V < -kTooFar) && refinements < kMaxRefinements) {
                t -= step;
                step *= kShrink;
                t = Advance(t, step);
                ++refinements;
                continue;
            }
            if (V > -kTooNear && V < kTooNear) {
                step *= 2;
                t = Advance(t, step);
                continue;
            }
            // A jump that no step resolves is kept as it is: the drawing lifts the pen.
            if (V <= kTooFar && V >= -kTooFar) x = V > 0 ? previous + 1 / m_xScale : previous - 1 / m_xScale;
        }
        broken = false;
        double slope;
        if (!SampleAt(*D, "t", t, slope)) {
            t = Advance(t, skip);
            continue;
        }
        if (slope > kSlopeMax)
            slope = kSlopeMax;
        else if (slope < -kSlopeMax)
            slope = -kSlopeMax;
        else if (slope > 0 && slope < kSlopeMin)
            slope = kSlopeMin;
        else if (slope < 0 && slope > -kSlopeMin)
            slope = -kSlopeMin;
        step = slope == 0 ? kDefaultStep : std::fabs(1 / slope / m_xScale);
        AddPoint(points, playm::Trunc((x - g.lx) * m_xScale) + g.ox, g.oy - playm::Trunc((y - g.ly) * m_yScale), x,
                 y);
        ++count;
        refinements = 0;
        t = Advance(t, step);
    }
    return 0;
}
