// Bind contexts: what one binding operation carries along (named object parameters,
// objects kept alive while it runs, options). A bind context of this layer also carries
// the cancellation token of the download it starts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/com/objidl.h"
#include "platform/net/cancel.h"
#include "platform/net/downloadgate.h"

struct IRunningObjectTable;  // not provided: GetRunningObjectTable answers E_NOTIMPL
struct IEnumString;          // not provided: EnumObjectParam answers E_NOTIMPL

struct BIND_OPTS {
    DWORD cbStruct;
    DWORD grfFlags;
    DWORD grfMode;
    DWORD dwTickCountDeadline;
};

extern const IID IID_IBindCtx;

struct IBindCtx : IUnknown {
    virtual HRESULT RegisterObjectBound(IUnknown* punk) = 0;
    virtual HRESULT RevokeObjectBound(IUnknown* punk) = 0;
    virtual HRESULT ReleaseBoundObjects() = 0;
    virtual HRESULT SetBindOptions(BIND_OPTS* pbindopts) = 0;
    virtual HRESULT GetBindOptions(BIND_OPTS* pbindopts) = 0;
    virtual HRESULT GetRunningObjectTable(IRunningObjectTable** pprot) = 0;
    // Keys compare exactly; registering a key again replaces its object.
    virtual HRESULT RegisterObjectParam(LPOLESTR pszKey, IUnknown* punk) = 0;
    // E_FAIL (and null) for a key that is not registered.
    virtual HRESULT GetObjectParam(LPOLESTR pszKey, IUnknown** ppunk) = 0;
    virtual HRESULT EnumObjectParam(IEnumString** ppenum) = 0;
    virtual HRESULT RevokeObjectParam(LPOLESTR pszKey) = 0;
};
typedef IBindCtx* LPBC;

ZV_DEFINE_UUIDOF(IBindCtx, IID_IBindCtx)

// A new, empty bind context (a plain one: bindings through it are synchronous).
HRESULT CreateBindCtx(DWORD reserved, IBindCtx** ppbc);

namespace zvnet {

// The token a download started through this bind context watches: once it reads
// cancelled, the download stops and its status callback hears nothing more.
// E_INVALIDARG for a bind context not made by this layer.
HRESULT SetBindCancelToken(IBindCtx* pbc, const CancelToken& token);
// The token set on the bind context; a token that is never cancelled when none was set.
CancelToken GetBindCancelToken(IBindCtx* pbc);

// Where redirects of a download started through this bind context may lead: the site
// (as SiteOf writes it) of the work that asked, kAnySite, or "" (the default): the site
// of the address fetched. E_INVALIDARG for a bind context not made by this layer.
HRESULT SetBindRedirectSite(IBindCtx* pbc, const std::string& site);
std::string GetBindRedirectSite(IBindCtx* pbc);

// The most bytes a download started through this bind context may bring, below the
// process's limit: a longer resource fails as soon as it is known to be longer, before it
// is held whole. 0 (the default): the process's limit alone. E_INVALIDARG as above.
HRESULT SetBindMaxBytes(IBindCtx* pbc, uint32_t bytes);
uint32_t GetBindMaxBytes(IBindCtx* pbc);

// The gate of the work a download started through this bind context is for
// (downloadgate.h); none (the default): the moniker's, else the download is held to its
// byte cap alone. E_INVALIDARG as above.
HRESULT SetBindGate(IBindCtx* pbc, std::shared_ptr<DownloadGate> gate);
std::shared_ptr<DownloadGate> GetBindGate(IBindCtx* pbc);

// Whether what a download started through this bind context brings is one of the work's
// materials, kept by its gate (DownloadGate::Kept) and served from there when asked for
// again; by default a download is neither served from nor kept there. E_INVALIDARG as above.
HRESULT SetBindKeeps(IBindCtx* pbc, bool on);
bool GetBindKeeps(IBindCtx* pbc);

// Whether an asynchronous download started through this bind context tells its callback
// of the bytes come so far while it runs (OnProgress, BINDSTATUS_DOWNLOADINGDATA); by
// default it tells only its end. E_INVALIDARG as above.
HRESULT SetBindReportsProgress(IBindCtx* pbc, bool on);
bool GetBindReportsProgress(IBindCtx* pbc);

// A look at the first bytes of a resource: once `bytes` of them have come (all of a
// shorter one), accept says, on the thread of the transfer, whether the rest is wanted. A
// resource it refuses fails there with INET_E_DATA_NOT_AVAILABLE, before more of it is
// fetched or held.
struct HeadCheck {
    size_t bytes = 0;
    std::function<bool(const BYTE* head, size_t size)> accept;
};
// The head check of a download started through this bind context; none by default.
// E_INVALIDARG as above.
HRESULT SetBindHeadCheck(IBindCtx* pbc, HeadCheck check);
HeadCheck GetBindHeadCheck(IBindCtx* pbc);

}  // namespace zvnet
