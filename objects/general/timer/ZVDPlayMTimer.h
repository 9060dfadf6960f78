// CZVDPlayMTimer: the play model of a timer. It draws nothing and is never hit; each
// frame it counts on the page time and raises the timer event when its delay is over.
#pragma once

#include <cstdint>

#include "player/ZVDPlayMObject.h"

class CZVDTimer;

class CZVDPlayMTimer : public CZVDPlayMObject {
public:
    CZVDPlayMTimer();
    ~CZVDPlayMTimer() override;

    int UpdateFrame(DWORD pageTime, DWORD frame, tagFrameRegions* regions) override;
    BOOL Init(CZVOCXPlayerCtrl* control) override;
    BOOL ExecuteMethod(CString name, void** args) override;
    BOOL GetProperty(CString name, double** out) override;
    BOOL HitTest(int x, int y) override;
    DWORD Tick(DWORD objectTime) override;
    void ObjEnter() override;
    void ObjExit() override;
    int Draw(DWORD objectTime, DWORD frameFlags) override;

    CZVDTimer* GetTimerData() const;

    // Page time after which the periodic timer fires next. Held in 64 bits: a delay from
    // the file near the top of the 32-bit range must not wrap round to "at once".
    uint64_t m_qwNextFire;
    DWORD m_dwInterval;  // ms; TriggerTime at Init, then "SetInterval"
};
