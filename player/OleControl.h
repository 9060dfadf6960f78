// The framework of an ActiveX control: an object that is both a window (CWnd) and the COM
// object a container embeds (in-place activation, persistence through a property bag),
// its property exchange, and the module object of a control server.
#pragma once

#include <atomic>

#include "platform/com/ocidl.h"
#include "platform/com/oleidl.h"
#include "platform/ui/CWnd.h"

// One pass over a control's persistent properties: loading them from a property bag,
// saving them into one, or resetting them to their defaults.
class CPropExchange {
public:
    enum Mode { Loading, Saving, Resetting };

    CPropExchange(Mode mode, IPropertyBag* pBag) : m_mode(mode), m_pBag(pBag) {}

    Mode GetMode() const { return m_mode; }
    BOOL IsLoading() const { return m_mode != Saving; }
    // The version the properties were saved with (the current one when none was read).
    DWORD GetVersion() const { return m_dwVersion; }

    // Loading: the bag's value, or the default when the bag has none that converts;
    // saving: the value goes into the bag; resetting: the default.
    BOOL ExchangeString(LPCSTR pszPropName, CString& value, LPCSTR pszDefault);
    BOOL ExchangeLong(LPCSTR pszPropName, LONG& value, LONG lDefault);
    BOOL ExchangeVersion(DWORD& dwVersion, DWORD dwDefault);

private:
    Mode m_mode;
    IPropertyBag* m_pBag;
    DWORD m_dwVersion = 0;
};

BOOL PX_String(CPropExchange* pPX, LPCSTR pszPropName, CString& strValue, LPCSTR lpszDefault = "");
BOOL PX_Long(CPropExchange* pPX, LPCSTR pszPropName, LONG& lValue, LONG lDefault = 0);

class COleControl : public CWnd, public IOleObject, public IOleInPlaceObject, public IPersistPropertyBag {
    DECLARE_DYNAMIC(COleControl)

public:
    COleControl();
    ~COleControl() override;

    // IUnknown: one count for every interface of the object. At the last Release the
    // window is destroyed (while the object is still whole) and the object deleted.
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;

    // IOleObject
    HRESULT SetClientSite(IOleClientSite* pClientSite) override;
    HRESULT GetClientSite(IOleClientSite** ppClientSite) override;
    HRESULT DoVerb(LONG iVerb, MSG* lpmsg, IOleClientSite* pActiveSite, LONG lindex, HWND hwndParent,
                   LPCRECT lprcPosRect) override;
    HRESULT Close(DWORD dwSaveOption) override;
    HRESULT GetUserClassID(CLSID* pClsid) override { return GetClassID(pClsid); }

    // IOleWindow, IOleInPlaceObject
    HRESULT GetWindow(HWND* phwnd) override;
    HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    HRESULT InPlaceDeactivate() override;
    HRESULT SetObjectRects(LPCRECT lprcPosRect, LPCRECT lprcClipRect) override;

    // IPersistPropertyBag (GetClassID comes from the control class)
    HRESULT InitNew() override;
    HRESULT Load(IPropertyBag* pPropBag, IErrorLog* pErrorLog) override;
    HRESULT Save(IPropertyBag* pPropBag, BOOL fClearDirty, BOOL fSaveAllProperties) override;

    // The container's site, or null (no reference added).
    IOleClientSite* GetClientSite() const { return m_pClientSite; }
    void SetModifiedFlag(BOOL bModified = TRUE) { m_bModified = bModified; }
    BOOL IsModified() const { return m_bModified; }
    // Asks the control window to repaint (lpRect null: all of it).
    void InvalidateControl(LPCRECT lpRect = nullptr);
    // Size of the window when the container gives no position.
    void SetInitialSize(int cx, int cy);

    // Properties by name, for property pages: FALSE when the control has no such property.
    virtual BOOL GetPropertyText(LPCSTR pszName, CString& value);
    virtual BOOL SetPropertyText(LPCSTR pszName, LPCSTR pszValue);

protected:
    virtual void DoPropExchange(CPropExchange* pPX);
    virtual void OnResetState();
    // Drawing into a device context other than the window's (printing, pictures).
    virtual void OnDraw(HDC hdc, const RECT& rcBounds, const RECT& rcInvalid);
    // The container moved the control: store the position and move the window there.
    virtual BOOL OnSetObjectRects(LPCRECT lpRectPos, LPCRECT lpRectClip);
    // Version of the persistent properties; loaded with them.
    void ExchangeVersion(CPropExchange* pPX, DWORD dwVersionDefault);
    // Makes the window: a visible child of hWndParent (a top-level window without one).
    BOOL CreateControlWindow(HWND hWndParent, const RECT& rcPos);

    std::atomic<ULONG> m_dwRef{1};
    IOleClientSite* m_pClientSite = nullptr;
    BOOL m_bModified = FALSE;
    int m_cxExtent = 100;
    int m_cyExtent = 50;
    RECT m_rcPos{0, 0, 0, 0};
    DWORD m_dwVersionLoaded = 0;
};

// The module object of a control server; one static instance per module.
class COleControlModule {
public:
    COleControlModule();
    virtual ~COleControlModule();
    COleControlModule(const COleControlModule&) = delete;
    COleControlModule& operator=(const COleControlModule&) = delete;

    // Start and end of the module; the module's lifetime object calls them.
    virtual BOOL InitInstance();
    virtual int ExitInstance();
};

// Runs the module's InitInstance when the module's statics are made and its ExitInstance
// when they go; declared right after the module object.
class AfxModuleLifetime {
public:
    explicit AfxModuleLifetime(COleControlModule& module) : m_module(module) { m_bStarted = m_module.InitInstance(); }
    ~AfxModuleLifetime() { m_module.ExitInstance(); }
    AfxModuleLifetime(const AfxModuleLifetime&) = delete;
    AfxModuleLifetime& operator=(const AfxModuleLifetime&) = delete;
    BOOL Started() const { return m_bStarted; }

private:
    COleControlModule& m_module;
    BOOL m_bStarted = FALSE;
};
