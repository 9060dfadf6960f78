// CZVDFuncGraphic: the data of a function graph: the coordinate system's settings and the
// functions typed as text (general y=f(x), parametric x=X(t);y=Y(t), polar r=R(q)).
#pragma once

#include "objects/math/shapes/ZVDMathFrame.h"
#include "platform/mfc/CArray.h"

// {D627021E-A8C7-11D6-85D4-00AA006CBFCC}
extern const CLSID CLSID_ZVDFuncGraphic;
extern const char g_szZVDFuncGraphicType[];  // "Zaventa.FuncGraphic"

// Forms of a function text.
enum {
    FUN_STYLE_GENERAL = 0,
    FUN_STYLE_PARAMETRIC = 1,
    FUN_STYLE_POLAR = 2,
};

// Every part of a function text starts with a head of this length: y=, x=, r=.
constexpr int FUN_HEAD_LENGTH = 2;

// One function of the graph.
struct tagFunOption {
    int Style = FUN_STYLE_GENERAL;
    CString funExpress;  // as typed, each part with its head: y=, x=...;y=..., r=
    double varMax = 0;   // range of x (general) or of the parameter t or q
    double varMin = 0;
    DWORD Color = 0;     // curve and legend colour
    int bLegend = 0;     // non-zero: a legend row; never stored
};

typedef CArray<tagFunOption, tagFunOption&> CFunOptionArray;

class CZVDFuncGraphic : public CZVDMathObj {
public:
    CZVDFuncGraphic();
    ~CZVDFuncGraphic() override;

    // The 18 common rows, "SetExpStr", "ShowOrHide", "StartProgressAnimate",
    // "StartXYAnimate"; the 7 common properties.
    BOOL GetActionTable(ZVDActionRow** rows, int* count) override;
    const ZVDActionRow* GetFixedActionTable(int* count) override;
    BOOL GetPropertyTable(ZVDPropertyRow** rows, int* count) override;
    CZVDPlayMObject* CreatePlayModel() override;

    static CZVDObjData* Create();
    // The "Function" element both ways, data a tagFunOption.
    static void SerializeFunOption(CXMLArchive& ar, IXMLDOMElement* element, void* data);

    DWORD BackGroundColor;   // kept, not drawn
    int Coordinate;          // non-zero: the axes are drawn
    int ShowUnit;            // non-zero: ticks and unit labels too
    DWORD CoordinateColor;   // kept, not drawn
    POINT Origin;            // pixel offset of the origin from the rectangle's centre
    CString XUint;           // one x tick in x units; p stands for pi
    CString YUint;
    double XMin, XMax;
    int Transparent;         // kept, not drawn
    int HaveNote;            // non-zero: the legend below the plotting area
    int DrawTime;            // kept, not used
    double YMin, YMax;
    POINT LogicalOrigin;     // logical (x, y) shown at the origin
    CFunOptionArray FuctionList;

protected:
    void SaveStamp(CXMLArchive& ar) override;
    void LoadKeys(CXMLArchive& ar) override;
    void SaveKeys(CXMLArchive& ar) override;
};
