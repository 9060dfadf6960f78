/*
 * Holds the data of a straight line with optional end marks, and loads and saves it as XML keys.
 * It derives from CZVDMathObj directly, having no fill, and so supplies its own action and
 * property tables. The base class sets the archive to the object's element before LoadKeys,
 * SaveStamp or SaveKeys runs.
 */
#include "objects/math/shapes/ZVDLine.h"

#include "objects/math/shapes/ZVDPlayMLine.h"

// Written out in full, while the other shapes here pass just the first field to ZVDClassId.
const CLSID CLSID_ZVDLine = {0xD6270216, 0xA8C7, 0x11D6, {0x85, 0xD4, 0x00, 0xAA, 0x00, 0x6C, 0xBF, 0xCC}};

namespace {

const ZVDActionRow kLineActions[] = {
    ZVD_COMMON_ACTION_ROWS,
    {"SetPoint1", "设置直线起点", 2, {ZVD_ARG_NUMBER, ZVD_ARG_NUMBER}},
    {"SetPoint2", "设置直线终点", 2, {ZVD_ARG_NUMBER, ZVD_ARG_NUMBER}},
    {"SetLineColor", "改变直线颜色", 1, {ZVD_ARG_COLOR}},
    ZVD_DUMMY_ACTION_ROW,
};

// Stands in place of the common properties, so a property not listed here is not offered by this
// table.
const ZVDPropertyRow kProperties[] = {
    {"X1", "起点的X坐标", ZVD_PROP_NUMBER},
    {"Y1", "起点的Y坐标", ZVD_PROP_NUMBER},
    {"X2", "终点的X坐标", ZVD_PROP_NUMBER},
    {"Y2", "终点的Y坐标", ZVD_PROP_NUMBER},
    {"DragDropResult", "对象拖放结果", ZVD_PROP_NUMBER},
    ZVD_DUMMY_PROPERTY_ROW,
};

}  // namespace

const char g_szZVDLineType[] = "Zaventa.Line";

// Both ends start at the origin without marks, giving a line of no length until points are loaded
// or set.
CZVDLine::CZVDLine()
    : BeginPoint{0, 0}, EndPoint{0, 0}, LineColor(0), LineMode(0), LineWidth(1), BegineMode(0), EndMode(0)
{
    name = "直线";
}

CZVDLine::~CZVDLine() = default;

CZVDObjData* CZVDLine::Create() { return new CZVDLine; }

BOOL CZVDLine::GetActionTable(ZVDActionRow** rows, int* count) { return CopyTableRows(kLineActions, rows, count); }

const ZVDActionRow* CZVDLine::GetFixedActionTable(int* count) { return FixedTableRows(kLineActions, count); }

BOOL CZVDLine::GetPropertyTable(ZVDPropertyRow** rows, int* count) { return CopyTableRows(kProperties, rows, count); }

CZVDPlayMObject* CZVDLine::CreatePlayModel() { return NewPlayModel<CZVDPlayMLine>(); }

void CZVDLine::SaveStamp(CXMLArchive& ar) { WriteTypeStamp(ar, g_szZVDLineType, CLSID_ZVDLine); }

void CZVDLine::LoadKeys(CXMLArchive& ar)
{
    ar.ReadPoint("BeginPoint", BeginPoint);
    ar.ReadPoint("EndPoint", EndPoint);
    ExchangeColor(ar, "LineColor", LineColor);
    ar.ReadUInt("LineMode", LineMode);
    ar.ReadInt("LineWidth", LineWidth);
    // The odd spelling is the stored key; it must stay the same here and in SaveKeys.
    ar.ReadUInt("BegineMode", BegineMode);
    ar.ReadUInt("EndMode", EndMode);
}

void CZVDLine::SaveKeys(CXMLArchive& ar)
{
    ar.WritePoint("BeginPoint", BeginPoint);
    ar.WritePoint("EndPoint", EndPoint);
    ExchangeColor(ar, "LineColor", LineColor);
    ar.WriteUInt("LineMode", LineMode);
    ar.WriteInt("LineWidth", LineWidth);
    ar.WriteUInt("BegineMode", BegineMode);
    ar.WriteUInt("EndMode", EndMode);
}
