// CZVDPoint: the data of a point, a filled round dot with an optional letter label under
// it, as geometry figures name their points.
#pragma once

#include "objects/math/shapes/ZVDMathFrame.h"

// {D627023E-A8C7-11D6-85D4-00AA006CBFCC}
extern const CLSID CLSID_ZVDPoint;
extern const char g_szZVDPointType[];  // "Zaventa.Point"

class CZVDPoint : public CZVDMathObj {
public:
    CZVDPoint();
    ~CZVDPoint() override;

    // The 18 common rows, "SetText", "SetFillColor"; the 7 common properties.
    BOOL GetActionTable(ZVDActionRow** rows, int* count) override;
    const ZVDActionRow* GetFixedActionTable(int* count) override;
    BOOL GetPropertyTable(ZVDPropertyRow** rows, int* count) override;
    CZVDPlayMObject* CreatePlayModel() override;

    static CZVDObjData* Create();

    int HaveLabel;  // non-zero: Text is drawn under the dot
    ULONG Color;    // of the dot, a COLORREF kept as a plain number

protected:
    void SaveStamp(CXMLArchive& ar) override;
    void LoadKeys(CXMLArchive& ar) override;
    void SaveKeys(CXMLArchive& ar) override;
};
