/*
 * Holds the data of polygons and Bezier curves in one class, with PolyMode choosing the default
 * name, the type stamp and, in the play model, the way of drawing. Loading and saving handle the
 * plain values first and then the two point lists, both kept inside the "VertexList" element.
 */
#include "objects/math/shapes/ZVDPolygon.h"

#include "docmodel/ObjTypeRegistry.h"
#include "objects/math/shapes/ZVDPlayMPolygon.h"

const CLSID CLSID_ZVDPolygon = ZVDClassId(0xD6270217);
const CLSID CLSID_ZVDCurveBezier = ZVDClassId(0xD627021D);
const char g_szZVDPolygonType[] = "Zaventa.Polygon";
const char g_szZVDCurveType[] = "Zaventa.Curve";

namespace {

const ZVDActionRow kPolygonActions[] = {
    ZVD_COMMON_ACTION_ROWS,  ZVD_MATH_SETTEXT_ROW, ZVD_MATH_SETTEXTCOLOR_ROW, ZVD_MATH_SETFILLCOLOR_ROW,
    ZVD_MATH_SETBKALPHA_ROW, ZVD_DUMMY_ACTION_ROW,
};

const char kPolygonListKey[] = "VertexList";
const char kVertexKey[] = "Vertex";
const char kControlKey[] = "ControlPoints";

}  // namespace

CZVDPolygon::CZVDPolygon() : CZVDPolygon(ZVD_POLY_MODE_POLYGON) {}

// The name is chosen from the argument only; a PolyMode read later by LoadKeys does not change it.
CZVDPolygon::CZVDPolygon(UINT polyMode)
    : FillColor(0xFFFFFF),
      LineColor(0),
      LineMode(0),
      LineWidth(1),
      Close(0),
      PolyMode(polyMode),
      Transparent(0),
      TranValue(128)
{
    name = polyMode == ZVD_POLY_MODE_POLYGON ? "多边形" : "曲线";
    SetLabelDefaults();
}

CZVDPolygon::~CZVDPolygon()
{
    VertexList.RemoveAll();
    ControlPoints.RemoveAll();
}

BOOL CZVDPolygon::GetActionTable(ZVDActionRow** rows, int* count) { return CopyTableRows(kPolygonActions, rows, count); }

const ZVDActionRow* CZVDPolygon::GetFixedActionTable(int* count) { return FixedTableRows(kPolygonActions, count); }

BOOL CZVDPolygon::GetPropertyTable(ZVDPropertyRow** rows, int* count)
{
    return CopyTableRows(g_ZVDCommonProperties, rows, count);
}

CZVDPlayMObject* CZVDPolygon::CreatePlayModel() { return NewPlayModel<CZVDPlayMPolygon>(); }

// Goes by the current PolyMode, not the one given at construction. Any value other than polygon is
// stamped as a curve, even one that BuildPath draws nothing for.
void CZVDPolygon::SaveStamp(CXMLArchive& ar)
{
    if (PolyMode == ZVD_POLY_MODE_POLYGON)
        WriteTypeStamp(ar, g_szZVDPolygonType, CLSID_ZVDPolygon);
    else
        WriteTypeStamp(ar, g_szZVDCurveType, CLSID_ZVDCurveBezier);
}

void CZVDPolygon::LoadKeys(CXMLArchive& ar)
{
    ExchangeColor(ar, "FillColor", FillColor);
    ExchangeColor(ar, "LineColor", LineColor);
    ar.ReadUInt("LineMode", LineMode);
    ar.ReadInt("LineWidth", LineWidth);
    ar.ReadInt("Close", Close);
    // Replaces the mode set by the constructor, so the element's key decides the form.
    ar.ReadUInt("PolyMode", PolyMode);
    ar.ReadInt("Transparent", Transparent);
    ar.ReadUInt("TranValue", TranValue);
    // Comes after the plain keys because the archive is moved into the list here, and both point
    // lists are read from inside it. When this throws, the plain values have already been taken
    // over.
    EnterListForLoading(ar, kPolygonListKey);
    ReadPoints(ar, kVertexKey, VertexList);
    ReadPoints(ar, kControlKey, ControlPoints);
}

void CZVDPolygon::SaveKeys(CXMLArchive& ar)
{
    ExchangeColor(ar, "FillColor", FillColor);
    ExchangeColor(ar, "LineColor", LineColor);
    ar.WriteUInt("LineMode", LineMode);
    ar.WriteInt("LineWidth", LineWidth);
    ar.WriteInt("Close", Close);
    ar.WriteUInt("PolyMode", PolyMode);
    ar.WriteInt("Transparent", Transparent);
    ar.WriteUInt("TranValue", TranValue);
    // If the list cannot be entered, neither vertices nor control points are written, though the
    // plain keys above already are.
    if (!EnterListForStoring(ar, kPolygonListKey)) return;
    WritePoints(ar, kVertexKey, VertexList);
    WritePoints(ar, kControlKey, ControlPoints);
}
