/*
 * Supplies the stored side of a function graph: default settings, the table of script actions and
 * the XML form. SaveStamp writes the type name and class id, while LoadKeys and SaveKeys move the
 * same settings and then the function list. Both hand the list's items to SerializeFunOption,
 * which reads or writes according to the archive's state, so a new stored field needs a change on
 * both of its branches.
 */
#include "objects/math/funcgraph/ZVDFuncGraphic.h"

#include "docmodel/XMLSerializers.h"
#include "objects/math/funcgraph/ZVDPlayMFuncGraphic.h"

const CLSID CLSID_ZVDFuncGraphic = {0xD627021E, 0xA8C7, 0x11D6, {0x85, 0xD4, 0x00, 0xAA, 0x00, 0x6C, 0xBF, 0xCC}};
const char g_szZVDFuncGraphicType[] = "Zaventa.FuncGraphic";

namespace {

// The names of this type's own rows must match those ExecuteOwnMethod compares in the play model,
// and the argument order must match the indexes its handlers read.
const ZVDActionRow kActions[] = {
    ZVD_COMMON_ACTION_ROWS,
    {"SetExpStr", "设置函数表达式", 3, {ZVD_ARG_NUMBER, ZVD_ARG_STRING, ZVD_ARG_NUMBER}},
    {"ShowOrHide", "显示或隐藏函数", 1, {ZVD_ARG_NUMBER}},
    {"StartProgressAnimate", "开始过程动画", 3,
     {ZVD_ARG_NUMBER, ZVD_ARG_OPTIONAL | ZVD_ARG_NUMBER, ZVD_ARG_OPTIONAL | ZVD_ARG_NUMBER}},
    {"StartXYAnimate", "开始位移动画", 4,
     {ZVD_ARG_NUMBER, ZVD_ARG_OPTIONAL | ZVD_ARG_NUMBER, ZVD_ARG_OPTIONAL | ZVD_ARG_NUMBER,
      ZVD_ARG_OPTIONAL | ZVD_ARG_NUMBER}},
    ZVD_DUMMY_ACTION_ROW,
};

// The spelling is part of the stored format: a changed key would no longer find the list in
// documents already saved.
const char kListKey[] = "FuctionList";
const char kItemKey[] = "Function";

}  // namespace

CZVDFuncGraphic::CZVDFuncGraphic()
    : BackGroundColor(0xFFFFFF),
      Coordinate(1),
      ShowUnit(1),
      CoordinateColor(0xFF0000),
      Origin{0, 0},
      XUint("1"),
      YUint("1"),
      XMin(-5.0),
      XMax(5.0),
      Transparent(0),
      HaveNote(1),
      DrawTime(1000),
      YMin(-5.0),
      YMax(5.0),
      LogicalOrigin{0, 0}
{
    name = "函数图";
}

CZVDFuncGraphic::~CZVDFuncGraphic() { FuctionList.RemoveAll(); }

CZVDObjData* CZVDFuncGraphic::Create() { return new CZVDFuncGraphic; }

BOOL CZVDFuncGraphic::GetActionTable(ZVDActionRow** rows, int* count) { return CopyTableRows(kActions, rows, count); }

const ZVDActionRow* CZVDFuncGraphic::GetFixedActionTable(int* count) { return FixedTableRows(kActions, count); }

BOOL CZVDFuncGraphic::GetPropertyTable(ZVDPropertyRow** rows, int* count)
{
    return CopyTableRows(g_ZVDCommonProperties, rows, count);
}

CZVDPlayMObject* CZVDFuncGraphic::CreatePlayModel() { return NewPlayModel<CZVDPlayMFuncGraphic>(); }

void CZVDFuncGraphic::SaveStamp(CXMLArchive& ar)
{
    WriteTypeStamp(ar, g_szZVDFuncGraphicType, CLSID_ZVDFuncGraphic);
}

// The pointer is cast without a check, so data must point to a tagFunOption.
void CZVDFuncGraphic::SerializeFunOption(CXMLArchive& ar, IXMLDOMElement* /*element*/, void* data)
{
    tagFunOption& f = *static_cast<tagFunOption*>(data);
    ExchangeColor(ar, "Color", f.Color);
    if (ar.IsStoring()) {
        ar.WriteInt("Style", f.Style);
        ar.WriteDouble("varMax", f.varMax);
        ar.WriteDouble("varMin", f.varMin);
        ar.WriteString("funExpress", f.funExpress);
        return;
    }
    // Style and text are reset first, so an item filled earlier cannot keep old values when a read
    // leaves them alone.
    f.Style = 0;
    ar.ReadInt("Style", f.Style);
    ar.ReadDouble("varMax", f.varMax);
    ar.ReadDouble("varMin", f.varMin);
    f.funExpress.Empty();
    ar.ReadString("funExpress", f.funExpress);
}

void CZVDFuncGraphic::LoadKeys(CXMLArchive& ar)
{
    ExchangeColor(ar, "BackGroundColor", BackGroundColor);
    ar.ReadInt("Coordinate", Coordinate);
    ar.ReadInt("ShowUnit", ShowUnit);
    ExchangeColor(ar, "CoordinateColor", CoordinateColor);
    ar.ReadPoint("Origin", Origin);
    ar.ReadString("XUint", XUint);
    ar.ReadString("YUint", YUint);
    ar.ReadDouble("XMin", XMin);
    ar.ReadDouble("XMax", XMax);
    ar.ReadInt("Transparent", Transparent);
    ar.ReadInt("HaveNote", HaveNote);
    ar.ReadInt("DrawTime", DrawTime);
    ar.ReadDouble("YMin", YMin);
    ar.ReadDouble("YMax", YMax);
    ar.ReadPoint("LogicalOrigin", LogicalOrigin);

    // Without the list element the selection raises a COM error, and the page leaves
    // the object out.
    IXMLDOMElementPtr list = ar.GetNode() ? FindChildElement(ar.GetNode(), kListKey) : nullptr;
    ar.SetLoadingNode(list);
    // Emptied before reading, so loading into a used object replaces its functions instead of
    // adding to them.
    FuctionList.RemoveAll();
    const int count = ar.SelectElements(kItemKey);
    for (int i = 0; i < count; ++i) {
        tagFunOption item;  // a "Function" without "Color" is black
        // A failed read ends the loop and keeps the functions read so far.
        if (!ar.ReadNextElement(&item, SerializeFunOption)) break;
        // The flag is not stored and defaults to 0, so it has to be set again for each loaded
        // function.
        item.bLegend = 1;
        FuctionList.Add(item);
    }
}

void CZVDFuncGraphic::SaveKeys(CXMLArchive& ar)
{
    ExchangeColor(ar, "BackGroundColor", BackGroundColor);
    ar.WriteInt("Coordinate", Coordinate);
    ar.WriteInt("ShowUnit", ShowUnit);
    ExchangeColor(ar, "CoordinateColor", CoordinateColor);
    ar.WritePoint("Origin", Origin);
    ar.WriteString("XUint", XUint);
    ar.WriteString("YUint", YUint);
    ar.WriteDouble("XMin", XMin);
    ar.WriteDouble("XMax", XMax);
    ar.WriteInt("Transparent", Transparent);
    ar.WriteInt("HaveNote", HaveNote);
    ar.WriteInt("DrawTime", DrawTime);
    ar.WriteDouble("YMin", YMin);
    ar.WriteDouble("YMax", YMax);
    ar.WritePoint("LogicalOrigin", LogicalOrigin);

    IXMLDOMElementPtr list = ar.WriteString(kListKey, CString());
    // Without a list element the settings above are already written, but no function is.
    if (!list) return;
    ar.SetStoringNode(list);
    ar.SetAppendMode(TRUE);
    // Old items go before the loop adds the current ones, so saving twice into one element does
    // not leave both sets.
    ar.RemoveElements(kItemKey);
    for (INT_PTR i = 0; i < FuctionList.GetSize(); ++i)
        ar.SerializeElement(kItemKey, &FuctionList[i], SerializeFunOption);
}
