// The COM library calls: apartment set-up and class creation. Classes are built into the
// program; each registers a creator for its class id (CoRegisterInprocClass), which
// CoCreateInstance looks up. There are no out-of-process servers.
#pragma once

#include "platform/com/unknwn.h"

enum CLSCTX : DWORD {
    CLSCTX_INPROC_SERVER = 0x1,
    CLSCTX_INPROC_HANDLER = 0x2,
    CLSCTX_LOCAL_SERVER = 0x4,
    CLSCTX_REMOTE_SERVER = 0x10,
    CLSCTX_INPROC = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
    CLSCTX_SERVER = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER,
    CLSCTX_ALL = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER,
};

enum COINIT : DWORD {
    COINIT_MULTITHREADED = 0x0,
    COINIT_APARTMENTTHREADED = 0x2,
};

// Apartments need no set-up here; these succeed so that callers keep their pairing.
HRESULT CoInitialize(LPVOID reserved);
HRESULT CoInitializeEx(LPVOID reserved, DWORD coInit);
void CoUninitialize();

// Creates an object of the class and queries it for iid. REGDB_E_CLASSNOTREG for an
// unknown class, CLASS_E_NOAGGREGATION when outer is given, E_NOINTERFACE when the object
// lacks iid.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, LPVOID* ppv);

// Creates a new object and returns it queried for iid (one reference), or fails.
typedef HRESULT (*ClassCreator)(REFIID iid, void** ppv);
// Registers (or replaces) the creator of a class built into the program.
void CoRegisterInprocClass(REFCLSID clsid, ClassCreator create);
