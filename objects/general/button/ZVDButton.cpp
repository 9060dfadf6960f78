#include "objects/general/button/ZVDButton.h"

#include <cstring>

#include "docmodel/ObjTypeRegistry.h"
#include "objects/general/button/ZVDPlayMButton.h"

const CLSID CLSID_ZVDButton = ZVDClassId(0xD6270202);

namespace {

const char kTypeName[] = "Zaventa.Button";
const char kDefaultCaption[] = "按钮";

const ZVDActionRow kActions[] = {
    ZVD_COMMON_ACTION_ROWS,
    {"SetText", "更改文字", 1, {ZVD_ARG_STRING}},
    {"SetTextColor", "更改文字颜色", 1, {ZVD_ARG_COLOR}},
    ZVD_DUMMY_ACTION_ROW,
};

const ZVDPropertyRow kProperties[] = {
    ZVD_COMMON_PROPERTY_ROWS,
    {"Text", "按钮标题", ZVD_PROP_STRING},
    ZVD_DUMMY_PROPERTY_ROW,
};

}  // namespace

LOGFONT CZVDButton::DefaultButtonFont()
{
    LOGFONT f;
    std::memset(&f, 0, sizeof f);
    f.lfHeight = -11;
    f.lfPitchAndFamily = 1;
    std::strcpy(f.lfFaceName, "Courier New");
    return f;
}

CZVDButton::CZVDButton()
{
    name = kDefaultCaption;
    Text = kDefaultCaption;
    TextColor = 0x000000;
    LogFont = DefaultButtonFont();
}

CZVDButton::~CZVDButton() = default;

CZVDObjData* CZVDButton::Create() { return new CZVDButton; }

BOOL CZVDButton::GetActionTable(ZVDActionRow** rows, int* count) { return CopyTableRows(kActions, rows, count); }

const ZVDActionRow* CZVDButton::GetFixedActionTable(int* count) { return FixedTableRows(kActions, count); }

BOOL CZVDButton::GetPropertyTable(ZVDPropertyRow** rows, int* count)
{
    return CopyTableRows(kProperties, rows, count);
}

CZVDPlayMObject* CZVDButton::CreatePlayModel()
{
    CZVDPlayMButton* model = new CZVDPlayMButton;
    model->m_pData = this;
    return model;
}

BOOL CZVDButton::LoadXML(IXMLDOMElement* node)
{
    if (!node) node = XmlNode;
    if (!node) return FALSE;
    CZVDObjData::LoadXML(node);
    CXMLArchive ar;
    ar.SetLoadingNode(node);
    ar.SerializeElement("LogFont", &LogFont, SerializeLogFont);
    ar.ReadString("Text", Text);
    ar.SerializeElement("TextColor", &TextColor, SerializeColor);
    return TRUE;
}

BOOL CZVDButton::SaveXML(IXMLDOMElement* node)
{
    if (!node) node = XmlNode;
    if (!node) return FALSE;
    CZVDObjData::SaveXML(node);
    CXMLArchive ar;
    ar.SetStoringNode(node);
    WriteTypeStamp(ar, kTypeName, CLSID_ZVDButton);
    ar.SerializeElement("LogFont", &LogFont, SerializeLogFont);
    ar.WriteString("Text", Text);
    ar.SerializeElement("TextColor", &TextColor, SerializeColor);
    return TRUE;
}

int ZVDRegisterButtonTypes() { return ZVDRegisterCreateFunction(kTypeName, &CZVDButton::Create); }
