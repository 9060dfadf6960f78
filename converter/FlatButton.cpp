/*
 * Paints a button and keeps the hover, press, focus, default and check states its look depends on.
 * PreSubclassWindow reads the original style and makes the window owner-drawn; after that the
 * message handlers change flags and call Invalidate, and DrawItem turns the flags into pixels.
 * Press, focus and disabled come from the draw request, while hover is set in OnMouseMove and
 * ended by CancelHover. The button owns its icons and destroys them when they are replaced or when
 * it dies.
 */
#include "converter/FlatButton.h"

#include "platform/gdi/bitmap.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/gdiobj.h"
#include "platform/gdi/shape.h"
#include "platform/gdi/syscolor.h"
#include "platform/mfc/CRect.h"
#include "platform/ui/CDC.h"
#include "platform/ui/moduleres.h"
#include "platform/ui/trackmouse.h"

namespace {

const int kIconMargin = 3;
const int kMaxTipWidth = 400;
const UINT_PTR kToolId = 1;
const UINT kSavedStyleMask = 0x1F;

// The dotted rectangle of the keyboard focus, inverted pixel by pixel.
void FlatButtonFocusRect(CDC* pDC, const CRect& rc)
{
    // Every second pixel is inverted: left 3 and right 10 give x = 3, 5, 7 and 9.
    for (int x = rc.left; x < rc.right; x += 2) {
        pDC->PatBlt(x, rc.top, 1, 1, DSTINVERT);
        pDC->PatBlt(x, rc.bottom - 1, 1, 1, DSTINVERT);
    }
    // Leaves out the top and bottom rows, as a pixel inverted twice would be back to its old
    // colour.
    for (int y = rc.top + 2; y < rc.bottom - 1; y += 2) {
        pDC->PatBlt(rc.left, y, 1, 1, DSTINVERT);
        pDC->PatBlt(rc.right - 1, y, 1, 1, DSTINVERT);
    }
}

}  // namespace

// BN_CLICKED is reflected, so the button handles its click before the parent does. The check
// messages are answered here because Windows keeps no check state for an owner-drawn button.
BEGIN_MESSAGE_MAP(CFlatButton, CButton)
    ON_WM_KILLFOCUS()
    ON_WM_MOUSEMOVE()
    ON_MESSAGE(WM_MOUSELEAVE, &CFlatButton::OnMouseLeave)
    ON_CONTROL_REFLECT_EX(BN_CLICKED, &CFlatButton::OnClicked)
    ON_MESSAGE(WM_ACTIVATE, &CFlatButton::OnActivate)
    ON_WM_ENABLE()
    ON_WM_CANCELMODE()
    ON_WM_GETDLGCODE()
    ON_MESSAGE(BM_SETSTYLE, &CFlatButton::OnSetStyle)
    ON_MESSAGE(BM_SETCHECK, &CFlatButton::OnSetCheck)
    ON_MESSAGE(BM_GETCHECK, &CFlatButton::OnGetCheck)
END_MESSAGE_MAP()

CFlatButton::CFlatButton()
    : m_crBkIn(GetSysColor(COLOR_BTNFACE)),
      m_crBkOut(GetSysColor(COLOR_BTNFACE)),
      m_crBkFocus(GetSysColor(COLOR_BTNFACE)),
      m_crFgIn(GetSysColor(COLOR_BTNTEXT)),
      m_crFgOut(GetSysColor(COLOR_BTNTEXT)),
      m_crFgFocus(GetSysColor(COLOR_BTNTEXT)),
      m_bIsFlat(TRUE),
      m_bMouseOnButton(FALSE),
      m_bIsPressed(FALSE),
      m_bIsFocused(FALSE),
      m_bIsDisabled(FALSE),
      m_bIsDefault(FALSE),
      m_bIsCheckBox(FALSE),
      m_bIsChecked(FALSE),
      m_nAlign(0),
      m_bDrawBorder(TRUE),
      m_bDrawFlatFocus(FALSE),
      m_bAlwaysTrack(TRUE),
      m_nTypeStyle(kSavedStyleMask)
{
}

CFlatButton::~CFlatButton() { FreeResources(); }

void CFlatButton::FreeResources()
{
    for (IconInfo& icon : m_csIcons) {
        if (icon.hIcon) ::DestroyIcon(icon.hIcon);
        // Clearing the slot lets a second call find nothing to destroy; SetIcon relies on this
        // when it replaces icons or backs out.
        icon = IconInfo();
    }
}

DWORD CFlatButton::SetIcon(int nIconIn, int nIconOut)
{
    HINSTANCE module = AfxGetResourceHandle();
    HICON in = static_cast<HICON>(::LoadImage(module, MAKEINTRESOURCE(nIconIn), IMAGE_ICON, 0, 0, 0));
    HICON out = nullptr;
    // Here -2 is a marker, not a resource id; the other overload makes the grey copy from the in
    // icon.
    if (nIconOut == -2)
        out = AutoGrayIcon();
    else if (nIconOut != 0)
        out = static_cast<HICON>(::LoadImage(module, MAKEINTRESOURCE(nIconOut), IMAGE_ICON, 0, 0, 0));
    return SetIcon(in, out);
}

DWORD CFlatButton::SetIcon(HICON hIconIn, HICON hIconOut)
{
    FreeResources();
    // The marker is no real handle, so it must be replaced before the loop. If the copy fails, the
    // out slot stays empty and DrawTheIcon falls back to the in icon.
    if (hIconOut == AutoGrayIcon()) hIconOut = hIconIn ? CreateGrayscaleIcon(hIconIn) : nullptr;
    HICON given[2] = {hIconIn, hIconOut};
    for (int i = 0; i < 2; ++i) {
        if (!given[i]) continue;
        ICONINFO info{};
        if (!::GetIconInfo(given[i], &info)) {
            // The unreadable icon is put in its slot so that FreeResources destroys it too. If the
            // in icon fails, the out icon has no slot yet and is destroyed separately; if the out
            // icon fails, both are already held.
            m_csIcons[i].hIcon = given[i];
            FreeResources();
            if (i == 0 && given[1]) ::DestroyIcon(given[1]);
            return 1;
        }
        m_csIcons[i].hIcon = given[i];
        // Windows reports an icon's hotspot at its centre, so twice the hotspot is the size: 16
        // gives 32. GetIconInfo also hands over two bitmaps, which must be deleted here.
        m_csIcons[i].dwWidth = info.xHotspot * 2;
        m_csIcons[i].dwHeight = info.yHotspot * 2;
        ::DeleteObject(info.hbmMask);
        ::DeleteObject(info.hbmColor);
    }
    if (IsWindow()) Invalidate();
    return 0;
}

// Works on a copy of the colour bitmap and joins it with the old mask into a new icon. The caller
// owns the result; null means that a step failed.
HICON CFlatButton::CreateGrayscaleIcon(HICON hIcon)
{
    ICONINFO info{};
    if (!::GetIconInfo(hIcon, &info)) return nullptr;
    BITMAP bm{};
    ::GetObject(info.hbmColor, sizeof bm, &bm);
    HICON grey = nullptr;
    HDC source = ::CreateCompatibleDC(nullptr), target = ::CreateCompatibleDC(nullptr);
    HBITMAP copy = ::CreateBitmap(bm.bmWidth, bm.bmHeight, bm.bmPlanes, bm.bmBitsPixel, nullptr);
    if (source && target && copy) {
        HGDIOBJ oldSource = ::SelectObject(source, info.hbmColor);
        HGDIOBJ oldTarget = ::SelectObject(target, copy);
        ::BitBlt(target, 0, 0, bm.bmWidth, bm.bmHeight, source, 0, 0, SRCCOPY);
        for (int y = 0; y < bm.bmHeight; ++y)
            for (int x = 0; x < bm.bmWidth; ++x) {
                const COLORREF c = ::GetPixel(target, x, y);
                // Black already has brightness 0, so skipping it only saves a SetPixel.
                if (c == RGB(0, 0, 0)) continue;
                // The weights follow the eye's sensitivity, and the sum is cut to a whole number:
                // pure red gives 76 (0.299 * 255 = 76.2), pure green 149.
                const int g = static_cast<int>(0.299 * GetRValue(c) + 0.587 * GetGValue(c) + 0.114 * GetBValue(c));
                ::SetPixel(target, x, y, RGB(g, g, g));
            }
        ::SelectObject(source, oldSource);
        ::SelectObject(target, oldTarget);
        // CreateIconIndirect copies both bitmaps, so they can be deleted below.
        ICONINFO made{TRUE, info.xHotspot, info.yHotspot, info.hbmMask, copy};
        grey = ::CreateIconIndirect(&made);
    }
    if (copy) ::DeleteObject(copy);
    if (source) ::DeleteDC(source);
    if (target) ::DeleteDC(target);
    ::DeleteObject(info.hbmMask);
    ::DeleteObject(info.hbmColor);
    return grey;
}

DWORD CFlatButton::SetFlat(BOOL bFlat, BOOL bRepaint)
{
    m_bIsFlat = bFlat;
    // With bRepaint FALSE the new look waits for the next repaint, so several settings can share
    // one.
    if (bRepaint && IsWindow()) Invalidate();
    return 0;
}

DWORD CFlatButton::SetDrawBorder(BOOL bDrawBorder, BOOL bRepaint)
{
    m_bDrawBorder = bDrawBorder;
    if (bRepaint && IsWindow()) Invalidate();
    return 0;
}

void CFlatButton::InitToolTip()
{
    // The tooltip needs the button's window, so it is made at first use and not in the
    // constructor. It starts inactive, as it has no text yet.
    if (m_ToolTip.m_hWnd) return;
    m_ToolTip.Create(this);
    m_ToolTip.Activate(FALSE);
    m_ToolTip.SetMaxTipWidth(kMaxTipWidth);
}

void CFlatButton::SetTooltipText(LPCSTR lpszText, BOOL bActivate)
{
    if (!lpszText) return;
    InitToolTip();
    // The tool is registered once; later calls find it by kToolId and change only its text.
    if (m_ToolTip.GetToolCount() == 0) {
        CRect client;
        GetClientRect(&client);
        m_ToolTip.AddTool(this, lpszText, &client, kToolId);
    }
    m_ToolTip.UpdateTipText(lpszText, this, kToolId);
    m_ToolTip.Activate(bActivate);
}

BOOL CFlatButton::PreTranslateMessage(MSG* pMsg)
{
    InitToolTip();
    // The tooltip follows the mouse through the messages relayed here, before they are dispatched.
    m_ToolTip.RelayEvent(pMsg);
    return CButton::PreTranslateMessage(pMsg);
}

void CFlatButton::PreSubclassWindow()
{
    const UINT style = static_cast<UINT>(GetStyle());
    m_nTypeStyle = style & kSavedStyleMask;
    if (style & BS_CHECKBOX) m_bIsCheckBox = TRUE;
    // The default flag must be saved now, because the owner-drawn style set below replaces the
    // type bits.
    if (m_nTypeStyle == BS_DEFPUSHBUTTON) {
        m_bIsDefault = TRUE;
        m_nTypeStyle = BS_PUSHBUTTON;
    }
    CButton::PreSubclassWindow();
    // The window becomes owner-drawn (the layer then paints it through DrawItem).
    SetButtonStyle((style & ~BS_TYPEMASK & 0xFFFFu) | BS_OWNERDRAW);
}

LRESULT CFlatButton::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Without this the second of two quick clicks would arrive as a double click and not as a
    // press.
    if (message == WM_LBUTTONDBLCLK) message = WM_LBUTTONDOWN;
    return CButton::DefWindowProc(message, wParam, lParam);
}

LRESULT CFlatButton::OnSetStyle(WPARAM wParam, LPARAM lParam)
{
    // The dialog manager sends this message as the default button changes. The wanted type is kept
    // only in m_bIsDefault, and BS_OWNERDRAW goes on in its place, or the button would lose its
    // own painting.
    const UINT type = static_cast<UINT>(wParam) & BS_TYPEMASK;
    if (type == BS_DEFPUSHBUTTON)
        m_bIsDefault = TRUE;
    else if (type == BS_PUSHBUTTON)
        m_bIsDefault = FALSE;
    return CButton::DefWindowProc(BM_SETSTYLE, (wParam & ~static_cast<WPARAM>(BS_TYPEMASK)) | BS_OWNERDRAW, lParam);
}

UINT CFlatButton::OnGetDlgCode()
{
    UINT code = CButton::OnGetDlgCode();
    // Tells the dialog manager whether this is the default button, which the owner-drawn style can
    // no longer show.
    code |= m_bIsDefault ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON;
    return code;
}

LRESULT CFlatButton::OnSetCheck(WPARAM wParam, LPARAM)
{
    if (m_bIsCheckBox) {
        // There is no third look: indeterminate is kept as checked, and OnGetCheck then answers 1.
        m_bIsChecked = wParam == BST_CHECKED || wParam == BST_INDETERMINATE;
        Invalidate();
    }
    return 0;
}

LRESULT CFlatButton::OnGetCheck(WPARAM, LPARAM) { return m_bIsChecked; }

void CFlatButton::CancelHover()
{
    // Repaints only when hover was on, since the handlers call this without knowing the state.
    if (m_bIsFlat && m_bMouseOnButton) {
        m_bMouseOnButton = FALSE;
        Invalidate();
    }
}

void CFlatButton::OnKillFocus(CWnd* pNewWnd)
{
    CButton::OnKillFocus(pNewWnd);
    CancelHover();
}

void CFlatButton::OnMouseMove(UINT nFlags, POINT point)
{
    CButton::OnMouseMove(nFlags, point);
    // With the left button held hover cannot begin, so a drag coming in from elsewhere does not
    // light the button. Hover that is already on is still checked below.
    if (((nFlags & MK_LBUTTON) && !m_bMouseOnButton) || !m_bIsFlat) return;
    POINT cursor;
    ::GetCursorPos(&cursor);
    // A pressed button captures the mouse and gets moves from outside too, so the window under the
    // cursor is compared.
    if (::WindowFromPoint(cursor) == m_hWnd && (m_bAlwaysTrack || ::GetActiveWindow())) {
        if (!m_bMouseOnButton) {
            m_bMouseOnButton = TRUE;
            Invalidate();
            // A leave request is used up by one WM_MOUSELEAVE, so it is made again each time hover
            // begins.
            TRACKMOUSEEVENT tme = {sizeof tme, TME_LEAVE, m_hWnd, 0};
            ::TrackMouseEvent(&tme);
        }
    } else {
        CancelHover();
    }
}

LRESULT CFlatButton::OnMouseLeave(WPARAM, LPARAM)
{
    CancelHover();
    return 0;
}

BOOL CFlatButton::OnClicked()
{
    SetFocus();
    if (m_bIsCheckBox) {
        // The state flips before the parent is told, so a parent that calls GetCheck sees the new
        // value.
        m_bIsChecked = !m_bIsChecked;
        Invalidate();
    }
    return FALSE;  // the parent hears of the click as well
}

LRESULT CFlatButton::OnActivate(WPARAM wParam, LPARAM)
{
    LRESULT result = Default();
    if (LOWORD(wParam) == WA_INACTIVE) CancelHover();
    return result;
}

void CFlatButton::OnEnable(BOOL bEnable)
{
    CButton::OnEnable(bEnable);
    if (bEnable) return;
    CWnd* parent = GetParent();
    HWND next = parent ? ::GetNextDlgTabItem(parent->m_hWnd, m_hWnd, FALSE) : nullptr;
    // GetNextDlgTabItem can return this button when there is no other tab stop; the parent then
    // takes the focus.
    if (next && next != m_hWnd)
        ::SetFocus(next);
    else if (parent)
        parent->SetFocus();
    CancelHover();
}

void CFlatButton::OnCancelMode()
{
    CButton::OnCancelMode();
    CancelHover();
}

DWORD CFlatButton::DrawBackground(CDC* pDC, CRect* pRect)
{
    COLORREF colour = m_crBkOut;
    // Hover and press win over focus, so a focused button still changes under the mouse.
    if (m_bMouseOnButton || m_bIsPressed)
        colour = m_crBkIn;
    else if (m_bIsFocused)
        colour = m_crBkFocus;
    pDC->FillSolidRect(pRect, colour);
    return 0;
}

DWORD CFlatButton::DrawBorder(CDC* pDC, CRect* pRect)
{
    // Swapping the two colours makes the edge look sunken instead of raised.
    if (m_bIsPressed)
        pDC->Draw3dRect(pRect, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHILIGHT));
    else
        pDC->Draw3dRect(pRect, GetSysColor(COLOR_BTNHILIGHT), GetSysColor(COLOR_BTNSHADOW));
    return 0;
}

void CFlatButton::PrepareImageRect(BOOL bHasTitle, const CRect& client, CRect& caption, BOOL bPressed, DWORD width,
                                   DWORD height, CRect& image) const
{
    // Example with a title, a 100 by 30 client and a 16 by 16 icon: m_nAlign 0 puts the icon at
    // left 3, top 7 and starts the caption at 19; 1 puts it at left 42, top 3, with the caption
    // from 16 down; 2 puts it at left 81, with the caption from 3 to 81. Without a title the icon
    // is centred and the caption left alone.
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    image = client;
    switch (m_nAlign) {
    case 1:  // above the caption
        image.left += (image.Width() - w) / 2;
        if (bHasTitle) {
            image.top = kIconMargin;
            caption.top += h;
        } else {
            image.top += (image.Height() - h) / 2;
        }
        break;
    case 2:  // right of the caption
        if (bHasTitle) {
            image.left = client.Width() - w - kIconMargin;
            caption.right = image.left;
            caption.left = kIconMargin;
        } else {
            image.left += (image.Width() - w) / 2;
        }
        image.top += (image.Height() - h) / 2;
        break;
    default:  // left of the caption
        if (bHasTitle) {
            image.left += kIconMargin;
            caption.left += w + kIconMargin;
        } else {
            image.left += (image.Width() - w) / 2;
        }
        image.top += (image.Height() - h) / 2;
        break;
    }
    // The caption is already cut, so this shift does not reach it; DrawItem moves it by the same
    // pixel. A check box stays put, as pressed can simply mean checked there.
    if (bPressed && !m_bIsCheckBox) image.OffsetRect(1, 1);
    image.right = image.left + w;
    image.bottom = image.top + h;
}

void CFlatButton::DrawTheIcon(CDC* pDC, BOOL bHasTitle, const CRect& client, CRect& caption, BOOL bPressed,
                              BOOL bDisabled)
{
    // A check box picks its icon by the pressed state and ignores hover; a push button shows the
    // out icon only when neither pressed nor hovered.
    const bool atRest = m_bIsCheckBox ? !bPressed : !(bPressed || m_bMouseOnButton);
    const IconInfo& icon = atRest && m_csIcons[1].hIcon ? m_csIcons[1] : m_csIcons[0];
    CRect image;
    PrepareImageRect(bHasTitle, client, caption, bPressed, icon.dwWidth, icon.dwHeight, image);
    ::DrawState(pDC->m_hDC, nullptr, nullptr, reinterpret_cast<LPARAM>(icon.hIcon), 0, image.left, image.top,
                image.Width(), image.Height(), DST_ICON | (bDisabled ? DSS_DISABLED : DSS_NORMAL));
}

void CFlatButton::DrawItem(LPDRAWITEMSTRUCT lpDIS)
{
    // Paints from back to front. The icon must come before the caption, because DrawTheIcon takes
    // its space out of the caption rectangle. A checked box is painted as if held down.
    CDC* pDC = CDC::FromHandle(lpDIS->hDC);
    // 1.
    m_bIsPressed = (lpDIS->itemState & ODS_SELECTED) || (m_bIsCheckBox && m_bIsChecked);
    m_bIsFocused = (lpDIS->itemState & ODS_FOCUS) != 0;
    m_bIsDisabled = (lpDIS->itemState & ODS_DISABLED) != 0;
    CRect item = lpDIS->rcItem;
    pDC->SetBkMode(TRANSPARENT);
    // 2.
    if (!m_bIsFlat && (m_bIsFocused || m_bIsDefault)) {
        CBrush black(RGB(0, 0, 0));
        pDC->FrameRect(&item, &black);
        item.DeflateRect(1, 1);
    }
    // 3.
    DrawBackground(pDC, &item);
    // 4.
    if (m_bIsPressed) {
        if (!m_bIsFlat) {
            CBrush shadow(GetSysColor(COLOR_BTNSHADOW));
            pDC->FrameRect(&item, &shadow);
        } else if (m_bDrawBorder) {
            DrawBorder(pDC, &item);
        }
    } else if (!m_bIsFlat) {
        pDC->Draw3dRect(&item, GetSysColor(COLOR_BTNHILIGHT), GetSysColor(COLOR_3DDKSHADOW));
        CRect inner = item;
        inner.DeflateRect(1, 1);
        pDC->Draw3dRect(&inner, GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_BTNSHADOW));
    } else if (m_bMouseOnButton && m_bDrawBorder) {
        DrawBorder(pDC, &item);
    }
    // 5.
    CString title;
    GetWindowText(title);
    CRect client = lpDIS->rcItem;
    CRect caption = client;
    if (m_csIcons[0].hIcon) DrawTheIcon(pDC, !title.IsEmpty(), client, caption, m_bIsPressed, m_bIsDisabled);
    // 7.
    if (!title.IsEmpty()) {
        HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessage(WM_GETFONT));
        HGDIOBJ oldFont = font ? pDC->SelectObject(font) : nullptr;
        if (m_bIsPressed && !m_bIsCheckBox) caption.OffsetRect(1, 1);
        CRect centre = caption;
        // DT_CALCRECT draws nothing and fits caption to the text, which is then centred in the
        // space saved in centre: text of 60 by 13 in 100 by 40 moves by 20 and 13.
        pDC->DrawText(title, -1, &caption, DT_WORDBREAK | DT_CENTER | DT_CALCRECT);
        caption.OffsetRect((centre.Width() - caption.Width()) / 2, (centre.Height() - caption.Height()) / 2);
        if (m_bIsDisabled) {
            // Disabled text is drawn twice, light one pixel down and right, then dark in place,
            // which makes it look engraved.
            caption.OffsetRect(1, 1);
            pDC->SetTextColor(GetSysColor(COLOR_3DHILIGHT));
            pDC->DrawText(title, -1, &caption, DT_WORDBREAK | DT_CENTER);
            caption.OffsetRect(-1, -1);
            pDC->SetTextColor(GetSysColor(COLOR_3DSHADOW));
        } else {
            const bool in = m_bMouseOnButton || m_bIsPressed;
            pDC->SetTextColor(in ? m_crFgIn : m_crFgOut);
            pDC->SetBkColor(in ? m_crBkIn : m_crBkOut);
        }
        pDC->DrawText(title, -1, &caption, DT_WORDBREAK | DT_CENTER);
        if (oldFont) pDC->SelectObject(oldFont);
    }
    // 8.
    if ((!m_bIsFlat || m_bDrawFlatFocus) && m_bIsFocused) {
        // Starts from the full item rectangle, so the dots lie three pixels in whether or not the
        // black frame was drawn.
        CRect focus = lpDIS->rcItem;
        focus.DeflateRect(3, 3);
        FlatButtonFocusRect(pDC, focus);
    }
}
