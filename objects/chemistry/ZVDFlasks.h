// The vessels with a round body and a narrow neck: round-bottomed flask, distilling flask
// (with a side arm) and volumetric flask; and the two with a shoulder: conical flask and
// reagent bottle.
#pragma once

#include "objects/chemistry/ZVDChemFrame.h"

class CZVDFlask : public CZVDChemVessel {
public:
    CZVDFlask() : CZVDChemVessel(ZVD_CHEM_FLASK) {}
    CZVDPlayMObject* CreatePlayModel() override;
    int Radius = 0;
    int NeckWidth = 0;
    int NeckHeight = 0;
    int BottomHeight = 0;  // the segment cut off the circle for a flat base

protected:
    explicit CZVDFlask(ZVDChemKind kind) : CZVDChemVessel(kind) {}
    void ExchangeKeys(CZVDChemKeys& keys) override;
};

class CZVDDistillFlask : public CZVDFlask {
public:
    CZVDDistillFlask() : CZVDFlask(ZVD_CHEM_DISTILL_FLASK) {}
    CZVDPlayMObject* CreatePlayModel() override;
    int MouthHeight = 0;  // the side arm's inner width

protected:
    void ExchangeKeys(CZVDChemKeys& keys) override;
};

class CZVDContentBottle : public CZVDChemVessel {
public:
    CZVDContentBottle() : CZVDChemVessel(ZVD_CHEM_CONTENT_BOTTLE) {}
    CZVDPlayMObject* CreatePlayModel() override;
    int BottleRadius = 0;
    int BottleWidth = 0;
    int BottleHeight = 0;

protected:
    void ExchangeKeys(CZVDChemKeys& keys) override;
};

// The conical flask and the reagent bottle share their keys.
class CZVDChemBottle : public CZVDChemVessel {
public:
    int BottleHeight = 0;
    int BottleWidth = 0;

protected:
    explicit CZVDChemBottle(ZVDChemKind kind) : CZVDChemVessel(kind) {}
    void ExchangeKeys(CZVDChemKeys& keys) override;
};

class CZVDConeBottle : public CZVDChemBottle {
public:
    CZVDConeBottle() : CZVDChemBottle(ZVD_CHEM_CONE_BOTTLE) {}
    CZVDPlayMObject* CreatePlayModel() override;
};

class CZVDReagentBottle : public CZVDChemBottle {
public:
    CZVDReagentBottle() : CZVDChemBottle(ZVD_CHEM_REAGENT_BOTTLE) {}
    CZVDPlayMObject* CreatePlayModel() override;
};

// The round-bottomed flask's cache: P0 to P7 as laid out, P8 and P9 the ends of the liquid
// surface, P10 the top left of the body's circle, and for the distilling flask P11 to P14
// the side arm (P8 to P11 of its drawing); alpha and beta where the neck and the base meet
// the body.
class CZVDPlayMFlask : public CZVDPlayMChemModel<CZVDFlask, 15> {
public:
    double Alpha = 0.0;
    double Beta = 0.0;

protected:
    POINT Layout(const CZVDFlask& d, double L, double T) override;
    void PaintWith(CZVDChemPainter& painter, const CZVDFlask& d) override;
    bool arm_ = false;
};

class CZVDPlayMDistillFlask : public CZVDPlayMFlask {
protected:
    POINT Layout(const CZVDFlask& d, double L, double T) override;
};

class CZVDPlayMContentBottle : public CZVDPlayMChemModel<CZVDContentBottle, 11> {
public:
    double Phi = 0.0;

protected:
    POINT Layout(const CZVDContentBottle& d, double L, double T) override;
    void PaintWith(CZVDChemPainter& painter, const CZVDContentBottle& d) override;
};

class CZVDPlayMConeBottle : public CZVDPlayMChemModel<CZVDConeBottle, 12> {
protected:
    POINT Layout(const CZVDConeBottle& d, double L, double T) override;
    void PaintWith(CZVDChemPainter& painter, const CZVDConeBottle& d) override;
};

class CZVDPlayMReagentBottle : public CZVDPlayMChemModel<CZVDReagentBottle, 12> {
protected:
    POINT Layout(const CZVDReagentBottle& d, double L, double T) override;
    void PaintWith(CZVDChemPainter& painter, const CZVDReagentBottle& d) override;
};
