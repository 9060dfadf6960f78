// CZVDBall: the data of a sphere about a centre in page coordinates, optionally cut by a
// horizontal plane near the top and one near the bottom.
#pragma once

#include "objects/math/shapes/ZVDMathFrame.h"

// {D6270249-A8C7-11D6-85D4-00AA006CBFCC}
extern const CLSID CLSID_ZVDBall;
extern const char g_szZVDBallType[];  // "Zaventa.Ball"

class CZVDBall : public CZVDMathFigure {
public:
    CZVDBall();
    ~CZVDBall() override;

    CZVDPlayMObject* CreatePlayModel() override;
    static CZVDObjData* Create();

    UINT BallRadii;
    UINT ToTop;   // depth of the top cut below the top; 0: none
    UINT ToDown;  // height of the bottom cut above the bottom; 0: none
    double EllispeScale;  // an ellipse's height over its width
    DWORD FillColor2;     // of the cut faces
    POINT CenterPoint;    // none in a work file: the origin

protected:
    void SaveStamp(CXMLArchive& ar) override;
    void LoadKeys(CXMLArchive& ar) override;
    void SaveKeys(CXMLArchive& ar) override;
};
