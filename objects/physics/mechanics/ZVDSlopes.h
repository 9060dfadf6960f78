// Grey sections: the arc slope, the blocks with a rectangular and a round groove, and the
// conveyor belt on its two wheels.
#pragma once

#include "objects/physics/frame/ZVDPhysicsFrame.h"
#include "objects/physics/mechanics/ZVDMechanicsFrame.h"

class CZVDArcSlope : public CZVDPhysicsObj {
public:
    CZVDArcSlope();
    CZVDPlayMObject* CreatePlayModel() override;
    static const tagPhyTypeInfo Type;
    static CZVDObjData* Create() { return new CZVDArcSlope; }

    int Diameter;       // of the quarter circle down to the low part of the top
    int Height, Width;  // the block
    int LineWidth;

protected:
    void LoadKeys(CXMLArchive& ar) override;
    void SaveKeys(CXMLArchive& ar) override;
};

class CZVDConcaveTube : public CZVDPhysicsObj {
public:
    CZVDConcaveTube();
    CZVDPlayMObject* CreatePlayModel() override;
    static const tagPhyTypeInfo Type;
    static CZVDObjData* Create() { return new CZVDConcaveTube; }

    int WidthInner, HeightInner;  // the groove, centred in the top edge
    int WidthOuter, HeightOuter;  // the block
    int LineWidth;

protected:
    void LoadKeys(CXMLArchive& ar) override;
    void SaveKeys(CXMLArchive& ar) override;
};

class CZVDRoundTube : public CZVDPhysicsObj {
public:
    CZVDRoundTube();
    CZVDPlayMObject* CreatePlayModel() override;
    static const tagPhyTypeInfo Type;
    static CZVDObjData* Create() { return new CZVDRoundTube; }

    int Diameter;    // of the half-round groove
    int Thickeness;  // the wall at the sides and below the groove
    int LineWidth;

protected:
    void LoadKeys(CXMLArchive& ar) override;
    void SaveKeys(CXMLArchive& ar) override;
};

class CZVDConveyor : public CZVDPhysicsObj {
public:
    CZVDConveyor();
    CZVDPlayMObject* CreatePlayModel() override;
    static const tagPhyTypeInfo Type;
    static CZVDObjData* Create() { return new CZVDConveyor; }

    int WheelDia;
    int BeltLen;  // between the wheels' left edges
    int LineWidth;

protected:
    void LoadKeys(CXMLArchive& ar) override;
    void SaveKeys(CXMLArchive& ar) override;
};

class CZVDPlayMArcSlope : public CZVDPlayMMechanics<CZVDArcSlope> {
protected:
    void DrawPicture(Gdiplus::Graphics& g) override;
};

class CZVDPlayMConcaveTube : public CZVDPlayMMechanics<CZVDConcaveTube> {
protected:
    void DrawPicture(Gdiplus::Graphics& g) override;
};

class CZVDPlayMRoundTube : public CZVDPlayMMechanics<CZVDRoundTube> {
protected:
    void DrawPicture(Gdiplus::Graphics& g) override;
};

class CZVDPlayMConveyor : public CZVDPlayMMechanics<CZVDConveyor> {
protected:
    void DrawPicture(Gdiplus::Graphics& g) override;
};
