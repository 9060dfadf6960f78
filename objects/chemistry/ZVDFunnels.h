// The funnels: the plain and the long-neck funnel with one liquid, and the separating
// funnels (pear-shaped and bulb) with two layers, lower and upper.
#pragma once

#include "objects/chemistry/ZVDChemFrame.h"

// Both open funnels' keys; the stem's width is the unit of the drawing.
class CZVDChemFunnel : public CZVDChemVessel {
public:
    int FunnelHeight = 0;
    int FunnelWidth = 0;

protected:
    explicit CZVDChemFunnel(ZVDChemKind kind) : CZVDChemVessel(kind) {}
    void ExchangeKeys(CZVDChemKeys& keys) override;
};

class CZVDFunnel : public CZVDChemFunnel {
public:
    CZVDFunnel() : CZVDChemFunnel(ZVD_CHEM_FUNNEL) {}
    CZVDPlayMObject* CreatePlayModel() override;
};

class CZVDLongFunnel : public CZVDChemFunnel {
public:
    CZVDLongFunnel() : CZVDChemFunnel(ZVD_CHEM_LONG_FUNNEL) {}
    CZVDPlayMObject* CreatePlayModel() override;
};

// Both separating funnels' keys: a lower layer ("ReagentColor", "ReagentTrans",
// "ReagentHeightDown" from the reference bottom) and an upper one on top of it.
class CZVDChemSepFunnel : public CZVDChemObj {
public:
    DWORD ReagentColor = 0xFF0000;    // COLORREF: blue
    DWORD ReagentColorUp = 0x0000FF;  // red
    int ReagentTrans = 150;
    int ReagentTransUp = 100;
    int ReagentHeightUp = 0;
    int ReagentHeightDown = 0;
    int FunnelHeight = 0;
    int FunnelWidth = 0;

protected:
    explicit CZVDChemSepFunnel(ZVDChemKind kind) : CZVDChemObj(kind) {}
    void ExchangeKeys(CZVDChemKeys& keys) override;
};

class CZVDApartFunnel : public CZVDChemSepFunnel {
public:
    CZVDApartFunnel() : CZVDChemSepFunnel(ZVD_CHEM_APART_FUNNEL) {}
    CZVDPlayMObject* CreatePlayModel() override;
};

class CZVDRoundFunnel : public CZVDChemSepFunnel {
public:
    CZVDRoundFunnel() : CZVDChemSepFunnel(ZVD_CHEM_ROUND_FUNNEL) {}
    CZVDPlayMObject* CreatePlayModel() override;
};

class CZVDPlayMFunnel : public CZVDPlayMChemModel<CZVDFunnel, 6> {
protected:
    POINT Layout(const CZVDFunnel& d, double L, double T) override;
    void PaintWith(CZVDChemPainter& painter, const CZVDFunnel& d) override;
};

// Angle: where the stem meets the bowl, in degrees.
class CZVDPlayMLongFunnel : public CZVDPlayMChemModel<CZVDLongFunnel, 9> {
public:
    double Angle = 0.0;

protected:
    POINT Layout(const CZVDLongFunnel& d, double L, double T) override;
    void PaintWith(CZVDChemPainter& painter, const CZVDLongFunnel& d) override;
};

class CZVDPlayMApartFunnel : public CZVDPlayMChemModel<CZVDApartFunnel, 24> {
protected:
    POINT Layout(const CZVDApartFunnel& d, double L, double T) override;
    void PaintWith(CZVDChemPainter& painter, const CZVDApartFunnel& d) override;
};

// A1 and A2: the body's openings at the top and at the bottom, in degrees.
class CZVDPlayMRoundFunnel : public CZVDPlayMChemModel<CZVDRoundFunnel, 30> {
public:
    double A1 = 0.0;
    double A2 = 0.0;

protected:
    POINT Layout(const CZVDRoundFunnel& d, double L, double T) override;
    void PaintWith(CZVDChemPainter& painter, const CZVDRoundFunnel& d) override;
};
