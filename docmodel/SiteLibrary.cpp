#include "docmodel/SiteLibrary.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <deque>
#include <map>
#include <thread>
#include <utility>
#include <vector>

#include "docmodel/MaterialMoniker.h"
#include "docmodel/ZVQRBaseMoniker.h"
#include "platform/com/ccomptr.h"
#include "platform/com/comobject.h"
#include "platform/net/bindctx.h"
#include "platform/net/bindstatuscallback.h"
#include "platform/net/offthread.h"
#include "platform/net/storagemoniker.h"
#include "platform/net/urlmoniker.h"
#include "platform/picture/plbudget.h"
#include "platform/storage/docfile.h"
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
    std::weak_ptr<zvnet::DownloadGate> gate;  // of the work that fetched it
    std::string site;                         // where its redirects may lead
    bool fetching = false;                    // its download runs
    bool queued = false;                      // it waits its turn
};

// The line on the error output for a library the work's memory cannot hold.
const char kMessageOverBudget[] = "素材库 %s 不能打开：作品的内存放不下它\n";

// A library that came from a site and is in the module's list: the work whose budget holds
// its bytes (through that work's gate) and the charge itself.
struct Kept {
    CMaterialBase* base;
    std::weak_ptr<zvnet::DownloadGate> gate;
    uint64_t bytes;
    uint64_t used;  // when it was last bound, in binds of all libraries
};

// Oldest use first; the user-interface thread's own.
std::vector<Kept>& KeptLibraries()
{
    static auto* kept = new std::vector<Kept>;
    return *kept;
}

uint64_t g_binds = 0;

Kept* KeptOf(CMaterialBase* base)
{
    for (Kept& k : KeptLibraries())
        if (k.base == base) return &k;
    return nullptr;
}

// The thread the libraries came on: only there may one be dropped.
std::atomic<std::thread::id>& LibraryThread()
{
    static std::atomic<std::thread::id> id{std::thread::id()};
    return id;
}

// Takes the library out of the module's list and closes it (it is not in use).
void Drop(size_t at)
{
    std::vector<Kept>& kept = KeptLibraries();
    CMaterialBase* base = kept[at].base;
    kept.erase(kept.begin() + static_cast<ptrdiff_t>(at));
    CList<tagMaterialInfo>& list = GetMaterialLibraryList();
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        const POSITION here = pos;
        if (list.GetNext(pos).pBase == base) list.RemoveAt(here);
    }
    delete base;
}

// The ceiling asks for room: libraries no open work holds go first.
bool ReclaimForCeiling(long long wanted) { return DropUnusedSiteLibraries(wanted, nullptr); }

// The library, bound for the work of gate: a library another work fetched is charged to
// this one from now on. False when this work's budget cannot hold it.
bool Claim(Kept& kept, const std::shared_ptr<zvnet::DownloadGate>& gate)
{
    kept.used = ++g_binds;
    if (kept.gate.lock() == gate) return true;
    std::shared_ptr<void> charge = gate->Take(kept.bytes);
    if (!charge) return false;
    kept.base->SetKept(std::move(charge));
    kept.gate = gate;
    return true;
}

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

// Libraries waiting for their download to start, by key, in the order they were asked for.
// A work fetches one library at a time: libraries fetched side by side would each take a
// part of the work's budget as they arrive, and one that fits could fail for the part the
// others held.
std::deque<std::string>& QueuedLibraries()
{
    static auto* queued = new std::deque<std::string>;
    return *queued;
}

bool FetchingFor(const zvnet::DownloadGate* gate)
{
    for (const auto& [key, library] : PendingLibraries())
        if (library->fetching && library->gate.lock().get() == gate) return true;
    return false;
}

// Whether a binding's text is that text (ASCII).
bool Says(LPCWSTR said, const char* text)
{
    if (!said) return false;
    size_t i = 0;
    for (; text[i]; ++i)
        if (said[i] != static_cast<WCHAR>(static_cast<unsigned char>(text[i]))) return false;
    return said[i] == 0;
}

// The download of a library asked for, started now, the library entered in the pending
// list under key (where it stays when the download cannot start).
HRESULT StartDownload(const std::string& key, const std::shared_ptr<Pending>& library);
// Starts the download of each queued library whose work fetches none now; a library whose
// work has closed, or whose download cannot start, fails its waiters.
void StartQueued();

// Tells once for each work that its memory cannot hold the library.
void TellOverBudget(const std::string& key, const CString& library, const std::weak_ptr<zvnet::DownloadGate>& gate)
{
    static auto* told = new std::map<std::string, std::weak_ptr<zvnet::DownloadGate>>;
    const std::shared_ptr<zvnet::DownloadGate> work = gate.lock();
    auto it = told->find(key);
    if (it != told->end() && it->second.lock() == work) return;
    (*told)[key] = gate;
    CString line;
    line.Format(kMessageOverBudget, library.GetString());
    std::fputs(text::GbkToUtf8(line.GetString()).c_str(), stderr);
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

// A library's memory file, closed unless taken (the finish that takes it may never run).
struct LibraryFile {
    int fd = -1;
    ~LibraryFile()
    {
        if (fd >= 0) ::close(fd);
    }
    int Take() { return std::exchange(fd, -1); }
};

// The library ready (came: it was downloaded; file: its memory file, -1 when there is none):
// it joins the module's list (when anyone still wants it) and every waiter hears of its item,
// or of the failure.
void Ready(const std::string& key, bool came, LibraryFile& file, std::shared_ptr<void> kept, uint64_t size)
{
    auto& pending = PendingLibraries();
    auto it = pending.find(key);
    if (it == pending.end()) return;
    const std::shared_ptr<Pending> library = it->second;
    pending.erase(it);
    // What came is kept for its work while the work's budget holds it, whether or not
    // anyone waits for it now: a page entered again finds it.
    CMaterialBase* base = nullptr;
    if (came) {
        CList<tagMaterialInfo>& list = GetMaterialLibraryList();
        base = FindMaterialLibrary(list, library->library);
        if (!base && file.fd >= 0) {
            base = CMaterialBase::OpenOnMemoryFile(library->library, file.Take(), std::move(kept));
            if (base) {
                list.AddTail(tagMaterialInfo{library->library, base, 1});
                KeptLibraries().push_back(Kept{base, library->gate, size, ++g_binds});
                static const bool reclaims = [] {
                    LibraryThread() = std::this_thread::get_id();
                    PLPictureBudget::Process()->SetReclaim(ReclaimForCeiling);
                    return true;
                }();
                (void)reclaims;
            }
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

// The end of a library's download. Its bytes go into a memory file on a thread of their own
// (a library of a hundred megabytes takes tens of milliseconds to write), and it is ready
// when they are there; a binding that asks for it meanwhile waits with the others.
void Arrived(const std::string& key, IStream* stream, bool overBudget)
{
    auto& pending = PendingLibraries();
    auto it = pending.find(key);
    if (it == pending.end()) return;
    it->second->fetching = false;
    if (overBudget) TellOverBudget(key, it->second->library, it->second->gate);
    // The work's next library starts once this one's bytes have been taken over.
    struct Next {
        ~Next() { StartQueued(); }
    } next;
    auto file = std::make_shared<LibraryFile>();
    std::vector<BYTE> bytes;
    std::shared_ptr<void> kept;
    if (stream && !FindMaterialLibrary(GetMaterialLibraryList(), it->second->library) &&
        TakeMemStreamBytes(stream, &bytes, &kept)) {
        const uint64_t size = bytes.size();
        auto taken = std::make_shared<std::vector<BYTE>>(std::move(bytes));
        if (zvnet::RunOffThread([taken, file] { file->fd = cfb::MemoryFileOfTakenBytes(std::move(*taken)); },
                                [key, file, kept, size] { Ready(key, true, *file, kept, size); },
                                "the library " + key))
            return;
        file->fd = cfb::MemoryFileOfTakenBytes(std::move(*taken));
        Ready(key, true, *file, std::move(kept), size);
        return;
    }
    Ready(key, stream != nullptr, *file, nullptr, 0);
}

class LibraryDownload final : public ComObject<IBindStatusCallback> {
public:
    explicit LibraryDownload(std::string key) : key_(std::move(key)) {}

    HRESULT OnStartBinding(DWORD, IBinding*) override { return S_OK; }
    HRESULT GetPriority(LONG*) override { return S_OK; }
    HRESULT OnLowResource(DWORD) override { return S_OK; }
    HRESULT OnProgress(ULONG, ULONG, ULONG, LPCWSTR) override { return S_OK; }
    HRESULT OnStopBinding(HRESULT hresult, LPCWSTR error) override
    {
        CComPtr<IStream> stream;
        stream.Attach(stream_.Detach());
        const bool overBudget = FAILED(hresult) && Says(error, zvnet::kOverBudgetText);
        Arrived(key_, hresult == S_OK ? stream.p : nullptr, overBudget);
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

HRESULT StartDownload(const std::string& key, const std::shared_ptr<Pending>& library)
{
    const std::shared_ptr<zvnet::DownloadGate> gate = library->gate.lock();
    if (!gate || gate->IsClosed()) return E_FAIL;
    const std::u16string wide = text::GbkToUtf16(library->library.str());
    CComPtr<IMoniker> url;
    HRESULT hr = zvnet::CreateWorkURLMoniker(reinterpret_cast<LPCWSTR>(wide.c_str()), gate, library->site, &url);
    if (FAILED(hr)) return hr;
    auto* download = new LibraryDownload(key);
    CComPtr<IBindCtx> context;
    hr = CreateAsyncBindCtx(0, download, nullptr, &context);
    download->Release();
    if (FAILED(hr)) return hr;
    auto& pending = PendingLibraries();
    pending[key] = library;
    library->fetching = true;
    CComPtr<IStream> direct;
    hr = url->BindToStorage(context, nullptr, IID_IStream, reinterpret_cast<void**>(&direct));
    if (hr != MK_S_ASYNCHRONOUS) {
        library->fetching = false;
        return FAILED(hr) ? hr : E_FAIL;
    }
    return S_OK;
}

void StartQueued()
{
    std::deque<std::string>& queued = QueuedLibraries();
    auto& pending = PendingLibraries();
    // Failing a library tells its waiters, who may ask for more: the queue is looked at
    // again from its head after each.
    for (bool again = true; again;) {
        again = false;
        for (auto at = queued.begin(); at != queued.end(); ++at) {
            const std::string key = *at;
            auto it = pending.find(key);
            if (it == pending.end()) {
                queued.erase(at);
                again = true;
                break;
            }
            const std::shared_ptr<Pending> library = it->second;
            const std::shared_ptr<zvnet::DownloadGate> gate = library->gate.lock();
            if (gate && !gate->IsClosed() && FetchingFor(gate.get())) continue;
            queued.erase(at);
            library->queued = false;
            if (FAILED(StartDownload(key, library))) {
                LibraryFile none;
                Ready(key, false, none, nullptr, 0);
            }
            again = true;
            break;
        }
    }
}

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
            if (Kept* kept = KeptOf(base); kept && !Claim(*kept, gate_)) {
                // This work's budget cannot hold the library another work fetched.
                TellOverBudget(KeyOf(library_), library_, gate_);
                CComPtr<IBindStatusCallback> callback;
                callback.Attach(zvnet::RegisteredCallback(pbc));
                if (callback) callback->OnStopBinding(E_FAIL, nullptr);
                return E_FAIL;
            }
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

    // The library's download, started now unless it is on its way or another library of
    // the work is (then it waits its turn).
    HRESULT Fetch(std::shared_ptr<Pending>* out)
    {
        auto& pending = PendingLibraries();
        const std::string key = KeyOf(library_);
        auto it = pending.find(key);
        if (it != pending.end()) {
            *out = it->second;
            Pending& library = *it->second;
            // Waiting for a work that has closed, or for another: it is this work's now.
            if (!library.queued || library.gate.lock() == gate_) return S_OK;
            library.gate = gate_;
            library.site = site_;
            if (FetchingFor(gate_.get())) return S_OK;
            std::deque<std::string>& queued = QueuedLibraries();
            queued.erase(std::find(queued.begin(), queued.end(), key));
            library.queued = false;
            const HRESULT hr = StartDownload(key, *out);
            if (FAILED(hr)) {
                // Those who waited for it hear as they would have of its download.
                const std::vector<Waiter> waiters = std::move(library.waiters);
                pending.erase(key);
                for (const Waiter& w : waiters)
                    if (!w.token.IsCancelled()) w.callback->OnStopBinding(E_FAIL, nullptr);
            }
            return hr;
        }
        auto library = std::make_shared<Pending>();
        library->library = library_;
        library->gate = gate_;
        library->site = site_;
        if (FetchingFor(gate_.get())) {
            library->queued = true;
            pending[key] = library;
            QueuedLibraries().push_back(key);
        } else if (const HRESULT hr = StartDownload(key, library); FAILED(hr)) {
            pending.erase(key);
            return hr;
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

bool DropUnusedSiteLibraries(long long wanted, const zvnet::DownloadGate* of)
{
    if (std::this_thread::get_id() != LibraryThread()) return false;
    std::vector<Kept>& kept = KeptLibraries();
    // Least recently bound first.
    std::vector<size_t> order(kept.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return kept[a].used < kept[b].used; });
    std::vector<CMaterialBase*> drop;
    long long given = 0;
    for (size_t i : order) {
        if (given >= wanted) break;
        const Kept& k = kept[i];
        const std::shared_ptr<zvnet::DownloadGate> gate = k.gate.lock();
        if (of ? gate.get() != of : gate && !gate->IsClosed()) continue;
        if (!k.base->m_OpenList.IsEmpty()) continue;  // a stream of it is in use
        drop.push_back(k.base);
        given += static_cast<long long>(k.bytes);
    }
    for (CMaterialBase* base : drop)
        for (size_t i = 0; i < kept.size(); ++i)
            if (kept[i].base == base) {
                Drop(i);
                break;
            }
    return !drop.empty();
}

size_t KeptSiteLibraries() { return KeptLibraries().size(); }
