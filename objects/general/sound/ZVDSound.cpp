/*
 * Holds the stored side of a sound object: its action and property tables, its XML form and the
 * play model built from it. Either registered type name leads to Create; LoadXML then fills the
 * object, and CreatePlayModel returns a model that points back at it. The base class reads and
 * writes the shared part first, and Loop is the one value added here.
 */
#include "objects/general/sound/ZVDSound.h"

#include <new>

#include "docmodel/ObjTypeRegistry.h"
#include "objects/general/sound/ZVDPlayMSound.h"
#include "platform/media/dmusic.h"

const CLSID CLSID_ZVDSound = ZVDClassId(0xD6270214);

namespace {

const char kTypeName[] = "Zaventa.Sound";
const char kMp3TypeName[] = "Zaventa.Mp3";
const char kDefaultName[] = "声音";

// Object enter, object exit and any key.
constexpr DWORD kSupportedEvents = 0x830;

// The third column counts the arguments and the braces give their types, so the two must agree in
// each row.
const ZVDActionRow kActions[] = {
    {"ObjEnter", "对象进入", 0, {}},
    {"ObjExit", "对象退出", 0, {}},
    {"ReverseEnter", "进入/退出反转", 0, {}},
    {"Stop", "停止播放", 0, {}},
    {"Play", "开始播放", 0, {}},
    {"Pause", "暂停播放", 0, {}},
    {"PlayAt", "播放指定曲目", 1, {ZVD_ARG_NUMBER}},
    {"SetAbsVolume", "绝对音量设置,参数为[0,10]", 1, {ZVD_ARG_NUMBER}},
    {"SetRelVolume", "相对音量设置,参数为[-10,10]", 1, {ZVD_ARG_NUMBER}},
    ZVD_DUMMY_ACTION_ROW,
};

const ZVDPropertyRow kProperties[] = {
    ZVD_DUMMY_PROPERTY_ROW,
};

}  // namespace

CZVDSound::CZVDSound() : Loop(1)
{
    name = kDefaultName;
    SimpleEventEnableMask = 0;
    SimpleEventDefinedMask = 0;
}

CZVDSound::~CZVDSound() = default;

CZVDObjData* CZVDSound::Create() { return new (std::nothrow) CZVDSound; }

DWORD CZVDSound::GetSupportedEvents() { return kSupportedEvents; }

BOOL CZVDSound::GetActionTable(ZVDActionRow** rows, int* count) { return CopyTableRows(kActions, rows, count); }

const ZVDActionRow* CZVDSound::GetFixedActionTable(int* count) { return FixedTableRows(kActions, count); }

BOOL CZVDSound::GetPropertyTable(ZVDPropertyRow** rows, int* count) { return CopyTableRows(kProperties, rows, count); }

CZVDPlayMObject* CZVDSound::CreatePlayModel()
{
    CZVDPlayMSound* model = new (std::nothrow) CZVDPlayMSound;
    // Without memory the null model is returned as it is, so the caller has to test for it.
    if (model) model->m_pData = this;
    return model;
}

BOOL CZVDSound::LoadXML(IXMLDOMElement* node)
{
    // The fallback comes before the base call, so that the base class and the archive work on the
    // same element.
    if (!node) node = XmlNode;
    if (!CZVDObjData::LoadXML(node)) return FALSE;
    CXMLArchive ar;
    ar.SetLoadingNode(node);
    ar.ReadUInt("Loop", Loop);
    return TRUE;
}

BOOL CZVDSound::SaveXML(IXMLDOMElement* node)
{
    if (!node) node = XmlNode;
    if (!CZVDObjData::SaveXML(node)) return FALSE;
    CXMLArchive ar;
    ar.SetStoringNode(node);
    // An object created as Zaventa.Mp3 is also stamped Zaventa.Sound, as both names share one
    // class and the object does not keep which was used.
    WriteTypeStamp(ar, kTypeName, CLSID_ZVDSound);
    ar.WriteUInt("Loop", Loop);
    return TRUE;
}

int ZVDRegisterSoundTypes()
{
    zvmedia::RegisterMediaClasses();
    return ZVDRegisterCreateFunction(kTypeName, &CZVDSound::Create) +
           ZVDRegisterCreateFunction(kMp3TypeName, &CZVDSound::Create);
}
