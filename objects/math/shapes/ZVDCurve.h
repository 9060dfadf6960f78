// CZVDCurve: the data of a free curve, a cardinal spline through a list of points in page
// coordinates, open or closed.
#pragma once

#include "objects/math/shapes/ZVDMathFrame.h"

// {D627023F-A8C7-11D6-85D4-00AA006CBFCC}
extern const CLSID CLSID_ZVDCurve;
extern const char g_szZVDCurve2Type[];  // "Zaventa.Curve2"

class CZVDCurve : public CZVDMathFigure {
public:
    CZVDCurve();
    ~CZVDCurve() override;

    CZVDPlayMObject* CreatePlayModel() override;
    static CZVDObjData* Create();

    int IsClose;  // non-zero: closed, and filled unless IsTransparent
    CArray<POINT, POINT&> PointList;

protected:
    void SaveStamp(CXMLArchive& ar) override;
    // Throws when the element has no "PointList", so that the page leaves the object out.
    void LoadKeys(CXMLArchive& ar) override;
    void SaveKeys(CXMLArchive& ar) override;
};
