// The bar magnet: a three-dimensional bar between two stored page points, its halves red
// ("S", at FirstPt) and blue ("N", at LastPt), or outlined only. "SetBkAlpha" sets the
// opacity of the filled faces.
#pragma once

#include "objects/physics/frame/ZVDPhysicsFrame.h"
#include "objects/physics/frame/ZVDPlayMApparatus.h"

class CZVDTXMagnet : public CZVDPhysicsObj {
public:
    CZVDTXMagnet();
    ~CZVDTXMagnet() override;
    CZVDPlayMObject* CreatePlayModel() override;
    // The common actions and "SetBkAlpha".
    BOOL GetActionTable(ZVDActionRow** rows, int* count) override;
    const ZVDActionRow* GetFixedActionTable(int* count) override;
    static const tagPhyTypeInfo Type;
    static CZVDObjData* Create() { return new CZVDTXMagnet; }

    DWORD LineColor;    // the outline's COLORREF
    int LineWidth;      // the outline pen
    UINT LineMode;      // the outline's dash style, 0 to 4
    int IsTransparent;  // nonzero: outlines only; 0: filled faces
    UINT TransValue;    // the faces' alpha, lowest byte
    POINT FirstPt;      // a corner of the base, page pixels
    POINT LastPt;       // the opposite corner
    UINT Height;        // the bar's thickness, pixels

protected:
    void LoadKeys(CXMLArchive& ar) override;
    void SaveKeys(CXMLArchive& ar) override;
};

class CZVDPlayMTXMagnet : public CZVDPlayMApparatus {
public:
    // The common actions, then "SetBkAlpha": the faces' alpha from the first argument and
    // filled mode.
    BOOL ExecuteMethod(CString name, void** args) override;
    // The current rectangle turned and boxed; the bar is never scaled.
    RECT* GetBoundingRect(RECT* out) override;
    // The stored points moved as far as the object has moved, turned about the current
    // rectangle's centre.
    void GetWorldTransform(Gdiplus::Matrix* matrix) const override;

protected:
    void DrawPicture(Gdiplus::Graphics& g) override;
};
