// The small tools drawn from arcs and lines, filled in the outline's colour: the forceps,
// the medicine spoon, the combustion spoon and the evaporating dish.
#pragma once

#include "objects/chemistry/ZVDChemFrame.h"

class CZVDForceps : public CZVDChemObj {
public:
    CZVDForceps() : CZVDChemObj(ZVD_CHEM_FORCEPS) {}
    CZVDPlayMObject* CreatePlayModel() override;
    int ForcepsWidth = 0;   // the unit of the drawing
    int ForcepsHeight = 0;  // the tips' length

protected:
    void ExchangeKeys(CZVDChemKeys& keys) override;
};

class CZVDDrugTbs : public CZVDChemObj {
public:
    CZVDDrugTbs() : CZVDChemObj(ZVD_CHEM_DRUG_TBS) {}
    CZVDPlayMObject* CreatePlayModel() override;
    int TbsHeight = 0;  // the unit of the drawing

protected:
    void ExchangeKeys(CZVDChemKeys& keys) override;
};

class CZVDBurnTbs : public CZVDChemObj {
public:
    CZVDBurnTbs() : CZVDChemObj(ZVD_CHEM_BURN_TBS) {}
    CZVDPlayMObject* CreatePlayModel() override;
    int TbsWidth = 0;   // the rod's width, a tenth of the cup's diameter
    int TbsHeight = 0;  // the rod's length

protected:
    void ExchangeKeys(CZVDChemKeys& keys) override;
};

class CZVDEvaporatingDish : public CZVDChemObj {
public:
    CZVDEvaporatingDish() : CZVDChemObj(ZVD_CHEM_EVAPORATING_DISH) {}
    CZVDPlayMObject* CreatePlayModel() override;
    int DishWidth = 0;

protected:
    void ExchangeKeys(CZVDChemKeys& keys) override;
};

// P0 (x0, y0), P1 (x2, y1) the hinge's right side, P2 (x3, y2) the narrow part's left
// edge, P3 (x3, y3), P4 (x0, y4) the tips' end.
class CZVDPlayMForceps : public CZVDPlayMChemModel<CZVDForceps, 5> {
protected:
    POINT Layout(const CZVDForceps& d, double L, double T) override;
    void PaintWith(CZVDChemPainter& painter, const CZVDForceps& d) override;
};

// P0 the rim's box corner, P1 the handle's top-left, P2 its bottom-right.
class CZVDPlayMDrugTbs : public CZVDPlayMChemModel<CZVDDrugTbs, 3> {
protected:
    POINT Layout(const CZVDDrugTbs& d, double L, double T) override;
    void PaintWith(CZVDChemPainter& painter, const CZVDDrugTbs& d) override;
};

// P0 the rod's top-left, P1 its bottom-right on the cup's rim.
class CZVDPlayMBurnTbs : public CZVDPlayMChemModel<CZVDBurnTbs, 2> {
protected:
    POINT Layout(const CZVDBurnTbs& d, double L, double T) override;
    void PaintWith(CZVDChemPainter& painter, const CZVDBurnTbs& d) override;
};

// P0 the rim ellipse's box corner, P1 the bowl's, P2 the pouring lip.
class CZVDPlayMEvaporatingDish : public CZVDPlayMChemModel<CZVDEvaporatingDish, 3> {
public:
    CZVDPlayMEvaporatingDish();
    // Where the lip meets the rim, in degrees.
    double LipAngle() const { return theta_; }

protected:
    POINT Layout(const CZVDEvaporatingDish& d, double L, double T) override;
    void PaintWith(CZVDChemPainter& painter, const CZVDEvaporatingDish& d) override;

private:
    double theta_;
};
