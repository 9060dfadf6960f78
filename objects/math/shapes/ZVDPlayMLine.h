// CZVDPlayMLine: the play model of a line. It draws the end marks with GDI and the segment
// over them with GDI+, follows the object's moves with both ends, and is hit only near the
// segment and its marks.
#pragma once

#include "objects/math/shapes/ZVDMathFrame.h"

class CZVDLine;

class CZVDPlayMLine : public CZVDPlayMMathObj {
public:
    CZVDPlayMLine();
    ~CZVDPlayMLine() override;

    // The base's Init, then waiting to enter at the Location's top-left.
    BOOL Init(CZVOCXPlayerCtrl* control) override;
    // The common properties, then "X1", "Y1", "X2", "Y2" (any case) at the moved position.
    BOOL GetProperty(CString name, double** out) override;
    // The band of "LineWidth" either side of the segment and the marks' areas; empty when
    // the moved Location lies outside the view.
    HRGN GetClipRegion(int unused) override;
    // The marks, then the segment; 2.
    int Draw(DWORD objectTime, DWORD frameFlags) override;

    CZVDLine* GetLineData() const;
    // Both ends moved with the object, held well inside the int range.
    void GetEnds(POINT& a, POINT& b) const;

    // The size of the end marks: "LineWidth", at least 4 (and at most a bound that keeps
    // the marks' arithmetic in range).
    static int MarkSize(int lineWidth);
    // The arrowhead at the end p of the segment p-q: the tip 2s beyond p, the base corners
    // s + 1 either side of the line 2s back from p. False when p and q coincide.
    static bool ArrowHead(POINT p, POINT q, int s, POINT out[3]);

protected:
    BOOL ExecuteOwnMethod(const CString& name, void** args) override;
};
