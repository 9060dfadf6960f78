// CDTPhyMagField: the data of a uniform magnetic field region.
#pragma once

#include "objects/physics/frame/ZVDPhysicsFrame.h"

class CDTPhyMagField : public CZVDPhysicsObj {
public:
    CDTPhyMagField();
    ~CDTPhyMagField() override;

    CZVDPlayMObject* CreatePlayModel() override;

    static const tagPhyTypeInfo Type;
    static CZVDObjData* Create() { return new CDTPhyMagField; }

    DWORD LineColor;   // boundary of the region
    int LineWidth;     // pen width and size of the symbols
    DWORD FieldColor;  // field symbols
    int bArrowOut;     // non-zero: out of the page (circles); 0: into it (crosses)

protected:
    void LoadKeys(CXMLArchive& ar) override;
    void SaveKeys(CXMLArchive& ar) override;
};
