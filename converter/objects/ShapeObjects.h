// Lines, rectangles (with the rounded rectangle, ellipse and circle modes) and polygons
// (with the curve mode) of the old work.
#pragma once

#include <vector>

#include "converter/ZVDObjData.h"
#include "platform/gdi/font.h"

namespace conv {

class CZVDLine : public CZVDObjData {
    DECLARE_SERIAL(CZVDLine)
public:
    CZVDLine();
    void Serialize(CArchive& ar) override;
    BOOL SaveXML(IXMLDOMNode* pNode) override;

    POINT BeginPoint = {0, 0};
    POINT EndPoint = {0, 0};
    COLORREF LineColor = 0;
    UINT LineWidth = 1;
    UINT LineMode = 0;
    UINT BegineMode = 0;
    UINT EndMode = 0;
};

class CZVDRect : public CZVDObjData {
    DECLARE_SERIAL(CZVDRect)
public:
    CZVDRect();
    void Serialize(CArchive& ar) override;
    BOOL SaveXML(IXMLDOMNode* pNode) override;

    COLORREF FillColor = 0xFFFFFF;
    UINT LineWidth = 1;
    UINT LineMode = 0;
    COLORREF LineColor = 0;
    CString Text;
    COLORREF TextColor = 0;
    LOGFONT LogFont;
    int Transparent = 0;
    UINT Shape = 0;
    POINT Roundness = {16, 16};
};

class CZVDPolygon : public CZVDObjData {
    DECLARE_SERIAL(CZVDPolygon)
public:
    CZVDPolygon();
    void Serialize(CArchive& ar) override;
    BOOL SaveXML(IXMLDOMNode* pNode) override;

    std::vector<POINT> VertexList;
    COLORREF FillColor = 0xFFFFFF;
    UINT LineWidth = 1;
    UINT LineMode = 0;
    DWORD Unnamed = 0;  // read from the old format, not carried over
    COLORREF LineColor = 0;
    int Close = 0;
    int Transparent = 0;
    UINT TranValue = 255;
    UINT PolyMode = 0;
    CString Text;
    COLORREF TextColor = 0;
    LOGFONT LogFont;
};

}  // namespace conv
