// The in-place object interfaces a container uses to embed a control: activating it into
// a window of the container (IOleObject::DoVerb), finding that window (IOleWindow),
// moving it (IOleInPlaceObject) and closing it. Only the calls containers here make.
#pragma once

#include "platform/com/unknwn.h"

struct MSG;

inline const IID IID_IOleObject = {0x00000112, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline const IID IID_IOleInPlaceObject = {0x00000113, 0x0000, 0x0000,
                                          {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline const IID IID_IOleWindow = {0x00000114, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline const IID IID_IOleClientSite = {0x00000118, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Verbs of DoVerb.
#define OLEIVERB_PRIMARY 0
#define OLEIVERB_SHOW (-1)
#define OLEIVERB_OPEN (-2)
#define OLEIVERB_HIDE (-3)
#define OLEIVERB_UIACTIVATE (-4)
#define OLEIVERB_INPLACEACTIVATE (-5)
#define OLEIVERB_PROPERTIES (-7)

// Close options.
#define OLECLOSE_SAVEIFDIRTY 0
#define OLECLOSE_NOSAVE 1
#define OLECLOSE_PROMPTSAVE 2

#define OLEOBJ_E_INVALIDVERB static_cast<HRESULT>(0x80040181u)

// The container's side of an embedding, through which the object reaches its host.
struct IOleClientSite : public IUnknown {
};

struct IOleWindow : public IUnknown {
    virtual HRESULT GetWindow(HWND* phwnd) = 0;
    virtual HRESULT ContextSensitiveHelp(BOOL fEnterMode) = 0;
};

struct IOleInPlaceObject : public IOleWindow {
    // Destroys the object's window; the object stays loaded.
    virtual HRESULT InPlaceDeactivate() = 0;
    // New position of the object's window in the container's window, and the visible part.
    virtual HRESULT SetObjectRects(LPCRECT lprcPosRect, LPCRECT lprcClipRect) = 0;
};

struct IOleObject : public IUnknown {
    virtual HRESULT SetClientSite(IOleClientSite* pClientSite) = 0;
    virtual HRESULT GetClientSite(IOleClientSite** ppClientSite) = 0;
    // OLEIVERB_INPLACEACTIVATE and OLEIVERB_SHOW create the object's window as a child of
    // hwndParent at lprcPosRect.
    virtual HRESULT DoVerb(LONG iVerb, MSG* lpmsg, IOleClientSite* pActiveSite, LONG lindex, HWND hwndParent,
                           LPCRECT lprcPosRect) = 0;
    // Deactivates the object (its window goes) and lets go of the client site.
    virtual HRESULT Close(DWORD dwSaveOption) = 0;
    virtual HRESULT GetUserClassID(CLSID* pClsid) = 0;
};

ZV_DEFINE_UUIDOF(IOleClientSite, IID_IOleClientSite)
ZV_DEFINE_UUIDOF(IOleWindow, IID_IOleWindow)
ZV_DEFINE_UUIDOF(IOleInPlaceObject, IID_IOleInPlaceObject)
ZV_DEFINE_UUIDOF(IOleObject, IID_IOleObject)
