// CDTPhyPlane: the data of a hatched ground plane with a filled block above the hatching.
#pragma once

#include "objects/physics/frame/ZVDPhysicsFrame.h"

class CDTPhyPlane : public CZVDPhysicsObj {
public:
    CDTPhyPlane();
    ~CDTPhyPlane() override;

    CZVDPlayMObject* CreatePlayModel() override;

    static const tagPhyTypeInfo Type;
    static CZVDObjData* Create() { return new CDTPhyPlane; }

    int LineWidth;    // pen width; the picture is inset by it plus 2
    DWORD LineColor;
    DWORD FillColor;  // the block above the hatching

protected:
    void LoadKeys(CXMLArchive& ar) override;
    void SaveKeys(CXMLArchive& ar) override;
};
