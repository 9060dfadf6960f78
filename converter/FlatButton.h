// CFlatButton: the converter's owner-drawn push button. It lies flat until the mouse is
// over it, shows an icon beside or instead of its caption (another one under the mouse),
// carries a tooltip and can act as a check box.
#pragma once

#include "platform/ui/CButton.h"
#include "platform/ui/CToolTipCtrl.h"

class CDC;
class CRect;

class CFlatButton : public CButton {
public:
    // The out icon given as this (or as the id -2) is a grey copy of the in icon.
    static HICON AutoGrayIcon() { return reinterpret_cast<HICON>(static_cast<INT_PTR>(-2)); }

    CFlatButton();
    ~CFlatButton() override;

    // Icons of the module's resources at the size they have; nIconOut 0: none.
    DWORD SetIcon(int nIconIn, int nIconOut);
    // Takes the icons; 1 when an icon cannot be read (then none is held), else 0.
    DWORD SetIcon(HICON hIconIn, HICON hIconOut);
    DWORD SetFlat(BOOL bFlat, BOOL bRepaint = TRUE);
    DWORD SetDrawBorder(BOOL bDrawBorder, BOOL bRepaint = TRUE);
    void SetTooltipText(LPCSTR lpszText, BOOL bActivate = TRUE);

    void DrawItem(LPDRAWITEMSTRUCT lpDIS) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    BOOL IsHovering() const { return m_bMouseOnButton; }
    BOOL GetCheck() const { return m_bIsChecked; }
    CToolTipCtrl& GetToolTip() { return m_ToolTip; }

    // Background and text colours: "in" hovered or pressed, "focus" focused, "out" otherwise.
    COLORREF m_crBkIn, m_crBkOut, m_crBkFocus;
    COLORREF m_crFgIn, m_crFgOut, m_crFgFocus;

protected:
    virtual DWORD DrawBackground(CDC* pDC, CRect* pRect);
    virtual DWORD DrawBorder(CDC* pDC, CRect* pRect);

    void PreSubclassWindow() override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    void OnKillFocus(CWnd* pNewWnd);
    void OnMouseMove(UINT nFlags, POINT point);
    LRESULT OnMouseLeave(WPARAM wParam, LPARAM lParam);
    BOOL OnClicked();
    LRESULT OnActivate(WPARAM wParam, LPARAM lParam);
    void OnEnable(BOOL bEnable);
    void OnCancelMode();
    UINT OnGetDlgCode();
    LRESULT OnSetStyle(WPARAM wParam, LPARAM lParam);
    LRESULT OnSetCheck(WPARAM wParam, LPARAM lParam);
    LRESULT OnGetCheck(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()

private:
    struct IconInfo {
        HICON hIcon = nullptr;
        DWORD dwWidth = 0;
        DWORD dwHeight = 0;
    };

    void FreeResources();
    void CancelHover();
    void InitToolTip();
    // Where the icon goes inside the client rectangle, and what is left for the caption.
    void PrepareImageRect(BOOL bHasTitle, const CRect& client, CRect& caption, BOOL bPressed, DWORD width,
                          DWORD height, CRect& image) const;
    void DrawTheIcon(CDC* pDC, BOOL bHasTitle, const CRect& client, CRect& caption, BOOL bPressed, BOOL bDisabled);
    static HICON CreateGrayscaleIcon(HICON hIcon);

    BOOL m_bIsFlat;
    BOOL m_bMouseOnButton;
    BOOL m_bIsPressed;
    BOOL m_bIsFocused;
    BOOL m_bIsDisabled;
    BOOL m_bIsDefault;
    BOOL m_bIsCheckBox;
    BOOL m_bIsChecked;
    int m_nAlign;  // 0 icon left of the caption, 1 above it, 2 right of it
    BOOL m_bDrawBorder;
    BOOL m_bDrawFlatFocus;
    BOOL m_bAlwaysTrack;
    IconInfo m_csIcons[2];  // in, out
    CToolTipCtrl m_ToolTip;
    UINT m_nTypeStyle;
};
