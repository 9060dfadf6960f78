// The laboratory stands: a rod on a foot holding a double burette clamp, the iron stand
// with its upper and lower clamps on side arms, and the test-tube rack's tiltable jaws.
#pragma once

#include "objects/chemistry/ZVDChemFrame.h"

class CZVDBuretteStand : public CZVDChemObj {
public:
    CZVDBuretteStand() : CZVDChemObj(ZVD_CHEM_BURETTE_STAND) {}
    CZVDPlayMObject* CreatePlayModel() override;
    int StandHeight = 0;
    int StandWidth = 0;
    int Height = 0;  // the clamp above the foot

protected:
    void ExchangeKeys(CZVDChemKeys& keys) override;
};

class CZVDHobEstrade : public CZVDChemObj {
public:
    CZVDHobEstrade() : CZVDChemObj(ZVD_CHEM_HOB_ESTRADE) {}
    CZVDPlayMObject* CreatePlayModel() override;
    int PoleWidth = 0;
    int PoleHeight = 0;
    int BottomWidth = 0;
    int UpHeight = 0;
    int UpWidth = 0;
    int DownHeight = 0;
    int DownWidth = 0;

protected:
    void ExchangeKeys(CZVDChemKeys& keys) override;
};

class CZVDTestTubeRack : public CZVDChemObj {
public:
    CZVDTestTubeRack() : CZVDChemObj(ZVD_CHEM_TEST_TUBE_RACK) {}
    CZVDPlayMObject* CreatePlayModel() override;
    int StandHeight = 0;
    int StandWidth = 0;
    double TestTubeRotate = 0.0;  // the jaws' tilt in degrees
    int TestTubeTop = 0;
    int TestTubeBottom = 0;

protected:
    void ExchangeKeys(CZVDChemKeys& keys) override;
};

// P0 the rod's top-left (x1, y0), P1 its bottom-right (x2, y1), P2 (xa, y2), P3 (xb, y3),
// P4 (xr, y1).
class CZVDPlayMBuretteStand : public CZVDPlayMChemModel<CZVDBuretteStand, 5> {
public:
    // Where the clamp design's point (x, y) is drawn before the turn.
    void ClampPoint(double x, double y, double& px, double& py) const;

protected:
    POINT Layout(const CZVDBuretteStand& d, double L, double T) override;
    void PaintWith(CZVDChemPainter& painter, const CZVDBuretteStand& d) override;
};

// P0 (x0, y0), P1 (x1, y1) the rod; P2 (ce, y2), P3 (cf, y3); P4 (bl, y4), P5 (br, y4),
// P6 (bi, y3), P7 (bj, y3); P8 (kx1, ky1), P9 (kx2, ky2) the upper boss; P10 (ux, uy),
// P11 (ux2, uy2), P12 (ux3, uyt), P13 (ux3, uyb) the upper clamp; P14 (mx1, my1),
// P15 (mx2, my2) the lower boss; P16 (dx, dy), P17 (dx2, dyt), P18 (dx3, dyb) the lower clamp.
class CZVDPlayMHobEstrade : public CZVDPlayMChemModel<CZVDHobEstrade, 19> {
protected:
    POINT Layout(const CZVDHobEstrade& d, double L, double T) override;
    void PaintWith(CZVDChemPainter& painter, const CZVDHobEstrade& d) override;
};

// P0 (x1, y0), P1 (x2, y1) the rod; P2 (c1, yc), P3 (c2, y2); P4 (xa, y3), P5 (xb, y3),
// P6 (xr, y3); P7 to P18 the lower jaw J0 to J11, P19 to P30 the upper jaw K0 to K11.
class CZVDPlayMTestTubeRack : public CZVDPlayMChemModel<CZVDTestTubeRack, 31> {
public:
    static constexpr int kLowerJaw = 7, kUpperJaw = 19;

protected:
    POINT Layout(const CZVDTestTubeRack& d, double L, double T) override;
    void PaintWith(CZVDChemPainter& painter, const CZVDTestTubeRack& d) override;
};
