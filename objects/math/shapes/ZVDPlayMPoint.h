// CZVDPlayMPoint: the play model of a point: the dot, its diameter 40 pixels less than the
// object's width, 10 pixels above the centre, and the label in a 22-pixel band at the
// bottom, both following the object's moves.
#pragma once

#include "objects/math/shapes/ZVDMathFrame.h"

class CZVDPoint;

class CZVDPlayMPoint : public CZVDPlayMMathObj {
public:
    CZVDPlayMPoint();
    ~CZVDPlayMPoint() override;

    // 0 when hidden, else 2.
    int Draw(DWORD objectTime, DWORD frameFlags) override;

    CZVDPoint* GetPointData() const;
    // The dot's box (x, y, diameter) in the current rectangle; false when the rectangle
    // is too narrow for a dot.
    bool GetDotBox(int& x, int& y, int& diameter) const;

protected:
    BOOL ExecuteOwnMethod(const CString& name, void** args) override;
};
