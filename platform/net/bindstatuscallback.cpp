/*
 * Attaches a status callback to a bind context by storing it, wrapped in a CallbackHolder, as an
 * object parameter under a fixed key. RegisterBindStatusCallback puts the holder there and
 * RegisteredCallback finds it again; CreateAsyncBindCtx makes a fresh context and registers in one
 * step. Ownership runs in a chain: the context holds the holder, and the holder holds the callback
 * until it is destroyed itself.
 */
#include "platform/net/bindstatuscallback.h"

#include <atomic>

const IID IID_IBinding = {0x79eac9c0, 0xbaf9, 0x11ce, {0x8c, 0x82, 0x00, 0xaa, 0x00, 0x4b, 0xa9, 0x0b}};
const IID IID_IBindStatusCallback = {0x79eac9c1, 0xbaf9, 0x11ce, {0x8c, 0x82, 0x00, 0xaa, 0x00, 0x4b, 0xa9, 0x0b}};

namespace {

// Stands between a bind context and the registered callback, so that a binding finds an
// IBindStatusCallback even when the callback answers QueryInterface for IUnknown only.
class CallbackHolder final : public IBindStatusCallback {
public:
    explicit CallbackHolder(IBindStatusCallback* inner) : inner_(inner) { inner_->AddRef(); }

    // Lends the pointer without a reference; a caller that keeps it must call AddRef.
    IBindStatusCallback* Inner() const { return inner_; }

    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        // The request is not passed on to the inner callback, so other interfaces it may support
        // cannot be reached through the holder.
        if (riid == IID_IUnknown || riid == IID_IBindStatusCallback) {
            *ppv = static_cast<IBindStatusCallback*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override
    {
        ULONG n = --refs_;
        if (n == 0) delete this;
        return n;
    }

    // The notifications go straight through, and the inner callback's result is returned
    // unchanged.
    HRESULT OnStartBinding(DWORD reserved, IBinding* pib) override { return inner_->OnStartBinding(reserved, pib); }
    HRESULT GetPriority(LONG* pnPriority) override { return inner_->GetPriority(pnPriority); }
    HRESULT OnLowResource(DWORD reserved) override { return inner_->OnLowResource(reserved); }
    HRESULT OnProgress(ULONG progress, ULONG progressMax, ULONG status, LPCWSTR text) override
    {
        return inner_->OnProgress(progress, progressMax, status, text);
    }
    HRESULT OnStopBinding(HRESULT hresult, LPCWSTR error) override { return inner_->OnStopBinding(hresult, error); }
    HRESULT GetBindInfo(DWORD* flags, BINDINFO* info) override { return inner_->GetBindInfo(flags, info); }
    HRESULT OnDataAvailable(DWORD flags, DWORD size, FORMATETC* format, STGMEDIUM* medium) override
    {
        return inner_->OnDataAvailable(flags, size, format, medium);
    }
    HRESULT OnObjectAvailable(REFIID riid, IUnknown* punk) override { return inner_->OnObjectAvailable(riid, punk); }

private:
    ~CallbackHolder() override { inner_->Release(); }

    std::atomic<ULONG> refs_{1};
    IBindStatusCallback* inner_;
};

}  // namespace

HRESULT RegisterBindStatusCallback(IBindCtx* pbc, IBindStatusCallback* pbsc, IBindStatusCallback** ppbscPrevious,
                                   DWORD reserved)
{
    if (ppbscPrevious) *ppbscPrevious = nullptr;
    if (!pbc || !pbsc || reserved) return E_INVALIDARG;
    // A writable array, because the key parameter is a pointer to non-const characters.
    // RegisteredCallback must use the same text, or it will not find the holder.
    OLECHAR key[] = u"_BSCB_Holder_";
    if (ppbscPrevious) {
        IUnknown* previous = nullptr;
        // The lookup has to come before the registration below, which replaces the parameter and
        // drops the context's reference to the old holder.
        if (SUCCEEDED(pbc->GetObjectParam(key, &previous)) && previous) {
            // Unwrapping gives the caller the callback it once registered, so putting that one
            // back later does not wrap a holder in another holder.
            auto* holder = dynamic_cast<CallbackHolder*>(previous);
            IBindStatusCallback* callback = holder ? holder->Inner() : nullptr;
            if (callback) {
                callback->AddRef();
            } else {
                // Something other than a holder sits under the key, so it is asked for the
                // interface itself.
                previous->QueryInterface(IID_IBindStatusCallback, reinterpret_cast<void**>(&callback));
            }
            *ppbscPrevious = callback;
            previous->Release();
        }
    }
    auto* holder = new CallbackHolder(pbsc);
    HRESULT hr = pbc->RegisterObjectParam(key, static_cast<IBindStatusCallback*>(holder));
    // Gives up the creation reference. After a success the context's own reference keeps the
    // holder alive; after a failure that kept none, this destroys the holder and releases pbsc.
    holder->Release();
    // A failed call must not leave the caller with a reference to release, so the previous
    // callback is given back and the pointer cleared.
    if (FAILED(hr) && ppbscPrevious && *ppbscPrevious) {
        (*ppbscPrevious)->Release();
        *ppbscPrevious = nullptr;
    }
    return hr;
}

HRESULT CreateAsyncBindCtx(DWORD reserved, IBindStatusCallback* pbsc, IEnumFORMATETC* penumfmtetc, IBindCtx** ppbc)
{
    if (!ppbc) return E_POINTER;
    *ppbc = nullptr;
    if (!pbsc || reserved) return E_INVALIDARG;
    IBindCtx* pbc = nullptr;
    HRESULT hr = CreateBindCtx(0, &pbc);
    if (FAILED(hr)) return hr;
    // The context is new and has no earlier callback, hence the null for the previous one.
    hr = RegisterBindStatusCallback(pbc, pbsc, nullptr, 0);
    if (FAILED(hr)) {
        // Drops the only reference to the new context, and *ppbc stays null.
        pbc->Release();
        return hr;
    }
    *ppbc = pbc;
    return S_OK;
}

namespace zvnet {

IBindStatusCallback* RegisteredCallback(IBindCtx* pbc)
{
    if (!pbc) return nullptr;
    OLECHAR key[] = u"_BSCB_Holder_";
    IUnknown* holder = nullptr;
    if (FAILED(pbc->GetObjectParam(key, &holder)) || !holder) return nullptr;
    IBindStatusCallback* callback = nullptr;
    // Normally this yields the holder, not the callback that was registered, so the two pointers
    // do not compare equal. QueryInterface takes the reference that the caller must release; the
    // one from GetObjectParam is dropped next.
    holder->QueryInterface(IID_IBindStatusCallback, reinterpret_cast<void**>(&callback));
    holder->Release();
    return callback;
}

}  // namespace zvnet
