// The wooden block (sized and coloured by the work, drawn in page pixels), the wooden bar
// between two end points, the lever on its fulcrum, the hooked weight and the small ball.
#pragma once

#include "objects/physics/frame/ZVDPhysicsFrame.h"
#include "objects/physics/mechanics/ZVDMechanicsFrame.h"

class CZVDBlock : public CZVDPhysicsObj {
public:
    CZVDBlock();
    CZVDPlayMObject* CreatePlayModel() override;
    static const tagPhyTypeInfo Type;
    static CZVDObjData* Create() { return new CZVDBlock; }

    DWORD LineColor;  // COLORREF; its alpha byte is not drawn
    int LineWidth;    // page pixels
    int BlockHeight;  // page pixels; the object rectangle takes this size
    int BlockWidth;

protected:
    void LoadKeys(CXMLArchive& ar) override;
    void SaveKeys(CXMLArchive& ar) override;
};

class CZVDWoodenBar : public CZVDPhysicsObj {
public:
    CZVDWoodenBar();
    CZVDPlayMObject* CreatePlayModel() override;
    static const tagPhyTypeInfo Type;
    static CZVDObjData* Create() { return new CZVDWoodenBar; }

    POINT EndPos1, EndPos2;  // page coordinates, like Location
    int LineWidth;

protected:
    void LoadKeys(CXMLArchive& ar) override;
    void SaveKeys(CXMLArchive& ar) override;
};

class CZVDLever : public CZVDPhysicsObj {
public:
    CZVDLever();
    CZVDPlayMObject* CreatePlayModel() override;
    static const tagPhyTypeInfo Type;
    static CZVDObjData* Create() { return new CZVDLever; }

    POINT EndPos1, EndPos2;  // the beam's ends, relative to the fulcrum
    POINT Pivot;             // the fulcrum's tip, design units
    int LineWidth;

protected:
    void LoadKeys(CXMLArchive& ar) override;
    void SaveKeys(CXMLArchive& ar) override;
};

class CZVDHookWeight : public CZVDPhysicsObj {
public:
    CZVDHookWeight();
    CZVDPlayMObject* CreatePlayModel() override;
    static const tagPhyTypeInfo Type;
    static CZVDObjData* Create() { return new CZVDHookWeight; }

    int Height, Width;  // the body
    int LineWidth;

protected:
    void LoadKeys(CXMLArchive& ar) override;
    void SaveKeys(CXMLArchive& ar) override;
};

class CZVDSmallBall : public CZVDPhysicsObj {
public:
    CZVDSmallBall();
    CZVDPlayMObject* CreatePlayModel() override;
    static const tagPhyTypeInfo Type;
    static CZVDObjData* Create() { return new CZVDSmallBall; }

    int Radius;
    DWORD FillColor;  // ARGB as it stands
    int LineWidth;

protected:
    void LoadKeys(CXMLArchive& ar) override;
    void SaveKeys(CXMLArchive& ar) override;
};

// The block with its grain, turned by Rotate about its centre and never scaled. Its twelve
// points are taken from the current rectangle at Init, at Reset (which puts the rectangle
// back to the stored one) and whenever a redraw says the object moved; they keep their
// values in between.
class CZVDPlayMBlock : public CZVDPlayMMechanics<CZVDBlock> {
public:
    // The corners, then the third points of the left, top, bottom and right edges.
    POINT TL{}, TR{}, BL{}, BR{}, L1{}, L2{}, T1{}, T2{}, B1{}, B2{}, R1{}, R2{};

    BOOL Init(CZVOCXPlayerCtrl* control) override;
    int Reset() override;
    RECT* GetBoundingRect(RECT* out) override;
    int Draw(DWORD objectTime, DWORD frameFlags) override;
    void GetWorldTransform(Gdiplus::Matrix* matrix) const override;

    // Sizes the current rectangle to the block and takes the twelve points from it.
    void ComputeGeometry();

protected:
    void DrawPicture(Gdiplus::Graphics& g) override;
    bool UsesPixelPageUnit() const override { return false; }
};

class CZVDPlayMWoodenBar : public CZVDPlayMMechanics<CZVDWoodenBar> {
protected:
    void DrawPicture(Gdiplus::Graphics& g) override;
};

class CZVDPlayMLever : public CZVDPlayMMechanics<CZVDLever> {
protected:
    void DrawPicture(Gdiplus::Graphics& g) override;
};

class CZVDPlayMHookWeight : public CZVDPlayMMechanics<CZVDHookWeight> {
protected:
    void DrawPicture(Gdiplus::Graphics& g) override;
};

class CZVDPlayMSmallBall : public CZVDPlayMMechanics<CZVDSmallBall> {
protected:
    void DrawPicture(Gdiplus::Graphics& g) override;
};
