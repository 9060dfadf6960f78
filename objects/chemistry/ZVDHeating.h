// Heating and measuring: the three-zone flame, the spirit lamp drawn from its fixed design with
// a level alcohol, and the thermometer whose column runs along its axis.
#pragma once

#include "objects/chemistry/ZVDChemFrame.h"

class CZVDFlame : public CZVDChemObj {
public:
    CZVDFlame() : CZVDChemObj(ZVD_CHEM_FLAME) { LineWidth = 1; }
    CZVDPlayMObject* CreatePlayModel() override;
    DWORD FlameColorOut = 0xE0E01B;
    DWORD FlameColorIn = 0x1BE0E0;
    DWORD FlameColorCenter = 0x3232F4;
    int TranValueOut = 150;
    int TranValueIn = 150;
    int TranValueCenter = 150;
    int FlameHeight = 0;
    int FlameWidth = 0;
    int MoveWidth = 0;  // the outer tip's offset from the flame's left side

protected:
    void ExchangeKeys(CZVDChemKeys& keys) override;
};

class CZVDSpiritLamp : public CZVDChemVessel {
public:
    CZVDSpiritLamp() : CZVDChemVessel(ZVD_CHEM_SPIRIT_LAMP) {}
    CZVDPlayMObject* CreatePlayModel() override;

protected:
    void ExchangeKeys(CZVDChemKeys& keys) override;
};

class CZVDThermometer : public CZVDChemVessel {
public:
    CZVDThermometer() : CZVDChemVessel(ZVD_CHEM_THERMOMETER) { ReagentColor = 0x0000FF; }
    CZVDPlayMObject* CreatePlayModel() override;
    int ThermometerWidth = 0;
    int ThermometerHeight = 0;

protected:
    void ExchangeKeys(CZVDChemKeys& keys) override;
};

// The eight points of the outer flame's drop, then the inner flame's, then the core's.
class CZVDPlayMFlame : public CZVDPlayMChemModel<CZVDFlame, 24> {
protected:
    POINT Layout(const CZVDFlame& d, double L, double T) override;
    void PaintWith(CZVDChemPainter& painter, const CZVDFlame& d) override;
};

// The level point only: the outline is the design, scaled and turned in every frame.
class CZVDPlayMSpiritLamp : public CZVDPlayMChemModel<CZVDSpiritLamp, 1> {
protected:
    POINT Layout(const CZVDSpiritLamp& d, double L, double T) override;
    void PaintWith(CZVDChemPainter& painter, const CZVDSpiritLamp& d) override;
};

// The head's box corner, the tube's sides' top and bottom ends, the bulb's box corner.
class CZVDPlayMThermometer : public CZVDPlayMChemModel<CZVDThermometer, 6> {
public:
    // The scale marks: i from 1 while i < 2 Th / Tw - 5, at most kMaxMarks.
    static int MarkCount(int width, int height);
    static constexpr int kMaxMarks = 4096;

protected:
    POINT Layout(const CZVDThermometer& d, double L, double T) override;
    void PaintWith(CZVDChemPainter& painter, const CZVDThermometer& d) override;
};
