// CZVDTimer: the data of a timer, an invisible object that raises the timer event of its
// own scripts once after a delay or periodically while it is active on the page.
#pragma once

#include "docmodel/ZVDObjData.h"

// {D6270215-A8C7-11D6-85D4-00AA006CBFCC}
extern const CLSID CLSID_ZVDTimer;

// Type values; anything but one shot counts as periodic.
enum : UINT {
    ZVD_TIMER_PERIODIC = 0,
    ZVD_TIMER_ONE_SHOT = 1,
};

class CZVDTimer : public CZVDObjData {
public:
    CZVDTimer();
    ~CZVDTimer() override;

    DWORD GetSupportedEvents() override;
    // Only the timer's own rows: no common actions or properties.
    BOOL GetActionTable(ZVDActionRow** rows, int* count) override;
    const ZVDActionRow* GetFixedActionTable(int* count) override;
    BOOL GetPropertyTable(ZVDPropertyRow** rows, int* count) override;
    // The kept element is used when none is given; FALSE with neither.
    BOOL SaveXML(IXMLDOMElement* node) override;
    BOOL LoadXML(IXMLDOMElement* node) override;
    CZVDPlayMObject* CreatePlayModel() override;

    static CZVDObjData* Create();

    UINT TriggerTime;  // ms: the first firing after entering, and the initial period
    UINT Type;
};

// Enters the timer's create function into the type registry; the entries filled.
int ZVDRegisterTimerTypes();
