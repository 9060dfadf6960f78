/*
 * Describes a frame animation to the rest of the program: its script actions and properties, its
 * defaults, its XML form and its play model. The registered Create makes the data object, LoadXML
 * fills it after the base class has read the common part, and CreatePlayModel attaches a model
 * that plays from it.
 */
#include "objects/general/frameanim/ZVDCarton.h"

#include <new>

#include "docmodel/ObjTypeRegistry.h"
#include "objects/general/frameanim/ZVDPlayMCarton.h"

const CLSID CLSID_ZVDCarton = ZVDClassId(0xD6270205);

namespace {

const char kTypeName[] = "Zaventa.Carton";
const char kObjectName[] = "帧动画";

// PlayOn and ShowAt count frames from 1; the model subtracts one, so 3 selects index 2.
const ZVDActionRow kActions[] = {
    ZVD_COMMON_ACTION_ROWS,
    {"Stop", "停止播放", 0, {}},
    {"Pause", "暂停播放", 0, {}},
    {"Play", "从当前帧开始播放", 0, {}},
    {"PlayOn", "从指定帧开始播放", 1, {ZVD_ARG_NUMBER}},
    {"ShowAt", "显示指定帧", 1, {ZVD_ARG_NUMBER}},
    {"Reverse", "播放反向", 0, {}},
    ZVD_DUMMY_ACTION_ROW,
};

// The model answers Loop with the passes finished so far, not with LoopCount, and FrameDelay with
// Speed.
const ZVDPropertyRow kProperties[] = {
    ZVD_COMMON_PROPERTY_ROWS,
    {"TotalFrame", "总帧数", ZVD_PROP_NUMBER},
    {"FrameDelay", "每帧停留时间", ZVD_PROP_NUMBER},
    {"Loop", "循环次数", ZVD_PROP_NUMBER},
    ZVD_DUMMY_PROPERTY_ROW,
};

}  // namespace

CZVDCarton::CZVDCarton() : Speed(100), LoopCount(0), SizeType(1), Transparent(0), AutoRun(1), Clipped(0)
{
    name = kObjectName;
}

CZVDCarton::~CZVDCarton() = default;

CZVDObjData* CZVDCarton::Create() { return new CZVDCarton; }

BOOL CZVDCarton::GetActionTable(ZVDActionRow** rows, int* count) { return CopyTableRows(kActions, rows, count); }

const ZVDActionRow* CZVDCarton::GetFixedActionTable(int* count) { return FixedTableRows(kActions, count); }

BOOL CZVDCarton::GetPropertyTable(ZVDPropertyRow** rows, int* count)
{
    return CopyTableRows(kProperties, rows, count);
}

CZVDPlayMObject* CZVDCarton::CreatePlayModel()
{
    CZVDPlayMCarton* model = new (std::nothrow) CZVDPlayMCarton;
    // The model works on this object, not on a copy: its Init turns a LoopCount of 0 into
    // 2147483647 and an out-of-range DefaultMtNum into 0, so these fields can change once playing
    // begins.
    if (model) model->m_pData = this;
    return model;
}

BOOL CZVDCarton::LoadXML(IXMLDOMElement* node)
{
    if (!node) node = XmlNode;
    if (!CZVDObjData::LoadXML(node)) return FALSE;
    CXMLArchive ar;
    ar.SetLoadingNode(node);
    ar.ReadInt("AutoRun", AutoRun);
    ar.ReadInt("Transparent", Transparent);
    ar.ReadInt("Clipped", Clipped);
    ar.ReadUInt("Speed", Speed);
    ar.ReadUInt("LoopCount", LoopCount);
    ar.ReadUInt("SizeType", SizeType);
    return TRUE;
}

BOOL CZVDCarton::SaveXML(IXMLDOMElement* node)
{
    if (!node) node = XmlNode;
    if (!CZVDObjData::SaveXML(node)) return FALSE;
    CXMLArchive ar;
    ar.SetStoringNode(node);
    WriteTypeStamp(ar, kTypeName, CLSID_ZVDCarton);
    ar.WriteInt("AutoRun", AutoRun);
    ar.WriteInt("Transparent", Transparent);
    ar.WriteInt("Clipped", Clipped);
    ar.WriteUInt("Speed", Speed);
    ar.WriteUInt("LoopCount", LoopCount);
    ar.WriteUInt("SizeType", SizeType);
    return TRUE;
}

// SaveXML stamps the same name on the element, so both must keep using the one constant.
int ZVDRegisterFrameAnimTypes() { return ZVDRegisterCreateFunction(kTypeName, &CZVDCarton::Create); }
