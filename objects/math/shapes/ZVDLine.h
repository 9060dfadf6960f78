// CZVDLine: the data of a line, a segment between two points in page coordinates with an
// optional arrowhead or dot at either end.
#pragma once

#include "objects/math/shapes/ZVDMathFrame.h"

// {D6270216-A8C7-11D6-85D4-00AA006CBFCC}
extern const CLSID CLSID_ZVDLine;
extern const char g_szZVDLineType[];  // "Zaventa.Line"

// End marks ("BegineMode", "EndMode").
enum {
    ZVD_LINE_END_NONE = 0,
    ZVD_LINE_END_ARROW = 1,
    ZVD_LINE_END_DOT = 2,
};

class CZVDLine : public CZVDMathObj {
public:
    CZVDLine();
    ~CZVDLine() override;

    // The 18 common rows, "SetPoint1", "SetPoint2", "SetLineColor"; the end points'
    // coordinates and "DragDropResult" instead of the common properties.
    BOOL GetActionTable(ZVDActionRow** rows, int* count) override;
    const ZVDActionRow* GetFixedActionTable(int* count) override;
    BOOL GetPropertyTable(ZVDPropertyRow** rows, int* count) override;
    CZVDPlayMObject* CreatePlayModel() override;

    static CZVDObjData* Create();

    POINT BeginPoint;
    POINT EndPoint;
    DWORD LineColor;
    UINT LineMode;
    int LineWidth;  // also sets the size of the end marks
    UINT BegineMode;
    UINT EndMode;

protected:
    void SaveStamp(CXMLArchive& ar) override;
    void LoadKeys(CXMLArchive& ar) override;
    void SaveKeys(CXMLArchive& ar) override;
};
