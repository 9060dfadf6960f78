// CZVDRect: the data of the rectangle family (rectangle, rounded rectangle, ellipse and
// circle), a figure inset in the object rectangle with an optional centred label.
#pragma once

#include "objects/math/shapes/ZVDMathFrame.h"

// The figures, kept in "Shape" and passed by the registry as the mode.
enum {
    ZVD_RECT_SHAPE_RECT = 0,
    ZVD_RECT_SHAPE_ROUNDRECT = 1,
    ZVD_RECT_SHAPE_ELLIPSE = 2,
    ZVD_RECT_SHAPE_CIRCLE = 3,
    ZVD_RECT_SHAPE_COUNT = 4,
};

// {D6270218-...}, {D627021A-...}, {D627021B-...}, {D627021C-A8C7-11D6-85D4-00AA006CBFCC}
extern const CLSID CLSID_ZVDRect[ZVD_RECT_SHAPE_COUNT];
// The registry's names: "Zaventa.Rect", "Zaventa.RoundRect", "Zaventa.Ellipse", "Zaventa.Circle".
extern const char* const g_szZVDRectTypes[ZVD_RECT_SHAPE_COUNT];

class CZVDRect : public CZVDMathObj {
public:
    CZVDRect();
    explicit CZVDRect(UINT shape);
    ~CZVDRect() override;

    // The 18 common rows, "SetText", "SetTextColor", "SetFillColor", "SetBkAlpha"; the 7
    // common properties.
    BOOL GetActionTable(ZVDActionRow** rows, int* count) override;
    const ZVDActionRow* GetFixedActionTable(int* count) override;
    BOOL GetPropertyTable(ZVDPropertyRow** rows, int* count) override;
    CZVDPlayMObject* CreatePlayModel() override;

    template <UINT Shape>
    static CZVDObjData* Create()
    {
        return new CZVDRect(Shape);
    }

    DWORD FillColor;
    int LineWidth;  // also the inset of the figure, less 2
    UINT LineMode;
    DWORD LineColor;
    UINT Shape;
    int Transparent;  // non-zero: no fill
    UINT TransValue;  // alpha of the fill
    POINT Roundness;  // width and height of the rounded rectangle's corner ellipse

protected:
    void SaveStamp(CXMLArchive& ar) override;
    void LoadKeys(CXMLArchive& ar) override;
    void SaveKeys(CXMLArchive& ar) override;
};
