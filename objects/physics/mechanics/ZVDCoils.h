// The iron core, coil A (a helix seen from the side) and coil B (a winding on a former).
#pragma once

#include "objects/physics/frame/ZVDPhysicsFrame.h"
#include "objects/physics/mechanics/ZVDMechanicsFrame.h"

class CZVDIronCore : public CZVDPhysicsObj {
public:
    CZVDIronCore();
    CZVDPlayMObject* CreatePlayModel() override;
    static const tagPhyTypeInfo Type;
    static CZVDObjData* Create() { return new CZVDIronCore; }

    int WidthInner, HeightInner;  // the window
    int WidthOuter, HeightOuter;  // the core
    int LineWidth;

protected:
    void LoadKeys(CXMLArchive& ar) override;
    void SaveKeys(CXMLArchive& ar) override;
};

class CZVDPhyLoop : public CZVDPhysicsObj {
public:
    CZVDPhyLoop();
    CZVDPlayMObject* CreatePlayModel() override;
    static const tagPhyTypeInfo Type;
    static CZVDObjData* Create() { return new CZVDPhyLoop; }

    int Height;  // length of the helix
    int LineWidth;

protected:
    void LoadKeys(CXMLArchive& ar) override;
    void SaveKeys(CXMLArchive& ar) override;
};

class CZVDPhyLoopA : public CZVDPhysicsObj {
public:
    CZVDPhyLoopA();
    CZVDPlayMObject* CreatePlayModel() override;
    static const tagPhyTypeInfo Type;
    static CZVDObjData* Create() { return new CZVDPhyLoopA; }

    int Height, Width;  // the former
    int LineWidth;

protected:
    void LoadKeys(CXMLArchive& ar) override;
    void SaveKeys(CXMLArchive& ar) override;
};

// A grey rectangular ring.
class CZVDPlayMIronCore : public CZVDPlayMMechanics<CZVDIronCore> {
protected:
    void DrawPicture(Gdiplus::Graphics& g) override;
};

// Twelve arcs of one ellipse between two leads.
class CZVDPlayMPhyLoop : public CZVDPlayMMechanics<CZVDPhyLoop> {
protected:
    void DrawPicture(Gdiplus::Graphics& g) override;
};

// A white former crossed by slanting turns, with a lead and a current arrow at each side.
class CZVDPlayMPhyLoopA : public CZVDPlayMMechanics<CZVDPhyLoopA> {
protected:
    void DrawPicture(Gdiplus::Graphics& g) override;
};
