// The player control server's module: its start and end, the script states of its
// controls, the CD-ROM drive letters, its registration, and the four exports.
#pragma once

#include "platform/mfc/CList.h"
#include "platform/registry/registry.h"
#include "player/OleControl.h"
#include "player/ZVOCXPlayerScript.h"

class CZVOCXPlayerApp : public COleControlModule {
public:
    CZVOCXPlayerApp();
    ~CZVOCXPlayerApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;

    void AddScriptState(lua_State* state, CZVOCXPlayerCtrl* control);
    void RemoveScriptState(lua_State* state);
    // The control of a script state (the first entry from the head), or null.
    CZVOCXPlayerCtrl* FindScriptControl(lua_State* state) const;

    CList<tag_Script_Ctrl> m_ScriptList{10};
};

extern CZVOCXPlayerApp theApp;

// Letters of the CD-ROM drives, in the order the system lists its drives, zero-terminated.
// The buffer holds ten characters, so at most nine letters are kept.
extern char g_szCDROMDrives[10];
// Reads the letters again; the number kept.
int GetCDROMDrives();

// A text of the module's string table ("" for an unknown id).
CString AfxLoadModuleString(UINT nID);

// The key the MIME types are registered under: HKEY_CLASSES_ROOT. A test can name a key
// that refuses every change to see how a failing MIME registration is reported.
void SetMimeRegistrationRoot(HKEY root);

extern "C" {
HRESULT DllRegisterServer();
HRESULT DllUnregisterServer();
HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv);
HRESULT DllCanUnloadNow();
}
