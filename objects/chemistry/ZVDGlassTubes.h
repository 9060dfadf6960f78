// The glass tubes drawn as plain outlines: the straight tube seen slightly from the side,
// the delivery pipe with a right-angled elbow, the delivery pipe whose leg leaves the bend
// at any angle, the drain tube with its slanted mouth and tip, and the glass rod.
#pragma once

#include "objects/chemistry/ZVDChemFrame.h"

class CZVDGlassCanal : public CZVDChemObj {
public:
    CZVDGlassCanal() : CZVDChemObj(ZVD_CHEM_GLASS_CANAL) {}
    CZVDPlayMObject* CreatePlayModel() override;
    int CanalHeight = 0;
    int CanalWidth = 0;

protected:
    void ExchangeKeys(CZVDChemKeys& keys) override;
};

class CZVDGlassPipe : public CZVDChemObj {
public:
    CZVDGlassPipe() : CZVDChemObj(ZVD_CHEM_GLASS_PIPE) {}
    CZVDPlayMObject* CreatePlayModel() override;
    int DownHeight = 0;
    int RightHeight = 0;
    int PipeWidth = 0;

protected:
    explicit CZVDGlassPipe(ZVDChemKind kind) : CZVDChemObj(kind) {}
    void ExchangeKeys(CZVDChemKeys& keys) override;
};

class CZVDRandGlassPipe : public CZVDGlassPipe {
public:
    CZVDRandGlassPipe() : CZVDGlassPipe(ZVD_CHEM_RAND_GLASS_PIPE) {}
    CZVDPlayMObject* CreatePlayModel() override;
    double Angle = 0.0;  // the leg's direction, degrees clockwise from the arm

protected:
    void ExchangeKeys(CZVDChemKeys& keys) override;
};

class CZVDStreamCanal : public CZVDChemObj {
public:
    CZVDStreamCanal() : CZVDChemObj(ZVD_CHEM_STREAM_CANAL) {}
    CZVDPlayMObject* CreatePlayModel() override;
    int CanalWidth = 0;

protected:
    void ExchangeKeys(CZVDChemKeys& keys) override;
};

class CZVDGlassStick : public CZVDChemObj {
public:
    CZVDGlassStick() : CZVDChemObj(ZVD_CHEM_GLASS_STICK) {}
    CZVDPlayMObject* CreatePlayModel() override;
    int StickHeight = 0;
    int StickWidth = 0;

protected:
    void ExchangeKeys(CZVDChemKeys& keys) override;
};

class CZVDPlayMGlassCanal : public CZVDPlayMChemModel<CZVDGlassCanal, 8> {
protected:
    POINT Layout(const CZVDGlassCanal& d, double L, double T) override;
    void PaintWith(CZVDChemPainter& painter, const CZVDGlassCanal& d) override;
};

class CZVDPlayMGlassPipe : public CZVDPlayMChemModel<CZVDGlassPipe, 6> {
protected:
    POINT Layout(const CZVDGlassPipe& d, double L, double T) override;
    void PaintWith(CZVDChemPainter& painter, const CZVDGlassPipe& d) override;
};

// P2 is the bend's centre; the leg's inner wall runs from P2 to P6, its outer wall from P4
// to P5.
class CZVDPlayMRandGlassPipe : public CZVDPlayMChemModel<CZVDRandGlassPipe, 8> {
protected:
    POINT Layout(const CZVDRandGlassPipe& d, double L, double T) override;
    void PaintWith(CZVDChemPainter& painter, const CZVDRandGlassPipe& d) override;
};

class CZVDPlayMStreamCanal : public CZVDPlayMChemModel<CZVDStreamCanal, 11> {
protected:
    POINT Layout(const CZVDStreamCanal& d, double L, double T) override;
    void PaintWith(CZVDChemPainter& painter, const CZVDStreamCanal& d) override;
};

// The rod's right side is stroked twice as wide as the others.
class CZVDPlayMGlassStick : public CZVDPlayMChemModel<CZVDGlassStick, 4> {
protected:
    POINT Layout(const CZVDGlassStick& d, double L, double T) override;
    void PaintWith(CZVDChemPainter& painter, const CZVDGlassStick& d) override;
};
