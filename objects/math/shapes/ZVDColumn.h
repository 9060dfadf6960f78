// CZVDColumn: the data of the solids of revolution (cylinder, cone, frustum): a top and a
// bottom ellipse about centres in page coordinates, joined by two side lines.
#pragma once

#include "objects/math/shapes/ZVDMathFrame.h"

// The solids, kept in "ColumnMode" and passed by the registry as the mode.
enum {
    ZVD_COLUMN_MODE_CYLINDER = 0,
    ZVD_COLUMN_MODE_CONE = 1,
    ZVD_COLUMN_MODE_FRUSTUM = 2,
    ZVD_COLUMN_MODE_COUNT = 3,
};

// {D6270242-...}, {D6270243-...}, {D6270244-A8C7-11D6-85D4-00AA006CBFCC}
extern const CLSID CLSID_ZVDColumn[ZVD_COLUMN_MODE_COUNT];
// "Zaventa.Column", "Zaventa.Taper", "Zaventa.Tai".
extern const char* const g_szZVDColumnTypes[ZVD_COLUMN_MODE_COUNT];

class CZVDColumn : public CZVDMathObj {
public:
    CZVDColumn();
    explicit CZVDColumn(UINT mode);
    ~CZVDColumn() override;

    // The 18 common rows, "SetFillColor1", "SetFillColor2", "SetBkAlpha"; the 7 common
    // properties.
    BOOL GetActionTable(ZVDActionRow** rows, int* count) override;
    const ZVDActionRow* GetFixedActionTable(int* count) override;
    BOOL GetPropertyTable(ZVDPropertyRow** rows, int* count) override;
    CZVDPlayMObject* CreatePlayModel() override;

    template <UINT Mode>
    static CZVDObjData* Create()
    {
        return new CZVDColumn(Mode);
    }

    int LineWidth;
    UINT LineMode;
    int IsTransparent;  // non-zero: no fills at all
    UINT TransValue;    // alpha of both fills
    DWORD LineColor;
    DWORD FillColor1;  // the side surface
    DWORD FillColor2;  // the faces
    UINT ColumnMode;
    POINT TopDot;   // the top ellipse's centre, the cone's apex; none in a work: the origin
    POINT DownDot;  // the bottom ellipse's centre
    UINT TopRadiiX, TopRadiiY, DownRadiiX, DownRadiiY;

protected:
    void SaveStamp(CXMLArchive& ar) override;
    void LoadKeys(CXMLArchive& ar) override;
    void SaveKeys(CXMLArchive& ar) override;
};
