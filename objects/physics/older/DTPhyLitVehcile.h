// CDTPhyLitVehcile: the data of a trolley: a body on two wheels.
#pragma once

#include "objects/physics/frame/ZVDPhysicsFrame.h"

class CDTPhyLitVehcile : public CZVDPhysicsObj {
public:
    CDTPhyLitVehcile();
    ~CDTPhyLitVehcile() override;

    CZVDPlayMObject* CreatePlayModel() override;

    static const tagPhyTypeInfo Type;
    static CZVDObjData* Create() { return new CDTPhyLitVehcile; }

    int LineWidth;    // pen width; the picture is inset by it plus 2
    DWORD LineColor;
    DWORD FillColor;  // body and wheels

protected:
    void LoadKeys(CXMLArchive& ar) override;
    void SaveKeys(CXMLArchive& ar) override;
};
