// The moniker of one material library item: binding it serves the item's stream at once,
// telling the binding's status callback everything before the call returns. An item longer
// than the bind context's byte cap (zvnet::SetBindMaxBytes) fails unread, with
// INET_E_DATA_NOT_AVAILABLE, as a download of that length does.
#pragma once

#include "platform/mfc/CString.h"
#include "platform/net/moniker.h"

class CMaterialBase;
class CZVBStream;

class CZVQRBaseMoniker : public IMoniker {
public:
    // Count 1; the library is not counted (libraries stay open while the module lives).
    CZVQRBaseMoniker(CMaterialBase* pBase, LPCTSTR lpszItemPath);

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT GetClassID(CLSID* pClassID) override;
    HRESULT IsDirty() override;
    HRESULT Load(IStream* pStm) override;
    HRESULT Save(IStream* pStm, BOOL fClearDirty) override;
    HRESULT GetSizeMax(ULARGE_INTEGER* pcbSize) override;

    HRESULT BindToObject(IBindCtx* pbc, IMoniker* pmkToLeft, REFIID riidResult, void** ppvResult) override;
    HRESULT BindToStorage(IBindCtx* pbc, IMoniker* pmkToLeft, REFIID riid, void** ppvObj) override;
    HRESULT Reduce(IBindCtx* pbc, DWORD dwReduceHowFar, IMoniker** ppmkToLeft, IMoniker** ppmkReduced) override;
    HRESULT ComposeWith(IMoniker* pmkRight, BOOL fOnlyIfNotGeneric, IMoniker** ppmkComposite) override;
    HRESULT Enum(BOOL fForward, IEnumMoniker** ppenumMoniker) override;
    HRESULT IsEqual(IMoniker* pmkOtherMoniker) override;
    HRESULT Hash(DWORD* pdwHash) override;
    HRESULT IsRunning(IBindCtx* pbc, IMoniker* pmkToLeft, IMoniker* pmkNewlyRunning) override;
    HRESULT GetTimeOfLastChange(IBindCtx* pbc, IMoniker* pmkToLeft, FILETIME* pFileTime) override;
    HRESULT Inverse(IMoniker** ppmk) override;
    HRESULT CommonPrefixWith(IMoniker* pmkOther, IMoniker** ppmkPrefix) override;
    HRESULT RelativePathTo(IMoniker* pmkOther, IMoniker** ppmkRelPath) override;
    HRESULT GetDisplayName(IBindCtx* pbc, IMoniker* pmkToLeft, LPOLESTR* ppszDisplayName) override;
    HRESULT ParseDisplayName(IBindCtx* pbc, IMoniker* pmkToLeft, LPOLESTR pszDisplayName, ULONG* pchEaten,
                             IMoniker** ppmkOut) override;
    HRESULT IsSystemMoniker(DWORD* pdwMksys) override;

    CZVBStream* m_pStream;  // the item's stream, opened by the first binding
    ULONG m_cRef;
    CString m_strItemPath;
    CMaterialBase* m_pBase;

private:
    ~CZVQRBaseMoniker() override;
};
