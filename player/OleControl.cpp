#include "player/OleControl.h"

#include "platform/ui/paint.h"
#include "player/OleFactory.h"

namespace {

// Extents are persisted in HIMETRIC (0.01 mm), pixels taken at 96 per inch.
LONG PixelsToHimetric(int pixels) { return static_cast<LONG>((static_cast<int64_t>(pixels) * 2540 + 48) / 96); }
int HimetricToPixels(LONG himetric) { return static_cast<int>((static_cast<int64_t>(himetric) * 96 + 1270) / 2540); }

// The bag's value of a property converted to vt; FALSE when it has none that converts.
BOOL ReadBag(IPropertyBag* bag, LPCSTR name, VARTYPE vt, VARIANT* out)
{
    if (!bag) return FALSE;
    BSTR bstrName = AllocSysString(CString(name));
    VARIANT v;
    VariantInit(&v);
    HRESULT hr = bag->Read(bstrName, &v, nullptr);
    SysFreeString(bstrName);
    if (FAILED(hr)) {
        VariantClear(&v);
        return FALSE;
    }
    VariantInit(out);
    hr = VariantChangeType(out, &v, 0, vt);
    VariantClear(&v);
    return SUCCEEDED(hr);
}

BOOL WriteBag(IPropertyBag* bag, LPCSTR name, VARIANT* value)
{
    if (!bag) return FALSE;
    BSTR bstrName = AllocSysString(CString(name));
    HRESULT hr = bag->Write(bstrName, value);
    SysFreeString(bstrName);
    return SUCCEEDED(hr);
}

}  // namespace

BOOL CPropExchange::ExchangeString(LPCSTR pszPropName, CString& value, LPCSTR pszDefault)
{
    switch (m_mode) {
    case Loading: {
        VARIANT v;
        if (ReadBag(m_pBag, pszPropName, VT_BSTR, &v)) {
            value = CStringFromBSTR(v.bstrVal);
            VariantClear(&v);
        } else {
            value = pszDefault ? pszDefault : "";
        }
        return TRUE;
    }
    case Saving: {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BSTR;
        v.bstrVal = AllocSysString(value);
        BOOL ok = WriteBag(m_pBag, pszPropName, &v);
        VariantClear(&v);
        return ok;
    }
    case Resetting:
        value = pszDefault ? pszDefault : "";
        return TRUE;
    }
    return FALSE;
}

BOOL CPropExchange::ExchangeLong(LPCSTR pszPropName, LONG& value, LONG lDefault)
{
    switch (m_mode) {
    case Loading: {
        VARIANT v;
        value = ReadBag(m_pBag, pszPropName, VT_I4, &v) ? v.lVal : lDefault;
        return TRUE;
    }
    case Saving: {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_I4;
        v.lVal = value;
        return WriteBag(m_pBag, pszPropName, &v);
    }
    case Resetting:
        value = lDefault;
        return TRUE;
    }
    return FALSE;
}

BOOL CPropExchange::ExchangeVersion(DWORD& dwVersion, DWORD dwDefault)
{
    LONG version = static_cast<LONG>(dwVersion);
    if (m_mode == Saving) version = static_cast<LONG>(dwDefault);
    BOOL ok = ExchangeLong("_Version", version, static_cast<LONG>(dwDefault));
    dwVersion = static_cast<DWORD>(version);
    m_dwVersion = dwVersion;
    return ok;
}

BOOL PX_String(CPropExchange* pPX, LPCSTR pszPropName, CString& strValue, LPCSTR lpszDefault)
{
    return pPX->ExchangeString(pszPropName, strValue, lpszDefault);
}

BOOL PX_Long(CPropExchange* pPX, LPCSTR pszPropName, LONG& lValue, LONG lDefault)
{
    return pPX->ExchangeLong(pszPropName, lValue, lDefault);
}

IMPLEMENT_DYNAMIC(COleControl, CWnd)

COleControl::COleControl() { AfxOleLockApp(); }

COleControl::~COleControl()
{
    if (m_pClientSite) m_pClientSite->Release();
    AfxOleUnlockApp();
}

HRESULT COleControl::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid == IID_IUnknown || riid == IID_IOleObject)
        *ppv = static_cast<IOleObject*>(this);
    else if (riid == IID_IOleWindow || riid == IID_IOleInPlaceObject)
        *ppv = static_cast<IOleInPlaceObject*>(this);
    else if (riid == IID_IPersistPropertyBag)
        *ppv = static_cast<IPersistPropertyBag*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

ULONG COleControl::AddRef() { return ++m_dwRef; }

ULONG COleControl::Release()
{
    ULONG left = --m_dwRef;
    if (left == 0) {
        if (m_hWnd) DestroyWindow();
        delete this;
    }
    return left;
}

HRESULT COleControl::SetClientSite(IOleClientSite* pClientSite)
{
    if (pClientSite) pClientSite->AddRef();
    if (m_pClientSite) m_pClientSite->Release();
    m_pClientSite = pClientSite;
    return S_OK;
}

HRESULT COleControl::GetClientSite(IOleClientSite** ppClientSite)
{
    if (!ppClientSite) return E_POINTER;
    *ppClientSite = m_pClientSite;
    if (m_pClientSite) m_pClientSite->AddRef();
    return S_OK;
}

HRESULT COleControl::DoVerb(LONG iVerb, MSG*, IOleClientSite* pActiveSite, LONG, HWND hwndParent,
                            LPCRECT lprcPosRect)
{
    switch (iVerb) {
    case OLEIVERB_PRIMARY:
    case OLEIVERB_SHOW:
    case OLEIVERB_UIACTIVATE:
    case OLEIVERB_INPLACEACTIVATE: {
        if (pActiveSite && !m_pClientSite) SetClientSite(pActiveSite);
        if (m_hWnd) {
            if (lprcPosRect) OnSetObjectRects(lprcPosRect, nullptr);
            ShowWindow(SW_SHOW);
            return S_OK;
        }
        RECT rc = lprcPosRect ? *lprcPosRect : RECT{0, 0, m_cxExtent, m_cyExtent};
        return CreateControlWindow(hwndParent, rc) ? S_OK : E_FAIL;
    }
    case OLEIVERB_HIDE:
        if (m_hWnd) ShowWindow(SW_HIDE);
        return S_OK;
    case OLEIVERB_PROPERTIES:
        // No property frame is offered here; containers edit SRC through the property page.
        return E_NOTIMPL;
    default:
        return OLEOBJ_E_INVALIDVERB;
    }
}

HRESULT COleControl::Close(DWORD)
{
    InPlaceDeactivate();
    SetClientSite(nullptr);
    return S_OK;
}

HRESULT COleControl::GetWindow(HWND* phwnd)
{
    if (!phwnd) return E_POINTER;
    *phwnd = m_hWnd;
    return m_hWnd ? S_OK : E_FAIL;
}

HRESULT COleControl::InPlaceDeactivate()
{
    if (m_hWnd) DestroyWindow();
    return S_OK;
}

HRESULT COleControl::SetObjectRects(LPCRECT lprcPosRect, LPCRECT lprcClipRect)
{
    if (!lprcPosRect) return E_INVALIDARG;
    return OnSetObjectRects(lprcPosRect, lprcClipRect) ? S_OK : E_FAIL;
}

HRESULT COleControl::InitNew()
{
    OnResetState();
    return S_OK;
}

HRESULT COleControl::Load(IPropertyBag* pPropBag, IErrorLog*)
{
    if (!pPropBag) return E_POINTER;
    CPropExchange px(CPropExchange::Loading, pPropBag);
    DoPropExchange(&px);
    return S_OK;
}

HRESULT COleControl::Save(IPropertyBag* pPropBag, BOOL fClearDirty, BOOL)
{
    if (!pPropBag) return E_POINTER;
    CPropExchange px(CPropExchange::Saving, pPropBag);
    DoPropExchange(&px);
    if (fClearDirty) m_bModified = FALSE;
    return S_OK;
}

void COleControl::InvalidateControl(LPCRECT lpRect)
{
    if (m_hWnd) ::InvalidateRect(m_hWnd, lpRect, FALSE);
}

void COleControl::SetInitialSize(int cx, int cy)
{
    m_cxExtent = cx;
    m_cyExtent = cy;
}

BOOL COleControl::GetPropertyText(LPCSTR, CString&) { return FALSE; }

BOOL COleControl::SetPropertyText(LPCSTR, LPCSTR) { return FALSE; }

void COleControl::DoPropExchange(CPropExchange* pPX)
{
    // The common properties: the control's extent and the stock properties it uses (none).
    LONG cx = PixelsToHimetric(m_cxExtent);
    LONG cy = PixelsToHimetric(m_cyExtent);
    PX_Long(pPX, "_ExtentX", cx, cx);
    PX_Long(pPX, "_ExtentY", cy, cy);
    LONG stock = 0;
    PX_Long(pPX, "_StockProps", stock, 0);
    if (pPX->IsLoading() && cx > 0 && cy > 0) {
        m_cxExtent = HimetricToPixels(cx);
        m_cyExtent = HimetricToPixels(cy);
    }
}

void COleControl::OnResetState()
{
    CPropExchange px(CPropExchange::Resetting, nullptr);
    DoPropExchange(&px);
}

void COleControl::OnDraw(HDC, const RECT&, const RECT&) {}

BOOL COleControl::OnSetObjectRects(LPCRECT lpRectPos, LPCRECT)
{
    m_rcPos = *lpRectPos;
    if (m_hWnd)
        ::MoveWindow(m_hWnd, m_rcPos.left, m_rcPos.top, m_rcPos.right - m_rcPos.left, m_rcPos.bottom - m_rcPos.top,
                     TRUE);
    return TRUE;
}

void COleControl::ExchangeVersion(CPropExchange* pPX, DWORD dwVersionDefault)
{
    DWORD version = dwVersionDefault;
    pPX->ExchangeVersion(version, dwVersionDefault);
    if (pPX->IsLoading()) m_dwVersionLoaded = version;
}

BOOL COleControl::CreateControlWindow(HWND hWndParent, const RECT& rcPos)
{
    m_rcPos = rcPos;
    DWORD style = WS_VISIBLE | WS_CLIPSIBLINGS | (hWndParent ? WS_CHILD : WS_OVERLAPPED);
    return CreateEx(0, nullptr, "", style, rcPos.left, rcPos.top, rcPos.right - rcPos.left,
                    rcPos.bottom - rcPos.top, hWndParent, nullptr, nullptr);
}

COleControlModule::COleControlModule() = default;

COleControlModule::~COleControlModule() = default;

BOOL COleControlModule::InitInstance() { return TRUE; }

int COleControlModule::ExitInstance() { return 0; }
