// CDTPhyBlocks: the data of a stack of pulleys on a bar.
#pragma once

#include "objects/physics/frame/ZVDPhysicsFrame.h"
#include "platform/mfc/CArray.h"

class CDTPhyBlocks : public CZVDPhysicsObj {
public:
    CDTPhyBlocks();
    ~CDTPhyBlocks() override;

    CZVDPlayMObject* CreatePlayModel() override;

    static const tagPhyTypeInfo Type;
    static CZVDObjData* Create() { return new CDTPhyBlocks; }

    CUIntArray Radius;  // radii of the pulleys from top to bottom
    int LineWidth;
    int bClawed;        // non-zero: a hook at the top and at the bottom
    DWORD LineColor;    // outlines, bar and hooks
    DWORD BlockColor;   // fill of the pulleys

protected:
    void LoadKeys(CXMLArchive& ar) override;
    void SaveKeys(CXMLArchive& ar) override;
};
