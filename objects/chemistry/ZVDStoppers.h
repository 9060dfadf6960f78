// The stoppers: the ground-glass stopper (knob, handle, flange and tapered stem) drawn as
// an outline, and the stopper, a trapezoid wider at the top with a translucent fill.
#pragma once

#include "objects/chemistry/ZVDChemFrame.h"

class CZVDGlassPlug : public CZVDChemObj {
public:
    CZVDGlassPlug() : CZVDChemObj(ZVD_CHEM_GLASS_PLUG) {}
    CZVDPlayMObject* CreatePlayModel() override;
    int PlugWidth = 0;  // the whole drawing scales with it

protected:
    void ExchangeKeys(CZVDChemKeys& keys) override;
};

class CZVDPlug : public CZVDChemObj {
public:
    CZVDPlug() : CZVDChemObj(ZVD_CHEM_PLUG) {}
    CZVDPlayMObject* CreatePlayModel() override;
    int PlugWidth = 0;  // at the top
    int PlugHeight = 0;

protected:
    void ExchangeKeys(CZVDChemKeys& keys) override;
};

// P0 the knob's box corner, P1 the handle's; P2 to P7 the flange, P8 and P9 the stem's foot.
class CZVDPlayMGlassPlug : public CZVDPlayMChemModel<CZVDGlassPlug, 10> {
protected:
    POINT Layout(const CZVDGlassPlug& d, double L, double T) override;
    void PaintWith(CZVDChemPainter& painter, const CZVDGlassPlug& d) override;
};

// The fill in the outline's colour at alpha 100 lies over the outline.
class CZVDPlayMPlug : public CZVDPlayMChemModel<CZVDPlug, 4> {
protected:
    POINT Layout(const CZVDPlug& d, double L, double T) override;
    void PaintWith(CZVDChemPainter& painter, const CZVDPlug& d) override;
};
