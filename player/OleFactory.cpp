#include "player/OleFactory.h"

#include <dlfcn.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

constexpr LONG kFactoryRegOk = ERROR_SUCCESS;

std::atomic<long> g_nLocks{0};

// The module's factories, newest first; filled while the module's statics are made.
COleObjectFactory* g_pFirstFactory = nullptr;

std::mutex& FactoryLock()
{
    static std::mutex* lock = new std::mutex;
    return *lock;
}

const char kThreadingModel[] = "Apartment";
const char kProxyStub[] = "{00020420-0000-0000-C000-000000000046}";

CString ModuleFolder()
{
    CString path = AfxGetModuleFileName();
    int slash = path.ReverseFind('/');
    return slash > 0 ? path.Left(slash) : CString("/");
}

CString VersionText(WORD major, WORD minor)
{
    CString text;
    text.Format("%x.%x", major, minor);
    return text;
}

// Reads a key's string value; empty when it is not there.
CString ReadString(HKEY root, LPCSTR key, LPCSTR valueName)
{
    HKEY h = nullptr;
    if (RegOpenKeyEx(root, key, 0, KEY_READ, &h) != kFactoryRegOk) return CString();
    char buffer[512];
    DWORD size = sizeof(buffer);
    DWORD type = 0;
    CString text;
    if (RegQueryValueEx(h, valueName, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) == kFactoryRegOk &&
        type == REG_SZ && size > 0) {
        buffer[size < sizeof(buffer) ? size : sizeof(buffer) - 1] = '\0';
        text = buffer;
    }
    RegCloseKey(h);
    return text;
}

// Deletes a key and what it holds; a key that is not there is no failure.
BOOL DeleteTree(HKEY root, LPCSTR key)
{
    LONG rc = RegDeleteTree(root, key);
    return rc == kFactoryRegOk || rc == static_cast<LONG>(ERROR_FILE_NOT_FOUND) || rc == static_cast<LONG>(ERROR_KEY_DELETED);
}

// Deletes a key when it has neither subkeys nor values left.
void DeleteIfEmpty(HKEY root, LPCSTR key)
{
    HKEY h = nullptr;
    if (RegOpenKeyEx(root, key, 0, KEY_READ, &h) != kFactoryRegOk) return;
    char name[256];
    DWORD nameSize = sizeof(name);
    bool hasKey = RegEnumKeyEx(h, 0, name, &nameSize, nullptr, nullptr, nullptr, nullptr) == kFactoryRegOk;
    nameSize = sizeof(name);
    bool hasValue = RegEnumValue(h, 0, name, &nameSize, nullptr, nullptr, nullptr, nullptr) == kFactoryRegOk;
    RegCloseKey(h);
    if (!hasKey && !hasValue) RegDeleteKey(root, key);
}

}  // namespace

void AfxOleLockApp() { ++g_nLocks; }

void AfxOleUnlockApp() { --g_nLocks; }

BOOL AfxOleCanExitApp() { return g_nLocks.load() == 0; }

CString AfxGetModuleFileName()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&AfxGetModuleFileName), &info) && info.dli_fname) return CString(info.dli_fname);
    return CString();
}

CString AfxStringFromGUID(REFGUID guid)
{
    char text[39];
    GuidToString(guid, text);
    return CString(text);
}

LONG AfxRegSetString(HKEY root, LPCSTR pszKey, LPCSTR pszValueName, LPCSTR pszValue)
{
    HKEY h = nullptr;
    LONG rc = RegCreateKeyEx(root, pszKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &h, nullptr);
    if (rc != kFactoryRegOk) return rc;
    if (pszValue)
        rc = RegSetValueEx(h, pszValueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(pszValue),
                           static_cast<DWORD>(strlen(pszValue) + 1));
    RegCloseKey(h);
    return rc;
}

COleObjectFactory::COleObjectFactory(REFCLSID clsid, PFNCREATE pfnCreate, LPCSTR lpszProgID)
    : m_clsid(clsid), m_pfnCreate(pfnCreate), m_strProgID(lpszProgID)
{
    std::lock_guard<std::mutex> guard(FactoryLock());
    m_pNextFactory = g_pFirstFactory;
    g_pFirstFactory = this;
}

COleObjectFactory::~COleObjectFactory()
{
    std::lock_guard<std::mutex> guard(FactoryLock());
    for (COleObjectFactory** p = &g_pFirstFactory; *p; p = &(*p)->m_pNextFactory) {
        if (*p == this) {
            *p = m_pNextFactory;
            break;
        }
    }
}

HRESULT COleObjectFactory::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid != IID_IUnknown && riid != IID_IClassFactory) return E_NOINTERFACE;
    *ppv = static_cast<IClassFactory*>(this);
    return S_OK;
}

HRESULT COleObjectFactory::CreateInstance(IUnknown* outer, REFIID riid, void** ppv)
{
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    IUnknown* object = m_pfnCreate ? m_pfnCreate() : nullptr;
    if (!object) return E_OUTOFMEMORY;
    HRESULT hr = object->QueryInterface(riid, ppv);
    object->Release();
    return hr;
}

HRESULT COleObjectFactory::LockServer(BOOL lock)
{
    if (lock)
        AfxOleLockApp();
    else
        AfxOleUnlockApp();
    return S_OK;
}

BOOL COleObjectFactory::UpdateRegistry(BOOL) { return TRUE; }

BOOL COleObjectFactory::UpdateRegistryAll(BOOL bRegister)
{
    // Oldest first, the order the module declared them in.
    std::vector<COleObjectFactory*> factories;
    {
        std::lock_guard<std::mutex> guard(FactoryLock());
        for (COleObjectFactory* f = g_pFirstFactory; f; f = f->m_pNextFactory) factories.insert(factories.begin(), f);
    }
    for (COleObjectFactory* f : factories)
        if (!f->UpdateRegistry(bRegister)) return FALSE;
    return TRUE;
}

COleObjectFactory* COleObjectFactory::FindFactory(REFCLSID clsid)
{
    std::lock_guard<std::mutex> guard(FactoryLock());
    for (COleObjectFactory* f = g_pFirstFactory; f; f = f->m_pNextFactory)
        if (f->m_clsid == clsid) return f;
    return nullptr;
}

HRESULT AfxDllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv)
{
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    COleObjectFactory* factory = COleObjectFactory::FindFactory(rclsid);
    if (!factory) return CLASS_E_CLASSNOTAVAILABLE;
    return factory->QueryInterface(riid, ppv);
}

HRESULT AfxDllCanUnloadNow() { return AfxOleCanExitApp() ? S_OK : S_FALSE; }

BOOL AfxOleRegisterTypeLib(const AFX_TYPELIB_INFO& info)
{
    const CString libid = AfxStringFromGUID(*info.plibid);
    const CString version = VersionText(info.wVerMajor, info.wVerMinor);
    const CString base = "TypeLib\\" + libid + "\\" + version;
    const CString module = AfxGetModuleFileName();
    if (AfxRegSetString(HKEY_CLASSES_ROOT, base, nullptr, info.pszHelpString) != kFactoryRegOk) return FALSE;
    if (AfxRegSetString(HKEY_CLASSES_ROOT, base + "\\0\\win32", nullptr, module) != kFactoryRegOk) return FALSE;
    if (AfxRegSetString(HKEY_CLASSES_ROOT, base + "\\FLAGS", nullptr, "0") != kFactoryRegOk) return FALSE;
    if (AfxRegSetString(HKEY_CLASSES_ROOT, base + "\\HELPDIR", nullptr, ModuleFolder()) != kFactoryRegOk)
        return FALSE;
    for (int i = 0; i < info.nInterfaces; ++i) {
        const CString key = "Interface\\" + AfxStringFromGUID(*info.pInterfaces[i].piid);
        if (AfxRegSetString(HKEY_CLASSES_ROOT, key, nullptr, info.pInterfaces[i].pszName) != kFactoryRegOk ||
            AfxRegSetString(HKEY_CLASSES_ROOT, key + "\\ProxyStubClsid", nullptr, kProxyStub) != kFactoryRegOk ||
            AfxRegSetString(HKEY_CLASSES_ROOT, key + "\\ProxyStubClsid32", nullptr, kProxyStub) != kFactoryRegOk ||
            AfxRegSetString(HKEY_CLASSES_ROOT, key + "\\TypeLib", nullptr, libid) != kFactoryRegOk ||
            AfxRegSetString(HKEY_CLASSES_ROOT, key + "\\TypeLib", "Version", version) != kFactoryRegOk)
            return FALSE;
    }
    return TRUE;
}

BOOL AfxOleUnregisterTypeLib(const AFX_TYPELIB_INFO& info)
{
    const CString libid = AfxStringFromGUID(*info.plibid);
    const CString version = VersionText(info.wVerMajor, info.wVerMinor);
    BOOL ok = TRUE;
    for (int i = 0; i < info.nInterfaces; ++i) {
        const CString key = "Interface\\" + AfxStringFromGUID(*info.pInterfaces[i].piid);
        if (ReadString(HKEY_CLASSES_ROOT, key + "\\TypeLib", nullptr).CompareNoCase(libid) == 0)
            ok = DeleteTree(HKEY_CLASSES_ROOT, key) && ok;
    }
    ok = DeleteTree(HKEY_CLASSES_ROOT, "TypeLib\\" + libid + "\\" + version) && ok;
    DeleteIfEmpty(HKEY_CLASSES_ROOT, "TypeLib\\" + libid);
    return ok;
}

BOOL AfxOleRegisterControlClass(REFCLSID clsid, LPCSTR pszProgID, LPCSTR pszTypeName, UINT idBitmap,
                                DWORD dwMiscStatus, REFGUID tlid, WORD wVerMajor, WORD wVerMinor)
{
    const CString key = "CLSID\\" + AfxStringFromGUID(clsid);
    const CString module = AfxGetModuleFileName();
    CString bitmap;
    bitmap.Format("%s, %u", module.GetString(), idBitmap);
    CString misc;
    misc.Format("%u", dwMiscStatus);
    const struct {
        CString sub;
        LPCSTR name;
        CString value;
    } entries[] = {
        {"", nullptr, pszTypeName},
        {"\\InprocServer32", nullptr, module},
        {"\\InprocServer32", "ThreadingModel", kThreadingModel},
        {"\\ProgID", nullptr, pszProgID},
        {"\\Control", nullptr, ""},
        {"\\ToolboxBitmap32", nullptr, bitmap},
        {"\\MiscStatus", nullptr, "0"},
        {"\\MiscStatus\\1", nullptr, misc},
        {"\\TypeLib", nullptr, AfxStringFromGUID(tlid)},
        {"\\Version", nullptr, VersionText(wVerMajor, wVerMinor)},
    };
    for (const auto& e : entries)
        if (AfxRegSetString(HKEY_CLASSES_ROOT, key + e.sub, e.name, e.value) != kFactoryRegOk) return FALSE;
    if (pszProgID && pszProgID[0]) {
        if (AfxRegSetString(HKEY_CLASSES_ROOT, pszProgID, nullptr, pszTypeName) != kFactoryRegOk) return FALSE;
        if (AfxRegSetString(HKEY_CLASSES_ROOT, CString(pszProgID) + "\\CLSID", nullptr, AfxStringFromGUID(clsid)) !=
            ERROR_SUCCESS)
            return FALSE;
    }
    return TRUE;
}

BOOL AfxOleRegisterPropertyPageClass(REFCLSID clsid, LPCSTR pszTypeName, LPCSTR pszProgID)
{
    const CString key = "CLSID\\" + AfxStringFromGUID(clsid);
    if (AfxRegSetString(HKEY_CLASSES_ROOT, key, nullptr, pszTypeName) != kFactoryRegOk ||
        AfxRegSetString(HKEY_CLASSES_ROOT, key + "\\InprocServer32", nullptr, AfxGetModuleFileName()) != kFactoryRegOk ||
        AfxRegSetString(HKEY_CLASSES_ROOT, key + "\\InprocServer32", "ThreadingModel", kThreadingModel) !=
            ERROR_SUCCESS)
        return FALSE;
    if (pszProgID && pszProgID[0]) {
        if (AfxRegSetString(HKEY_CLASSES_ROOT, key + "\\ProgID", nullptr, pszProgID) != kFactoryRegOk ||
            AfxRegSetString(HKEY_CLASSES_ROOT, pszProgID, nullptr, pszTypeName) != kFactoryRegOk ||
            AfxRegSetString(HKEY_CLASSES_ROOT, CString(pszProgID) + "\\CLSID", nullptr, AfxStringFromGUID(clsid)) !=
                ERROR_SUCCESS)
            return FALSE;
    }
    return TRUE;
}

BOOL AfxOleUnregisterClass(REFCLSID clsid, LPCSTR pszProgID)
{
    BOOL ok = DeleteTree(HKEY_CLASSES_ROOT, "CLSID\\" + AfxStringFromGUID(clsid));
    if (pszProgID && pszProgID[0]) ok = DeleteTree(HKEY_CLASSES_ROOT, pszProgID) && ok;
    return ok;
}
