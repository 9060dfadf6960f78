// CZVDPlayMPolygon: the play model of a polygon or Bezier curve: the figure through the
// moved vertices (filled only when closed), the label in the moved Location, and a hit
// region of the outline, the fill and the label.
#pragma once

#include "objects/math/shapes/ZVDMathFrame.h"

class CZVDPolygon;

class CZVDPlayMPolygon : public CZVDPlayMMathObj {
public:
    CZVDPlayMPolygon();
    ~CZVDPlayMPolygon() override;

    // The base's Init; a curve without control points gets straight ones (V0, V1, V1, ...,
    // Vn-1, Vn-1), kept in the data object; waiting.
    BOOL Init(CZVOCXPlayerCtrl* control) override;
    // The outline widened by 3, the fill of a closed figure and the label's text band;
    // empty without vertices.
    HRGN GetClipRegion(int unused) override;
    // 0 when hidden, else 2; nothing drawn without vertices.
    int Draw(DWORD objectTime, DWORD frameFlags) override;

    CZVDPolygon* GetPolygonData() const;
    // The figure moved by the displacement; a segment whose control points are missing is
    // straight; empty for a mode other than polygon or curve.
    void BuildPath(Gdiplus::GraphicsPath& path) const;
    // The Location moved by the displacement, normalised.
    RECT GetLabelRect() const;

protected:
    BOOL ExecuteOwnMethod(const CString& name, void** args) override;
};
