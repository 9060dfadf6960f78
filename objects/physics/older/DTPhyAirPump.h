// CDTPhyAirPump: the data of an air cylinder with its piston, drawn from the rectangle's top-left corner.
#pragma once

#include "objects/physics/frame/ZVDPhysicsFrame.h"

class CDTPhyAirPump : public CZVDPhysicsObj {
public:
    CDTPhyAirPump();
    ~CDTPhyAirPump() override;

    CZVDPlayMObject* CreatePlayModel() override;

    static const tagPhyTypeInfo Type;
    static CZVDObjData* Create() { return new CDTPhyAirPump; }

    UINT Heigth;      // inner height of the cylinder
    UINT AirLen;      // closed end to piston: the air column
    UINT HandleLen;   // piston rod beyond the piston
    UINT EdgeLen;     // length of the two walls
    int LineWidth;
    DWORD LineColor;  // walls, piston and rod
    DWORD AirColor;   // the air, drawn half transparent

protected:
    void LoadKeys(CXMLArchive& ar) override;
    void SaveKeys(CXMLArchive& ar) override;
};
