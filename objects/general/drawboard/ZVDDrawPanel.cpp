/*
 * Holds the design-time side of a drawing board: its three own settings, the tables of script
 * names it offers, and their XML form. The registration function at the end enters Create under
 * the type name, and CreatePlayModel hands the data object to a play model that reads the settings
 * through m_pData. Loading and saving both run the base class first and go on to the board's own
 * fields when that succeeds.
 */
#include "objects/general/drawboard/ZVDDrawPanel.h"

#include <new>

#include "docmodel/ObjTypeRegistry.h"
#include "objects/general/drawboard/ZVDPlayMDrawPanel.h"

const CLSID CLSID_ZVDDrawPanel = ZVDClassId(0xD6270206);

namespace {

const char kTypeName[] = "Zaventa.DrawPanel";
const char kDefaultName[] = "画板";

// A row gives the script name, the label shown for it, the argument count and the argument types.
// The names must match those compared in CZVDPlayMDrawPanel::ExecuteMethod, and the order of
// arguments the indexes read there: DrawImage takes x, y and then the path from args[2].
const ZVDActionRow kActions[] = {
    ZVD_COMMON_ACTION_ROWS,
    {"MoveMetaTo", "移动图元到目标点", 3, {ZVD_ARG_NUMBER, ZVD_ARG_NUMBER, ZVD_ARG_NUMBER}},
    {"OffsetMeta", "移动图元", 3, {ZVD_ARG_NUMBER, ZVD_ARG_NUMBER, ZVD_ARG_NUMBER}},
    {"DrawLine", "画直线", 4, {ZVD_ARG_NUMBER, ZVD_ARG_NUMBER, ZVD_ARG_NUMBER, ZVD_ARG_NUMBER}},
    {"DrawEllipse", "画椭圆", 4, {ZVD_ARG_NUMBER, ZVD_ARG_NUMBER, ZVD_ARG_NUMBER, ZVD_ARG_NUMBER}},
    {"DrawCircle", "画圆", 3, {ZVD_ARG_NUMBER, ZVD_ARG_NUMBER, ZVD_ARG_NUMBER}},
    {"DrawRect", "画矩形", 4, {ZVD_ARG_NUMBER, ZVD_ARG_NUMBER, ZVD_ARG_NUMBER, ZVD_ARG_NUMBER}},
    {"DrawRoundRect",
     "画圆角矩形",
     6,
     {ZVD_ARG_NUMBER, ZVD_ARG_NUMBER, ZVD_ARG_NUMBER, ZVD_ARG_NUMBER, ZVD_ARG_NUMBER, ZVD_ARG_NUMBER}},
    {"DrawArc",
     "画圆弧",
     6,
     {ZVD_ARG_NUMBER, ZVD_ARG_NUMBER, ZVD_ARG_NUMBER, ZVD_ARG_NUMBER, ZVD_ARG_NUMBER, ZVD_ARG_NUMBER}},
    {"DrawPie",
     "画饼图",
     6,
     {ZVD_ARG_NUMBER, ZVD_ARG_NUMBER, ZVD_ARG_NUMBER, ZVD_ARG_NUMBER, ZVD_ARG_NUMBER, ZVD_ARG_NUMBER}},
    {"DrawPixel", "画点", 3, {ZVD_ARG_NUMBER, ZVD_ARG_NUMBER, ZVD_ARG_COLOR}},
    {"DrawImage", "输出图象", 3, {ZVD_ARG_NUMBER, ZVD_ARG_NUMBER, ZVD_ARG_STRING}},
    {"SetFillColor", "设置填充颜色", 2, {ZVD_ARG_COLOR, ZVD_ARG_COLOR}},
    {"SetFillMode", "设置填充模式", 1, {ZVD_ARG_NUMBER}},
    {"FillMeta", "填充图元", 1, {ZVD_ARG_NUMBER}},
    {"SetPenWidth", "设置线宽", 1, {ZVD_ARG_NUMBER}},
    {"SetPenColor", "设置画笔颜色", 1, {ZVD_ARG_COLOR}},
    {"SetPenStyle", "设置画笔模式", 1, {ZVD_ARG_NUMBER}},
    {"ClearAll", "删除所有图元", 0, {}},
    {"DeleteMeta", "删除指定图元", 1, {ZVD_ARG_NUMBER}},
    ZVD_DUMMY_ACTION_ROW,
};

const ZVDPropertyRow kProperties[] = {
    ZVD_COMMON_PROPERTY_ROWS,
    ZVD_DUMMY_PROPERTY_ROW,
};

}  // namespace

// The white background has no effect until Transparent is set to 0.
CZVDDrawPanel::CZVDDrawPanel() : MouseDraw(0), Transparent(1), BkColor(0x00FFFFFF) { name = kDefaultName; }

CZVDDrawPanel::~CZVDDrawPanel() = default;

CZVDObjData* CZVDDrawPanel::Create() { return new CZVDDrawPanel; }

BOOL CZVDDrawPanel::GetActionTable(ZVDActionRow** rows, int* count) { return CopyTableRows(kActions, rows, count); }

const ZVDActionRow* CZVDDrawPanel::GetFixedActionTable(int* count) { return FixedTableRows(kActions, count); }

BOOL CZVDDrawPanel::GetPropertyTable(ZVDPropertyRow** rows, int* count)
{
    return CopyTableRows(kProperties, rows, count);
}

CZVDPlayMObject* CZVDDrawPanel::CreatePlayModel()
{
    // A failed allocation gives null rather than an exception, so callers get null as the result.
    CZVDPlayMDrawPanel* model = new (std::nothrow) CZVDPlayMDrawPanel;
    if (model) model->m_pData = this;
    return model;
}

BOOL CZVDDrawPanel::LoadXML(IXMLDOMElement* node)
{
    if (!node) node = XmlNode;
    // When the base fails, the three own fields keep the values they had.
    if (!CZVDObjData::LoadXML(node)) return FALSE;
    CXMLArchive ar;
    ar.SetLoadingNode(node);
    ar.ReadInt("MouseDraw", MouseDraw);
    ar.ReadInt("Transparent", Transparent);
    // The same call serves loading and saving; the node set on the archive before it decides the
    // direction.
    ar.SerializeElement("BkColor", &BkColor, SerializeColor);
    return TRUE;
}

BOOL CZVDDrawPanel::SaveXML(IXMLDOMElement* node)
{
    if (!node) node = XmlNode;
    if (!CZVDObjData::SaveXML(node)) return FALSE;
    CXMLArchive ar;
    ar.SetStoringNode(node);
    // The stamp carries the same type name under which ZVDRegisterDrawBoardTypes registers Create.
    WriteTypeStamp(ar, kTypeName, CLSID_ZVDDrawPanel);
    ar.WriteInt("MouseDraw", MouseDraw);
    ar.WriteInt("Transparent", Transparent);
    ar.SerializeElement("BkColor", &BkColor, SerializeColor);
    return TRUE;
}

int ZVDRegisterDrawBoardTypes() { return ZVDRegisterCreateFunction(kTypeName, &CZVDDrawPanel::Create); }
