// CDTPhyForce: the data of a force drawn with its two components; the points are page
// coordinates at the saved Location.
#pragma once

#include "objects/physics/frame/ZVDPhysicsFrame.h"

class CDTPhyForce : public CZVDPhysicsObj {
public:
    CDTPhyForce();
    ~CDTPhyForce() override;

    CZVDPlayMObject* CreatePlayModel() override;

    static const tagPhyTypeInfo Type;
    static CZVDObjData* Create() { return new CDTPhyForce; }

    DWORD PartColor;  // the two component arrows
    DWORD MainColor;  // the main arrow
    int LineWidth;    // pen width and size of the arrow heads
    POINT OrgPoint;   // common tail of the three arrows
    POINT MainPoint;  // head of the main force
    POINT Part1Point;
    POINT Part2Point;
    int ForceType;    // kept, never drawn

protected:
    void LoadKeys(CXMLArchive& ar) override;
    void SaveKeys(CXMLArchive& ar) override;
};
