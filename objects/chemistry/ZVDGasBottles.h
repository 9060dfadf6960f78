// The gas bottle, a wide-mouthed bottle with rounded corners drawn as an outline, and the
// U-tube holding a liquid whose surface stays level on screen.
#pragma once

#include "objects/chemistry/ZVDChemFrame.h"
#include "objects/chemistry/ZVDFlasks.h"

class CZVDGasBottle : public CZVDChemObj {
public:
    CZVDGasBottle() : CZVDChemObj(ZVD_CHEM_GAS_BOTTLE) {}
    CZVDPlayMObject* CreatePlayModel() override;
    int BottleHeight = 0;
    int BottleWidth = 0;

protected:
    void ExchangeKeys(CZVDChemKeys& keys) override;
};

// "BottleHeight" is the straight arms', "BottleWidth" the outer width and the outer bend's
// diameter.
class CZVDUShapeBottle : public CZVDChemBottle {
public:
    CZVDUShapeBottle() : CZVDChemBottle(ZVD_CHEM_USHAPE_BOTTLE) {}
    CZVDPlayMObject* CreatePlayModel() override;
    int InsideWidth = 0;  // between the arms, the inner bend's diameter

protected:
    void ExchangeKeys(CZVDChemKeys& keys) override;
};

// P0 to P3 the rim, P4 to P7 the body's corners.
class CZVDPlayMGasBottle : public CZVDPlayMChemModel<CZVDGasBottle, 8> {
protected:
    POINT Layout(const CZVDGasBottle& d, double L, double T) override;
    void PaintWith(CZVDChemPainter& painter, const CZVDGasBottle& d) override;
};

// P0 to P3 the inner walls' ends, P4 to P7 the outer walls'.
class CZVDPlayMUShapeBottle : public CZVDPlayMChemModel<CZVDUShapeBottle, 8> {
protected:
    POINT Layout(const CZVDUShapeBottle& d, double L, double T) override;
    void PaintWith(CZVDChemPainter& painter, const CZVDUShapeBottle& d) override;
};
