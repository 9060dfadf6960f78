// A moniker that only binds to storage: every other operation of IMoniker answers as a
// moniker of its own kind that has nothing to compose, compare or name. Derived classes
// give BindToStorage.
#pragma once

#include "platform/com/comobject.h"
#include "platform/net/moniker.h"

namespace zvnet {

// Stays abstract because BindToStorage is not overridden here. Where a method has an interface or
// string out-parameter, it sets it to null even when it fails, after checking that the caller
// passed one.
class StorageMoniker : public ComObject<IMoniker> {
public:
    HRESULT GetClassID(CLSID*) override { return E_NOTIMPL; }
    // S_FALSE means unchanged since the last save, so a caller has no reason to try Save, which
    // fails.
    HRESULT IsDirty() override { return S_FALSE; }
    HRESULT Load(IStream*) override { return E_NOTIMPL; }
    HRESULT Save(IStream*, BOOL) override { return E_NOTIMPL; }
    HRESULT GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }
    HRESULT BindToObject(IBindCtx*, IMoniker*, REFIID, void** ppvResult) override
    {
        if (ppvResult) *ppvResult = nullptr;
        return E_NOTIMPL;
    }
    HRESULT Reduce(IBindCtx*, DWORD, IMoniker** ppmkToLeft, IMoniker** ppmkReduced) override
    {
        if (ppmkToLeft) *ppmkToLeft = nullptr;
        // Unlike ppmkToLeft, which may be null, this pointer is required.
        if (!ppmkReduced) return E_POINTER;
        *ppmkReduced = nullptr;
        return MK_S_REDUCED_TO_SELF;
    }
    HRESULT ComposeWith(IMoniker*, BOOL, IMoniker** ppmkComposite) override
    {
        if (ppmkComposite) *ppmkComposite = nullptr;
        return MK_E_NEEDGENERIC;
    }
    HRESULT Enum(BOOL, IEnumMoniker** ppenumMoniker) override
    {
        if (ppenumMoniker) *ppenumMoniker = nullptr;
        // Success with a null enumerator is COM's way of saying there are no components, so
        // callers must test the pointer as well as the result.
        return S_OK;
    }
    // Identity is the only equality: two monikers made for the same address compare as different.
    HRESULT IsEqual(IMoniker* other) override { return other == this ? S_OK : S_FALSE; }
    HRESULT Hash(DWORD* pdwHash) override
    {
        // A constant keeps the rule that equal monikers hash alike; the cost is that a hash table
        // keyed on it puts them all in one bucket.
        if (pdwHash) *pdwHash = 0;
        return S_OK;
    }
    HRESULT IsRunning(IBindCtx*, IMoniker*, IMoniker*) override { return S_FALSE; }
    HRESULT GetTimeOfLastChange(IBindCtx*, IMoniker*, FILETIME*) override { return MK_E_UNAVAILABLE; }
    HRESULT Inverse(IMoniker** ppmk) override
    {
        if (ppmk) *ppmk = nullptr;
        return MK_E_NOINVERSE;
    }
    HRESULT CommonPrefixWith(IMoniker*, IMoniker** ppmkPrefix) override
    {
        if (ppmkPrefix) *ppmkPrefix = nullptr;
        return MK_E_NOPREFIX;
    }
    HRESULT RelativePathTo(IMoniker*, IMoniker** ppmkRelPath) override
    {
        if (ppmkRelPath) *ppmkRelPath = nullptr;
        return MK_S_HIM;
    }
    HRESULT GetDisplayName(IBindCtx*, IMoniker*, LPOLESTR* ppszDisplayName) override
    {
        if (ppszDisplayName) *ppszDisplayName = nullptr;
        return E_NOTIMPL;
    }
    HRESULT ParseDisplayName(IBindCtx*, IMoniker*, LPOLESTR, ULONG* pchEaten, IMoniker** ppmkOut) override
    {
        // Zero characters eaten tells the parser that none of the name was consumed.
        if (pchEaten) *pchEaten = 0;
        if (ppmkOut) *ppmkOut = nullptr;
        return MK_E_SYNTAX;
    }
    HRESULT IsSystemMoniker(DWORD* pdwMksys) override
    {
        if (pdwMksys) *pdwMksys = MKSYS_NONE;
        // S_FALSE goes with MKSYS_NONE: this is none of the system's own moniker classes.
        return S_FALSE;
    }

protected:
    // Protected, so outside code cannot delete through a StorageMoniker pointer and has to give up
    // its reference instead.
    ~StorageMoniker() override = default;
};

}  // namespace zvnet
