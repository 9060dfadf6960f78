// CZVDPolygon: the data of a polygon (an open or closed polyline) or a Bezier curve (cubic
// segments through the vertices, two control points each), in page coordinates, with an
// optional label.
#pragma once

#include "objects/math/shapes/ZVDMathFrame.h"

// The forms, kept in "PolyMode" and passed by the registry as the mode.
enum {
    ZVD_POLY_MODE_POLYGON = 0,
    ZVD_POLY_MODE_CURVE = 1,
};

// {D6270217-A8C7-11D6-85D4-00AA006CBFCC}, {D627021D-A8C7-11D6-85D4-00AA006CBFCC}
extern const CLSID CLSID_ZVDPolygon;
extern const CLSID CLSID_ZVDCurveBezier;
extern const char g_szZVDPolygonType[];  // "Zaventa.Polygon"
extern const char g_szZVDCurveType[];    // "Zaventa.Curve"

class CZVDPolygon : public CZVDMathObj {
public:
    CZVDPolygon();
    explicit CZVDPolygon(UINT polyMode);
    ~CZVDPolygon() override;

    // The 18 common rows, "SetText", "SetTextColor", "SetFillColor", "SetBkAlpha"; the 7
    // common properties.
    BOOL GetActionTable(ZVDActionRow** rows, int* count) override;
    const ZVDActionRow* GetFixedActionTable(int* count) override;
    BOOL GetPropertyTable(ZVDPropertyRow** rows, int* count) override;
    CZVDPlayMObject* CreatePlayModel() override;

    template <UINT Mode>
    static CZVDObjData* Create()
    {
        return new CZVDPolygon(Mode);
    }

    DWORD FillColor;
    DWORD LineColor;
    UINT LineMode;
    int LineWidth;
    int Close;  // non-zero: closed, and filled unless Transparent
    UINT PolyMode;
    int Transparent;
    UINT TranValue;  // alpha of the fill
    // Control points 2k and 2k + 1 shape the segment from vertex k to k + 1; the closing
    // segment of n vertices uses 2n - 2 and 2n - 1.
    CArray<POINT, POINT&> VertexList;
    CArray<POINT, POINT&> ControlPoints;

protected:
    void SaveStamp(CXMLArchive& ar) override;
    // Throws when the element has no "VertexList", so that the page leaves the object out.
    void LoadKeys(CXMLArchive& ar) override;
    void SaveKeys(CXMLArchive& ar) override;
};
