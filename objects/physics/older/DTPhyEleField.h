// CDTPhyEleField: the data of a uniform electric field between two plates.
#pragma once

#include "objects/physics/frame/ZVDPhysicsFrame.h"

class CDTPhyEleField : public CZVDPhysicsObj {
public:
    CDTPhyEleField();
    ~CDTPhyEleField() override;

    CZVDPlayMObject* CreatePlayModel() override;

    static const tagPhyTypeInfo Type;
    static CZVDObjData* Create() { return new CDTPhyEleField; }

    DWORD LineColor;   // the two plates
    int LineWidth;     // field-line pen width; plates are twice as thick
    DWORD FieldColor;  // field lines
    int bArrowUp;      // non-zero: field lines point up

protected:
    void LoadKeys(CXMLArchive& ar) override;
    void SaveKeys(CXMLArchive& ar) override;
};
