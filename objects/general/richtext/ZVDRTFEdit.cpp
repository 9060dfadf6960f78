/*
 * Holds a rich-text box's settings and carries them between XML and the play model. A box starts
 * from the constructor's defaults, LoadXML overwrites those its element gives, and CreatePlayModel
 * then makes a player object that points back to this data. Loading and saving share one key list,
 * so the two directions stay in step. The running model also writes ScrollTime here, so the data
 * is not constant during play.
 */
#include "objects/general/richtext/ZVDRTFEdit.h"

#include <new>

#include "docmodel/ObjTypeRegistry.h"
#include "docmodel/ZVDTables.h"
#include "objects/general/richtext/ZVDPlayMRTFEdit.h"

const CLSID CLSID_ZVDRTFEdit = ZVDClassId(0xD6270211);

namespace {

// Serves as both registry name and saved stamp. The read-ahead in the play model searches page
// text for the same spelling, case included, so the two must change together.
const char kTypeName[] = "Zaventa.RTFEdit";
const char kDefaultName[] = "文本";

// A row only lists an action; CZVDPlayMRTFEdit::ExecuteMethod carries it out by comparing names,
// so a new row needs a branch there.
const ZVDActionRow kActions[] = {
    ZVD_COMMON_ACTION_ROWS,
    {"ShowAt", "显示指定文本", 1, {ZVD_ARG_NUMBER}},
    {"LoadText", "从文件读文本", 1, {ZVD_ARG_STRING}},
    {"SaveText", "保存文本", 1, {ZVD_ARG_STRING}},
    {"TextScrollStart", "开始文本卷滚", 0, {}},
    {"TextScrollStop", "停止文本卷滚", 0, {}},
    {"TextScrollReset", "复位文本卷滚", 0, {}},
    {"TextScrollTime", "设置文本卷滚总时间", 1, {ZVD_ARG_NUMBER}},
    ZVD_DUMMY_ACTION_ROW,
};

template <typename T, typename Reader, typename Writer>
void ExchangeNumber(CXMLArchive& ar, const char* key, T& value, Reader read, Writer write)
{
    if (ar.IsLoading())
        (ar.*read)(key, value, FALSE);
    else
        (ar.*write)(key, value, FALSE);
}

}  // namespace

// ScrollTime 0 keeps a box from scrolling on entry even with Scroll set, because ObjEnter wants
// more than 30 ms; "TextScrollStart" turns such a value into 10000. BackColor is painted only once
// Transparent is 0.
CZVDRTFEdit::CZVDRTFEdit()
    : BackColor(0xFFFFFF),
      Style(0),
      Transparent(1),
      RuntimeEditable(0),
      AutoHeight(0),
      WordWrap(1),
      Scroll(0),
      ScrollAtEnter(1),
      LoopScroll(0),
      ScrollTime(0)
{
    name = kDefaultName;
}

CZVDRTFEdit::~CZVDRTFEdit() = default;

CZVDObjData* CZVDRTFEdit::Create() { return new CZVDRTFEdit; }

BOOL CZVDRTFEdit::GetActionTable(ZVDActionRow** rows, int* count) { return CopyTableRows(kActions, rows, count); }

const ZVDActionRow* CZVDRTFEdit::GetFixedActionTable(int* count) { return FixedTableRows(kActions, count); }

BOOL CZVDRTFEdit::GetPropertyTable(ZVDPropertyRow** rows, int* count)
{
    return CopyTableRows(g_ZVDCommonProperties, rows, count);
}

CZVDPlayMObject* CZVDRTFEdit::CreatePlayModel()
{
    CZVDPlayMRTFEdit* model = new (std::nothrow) CZVDPlayMRTFEdit;
    // The model reads its settings through this pointer, so the data must outlive it. Null is
    // returned when memory runs out.
    if (model) model->m_pData = this;
    return model;
}

void CZVDRTFEdit::ExchangeOwnKeys(CXMLArchive& ar)
{
    ExchangeNumber(ar, "BackColor", BackColor, &CXMLArchive::ReadULong, &CXMLArchive::WriteULong);
    ExchangeNumber(ar, "Style", Style, &CXMLArchive::ReadUInt, &CXMLArchive::WriteUInt);
    ExchangeNumber(ar, "Transparent", Transparent, &CXMLArchive::ReadInt, &CXMLArchive::WriteInt);
    ExchangeNumber(ar, "RuntimeEditable", RuntimeEditable, &CXMLArchive::ReadInt, &CXMLArchive::WriteInt);
    ExchangeNumber(ar, "AutoHeight", AutoHeight, &CXMLArchive::ReadInt, &CXMLArchive::WriteInt);
    ExchangeNumber(ar, "Scroll", Scroll, &CXMLArchive::ReadInt, &CXMLArchive::WriteInt);
    ExchangeNumber(ar, "ScrollAtEnter", ScrollAtEnter, &CXMLArchive::ReadInt, &CXMLArchive::WriteInt);
    ExchangeNumber(ar, "LoopScroll", LoopScroll, &CXMLArchive::ReadInt, &CXMLArchive::WriteInt);
    ExchangeNumber(ar, "ScrollTime", ScrollTime, &CXMLArchive::ReadULong, &CXMLArchive::WriteULong);
}

BOOL CZVDRTFEdit::LoadXML(IXMLDOMElement* node)
{
    if (!node) node = XmlNode;
    // The base part comes first; if it fails, no own key is read.
    if (!CZVDObjData::LoadXML(node)) return FALSE;
    CXMLArchive ar;
    ar.SetLoadingNode(node);
    ExchangeOwnKeys(ar);
    return TRUE;
}

// Writing the header alone would lose the type and every own key: the box could not be
// read back.
BOOL CZVDRTFEdit::SaveXML(IXMLDOMElement* node)
{
    if (!node) node = XmlNode;
    if (!CZVDObjData::SaveXML(node)) return FALSE;
    CXMLArchive ar;
    ar.SetStoringNode(node);
    WriteTypeStamp(ar, kTypeName, CLSID_ZVDRTFEdit);
    ExchangeOwnKeys(ar);
    return TRUE;
}

int ZVDRegisterRichTextTypes() { return ZVDRegisterCreateFunction(kTypeName, &CZVDRTFEdit::Create); }
