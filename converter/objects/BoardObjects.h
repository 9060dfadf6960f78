// Hot spots, the drawing board and the function graph of the old work.
#pragma once

#include <vector>

#include "converter/ZVDObjData.h"

namespace conv {

// A hot spot's area and the pictures of its three states, which become its first three
// material references.
class CZVDHotspotBase : public CZVDObjData {
public:
    void Serialize(CArchive& ar) override;

    std::vector<POINT> VertexList;
    int NormalSourceKind = 0;
    CString NormalPicture;
    int FocusedSourceKind = 0;
    CString FocusedPicture;
    int PressedSourceKind = 0;
    CString PressedPicture;

protected:
    CZVDHotspotBase();
};

class CZVDPolyHotspot : public CZVDHotspotBase {
    DECLARE_SERIAL(CZVDPolyHotspot)
public:
    void Serialize(CArchive& ar) override;
    BOOL SaveXML(IXMLDOMNode* pNode) override;
};

class CZVDRectHotspot : public CZVDHotspotBase {
    DECLARE_SERIAL(CZVDRectHotspot)
public:
    BOOL SaveXML(IXMLDOMNode* pNode) override;
};

class CZVDDrawPanel : public CZVDObjData {
    DECLARE_SERIAL(CZVDDrawPanel)
public:
    CZVDDrawPanel();
    void Serialize(CArchive& ar) override;
    BOOL SaveXML(IXMLDOMNode* pNode) override;

    int MouseDraw = 0;
    int Transparent = 1;
    COLORREF BkColor = 0xFFFFFF;
};

struct tagFunOption {
    int Style = 0;
    CString funExpress;
    double varMax = 0;
    double varMin = 0;
    COLORREF Color = 0;
};

class CZVDFuncGraphic : public CZVDObjData {
    DECLARE_SERIAL(CZVDFuncGraphic)
public:
    CZVDFuncGraphic();
    void Serialize(CArchive& ar) override;
    BOOL SaveXML(IXMLDOMNode* pNode) override;

    std::vector<tagFunOption> FuctionList;
    COLORREF BackGroundColor = 0xFFFFFF;
    DWORD Unnamed = 0;  // read from the old format, not carried over
    COLORREF CoordinateColor = 0xFF0000;
    int HaveNote = 1;
    int Coordinate = 1;
    int ShowUnit = 1;
    double XMin = -5.0;
    double XMax = 5.0;
    double YMin = -5.0;
    double YMax = 5.0;
    int XUint = 1;
    int YUint = 1;
    POINT Origin = {0, 0};
    POINT LogicalOrigin = {0, 0};
    int Transparent = 0;
    int DrawTime = 1000;
};

}  // namespace conv
