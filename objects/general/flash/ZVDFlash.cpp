/*
 * Describes a Flash object to the rest of the program: its script actions and properties, its
 * default values, its XML form and the play model that runs it. Registration enters Create under
 * the type name and installs the function through which mouse messages reach the model. Loading
 * and saving let the base class treat the common part first and give up if it fails.
 */
#include "objects/general/flash/ZVDFlash.h"

#include <new>

#include "docmodel/ObjTypeRegistry.h"
#include "objects/general/flash/ZVDPlayMFlash.h"
#include "player/ZVDPlayMCtrlLink.h"

const CLSID CLSID_ZVDFlash = ZVDClassId(0xD6270207);

namespace {

const char kTypeName[] = "Zaventa.Flash";
const char kDefaultName[] = "Flash动画";

// The model's ExecuteMethod compares these same three names, so a row added here does nothing
// until that method has a branch for it.
const ZVDActionRow kActions[] = {
    ZVD_COMMON_ACTION_ROWS,
    {"Pause", "暂停播放", 0, {}},
    {"Stop", "停止播放", 0, {}},
    {"Play", "开始播放", 0, {}},
    ZVD_DUMMY_ACTION_ROW,
};

}  // namespace

CZVDFlash::CZVDFlash() : Loop(0), SizeStyle(0), Transparent(0)
{
    name = kDefaultName;
    SimpleEventEnableMask = 0;
    SimpleEventDefinedMask = 0;
}

CZVDFlash::~CZVDFlash() = default;

CZVDObjData* CZVDFlash::Create() { return new (std::nothrow) CZVDFlash; }

BOOL CZVDFlash::GetActionTable(ZVDActionRow** rows, int* count) { return CopyTableRows(kActions, rows, count); }

const ZVDActionRow* CZVDFlash::GetFixedActionTable(int* count) { return FixedTableRows(kActions, count); }

BOOL CZVDFlash::GetPropertyTable(ZVDPropertyRow** rows, int* count)
{
    return CopyTableRows(g_ZVDCommonProperties, rows, count);
}

CZVDPlayMObject* CZVDFlash::CreatePlayModel()
{
    CZVDPlayMFlash* model = new (std::nothrow) CZVDPlayMFlash;
    // The model reads Loop, Transparent and Location through this pointer later on, so this object
    // must live as long as the model uses it.
    if (model) model->m_pData = this;
    return model;
}

BOOL CZVDFlash::LoadXML(IXMLDOMElement* node)
{
    if (!node) node = XmlNode;
    if (!CZVDObjData::LoadXML(node)) return FALSE;
    CXMLArchive ar;
    ar.SetLoadingNode(node);
    ar.ReadUInt("SizeStyle", SizeStyle);
    ar.ReadUInt("Loop", Loop);
    ar.ReadInt("Transparent", Transparent);
    return TRUE;
}

BOOL CZVDFlash::SaveXML(IXMLDOMElement* node)
{
    if (!node) node = XmlNode;
    if (!CZVDObjData::SaveXML(node)) return FALSE;
    CXMLArchive ar;
    ar.SetStoringNode(node);
    WriteTypeStamp(ar, kTypeName, CLSID_ZVDFlash);
    ar.WriteUInt("Loop", Loop);
    ar.WriteUInt("SizeStyle", SizeStyle);
    ar.WriteInt("Transparent", Transparent);
    return TRUE;
}

namespace {

BOOL ForwardToFlash(CZVDPlayMObject* model, UINT message, WPARAM wParam, int x, int y, LRESULT* result)
{
    // Both the data and the model must be of the Flash kind. Otherwise the answer is FALSE and
    // *result keeps the caller's value.
    if (!model || !dynamic_cast<CZVDFlash*>(model->m_pData)) return FALSE;
    CZVDPlayMFlash* flash = AsFlashModel(model);
    if (!flash) return FALSE;
    *result = flash->OnWindowMessage(message, wParam, MAKELPARAM(x, y));
    return TRUE;
}

}  // namespace

int ZVDRegisterFlashTypes()
{
    PlayMFlashMessage() = &ForwardToFlash;
    return ZVDRegisterCreateFunction(kTypeName, &CZVDFlash::Create);
}
