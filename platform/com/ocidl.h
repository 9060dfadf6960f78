// Persisting an object's properties as named values (the container's property bag: the
// parameters a web page gives an embedded control; the object's side that loads from and
// saves into it), and the property pages that edit an object's properties.
#pragma once

#include "platform/com/variant.h"

inline const IID IID_IPropertyBag = {0x55272A00, 0x42CB, 0x11CE, {0x81, 0x35, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51}};
inline const IID IID_IPersistPropertyBag = {0x37D84F60, 0x42CB, 0x11CE,
                                            {0x81, 0x35, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51}};

// Where a bag reports values it could not read; nothing here uses one.
struct IErrorLog;

struct IPropertyBag : public IUnknown {
    // *pVar is filled with a new value (the caller clears it); E_INVALIDARG when the bag
    // holds no value of that name.
    virtual HRESULT Read(LPCOLESTR pszPropName, VARIANT* pVar, IErrorLog* pErrorLog) = 0;
    virtual HRESULT Write(LPCOLESTR pszPropName, VARIANT* pVar) = 0;
};

struct IPersistPropertyBag : public IUnknown {
    virtual HRESULT GetClassID(CLSID* pClassID) = 0;
    virtual HRESULT InitNew() = 0;
    virtual HRESULT Load(IPropertyBag* pPropBag, IErrorLog* pErrorLog) = 0;
    virtual HRESULT Save(IPropertyBag* pPropBag, BOOL fClearDirty, BOOL fSaveAllProperties) = 0;
};

inline const IID IID_IPropertyPage = {0xB196B28D, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};

struct PROPPAGEINFO {
    ULONG cb;
    LPOLESTR pszTitle;  // allocated by the page with SysAllocString; the caller frees it
    SIZE size;          // pixels
    LPOLESTR pszDocString;
    LPOLESTR pszHelpFile;
    DWORD dwHelpContext;
};

// A page of a property frame: it shows its controls in a window of the frame and moves
// the values between them and the objects it edits.
struct IPropertyPage : public IUnknown {
    virtual HRESULT GetPageInfo(PROPPAGEINFO* pPageInfo) = 0;
    // The objects the page edits (their IUnknown); 0 objects lets go of them.
    virtual HRESULT SetObjects(ULONG cObjects, IUnknown** ppUnk) = 0;
    // Creates the page's window in hWndParent and fills it from the objects.
    virtual HRESULT Activate(HWND hWndParent, LPCRECT pRect, BOOL bModal) = 0;
    virtual HRESULT Deactivate() = 0;
    // S_OK when the page holds changes not yet applied, S_FALSE otherwise.
    virtual HRESULT IsPageDirty() = 0;
    // Writes the page's values into the objects.
    virtual HRESULT Apply() = 0;
};

ZV_DEFINE_UUIDOF(IPropertyBag, IID_IPropertyBag)
ZV_DEFINE_UUIDOF(IPropertyPage, IID_IPropertyPage)
ZV_DEFINE_UUIDOF(IPersistPropertyBag, IID_IPersistPropertyBag)
