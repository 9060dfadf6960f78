// CZVDPlayMBall: the play model of a sphere: side arcs, the equator with its back dashed,
// the cut faces and the body filled translucent over the arcs, then the cut ellipses; about
// a centre moved with the object, never turned or stretched.
#pragma once

#include "objects/math/shapes/ZVDMathFrame.h"

class CZVDBall;

// The sphere's outline pieces in screen pixels.
struct tagBallGeometry {
    Gdiplus::Rect circle, top, bottom, equator;  // the cut ellipses' and the equator's boxes
    float rightStart, leftStart, sweep;          // the side arcs on the circle
    bool equatorShown;                           // both cuts leave the equator in place
};

class CZVDPlayMBall : public CZVDPlayMMathObj {
public:
    CZVDPlayMBall();
    ~CZVDPlayMBall() override;

    // 0 when hidden, else 2.
    int Draw(DWORD objectTime, DWORD frameFlags) override;

    CZVDBall* GetBallData() const;
    tagBallGeometry GetGeometry() const;

protected:
    BOOL ExecuteOwnMethod(const CString& name, void** args) override;
};
