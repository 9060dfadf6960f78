// CZVDPlayMZPolygon: the play model of a regular polygon: its vertices, made once at Init
// by turning the first vertex about the Location's centre, drawn moved with the object; it
// never turns or stretches.
#pragma once

#include <vector>

#include "objects/math/shapes/ZVDMathFrame.h"

class CZVDZPolygon;

class CZVDPlayMZPolygon : public CZVDPlayMMathObj {
public:
    CZVDPlayMZPolygon();
    ~CZVDPlayMZPolygon() override;

    // The base's Init, then the vertices; waiting.
    BOOL Init(CZVOCXPlayerCtrl* control) override;
    // 0 when hidden, else 2.
    int Draw(DWORD objectTime, DWORD frameFlags) override;

    CZVDZPolygon* GetZPolygonData() const;

    // The n vertices of first about centre, vertex i turned clockwise by i x 360 / n
    // degrees, each made from an earlier rounded one in a fixed order. None for 0 sides
    // and for more than kMaxSides.
    static std::vector<POINT> MakeVertices(UINT sides, POINT first, POINT centre);
    static constexpr UINT kMaxSides = 1u << 16;

    std::vector<POINT> m_vertices;  // page coordinates of the loaded layout

protected:
    BOOL ExecuteOwnMethod(const CString& name, void** args) override;
};
