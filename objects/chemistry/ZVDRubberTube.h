// The rubber tube, also the wire: a cardinal spline through the points the author placed,
// open or closed, optionally filled; the points move with the object's rectangle. No
// outline cache and no turning.
#pragma once

#include <vector>

#include "objects/chemistry/ZVDChemFrame.h"

class CZVDRubberTube : public CZVDChemObj {
public:
    CZVDRubberTube();
    ~CZVDRubberTube() override;

    CZVDPlayMObject* CreatePlayModel() override;
    // The 18 common rows, "SetFillColor" and "SetBkAlpha".
    BOOL GetActionTable(ZVDActionRow** rows, int* count) override;
    const ZVDActionRow* GetFixedActionTable(int* count) override;
    // A rubber tube named "导线"; it saves as a rubber tube.
    static CZVDObjData* CreateWire();

    UINT LineMode = 0;  // the pen's dash style
    int IsClose = 0;
    DWORD FillColor = 0x0000FF;
    int IsTransparent = 0;
    UINT TransValue = 128;  // the fill's alpha, low 8 bits
    CArray<POINT, POINT&> PointList;

protected:
    // Loading throws when the element has no "PointList", so that the page leaves the
    // object out.
    void ExchangeKeys(CZVDChemKeys& keys) override;
};

class CZVDPlayMRubberTube : public CZVDPlayMObject {
public:
    CZVDRubberTube* GetData() const { return dynamic_cast<CZVDRubberTube*>(m_pData); }

    BOOL Init(CZVOCXPlayerCtrl* control) override;
    BOOL ExecuteMethod(CString name, void** args) override;
    DWORD GetDrawFlags() override;
    // 0 when hidden, else 2.
    int Draw(DWORD objectTime, DWORD frameFlags) override;

    // The curve's points on the page: each stored point moved as the rectangle moved from
    // "Location".
    std::vector<POINT> ScreenPoints() const;
};
