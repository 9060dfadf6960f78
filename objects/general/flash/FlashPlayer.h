// CFlashPlayer: hosts one Flash control without a window of its own. It is the control's
// client site, windowless in-place site, bind host, service provider and timer service;
// the control draws into a device context handed to it, takes its mouse input through
// the host, fetches its movie through the host's bind host and moves on only when the
// Flash play model calls its timer sink from the page's frame loop.
#pragma once

#include <functional>
#include <memory>

#include "docmodel/ZVQRBindCallback.h"
#include "platform/flash/flashctl.h"
#include "platform/mfc/CString.h"
#include "platform/script/frameshare.h"

// {6678231B-2E8C-48C1-9349-92922889FBEA}
inline const IID IID_IFlashPlayer = {0x6678231B, 0x2E8C, 0x48C1, {0x93, 0x49, 0x92, 0x92, 0x28, 0x89, 0xFB, 0xEA}};

struct IFlashPlayer : IUnknown {
    // Writes value into the VARIANT's value field (its type is left as it is).
    virtual HRESULT SetVariantValue(VARIANT* variant, int value) = 0;
    // 0 on success, 1 when the control cannot be created.
    virtual int LoadMovie(LPCTSTR path) = 0;
};
ZV_DEFINE_UUIDOF(IFlashPlayer, IID_IFlashPlayer)

class CFlashPlayer : public IOleClientSite,
                     public IOleInPlaceSiteWindowless,
                     public IPropertyNotifySink,
                     public IBindHost,
                     public IServiceProvider,
                     public ITimerService,
                     public ITimer,
                     public IFlashPlayer,
                     public IFlashWorkHost,
                     public CZVQRDownloadOwner {
public:
    CFlashPlayer();

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;

    // IOleInPlaceSiteWindowless (with what it takes of IOleInPlaceSite and IOleWindow).
    HRESULT GetWindow(HWND* phwnd);
    HRESULT OnPosRectChange(LPCRECT lprcPosRect) override;
    HRESULT OnInPlaceActivateEx(BOOL* pfNoRedraw, DWORD dwFlags) override;
    HRESULT CanWindowlessActivate() override;
    HRESULT GetCapture() override;
    HRESULT SetCapture(BOOL fCapture) override;
    HRESULT GetFocus() override;
    HRESULT SetFocus(BOOL fFocus) override;
    HRESULT GetDC(LPCRECT pRect, DWORD grfFlags, HDC* phDC) override;
    HRESULT ReleaseDC(HDC hDC) override;
    HRESULT InvalidateRect(LPCRECT pRect, BOOL fErase) override;
    HRESULT OnDefWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* plResult) override;

    // IPropertyNotifySink.
    HRESULT OnChanged(LONG dispID) override;
    HRESULT OnRequestEdit(LONG dispID) override;

    // IBindHost. A name other than the movie's is taken relative to the movie's address
    // and must be within the movie's own reach, its download site (SetDownloadSite: its
    // origin's site, kAnySite, or "" for nothing), and its work's (E_ACCESSDENIED
    // otherwise); its bindings' redirects keep to the download site.
    HRESULT CreateMoniker(LPOLESTR szName, IBindCtx* pBC, IMoniker** ppmk, DWORD dwReserved) override;
    HRESULT MonikerBindToStorage(IMoniker* pMk, IBindCtx* pBC, IBindStatusCallback* pBSC, REFIID riid,
                                 void** ppvObj) override;
    HRESULT MonikerBindToObject(IMoniker* pMk, IBindCtx* pBC, IBindStatusCallback* pBSC, REFIID riid,
                                void** ppvObj) override;

    // IServiceProvider.
    HRESULT QueryService(REFGUID guidService, REFIID riid, void** ppvObject) override;

    // ITimerService.
    HRESULT CreateTimer(ITimer* pReferenceTimer, ITimer** ppNewTimer) override;
    HRESULT GetNamedTimer(REFGUID rguidName, ITimer** ppTimer) override;
    HRESULT SetNamedTimerReference(REFGUID rguidName, ITimer* pReferenceTimer) override;

    // ITimer.
    HRESULT Advise(VARIANT vtimeMin, VARIANT vtimeMax, VARIANT vtimeInterval, DWORD dwFlags, ITimerSink* pTimerSink,
                   DWORD* pdwCookie) override;
    HRESULT Unadvise(DWORD dwCookie) override;
    HRESULT Freeze(BOOL fFreeze) override;
    HRESULT GetTime(VARIANT* pvtime) override;

    // IFlashPlayer.
    HRESULT SetVariantValue(VARIANT* variant, int value) override;
    int LoadMovie(LPCTSTR path) override;

    // IFlashWorkHost: the work's memory budget and its opening of addresses, as SetWork
    // gave them (none: no budget, nothing opens).
    std::shared_ptr<PLPictureBudget> MemoryBudget() override { return m_budget; }
    // A movie from the network (one it loaded included) opens an address only while it
    // answers the user's press on it.
    HRESULT OpenAddress(const char* url) override;
    void SetAskingMovie(const char* address) override;
    // A movie of a page spends from the share of the page's frame (none: the whole budget
    // every frame).
    scriptshare::FrameShare* ScriptShare() override { return m_frameShare.get(); }
    // Told on the error output with the object's name.
    void ScriptStopped(const char* text) override;
    // Handed to what SetWork gave for it (dropped without it).
    void WorkAhead(AheadWork work) override
    {
        if (m_workAhead) m_workAhead(std::move(work));
    }
    // Before LoadMovie; name is the object's, in the system's text. openAddress is told
    // whether the address comes from content of the network.
    void SetWork(std::shared_ptr<PLPictureBudget> budget, std::function<BOOL(LPCTSTR url, BOOL fromNetwork)> openAddress,
                 std::shared_ptr<scriptshare::FrameShare> frameShare = nullptr, const CString& name = CString(),
                 std::function<void(AheadWork)> workAhead = nullptr)
    {
        m_budget = std::move(budget);
        m_openAddress = std::move(openAddress);
        m_frameShare = std::move(frameShare);
        m_strName = name;
        m_workAhead = std::move(workAhead);
    }

    // Used by the Flash play model.
    void SetHostWindow(HWND hwnd) { m_hHostWnd = hwnd; }
    // Whether the movie is handling a press or release of the user's on it just now.
    BOOL IsAnsweringUser() const { return m_nAnsweringUser > 0; }
    int SetWMode(BOOL transparent);
    void SetRect(const RECT& rect);
    HRESULT Play();
    HRESULT Stop();
    HRESULT Rewind();
    BOOL IsAtLastFrame();
    int Draw(HDC hdc, const RECT& rect);
    RECT TakeInvalidRect();
    void Close();
    // The download's completion: the binding makes the moniker the control asks for, and a
    // movie that waited for its library goes to the control.
    void OnMovieDownloaded(BOOL bSuccess, IStream* pStream, DWORD dwValue);

    IOleObject* m_pControlObject;
    IViewObjectEx* m_pControlView;
    IShockwaveFlash* m_pControl;
    RECT m_rcPos;
    HWND m_hHostWnd;
    BOOL m_bCaptured;
    HWND m_hPrevCapture;
    BOOL m_bCreated;
    ITimerSink* m_pTimerSink;
    int m_nTimerInterval;
    int m_nTimerTime;
    BOOL m_bInvalid;
    IMoniker* m_pMoniker;
    RECT m_rcInvalid;
    CString m_strMovieURL;
    // The movie's own address (LoadMovie's path): the movie's loads are named relative to it.
    CString m_strMovieAddress;

private:
    ~CFlashPlayer();
    int CreateControl();
    // What the movie whose scripts ask reaches (SetAskingMovie): the download site for the
    // movie itself.
    std::string AskingReach() const;
    // Hands m_strMovieURL to the control; FALSE when it cannot have the movie now.
    BOOL PutMovie();
    // The lane of the work's script loads: what the movie loads never waits in the lane of
    // the page's own materials, nor they in its.
    std::shared_ptr<zvnet::DownloadGate> ScriptLoadGate() const
    {
        return GetDownloadGate() ? GetDownloadGate()->ScriptLane() : nullptr;
    }

    std::shared_ptr<PLPictureBudget> m_budget;
    std::function<BOOL(LPCTSTR, BOOL)> m_openAddress;
    std::shared_ptr<scriptshare::FrameShare> m_frameShare;
    std::function<void(AheadWork)> m_workAhead;
    CString m_strName;
    int m_nAnsweringUser = 0;
    CString m_strAskingMovie;
    BOOL m_bMovieDownloaded = FALSE;  // the movie's own download has ended
    BOOL m_bMovieAwaited = FALSE;     // the control takes the movie when it has

    LONG m_cRef;
};

template <>
inline void CZVQRBindCallback<CFlashPlayer>::NotifyOwner(BOOL bSuccess, IStream* pStream)
{
    m_pOwner->OnMovieDownloaded(bSuccess, pStream, m_dwValue);
}
