// CZVDArc: the data of a circular arc, sector or segment, given by its centre in page
// coordinates, its radius and its start and end angles.
#pragma once

#include "objects/math/shapes/ZVDMathFrame.h"

// {D6270240-A8C7-11D6-85D4-00AA006CBFCC}
extern const CLSID CLSID_ZVDArc;
extern const char g_szZVDArcType[];  // "Zaventa.Arc"

// The forms ("ArcMode").
enum {
    ZVD_ARC_MODE_ARC = 0,
    ZVD_ARC_MODE_SECTOR = 1,
    ZVD_ARC_MODE_SEGMENT = 2,
};

class CZVDArc : public CZVDMathFigure {
public:
    CZVDArc();
    ~CZVDArc() override;

    CZVDPlayMObject* CreatePlayModel() override;
    static CZVDObjData* Create();

    UINT ArcMode;
    UINT ArcRadii;
    // Degrees clockwise on the screen from the right; read as doubles, held as floats.
    float ArcBeginAngle;
    float ArcEndAngle;
    POINT CenterPoint;  // none in a work file: the origin

protected:
    void SaveStamp(CXMLArchive& ar) override;
    void LoadKeys(CXMLArchive& ar) override;
    void SaveKeys(CXMLArchive& ar) override;
};
