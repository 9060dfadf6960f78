// The ruler, graduated along its length, and the spring balance, whose pointer, rod and
// hook hang lower by its stored extension.
#pragma once

#include "objects/physics/frame/ZVDPhysicsFrame.h"
#include "objects/physics/mechanics/ZVDMechanicsFrame.h"

class CZVDRuler : public CZVDPhysicsObj {
public:
    CZVDRuler();
    CZVDPlayMObject* CreatePlayModel() override;
    static const tagPhyTypeInfo Type;
    static CZVDObjData* Create() { return new CZVDRuler; }

    int Height;  // of the body
    int Width;   // of the body; bounds the graduations
    int LineWidth;

protected:
    void LoadKeys(CXMLArchive& ar) override;
    void SaveKeys(CXMLArchive& ar) override;
};

class CZVDSpringScale : public CZVDPhysicsObj {
public:
    CZVDSpringScale();
    CZVDPlayMObject* CreatePlayModel() override;
    static const tagPhyTypeInfo Type;
    static CZVDObjData* Create() { return new CZVDSpringScale; }

    int Height;  // the extension: how far pointer, rod and hook hang below their rest
    int LineWidth;

protected:
    void LoadKeys(CXMLArchive& ar) override;
    void SaveKeys(CXMLArchive& ar) override;
};

// A grey body with a mark every 2 units and a red number every 20.
class CZVDPlayMRuler : public CZVDPlayMMechanics<CZVDRuler> {
protected:
    void DrawPicture(Gdiplus::Graphics& g) override;
};

class CZVDPlayMSpringScale : public CZVDPlayMMechanics<CZVDSpringScale> {
protected:
    void DrawPicture(Gdiplus::Graphics& g) override;
};
