// IUnknown: the reference-counted base of every COM interface, and the table that ties
// each interface type to its interface id (what the smart pointers query for).
#pragma once

#include "platform/win/guid.h"
#include "platform/win/hresult.h"

#define STDMETHODCALLTYPE
#define STDMETHODIMP HRESULT
#define STDMETHODIMP_(type) type

extern const IID IID_IUnknown;

struct IUnknown {
    virtual HRESULT QueryInterface(REFIID riid, void** ppv) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    virtual ~IUnknown() = default;
};
typedef IUnknown* LPUNKNOWN;

// ZV_UUIDOF(I) is the id of interface I. Every interface used with _com_ptr_t or CComPtr
// declares it once, next to the interface (in the same namespace), with ZV_DEFINE_UUIDOF
// or through _COM_SMARTPTR_TYPEDEF. An interface without one fails to compile where it is
// used, rather than being queried under its base interface's id.
template <class I>
const IID& ZvInterfaceIdOf(I*) = delete;

#define ZV_DEFINE_UUIDOF(I, iid) \
    inline const IID& ZvInterfaceIdOf(I*) { return iid; }

#define ZV_UUIDOF(I) (ZvInterfaceIdOf(static_cast<I*>(nullptr)))

ZV_DEFINE_UUIDOF(IUnknown, IID_IUnknown)
