// CZVDPlayMCube: the play model of a cuboid, pyramid or frustum: every edge (those at a
// hidden corner dashed), then each visible face filled on its own, moved with the object
// and turned by the data's Rotate about the current rectangle.
#pragma once

#include "objects/math/shapes/ZVDMathFrame.h"

class CZVDCube;

class CZVDPlayMCube : public CZVDPlayMMathObj {
public:
    CZVDPlayMCube();
    ~CZVDPlayMCube() override;

    // The base's Init, then the corners' visible flags from the data as loaded; waiting.
    BOOL Init(CZVOCXPlayerCtrl* control) override;
    // 0 when hidden, else 2.
    int Draw(DWORD objectTime, DWORD frameFlags) override;

    CZVDCube* GetCubeData() const;

    // The corners by height on the screen: order[0] the highest (U1) to order[3] the lowest;
    // of two at the same height the one with the larger index is higher.
    static void HeightOrder(const POINT corners[4], int order[4]);

    int m_nCx, m_nCy;       // the base's centre
    POINT m_ptCorner[4];    // the base corners
    BOOL m_bVisible4[4];    // fixed at Init

protected:
    BOOL ExecuteOwnMethod(const CString& name, void** args) override;

private:
    // The top point above corner i (the apex for the pyramid).
    POINT TopPoint(int i) const;
    // The line through corners a and b passes below the point (cx, trunc(cy - H)) at cx.
    bool ApexBeyond(int a, int b) const;
};
