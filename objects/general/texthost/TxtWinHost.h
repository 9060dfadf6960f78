// The windowless rich-text host: lets a play model show and edit text inside the player
// control's window without a child window. Invalidation and notifications go to the
// owning play object's callbacks instead of a window.
#pragma once

#include "platform/richedit/textserv.h"
#include "platform/ui/handles.h"
#include "platform/ui/window.h"

extern const IID IID_ITextEditControl;

// What a window hands its windowless edit control.
struct ITextEditControl : public IUnknown {
    virtual LRESULT ForwardMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) = 0;
};
ZV_DEFINE_UUIDOF(ITextEditControl, IID_ITextEditControl)

// Receives every text-services notification (user data, code, data).
typedef void (*PTXTNOTIFYCALLBACK)(void* pUserData, DWORD dwCode, void* pData);
// Called instead of invalidating or updating the window (user data, 0, 0).
typedef int (*PTXTINVALIDATECALLBACK)(void* pUserData, WPARAM wParam, LPARAM lParam);

// Bytes StreamInText reads from: data, its size and the read position.
struct tagTextStreamSource {
    const BYTE* pData;
    LONG cbData;
    LONG nPos;
};

class CTxtWinHost : public ITextHost, public ITextEditControl {
public:
    CTxtWinHost();
    ~CTxtWinHost() override;

    // Builds the host on hwnd from the creation record (creation steps 2 to 11); FALSE
    // when it cannot work.
    BOOL Init(HWND hwnd, const CREATESTRUCT* pcs, PTXTNOTIFYCALLBACK pfnNotify, PTXTINVALIDATECALLBACK pfnInvalidate,
              void* pUserData);

    // IUnknown
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;

    // ITextHost
    HDC TxGetDC() override;
    INT TxReleaseDC(HDC hdc) override;
    BOOL TxShowScrollBar(INT fnBar, BOOL fShow) override;
    BOOL TxEnableScrollBar(INT fuSBFlags, INT fuArrowflags) override;
    BOOL TxSetScrollRange(INT fnBar, LONG nMinPos, INT nMaxPos, BOOL fRedraw) override;
    BOOL TxSetScrollPos(INT fnBar, INT nPos, BOOL fRedraw) override;
    void TxInvalidateRect(const RECT* prc, BOOL fMode) override;
    void TxViewChange(BOOL fUpdate) override;
    BOOL TxCreateCaret(HBITMAP hbmp, INT xWidth, INT yHeight) override;
    BOOL TxShowCaret(BOOL fShow) override;
    BOOL TxSetCaretPos(INT x, INT y) override;
    BOOL TxSetTimer(UINT idTimer, UINT uTimeout) override;
    void TxKillTimer(UINT idTimer) override;
    void TxScrollWindowEx(INT dx, INT dy, const RECT* lprcScroll, const RECT* lprcClip, HRGN hrgnUpdate,
                          LPRECT lprcUpdate, UINT fuScroll) override;
    void TxSetCapture(BOOL fCapture) override;
    void TxSetFocus() override;
    void TxSetCursor(HCURSOR hcur, BOOL fText) override;
    BOOL TxScreenToClient(LPPOINT lppt) override;
    BOOL TxClientToScreen(LPPOINT lppt) override;
    HRESULT TxActivate(LONG* plOldState) override;
    HRESULT TxDeactivate(LONG lNewState) override;
    HRESULT TxGetClientRect(LPRECT prc) override;
    HRESULT TxGetViewInset(LPRECT prc) override;
    HRESULT TxGetCharFormat(const CHARFORMAT2W** ppCF) override;
    HRESULT TxGetParaFormat(const PARAFORMAT2** ppPF) override;
    COLORREF TxGetSysColor(int nIndex) override;
    HRESULT TxGetBackStyle(TXTBACKSTYLE* pstyle) override;
    HRESULT TxGetMaxLength(DWORD* plength) override;
    HRESULT TxGetScrollBars(DWORD* pdwScrollBar) override;
    HRESULT TxGetPasswordChar(CHAR* pch) override;
    HRESULT TxGetAcceleratorPos(LONG* pcp) override;
    HRESULT TxGetExtent(LPSIZE lpExtent) override;
    HRESULT OnTxCharFormatChange(const CHARFORMAT2W* pcf) override;
    HRESULT OnTxParaFormatChange(const PARAFORMAT2* ppf) override;
    HRESULT TxGetPropertyBits(DWORD dwMask, DWORD* pdwBits) override;
    HRESULT TxNotify(DWORD iNotify, void* pv) override;
    HIMC TxImmGetContext() override;
    void TxImmReleaseContext(HIMC himc) override;
    HRESULT TxGetSelectionBarWidth(LONG* lSelBarWidth) override;

    // ITextEditControl
    LRESULT ForwardMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

    // Operations of the play models and the control.
    virtual HRESULT SetRichTextMode(BOOL fRich);
    virtual void SetLayoutRect(const RECT& rc, BOOL fUpdateExtent);
    virtual HRESULT TxInPlaceDeactivate();
    virtual HRESULT TxInPlaceActivate(const RECT* prcClient);
    // Sets the text cursor when the point lies in the text area (the rectangle or the
    // client rectangle, less 5 pixels each side); TRUE when it did.
    virtual BOOL DoSetCursor(const RECT* prc, const POINT* pt);
    // The text area in window coordinates: the client rectangle less 5 pixels each side.
    virtual void GetControlRect(LPRECT prc);
    virtual HRESULT SetTransparentBack(BOOL fTransparent);
    virtual BOOL DrawTo(HDC hdc, const RECT* prc);
    virtual void StreamInText(tagTextStreamSource* pSource, DWORD dwFormat);
    // Passes a message to the host's text services.
    virtual HRESULT TxSendMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* plresult);
    ITextServices* GetTextServices() const { return m_pserv; }

private:
    HRESULT InitDefaultCharFormat(HFONT hfont);
    void InitDefaultParaFormat();
    void DefaultViewInset();
    void SetDropTarget(bool fRegister);
    void OnSetOptions(WORD wOp, DWORD eco);

    PTXTNOTIFYCALLBACK m_pfnNotify = nullptr;
    PTXTINVALIDATECALLBACK m_pfnInvalidate = nullptr;
    void* m_pUserData = nullptr;
    LONG m_cRefs = 0;
    HWND m_hwnd = nullptr;
    HWND m_hwndParent = nullptr;
    ITextServices* m_pserv = nullptr;
    DWORD m_dwStyle = 0;
    DWORD m_dwExStyle = 0;
    unsigned m_fBorder : 1;
    unsigned m_fInDialogBox : 1;
    unsigned m_fEnableAutoWordSel : 1;
    unsigned m_fIconic : 1;
    unsigned m_fResized : 1;
    unsigned m_fRegisteredForDrop : 1;
    unsigned m_fNotSysBkgnd : 1;
    unsigned m_fWordWrap : 1;
    unsigned m_fRich : 1;
    unsigned m_fInplaceActive : 1;
    unsigned m_fTransparent : 1;
    LONG m_lSelBarWidth = 0;
    COLORREF m_crBackground = 0;
    LONG m_cchTextMost = 0;
    DWORD m_dwEventMask = 0;
    RECT m_rcClient{0, 0, 0, 0};
    RECT m_rcViewInset{0, 0, 0, 0};
    SIZE m_sizelExtent{0, 0};
    CHARFORMAT2W m_cf{};
    PARAFORMAT2 m_pf{};
    LONG m_laccelpos = -1;
    WCHAR m_chPasswordChar = 0;
};

// The record of a play model's text host: the text rectangle (relative to the object's
// location, grown on EN_REQUESTRESIZE), whether it has the keyboard, and the host. The
// model owns it; the control only drives the host through it.
struct tagTextHostInfo {
    RECT rcText;
    int bFocus;
    CTxtWinHost* pHost;
};

// Makes a host on hwnd at (x, y) with the size cx by cy; *ppHost is written only when the
// host was made. TRUE when it was.
BOOL CreateTextHost(HWND hwnd, HWND hwndParent, DWORD dwStyle, LPCSTR pszText, int x, int y, int cx, int cy,
                    PTXTNOTIFYCALLBACK pfnNotify, PTXTINVALIDATECALLBACK pfnInvalidate, void* pUserData,
                    CTxtWinHost** ppHost);
