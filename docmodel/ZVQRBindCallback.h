// Asynchronous download of material for an owner (a play model, the page, the control):
// StartDownload binds the address's moniker, and the owner hears once, through its
// callback, whether it succeeded, with the stream and the value it gave. An item of a
// library ends inside StartDownload; a URL or a file ends later, from the message loop.
//
// An owner class derives from CZVQRDownloadOwner and names its completion handler by
// specialising NotifyOwner right after its own declaration, before any StartDownload of
// it, for example:
//
//   template <>
//   inline void CZVQRBindCallback<CZVDPlayMImage>::NotifyOwner(BOOL bSuccess, IStream* pStream)
//   {
//       m_pOwner->OnPictureLoaded(bSuccess, pStream, m_dwValue);
//   }
//
// The handler receives its own reference to the stream (or none) and releases it.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <type_traits>

#include "docmodel/MaterialMoniker.h"
#include "platform/net/bindctx.h"
#include "platform/net/bindstatuscallback.h"
#include "platform/net/cancel.h"
#include "platform/net/downloadgate.h"

// Base of every owner of downloads. Its going away cancels the downloads it started, so
// that a download ending later never calls an owner that no longer exists.
class CZVQRDownloadOwner {
public:
    zvnet::CancelToken GetDownloadToken() const { return m_downloads.Token(); }

    // Where the redirects of this owner's downloads may lead (zvnet::SetBindRedirectSite):
    // the site of the work it plays for, zvnet::kAnySite for a local work; by default ""
    // (each download stays on the site of its own address).
    const std::string& GetDownloadSite() const;
    void SetDownloadSite(const std::string& site);

    // The gate of the work this owner downloads for (zvnet::SetBindGate): the bytes of its
    // downloads are charged to the work's budget. None by default, and an owner without a
    // gate downloads nothing.
    const std::shared_ptr<zvnet::DownloadGate>& GetDownloadGate() const { return m_downloadGate; }
    void SetDownloadGate(std::shared_ptr<zvnet::DownloadGate> gate) { m_downloadGate = std::move(gate); }

    // What the first bytes of this owner's downloads must be (zvnet::SetBindHeadCheck), so
    // that a download of anything else ends after its head; none by default.
    const zvnet::HeadCheck& GetDownloadHeadCheck() const { return m_headCheck; }
    void SetDownloadHeadCheck(zvnet::HeadCheck check) { m_headCheck = std::move(check); }

    // Whether what this owner downloads is a material of the work, kept by the work's gate
    // and served from there when asked for again (zvnet::SetBindKeeps); by default it is.
    bool GetDownloadsKept() const { return m_bDownloadsKept; }
    void SetDownloadsKept(bool kept) { m_bDownloadsKept = kept; }

protected:
    CZVQRDownloadOwner() = default;
    ~CZVQRDownloadOwner() = default;
    CZVQRDownloadOwner(const CZVQRDownloadOwner&) = delete;
    CZVQRDownloadOwner& operator=(const CZVQRDownloadOwner&) = delete;

    // Drops every download started so far and any started later (an owner that wants to
    // be quiet before its destructor runs).
    void CancelDownloads() { m_downloads.Cancel(); }

private:
    zvnet::CancelSource m_downloads;
    // One kept copy of each site, shared by every owner of it (a page may hold many owners
    // of one work); none for "".
    const std::string* m_pDownloadSite = nullptr;
    std::shared_ptr<zvnet::DownloadGate> m_downloadGate;
    zvnet::HeadCheck m_headCheck;
    bool m_bDownloadsKept = true;
};

template <class T>
class CZVQRBindCallback : public IBindStatusCallback {
public:
    // Count 1, no stream.
    CZVQRBindCallback(T* pOwner, DWORD dwValue, zvnet::CancelToken token)
        : m_cRef(1), m_pOwner(pOwner), m_pStream(nullptr), m_dwValue(dwValue), m_token(std::move(token))
    {
    }

    HRESULT QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown) {
            *ppv = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }

    ULONG AddRef() override { return ++m_cRef; }

    ULONG Release() override
    {
        ULONG n = --m_cRef;
        if (n == 0) delete this;
        return n;
    }

    HRESULT OnStartBinding(DWORD, IBinding*) override { return S_OK; }
    HRESULT GetPriority(LONG*) override { return S_OK; }
    HRESULT OnLowResource(DWORD) override { return S_OK; }
    HRESULT OnProgress(ULONG, ULONG, ULONG, LPCWSTR) override { return S_OK; }

    HRESULT OnStopBinding(HRESULT hresult, LPCWSTR) override
    {
        // An owner that has gone away is not called.
        if (m_token.IsCancelled()) return S_OK;
        IStream* pStream = m_pStream;
        if (pStream) pStream->AddRef();
        NotifyOwner(hresult == S_OK, pStream);
        return S_OK;
    }

    HRESULT GetBindInfo(DWORD* grfBINDF, BINDINFO* pbindinfo) override
    {
        if (!grfBINDF || !pbindinfo) return E_INVALIDARG;
        *grfBINDF = BINDF_ASYNCHRONOUS | BINDF_ASYNCSTORAGE;
        ULONG cbSize = pbindinfo->cbSize;
        *pbindinfo = BINDINFO{};
        pbindinfo->cbSize = cbSize;
        return S_OK;
    }

    HRESULT OnDataAvailable(DWORD grfBSCF, DWORD, FORMATETC*, STGMEDIUM* pstgmed) override
    {
        if (grfBSCF & BSCF_FIRSTDATANOTIFICATION) {
            if (!pstgmed) return E_POINTER;
            if (pstgmed->tymed != TYMED_ISTREAM) return E_UNEXPECTED;
            if (pstgmed->pstm) pstgmed->pstm->AddRef();
            if (m_pStream) m_pStream->Release();
            m_pStream = pstgmed->pstm;
        }
        return S_OK;
    }

    HRESULT OnObjectAvailable(REFIID, IUnknown*) override { return S_OK; }

    // The owner's completion handler with (success, stream, m_dwValue); defined by each
    // owner class (see the top of this file).
    void NotifyOwner(BOOL bSuccess, IStream* pStream);

    std::atomic<ULONG> m_cRef;
    T* m_pOwner;
    IStream* m_pStream;
    DWORD m_dwValue;
    zvnet::CancelToken m_token;

private:
    virtual ~CZVQRBindCallback()
    {
        if (m_pStream) m_pStream->Release();
    }
};

// Starts downloading the address for the owner: a counted moniker that the owner keeps
// while it waits, or none (then the owner's handler is not called, except for a library
// item whose stream failed to open: the handler has already heard of the failure).
template <class T>
IMoniker* StartDownload(T* pOwner, LPCTSTR lpszAddress, DWORD dwValue)
{
    static_assert(std::is_base_of<CZVQRDownloadOwner, T>::value, "download owners derive from CZVQRDownloadOwner");

    // 1.
    IMoniker* pMoniker = CreateMaterialMoniker(lpszAddress, pOwner->GetDownloadSite(), pOwner->GetDownloadGate());
    if (!pMoniker) return nullptr;

    // 2. The callback watches the owner's token; the bind context carries it to the binding.
    zvnet::CancelToken token = pOwner->GetDownloadToken();
    auto* pCallback = new CZVQRBindCallback<T>(pOwner, dwValue, token);
    IBindCtx* pBindCtx = nullptr;
    if (FAILED(CreateAsyncBindCtx(0, pCallback, nullptr, &pBindCtx))) {
        pCallback->Release();
        pMoniker->Release();
        return nullptr;
    }
    zvnet::SetBindCancelToken(pBindCtx, token);
    zvnet::SetBindRedirectSite(pBindCtx, pOwner->GetDownloadSite());
    zvnet::SetBindGate(pBindCtx, pOwner->GetDownloadGate());
    zvnet::SetBindHeadCheck(pBindCtx, pOwner->GetDownloadHeadCheck());
    zvnet::SetBindKeeps(pBindCtx, pOwner->GetDownloadsKept());

    // 3.
    IStream* pStream = nullptr;
    HRESULT hr = pMoniker->BindToStorage(pBindCtx, nullptr, IID_IStream, reinterpret_cast<void**>(&pStream));

    // 4. The bind context holds the callback as long as the binding needs it.
    pCallback->Release();
    if (pStream) pStream->Release();
    pBindCtx->Release();

    // 5.
    if (hr == S_OK || hr == MK_S_ASYNCHRONOUS) return pMoniker;
    pMoniker->Release();
    return nullptr;
}
