// The balance, drawn in a fixed design space placed at the rectangle's top-left corner and
// scaled by the object's scale, with its beam tilted and its pans raised and lowered; and
// the weight, a block with a ring-shaped knob.
#pragma once

#include "objects/chemistry/ZVDChemFrame.h"

class CZVDBalance : public CZVDChemObj {
public:
    CZVDBalance() : CZVDChemObj(ZVD_CHEM_BALANCE) {}
    CZVDPlayMObject* CreatePlayModel() override;
    DWORD ReagentColor = 0xC07B7B;  // the body's colour
    int ReagentTrans = 255;
    int CursorPos = 0;      // the rider along the bar, in design units
    double BarAngle = 0.0;  // the beam's tilt, degrees clockwise

protected:
    void ExchangeKeys(CZVDChemKeys& keys) override;
};

class CZVDPoise : public CZVDChemObj {
public:
    CZVDPoise() : CZVDChemObj(ZVD_CHEM_POISE) {}
    CZVDPlayMObject* CreatePlayModel() override;
    int PoiseWidth = 0;  // the knob's radius and the neck's width

protected:
    void ExchangeKeys(CZVDChemKeys& keys) override;
};

// No outline cache: the rectangle stays the one the base keeps.
class CZVDPlayMBalance : public CZVDPlayMObject {
public:
    CZVDBalance* GetData() const { return dynamic_cast<CZVDBalance*>(m_pData); }

    BOOL Init(CZVOCXPlayerCtrl* control) override;
    DWORD GetDrawFlags() override;
    // 0 when hidden, else 2.
    int Draw(DWORD objectTime, DWORD frameFlags) override;

    // The beam's pivot from the rectangle's top-left corner: the design point (167, 98)
    // scaled and rounded.
    POINT PivotOffset() const;
};

// P0 the knob's box corner, P1 (xa, y1) where the knob meets the neck, P2 (xl, y2) the
// block's top-left, P3 (xr, y3) its bottom-right.
class CZVDPlayMPoise : public CZVDPlayMChemModel<CZVDPoise, 4> {
protected:
    POINT Layout(const CZVDPoise& d, double L, double T) override;
    void PaintWith(CZVDChemPainter& painter, const CZVDPoise& d) override;
};
