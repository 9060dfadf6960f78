// CZVDPlayMCurve: the play model of a free curve: the spline through the points moved with
// the object's normalised top-left (never turned or stretched), filled first when closed.
#pragma once

#include <vector>

#include "objects/math/shapes/ZVDMathFrame.h"

class CZVDCurve;

class CZVDPlayMCurve : public CZVDPlayMMathObj {
public:
    CZVDPlayMCurve();
    ~CZVDPlayMCurve() override;

    // InitApparatusModel.
    BOOL Init(CZVOCXPlayerCtrl* control) override;
    // 0 when hidden, else 2; nothing drawn for too few points.
    int Draw(DWORD objectTime, DWORD frameFlags) override;

    CZVDCurve* GetCurveData() const;
    // The points moved by the normalised current top-left less the Location's.
    std::vector<Gdiplus::Point> GetScreenPoints() const;

protected:
    BOOL ExecuteOwnMethod(const CString& name, void** args) override;
};
