// CZVDParall: the data of a parallelogram (or rhombus), given by its centre and two
// neighbouring vertices in page coordinates.
#pragma once

#include "objects/math/shapes/ZVDMathFrame.h"

// {D6270280-A8C7-11D6-85D4-00AA006CBFCC}
extern const CLSID CLSID_ZVDParall;
extern const char g_szZVDParallType[];  // "Zaventa.Parall"

class CZVDParall : public CZVDMathFigure {
public:
    CZVDParall();
    ~CZVDParall() override;

    CZVDPlayMObject* CreatePlayModel() override;

    static CZVDObjData* Create();

    int IsLingxing;  // non-zero: a rhombus; kept, drawn alike
    POINT CenterPt;  // where the diagonals cross
    POINT TopRight;
    POINT BottomRight;  // the vertex after TopRight

protected:
    void SaveStamp(CXMLArchive& ar) override;
    void LoadKeys(CXMLArchive& ar) override;
    void SaveKeys(CXMLArchive& ar) override;
};
