// Small filled drawings beside the apparatus: gas bubbles, a falling drop, a heap of solid
// matter and an asbestos wire gauze. The bubbles and the solid place parts at random, anew
// whenever the object moves.
#pragma once

#include "objects/chemistry/ZVDChemFrame.h"

namespace Gdiplus {
class GraphicsPath;
}

class CZVDBleb : public CZVDChemObj {
public:
    CZVDBleb() : CZVDChemObj(ZVD_CHEM_BLEB) { LineColor = 0x0000FF, LineWidth = 5; }
    CZVDPlayMObject* CreatePlayModel() override;
    double OwnRotate = 0.0;
    double TurnAngle() const override { return OwnRotate; }

protected:
    void ExchangeKeys(CZVDChemKeys& keys) override;
};

class CZVDBlob : public CZVDChemVessel {
public:
    CZVDBlob() : CZVDChemVessel(ZVD_CHEM_BLOB) {}
    CZVDPlayMObject* CreatePlayModel() override;
    int BlobWidth = 0;
    int BlobHeight = 0;

protected:
    void ExchangeKeys(CZVDChemKeys& keys) override;
};

class CZVDSolid : public CZVDChemVessel {
public:
    CZVDSolid() : CZVDChemVessel(ZVD_CHEM_SOLID) {}
    CZVDPlayMObject* CreatePlayModel() override;
    int SolidHeight = 0;
    int SolidWidth = 0;

protected:
    void ExchangeKeys(CZVDChemKeys& keys) override;
};

class CZVDAsbestos : public CZVDChemObj {
public:
    CZVDAsbestos() : CZVDChemObj(ZVD_CHEM_ASBESTOS) { LineColor = 0x808080; }
    CZVDPlayMObject* CreatePlayModel() override;
    int AsbestosWidth = 0;
    int AsbestosHeight = 0;

protected:
    void ExchangeKeys(CZVDChemKeys& keys) override;
};

// A drop with its point up: from the apex down one side, round the bottom and up the other
// side, three Bezier segments.
struct tagChemDrop {
    LONG xa, ya, xl, xr, ys, ym, yn;
    // The eight distinct points: apex, shoulders (left, middle, right), middle line (left,
    // right), bottom line (left, right).
    void Store(POINT* p) const;
    static tagChemDrop Load(const POINT* p);
    void AddTo(Gdiplus::GraphicsPath& path) const;
};

// The top-left corners of the seven bubbles' squares, at random inside the rectangle.
class CZVDPlayMBleb : public CZVDPlayMChemModel<CZVDBleb, 7> {
protected:
    POINT Layout(const CZVDBleb& d, double L, double T) override;
    void PaintWith(CZVDChemPainter& painter, const CZVDBleb& d) override;
};

class CZVDPlayMBlob : public CZVDPlayMChemModel<CZVDBlob, 8> {
protected:
    POINT Layout(const CZVDBlob& d, double L, double T) override;
    void PaintWith(CZVDChemPainter& painter, const CZVDBlob& d) override;
};

// The bottom corners and ten random peaks between them.
class CZVDPlayMSolid : public CZVDPlayMChemModel<CZVDSolid, 12> {
protected:
    POINT Layout(const CZVDSolid& d, double L, double T) override;
    void PaintWith(CZVDChemPainter& painter, const CZVDSolid& d) override;
};

class CZVDPlayMAsbestos : public CZVDPlayMChemModel<CZVDAsbestos, 4> {
protected:
    POINT Layout(const CZVDAsbestos& d, double L, double T) override;
    void PaintWith(CZVDChemPainter& painter, const CZVDAsbestos& d) override;
};
