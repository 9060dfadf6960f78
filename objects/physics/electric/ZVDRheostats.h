// The rheostats: the variable-resistor symbol and the sliding rheostat on its frame. Pos
// moves the slider right by that many design units.
#pragma once

#include "objects/physics/frame/ZVDPhysicsFrame.h"
#include "objects/physics/frame/ZVDPlayMApparatus.h"

class CZVDSliderObj : public CZVDPhysicsObj {
public:
    ~CZVDSliderObj() override;

    int Pos;        // the slider's offset to the right
    int LineWidth;  // the thin black pen

protected:
    explicit CZVDSliderObj(const tagPhyTypeInfo& type);
    void LoadKeys(CXMLArchive& ar) override;
    void SaveKeys(CXMLArchive& ar) override;
};

class CZVDRheostatSym : public CZVDSliderObj {
public:
    CZVDRheostatSym();
    CZVDPlayMObject* CreatePlayModel() override;
    static const tagPhyTypeInfo Type;
    static CZVDObjData* Create() { return new CZVDRheostatSym; }
};

class CZVDVaristor : public CZVDSliderObj {
public:
    CZVDVaristor();
    CZVDPlayMObject* CreatePlayModel() override;
    static const tagPhyTypeInfo Type;
    static CZVDObjData* Create() { return new CZVDVaristor; }
};

class CZVDPlayMRheostatSym : public CZVDPlayMApparatus {
protected:
    void DrawPicture(Gdiplus::Graphics& g) override;
};

class CZVDPlayMVaristor : public CZVDPlayMApparatus {
protected:
    void DrawPicture(Gdiplus::Graphics& g) override;
};
