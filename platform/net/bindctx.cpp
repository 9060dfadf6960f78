/*
 * Implements the bind context as a reference-counted object that owns references to a list of
 * bound objects and a map of named parameters, and also carries plain settings for a download. The
 * zvnet functions reach those settings by casting the interface back to the concrete class, so a
 * setter refuses a null or foreign context while a getter answers with the default. Only the
 * reference count is atomic; the containers and settings have no lock here.
 */
#include "platform/net/bindctx.h"

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/moniker.h"

const IID IID_IBindCtx = {0x0000000e, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

namespace {

class BindCtx final : public IBindCtx {
public:
    // The size is fixed here once; SetBindOptions and GetBindOptions copy the other three fields
    // and leave cbStruct alone on both sides.
    BindCtx() { options_.cbStruct = sizeof(BIND_OPTS); }

    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IBindCtx) {
            *ppv = static_cast<IBindCtx*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override
    {
        // The count is kept in a local because refs_ is gone after the delete.
        ULONG n = --refs_;
        if (n == 0) delete this;
        return n;
    }

    HRESULT RegisterObjectBound(IUnknown* punk) override
    {
        if (!punk) return E_INVALIDARG;
        punk->AddRef();
        // Duplicates are allowed: an object registered twice is held twice and needs two
        // revocations, or one ReleaseBoundObjects.
        bound_.push_back(punk);
        return S_OK;
    }
    HRESULT RevokeObjectBound(IUnknown* punk) override
    {
        for (auto it = bound_.begin(); it != bound_.end(); ++it) {
            if (*it == punk) {
                // The entry goes before the reference is given back, because Release may destroy
                // the object and run code that calls into this context again. The loop returns at
                // once, as erase has invalidated the iterator.
                bound_.erase(it);
                punk->Release();
                return S_OK;
            }
        }
        return MK_E_NOTBOUND;
    }
    HRESULT ReleaseBoundObjects() override
    {
        std::vector<IUnknown*> bound;
        // Emptying the member first means that an object which registers or revokes something
        // while being released changes bound_, not the vector being walked.
        bound.swap(bound_);
        for (IUnknown* p : bound) p->Release();
        return S_OK;
    }
    HRESULT SetBindOptions(BIND_OPTS* opts) override
    {
        if (!opts) return E_INVALIDARG;
        options_.grfFlags = opts->grfFlags;
        options_.grfMode = opts->grfMode;
        options_.dwTickCountDeadline = opts->dwTickCountDeadline;
        return S_OK;
    }
    HRESULT GetBindOptions(BIND_OPTS* opts) override
    {
        if (!opts) return E_INVALIDARG;
        opts->grfFlags = options_.grfFlags;
        opts->grfMode = options_.grfMode;
        opts->dwTickCountDeadline = options_.dwTickCountDeadline;
        return S_OK;
    }
    HRESULT GetRunningObjectTable(IRunningObjectTable** pprot) override
    {
        if (pprot) *pprot = nullptr;
        return E_NOTIMPL;
    }
    HRESULT RegisterObjectParam(LPOLESTR key, IUnknown* punk) override
    {
        if (!key || !punk) return E_INVALIDARG;
        // The new reference is taken before the old one is dropped, so registering the same object
        // again under its key cannot destroy it in between.
        punk->AddRef();
        // For a new key operator[] inserts a null slot, which the test below tells apart from a
        // replacement.
        IUnknown*& slot = params_[key];
        if (slot) slot->Release();
        slot = punk;
        return S_OK;
    }
    HRESULT GetObjectParam(LPOLESTR key, IUnknown** ppunk) override
    {
        if (!ppunk) return E_POINTER;
        *ppunk = nullptr;
        if (!key) return E_INVALIDARG;
        // The map is keyed by the string's contents, so any buffer with the same text finds the
        // entry. The caller gets a reference of its own and must release it.
        auto it = params_.find(key);
        if (it == params_.end()) return E_FAIL;
        *ppunk = it->second;
        (*ppunk)->AddRef();
        return S_OK;
    }
    HRESULT EnumObjectParam(IEnumString** ppenum) override
    {
        if (ppenum) *ppenum = nullptr;
        return E_NOTIMPL;
    }
    HRESULT RevokeObjectParam(LPOLESTR key) override
    {
        if (!key) return E_INVALIDARG;
        auto it = params_.find(key);
        // S_FALSE is a success code, so SUCCEEDED does not tell a missing key from a removed one.
        if (it == params_.end()) return S_FALSE;
        IUnknown* p = it->second;
        params_.erase(it);
        p->Release();
        return S_OK;
    }

    zvnet::CancelToken token;
    std::string redirectSite;
    uint32_t maxBytes = 0;
    bool reportsProgress = false;
    bool keeps = false;
    std::shared_ptr<zvnet::DownloadGate> gate;
    zvnet::HeadCheck headCheck;

private:
    // Being private, it leaves Release as the way to end the object from outside, and rules out
    // instances on the stack.
    ~BindCtx() override
    {
        ReleaseBoundObjects();
        std::map<std::u16string, IUnknown*> params;
        // Swapped out for the same reason as the bound objects: a released parameter may still
        // call into this context.
        params.swap(params_);
        for (auto& p : params) p.second->Release();
    }

    // Starts at one, the reference that CreateBindCtx hands to its caller.
    std::atomic<ULONG> refs_{1};
    BIND_OPTS options_{};
    std::vector<IUnknown*> bound_;
    std::map<std::u16string, IUnknown*> params_;
};

}  // namespace

HRESULT CreateBindCtx(DWORD reserved, IBindCtx** ppbc)
{
    if (!ppbc) return E_POINTER;
    *ppbc = nullptr;
    // Tested after the out pointer is cleared, so a refused call leaves null there.
    if (reserved) return E_INVALIDARG;
    *ppbc = new BindCtx;
    return S_OK;
}

namespace zvnet {

HRESULT SetBindCancelToken(IBindCtx* pbc, const CancelToken& token)
{
    // The cast gives null for a null pbc as well as for another implementation of the interface,
    // so one test covers both.
    auto* ctx = dynamic_cast<BindCtx*>(pbc);
    if (!ctx) return E_INVALIDARG;
    ctx->token = token;
    return S_OK;
}

CancelToken GetBindCancelToken(IBindCtx* pbc)
{
    auto* ctx = dynamic_cast<BindCtx*>(pbc);
    return ctx ? ctx->token : CancelToken();
}

HRESULT SetBindRedirectSite(IBindCtx* pbc, const std::string& site)
{
    auto* ctx = dynamic_cast<BindCtx*>(pbc);
    if (!ctx) return E_INVALIDARG;
    ctx->redirectSite = site;
    return S_OK;
}

std::string GetBindRedirectSite(IBindCtx* pbc)
{
    auto* ctx = dynamic_cast<BindCtx*>(pbc);
    return ctx ? ctx->redirectSite : std::string();
}

HRESULT SetBindMaxBytes(IBindCtx* pbc, uint32_t bytes)
{
    auto* ctx = dynamic_cast<BindCtx*>(pbc);
    if (!ctx) return E_INVALIDARG;
    ctx->maxBytes = bytes;
    return S_OK;
}

uint32_t GetBindMaxBytes(IBindCtx* pbc)
{
    auto* ctx = dynamic_cast<BindCtx*>(pbc);
    return ctx ? ctx->maxBytes : 0;
}

HRESULT SetBindGate(IBindCtx* pbc, std::shared_ptr<DownloadGate> gate)
{
    auto* ctx = dynamic_cast<BindCtx*>(pbc);
    if (!ctx) return E_INVALIDARG;
    ctx->gate = std::move(gate);
    return S_OK;
}

std::shared_ptr<DownloadGate> GetBindGate(IBindCtx* pbc)
{
    auto* ctx = dynamic_cast<BindCtx*>(pbc);
    // The returned shared_ptr shares ownership, so the gate outlives the context for as long as
    // the caller keeps it.
    return ctx ? ctx->gate : nullptr;
}

HRESULT SetBindReportsProgress(IBindCtx* pbc, bool on)
{
    auto* ctx = dynamic_cast<BindCtx*>(pbc);
    if (!ctx) return E_INVALIDARG;
    ctx->reportsProgress = on;
    return S_OK;
}

bool GetBindReportsProgress(IBindCtx* pbc)
{
    auto* ctx = dynamic_cast<BindCtx*>(pbc);
    return ctx && ctx->reportsProgress;
}

HRESULT SetBindKeeps(IBindCtx* pbc, bool on)
{
    auto* ctx = dynamic_cast<BindCtx*>(pbc);
    if (!ctx) return E_INVALIDARG;
    ctx->keeps = on;
    return S_OK;
}

bool GetBindKeeps(IBindCtx* pbc)
{
    auto* ctx = dynamic_cast<BindCtx*>(pbc);
    return ctx && ctx->keeps;
}

HRESULT SetBindHeadCheck(IBindCtx* pbc, HeadCheck check)
{
    auto* ctx = dynamic_cast<BindCtx*>(pbc);
    if (!ctx) return E_INVALIDARG;
    ctx->headCheck = std::move(check);
    return S_OK;
}

HeadCheck GetBindHeadCheck(IBindCtx* pbc)
{
    auto* ctx = dynamic_cast<BindCtx*>(pbc);
    // With none set, accept is an empty function; calling it would throw std::bad_function_call,
    // so test it first.
    return ctx ? ctx->headCheck : HeadCheck{};
}

}  // namespace zvnet
