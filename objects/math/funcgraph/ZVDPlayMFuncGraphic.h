// CZVDPlayMFuncGraphic: the play model of a function graph. At Init it fixes the scales
// and samples every function into screen points; every frame it draws the axes with their
// ticks and unit labels, the curves and the legend with GDI lines; scripts replace, show
// or hide functions, reveal a curve point by point or let a shifted copy glide.
#pragma once

#include <cstdint>

#include "objects/math/shapes/ZVDMathFrame.h"
#include "platform/mfc/CArray.h"

class CDC;
class CZVDFuncGraphic;
struct tagFunOption;

// One sampled point.
struct _PointData {
    int px;    // screen position for the object at its Location
    int py;
    double x;  // in function units
    double y;
};

typedef CArray<_PointData, _PointData&> CPointDataArray;

// Height of a legend row in pixels.
constexpr int FUN_LEGEND_ROW = 12;

// Kinds of animation.
enum {
    FUN_ANIM_PROGRESS = 0,  // reveals a curve point by point
    FUN_ANIM_SHIFT = 1,     // a copy of a curve glides to a shifted place
};

// One animation; finished ones stay in the list, inactive.
struct _ProgressAnimData {
    int kind;
    int function;
    int active;
    int duration;  // milliseconds, taken as unsigned
    int elapsed;
    int end;       // progress: index after the last point drawn; shift: dx
    int start;     // progress: index of the first point drawn; shift: dy
    int direction; // progress: 1 or -1; shift: the copy's slot in the function list
};

class CZVDPlayMFuncGraphic : public CZVDPlayMMathObj {
public:
    CZVDPlayMFuncGraphic();
    ~CZVDPlayMFuncGraphic() override;

    BOOL Init(CZVOCXPlayerCtrl* control) override;
    DWORD Tick(DWORD objectTime) override;
    // Axes, curves and legend into the back buffer; 2.
    int Draw(DWORD objectTime, DWORD frameFlags) override;

    void ComputeScales();
    // 0 when a point list was stored for the function, -1 when nothing was.
    int BuildCurvePoints(int index);
    // Builds or rebuilds at slot (-1: appended) the copy of a function moved by (h, v);
    // the slot.
    int BuildShiftedCopy(int index, double h, double v, int slot);
    void DrawGraph(CDC* dc);
    // 0 when the font cannot be made (nothing else is drawn then).
    BOOL DrawAxes(CDC* dc);

    CZVDFuncGraphic* GetGraphData() const;
    // The point list of a function; null when it has none.
    const CPointDataArray* GetPoints(int index) const;
    // A unit text's value with p as pi; 1 when it does not evaluate, is 0 or not finite.
    static double EvaluateUnit(const CString& text);
    // The text of a shifted copy and its form (a polar function's copy is parametric).
    static CString ShiftedText(const tagFunOption& f, double h, double v, int& style);
    // The parts x(t) and y(t) of a parametric text, split at its first ';' (not the first
    // character) with their heads off; both empty without such a ';'.
    static void SplitParametric(const CString& text, CString& x, CString& y);
    // The parts of a lower-case polar text: every q becomes t, R = the rest after the head,
    // x = (R)*cos(t) and y = (R)*sin(t).
    static void PolarParts(const CString& text, CString& x, CString& y);

    CArray<int, int> m_visible;  // per function present at Init: 1 shown
    CArray<_ProgressAnimData, _ProgressAnimData&> m_animations;
    CArray<CPointDataArray*, CPointDataArray*> m_pointLists;  // owned; null: none
    double m_xScale;  // pixels per unit, fixed at Init
    double m_yScale;

protected:
    BOOL ExecuteOwnMethod(const CString& name, void** args) override;

private:
    BOOL SetExpStr(void** args);
    BOOL ShowOrHide(void** args);
    BOOL StartProgressAnimate(void** args);
    BOOL StartXYAnimate(void** args);
    // The bottom of the plotting area above the legend band.
    long long PlotBottom(long long bottom) const;
    void SetPoints(int index, CPointDataArray* points);
    int SampleGeneral(const tagFunOption& f, const CString& text, CPointDataArray& points) const;
    int SampleParametric(const tagFunOption& f, const CString& text, CPointDataArray& points) const;
    // false when the pen cannot be made (the frame's drawing ends).
    bool DrawCurve(CDC* dc, int index, const RECT& r, long long plotBottom) const;
    void DrawLegend(CDC* dc, const RECT& r, long long plotBottom) const;
};
