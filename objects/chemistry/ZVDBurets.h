// The graduated tubes with a tap: the acidic and the alkaline burette; and the rubber-bulb
// dropper, which holds no liquid.
#pragma once

#include "objects/chemistry/ZVDChemFrame.h"

// Both burettes' keys.
class CZVDChemBuret : public CZVDChemVessel {
public:
    int BuretWidth = 0;
    int BuretHeight = 0;

protected:
    explicit CZVDChemBuret(ZVDChemKind kind) : CZVDChemVessel(kind) {}
    void ExchangeKeys(CZVDChemKeys& keys) override;
};

class CZVDAcidicBuret : public CZVDChemBuret {
public:
    CZVDAcidicBuret() : CZVDChemBuret(ZVD_CHEM_ACIDIC_BURET) {}
    CZVDPlayMObject* CreatePlayModel() override;
};

class CZVDAlkalineBuret : public CZVDChemBuret {
public:
    CZVDAlkalineBuret() : CZVDChemBuret(ZVD_CHEM_ALKALINE_BURET) {}
    CZVDPlayMObject* CreatePlayModel() override;
};

class CZVDBurette : public CZVDChemObj {
public:
    CZVDBurette() : CZVDChemObj(ZVD_CHEM_BURETTE) {}
    CZVDPlayMObject* CreatePlayModel() override;
    int BuretteWidth = 0;

protected:
    void ExchangeKeys(CZVDChemKeys& keys) override;
};

// The scale of both burettes: i from 1 while i < 2H / W - 5; none for a width of 0 or
// less, and at most kMaxBuretTicks.
int BuretTickCount(int width, int height);
constexpr int kMaxBuretTicks = 4096;

class CZVDPlayMAcidicBuret : public CZVDPlayMChemModel<CZVDAcidicBuret, 18> {
protected:
    POINT Layout(const CZVDAcidicBuret& d, double L, double T) override;
    void PaintWith(CZVDChemPainter& painter, const CZVDAcidicBuret& d) override;
};

class CZVDPlayMAlkalineBuret : public CZVDPlayMChemModel<CZVDAlkalineBuret, 16> {
protected:
    POINT Layout(const CZVDAlkalineBuret& d, double L, double T) override;
    void PaintWith(CZVDChemPainter& painter, const CZVDAlkalineBuret& d) override;
};

// The dropper; Angle is the half gap of the bulb's outline at its foot, in degrees.
class CZVDPlayMBurette : public CZVDPlayMChemModel<CZVDBurette, 10> {
public:
    double Angle = 0.0;

protected:
    POINT Layout(const CZVDBurette& d, double L, double T) override;
    void PaintWith(CZVDChemPainter& painter, const CZVDBurette& d) override;
};
