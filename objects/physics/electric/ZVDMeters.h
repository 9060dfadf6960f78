// The dial meters: ammeter, voltmeter and galvanometer. The data holds the needle's angle
// and the pen width; the three play models share one dial picture and differ in its
// offset, labels, unit letter and terminals.
#pragma once

#include "objects/physics/frame/ZVDPhysicsFrame.h"
#include "objects/physics/frame/ZVDPlayMApparatus.h"

class CZVDDialMeter : public CZVDPhysicsObj {
public:
    ~CZVDDialMeter() override;

    double PointerAngle;  // degrees of turn from the scale's left end; 40 is the right end
    int LineWidth;        // the black pen

protected:
    explicit CZVDDialMeter(const tagPhyTypeInfo& type);
    void LoadKeys(CXMLArchive& ar) override;
    void SaveKeys(CXMLArchive& ar) override;
};

class CZVDAmMeter : public CZVDDialMeter {
public:
    CZVDAmMeter();
    CZVDPlayMObject* CreatePlayModel() override;
    static const tagPhyTypeInfo Type;
    static CZVDObjData* Create() { return new CZVDAmMeter; }
};

class CZVDVMeter : public CZVDDialMeter {
public:
    CZVDVMeter();
    CZVDPlayMObject* CreatePlayModel() override;
    static const tagPhyTypeInfo Type;
    static CZVDObjData* Create() { return new CZVDVMeter; }
};

class CZVDGMeter : public CZVDDialMeter {
public:
    CZVDGMeter();
    CZVDPlayMObject* CreatePlayModel() override;
    static const tagPhyTypeInfo Type;
    static CZVDObjData* Create() { return new CZVDGMeter; }
};

// What tells the three dials apart.
enum class DialKind { Ammeter, Voltmeter, Galvanometer };

class CZVDPlayMDialMeter : public CZVDPlayMApparatus {
public:
    ~CZVDPlayMDialMeter() override;

    // Where the needle's tip lands in design units for an angle.
    static void NeedleTip(DialKind kind, double angle, double* x, double* y);

protected:
    explicit CZVDPlayMDialMeter(DialKind kind);
    void DrawPicture(Gdiplus::Graphics& g) override;

private:
    void DrawTickLabels(Gdiplus::Graphics& g, int i, double ox, double oy, double ix, double iy,
                        const Gdiplus::Brush& red) const;
    DialKind m_kind;
};

class CZVDPlayMAmMeter : public CZVDPlayMDialMeter {
public:
    CZVDPlayMAmMeter();
    // A fixed centre: 110 scaled units right of and below the top-left.
    void GetTurningCentre(float* cx, float* cy) const override;
};

class CZVDPlayMVMeter : public CZVDPlayMDialMeter {
public:
    CZVDPlayMVMeter();
};

class CZVDPlayMGMeter : public CZVDPlayMDialMeter {
public:
    CZVDPlayMGMeter();
};
