#include "objects/general/edit/ZVDEdit.h"

#include <cstring>

#include "docmodel/ObjTypeRegistry.h"
#include "objects/general/edit/ZVDPlayMEdit.h"

const CLSID CLSID_ZVDEdit = ZVDClassId(0xD6270219);

namespace {

const char kTypeName[] = "Zaventa.Edit";
const char kDefaultText[] = "编辑框";

const ZVDActionRow kActions[] = {
    ZVD_COMMON_ACTION_ROWS,
    {"SetText", "设置编辑框内容", 1, {ZVD_ARG_STRING}},
    {"SetColor", "设置文字颜色", 1, {ZVD_ARG_COLOR}},
    ZVD_DUMMY_ACTION_ROW,
};

const ZVDPropertyRow kProperties[] = {
    ZVD_COMMON_PROPERTY_ROWS,
    {"GetIntValue", "取整数值", ZVD_PROP_NUMBER},
    {"GetRealValue", "取浮点数值", ZVD_PROP_NUMBER},
    {"GetStringValue", "取字符串值", ZVD_PROP_STRING},
    ZVD_DUMMY_PROPERTY_ROW,
};

// Reads or writes one number key, as the archive's direction says.
template <typename T, typename Reader, typename Writer>
void ExchangeNumber(CXMLArchive& ar, const char* key, T& value, Reader read, Writer write)
{
    if (ar.IsLoading())
        (ar.*read)(key, value, FALSE);
    else
        (ar.*write)(key, value, FALSE);
}

}  // namespace

CHARFORMAT2 CZVDEdit::DefaultCharFormat()
{
    CHARFORMAT2 cf;
    std::memset(&cf, 0, sizeof cf);
    cf.cbSize = sizeof(CHARFORMAT2);
    cf.dwMask = 0xFC00003Fu;
    cf.dwEffects = 0x04000000u;  // automatic back colour
    cf.yHeight = 240;
    cf.crTextColor = 0x000000;
    cf.bCharSet = 134;
    std::strcpy(cf.szFaceName, "宋体");
    cf.crBackColor = 0xFFFFFF;
    return cf;
}

CZVDEdit::CZVDEdit()
    : CharFormat(DefaultCharFormat()), Style(0), Transparent(1), RuntimeEditable(0), IsSingleLine(0)
{
    name = kDefaultText;
    Text = kDefaultText;
}

CZVDEdit::~CZVDEdit() = default;

CZVDObjData* CZVDEdit::Create() { return new CZVDEdit; }

BOOL CZVDEdit::GetActionTable(ZVDActionRow** rows, int* count) { return CopyTableRows(kActions, rows, count); }

const ZVDActionRow* CZVDEdit::GetFixedActionTable(int* count) { return FixedTableRows(kActions, count); }

BOOL CZVDEdit::GetPropertyTable(ZVDPropertyRow** rows, int* count) { return CopyTableRows(kProperties, rows, count); }

CZVDPlayMObject* CZVDEdit::CreatePlayModel()
{
    CZVDPlayMEdit* model = new CZVDPlayMEdit;
    model->m_pData = this;
    return model;
}

void CZVDEdit::ExchangeOwnKeys(CXMLArchive& ar)
{
    ar.SerializeElement("CharFormat", &CharFormat, SerializeCharFormat);
    if (ar.IsLoading())
        ar.ReadString("Text", Text);
    else
        ar.WriteString("Text", Text);
    ExchangeNumber(ar, "RuntimeEditable", RuntimeEditable, &CXMLArchive::ReadInt, &CXMLArchive::WriteInt);
    ExchangeNumber(ar, "Transparent", Transparent, &CXMLArchive::ReadInt, &CXMLArchive::WriteInt);
    ExchangeNumber(ar, "Style", Style, &CXMLArchive::ReadUInt, &CXMLArchive::WriteUInt);
    ExchangeNumber(ar, "IsSingleLine", IsSingleLine, &CXMLArchive::ReadInt, &CXMLArchive::WriteInt);
}

BOOL CZVDEdit::LoadXML(IXMLDOMElement* node)
{
    if (!node) node = XmlNode;
    if (!CZVDObjData::LoadXML(node)) return FALSE;
    CXMLArchive ar;
    ar.SetLoadingNode(node);
    ExchangeOwnKeys(ar);
    return TRUE;
}

BOOL CZVDEdit::SaveXML(IXMLDOMElement* node)
{
    if (!node) node = XmlNode;
    if (!CZVDObjData::SaveXML(node)) return FALSE;
    CXMLArchive ar;
    ar.SetStoringNode(node);
    WriteTypeStamp(ar, kTypeName, CLSID_ZVDEdit);
    ExchangeOwnKeys(ar);
    return TRUE;
}

int ZVDRegisterEditTypes() { return ZVDRegisterCreateFunction(kTypeName, &CZVDEdit::Create); }
