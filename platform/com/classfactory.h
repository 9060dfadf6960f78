// IClassFactory: how a client gets new objects of a class from the server that builds it
// (an in-process server hands one out through DllGetClassObject).
#pragma once

#include "platform/com/unknwn.h"

inline const IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

struct IClassFactory : public IUnknown {
    // outer non-null asks for aggregation (CLASS_E_NOAGGREGATION where not offered).
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) = 0;
    // TRUE keeps the server loaded while the client holds the factory.
    virtual HRESULT LockServer(BOOL lock) = 0;
};
typedef IClassFactory* LPCLASSFACTORY;

ZV_DEFINE_UUIDOF(IClassFactory, IID_IClassFactory)

// The signatures of the four exports of an in-process server.
typedef HRESULT (*LPFNGETCLASSOBJECT)(REFCLSID clsid, REFIID riid, LPVOID* ppv);
typedef HRESULT (*LPFNCANUNLOADNOW)();
typedef HRESULT (*LPFNREGISTERSERVER)();
