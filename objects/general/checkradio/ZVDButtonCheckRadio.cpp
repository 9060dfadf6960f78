/*
 * Holds, loads and saves the data of check and radio buttons, with nearly all the work in their
 * shared base. LoadXML and SaveXML let the common header handle its keys first, then run the same
 * SerializeKeys for either direction, which ends in the virtual SerializeOwnKeys for the keys of
 * the kind. The type names that SaveXML stamps into the element are the ones under which
 * ZVDRegisterCheckRadioTypes enters the create functions. CreatePlayModel connects a new play
 * model to the data object, and the two then share the caption and the checked state.
 */
#include "objects/general/checkradio/ZVDButtonCheckRadio.h"

#include <cstring>

#include "docmodel/ObjTypeRegistry.h"
#include "objects/general/checkradio/ZVDPlayMButtonCheckRadio.h"

const CLSID CLSID_ZVDButtonCheck = ZVDClassId(0xD6270203);
const CLSID CLSID_ZVDButtonRadio = ZVDClassId(0xD6270204);

namespace {

const char kCheckTypeName[] = "Zaventa.CheckButton";
const char kRadioTypeName[] = "Zaventa.RadioButton";

// The common rows come first and the dummy row closes the table; new actions belong between them
// and also need a branch in the play model's ExecuteMethod.
const ZVDActionRow kCheckActions[] = {
    ZVD_COMMON_ACTION_ROWS,
    {"SetText", "更改标题", 1, {ZVD_ARG_STRING}},
    {"SetChecked", "设复选按钮状态", 1, {ZVD_ARG_NUMBER}},
    ZVD_DUMMY_ACTION_ROW,
};

const ZVDActionRow kRadioActions[] = {
    ZVD_COMMON_ACTION_ROWS,
    {"SetText", "更改标题", 1, {ZVD_ARG_STRING}},
    {"SetChecked", "设单选按钮状态", 1, {ZVD_ARG_NUMBER}},
    ZVD_DUMMY_ACTION_ROW,
};

const ZVDPropertyRow kCheckProperties[] = {
    ZVD_COMMON_PROPERTY_ROWS,
    {"Text", "按钮标题", ZVD_PROP_STRING},
    {"IsChecked", "复选按钮状态", ZVD_PROP_NUMBER},
    ZVD_DUMMY_PROPERTY_ROW,
};

const ZVDPropertyRow kRadioProperties[] = {
    ZVD_COMMON_PROPERTY_ROWS,
    {"Text", "按钮标题", ZVD_PROP_STRING},
    {"Value", "取单选组当前值", ZVD_PROP_NUMBER},
    {"IsChecked", "单选按钮状态", ZVD_PROP_NUMBER},
    ZVD_DUMMY_PROPERTY_ROW,
};

// One call serves both directions, so a key's name cannot differ between loading and saving. The
// flag must agree with the mode the archive was set to.
void Key(CXMLArchive& ar, bool loading, const char* name, int& value)
{
    if (loading) ar.ReadInt(name, value);
    else ar.WriteInt(name, value);
}

void Key(CXMLArchive& ar, bool loading, const char* name, UINT& value)
{
    if (loading) ar.ReadUInt(name, value);
    else ar.WriteUInt(name, value);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Both kinds.

CHARFORMAT2 CZVDChoiceButton::DefaultCharFormat()
{
    CHARFORMAT2 cf;
    std::memset(&cf, 0, sizeof cf);
    cf.cbSize = sizeof cf;
    cf.dwMask = 0xF800003Fu;
    cf.dwEffects = 0x04000000u;
    // In twentieths of a point: 240 / 20 = 12 points.
    cf.yHeight = 240;
    cf.bCharSet = 134;
    std::strcpy(cf.szFaceName, "宋体");
    return cf;
}

// typeName is kept as a pointer, not copied, so it must outlive the object; both kinds pass a
// static array. Group 0 is the start value, so new radios on one page form a single set until they
// get other numbers.
CZVDChoiceButton::CZVDChoiceButton(const char* caption, const char* typeName, REFCLSID clsid)
    : CharFormat(DefaultCharFormat()), Style(0), Checked(0), m_pszTypeName(typeName), m_clsid(clsid)
{
    name = caption;
    Text = caption;
    TextColor = 0;
    ObjectGroup = 0;
}

CZVDChoiceButton::~CZVDChoiceButton() = default;

BOOL CZVDChoiceButton::LoadXML(IXMLDOMElement* node)
{
    if (!node) node = XmlNode;
    if (!node) return FALSE;
    CZVDObjData::LoadXML(node);
    CXMLArchive ar;
    ar.SetLoadingNode(node);
    SerializeKeys(ar, true);
    return TRUE;
}

// Falls back to the kept element like LoadXML, but also writes the type stamp, ahead of the
// button's keys.
BOOL CZVDChoiceButton::SaveXML(IXMLDOMElement* node)
{
    if (!node) node = XmlNode;
    if (!node) return FALSE;
    CZVDObjData::SaveXML(node);
    CXMLArchive ar;
    ar.SetStoringNode(node);
    WriteTypeStamp(ar, m_pszTypeName, m_clsid);
    SerializeKeys(ar, false);
    return TRUE;
}

void CZVDChoiceButton::SerializeKeys(CXMLArchive& ar, bool loading)
{
    // SerializeElement gets no direction flag: it depends on the node set in the archive, while
    // the branches below depend on loading.
    ar.SerializeElement("CharFormat", &CharFormat, SerializeCharFormat);
    if (loading) ar.ReadString("Text", Text);
    else ar.WriteString("Text", Text);
    ar.SerializeElement("TextColor", &TextColor, SerializeColor);
    // Read after the common header's own group number, so it wins over it.
    Key(ar, loading, "Group", ObjectGroup);
    SerializeOwnKeys(ar, loading);
}

void CZVDChoiceButton::SerializeOwnKeys(CXMLArchive& ar, bool loading)
{
    Key(ar, loading, "Checked", Checked);
    Key(ar, loading, "Style", Style);
}

// ---------------------------------------------------------------------------------------
// Check button.

CZVDButtonCheck::CZVDButtonCheck() : CZVDChoiceButton("复选按钮", kCheckTypeName, CLSID_ZVDButtonCheck) {}

CZVDObjData* CZVDButtonCheck::Create() { return new CZVDButtonCheck; }

BOOL CZVDButtonCheck::GetActionTable(ZVDActionRow** rows, int* count)
{
    return CopyTableRows(kCheckActions, rows, count);
}

const ZVDActionRow* CZVDButtonCheck::GetFixedActionTable(int* count) { return FixedTableRows(kCheckActions, count); }

BOOL CZVDButtonCheck::GetPropertyTable(ZVDPropertyRow** rows, int* count)
{
    return CopyTableRows(kCheckProperties, rows, count);
}

CZVDPlayMObject* CZVDButtonCheck::CreatePlayModel()
{
    CZVDPlayMButtonCheck* model = new CZVDPlayMButtonCheck;
    // The model gets the object itself, not a copy: a click or a script changes Checked and Text
    // right here. The data must therefore live as long as the model.
    model->m_pData = this;
    return model;
}

// ---------------------------------------------------------------------------------------
// Radio button.

CZVDButtonRadio::CZVDButtonRadio()
    : CZVDChoiceButton("单选按钮", kRadioTypeName, CLSID_ZVDButtonRadio), Value(0), ShowGroupValue(1)
{
}

CZVDObjData* CZVDButtonRadio::Create() { return new CZVDButtonRadio; }

BOOL CZVDButtonRadio::GetActionTable(ZVDActionRow** rows, int* count)
{
    return CopyTableRows(kRadioActions, rows, count);
}

const ZVDActionRow* CZVDButtonRadio::GetFixedActionTable(int* count) { return FixedTableRows(kRadioActions, count); }

BOOL CZVDButtonRadio::GetPropertyTable(ZVDPropertyRow** rows, int* count)
{
    return CopyTableRows(kRadioProperties, rows, count);
}

CZVDPlayMObject* CZVDButtonRadio::CreatePlayModel()
{
    CZVDPlayMButtonRadio* model = new CZVDPlayMButtonRadio;
    // Shared with the model as for the check button; other radios of the set also read Value and
    // ObjectGroup through it.
    model->m_pData = this;
    return model;
}

// Does not call the base version, because Value has to come before Checked. A key added to the
// base version must therefore be added here as well.
void CZVDButtonRadio::SerializeOwnKeys(CXMLArchive& ar, bool loading)
{
    Key(ar, loading, "Value", Value);
    Key(ar, loading, "Checked", Checked);
    Key(ar, loading, "Style", Style);
    Key(ar, loading, "ShowGroupValue", ShowGroupValue);
}

int ZVDRegisterCheckRadioTypes()
{
    // LoadModuleIcon registers the icons too; the call that comes second finds them done.
    ZVDRegisterCheckRadioIcons();
    return ZVDRegisterCreateFunction(kCheckTypeName, &CZVDButtonCheck::Create) +
           ZVDRegisterCreateFunction(kRadioTypeName, &CZVDButtonRadio::Create);
}
