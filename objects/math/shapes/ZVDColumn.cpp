/*
 * Holds the data of cylinders, cones and frustums in one class, told apart by ColumnMode. The mode
 * picks the default name at construction and the type stamp on saving, while the same keys are
 * loaded and saved for every mode. The base class calls SaveStamp before SaveKeys. There are two
 * fill colours here, so the class supplies its own action table instead of the single-fill one of
 * CZVDMathFigure.
 */
#include "objects/math/shapes/ZVDColumn.h"

#include "docmodel/ObjTypeRegistry.h"
#include "objects/math/shapes/ZVDPlayMColumn.h"

// Indexed by ColumnMode, so its order must follow the enum, as must the type names and default
// names below.
const CLSID CLSID_ZVDColumn[ZVD_COLUMN_MODE_COUNT] = {ZVDClassId(0xD6270242), ZVDClassId(0xD6270243),
                                                      ZVDClassId(0xD6270244)};
const char* const g_szZVDColumnTypes[ZVD_COLUMN_MODE_COUNT] = {"Zaventa.Column", "Zaventa.Taper", "Zaventa.Tai"};

namespace {

const char* const kDefaultNames[ZVD_COLUMN_MODE_COUNT] = {"圆柱", "圆锥", "圆台"};

// Both table getters use this array. New rows go before the closing dummy row.
const ZVDActionRow kActions[] = {
    ZVD_COMMON_ACTION_ROWS,
    {"SetFillColor1", "设置体填充颜色", 1, {ZVD_ARG_COLOR}},
    {"SetFillColor2", "设置底面填充颜色", 1, {ZVD_ARG_COLOR}},
    ZVD_MATH_SETBKALPHA_ROW,
    ZVD_DUMMY_ACTION_ROW,
};

}  // namespace

CZVDColumn::CZVDColumn() : CZVDColumn(ZVD_COLUMN_MODE_CYLINDER) {}

// Keys a work leaves out: the origin and radii 0.
CZVDColumn::CZVDColumn(UINT mode)
    : LineWidth(1),
      LineMode(0),
      IsTransparent(0),
      TransValue(128),
      LineColor(0),
      FillColor1(RGB(0, 0, 255)),
      FillColor2(RGB(255, 255, 0)),
      ColumnMode(mode),
      TopDot{0, 0},
      DownDot{0, 0},
      TopRadiiX(0),
      TopRadiiY(0),
      DownRadiiX(0),
      DownRadiiY(0)
{
    // An unknown mode borrows the cylinder's name, but ColumnMode keeps the value as given: mode 7
    // is named like mode 0 and stays 7.
    name = kDefaultNames[mode < ZVD_COLUMN_MODE_COUNT ? mode : 0u];
}

CZVDColumn::~CZVDColumn() = default;

BOOL CZVDColumn::GetActionTable(ZVDActionRow** rows, int* count) { return CopyTableRows(kActions, rows, count); }

const ZVDActionRow* CZVDColumn::GetFixedActionTable(int* count) { return FixedTableRows(kActions, count); }

BOOL CZVDColumn::GetPropertyTable(ZVDPropertyRow** rows, int* count)
{
    return CopyTableRows(g_ZVDCommonProperties, rows, count);
}

CZVDPlayMObject* CZVDColumn::CreatePlayModel() { return NewPlayModel<CZVDPlayMColumn>(); }

void CZVDColumn::SaveStamp(CXMLArchive& ar)
{
    // The cylinder's type name is written first whatever the mode, so an unknown mode still gets a
    // stamp.
    ar.WriteString("Stamp", g_szZVDColumnTypes[ZVD_COLUMN_MODE_CYLINDER], TRUE);
    // ColumnMode may come from a loaded work with no range check, so it is tested before it
    // indexes the tables.
    if (ColumnMode < ZVD_COLUMN_MODE_COUNT)
        WriteTypeStamp(ar, g_szZVDColumnTypes[ColumnMode], CLSID_ZVDColumn[ColumnMode]);
    else
        ar.WriteString("CLSID", CString(), TRUE);
}

void CZVDColumn::LoadKeys(CXMLArchive& ar)
{
    ar.ReadInt("LineWidth", LineWidth);
    ar.ReadUInt("LineMode", LineMode);
    ar.ReadInt("IsTransparent", IsTransparent);
    ar.ReadUInt("TransValue", TransValue);
    ExchangeColor(ar, "LineColor", LineColor);
    ExchangeColor(ar, "FillColor1", FillColor1);
    ExchangeColor(ar, "FillColor2", FillColor2);
    // Replaces the mode given to the constructor; the default name is not chosen again here.
    ar.ReadUInt("ColumnMode", ColumnMode);
    ar.ReadPoint("TopDot", TopDot);
    ar.ReadPoint("DownDot", DownDot);
    ar.ReadUInt("TopRadiiX", TopRadiiX);
    ar.ReadUInt("TopRadiiY", TopRadiiY);
    ar.ReadUInt("DownRadiiX", DownRadiiX);
    ar.ReadUInt("DownRadiiY", DownRadiiY);
}

void CZVDColumn::SaveKeys(CXMLArchive& ar)
{
    ar.WriteInt("LineWidth", LineWidth);
    ar.WriteUInt("LineMode", LineMode);
    ar.WriteInt("IsTransparent", IsTransparent);
    ar.WriteUInt("TransValue", TransValue);
    ExchangeColor(ar, "LineColor", LineColor);
    ExchangeColor(ar, "FillColor1", FillColor1);
    ExchangeColor(ar, "FillColor2", FillColor2);
    ar.WriteUInt("ColumnMode", ColumnMode);
    ar.WritePoint("TopDot", TopDot);
    ar.WritePoint("DownDot", DownDot);
    ar.WriteUInt("TopRadiiX", TopRadiiX);
    ar.WriteUInt("TopRadiiY", TopRadiiY);
    ar.WriteUInt("DownRadiiX", DownRadiiX);
    ar.WriteUInt("DownRadiiY", DownRadiiY);
}
