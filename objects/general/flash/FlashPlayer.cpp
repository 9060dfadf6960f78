/*
 * Connects one Flash control to the page that shows it: it creates the control, feeds it a movie,
 * answers its requests as a container and passes on drawing and input. LoadMovie starts the
 * download, then gives the control a made-up address; when the control asks CreateMoniker for it,
 * the download's own moniker is returned. Other names are resolved against the movie's address and
 * must pass the reach checks, and MonikerBindToStorage then puts the gate and redirect site on the
 * bind context. A movie refused while its site library is still coming is offered again by
 * OnMovieDownloaded. Close lets go of the control and allows another LoadMovie.
 */
#include "objects/general/flash/FlashPlayer.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "docmodel/MaterialBase.h"
#include "docmodel/MaterialMoniker.h"
#include "platform/net/address.h"

#include "platform/com/objbase.h"
#include "platform/net/urlmoniker.h"
#include "platform/text/codepage.h"
#include "platform/ui/capture.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/paint.h"
#include "platform/ui/window.h"

namespace {

// Nulling the pointer lets Close run repeatedly and lets later calls test for a missing control.
template <class I>
void ReleaseAndClear(I*& p)
{
    if (p) p->Release();
    p = nullptr;
}

std::u16string Wide(const CString& s) { return text::GbkToUtf16(s.GetString(), s.GetLength()); }

constexpr int kLibraryPrefixLength = 10;  // "OLEBase://"

// The library of a library item's address, "" when it names none.
CString LibraryOf(const CString& address)
{
    const int semicolon = address.Find(';', kLibraryPrefixLength);
    return semicolon < 0 ? CString() : address.Mid(kLibraryPrefixLength, semicolon - kLibraryPrefixLength);
}

// A name the movie gives, relative to the movie's address: beside the movie's item for a
// movie in a material library, as a page's link otherwise.
CString ResolveMovieName(const CString& movie, const CString& name)
{
    if (IsLibraryItemAddress(name)) return name;
    // Only a name that does not parse as an address is taken as an item beside the movie; a full
    // address falls through to ResolveRelative.
    if (IsLibraryItemAddress(movie) && zvnet::ParseAddress(name.GetString()).kind == zvnet::AddressKind::Invalid) {
        const int semicolon = movie.Find(';', kLibraryPrefixLength);
        const int cut = std::max(movie.ReverseFind('\\'), movie.ReverseFind('/'));
        if (semicolon < 0 || name.IsEmpty()) return CString();
        CString item = name;
        item.Replace('/', '\\');
        return movie.Left(std::max(cut, semicolon) + 1) + item;
    }
    return CString(zvnet::ResolveRelative(movie.GetString(), name.GetString()).c_str());
}

}  // namespace

// The reference count starts at 1, so the creator owns a reference and ends it with Release; the
// destructor is private.
CFlashPlayer::CFlashPlayer()
    : m_pControlObject(nullptr), m_pControlView(nullptr), m_pControl(nullptr), m_rcPos{0, 0, 0, 0},
      m_hHostWnd(nullptr), m_bCaptured(FALSE), m_hPrevCapture(nullptr), m_bCreated(FALSE), m_pTimerSink(nullptr),
      m_nTimerInterval(0), m_nTimerTime(0), m_bInvalid(FALSE), m_pMoniker(nullptr), m_rcInvalid{0, 0, 0, 0},
      m_cRef(1)
{
}

CFlashPlayer::~CFlashPlayer()
{
    // Downloads report back to this object, so they are cancelled before the control and the
    // moniker go.
    CancelDownloads();
    Close();
    ReleaseAndClear(m_pMoniker);
}

HRESULT CFlashPlayer::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // COM wants one fixed IUnknown pointer per object, and many of the bases derive from it, so
    // the IOleClientSite one serves as the identity.
    if (riid == IID_IUnknown || riid == IID_IOleClientSite) *ppv = static_cast<IOleClientSite*>(this);
    else if (riid == IID_IOleInPlaceSiteWindowless) *ppv = static_cast<IOleInPlaceSiteWindowless*>(this);
    else if (riid == IID_IBindHost) *ppv = static_cast<IBindHost*>(this);
    else if (riid == IID_IServiceProvider) *ppv = static_cast<IServiceProvider*>(this);
    else if (riid == IID_ITimerService) *ppv = static_cast<ITimerService*>(this);
    else if (riid == IID_IFlashPlayer) *ppv = static_cast<IFlashPlayer*>(this);
    else if (riid == IID_IFlashWorkHost) *ppv = static_cast<IFlashWorkHost*>(this);
    else return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

ULONG CFlashPlayer::AddRef() { return static_cast<ULONG>(++m_cRef); }

ULONG CFlashPlayer::Release()
{
    // The count is copied first because no member may be read after the delete.
    LONG n = --m_cRef;
    if (n == 0) delete this;
    return static_cast<ULONG>(n);
}

// ---------------------------------------------------------------- in-place site

HRESULT CFlashPlayer::GetWindow(HWND* phwnd)
{
    // The control is told there is no window, which keeps it windowless; m_hHostWnd is used on its
    // behalf for capture, focus and device contexts.
    if (phwnd) *phwnd = nullptr;
    return E_FAIL;
}

HRESULT CFlashPlayer::OnPosRectChange(LPCRECT lprcPosRect)
{
    if (!lprcPosRect || !m_pControlObject) return S_OK;
    IOleInPlaceObject* inPlace = nullptr;
    if (SUCCEEDED(m_pControlObject->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace)))) {
        // The same rectangle serves as position and clip, so the control is not clipped any
        // further here.
        inPlace->SetObjectRects(lprcPosRect, lprcPosRect);
        inPlace->Release();
    }
    return S_OK;
}

// LoadMovie activates the control without a rectangle, so this is where it first learns its place.
HRESULT CFlashPlayer::OnInPlaceActivateEx(BOOL* /*pfNoRedraw*/, DWORD /*dwFlags*/) { return OnPosRectChange(&m_rcPos); }
HRESULT CFlashPlayer::CanWindowlessActivate() { return S_OK; }
HRESULT CFlashPlayer::GetCapture() { return m_bCaptured ? S_OK : S_FALSE; }

HRESULT CFlashPlayer::SetCapture(BOOL fCapture)
{
    // Acting only on a change of state keeps a repeated request from overwriting m_hPrevCapture
    // with the host window itself.
    if (fCapture && !m_bCaptured) {
        m_hPrevCapture = ::SetCapture(m_hHostWnd);
        m_bCaptured = TRUE;
    } else if (!fCapture && m_bCaptured) {
        ::ReleaseCapture();
        m_bCaptured = FALSE;
    }
    return S_OK;
}

HRESULT CFlashPlayer::GetFocus() { return E_NOTIMPL; }

HRESULT CFlashPlayer::SetFocus(BOOL fFocus)
{
    ::SetFocus(fFocus ? m_hHostWnd : nullptr);
    return S_OK;
}

HRESULT CFlashPlayer::GetDC(LPCRECT /*pRect*/, DWORD /*grfFlags*/, HDC* phDC)
{
    if (!phDC) return E_POINTER;
    *phDC = ::GetDC(m_hHostWnd);
    return S_OK;
}

HRESULT CFlashPlayer::ReleaseDC(HDC hDC)
{
    ::ReleaseDC(m_hHostWnd, hDC);
    return S_OK;
}

HRESULT CFlashPlayer::InvalidateRect(LPCRECT pRect, BOOL /*fErase*/)
{
    // Areas gather into one union until TakeInvalidRect empties it: 0, 0, 10, 10 and 20, 5, 30, 15
    // give 0, 0, 30, 15. A null rectangle sets only the flag.
    if (pRect) UnionRect(&m_rcInvalid, &m_rcInvalid, pRect);
    m_bInvalid = TRUE;
    return S_OK;
}

HRESULT CFlashPlayer::OnDefWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* plResult)
{
    // A press or release of the user's (a key held down repeats: only its first press).
    const bool answering = msg == WM_LBUTTONDOWN || msg == WM_LBUTTONUP || msg == WM_LBUTTONDBLCLK ||
                           ((msg == WM_KEYDOWN || msg == WM_KEYUP) && !(msg == WM_KEYDOWN && (lParam & (1L << 30))));
    // A counter rather than a flag, since handling one message can bring in another. OpenAddress
    // reads it through IsAnsweringUser, so it must stay raised until the control has returned.
    if (answering) ++m_nAnsweringUser;
    LRESULT result = 0;
    // Starting from S_FALSE sends the message to the default procedure when there is no control,
    // just as when the control declines it.
    HRESULT hr = S_FALSE;
    IOleInPlaceObjectWindowless* windowless = nullptr;
    if (m_pControlObject &&
        SUCCEEDED(m_pControlObject->QueryInterface(IID_IOleInPlaceObjectWindowless,
                                                   reinterpret_cast<void**>(&windowless)))) {
        hr = windowless->OnWindowMessage(msg, wParam, lParam, &result);
        windowless->Release();
    }
    if (hr == S_FALSE) result = ::DefWindowProc(m_hHostWnd, msg, wParam, lParam);
    if (answering) --m_nAnsweringUser;
    if (plResult) *plResult = result;
    return S_OK;
}

HRESULT CFlashPlayer::OnChanged(LONG /*dispID*/) { return S_OK; }
HRESULT CFlashPlayer::OnRequestEdit(LONG /*dispID*/) { return S_OK; }

// ---------------------------------------------------------------- bind host

HRESULT CFlashPlayer::CreateMoniker(LPOLESTR szName, IBindCtx* /*pBC*/, IMoniker** ppmk, DWORD /*dwReserved*/)
{
    if (!ppmk) return E_POINTER;
    *ppmk = nullptr;
    if (!szName) return E_INVALIDARG;
    std::u16string name;
    for (const OLECHAR* p = szName; *p; ++p) name.push_back(*p);
    CString ansi(text::Utf16ToGbk(name).c_str());
    // The address compared is the one LoadMovie made up. While a loaded movie is the one asking,
    // this shortcut is closed and the name goes through the checks below.
    if (!m_strMovieURL.IsEmpty() && ansi.CompareNoCase(m_strMovieURL) == 0 && m_strAskingMovie.IsEmpty()) {
        // The movie's address is made up of its path: without the download's moniker it
        // names nothing on the network. A movie it loaded that names it fetches nothing by
        // it.
        if (!m_pMoniker) return MK_E_SYNTAX;
        // The caller receives a reference of its own; the one in m_pMoniker stays with this
        // object.
        m_pMoniker->AddRef();
        *ppmk = m_pMoniker;
        return S_OK;
    }
    const CString address = ResolveMovieName(m_strMovieAddress, ansi);
    if (address.IsEmpty()) return MK_E_SYNTAX;
    // A movie reaches what its own origin reaches (its download site; a movie it loaded,
    // what that one's address reaches within it), libraries included, and never more than
    // its work; without a work nothing.
    const std::string site = AskingReach();
    // A library item is judged by its library, not by the whole item address, so every item of one
    // library gets the same answer.
    const BOOL library = IsLibraryItemAddress(address);
    const std::string reached = (library ? LibraryOf(address) : address).GetString();
    const std::shared_ptr<zvnet::DownloadGate>& gate = GetDownloadGate();
    // Both limits must agree: the work's gate and the reach of the movie that asks. Having no gate
    // at all counts as a refusal.
    if (!gate || !gate->Reaches(reached) || !zvnet::Reaches(site, reached)) return E_ACCESSDENIED;
    if (library) {
        *ppmk = CreateMaterialMoniker(address, site, ScriptLoadGate());
        return *ppmk ? S_OK : MK_E_SYNTAX;
    }
    const std::u16string wide = Wide(address);
    return zvnet::CreateWorkURLMoniker(reinterpret_cast<LPCWSTR>(wide.c_str()), ScriptLoadGate(), site, ppmk);
}

HRESULT CFlashPlayer::MonikerBindToStorage(IMoniker* pMk, IBindCtx* pBC, IBindStatusCallback* pBSC, REFIID riid,
                                           void** ppvObj)
{
    if (!ppvObj) return E_POINTER;
    *ppvObj = nullptr;
    if (!pMk) return E_INVALIDARG;
    // The context is either created here or given an extra reference, so the single Release after
    // the binding balances both cases.
    IBindCtx* ctx = pBC;
    if (!ctx) {
        HRESULT hr = pBSC ? CreateAsyncBindCtx(0, pBSC, nullptr, &ctx) : CreateBindCtx(0, &ctx);
        if (FAILED(hr)) return hr;
    } else {
        ctx->AddRef();
        if (pBSC) RegisterBindStatusCallback(ctx, pBSC, nullptr, 0);
    }
    // Set only when the context carries no site yet, so one chosen earlier stays in force for
    // redirects.
    if (zvnet::GetBindRedirectSite(ctx).empty()) zvnet::SetBindRedirectSite(ctx, AskingReach());
    // The movie's own address is the page's material, kept with the work's: the rest are
    // the scripts' loads.
    const bool own = pMk == m_pMoniker;
    // The movie itself uses the work's gate and the rest use the script lane; a gate already on
    // the context is left alone.
    if (!zvnet::GetBindGate(ctx)) zvnet::SetBindGate(ctx, own ? GetDownloadGate() : ScriptLoadGate());
    if (own) zvnet::SetBindKeeps(ctx, true);
    HRESULT hr = pMk->BindToStorage(ctx, nullptr, riid, ppvObj);
    ctx->Release();
    return hr;
}

HRESULT CFlashPlayer::MonikerBindToObject(IMoniker*, IBindCtx*, IBindStatusCallback*, REFIID, void** ppvObj)
{
    if (ppvObj) *ppvObj = nullptr;
    return E_NOTIMPL;
}

HRESULT CFlashPlayer::QueryService(REFGUID guidService, REFIID riid, void** ppvObject)
{
    if (!ppvObject) return E_POINTER;
    *ppvObject = nullptr;
    // All three services are this same object, so the request ends in QueryInterface, which also
    // adds the reference.
    if (guidService == IID_IBindHost || guidService == IID_ITimerService || guidService == IID_IFlashWorkHost)
        return QueryInterface(riid, ppvObject);
    return E_NOINTERFACE;
}

// ---------------------------------------------------------------- timers

HRESULT CFlashPlayer::CreateTimer(ITimer* /*pReferenceTimer*/, ITimer** ppNewTimer)
{
    if (!ppNewTimer) return E_POINTER;
    // The object is its own timer, so handing it out costs a reference that the control gives back
    // with Release.
    AddRef();
    *ppNewTimer = static_cast<ITimer*>(this);
    return S_OK;
}

HRESULT CFlashPlayer::GetNamedTimer(REFGUID, ITimer** ppTimer)
{
    if (ppTimer) *ppTimer = nullptr;
    return S_OK;
}

HRESULT CFlashPlayer::SetNamedTimerReference(REFGUID, ITimer*) { return S_OK; }

HRESULT CFlashPlayer::Advise(VARIANT, VARIANT, VARIANT vtimeInterval, DWORD, ITimerSink* pTimerSink, DWORD* pdwCookie)
{
    // There is room for one sink: a new Advise replaces the previous one and restarts the time at
    // 0. The pointer is held without a reference, and Close clears it.
    m_pTimerSink = pTimerSink;
    m_nTimerInterval = static_cast<int>(vtimeInterval.ulVal);
    m_nTimerTime = 0;
    if (pdwCookie) *pdwCookie = 1;
    return S_OK;
}

HRESULT CFlashPlayer::Unadvise(DWORD) { return S_OK; }
HRESULT CFlashPlayer::Freeze(BOOL) { return S_OK; }

HRESULT CFlashPlayer::GetTime(VARIANT* pvtime)
{
    if (!pvtime) return E_POINTER;
    pvtime->ulVal = static_cast<ULONG>(m_nTimerTime);
    return S_OK;
}

HRESULT CFlashPlayer::SetVariantValue(VARIANT* variant, int value)
{
    if (!variant) return E_POINTER;
    variant->lVal = value;
    return S_OK;
}

HRESULT CFlashPlayer::OpenAddress(const char* url)
{
    // A movie from the network opens an address only as the answer to the user's press on
    // it, as a work from the network does.
    const BOOL fromNetwork = AskingReach() != zvnet::kAnySite;
    // Any content whose reach is narrower than kAnySite counts as coming from the network and
    // needs a user's press in progress. Refusals return S_FALSE, not an error.
    if (!url || !m_openAddress || (fromNetwork && !IsAnsweringUser())) return S_FALSE;
    return m_openAddress(url, fromNetwork) ? S_OK : S_FALSE;
}

void CFlashPlayer::SetAskingMovie(const char* address) { m_strAskingMovie = address ? address : ""; }

std::string CFlashPlayer::AskingReach() const
{
    if (m_strAskingMovie.IsEmpty()) return GetDownloadSite();
    // The asking movie may be named relatively, so it is resolved as CreateMoniker would resolve
    // it before its reach is worked out.
    const CString address = ResolveMovieName(m_strMovieAddress, m_strAskingMovie);
    const CString from = IsLibraryItemAddress(address) ? LibraryOf(address) : address;
    return zvnet::ReachOfContent(GetDownloadSite(), from.GetString());
}

// ---------------------------------------------------------------- the control

void CFlashPlayer::OnMovieDownloaded(BOOL bSuccess, IStream* pStream, DWORD /*dwValue*/)
{
    // The stream is not needed, since the control reads the movie through the moniker, but its
    // reference still has to be given back.
    if (pStream) pStream->Release();
    // Set on failure too: it tells LoadMovie that there is nothing left to wait for.
    m_bMovieDownloaded = TRUE;
    if (!m_bMovieAwaited) return;
    // The library of the movie has come (or failed): the control takes the movie now.
    m_bMovieAwaited = FALSE;
    if (bSuccess && m_pControl && PutMovie()) return;
    ::MessageBox(m_hHostWnd, "put_Movie Failed.", nullptr, MB_OK);
}

BOOL CFlashPlayer::PutMovie()
{
    std::u16string url = Wide(m_strMovieURL);
    BSTR movie = SysAllocStringLen(url.data(), static_cast<UINT>(url.size()));
    HRESULT hr = m_pControl->put_Movie(movie);
    // put_Movie takes an input string, which stays the caller's to free whether or not the call
    // succeeds.
    SysFreeString(movie);
    return SUCCEEDED(hr);
}

// Returns 1 only when the control cannot be created. A movie that is refused or still awaited
// gives 0.
int CFlashPlayer::LoadMovie(LPCTSTR path)
{
    // 1.
    m_bMovieDownloaded = FALSE;
    // Both flags are cleared before StartDownload, because a completion that arrives during that
    // call must not be wiped out afterwards.
    m_bMovieAwaited = FALSE;
    IMoniker* moniker = StartDownload(this, path, 0);
    ReleaseAndClear(m_pMoniker);
    m_pMoniker = moniker;
    // 2.
    if (m_bCreated) {
        // A control that already exists is kept and only stopped; otherwise a failed creation is
        // cleaned up by Close.
        m_pControl->StopPlay();
    } else if (CreateControl() != 0) {
        Close();
        return 1;
    }
    // 3.
    m_strMovieURL = CString("http://") + path;
    m_strMovieAddress = path;
    // The control may ask for its moniker inside this call, so the moniker and both address
    // strings must be in place by now.
    if (!PutMovie()) {
        // A movie of a site's library that is on its way is taken once the library came.
        const CString address(path);
        // Waiting makes sense only while a download is running and the item lies in a site
        // library; in other cases the failure is reported at once.
        m_bMovieAwaited = m_pMoniker && !m_bMovieDownloaded && IsLibraryItemAddress(address) &&
                          IsSiteLibraryPath(LibraryOf(address));
        if (!m_bMovieAwaited) ::MessageBox(m_hHostWnd, "put_Movie Failed.", nullptr, MB_OK);
    }
    // 4.
    BSTR opaque = SysAllocString(u"Opaque");
    m_pControl->put_WMode(opaque);
    SysFreeString(opaque);
    // A starting size for the activation below. It overwrites an earlier SetRect, so the real
    // rectangle has to be set after LoadMovie.
    m_rcPos = RECT{0, 0, 300, 300};
    // 5. (host names: the control takes none)
    // 6.
    m_pControlObject->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, static_cast<IOleClientSite*>(this), 0, nullptr,
                             nullptr);
    // 7.
    m_pControl->put_Loop(VARIANT_TRUE);
    // Activation and looping are settled first, then the movie is held at frame 0 until Play is
    // called.
    m_pControl->StopPlay();
    m_pControl->put_FrameNum(0);
    return 0;
}

// A failure may leave some interface pointers filled; LoadMovie calls Close to release them.
// m_bCreated is set only once all required interfaces are there.
int CFlashPlayer::CreateControl()
{
    // 1.
    flash::RegisterFlashControl();
    if (FAILED(CoCreateInstance(CLSID_ShockwaveFlash, nullptr,
                                CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER, IID_IShockwaveFlash,
                                reinterpret_cast<void**>(&m_pControl))))
        return -1;
    // 2.
    if (FAILED(m_pControl->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&m_pControlObject)))) return -1;
    // 3.
    IQuickActivate* quick = nullptr;
    // This hands over site, property sink and bind host in one call. A control without the
    // interface is accepted, and its absence is no error.
    if (SUCCEEDED(m_pControl->QueryInterface(IID_IQuickActivate, reinterpret_cast<void**>(&quick)))) {
        QACONTAINER container{};
        container.cbSize = 64;
        container.pClientSite = static_cast<IOleClientSite*>(this);
        container.pPropertyNotifySink = static_cast<IPropertyNotifySink*>(this);
        container.pBindHost = static_cast<IBindHost*>(this);
        QACONTROL control{};
        control.cbSize = 24;
        quick->QuickActivate(&container, &control);
        quick->Release();
    }
    // 4.
    if (FAILED(m_pControlObject->QueryInterface(IID_IViewObjectEx, reinterpret_cast<void**>(&m_pControlView))))
        return -1;
    m_bCreated = TRUE;
    return 0;
}

void CFlashPlayer::Close()
{
    ReleaseAndClear(m_pControlView);
    // The object is closed while references to it and to the control are still held, and nothing
    // is saved.
    if (m_pControlObject) m_pControlObject->Close(OLECLOSE_NOSAVE);
    ReleaseAndClear(m_pControlObject);
    ReleaseAndClear(m_pControl);
    m_pTimerSink = nullptr;
    m_bCreated = FALSE;
    m_bMovieAwaited = FALSE;  // a library that comes later has no control to go to
    // The frame share and the work-ahead function from SetWork are dropped here, while the budget
    // and the address opener stay; SetWork must be called again to restore them.
    m_frameShare.reset();
    m_workAhead = nullptr;
}

int CFlashPlayer::Draw(HDC hdc, const RECT& rect)
{
    if (!m_pControlView) return 1;
    m_pControlView->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, hdc, &rect, &rect, nullptr, 0);
    return 0;
}

void CFlashPlayer::SetRect(const RECT& rect)
{
    m_rcPos = rect;
    if (m_bCreated) OnPosRectChange(&m_rcPos);
}

BOOL CFlashPlayer::IsAtLastFrame()
{
    if (!m_pControl) return FALSE;
    // Frames count from 0, so a movie of 100 frames ends at 99. If neither call writes its value,
    // -1 equals 0 - 1 and the answer is TRUE.
    long current = -1, total = 0;
    m_pControl->CurrentFrame(&current);
    m_pControl->get_TotalFrames(&total);
    return current == total - 1;
}

int CFlashPlayer::SetWMode(BOOL transparent)
{
    if (!m_pControl) return 1;
    BSTR mode = SysAllocString(transparent ? u"Transparent" : u"Opaque");
    m_pControl->put_WMode(mode);
    SysFreeString(mode);
    return 0;
}

RECT CFlashPlayer::TakeInvalidRect()
{
    // Reading empties the union, so each area is reported once; m_bInvalid is left as it is.
    RECT r = m_rcInvalid;
    SetRectEmpty(&m_rcInvalid);
    return r;
}

HRESULT CFlashPlayer::Play() { return m_pControl ? m_pControl->Play() : S_OK; }
HRESULT CFlashPlayer::Stop() { return m_pControl ? m_pControl->Stop() : S_OK; }
// Without a control Rewind fails, while Play and Stop report success.
HRESULT CFlashPlayer::Rewind() { return m_pControl ? m_pControl->Rewind() : E_FAIL; }

void CFlashPlayer::ScriptStopped(const char* text)
{
    // The name is kept in GBK and converted for the UTF-8 error output; text is printed as it
    // comes, and null prints as nothing.
    const std::string name = text::GbkToUtf8(std::string(m_strName.GetString()));
    std::fprintf(stderr, "object \"%s\", Flash: %s\n", name.c_str(), text ? text : "");
}
