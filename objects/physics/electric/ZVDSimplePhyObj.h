// The nineteen circuit symbols: one class pair told apart by ObjType, the variant the
// registry row's factory passes; the stored ObjType decides the symbol drawn and the stamp
// saved.
#pragma once

#include "objects/physics/frame/ZVDPhysicsFrame.h"
#include "objects/physics/frame/ZVDPlayMApparatus.h"

constexpr int kSimplePhyVariants = 19;

class CZVDSimplePhyObj : public CZVDPhysicsObj {
public:
    explicit CZVDSimplePhyObj(int variant);
    ~CZVDSimplePhyObj() override;
    CZVDPlayMObject* CreatePlayModel() override;

    // The registry row of a variant; null outside 0 to 18.
    static const tagPhyTypeInfo* Variant(int variant);
    // A factory for each variant.
    template <int V>
    static CZVDObjData* Create()
    {
        return new CZVDSimplePhyObj(V);
    }

    int DesignHeight;  // the symbol's size in design units; neither saved nor drawn
    int DesignWidth;
    int LineWidth;  // base pen width
    int ObjType;    // the symbol drawn

protected:
    const tagPhyTypeInfo* GetSavedType() const override { return Variant(ObjType); }
    void LoadKeys(CXMLArchive& ar) override;
    void SaveKeys(CXMLArchive& ar) override;
};

class CZVDPlayMSimplePhyObj : public CZVDPlayMApparatus {
protected:
    void DrawPicture(Gdiplus::Graphics& g) override;
};
