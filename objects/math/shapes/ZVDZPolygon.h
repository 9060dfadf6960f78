// CZVDZPolygon: the data of a regular polygon, given by its number of sides and its first
// vertex; its centre is the centre of the object's Location.
#pragma once

#include "objects/math/shapes/ZVDMathFrame.h"

// {D6270281-A8C7-11D6-85D4-00AA006CBFCC}
extern const CLSID CLSID_ZVDZPolygon;
extern const char g_szZVDZPolygonType[];  // "Zaventa.ZPolygon"

class CZVDZPolygon : public CZVDMathFigure {
public:
    CZVDZPolygon();
    ~CZVDZPolygon() override;

    CZVDPlayMObject* CreatePlayModel() override;

    static CZVDObjData* Create();

    UINT SideNum;
    POINT FirstPt;

protected:
    void SaveStamp(CXMLArchive& ar) override;
    void LoadKeys(CXMLArchive& ar) override;
    void SaveKeys(CXMLArchive& ar) override;
};
