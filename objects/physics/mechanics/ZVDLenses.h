// The four lenses (concave, convex and their halves) and the candle.
#pragma once

#include "objects/physics/frame/ZVDPhysicsFrame.h"
#include "objects/physics/mechanics/ZVDMechanicsFrame.h"

// What the four lenses keep; the convex ones keep Width without drawing it.
class CZVDLensData : public CZVDPhysicsObj {
public:
    int Height;     // top to bottom edge
    int Width;      // the rim of a concave lens
    int Thickness;  // at the middle (a half convex lens: how far its face bulges)
    int LineWidth;

protected:
    CZVDLensData(const tagPhyTypeInfo& type, int height, int width);
    void LoadKeys(CXMLArchive& ar) override;
    void SaveKeys(CXMLArchive& ar) override;
};

#define ZVD_DECLARE_LENS(Name)                                               \
    class CZVD##Name : public CZVDLensData {                                 \
    public:                                                                  \
        CZVD##Name();                                                        \
        CZVDPlayMObject* CreatePlayModel() override;                         \
        static const tagPhyTypeInfo Type;                                    \
        static CZVDObjData* Create() { return new CZVD##Name; }              \
    };                                                                       \
    class CZVDPlayM##Name : public CZVDPlayMMechanics<CZVDLensData> {        \
    protected:                                                               \
        void DrawPicture(Gdiplus::Graphics& g) override;                     \
    };

ZVD_DECLARE_LENS(Concave)
ZVD_DECLARE_LENS(Convex)
ZVD_DECLARE_LENS(HalfConcave)
ZVD_DECLARE_LENS(HalfConvex)

#undef ZVD_DECLARE_LENS

class CZVDCandle : public CZVDPhysicsObj {
public:
    CZVDCandle();
    CZVDPlayMObject* CreatePlayModel() override;
    static const tagPhyTypeInfo Type;
    static CZVDObjData* Create() { return new CZVDCandle; }

    int Height;  // the body below its top face
    int LineWidth;

protected:
    void LoadKeys(CXMLArchive& ar) override;
    void SaveKeys(CXMLArchive& ar) override;
};

// A white body with a rounded bottom, a grey top face and a wick.
class CZVDPlayMCandle : public CZVDPlayMMechanics<CZVDCandle> {
protected:
    void DrawPicture(Gdiplus::Graphics& g) override;
};
