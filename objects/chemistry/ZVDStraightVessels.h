// The straight-walled vessels: beaker, test tube, measuring cylinder and water trough, each
// a liquid in one closed outline.
#pragma once

#include "objects/chemistry/ZVDChemFrame.h"

class CZVDBreaker : public CZVDChemVessel {
public:
    CZVDBreaker() : CZVDChemVessel(ZVD_CHEM_BREAKER) {}
    CZVDPlayMObject* CreatePlayModel() override;
    int BreakerHeight = 0;
    int BreakerWidth = 0;

protected:
    void ExchangeKeys(CZVDChemKeys& keys) override;
};

class CZVDTestTube : public CZVDChemVessel {
public:
    CZVDTestTube() : CZVDChemVessel(ZVD_CHEM_TEST_TUBE) {}
    CZVDPlayMObject* CreatePlayModel() override;
    int TestTubeHeight = 0;
    int TestTubeWidth = 0;

protected:
    void ExchangeKeys(CZVDChemKeys& keys) override;
};

class CZVDGraduate : public CZVDChemVessel {
public:
    CZVDGraduate() : CZVDChemVessel(ZVD_CHEM_GRADUATE) {}
    CZVDPlayMObject* CreatePlayModel() override;
    int GraduateHeight = 0;
    int GraduateWidth = 0;

protected:
    void ExchangeKeys(CZVDChemKeys& keys) override;
};

class CZVDFlume : public CZVDChemVessel {
public:
    CZVDFlume() : CZVDChemVessel(ZVD_CHEM_FLUME) {}
    CZVDPlayMObject* CreatePlayModel() override;
    int FlumeHeight = 0;
    int FlumeWidth = 0;

protected:
    void ExchangeKeys(CZVDChemKeys& keys) override;
};

// A beaker from its left and top edges, the spout's tip on the left edge.
class CZVDPlayMBreaker : public CZVDPlayMChemModel<CZVDBreaker, 9> {
protected:
    POINT Layout(const CZVDBreaker& d, double L, double T) override;
    void PaintWith(CZVDChemPainter& painter, const CZVDBreaker& d) override;
};

class CZVDPlayMTestTube : public CZVDPlayMChemModel<CZVDTestTube, 6> {
protected:
    POINT Layout(const CZVDTestTube& d, double L, double T) override;
    void PaintWith(CZVDChemPainter& painter, const CZVDTestTube& d) override;
};

// The cylinder, its foot and its scale.
class CZVDPlayMGraduate : public CZVDPlayMChemModel<CZVDGraduate, 9> {
public:
    // The scale marks' count: the odd i from 1 while i < 5H / W - 2, two marks each; none
    // for a width of 0 or less, and at most kMaxMarks.
    static int MarkCount(int width, int height);
    static constexpr int kMaxMarks = 4096;

protected:
    POINT Layout(const CZVDGraduate& d, double L, double T) override;
    void PaintWith(CZVDChemPainter& painter, const CZVDGraduate& d) override;
};

class CZVDPlayMFlume : public CZVDPlayMChemModel<CZVDFlume, 8> {
protected:
    POINT Layout(const CZVDFlume& d, double L, double T) override;
    void PaintWith(CZVDChemPainter& painter, const CZVDFlume& d) override;
};
