#include "docmodel/SiteLibrary.h"

#include <map>
#include <vector>

#include "docmodel/MaterialMoniker.h"
#include "docmodel/ZVQRBaseMoniker.h"
#include "platform/com/ccomptr.h"
#include "platform/com/comobject.h"
#include "platform/net/bindctx.h"
#include "platform/net/bindstatuscallback.h"
#include "platform/net/storagemoniker.h"
#include "platform/net/urlmoniker.h"
#include "platform/storage/memstream.h"
#include "platform/text/codepage.h"

namespace {

// A binding that waits for its library.
struct Waiter {
    CComPtr<IBindStatusCallback> callback;
    zvnet::CancelToken token;
    uint32_t maxBytes;
    CString item;
};

struct Pending {
    CString library;  // as the first address named it
    std::vector<Waiter> waiters;
};

// By library path, in lower case with slashes; the user-interface thread's own. Never
// destroyed: what waits at exit is dropped unheard.
std::map<std::string, std::shared_ptr<Pending>>& PendingLibraries()
{
    static auto* pending = new std::map<std::string, std::shared_ptr<Pending>>;
    return *pending;
}

std::string KeyOf(const CString& library)
{
    CString key = library;
    key.Replace('\\', '/');
    key.MakeLower();
    return key.str();
}

// The binding of a waiter once its library is there: the item's own binding, which tells
// the waiter's callback everything in the call.
void BindItem(CMaterialBase* base, const Waiter& waiter)
{
    CComPtr<IBindCtx> context;
    if (FAILED(CreateAsyncBindCtx(0, waiter.callback, nullptr, &context))) {
        waiter.callback->OnStopBinding(E_FAIL, nullptr);
        return;
    }
    zvnet::SetBindCancelToken(context, waiter.token);
    zvnet::SetBindMaxBytes(context, waiter.maxBytes);
    CComPtr<IMoniker> item;
    item.Attach(new CZVQRBaseMoniker(base, waiter.item));
    CComPtr<IStream> stream;
    item->BindToStorage(context, nullptr, IID_IStream, reinterpret_cast<void**>(&stream));
}

// The end of a library's download: the library joins the module's list (when anyone still
// wants it) and every waiter hears of its item, or of the failure.
void Arrived(const std::string& key, IStream* stream)
{
    auto& pending = PendingLibraries();
    auto it = pending.find(key);
    if (it == pending.end()) return;
    const std::shared_ptr<Pending> library = it->second;
    pending.erase(it);
    bool wanted = false;
    for (const Waiter& w : library->waiters) wanted = wanted || !w.token.IsCancelled();
    CMaterialBase* base = nullptr;
    if (wanted && stream) {
        CList<tagMaterialInfo>& list = GetMaterialLibraryList();
        base = FindMaterialLibrary(list, library->library);
        std::vector<BYTE> bytes;
        std::shared_ptr<void> kept;
        if (!base && TakeMemStreamBytes(stream, &bytes, &kept)) {
            base = CMaterialBase::OpenOnBytes(library->library, std::move(bytes), std::move(kept));
            if (base) list.AddTail(tagMaterialInfo{library->library, base, 1});
        }
    }
    for (const Waiter& w : library->waiters) {
        if (w.token.IsCancelled()) continue;
        if (base)
            BindItem(base, w);
        else
            w.callback->OnStopBinding(E_FAIL, nullptr);
    }
}

class LibraryDownload final : public ComObject<IBindStatusCallback> {
public:
    explicit LibraryDownload(std::string key) : key_(std::move(key)) {}

    HRESULT OnStartBinding(DWORD, IBinding*) override { return S_OK; }
    HRESULT GetPriority(LONG*) override { return S_OK; }
    HRESULT OnLowResource(DWORD) override { return S_OK; }
    HRESULT OnProgress(ULONG, ULONG, ULONG, LPCWSTR) override { return S_OK; }
    HRESULT OnStopBinding(HRESULT hresult, LPCWSTR) override
    {
        CComPtr<IStream> stream;
        stream.Attach(stream_.Detach());
        Arrived(key_, hresult == S_OK ? stream.p : nullptr);
        return S_OK;
    }
    HRESULT GetBindInfo(DWORD* flags, BINDINFO* info) override
    {
        if (!flags || !info) return E_INVALIDARG;
        *flags = BINDF_ASYNCHRONOUS | BINDF_ASYNCSTORAGE;
        const ULONG size = info->cbSize;
        *info = BINDINFO{};
        info->cbSize = size;
        return S_OK;
    }
    HRESULT OnDataAvailable(DWORD flags, DWORD, FORMATETC*, STGMEDIUM* medium) override
    {
        if ((flags & BSCF_FIRSTDATANOTIFICATION) && medium && medium->tymed == TYMED_ISTREAM) stream_ = medium->pstm;
        return S_OK;
    }
    HRESULT OnObjectAvailable(REFIID, IUnknown*) override { return S_OK; }

private:
    ~LibraryDownload() override = default;

    std::string key_;
    CComPtr<IStream> stream_;
};

class SiteItemMoniker final : public zvnet::StorageMoniker {
public:
    SiteItemMoniker(const CString& library, const CString& item, const std::string& site,
                    std::shared_ptr<zvnet::DownloadGate> gate)
        : library_(library), item_(item), site_(site), gate_(std::move(gate))
    {
    }

    HRESULT BindToStorage(IBindCtx* pbc, IMoniker*, REFIID riid, void** ppvObj) override
    {
        if (!ppvObj) return E_POINTER;
        *ppvObj = nullptr;
        if (riid != IID_IStream) return MK_E_NOSTORAGE;
        if (CMaterialBase* base = FindMaterialLibrary(GetMaterialLibraryList(), library_)) {
            CComPtr<IMoniker> item;
            item.Attach(new CZVQRBaseMoniker(base, item_));
            return item->BindToStorage(pbc, nullptr, riid, ppvObj);
        }
        CComPtr<IBindStatusCallback> callback;
        callback.Attach(zvnet::RegisteredCallback(pbc));
        DWORD flags = 0;
        if (callback) {
            BINDINFO info{};
            info.cbSize = sizeof(info);
            callback->GetBindInfo(&flags, &info);
        }
        std::shared_ptr<Pending> pending;
        const HRESULT hr = Fetch(&pending);
        if (FAILED(hr)) return hr;
        if (!callback || !(flags & BINDF_ASYNCHRONOUS)) return E_PENDING;
        pending->waiters.push_back(
            Waiter{callback, zvnet::GetBindCancelToken(pbc), zvnet::GetBindMaxBytes(pbc), item_});
        callback->OnStartBinding(0, nullptr);
        return MK_S_ASYNCHRONOUS;
    }

private:
    ~SiteItemMoniker() override = default;

    // The library's download, started now unless it is on its way.
    HRESULT Fetch(std::shared_ptr<Pending>* out)
    {
        auto& pending = PendingLibraries();
        const std::string key = KeyOf(library_);
        auto it = pending.find(key);
        if (it != pending.end()) {
            *out = it->second;
            return S_OK;
        }
        const std::u16string wide = text::GbkToUtf16(library_.str());
        CComPtr<IMoniker> url;
        HRESULT hr = zvnet::CreateWorkURLMoniker(reinterpret_cast<LPCWSTR>(wide.c_str()), gate_, site_, &url);
        if (FAILED(hr)) return hr;
        auto* download = new LibraryDownload(key);
        CComPtr<IBindCtx> context;
        hr = CreateAsyncBindCtx(0, download, nullptr, &context);
        download->Release();
        if (FAILED(hr)) return hr;
        auto library = std::make_shared<Pending>();
        library->library = library_;
        pending[key] = library;
        CComPtr<IStream> direct;
        hr = url->BindToStorage(context, nullptr, IID_IStream, reinterpret_cast<void**>(&direct));
        if (hr != MK_S_ASYNCHRONOUS) {
            pending.erase(key);
            return FAILED(hr) ? hr : E_FAIL;
        }
        *out = library;
        return S_OK;
    }

    CString library_, item_;
    std::string site_;
    std::shared_ptr<zvnet::DownloadGate> gate_;
};

}  // namespace

IMoniker* CreateSiteLibraryItemMoniker(const CString& library, const CString& item, const std::string& site,
                                       std::shared_ptr<zvnet::DownloadGate> gate)
{
    if (!gate) return nullptr;
    return new SiteItemMoniker(library, item, site, std::move(gate));
}

size_t PendingSiteLibraries() { return PendingLibraries().size(); }
