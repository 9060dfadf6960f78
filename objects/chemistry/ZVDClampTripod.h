// The wooden test-tube clamp, a bar with a jaw seen in perspective, and the tripod, a ring
// on three legs; both filled and outlined.
#pragma once

#include "objects/chemistry/ZVDChemFrame.h"

class CZVDClamp : public CZVDChemObj {
public:
    CZVDClamp() : CZVDChemObj(ZVD_CHEM_CLAMP) {}
    CZVDPlayMObject* CreatePlayModel() override;
    DWORD ClampColor = 0x6326DF;
    int ClampTrans = 150;  // the body's alpha, low 8 bits
    int ClampHeight = 0;   // the bar's thickness, the unit of its lengths
    int ClampWidth = 0;    // the handle beyond eight thicknesses

protected:
    void ExchangeKeys(CZVDChemKeys& keys) override;
};

class CZVDTripod : public CZVDChemObj {
public:
    CZVDTripod() : CZVDChemObj(ZVD_CHEM_TRIPOD) {}
    CZVDPlayMObject* CreatePlayModel() override;
    int TripodWidth = 0;  // the ring's and legs' thickness, the unit of the drawing
    int TripodHeight = 0;

protected:
    void ExchangeKeys(CZVDChemKeys& keys) override;
};

// P0 (x0, y0) and P1 (x1, y1) the front face's corner and crease, P2 (x2, y2), P3 (x3, T),
// P4 (x4, T), P5 (x5, y2).
class CZVDPlayMClamp : public CZVDPlayMChemModel<CZVDClamp, 6> {
protected:
    POINT Layout(const CZVDClamp& d, double L, double T) override;
    void PaintWith(CZVDChemPainter& painter, const CZVDClamp& d) override;
};

// P0 the ring's top-left, P1 its bottom-left, P2 (x0, the outer legs' foot), P3 (x0, the
// middle leg's foot).
class CZVDPlayMTripod : public CZVDPlayMChemModel<CZVDTripod, 4> {
protected:
    POINT Layout(const CZVDTripod& d, double L, double T) override;
    void PaintWith(CZVDChemPainter& painter, const CZVDTripod& d) override;
};
