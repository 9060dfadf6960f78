/*
 * Edits text properties of COleControl objects in a window built from a dialog template.
 * SetObjects comes first, because Activate creates the controls and at once loads them from the
 * first object. Values pass through the members of the page: loading goes property, member,
 * control, and Apply goes the other way, with m_pending holding the property names until
 * DDP_PostProcessing writes them to the objects. A changed edit box sends EN_CHANGE to the page,
 * which sets the dirty flag that IsPageDirty reports and Apply clears.
 */
#include "player/OlePropertyPage.h"

#include <cstring>
#include <mutex>

#include "platform/gdi/gdi.h"
#include "player/OleControl.h"
#include "player/OleFactory.h"

namespace {

// Dialog units to pixels, for the 9-point faces pages use (a character cell of about six
// by twelve pixels, which is four by eight dialog units).
int DluToPixelsX(int dlu) { return dlu * 3 / 2; }
// Both axes share the factor because 6/4 equals 12/8. The division truncates, so 5 units become 7
// pixels.
int DluToPixelsY(int dlu) { return dlu * 3 / 2; }

// The page's static texts and edit boxes: they keep their text as window text and show it,
// and an edit box tells its parent when its text changes.
LRESULT PageControlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_SETTEXT: {
        // The text is stored before the parent is told, so a handler that reads the control on
        // EN_CHANGE gets the new text.
        LRESULT r = ::DefWindowProc(hwnd, msg, wParam, lParam);
        // User data 1 marks an edit box; Activate sets it once the child exists. Static texts keep
        // 0 and stay silent.
        if (GetWindowLongPtr(hwnd, GWLP_USERDATA) == 1) {
            const int id = GetDlgCtrlID(hwnd);
            ::SendMessage(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(id, EN_CHANGE), reinterpret_cast<LPARAM>(hwnd));
        }
        ::InvalidateRect(hwnd, nullptr, TRUE);
        return r;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT rc;
        GetClientRect(hwnd, &rc);
        const bool edit = GetWindowLongPtr(hwnd, GWLP_USERDATA) == 1;
        FillRect(dc, &rc, static_cast<HBRUSH>(GetStockObject(edit ? WHITE_BRUSH : LTGRAY_BRUSH)));
        if (edit) FrameRect(dc, &rc, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
        // At most 1023 characters are painted. The window text itself is not cut, and DDX_PageText
        // reads it at full length.
        char text[1024];
        int len = GetWindowText(hwnd, text, sizeof(text));
        if (HGDIOBJ font = reinterpret_cast<HGDIOBJ>(::SendMessage(hwnd, WM_GETFONT, 0, 0))) SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
        RECT inner = rc;
        InflateRect(&inner, -2, -1);
        // DT_NOPREFIX draws an ampersand as itself instead of underlining the next letter.
        DrawText(dc, text, len, &inner, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
        EndPaint(hwnd, &ps);
        return 0;
    }
    default:
        return ::DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

const char kEditClass[] = "Edit";
const char kPageStaticClass[] = "ZvPageStatic";
const char kPageEditClass[] = "ZvPageEdit";

void RegisterPageControlClasses()
{
    // A class name can be registered only once per module, while Activate may run for many pages.
    static std::once_flag once;
    std::call_once(once, [] {
        for (const char* name : {kPageStaticClass, kPageEditClass}) {
            WNDCLASS wc{};
            wc.lpfnWndProc = &PageControlProc;
            wc.lpszClassName = name;
            wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
            RegisterClass(&wc);
        }
    });
}

}  // namespace

// A control that does not exist leaves both sides as they were, so a member keeps its value when
// its child window could not be created.
void DDX_PageText(CPropPageExchange* pDX, int nIDC, CString& value)
{
    HWND item = ::GetDlgItem(pDX->m_pPage->GetSafeHwnd(), nIDC);
    if (!item) return;
    if (pDX->m_bSaveAndValidate) {
        int len = GetWindowTextLength(item);
        // The extra character is for the terminator; ReleaseBuffer then sets the string's length
        // from it.
        char* buffer = value.GetBuffer(len + 1);
        GetWindowText(item, buffer, len + 1);
        value.ReleaseBuffer();
    } else {
        SetWindowText(item, value);
    }
}

// When loading, this has to run before DDX_PageText, or the control shows the member's previous
// value. When saving, only the address of the member is kept, so the member must live until
// DDP_PostProcessing.
void DDP_Text(CPropPageExchange* pDX, int, CString& member, LPCSTR pszPropName)
{
    COlePropertyPage* page = pDX->m_pPage;
    if (pDX->m_bSaveAndValidate) {
        page->m_pending.push_back({pszPropName, &member});
        return;
    }
    const auto& objects = page->GetObjects();
    // Without objects the member keeps what it had.
    if (!objects.empty()) objects.front()->GetPropertyText(pszPropName, member);
}

// Belongs at the end of DoPageExchange: it reads the members through the recorded pointers, so
// each DDX_PageText must have filled its member by then.
void DDP_PostProcessing(CPropPageExchange* pDX)
{
    COlePropertyPage* page = pDX->m_pPage;
    if (!pDX->m_bSaveAndValidate) return;
    for (const auto& property : page->m_pending)
        for (COleControl* object : page->GetObjects()) object->SetPropertyText(property.name, *property.member);
    page->m_pending.clear();
}

IMPLEMENT_DYNAMIC(COlePropertyPage, CWnd)

COlePropertyPage::COlePropertyPage(UINT idDlg, UINT idCaption) : m_idDlg(idDlg), m_idCaption(idCaption)
{
    // Keeps the module in use while a page exists; the destructor gives the lock back.
    AfxOleLockApp();
}

COlePropertyPage::~COlePropertyPage()
{
    if (m_hFont) DeleteObject(m_hFont);
    // An empty list releases the references taken on the objects.
    SetObjects(0, nullptr);
    AfxOleUnlockApp();
}

HRESULT COlePropertyPage::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // Both identifiers yield the same pointer, which keeps the COM identity of the page constant.
    if (riid != IID_IUnknown && riid != IID_IPropertyPage) return E_NOINTERFACE;
    *ppv = static_cast<IPropertyPage*>(this);
    AddRef();
    return S_OK;
}

ULONG COlePropertyPage::AddRef() { return ++m_dwRef; }

// The count starts at 1, so the creator owns the first reference and need not call AddRef. The
// window is destroyed before the delete, while the object can still handle the messages this
// sends.
ULONG COlePropertyPage::Release()
{
    ULONG left = --m_dwRef;
    if (left == 0) {
        if (m_hWnd) DestroyWindow();
        delete this;
    }
    return left;
}

SIZE COlePropertyPage::DialogSize(const AFX_DLGTEMPLATE& dlg)
{
    return SIZE{DluToPixelsX(dlg.cx), DluToPixelsY(dlg.cy)};
}

// Needs no window: caption and size come from the derived class, so a frame can ask before
// Activate.
HRESULT COlePropertyPage::GetPageInfo(PROPPAGEINFO* pPageInfo)
{
    if (!pPageInfo) return E_POINTER;
    pPageInfo->cb = sizeof(PROPPAGEINFO);
    pPageInfo->pszTitle = AllocSysString(GetCaption());
    pPageInfo->size = DialogSize(GetDialogTemplate());
    pPageInfo->pszDocString = nullptr;
    pPageInfo->pszHelpFile = nullptr;
    pPageInfo->dwHelpContext = 0;
    return S_OK;
}

// Replaces the whole list. m_unknowns owns the references and m_objects holds the same objects, in
// the same order, as COleControl pointers. An object in both the old and the new list survives the
// release on the caller's reference.
HRESULT COlePropertyPage::SetObjects(ULONG cObjects, IUnknown** ppUnk)
{
    if (cObjects && !ppUnk) return E_POINTER;
    for (IUnknown* unknown : m_unknowns) unknown->Release();
    m_unknowns.clear();
    m_objects.clear();
    for (ULONG i = 0; i < cObjects; ++i) {
        auto* control = dynamic_cast<COleControl*>(ppUnk[i]);
        // Null entries and objects of other classes are passed over, and the call still returns
        // S_OK.
        if (!control) continue;
        ppUnk[i]->AddRef();
        m_unknowns.push_back(ppUnk[i]);
        m_objects.push_back(control);
    }
    return S_OK;
}

HRESULT COlePropertyPage::Activate(HWND hWndParent, LPCRECT pRect, BOOL)
{
    // One window per page: Deactivate must come before a second Activate.
    if (m_hWnd) return E_UNEXPECTED;
    RegisterPageControlClasses();
    const AFX_DLGTEMPLATE& dlg = GetDialogTemplate();
    const SIZE size = DialogSize(dlg);
    RECT rc = pRect ? *pRect : RECT{0, 0, size.cx, size.cy};
    DWORD style = WS_VISIBLE | (hWndParent ? WS_CHILD : WS_OVERLAPPED);
    if (!CreateEx(0, nullptr, GetCaption(), style, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                  hWndParent, nullptr, nullptr))
        return E_FAIL;
    HFONT font = nullptr;
    if (dlg.pszFontFace && !m_hFont) {
        LOGFONT lf{};
        // A negative height asks for character height in pixels at 96 per inch: 9 points give -9 *
        // 96 / 72 = -12.
        lf.lfHeight = -dlg.nPointSize * 96 / 72;
        lf.lfCharSet = GB2312_CHARSET;
        // The structure is zeroed and the last byte is never written, so a long face name is cut
        // but still terminated.
        std::strncpy(lf.lfFaceName, dlg.pszFontFace, sizeof(lf.lfFaceName) - 1);
        m_hFont = CreateFontIndirect(&lf);
    }
    font = m_hFont;
    for (int i = 0; i < dlg.nItems; ++i) {
        const AFX_DLGITEM& item = dlg.pItems[i];
        const bool edit = CString(item.pszClass).CompareNoCase(kEditClass) == 0;
        // For a child window the menu argument is its identifier, by which GetDlgItem finds it in
        // DDX_PageText.
        HWND child = ::CreateWindowEx(0, edit ? kPageEditClass : kPageStaticClass, item.pszText ? item.pszText : "", WS_CHILD | WS_VISIBLE,
                                      DluToPixelsX(item.x), DluToPixelsY(item.y), DluToPixelsX(item.cx),
                                      DluToPixelsY(item.cy), m_hWnd,
                                      reinterpret_cast<HMENU>(static_cast<UINT_PTR>(item.nID)), nullptr, nullptr);
        if (!child) continue;
        if (edit) SetWindowLongPtr(child, GWLP_USERDATA, 1);
        if (font) ::SendMessage(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    }
    // Filling the edit boxes raises EN_CHANGE just as an edit does; the flag stops OnCommand from
    // counting that as a change.
    m_bLoading = TRUE;
    UpdatePageData(FALSE);
    m_bLoading = FALSE;
    m_bDirty = FALSE;
    return S_OK;
}

HRESULT COlePropertyPage::Deactivate()
{
    if (m_hWnd) DestroyWindow();
    // The font goes after the windows that draw with it. Clearing the handle makes the next
    // Activate create a new one.
    if (m_hFont) DeleteObject(m_hFont);
    m_hFont = nullptr;
    return S_OK;
}

// Both results are success codes, so a caller must compare with S_OK; SUCCEEDED would not tell
// them apart.
HRESULT COlePropertyPage::IsPageDirty() { return m_bDirty ? S_OK : S_FALSE; }

HRESULT COlePropertyPage::Apply()
{
    // Without a window there are no control texts to take.
    if (!m_hWnd) return S_OK;
    if (!UpdatePageData(TRUE)) return E_FAIL;
    m_bDirty = FALSE;
    return S_OK;
}

BOOL COlePropertyPage::UpdatePageData(BOOL bSaveAndValidate)
{
    CPropPageExchange dx(this, bSaveAndValidate);
    // Drops names left by an exchange that did not reach DDP_PostProcessing, so they are not
    // written with this one.
    m_pending.clear();
    DoPageExchange(&dx);
    return TRUE;
}

void COlePropertyPage::DoPageExchange(CPropPageExchange*) {}

BOOL COlePropertyPage::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // The notification code is in the high word, the control's identifier in the low word.
    if (HIWORD(wParam) == EN_CHANGE && !m_bLoading) m_bDirty = TRUE;
    return CWnd::OnCommand(wParam, lParam);
}
