// URL monikers: monikers for http, https and file addresses whose BindToStorage fetches
// the whole resource into a memory stream. With a status callback that asks for
// asynchronous binding the fetch runs on the download thread and the callback hears of it
// later, on the thread that started it, from that thread's message loop; otherwise the
// fetch runs in the call.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/net/bindstatuscallback.h"
#include "platform/net/moniker.h"

// Result codes of URL bindings.
constexpr HRESULT INET_E_INVALID_URL = static_cast<HRESULT>(0x800C0002u);
constexpr HRESULT INET_E_CANNOT_CONNECT = static_cast<HRESULT>(0x800C0004u);
constexpr HRESULT INET_E_DATA_NOT_AVAILABLE = static_cast<HRESULT>(0x800C0007u);
constexpr HRESULT INET_E_CONNECTION_TIMEOUT = static_cast<HRESULT>(0x800C000Bu);
constexpr HRESULT INET_E_UNKNOWN_PROTOCOL = static_cast<HRESULT>(0x800C000Du);
constexpr HRESULT INET_E_SECURITY_PROBLEM = static_cast<HRESULT>(0x800C000Eu);
constexpr HRESULT INET_E_REDIRECT_FAILED = static_cast<HRESULT>(0x800C0014u);

// szURL (UTF-16) is an "http://" or "https://" URL, a "file:" URL, or a file path: one
// with a drive letter, a "\\server\share" path or a path from "/". Anything else, and a
// context moniker (not supported), gives MK_E_SYNTAX or E_INVALIDARG and no moniker.
//
// Binding (BindToStorage for IStream only):
// - The bind context's "_BSCB_Holder_" callback, if any, is asked for GetBindInfo; with
//   BINDF_ASYNCHRONOUS the result is MK_S_ASYNCHRONOUS and no stream. Later, from the
//   message loop of the thread that called, the callback gets OnDataAvailable (the whole
//   resource as a memory stream at position 0, flags first, last and fully available),
//   OnProgress (size, size, BINDSTATUS_ENDDOWNLOADDATA) and OnStopBinding (S_OK); or only
//   OnStopBinding with the failure. Exactly once, unless the bind context's cancel token
//   is cancelled first: then the callback is released and hears nothing more. Until then
//   the binding is a pending load named by its URL (platform/win/pendingload.h), so that
//   a headless run does not move its clock while the resource is on its way.
// - Otherwise the fetch runs in the call: the stream is the result (S_OK), and a callback,
//   if any, hears the same notifications before the call returns.
// - Redirects lead only to http and https addresses on the site the bind context allows
//   (zvnet::SetBindRedirectSite), else the moniker (zvnet::SetMonikerRedirectSite), else
//   the site of the address itself, at most 10 hops;
//   any other ends the binding with INET_E_REDIRECT_FAILED before it is requested.
// - BINDVERB_POST in the callback's bind info posts its data (form-encoded) to an http or
//   https address; a file address is read as for a GET.
// - The bytes are charged to the gate of the work (downloadgate.h) the bind context names
//   (zvnet::SetBindGate), else the moniker (zvnet::SetMonikerGate), as they arrive, and
//   the stream handed over holds the one copy of them and their charge; a resource the
//   work's budget cannot hold fails with INET_E_DATA_NOT_AVAILABLE. A binding with no gate
//   at all fails at once with E_ACCESSDENIED: nothing is fetched and no callback is told.
// - Limits are those of zvnet::GetSettings when the binding starts. File paths go through
//   the path resolver (drive table, names found without regard to case).
HRESULT CreateURLMoniker(IMoniker* pmkContext, LPCWSTR szURL, IMoniker** ppmk);

namespace zvnet {

// The URL moniker of a work's material: its bindings pass the work's gate and their
// redirects keep to redirectSite (see SetMonikerRedirectSite). E_INVALIDARG without a gate.
HRESULT CreateWorkURLMoniker(LPCWSTR szURL, std::shared_ptr<DownloadGate> gate, const std::string& redirectSite,
                             IMoniker** ppmk);

// Asynchronous bindings started on the calling thread whose end has not yet been
// handled by its message loop.
size_t PendingBindings();

// Where the redirects of this URL moniker's bindings may lead when their bind context
// does not say (see SetBindRedirectSite). E_INVALIDARG for any other moniker.
HRESULT SetMonikerRedirectSite(IMoniker* pmk, const std::string& site);

// The gate of this URL moniker's bindings when their bind context names none (see
// SetBindGate). E_INVALIDARG for any other moniker.
HRESULT SetMonikerGate(IMoniker* pmk, std::shared_ptr<DownloadGate> gate);

}  // namespace zvnet
