// CZVDAngle and CZVDAngleAngle: the data of a triangle (three sides, a fill, degree values
// and side lengths) and of an angle (two arms meeting at the middle vertex, with its size
// and an arc), each given by three vertices in page coordinates.
#pragma once

#include "objects/math/shapes/ZVDMathFrame.h"

// {D6270241-A8C7-11D6-85D4-00AA006CBFCC}, {D6270248-A8C7-11D6-85D4-00AA006CBFCC}
extern const CLSID CLSID_ZVDAngle;
extern const CLSID CLSID_ZVDAngleAngle;
extern const char g_szZVDAngleType[];       // "Zaventa.Angle"
extern const char g_szZVDAngleAngleType[];  // "Zaventa.AngleAngle"

// Which values the triangle shows at its vertices ("AngleMode").
enum {
    ZVD_ANGLE_MODE_NONE = 0,
    ZVD_ANGLE_MODE_GENERAL = 1,
    ZVD_ANGLE_MODE_RIGHT = 2,
    ZVD_ANGLE_MODE_ISOSCELES = 3,
    ZVD_ANGLE_MODE_EQUILATERAL = 4,
};

// The three vertices with their (stored only) labels and the text size, which close the
// keys of both types in this order.
struct tagMathVertices {
    POINT Vertex[3] = {{0, 0}, {0, 0}, {0, 0}};  // none in a work file: the origin
    CString Label[3] = {"A", "B", "C"};
    UINT FontSize = 20;

    void Load(CXMLArchive& ar);
    void Save(CXMLArchive& ar);
};

class CZVDAngle : public CZVDMathFigure {
public:
    CZVDAngle();
    ~CZVDAngle() override;

    CZVDPlayMObject* CreatePlayModel() override;
    static CZVDObjData* Create();

    UINT AngleMode;
    int HaveDegree;  // non-zero: the degree values are drawn
    int HaveLabel;   // stored only
    int HaveLength;  // non-zero: the side lengths are drawn
    tagMathVertices Vertices;

protected:
    void SaveStamp(CXMLArchive& ar) override;
    void LoadKeys(CXMLArchive& ar) override;
    void SaveKeys(CXMLArchive& ar) override;
};

class CZVDAngleAngle : public CZVDMathObj {
public:
    CZVDAngleAngle();
    ~CZVDAngleAngle() override;

    // The 18 common rows only; the 7 common properties.
    BOOL GetActionTable(ZVDActionRow** rows, int* count) override;
    const ZVDActionRow* GetFixedActionTable(int* count) override;
    BOOL GetPropertyTable(ZVDPropertyRow** rows, int* count) override;
    CZVDPlayMObject* CreatePlayModel() override;
    static CZVDObjData* Create();

    int LineWidth;
    UINT LineMode;
    DWORD LineColor;
    int HaveDegree;  // non-zero: the size and the arc are drawn
    int HaveLabel;   // stored only
    tagMathVertices Vertices;  // the middle one is the angle's vertex

protected:
    void SaveStamp(CXMLArchive& ar) override;
    void LoadKeys(CXMLArchive& ar) override;
    void SaveKeys(CXMLArchive& ar) override;
};
