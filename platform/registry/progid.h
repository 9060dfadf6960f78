// Class ids of programmatic names, as the registry's class keys give them.
#pragma once

#include "platform/com/bstr.h"
#include "platform/win/guid.h"
#include "platform/win/hresult.h"

#ifndef CO_E_CLASSSTRING
#define CO_E_CLASSSTRING static_cast<HRESULT>(0x800401F3u)
#endif

// The class id under HKEY_CLASSES_ROOT\<progId>\CLSID; CO_E_CLASSSTRING when the name is
// not registered or its value is not a class id.
HRESULT CLSIDFromProgID(LPCOLESTR progId, CLSID* clsid);
