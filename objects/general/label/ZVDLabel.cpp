/*
 * Holds a label's settings and moves them to and from its XML element. The registered create
 * function makes labels with default settings; loading and saving let the common base part go
 * first and then run one shared key exchange, whose direction the archive decides. The action and
 * property tables name what scripts may use, while the work itself is done by the play object,
 * which reads and changes this data through a plain pointer.
 */
#include "objects/general/label/ZVDLabel.h"

#include <new>

#include "docmodel/ObjTypeRegistry.h"
#include "objects/general/label/ZVDPlayMLabel.h"
#include "platform/gdi/text.h"

const CLSID CLSID_ZVDLabel = ZVDClassId(0xD627020B);

namespace {

const char kTypeName[] = "Zaventa.Label";
const char kDefaultText[] = "标签";
// Negative, so GDI takes it as the character height; a positive value would be the height of the
// whole cell, internal leading included.
constexpr LONG kDefaultFontHeight = -29;

// The names must match those CZVDPlayMLabel::ExecuteMethod compares, since the play object carries
// the actions out.
const ZVDActionRow kActions[] = {
    ZVD_COMMON_ACTION_ROWS,
    {"SetText", "改变标签内容", 1, {ZVD_ARG_STRING}},
    {"SetTextColor", "改变标签文字颜色", 1, {ZVD_ARG_COLOR}},
    ZVD_DUMMY_ACTION_ROW,
};

const ZVDPropertyRow kProperties[] = {
    ZVD_COMMON_PROPERTY_ROWS,
    {"Text", "标签内容", ZVD_PROP_STRING},
    ZVD_DUMMY_PROPERTY_ROW,
};

}  // namespace

CZVDLabel::CZVDLabel()
    : TextBkColor(0xFFFFFF),
      DrawMode(ZVD_LABEL_TEXT),
      BackMode(ZVD_LABEL_BACK_TRANSPARENT),
      Align(0),
      Format(DT_SINGLELINE),
      HighLightColor(0xFFFFFF),
      EnterEffect(0),
      ExitEffect(0)
{
    name = kDefaultText;
    Text = kDefaultText;
    TextColor = 0;
    LogFont.lfHeight = kDefaultFontHeight;
    // A zero speed would give a zero duration, which ends an effect at its first step.
    EnterEffectParam.Speed = 1;
    ExitEffectParam.Speed = 1;
}

CZVDLabel::~CZVDLabel() = default;

CZVDObjData* CZVDLabel::Create() { return new CZVDLabel; }

BOOL CZVDLabel::GetActionTable(ZVDActionRow** rows, int* count) { return CopyTableRows(kActions, rows, count); }

const ZVDActionRow* CZVDLabel::GetFixedActionTable(int* count) { return FixedTableRows(kActions, count); }

BOOL CZVDLabel::GetPropertyTable(ZVDPropertyRow** rows, int* count) { return CopyTableRows(kProperties, rows, count); }

CZVDPlayMObject* CZVDLabel::CreatePlayModel()
{
    CZVDPlayMLabel* model = new (std::nothrow) CZVDPlayMLabel;
    // A failed allocation is handed on as null.
    if (model) model->m_pData = this;
    return model;
}

// The label's own keys, in file order, in the archive's direction.
void CZVDLabel::ExchangeOwnKeys(CXMLArchive& ar)
{
    // One list of keys serves both directions, so a key added here is both read and written.
    const bool loading = ar.IsLoading() != FALSE;
    auto unsignedKey = [&](const char* key, UINT& value) {
        if (loading)
            ar.ReadUInt(key, value);
        else
            ar.WriteUInt(key, value);
    };
    auto signedKey = [&](const char* key, int& value) {
        if (loading)
            ar.ReadInt(key, value);
        else
            ar.WriteInt(key, value);
    };
    ar.SerializeElement("LogFont", &LogFont, SerializeLogFont);
    if (loading)
        ar.ReadString("Text", Text);
    else
        ar.WriteString("Text", Text);
    ar.SerializeElement("TextColor", &TextColor, SerializeColor);
    ar.SerializeElement("TextBkColor", &TextBkColor, SerializeColor);
    unsignedKey("Align", Align);
    signedKey("BackMode", BackMode);
    unsignedKey("Format", Format);
    unsignedKey("DrawMode", DrawMode);
    ar.SerializeElement("HighLightColor", &HighLightColor, SerializeColor);
    signedKey("EnterEffect", EnterEffect);
    ar.SerializeElement("EnterEffectParam", &EnterEffectParam, SerializeTransition);
    signedKey("ExitEffect", ExitEffect);
    ar.SerializeElement("ExitEffectParam", &ExitEffectParam, SerializeTransition);
}

BOOL CZVDLabel::LoadXML(IXMLDOMElement* node)
{
    if (!node) node = XmlNode;
    // The base reads the common header first; when it fails, the label's own keys stay untouched.
    if (!CZVDObjData::LoadXML(node)) return FALSE;
    CXMLArchive ar;
    ar.SetLoadingNode(node);
    ExchangeOwnKeys(ar);
    return TRUE;
}

BOOL CZVDLabel::SaveXML(IXMLDOMElement* node)
{
    if (!node) node = XmlNode;
    if (!CZVDObjData::SaveXML(node)) return FALSE;
    CXMLArchive ar;
    ar.SetStoringNode(node);
    // Written when storing only, ahead of the own keys.
    WriteTypeStamp(ar, kTypeName, CLSID_ZVDLabel);
    ExchangeOwnKeys(ar);
    return TRUE;
}

int ZVDRegisterLabelTypes() { return ZVDRegisterCreateFunction(kTypeName, &CZVDLabel::Create); }
