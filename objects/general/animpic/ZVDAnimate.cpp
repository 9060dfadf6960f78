#include "objects/general/animpic/ZVDAnimate.h"

#include <new>

#include "docmodel/ObjTypeRegistry.h"
#include "objects/general/animpic/ZVDPlayMAnimate.h"

const CLSID CLSID_ZVDAnimate = ZVDClassId(0xD6270221);

namespace {

// Objects made under any of the names are saved under the first.
const char* const kTypeNames[] = {"Zaventa.Animate", "Zaventa.Flic", "Zaventa.Gif"};
const char kObjectName[] = "动画";
const char kLoop[] = "Loop";
const char kSizeStyle[] = "SizeStyle";
const char kTransparent[] = "Transparent";

const ZVDActionRow kActions[] = {
    ZVD_COMMON_ACTION_ROWS,      {"Pause", "暂停播放", 0, {}}, {"Stop", "停止播放", 0, {}},
    {"Play", "开始播放", 0, {}}, ZVD_DUMMY_ACTION_ROW,
};

const ZVDPropertyRow kProperties[] = {
    ZVD_COMMON_PROPERTY_ROWS,
    ZVD_DUMMY_PROPERTY_ROW,
};

}  // namespace

CZVDAnimate::CZVDAnimate() : Loop(0), SizeStyle(0), Transparent(1)
{
    name = kObjectName;
}

CZVDAnimate::~CZVDAnimate() = default;

CZVDObjData* CZVDAnimate::Create()
{
    return new CZVDAnimate;
}

BOOL CZVDAnimate::GetActionTable(ZVDActionRow** rows, int* count)
{
    return CopyTableRows(kActions, rows, count);
}

const ZVDActionRow* CZVDAnimate::GetFixedActionTable(int* count) { return FixedTableRows(kActions, count); }

BOOL CZVDAnimate::GetPropertyTable(ZVDPropertyRow** rows, int* count)
{
    return CopyTableRows(kProperties, rows, count);
}

CZVDPlayMObject* CZVDAnimate::CreatePlayModel()
{
    CZVDPlayMAnimate* model = new (std::nothrow) CZVDPlayMAnimate;
    if (model) model->m_pData = this;
    return model;
}

BOOL CZVDAnimate::LoadXML(IXMLDOMElement* node)
{
    if (!node) node = XmlNode;
    if (!CZVDObjData::LoadXML(node)) return FALSE;
    CXMLArchive ar;
    ar.SetLoadingNode(node);
    ar.ReadUInt(kLoop, Loop);
    ar.ReadUInt(kSizeStyle, SizeStyle);
    ar.ReadInt(kTransparent, Transparent);
    return TRUE;
}

BOOL CZVDAnimate::SaveXML(IXMLDOMElement* node)
{
    if (!node) node = XmlNode;
    if (!CZVDObjData::SaveXML(node)) return FALSE;
    CXMLArchive ar;
    ar.SetStoringNode(node);
    WriteTypeStamp(ar, kTypeNames[0], CLSID_ZVDAnimate);
    if (Loop != 0)
        ar.WriteUInt(kLoop, Loop);
    else
        ar.RemoveElements(kLoop);
    if (SizeStyle != 0)
        ar.WriteUInt(kSizeStyle, SizeStyle);
    else
        ar.RemoveElements(kSizeStyle);
    if (Transparent == 0)
        ar.WriteInt(kTransparent, Transparent);
    else
        ar.RemoveElements(kTransparent);
    return TRUE;
}

int ZVDRegisterAnimPicTypes()
{
    int entered = 1;
    for (const char* typeName : kTypeNames)
        if (!ZVDRegisterCreateFunction(typeName, &CZVDAnimate::Create)) entered = 0;
    return entered;
}
