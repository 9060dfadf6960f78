// Kipp's gas generator: an upper globe with a long stem reaching through a middle globe
// into a lower bulb, a side outlet with a stopcock and a gas tube; a liquid in the upper
// globe, a hatched solid in the middle globe and a liquid in the lower bulb.
#pragma once

#include "objects/chemistry/ZVDChemFrame.h"

class CZVDQiPu : public CZVDChemObj {
public:
    CZVDQiPu() : CZVDChemObj(ZVD_CHEM_QIPU) {}
    CZVDPlayMObject* CreatePlayModel() override;

    DWORD ReagentColor = 0xFF0000;  // COLORREF: blue, both liquids
    DWORD SolidColor = 0x969696;
    int ReagentTrans = 150;
    int SolidTrans = 150;
    int ReagentHeightUp = 0;    // from the long stem's lower end
    int ReagentHeightDown = 0;  // from the flat base
    int SolidHeight = 0;        // from the bottom of the middle globe
    int QiPuWidth = 0;

protected:
    void ExchangeKeys(CZVDChemKeys& keys) override;
};

class CZVDPlayMQiPu : public CZVDPlayMChemModel<CZVDQiPu, 50> {
protected:
    POINT Layout(const CZVDQiPu& d, double L, double T) override;
    void PaintWith(CZVDChemPainter& painter, const CZVDQiPu& d) override;
};
