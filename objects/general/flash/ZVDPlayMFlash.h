// CZVDPlayMFlash: the play model of a Flash object. Its movie runs in the Flash control
// hosted windowless by CFlashPlayer: the control draws into the back buffer at the
// object's rectangle, is clocked by the page's frame loop and takes the mouse messages
// that fall on the object. Scripts pause, stop and play it, one frame later.
#pragma once

#include "player/ZVDPlayMObject.h"

class CFlashPlayer;

class CZVDPlayMFlash : public CZVDPlayMObject {
public:
    CZVDPlayMFlash();
    ~CZVDPlayMFlash() override;

    HRGN GetExcludeRegion() override;
    BOOL Init(CZVOCXPlayerCtrl* control) override;
    int Stop() override;
    int Resume() override;
    int TogglePause() override;
    int Halt() override;
    BOOL ExecuteMethod(CString name, void** args) override;
    DWORD GetDrawFlags() override;
    DWORD Tick(DWORD objectTime) override;
    void ReleaseMedia() override;
    void ObjEnter() override;
    void ObjExit() override;
    int Draw(DWORD objectTime, DWORD frameFlags) override;

    // Mouse messages from the control, lParam relative to the object; 0 without a host.
    LRESULT OnWindowMessage(UINT message, WPARAM wParam, LPARAM lParam);

    CFlashPlayer* m_pHost;
    RECT m_rcInvalid;        // relative to the object
    UINT m_nLoopsLeft;
    int m_nPendingCommand;   // 0 none, 1 play, 2 pause, 3 stop
    int m_nTimerCountdown;   // milliseconds until the control's timer sink is called
    // What the movie may reach, from the address it is fetched from (the control's
    // GetContentReach when its host was made): its loads and their redirects keep to it.
    std::string m_strContentReach;

private:
    // Steps 2 to 5 of Init: the host with its movie, or none.
    BOOL CreateHost(const CString& path, DWORD timerTime);
    void CloseHost();
    CString MoviePath();
};

// The Flash play model under the pointer, when the model is one; the player control
// forwards mouse messages to it.
CZVDPlayMFlash* AsFlashModel(CZVDPlayMObject* model);
