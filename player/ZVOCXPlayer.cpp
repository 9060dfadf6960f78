/*
 * Registers the player control with the system and sets up its module when it is loaded.
 * DllRegisterServer writes the type library, the control's class, its component categories and its
 * MIME types in that order, because the MIME step opens the class key that the class step writes;
 * DllUnregisterServer takes the type library, the class and the MIME entries out again.
 * InitInstance makes the object families known, then reads the CD-ROM letters and the memory
 * ceiling. theApp also keeps the list that leads from a Lua state back to its control, which
 * controls join on creation and leave on destruction.
 */
#include "player/ZVOCXPlayer.h"

#include <cstring>

#include "objects/chemistry/ChemTypes.h"
#include "objects/general/GeneralTypes.h"
#include "objects/math/funcgraph/FuncGraphType.h"
#include "objects/math/shapes/MathShapeTypes.h"
#include "objects/physics/electric/PhyElectricTypes.h"
#include "objects/physics/mechanics/PhyMechanicsTypes.h"
#include "objects/physics/older/PhyOlderTypes.h"
#include "platform/com/comcat.h"
#include "platform/com/objbase.h"
#include "platform/picture/plbudget.h"
#include "platform/ui/messagebox.h"
#include "platform/win/path.h"
#include "player/ComCategories.h"
#include "player/OleFactory.h"
#include "player/ZVDAniPath.h"
#include "player/ZVOCXPlayerIdl.h"
#include "player/resource.h"

// Makes the four entry points visible symbols, so that a loader finds them by name even in a
// module built with hidden visibility.
#define ZV_EXPORT __attribute__((visibility("default")))

CZVOCXPlayerApp theApp;
// Stands after theApp on purpose: objects of one source file are constructed in order and
// destroyed in reverse, so theApp exists for the whole life of this object.
static AfxModuleLifetime s_moduleLifetime(theApp);

char g_szCDROMDrives[10];

namespace {

constexpr LONG kPlayerRegOk = ERROR_SUCCESS;

const AFX_TYPELIB_INTERFACE kInterfaces[] = {
    {&DIID__DZVOCXPlayer, "_DZVOCXPlayer"},
    {&DIID__DZVOCXPlayerEvents, "_DZVOCXPlayerEvents"},
};

// The number after kInterfaces is that array's length and has to change with it.
const AFX_TYPELIB_INFO kTypeLib = {
    &LIBID_ZVOCXPLAYERLib, ZVOCXPLAYER_LIB_MAJOR, ZVOCXPLAYER_LIB_MINOR, "ZvxOCXPlayer ActiveX Control module",
    "ZvxOCXPlayer.hlp",    kInterfaces,           2,
};

// The MIME types a browser hands to the control, with their file extensions.
const struct {
    // Keeps its leading dot, because the extension itself is used as a key name.
    const char* extension;
    const char* contentType;
} kMimeTypes[] = {
    {".XZV", "application/x-zaventa"},
    {".VZV", "application/x-zaventa_video"},
};

// Ends with a backslash, so a content type is appended directly to give its key.
const char kMimeDatabase[] = "MIME\\DataBase\\Content Type\\";
const char kMimeFailed[] = "Cannot register player for mime type";
const char kMimeFailedCaption[] = "Registration Error";

// Null stands for HKEY_CLASSES_ROOT; MimeRoot makes the choice at each call.
HKEY g_hMimeRoot = nullptr;

HKEY MimeRoot() { return g_hMimeRoot ? g_hMimeRoot : HKEY_CLASSES_ROOT; }

LONG SetString(HKEY key, LPCSTR name, const CString& value)
{
    // REG_SZ data counts its terminating zero: ".XZV" has four characters and is written as five
    // bytes.
    return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.GetString()),
                         static_cast<DWORD>(value.GetLength() + 1));
}

// Gives "" for a missing key or value, for a value that is not REG_SZ and for one that does not
// fit 256 bytes. The callers compare the result with text that is not empty, so each of these
// cases reads as "not ours".
CString QueryString(HKEY root, const CString& key, LPCSTR name)
{
    HKEY h = nullptr;
    if (RegOpenKeyEx(root, key, 0, KEY_READ, &h) != kPlayerRegOk) return CString();
    char buffer[256];
    DWORD size = sizeof(buffer);
    DWORD type = 0;
    CString value;
    if (RegQueryValueEx(h, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) == kPlayerRegOk &&
        type == REG_SZ && size > 0 && size <= sizeof(buffer)) {
        // A stored string need not end in zero, so the last byte read is made the terminator. For
        // what SetString wrote, that byte is zero already.
        buffer[size - 1] = '\0';
        value = buffer;
    }
    RegCloseKey(h);
    return value;
}

// The player's settings, under the user's key; what is not set keeps its default.
const char kPlayerSettingsKey[] = "Software\\Quenlu软件\\Zaventa\\Player";
const char kMemoryCeilingValue[] = "MemoryCeilingMB";

// The process's memory ceiling, in megabytes, when the settings give one.
void ReadMemoryCeiling()
{
    HKEY h = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, kPlayerSettingsKey, 0, KEY_READ, &h) != kPlayerRegOk) return;
    DWORD megabytes = 0;
    DWORD size = sizeof(megabytes);
    DWORD type = 0;
    // Zero, another type or another size leaves the default ceiling alone. The value is widened
    // before the shift: 4096 MB becomes 4294967296 bytes, which 32 bits cannot hold.
    if (RegQueryValueEx(h, kMemoryCeilingValue, nullptr, &type, reinterpret_cast<BYTE*>(&megabytes), &size) ==
            kPlayerRegOk &&
        type == REG_DWORD && size == sizeof(megabytes) && megabytes > 0)
        PLPictureBudget::SetProcessCeiling(static_cast<long long>(megabytes) << 20);
    RegCloseKey(h);
}

BOOL KeyIsEmpty(HKEY root, const CString& key)
{
    HKEY h = nullptr;
    // A key that cannot be opened counts as not empty, so the caller does not try to delete it.
    if (RegOpenKeyEx(root, key, 0, KEY_READ, &h) != kPlayerRegOk) return FALSE;
    char name[256];
    DWORD size = sizeof(name);
    BOOL empty = RegEnumKeyEx(h, 0, name, &size, nullptr, nullptr, nullptr, nullptr) != kPlayerRegOk;
    // RegEnumKeyEx also writes to size, so the buffer's full length is set again for the second
    // call.
    size = sizeof(name);
    empty = empty && RegEnumValue(h, 0, name, &size, nullptr, nullptr, nullptr, nullptr) != kPlayerRegOk;
    RegCloseKey(h);
    return empty;
}

// Stores only the category's description for one locale. Putting the class into the category is
// the separate step of RegisterCLSIDInCategory. Both go through COM, so the thread must have COM
// started.
HRESULT CreateComponentCategory(REFGUID catid, const OLECHAR* description)
{
    ICatRegister* pcr = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_INPROC_SERVER, IID_ICatRegister,
                                  reinterpret_cast<void**>(&pcr));
    if (FAILED(hr)) return hr;
    CATEGORYINFO info{};
    info.catid = catid;
    info.lcid = 0x0409;
    // The description holds at most 127 characters.
    size_t len = 0;
    while (description[len] && len < 127) {
        info.szDescription[len] = description[len];
        ++len;
    }
    info.szDescription[len] = 0;
    hr = pcr->RegisterCategories(1, &info);
    pcr->Release();
    return hr;
}

HRESULT RegisterCLSIDInCategory(REFCLSID clsid, CATID catid)
{
    ICatRegister* pcr = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_INPROC_SERVER, IID_ICatRegister,
                                  reinterpret_cast<void**>(&pcr));
    if (FAILED(hr)) return hr;
    hr = pcr->RegisterClassImplCategories(clsid, 1, &catid);
    pcr->Release();
    return hr;
}

// The two MIME types with full-page activation under the control's class key. Stops at
// the first registry call that fails; a failure is shown and reported.
BOOL RegisterMimeTypes()
{
    const HKEY root = MimeRoot();
    const CString clsid = AfxStringFromGUID(CLSID_ZVOCXPlayer);
    // Both handles are set back to null as soon as they are closed. A break can therefore leave
    // from any step, and the code after the loop closes just what is still open.
    HKEY hKey = nullptr;
    HKEY hSubKey = nullptr;
    LONG rc = kPlayerRegOk;
    for (const auto& mime : kMimeTypes) {
        rc = RegCreateKeyEx(root, CString(kMimeDatabase) + mime.contentType, 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_WRITE, nullptr, &hKey, nullptr);
        if (rc != kPlayerRegOk) break;
        rc = SetString(hKey, "Extension", mime.extension);
        if (rc != kPlayerRegOk) break;
        rc = SetString(hKey, "CLSID", clsid);
        if (rc != kPlayerRegOk) break;
        RegCloseKey(hKey);
        hKey = nullptr;

        rc = RegCreateKeyEx(root, mime.extension, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &hKey,
                            nullptr);
        if (rc != kPlayerRegOk) break;
        rc = SetString(hKey, "Content Type", mime.contentType);
        if (rc != kPlayerRegOk) break;
        RegCloseKey(hKey);
        hKey = nullptr;

        // Opened, not created: the class key must already be there from UpdateRegistryAll, and
        // without it the registration fails here.
        rc = RegOpenKeyEx(root, "CLSID\\" + clsid, 0, KEY_WRITE, &hKey);
        if (rc != kPlayerRegOk) break;
        // For the first type this makes EnableFullPage\.XZV under the class key; the key's
        // presence is the entry, so no value is written.
        rc = RegCreateKeyEx(hKey, CString("EnableFullPage\\") + mime.extension, 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_WRITE, nullptr, &hSubKey, nullptr);
        if (rc != kPlayerRegOk) break;
        RegCloseKey(hSubKey);
        hSubKey = nullptr;
        RegCloseKey(hKey);
        hKey = nullptr;
    }
    if (hSubKey) RegCloseKey(hSubKey);
    if (hKey) RegCloseKey(hKey);
    if (rc == kPlayerRegOk) return TRUE;
    ::MessageBox(nullptr, kMimeFailed, kMimeFailedCaption, MB_OK);
    return FALSE;
}

// Removes the MIME entries that still name this control; what another program put
// there for the same type or extension stays.
BOOL UnregisterMimeTypes()
{
    const HKEY root = MimeRoot();
    const CString clsid = AfxStringFromGUID(CLSID_ZVOCXPlayer);
    BOOL ok = TRUE;
    for (const auto& mime : kMimeTypes) {
        const CString typeKey = CString(kMimeDatabase) + mime.contentType;
        // The CLSID tells whose entry it is. The comparison ignores case because the hexadecimal
        // digits of a GUID may be written either way.
        if (QueryString(root, typeKey, "CLSID").CompareNoCase(clsid) == 0) {
            LONG rc = RegDeleteTree(root, typeKey);
            // A key that is already gone is as good as one deleted, so it does not make the
            // removal fail.
            ok = ok && (rc == kPlayerRegOk || rc == static_cast<LONG>(ERROR_FILE_NOT_FOUND));
        }
        // The extension's key holds no CLSID, so here the content type tells whether the entry is
        // this control's.
        if (QueryString(root, mime.extension, "Content Type") == mime.contentType) {
            HKEY h = nullptr;
            if (RegOpenKeyEx(root, mime.extension, 0, KEY_WRITE, &h) == kPlayerRegOk) {
                // The deletion stands left of ok so that it runs even after an earlier step
                // failed.
                ok = RegDeleteValue(h, "Content Type") == kPlayerRegOk && ok;
                RegCloseKey(h);
            }
            // Other programs may keep values or subkeys under the same extension; the key goes
            // only when none are left.
            if (KeyIsEmpty(root, mime.extension)) RegDeleteKey(root, mime.extension);
        }
    }
    return ok;
}

}  // namespace

CZVOCXPlayerApp::CZVOCXPlayerApp() { std::memset(g_szCDROMDrives, 0, sizeof(g_szCDROMDrives)); }

CZVOCXPlayerApp::~CZVOCXPlayerApp() { m_ScriptList.RemoveAll(); }

BOOL CZVOCXPlayerApp::InitInstance()
{
    BOOL bInit = COleControlModule::InitInstance();
    // The hosting of other ActiveX controls (the replay and capture panes) and control
    // containment need no start-up here.
    RegisterStdComponentCategoriesMgr();
    // The object families of the module: pages create their objects through these.
    ZVDRegisterPathTypes();
    ZVDRegisterGeneralTypes();
    ZVDRegisterMathShapeTypes();
    ZVDRegisterChemTypes();
    ZVDRegisterFuncGraphType();
    ZVDRegisterPhyOlderTypes();
    ZVDRegisterPhyMechanicsTypes();
    ZVDRegisterPhyElectricTypes();
    // Only the drive scan depends on the base class's result. The object families and the memory
    // ceiling are set up either way.
    if (bInit) GetCDROMDrives();
    ReadMemoryCeiling();
    return bInit;
}

int CZVOCXPlayerApp::ExitInstance() { return COleControlModule::ExitInstance(); }

// Does not look for duplicates. New entries go to the tail and FindScriptControl searches from the
// head, so the oldest entry of a state wins. The list owns neither pointer: the control must take
// its state out before closing it.
void CZVOCXPlayerApp::AddScriptState(lua_State* state, CZVOCXPlayerCtrl* control)
{
    m_ScriptList.AddTail(tag_Script_Ctrl{state, control});
}

void CZVOCXPlayerApp::RemoveScriptState(lua_State* state)
{
    for (POSITION pos = m_ScriptList.GetHeadPosition(); pos;) {
        // GetNext moves pos on, so the entry's own position is kept for RemoveAt.
        POSITION at = pos;
        if (m_ScriptList.GetNext(pos).state == state) {
            m_ScriptList.RemoveAt(at);
            return;
        }
    }
}

CZVOCXPlayerCtrl* CZVOCXPlayerApp::FindScriptControl(lua_State* state) const
{
    for (POSITION pos = m_ScriptList.GetHeadPosition(); pos;) {
        const tag_Script_Ctrl& entry = m_ScriptList.GetNext(pos);
        if (entry.state == state) return entry.control;
    }
    return nullptr;
}

int GetCDROMDrives()
{
    // Cleared first, so that a failed query leaves an empty string and not the letters of an
    // earlier call.
    std::memset(g_szCDROMDrives, 0, sizeof(g_szCDROMDrives));
    char drives[512];
    DWORD length = GetLogicalDriveStrings(sizeof(drives), drives);
    // Zero is a failure; a length that reaches the buffer's size means that the list did not fit.
    if (length == 0 || length >= sizeof(drives)) return 0;
    int count = 0;
    // The list is a run of zero-terminated names closed by an empty one. "C:\" takes three
    // characters and its zero, so the next name starts four further on.
    for (const char* drive = drives; *drive; drive += std::strlen(drive) + 1) {
        // The last character of the buffer stays the terminating zero.
        if (GetDriveType(drive) == DRIVE_CDROM && count < static_cast<int>(sizeof(g_szCDROMDrives)) - 1)
            g_szCDROMDrives[count++] = drive[0];
    }
    return count;
}

CString AfxLoadModuleString(UINT nID)
{
    switch (nID) {
    case IDS_ZVOCXPLAYER:
        return "ZVOCXPlayer Control";
    case IDS_ZVOCXPLAYER_PPG:
        return "ZVOCXPlayer Property Page";
    case IDS_ZVOCXPLAYER_PPG_CAPTION:
        return "General";
    default:
        return CString();
    }
}

// Only the handle is kept: the caller must leave the key open as long as it is set here. Null
// brings HKEY_CLASSES_ROOT back.
void SetMimeRegistrationRoot(HKEY root) { g_hMimeRoot = root; }

extern "C" ZV_EXPORT HRESULT DllRegisterServer()
{
    // The first step that fails ends the registration, and what the steps before it wrote stays in
    // the registry.
    if (!AfxOleRegisterTypeLib(kTypeLib)) return SELFREG_E_TYPELIB;
    if (!COleObjectFactory::UpdateRegistryAll(TRUE)) return SELFREG_E_CLASS;
    if (FAILED(CreateComponentCategory(CATID_SafeForScripting, u"Controls that are safely scriptable")))
        return SELFREG_E_CLASS;
    if (FAILED(CreateComponentCategory(CATID_SafeForInitializing,
                                       u"Controls safely initializable from persistent data")))
        return SELFREG_E_CLASS;
    if (FAILED(RegisterCLSIDInCategory(CLSID_ZVOCXPlayer, CATID_SafeForScripting))) return SELFREG_E_CLASS;
    if (FAILED(RegisterCLSIDInCategory(CLSID_ZVOCXPlayer, CATID_SafeForInitializing))) return SELFREG_E_CLASS;
    // Without its MIME types a browser never hands works to the control: that is a failure.
    if (!RegisterMimeTypes()) return SELFREG_E_CLASS;
    return S_OK;
}

extern "C" ZV_EXPORT HRESULT DllUnregisterServer()
{
    if (!AfxOleUnregisterTypeLib(kTypeLib)) return SELFREG_E_TYPELIB;
    // The MIME step after this one compares with the CLSID constant, so it does not need the class
    // key that is removed here.
    if (!COleObjectFactory::UpdateRegistryAll(FALSE)) return SELFREG_E_CLASS;
    // The category descriptions stay: other controls share them. The control's own
    // categories went with its class key.
    if (!UnregisterMimeTypes()) return SELFREG_E_CLASS;
    return S_OK;
}

extern "C" ZV_EXPORT HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv)
{
    return AfxDllGetClassObject(rclsid, riid, ppv);
}

extern "C" ZV_EXPORT HRESULT DllCanUnloadNow() { return AfxDllCanUnloadNow(); }
