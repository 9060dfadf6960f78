// The line drawings of structural formulas: the atom's shell diagram, the benzene ring, the
// chemical bond and the electron-transfer bridge.
#pragma once

#include "objects/chemistry/ZVDChemFrame.h"

class CZVDAtom : public CZVDChemObj {
public:
    CZVDAtom() : CZVDChemObj(ZVD_CHEM_ATOM) {}
    CZVDPlayMObject* CreatePlayModel() override;

    static constexpr int kMaxShells = 6;
    int CircleCount = 3;
    // The nuclear charge, then the electrons of shells 1 to 6 (chlorine by default).
    int Num[kMaxShells + 1] = {17, 2, 8, 7, 0, 0, 0};

protected:
    void ExchangeKeys(CZVDChemKeys& keys) override;
};

// A type with a "Rotate" of its own, kept in the common header's element and turning the
// drawing instead of the common one.
class CZVDChemTurned : public CZVDChemObj {
public:
    double OwnRotate = 0.0;
    int State = 0;
    double TurnAngle() const override { return OwnRotate; }

protected:
    using CZVDChemObj::CZVDChemObj;
    void ExchangeKeys(CZVDChemKeys& keys) override;
};

class CZVDBenzene : public CZVDChemTurned {
public:
    CZVDBenzene() : CZVDChemTurned(ZVD_CHEM_BENZENE) {}
    CZVDPlayMObject* CreatePlayModel() override;
};

class CZVDKey : public CZVDChemTurned {
public:
    CZVDKey() : CZVDChemTurned(ZVD_CHEM_KEY) {}
    CZVDPlayMObject* CreatePlayModel() override;
};

class CZVDBridge : public CZVDChemObj {
public:
    CZVDBridge() : CZVDChemObj(ZVD_CHEM_BRIDGE) {}
    CZVDPlayMObject* CreatePlayModel() override;
    int State = 0;
    int BridgeWidth = 0;
    int BridgeHeight = 0;

protected:
    void ExchangeKeys(CZVDChemKeys& keys) override;
};

// The nucleus' box corner in P[0], the shells' in P[1] to P[6]; scaled to the whole rectangle,
// which it leaves as it is.
class CZVDPlayMAtom : public CZVDPlayMChemModel<CZVDAtom, CZVDAtom::kMaxShells + 1> {
public:
    // The diagram's span in units of the nucleus' radius: 2 + 1 + 1.1 + ... for n shells.
    static double Span(int shells);
    // The nucleus' radius for the rectangle's width.
    static LONG Unit(const CZVDAtom& d, long long width);
    // The shells laid out: CircleCount held within 0 to 6.
    static int Shells(const CZVDAtom& d);

protected:
    POINT Layout(const CZVDAtom& d, double L, double T) override;
    void PaintWith(CZVDChemPainter& painter, const CZVDAtom& d) override;
};

// Outer vertices P0 to P5, inner points Q0 to Q5 in P[6] to P[11].
class CZVDPlayMBenzene : public CZVDPlayMChemModel<CZVDBenzene, 12> {
protected:
    POINT Layout(const CZVDBenzene& d, double L, double T) override;
    void PaintWith(CZVDChemPainter& painter, const CZVDBenzene& d) override;
};

// Drawn from the rectangle in every frame; nothing cached.
class CZVDPlayMKey : public CZVDPlayMChemModel<CZVDKey, 1> {
protected:
    POINT Layout(const CZVDKey& d, double L, double T) override;
    void PaintWith(CZVDChemPainter& painter, const CZVDKey& d) override;
};

class CZVDPlayMBridge : public CZVDPlayMChemModel<CZVDBridge, 4> {
protected:
    POINT Layout(const CZVDBridge& d, double L, double T) override;
    void PaintWith(CZVDChemPainter& painter, const CZVDBridge& d) override;
};
