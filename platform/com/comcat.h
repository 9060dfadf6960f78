// Component categories: the manager that records which categories exist and which
// classes implement them (safe for scripting, safe for initialization, ...).
#pragma once

#include "platform/com/bstr.h"
#include "platform/com/unknwn.h"

typedef DWORD LCID;

// The system's categories manager and its registering interface.
inline const CLSID CLSID_StdComponentCategoriesMgr = {0x0002E005, 0x0000, 0x0000,
                                                      {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline const IID IID_ICatRegister = {0x0002E012, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Hosts such as browsers look for these two ids among a class's categories before letting scripts
// call it or loading it with supplied data.
inline const CATID CATID_SafeForScripting = {0x7DD95801, 0x9882, 0x11CF, {0x9F, 0xA9, 0x00, 0xAA, 0x00, 0x6C, 0x42, 0xC4}};
inline const CATID CATID_SafeForInitializing = {0x7DD95802, 0x9882, 0x11CF,
                                                {0x9F, 0xA9, 0x00, 0xAA, 0x00, 0x6C, 0x42, 0xC4}};

struct CATEGORYINFO {
    CATID catid;
    LCID lcid;
    // The array has a fixed size, so a description has at most 127 characters and its NUL.
    OLECHAR szDescription[128];
};

// COM finds methods by their place in the vtable, after the three of IUnknown, so their order and
// signatures must stay as they are.
struct ICatRegister : public IUnknown {
    virtual HRESULT RegisterCategories(ULONG cCategories, CATEGORYINFO* rgCategoryInfo) = 0;
    virtual HRESULT UnRegisterCategories(ULONG cCategories, CATID* rgcatid) = 0;
    virtual HRESULT RegisterClassImplCategories(REFCLSID rclsid, ULONG cCategories, CATID* rgcatid) = 0;
    virtual HRESULT UnRegisterClassImplCategories(REFCLSID rclsid, ULONG cCategories, CATID* rgcatid) = 0;
    // Required categories name what a class needs from its container, where implemented ones name
    // what it offers.
    virtual HRESULT RegisterClassReqCategories(REFCLSID rclsid, ULONG cCategories, CATID* rgcatid) = 0;
    virtual HRESULT UnRegisterClassReqCategories(REFCLSID rclsid, ULONG cCategories, CATID* rgcatid) = 0;
};

// Lets templates such as CComPtr find the interface id from the type.
ZV_DEFINE_UUIDOF(ICatRegister, IID_ICatRegister)
