// The compass needle on its stand: PointerPos is the vector from the pivot to the north
// tip, so the needle points where the key says.
#pragma once

#include "objects/physics/frame/ZVDPhysicsFrame.h"
#include "objects/physics/frame/ZVDPlayMApparatus.h"

class CZVDMagPtr : public CZVDPhysicsObj {
public:
    CZVDMagPtr();
    ~CZVDMagPtr() override;
    CZVDPlayMObject* CreatePlayModel() override;
    static const tagPhyTypeInfo Type;
    static CZVDObjData* Create() { return new CZVDMagPtr; }

    POINT PointerPos;  // pivot to north tip, design units
    int Height;        // the stand below the pivot
    int LineWidth;     // base pen width
    int CenterY;       // the pivot's y, design units

protected:
    void LoadKeys(CXMLArchive& ar) override;
    void SaveKeys(CXMLArchive& ar) override;
};

// The needle's points in design units.
struct tagNeedlePoints {
    POINT centre, north, south, base1, base2;
};

class CZVDPlayMMagPtr : public CZVDPlayMApparatus {
public:
    tagNeedlePoints GetNeedle() const;

protected:
    void DrawPicture(Gdiplus::Graphics& g) override;
};
