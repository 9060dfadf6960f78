// CDTPhySpring: the data of a coil spring with a hook at each end; saved under the stamp "Zaventa.PhySping".
#pragma once

#include "objects/physics/frame/ZVDPhysicsFrame.h"

class CDTPhySpring : public CZVDPhysicsObj {
public:
    CDTPhySpring();
    ~CDTPhySpring() override;

    CZVDPlayMObject* CreatePlayModel() override;

    static const tagPhyTypeInfo Type;
    static CZVDObjData* Create() { return new CDTPhySpring; }

    int LineWidth;    // pen width; the picture is inset by it plus 2
    UINT Roll;        // number of coil turns
    DWORD LineColor;  // coil, stems and hooks

protected:
    void LoadKeys(CXMLArchive& ar) override;
    void SaveKeys(CXMLArchive& ar) override;
};
