/*
 * Holds the data of a curve through a list of points, with line and fill settings, and loads and
 * saves it as XML. The scalar keys sit on the object's own element and the points in a child list
 * element, so both directions handle the scalars first and then enter the list.
 */
#include "objects/math/shapes/ZVDCurve.h"

#include "docmodel/ObjTypeRegistry.h"
#include "objects/math/shapes/ZVDPlayMCurve.h"

const CLSID CLSID_ZVDCurve = ZVDClassId(0xD627023F);
const char g_szZVDCurve2Type[] = "Zaventa.Curve2";

namespace {

const char kListKey[] = "PointList";
const char kItemKey[] = "Point";

}  // namespace

CZVDCurve::CZVDCurve() : CZVDMathFigure(RGB(0, 0, 255)), IsClose(0) { name = "曲线"; }

CZVDCurve::~CZVDCurve() { PointList.RemoveAll(); }

CZVDObjData* CZVDCurve::Create() { return new CZVDCurve; }

CZVDPlayMObject* CZVDCurve::CreatePlayModel() { return NewPlayModel<CZVDPlayMCurve>(); }

void CZVDCurve::SaveStamp(CXMLArchive& ar) { WriteTypeStamp(ar, g_szZVDCurve2Type, CLSID_ZVDCurve); }

void CZVDCurve::LoadKeys(CXMLArchive& ar)
{
    ar.ReadInt("LineWidth", LineWidth);
    ar.ReadUInt("LineMode", LineMode);
    ar.ReadInt("IsClose", IsClose);
    ar.ReadInt("IsTransparent", IsTransparent);
    ar.ReadUInt("TransValue", TransValue);
    ExchangeColor(ar, "LineColor", LineColor);
    ExchangeColor(ar, "FillColor", FillColor);
    // Must follow the reads above: it moves the archive into the list element, where the object's
    // own keys are no longer found.
    EnterListForLoading(ar, kListKey);
    ReadPoints(ar, kItemKey, PointList);
}

void CZVDCurve::SaveKeys(CXMLArchive& ar)
{
    ar.WriteInt("LineWidth", LineWidth);
    ar.WriteUInt("LineMode", LineMode);
    ar.WriteInt("IsClose", IsClose);
    ar.WriteInt("IsTransparent", IsTransparent);
    ar.WriteUInt("TransValue", TransValue);
    ExchangeColor(ar, "LineColor", LineColor);
    ExchangeColor(ar, "FillColor", FillColor);
    // If the list element cannot be made, the points are left out, but the keys above are already
    // written.
    if (!EnterListForStoring(ar, kListKey)) return;
    WritePoints(ar, kItemKey, PointList);
}
