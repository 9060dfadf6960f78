// CZVDPlayMArc: the play model of an arc, sector or segment about its centre moved with the
// object (never turned or stretched); the fill comes after the lines and covers their
// inner half.
#pragma once

#include "objects/math/shapes/ZVDMathFrame.h"

class CZVDArc;

class CZVDPlayMArc : public CZVDPlayMMathObj {
public:
    CZVDPlayMArc();
    ~CZVDPlayMArc() override;

    // 0 when hidden, else 2.
    int Draw(DWORD objectTime, DWORD frameFlags) override;

    CZVDArc* GetArcData() const;
    // The centre moved with the object.
    POINT GetCentre() const;
    // The point of the circle at that angle: truncated where it was loaded, then moved.
    POINT GetEndPoint(float degrees) const;

protected:
    BOOL ExecuteOwnMethod(const CString& name, void** args) override;
};
