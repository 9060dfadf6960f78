/*
 * Binds an address to its bytes as a stream. CreateURLMoniker parses the text once into a
 * UrlMoniker, and BindToStorage gathers what the bind context, the moniker and the settings say
 * into a Transfer. A material the gate already keeps or has refused is answered from there;
 * otherwise the transfer runs in the call or, for an asynchronous callback, on its own with a
 * ticket posted at its end. Both fetch routes finish in Deliver, which makes the stream, and Tell,
 * which notifies the callback. The moniker's gate and redirect site are fallbacks read when a
 * binding starts.
 */
#include "platform/net/urlmoniker.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>

#include "platform/com/ccomptr.h"
#include "platform/net/address.h"
#include "platform/net/completion.h"
#include "platform/net/keptmaterials.h"
#include "platform/net/settings.h"
#include "platform/net/transfer.h"
#include "platform/storage/memstream.h"
#include "platform/text/codepage.h"

namespace {

using zvnet::CancelToken;
using zvnet::detail::Transfer;

// The result points into s, so s must outlive every use of it; a temporary lasts only to the end
// of the full expression that makes it.
LPCWSTR Wide(const std::u16string& s) { return reinterpret_cast<LPCWSTR>(s.c_str()); }

// Each byte becomes one UTF-16 unit, which gives the right text just for bytes below 0x80.
std::u16string WidenAscii(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Tells the callback (if any) how a binding ended: the stream (counted by the caller) of
// one that succeeded, else the failure and its text.
void Tell(IBindStatusCallback* callback, IStream* stream, HRESULT hr, const std::string& error, const CancelToken& token,
          const std::u16string& url)
{
    if (!callback) return;
    if (stream) {
        STATSTG st{};
        stream->Stat(&st, STATFLAG_NONAME);
        // Clamped before the cast, which would otherwise keep the low 32 bits: a size of
        // 0x100000005 would be told as 5 instead of 0xFFFFFFFF.
        const auto size = static_cast<DWORD>(std::min<uint64_t>(st.cbSize.QuadPart, 0xFFFFFFFFu));
        FORMATETC format{0, nullptr, DVASPECT_CONTENT, -1, TYMED_ISTREAM};
        STGMEDIUM medium{};
        medium.tymed = TYMED_ISTREAM;
        medium.pstm = stream;
        // No reference is added for the medium. The caller drops its own count later, so a
        // callback that wants the stream beyond this call has to AddRef it.
        medium.pUnkForRelease = nullptr;
        callback->OnDataAvailable(BSCF_FIRSTDATANOTIFICATION | BSCF_LASTDATANOTIFICATION | BSCF_DATAFULLYAVAILABLE,
                                  size, &format, &medium);
        // The callback may cancel from inside any notification, so the token is read again before
        // each of the next two.
        if (!token.IsCancelled()) callback->OnProgress(size, size, BINDSTATUS_ENDDOWNLOADDATA, Wide(url));
        if (!token.IsCancelled()) callback->OnStopBinding(S_OK, nullptr);
    } else {
        callback->OnStopBinding(hr, Wide(WidenAscii(error)));
    }
}

// Tells the callback (if any) how the transfer ended and gives the stream (counted) of a
// transfer that succeeded. A work's material that came is kept by its gate first, even
// when its owner has gone meanwhile; nothing at all is told once the owner has cancelled.
IStream* Deliver(IBindStatusCallback* callback, Transfer& t, const std::u16string& url, bool keeps)
{
    // A failure to make the stream changes hr but not t.result, so a caller has to take a null
    // return as a failure even when t.result succeeded.
    HRESULT hr = t.result;
    IStream* stream = nullptr;
    // The stream takes the bytes over, with their share of the work's budget.
    if (SUCCEEDED(hr) && (keeps || !t.token.IsCancelled())) {
        stream = CreateMemStreamOnBytes(std::move(t.data), std::move(t.charge));
        if (!stream) {
            hr = E_OUTOFMEMORY;
            t.error = "out of memory";
        } else if (keeps) {
            t.gate->Kept().Keep(t.address.location, stream);
        }
    }
    // The size that did not fit is noted under the location, which lets the Refused test in
    // BindToStorage answer a later request without a fetch.
    if (FAILED(hr) && t.refusedBytes && t.gate) t.gate->Kept().NoteRefused(t.address.location, t.refusedBytes);
    // Swapping with an empty vector frees the buffer itself, which clear() need not do, so neither
    // bytes nor charge linger here while the callback runs.
    std::vector<BYTE>().swap(t.data);
    t.charge.reset();
    if (t.token.IsCancelled()) {
        if (stream) stream->Release();
        return nullptr;
    }
    Tell(callback, stream, hr, t.error, t.token, url);
    return stream;
}

// The text of a material the work's budget could not hold, asked for again.
const char* const kStillOverBudget = zvnet::kOverBudgetText;

// What a kept material gives a binding: its stream (counted), or a failure when it is
// longer than the binding may bring or not what the binding's head check wants.
HRESULT FromKept(IStream* kept, const Transfer& t)
{
    STATSTG st{};
    // A kept material may have been fetched under a larger limit: one of 300000 bytes is refused
    // to a binding that allows 200000, and one of exactly 200000 passes.
    if (FAILED(kept->Stat(&st, STATFLAG_NONAME)) || st.cbSize.QuadPart > t.settings.maxBytes)
        return INET_E_DATA_NOT_AVAILABLE;
    if (t.headCheck.accept) {
        const std::shared_ptr<const std::vector<BYTE>> bytes = ShareMemStreamBytes(kept);
        if (!bytes || !t.headCheck.accept(bytes->data(), bytes->size())) return INET_E_DATA_NOT_AVAILABLE;
    }
    return S_OK;
}

// A POST sends at most this much.
constexpr DWORD kMaxPostBytes = 1u << 26;

// The bytes a POST sends, from its stream (released here); false when they cannot be read.
bool ReadPostData(BINDINFO& info, std::vector<BYTE>* out)
{
    // With no medium at all (TYMED_NULL) the POST goes out with an empty body and this succeeds;
    // another kind of medium, or a null stream, fails.
    if (info.stgmedData.tymed != TYMED_ISTREAM || !info.stgmedData.pstm) return info.stgmedData.tymed == TYMED_NULL;
    IStream* stream = info.stgmedData.pstm;
    // Cleared because the reference is now held by the local pointer and released on each path
    // below; the struct must not keep a pointer to a released stream.
    info.stgmedData.pstm = nullptr;
    // Tested before the resize, so a count above the limit (1 << 26 = 67108864 bytes) allocates
    // nothing.
    if (info.cbstgmedData > kMaxPostBytes) {
        stream->Release();
        return false;
    }
    out->resize(info.cbstgmedData);
    ULONG got = 0;
    // A zero count succeeds without touching the stream. A short read is a failure: 60 bytes got
    // of 100 announced gives false, never a partly filled body.
    bool ok = out->empty() ||
              (SUCCEEDED(stream->Read(out->data(), info.cbstgmedData, &got)) && got == info.cbstgmedData);
    stream->Release();
    return ok;
}

// A reference-counted moniker whose text and parsed address stay fixed after construction. Binding
// is its main work; the composing and persisting methods mostly answer that they are not
// implemented, clearing their out pointers first where they have one.
class UrlMoniker final : public IMoniker {
public:
    UrlMoniker(std::u16string url, zvnet::Address address) : url_(std::move(url)), address_(std::move(address)) {}

    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IPersist || riid == IID_IPersistStream || riid == IID_IMoniker) {
            *ppv = static_cast<IMoniker*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override
    {
        // The count is kept in a local because refs_ is gone once the object has deleted itself.
        ULONG n = --refs_;
        if (n == 0) delete this;
        return n;
    }

    HRESULT GetClassID(CLSID*) override { return E_NOTIMPL; }
    HRESULT IsDirty() override { return S_FALSE; }
    HRESULT Load(IStream*) override { return E_NOTIMPL; }
    HRESULT Save(IStream*, BOOL) override { return E_NOTIMPL; }
    HRESULT GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }

    HRESULT BindToObject(IBindCtx*, IMoniker*, REFIID, void** ppvResult) override
    {
        if (ppvResult) *ppvResult = nullptr;
        return E_NOTIMPL;
    }

    // Runs in a fixed order: read the callback's bind info, fill the transfer, check the gate, try
    // the kept materials, then fetch. Returns made before OnStartBinding leave the callback
    // without any notification, so there the caller learns of the failure from the result alone.
    HRESULT BindToStorage(IBindCtx* pbc, IMoniker*, REFIID riid, void** ppvObj) override
    {
        if (!ppvObj) return E_POINTER;
        *ppvObj = nullptr;
        if (riid != IID_IStream) return E_NOINTERFACE;

        CComPtr<IBindStatusCallback> callback;
        // Attach takes over the reference that RegisteredCallback returned, without adding
        // another.
        callback.Attach(zvnet::RegisteredCallback(pbc));
        DWORD flags = 0;
        auto transfer = std::make_shared<Transfer>();
        if (callback) {
            BINDINFO info{};
            info.cbSize = sizeof(info);
            callback->GetBindInfo(&flags, &info);
            if (info.dwBindVerb == BINDVERB_POST) {
                transfer->post = true;
                if (!ReadPostData(info, &transfer->postData)) return E_INVALIDARG;
            }
        }
        transfer->address = address_;
        transfer->settings = zvnet::GetSettings();
        // The bind context can lower the limit but not raise it: settings of 1000 with 400 here
        // give 400, with 5000 still 1000. Zero leaves the settings' limit.
        if (const uint32_t most = zvnet::GetBindMaxBytes(pbc))
            transfer->settings.maxBytes = std::min(transfer->settings.maxBytes, most);
        transfer->token = zvnet::GetBindCancelToken(pbc);
        transfer->redirectSite = zvnet::GetBindRedirectSite(pbc);
        // The context's site comes first and the moniker's fills in when that is empty. A gate
        // with a reach of its own replaces both further down.
        if (transfer->redirectSite.empty()) transfer->redirectSite = redirectSite_;
        transfer->gate = zvnet::GetBindGate(pbc);
        if (!transfer->gate) transfer->gate = gate_;
        // Every byte fetched is some work's: with no work's gate nothing is fetched, and
        // only what the work may reach; a work from a site is redirected only within it.
        if (!transfer->gate || !transfer->gate->Reaches(address_)) return E_ACCESSDENIED;
        const std::string& reach = transfer->gate->Reach();
        if (reach != zvnet::kAnySite) transfer->redirectSite = reach;
        transfer->headCheck = zvnet::GetBindHeadCheck(pbc);

        // A material the work has, or one its budget could not hold and still cannot, ends
        // without a fetch.
        const bool keeps = zvnet::GetBindKeeps(pbc) && !transfer->post && !transfer->gate->IsScriptLane();
        CComPtr<IStream> kept;
        // S_FALSE marks that nothing is known yet. FromKept returns S_OK or a failure, never
        // S_FALSE, so any other value below means the answer is settled.
        HRESULT known = S_FALSE;
        if (keeps) kept.Attach(transfer->gate->Kept().Find(address_.location));
        if (kept)
            known = FromKept(kept, *transfer);
        else if (!transfer->post && transfer->gate->Kept().Refused(address_.location, *transfer->gate))
            known = INET_E_DATA_NOT_AVAILABLE;
        if (known != S_FALSE) {
            // From here on a non-null kept means success; the error text, the notifications and
            // the result all rely on that.
            if (FAILED(known)) kept.Release();
            const std::string error = kept ? std::string() : std::string(kStillOverBudget);
            if (callback && (flags & BINDF_ASYNCHRONOUS)) {
                zvnet::detail::Ticket ticket;
                // The closure runs after this call has returned, so it captures its own references
                // and copies instead of this object's members.
                CComPtr<IBindStatusCallback> held = callback;
                CComPtr<IStream> stream = kept;
                const CancelToken token = transfer->token;
                const std::u16string url = url_;
                // The ending is registered first because that yields the ticket to post. If it
                // fails, nothing has been started and the callback has heard nothing.
                if (!zvnet::detail::Expect(
                        [held, stream, known, error, token, url] {
                            if (!token.IsCancelled()) Tell(held, stream, known, error, token, url);
                        },
                        text::GbkToUtf8(text::Utf16ToGbk(url_)), &ticket))
                    return E_FAIL;
                // Told before the ticket is posted, so that the end cannot be queued ahead of the
                // start.
                callback->OnStartBinding(0, nullptr);
                zvnet::detail::Post(ticket);
                return MK_S_ASYNCHRONOUS;
            }
            if (callback) callback->OnStartBinding(0, nullptr);
            Tell(callback, kept, known, error, transfer->token, url_);
            // Detach below passes the one reference held here to the caller; on failure there is
            // none to pass and *ppvObj stays null.
            if (!kept) return known;
            *ppvObj = kept.Detach();
            return S_OK;
        }

        if (callback && (flags & BINDF_ASYNCHRONOUS)) {
            zvnet::detail::Ticket ticket;
            std::u16string url = url_;
            CComPtr<IBindStatusCallback> held = callback;
            // Registers two closures under one ticket: the first ends the binding, the second
            // passes on progress. Both share ownership of the transfer, which keeps it alive after
            // this call returns.
            bool expected = zvnet::detail::Expect(
                [held, transfer, url, keeps] {
                    IStream* stream = Deliver(held, *transfer, url, keeps);
                    // Drops the count Deliver gave. An asynchronous binding has no caller to hand
                    // it to, so the stream lives on only where a callback or the kept materials
                    // hold it.
                    if (stream) stream->Release();
                },
                [held, transfer, url](uint64_t got, uint64_t total) {
                    // Counts past what a callback takes are held at its most.
                    const auto most = static_cast<uint64_t>(0xFFFFFFFFu);
                    if (!transfer->token.IsCancelled())
                        held->OnProgress(static_cast<ULONG>(std::min(got, most)),
                                         static_cast<ULONG>(std::min(total, most)), BINDSTATUS_DOWNLOADINGDATA,
                                         Wide(url));
                },
                text::GbkToUtf8(text::Utf16ToGbk(url_)), &ticket);
            if (!expected) return E_FAIL;
            // The hook carries the ticket alone and goes through Note, so the transfer does not
            // call the callback directly. It has to be set before StartTransfer, after which the
            // transfer may be running.
            if (zvnet::GetBindReportsProgress(pbc))
                transfer->progress = [ticket](uint64_t got, uint64_t total) {
                    zvnet::detail::Note(ticket, got, total);
                };
            callback->OnStartBinding(0, nullptr);
            zvnet::detail::StartTransfer(transfer, [ticket] { zvnet::detail::Post(ticket); });
            return MK_S_ASYNCHRONOUS;
        }

        if (callback) callback->OnStartBinding(0, nullptr);
        zvnet::detail::RunTransfer(*transfer);
        IStream* stream = Deliver(callback, *transfer, url_, keeps);
        // A null stream with a successful result means the binding was cancelled or the stream
        // could not be made; E_FAIL keeps that from being returned as success.
        if (!stream) return FAILED(transfer->result) ? transfer->result : E_FAIL;
        *ppvObj = stream;
        return S_OK;
    }

    HRESULT Reduce(IBindCtx*, DWORD, IMoniker** ppmkToLeft, IMoniker** ppmkReduced) override
    {
        if (ppmkToLeft) *ppmkToLeft = nullptr;
        if (!ppmkReduced) return E_POINTER;
        // The caller gets a counted reference to this same moniker, since a URL moniker has no
        // simpler form.
        AddRef();
        *ppmkReduced = this;
        return MK_S_REDUCED_TO_SELF;
    }
    HRESULT ComposeWith(IMoniker*, BOOL, IMoniker** ppmkComposite) override
    {
        if (ppmkComposite) *ppmkComposite = nullptr;
        return E_NOTIMPL;
    }
    HRESULT Enum(BOOL, IEnumMoniker** ppenum) override
    {
        if (ppenum) *ppenum = nullptr;
        return S_OK;
    }
    HRESULT IsEqual(IMoniker* other) override
    {
        // The cast gives null for a null pointer or another class of moniker, and both count as
        // unequal. The texts are compared exactly, so two spellings of one address differ.
        auto* o = dynamic_cast<UrlMoniker*>(other);
        return o && o->url_ == url_ ? S_OK : S_FALSE;
    }
    HRESULT Hash(DWORD* pdwHash) override
    {
        if (!pdwHash) return E_POINTER;
        DWORD h = 0;
        // Built from the same text IsEqual compares, so equal monikers hash alike. For "ab": 0 *
        // 31 + 97 = 97, then 97 * 31 + 98 = 3105. Overflow wraps, the type being unsigned.
        for (char16_t c : url_) h = h * 31 + c;
        *pdwHash = h;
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
        return E_NOTIMPL;
    }
    HRESULT RelativePathTo(IMoniker*, IMoniker** ppmkRelPath) override
    {
        if (ppmkRelPath) *ppmkRelPath = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetDisplayName(IBindCtx*, IMoniker*, LPOLESTR* ppszDisplayName) override
    {
        if (!ppszDisplayName) return E_POINTER;
        // The extra character is the terminating zero. The block comes from CoTaskMemAlloc, so the
        // caller frees it with CoTaskMemFree.
        size_t bytes = (url_.size() + 1) * sizeof(OLECHAR);
        auto* name = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
        if (!name) return E_OUTOFMEMORY;
        std::memcpy(name, url_.c_str(), bytes);
        *ppszDisplayName = name;
        return S_OK;
    }
    HRESULT ParseDisplayName(IBindCtx*, IMoniker*, LPOLESTR, ULONG* pchEaten, IMoniker** ppmkOut) override
    {
        if (pchEaten) *pchEaten = 0;
        if (ppmkOut) *ppmkOut = nullptr;
        return E_NOTIMPL;
    }
    HRESULT IsSystemMoniker(DWORD* pdwMksys) override
    {
        if (!pdwMksys) return E_POINTER;
        *pdwMksys = MKSYS_URLMONIKER;
        return S_OK;
    }

    // Used when the bind context names no redirect site; empty means that the moniker names none
    // either.
    std::string redirectSite_;
    std::shared_ptr<zvnet::DownloadGate> gate_;

private:
    // Private, so that the object can end only through Release and never on the stack or by an
    // outside delete.
    ~UrlMoniker() override = default;

    // Starts at 1: the creator owns the first reference, which is why CreateURLMoniker stores the
    // new object without an AddRef.
    std::atomic<ULONG> refs_{1};
    std::u16string url_;
    zvnet::Address address_;
};

}  // namespace

HRESULT CreateURLMoniker(IMoniker* pmkContext, LPCWSTR szURL, IMoniker** ppmk)
{
    if (!ppmk) return E_POINTER;
    *ppmk = nullptr;
    // *ppmk is already null here, so each failure below leaves the caller with no moniker.
    if (!szURL || pmkContext) return E_INVALIDARG;
    std::u16string url;
    for (LPCWSTR p = szURL; *p; ++p) url += static_cast<char16_t>(*p);
    zvnet::Address address = zvnet::ParseAddress(text::Utf16ToGbk(url));
    if (address.kind == zvnet::AddressKind::Invalid) return MK_E_SYNTAX;
    *ppmk = new UrlMoniker(std::move(url), std::move(address));
    return S_OK;
}

namespace zvnet {

// Leans on CreateURLMoniker for the parsing and then fills in the two fallbacks. The gate is
// tested before anything is created, so a refusal leaves nothing to release.
HRESULT CreateWorkURLMoniker(LPCWSTR szURL, std::shared_ptr<DownloadGate> gate, const std::string& redirectSite,
                             IMoniker** ppmk)
{
    if (!ppmk) return E_POINTER;
    *ppmk = nullptr;
    if (!gate) return E_INVALIDARG;
    HRESULT hr = CreateURLMoniker(nullptr, szURL, ppmk);
    if (FAILED(hr)) return hr;
    // A static cast is enough because CreateURLMoniker makes no other class.
    auto* moniker = static_cast<UrlMoniker*>(*ppmk);
    moniker->redirectSite_ = redirectSite;
    moniker->gate_ = std::move(gate);
    return hr;
}

size_t PendingBindings() { return detail::ExpectedCount(); }

// Affects later bindings only, as BindToStorage copies the site into each transfer. A null pmk
// fails the cast and gives E_INVALIDARG.
HRESULT SetMonikerRedirectSite(IMoniker* pmk, const std::string& site)
{
    auto* moniker = dynamic_cast<UrlMoniker*>(pmk);
    if (!moniker) return E_INVALIDARG;
    moniker->redirectSite_ = site;
    return S_OK;
}

HRESULT SetMonikerGate(IMoniker* pmk, std::shared_ptr<DownloadGate> gate)
{
    auto* moniker = dynamic_cast<UrlMoniker*>(pmk);
    if (!moniker) return E_INVALIDARG;
    // A null gate is accepted and removes the fallback: bindings whose context names no gate then
    // end with E_ACCESSDENIED.
    moniker->gate_ = std::move(gate);
    return S_OK;
}

}  // namespace zvnet
