// CDTPhyTriABevel: the data of a right-triangle slope with its angle printed.
#pragma once

#include "objects/physics/frame/ZVDPhysicsFrame.h"

class CDTPhyTriABevel : public CZVDPhysicsObj {
public:
    CDTPhyTriABevel();
    ~CDTPhyTriABevel() override;

    CZVDPlayMObject* CreatePlayModel() override;

    static const tagPhyTypeInfo Type;
    static CZVDObjData* Create() { return new CDTPhyTriABevel; }

    int LineWidth;
    DWORD LineColor;
    DWORD FillColor;
    int bLeft;  // non-zero: the vertical side and the apex at the left

protected:
    void LoadKeys(CXMLArchive& ar) override;
    void SaveKeys(CXMLArchive& ar) override;
};
