/*
 * Supplies a regular polygon's data object: its creation with default values, its type stamp, and
 * the two keys it stores after those common to the figures.
 */
#include "objects/math/shapes/ZVDZPolygon.h"

#include "docmodel/ObjTypeRegistry.h"
#include "objects/math/shapes/ZVDPlayMZPolygon.h"

const CLSID CLSID_ZVDZPolygon = ZVDClassId(0xD6270281);
const char g_szZVDZPolygonType[] = "Zaventa.ZPolygon";

CZVDZPolygon::CZVDZPolygon() : CZVDMathFigure(RGB(0, 0, 255)), SideNum(5), FirstPt{0, 0} { name = "正多边形"; }

CZVDZPolygon::~CZVDZPolygon() = default;

CZVDObjData* CZVDZPolygon::Create() { return new CZVDZPolygon; }

CZVDPlayMObject* CZVDZPolygon::CreatePlayModel() { return NewPlayModel<CZVDPlayMZPolygon>(); }

void CZVDZPolygon::SaveStamp(CXMLArchive& ar) { WriteTypeStamp(ar, g_szZVDZPolygonType, CLSID_ZVDZPolygon); }

void CZVDZPolygon::LoadKeys(CXMLArchive& ar)
{
    // SaveKeys writes the same key names; change both together, or saved values are no longer read
    // back.
    LoadFigureKeys(ar);
    ar.ReadUInt("SideNum", SideNum);
    ar.ReadPoint("FirstPt", FirstPt);
}

void CZVDZPolygon::SaveKeys(CXMLArchive& ar)
{
    SaveFigureKeys(ar);
    ar.WriteUInt("SideNum", SideNum);
    ar.WritePoint("FirstPt", FirstPt);
}
