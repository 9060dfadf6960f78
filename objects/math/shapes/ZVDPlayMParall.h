// CZVDPlayMParall: the play model of a parallelogram: its four vertices, made once at Init
// relative to the Location's top-left, drawn at the current rectangle's top-left; it never
// turns or stretches.
#pragma once

#include "objects/math/shapes/ZVDMathFrame.h"

class CZVDParall;

class CZVDPlayMParall : public CZVDPlayMMathObj {
public:
    CZVDPlayMParall();
    ~CZVDPlayMParall() override;

    // The base's Init, then the vertices; waiting.
    BOOL Init(CZVOCXPlayerCtrl* control) override;
    // 0 when hidden, else 2.
    int Draw(DWORD objectTime, DWORD frameFlags) override;

    CZVDParall* GetParallData() const;

    // TopRight, BottomRight and both reflected through the centre, less the Location's
    // top-left.
    POINT m_ptVertex[4];

protected:
    BOOL ExecuteOwnMethod(const CString& name, void** args) override;
};
