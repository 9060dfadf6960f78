// The condenser, an inner tube through a cooling jacket filled with coolant, and the
// drying tube, a rimmed tube, a spherical bulb and a narrower tube with a slanted end; both
// lie horizontally and are drawn from one size unit.
#pragma once

#include "objects/chemistry/ZVDChemFrame.h"

class CZVDCondenseCanal : public CZVDChemObj {
public:
    CZVDCondenseCanal() : CZVDChemObj(ZVD_CHEM_CONDENSE_CANAL) {}
    CZVDPlayMObject* CreatePlayModel() override;
    DWORD ReagentColor = 0x960000;  // COLORREF: dark blue, the coolant
    int ReagentTrans = 150;
    int CanalHeight = 0;  // the inner tube's bore, the unit
    int CanalWidth = 0;   // how far the inner tube runs on past the jacket

protected:
    void ExchangeKeys(CZVDChemKeys& keys) override;
};

class CZVDDryCanal : public CZVDChemObj {
public:
    CZVDDryCanal() : CZVDChemObj(ZVD_CHEM_DRY_CANAL) {}
    CZVDPlayMObject* CreatePlayModel() override;
    int CanalLeftWidth = 0;
    int CanalRightWidth = 0;
    int CanalHeight = 0;  // the unit; the bulb's radius is six of it

protected:
    void ExchangeKeys(CZVDChemKeys& keys) override;
};

// P0 to P3 the inlet rim, P4 to P7 the inner tube's walls, P8 to P11 the tip, P12 to P15 the
// joint, P16, P17, P22 and P23 the jacket's corners, P18 to P21 the inlet nozzle, P24 to
// P27 the outlet nozzle.
class CZVDPlayMCondenseCanal : public CZVDPlayMChemModel<CZVDCondenseCanal, 28> {
protected:
    POINT Layout(const CZVDCondenseCanal& d, double L, double T) override;
    void PaintWith(CZVDChemPainter& painter, const CZVDCondenseCanal& d) override;
};

// P0 to P3 the rim, P4 to P7 the left tube's walls, P8 the bulb box's corner, P9 to P12 the
// right tube's walls.
class CZVDPlayMDryCanal : public CZVDPlayMChemModel<CZVDDryCanal, 13> {
public:
    // Where the walls meet the bulb, in degrees from its horizontal: the left tube's and
    // the right tube's.
    double LeftAngle() const { return leftAngle_; }
    double RightAngle() const { return rightAngle_; }

protected:
    POINT Layout(const CZVDDryCanal& d, double L, double T) override;
    void PaintWith(CZVDChemPainter& painter, const CZVDDryCanal& d) override;

private:
    double leftAngle_ = 0.0;
    double rightAngle_ = 0.0;
};
