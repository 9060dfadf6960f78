// CZVDPlayMRect: the play model of the rectangle family: the figure inset by the outline
// width plus 2 in the current rectangle, turned by the object angle, with the label upright
// in the inset rectangle; hit inside the figure's unturned shape.
#pragma once

#include "objects/math/shapes/ZVDMathFrame.h"

class CZVDRect;

class CZVDPlayMRect : public CZVDPlayMMathObj {
public:
    CZVDPlayMRect();
    ~CZVDPlayMRect() override;

    // Inside the current rectangle as the figure's shape gives (not turned, not inset);
    // never for a hidden object or a figure no shape serves.
    BOOL HitTest(int x, int y) override;
    // 0 when hidden, else 2.
    int Draw(DWORD objectTime, DWORD frameFlags) override;

    CZVDRect* GetRectData() const;
    // The current rectangle, normalised and inset on every side by "LineWidth" + 2.
    RECT GetFigureRect() const;
    // The figure's outline in r; empty for a shape outside 0 to 3.
    void BuildPath(const RECT& r, Gdiplus::GraphicsPath& path) const;

protected:
    BOOL ExecuteOwnMethod(const CString& name, void** args) override;
};
