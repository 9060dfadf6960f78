// The module side of COM: class factories of the module's creatable classes, their
// entries in the registry (classes, ProgIDs, the type library), and the count of live
// objects behind DllCanUnloadNow.
#pragma once

#include "platform/com/classfactory.h"
#include "platform/mfc/CString.h"
#include "platform/registry/registry.h"

// A live object of the module, or a lock a client put on it.
void AfxOleLockApp();
void AfxOleUnlockApp();
// No live objects and no locks: the module may be unloaded.
BOOL AfxOleCanExitApp();

// The file the module was loaded from (the shared library, or the program it is linked into).
CString AfxGetModuleFileName();

class COleObjectFactory : public IClassFactory {
public:
    // A new object of the class with one reference, or null.
    typedef IUnknown* (*PFNCREATE)();

    // Factories are static objects of the module; each enters the module's list.
    COleObjectFactory(REFCLSID clsid, PFNCREATE pfnCreate, LPCSTR lpszProgID);
    virtual ~COleObjectFactory();
    COleObjectFactory(const COleObjectFactory&) = delete;
    COleObjectFactory& operator=(const COleObjectFactory&) = delete;

    // IUnknown: the factory lives as long as the module; references are not counted.
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    // IClassFactory
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override;
    HRESULT LockServer(BOOL lock) override;

    REFCLSID GetClassID() const { return m_clsid; }
    LPCSTR GetProgID() const { return m_strProgID; }

    // Writes (TRUE) or removes (FALSE) the class's registry entries.
    virtual BOOL UpdateRegistry(BOOL bRegister);
    // Every factory of the module; stops at the first that fails.
    static BOOL UpdateRegistryAll(BOOL bRegister);
    static COleObjectFactory* FindFactory(REFCLSID clsid);

protected:
    CLSID m_clsid;
    PFNCREATE m_pfnCreate;
    CString m_strProgID;
    COleObjectFactory* m_pNextFactory = nullptr;
};

// The bodies of DllGetClassObject and DllCanUnloadNow.
HRESULT AfxDllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv);
HRESULT AfxDllCanUnloadNow();

// One interface of a type library, as its registry entry names it.
struct AFX_TYPELIB_INTERFACE {
    const IID* piid;
    LPCSTR pszName;
};

// A type library built into the module: identity, version, texts and interfaces.
struct AFX_TYPELIB_INFO {
    const GUID* plibid;
    WORD wVerMajor;
    WORD wVerMinor;
    LPCSTR pszHelpString;
    LPCSTR pszHelpFile;
    const AFX_TYPELIB_INTERFACE* pInterfaces;
    int nInterfaces;
};

// Registers the library (TypeLib\{libid}\<version>) and its interfaces (Interface\{iid}).
BOOL AfxOleRegisterTypeLib(const AFX_TYPELIB_INFO& info);
// Removes them; interface entries that name another library stay.
BOOL AfxOleUnregisterTypeLib(const AFX_TYPELIB_INFO& info);

// Apartment-threaded in-process control class: class key with server, ProgID, control
// marks, toolbox bitmap, miscellaneous status, type library and version; and the ProgID key.
BOOL AfxOleRegisterControlClass(REFCLSID clsid, LPCSTR pszProgID, LPCSTR pszTypeName, UINT idBitmap,
                                DWORD dwMiscStatus, REFGUID tlid, WORD wVerMajor, WORD wVerMinor);
// Apartment-threaded property page class with its name, and its ProgID when given.
BOOL AfxOleRegisterPropertyPageClass(REFCLSID clsid, LPCSTR pszTypeName, LPCSTR pszProgID);
// Removes the class key (with everything below it) and the ProgID key.
BOOL AfxOleUnregisterClass(REFCLSID clsid, LPCSTR pszProgID);

// Registry helpers shared by the registration code: "{...}" text of a GUID, and a key
// created with a string value (name null: the default value).
CString AfxStringFromGUID(REFGUID guid);
LONG AfxRegSetString(HKEY root, LPCSTR pszKey, LPCSTR pszValueName, LPCSTR pszValue);
