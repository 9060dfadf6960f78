// CZVDCube: the data of the solids over a rectangular base (cuboid, pyramid, frustum of a
// pyramid) in an oblique view, the base turned by placing one corner on its projected circle.
#pragma once

#include "objects/math/shapes/ZVDMathFrame.h"

// The solids, kept in "CubeMode" and passed by the registry as the mode.
enum {
    ZVD_CUBE_MODE_CUBOID = 0,
    ZVD_CUBE_MODE_PYRAMID = 1,
    ZVD_CUBE_MODE_FRUSTUM = 2,
    ZVD_CUBE_MODE_COUNT = 3,
};

// {D6270245-...}, {D6270246-...}, {D6270247-A8C7-11D6-85D4-00AA006CBFCC}
extern const CLSID CLSID_ZVDCube[ZVD_CUBE_MODE_COUNT];
// "Zaventa.Cube", "Zaventa.CubeTaper", "Zaventa.CubeTai".
extern const char* const g_szZVDCubeTypes[ZVD_CUBE_MODE_COUNT];

class CZVDCube : public CZVDMathFigure {
public:
    CZVDCube();
    explicit CZVDCube(UINT mode);
    ~CZVDCube() override;

    CZVDPlayMObject* CreatePlayModel() override;

    template <UINT Mode>
    static CZVDObjData* Create()
    {
        return new CZVDCube(Mode);
    }

    // The base corners on the screen before any move: corner 0 from the first point, corner
    // 1 along the side tangent to the inner ellipse, 2 and 3 reflected through the centre.
    void GetBaseCorners(POINT out[4]) const;

    UINT CubeMode;
    double CubeLength;  // L
    double CubeWidth;   // W
    double CubeHeigth;  // H, pixels
    double TaiLength;   // stored only
    double TaiWidth;    // stored only
    POINT CengterPoint;  // the base's centre, page coordinates; none in a work: the origin
    double FirstPointX;  // corner 0 from the centre, screen orientation
    double FirstPointY;
    double RakeScale;  // depth shortening

protected:
    void SaveStamp(CXMLArchive& ar) override;
    void LoadKeys(CXMLArchive& ar) override;
    void SaveKeys(CXMLArchive& ar) override;
};
