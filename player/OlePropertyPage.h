// Property pages: a dialog of controls that edits properties of the objects a property
// frame hands it. The page's data exchange moves values between its members and its
// controls (DDX_PageText) and between the members and the objects' properties (DDP_).
#pragma once

#include <atomic>
#include <vector>

#include "platform/com/ocidl.h"
#include "platform/ui/CWnd.h"

class COleControl;
class COlePropertyPage;

// One control of a page's dialog, in dialog units.
struct AFX_DLGITEM {
    LPCSTR pszClass;  // "Static" or "Edit"
    UINT nID;
    LPCSTR pszText;
    int x;
    int y;
    int cx;
    int cy;
};

// A page's dialog: its size in dialog units, its font, and its controls.
struct AFX_DLGTEMPLATE {
    int cx;
    int cy;
    LPCSTR pszFontFace;
    int nPointSize;
    const AFX_DLGITEM* pItems;
    int nItems;
};

class CPropPageExchange {
public:
    CPropPageExchange(COlePropertyPage* pPage, BOOL bSaveAndValidate) : m_pPage(pPage), m_bSaveAndValidate(bSaveAndValidate) {}

    COlePropertyPage* m_pPage;
    BOOL m_bSaveAndValidate;  // TRUE: controls to members (and members to properties)
};

// The text of control nIDC and a member.
void DDX_PageText(CPropPageExchange* pDX, int nIDC, CString& value);
// A member and the text property of the page's objects: loading reads the first object's
// value; saving names the member for DDP_PostProcessing, which runs after DDX_PageText took
// the control's text.
void DDP_Text(CPropPageExchange* pDX, int nIDC, CString& member, LPCSTR pszPropName);
// Saving: writes the recorded values into every object.
void DDP_PostProcessing(CPropPageExchange* pDX);

class COlePropertyPage : public CWnd, public IPropertyPage {
    DECLARE_DYNAMIC(COlePropertyPage)

public:
    COlePropertyPage(UINT idDlg, UINT idCaption);
    ~COlePropertyPage() override;

    // IUnknown
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;
    // IPropertyPage
    HRESULT GetPageInfo(PROPPAGEINFO* pPageInfo) override;
    HRESULT SetObjects(ULONG cObjects, IUnknown** ppUnk) override;
    HRESULT Activate(HWND hWndParent, LPCRECT pRect, BOOL bModal) override;
    HRESULT Deactivate() override;
    HRESULT IsPageDirty() override;
    HRESULT Apply() override;

    // Runs the page's data exchange: TRUE takes the controls' values, FALSE shows the members.
    BOOL UpdatePageData(BOOL bSaveAndValidate);
    void SetModifiedFlag(BOOL bModified = TRUE) { m_bDirty = bModified; }

    // The controls' objects (each a COleControl), for the DDP_ functions.
    const std::vector<COleControl*>& GetObjects() const { return m_objects; }

    // Saving: the properties DDP_ functions named, with the members that hold their values
    // once the DDX_ functions have run.
    struct PendingProperty {
        CString name;
        const CString* member;
    };
    std::vector<PendingProperty> m_pending;

    // Pixel size of a page's dialog.
    static SIZE DialogSize(const AFX_DLGTEMPLATE& dlg);

protected:
    virtual void DoPageExchange(CPropPageExchange* pDX);
    virtual const AFX_DLGTEMPLATE& GetDialogTemplate() const = 0;
    // The caption shown on the page's tab.
    virtual CString GetCaption() const = 0;

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    UINT m_idDlg;
    UINT m_idCaption;

private:
    std::atomic<ULONG> m_dwRef{1};
    std::vector<IUnknown*> m_unknowns;
    std::vector<COleControl*> m_objects;
    BOOL m_bDirty = FALSE;
    BOOL m_bLoading = FALSE;
    HFONT m_hFont = nullptr;  // the dialog's font, shared by its controls
};
