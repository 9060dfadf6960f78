/*
 * Describes a timer to the document model and keeps its two settings, a delay and a one-shot or
 * periodic type. ZVDRegisterTimerTypes enters Create under the type name; the object it makes
 * takes its settings from LoadXML and passes itself to the play model it creates. The timing
 * itself runs in that model, which reads the settings back through m_pData.
 */
#include "objects/general/timer/ZVDTimer.h"

#include <new>

#include "docmodel/ObjTypeRegistry.h"
#include "objects/general/timer/ZVDPlayMTimer.h"

const CLSID CLSID_ZVDTimer = ZVDClassId(0xD6270215);

namespace {

const char kTypeName[] = "Zaventa.Timer";
const char kDefaultName[] = "时钟";

// The timer event and the any-key event.
constexpr DWORD kSupportedEvents = 0xA00;

const ZVDActionRow kActions[] = {
    {"SetInterval", "设置时钟间隔", 1, {ZVD_ARG_NUMBER}},
    {"ObjEnter", "时钟使用激活", 0, {}},
    {"ObjExit", "时钟停止使用", 0, {}},
    {"ReverseEnter", "时钟使用状态反转", 0, {}},
    ZVD_DUMMY_ACTION_ROW,
};

const ZVDPropertyRow kProperties[] = {
    {"Interval", "间隔时间", ZVD_PROP_NUMBER},
    ZVD_DUMMY_PROPERTY_ROW,
};

}  // namespace

// With these defaults the play model's period is 0, so its next firing time does not move on and
// it tries to fire on every frame past the entry time until SetInterval gives a period.
CZVDTimer::CZVDTimer() : TriggerTime(0), Type(ZVD_TIMER_PERIODIC) { name = kDefaultName; }

CZVDTimer::~CZVDTimer() = default;

CZVDObjData* CZVDTimer::Create() { return new CZVDTimer; }

DWORD CZVDTimer::GetSupportedEvents() { return kSupportedEvents; }

BOOL CZVDTimer::GetActionTable(ZVDActionRow** rows, int* count) { return CopyTableRows(kActions, rows, count); }

const ZVDActionRow* CZVDTimer::GetFixedActionTable(int* count) { return FixedTableRows(kActions, count); }

BOOL CZVDTimer::GetPropertyTable(ZVDPropertyRow** rows, int* count)
{
    return CopyTableRows(kProperties, rows, count);
}

CZVDPlayMObject* CZVDTimer::CreatePlayModel()
{
    CZVDPlayMTimer* model = new (std::nothrow) CZVDPlayMTimer;
    // The model reads Type through this pointer as it ticks, so the timer data has to outlive it.
    if (model) model->m_pData = this;
    return model;
}

BOOL CZVDTimer::LoadXML(IXMLDOMElement* node)
{
    if (!node) node = XmlNode;
    if (!CZVDObjData::LoadXML(node)) return FALSE;
    CXMLArchive ar;
    ar.SetLoadingNode(node);
    ar.ReadUInt("TriggerTime", TriggerTime);
    ar.ReadUInt("Type", Type);
    return TRUE;
}

BOOL CZVDTimer::SaveXML(IXMLDOMElement* node)
{
    if (!node) node = XmlNode;
    if (!CZVDObjData::SaveXML(node)) return FALSE;
    CXMLArchive ar;
    ar.SetStoringNode(node);
    WriteTypeStamp(ar, kTypeName, CLSID_ZVDTimer);
    ar.WriteUInt("TriggerTime", TriggerTime);
    ar.WriteUInt("Type", Type);
    return TRUE;
}

int ZVDRegisterTimerTypes() { return ZVDRegisterCreateFunction(kTypeName, &CZVDTimer::Create); }
