// Windowless text services: the host interface (ITextHost) a window-less owner implements,
// the services interface (ITextServices) it drives, and the factory that makes them.
#pragma once

#include "platform/com/bstr.h"
#include "platform/com/unknwn.h"
#include "platform/richedit/richedit.h"
#include "platform/ui/handles.h"

// DVASPECT_CONTENT and DVTARGETDEVICE (data aspects are declared there).
#include "platform/net/bindstatuscallback.h"

struct HIMC__;
typedef HIMC__* HIMC;

extern const IID IID_ITextHost;
extern const IID IID_ITextServices;

enum TXTBACKSTYLE { TXTBACK_TRANSPARENT = 0, TXTBACK_OPAQUE = 1 };

#define TXTVIEW_ACTIVE 0
#define TXTVIEW_INACTIVE (-1)

// Property bits (TxGetPropertyBits, OnTxPropertyBitsChange).
#define TXTBIT_RICHTEXT 0x00000001u
#define TXTBIT_MULTILINE 0x00000002u
#define TXTBIT_READONLY 0x00000004u
#define TXTBIT_SHOWACCELERATOR 0x00000008u
#define TXTBIT_USEPASSWORD 0x00000010u
#define TXTBIT_HIDESELECTION 0x00000020u
#define TXTBIT_SAVESELECTION 0x00000040u
#define TXTBIT_AUTOWORDSEL 0x00000080u
#define TXTBIT_VERTICAL 0x00000100u
#define TXTBIT_SELBARCHANGE 0x00000200u
#define TXTBIT_WORDWRAP 0x00000400u
#define TXTBIT_ALLOWBEEP 0x00000800u
#define TXTBIT_DISABLEDRAG 0x00001000u
#define TXTBIT_VIEWINSETCHANGE 0x00002000u
#define TXTBIT_BACKSTYLECHANGE 0x00004000u
#define TXTBIT_MAXLENGTHCHANGE 0x00008000u
#define TXTBIT_SCROLLBARCHANGE 0x00010000u
#define TXTBIT_CHARFORMATCHANGE 0x00020000u
#define TXTBIT_PARAFORMATCHANGE 0x00040000u
#define TXTBIT_EXTENTCHANGE 0x00080000u
#define TXTBIT_CLIENTRECTCHANGE 0x00100000u

// What TxSendMessage answers for a key the services do not use.
#define S_MSG_KEY_IGNORED static_cast<HRESULT>(0x00040201)

// What the services ask of their owner. Rectangles and points are pixels of the host
// window; insets and extents HIMETRIC.
struct ITextHost : public IUnknown {
    virtual HDC TxGetDC() = 0;
    virtual INT TxReleaseDC(HDC dc) = 0;
    virtual BOOL TxShowScrollBar(INT bar, BOOL show) = 0;
    virtual BOOL TxEnableScrollBar(INT flags, INT arrows) = 0;
    virtual BOOL TxSetScrollRange(INT bar, LONG minPos, INT maxPos, BOOL redraw) = 0;
    virtual BOOL TxSetScrollPos(INT bar, INT pos, BOOL redraw) = 0;
    virtual void TxInvalidateRect(const RECT* rect, BOOL mode) = 0;
    virtual void TxViewChange(BOOL update) = 0;
    virtual BOOL TxCreateCaret(HBITMAP bitmap, INT width, INT height) = 0;
    virtual BOOL TxShowCaret(BOOL show) = 0;
    virtual BOOL TxSetCaretPos(INT x, INT y) = 0;
    virtual BOOL TxSetTimer(UINT id, UINT timeout) = 0;
    virtual void TxKillTimer(UINT id) = 0;
    virtual void TxScrollWindowEx(INT dx, INT dy, const RECT* scroll, const RECT* clip, HRGN update,
                                  LPRECT updateRect, UINT flags) = 0;
    virtual void TxSetCapture(BOOL capture) = 0;
    virtual void TxSetFocus() = 0;
    virtual void TxSetCursor(HCURSOR cursor, BOOL text) = 0;
    virtual BOOL TxScreenToClient(LPPOINT point) = 0;
    virtual BOOL TxClientToScreen(LPPOINT point) = 0;
    virtual HRESULT TxActivate(LONG* oldState) = 0;
    virtual HRESULT TxDeactivate(LONG newState) = 0;
    virtual HRESULT TxGetClientRect(LPRECT rect) = 0;
    virtual HRESULT TxGetViewInset(LPRECT inset) = 0;
    virtual HRESULT TxGetCharFormat(const CHARFORMAT2W** format) = 0;
    virtual HRESULT TxGetParaFormat(const PARAFORMAT2** format) = 0;
    virtual COLORREF TxGetSysColor(int index) = 0;
    virtual HRESULT TxGetBackStyle(TXTBACKSTYLE* style) = 0;
    virtual HRESULT TxGetMaxLength(DWORD* length) = 0;
    virtual HRESULT TxGetScrollBars(DWORD* scrollBars) = 0;
    virtual HRESULT TxGetPasswordChar(CHAR* ch) = 0;
    virtual HRESULT TxGetAcceleratorPos(LONG* pos) = 0;
    virtual HRESULT TxGetExtent(LPSIZE extent) = 0;
    virtual HRESULT OnTxCharFormatChange(const CHARFORMAT2W* format) = 0;
    virtual HRESULT OnTxParaFormatChange(const PARAFORMAT2* format) = 0;
    virtual HRESULT TxGetPropertyBits(DWORD mask, DWORD* bits) = 0;
    virtual HRESULT TxNotify(DWORD code, void* data) = 0;
    virtual HIMC TxImmGetContext() = 0;
    virtual void TxImmReleaseContext(HIMC context) = 0;
    virtual HRESULT TxGetSelectionBarWidth(LONG* width) = 0;
};
ZV_DEFINE_UUIDOF(ITextHost, IID_ITextHost)

// The text, its formats and its editing, drawn on request into any device context.
struct ITextServices : public IUnknown {
    virtual HRESULT TxSendMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) = 0;
    // bounds (or, without it, the host's client rectangle) is where the text lies; update
    // limits the drawing.
    virtual HRESULT TxDraw(DWORD aspect, LONG index, void* aspectInfo, DVTARGETDEVICE* device, HDC dc,
                           HDC targetDc, const RECT* bounds, const RECT* metafileBounds, LPRECT update,
                           BOOL (*pfnContinue)(DWORD), DWORD continueData, LONG viewId) = 0;
    virtual HRESULT OnTxSetCursor(DWORD aspect, LONG index, void* aspectInfo, DVTARGETDEVICE* device, HDC dc,
                                  HDC targetDc, const RECT* client, INT x, INT y) = 0;
    virtual HRESULT OnTxInPlaceActivate(const RECT* client) = 0;
    virtual HRESULT OnTxInPlaceDeactivate() = 0;
    // The text with "\r" paragraph ends; the caller frees it with SysFreeString.
    virtual HRESULT TxGetText(BSTR* text) = 0;
    virtual HRESULT TxSetText(LPCWSTR text) = 0;
    virtual HRESULT OnTxPropertyBitsChange(DWORD mask, DWORD bits) = 0;
};
ZV_DEFINE_UUIDOF(ITextServices, IID_ITextServices)

// Makes text services for host (never aggregated: outer must be null). Fails with E_FAIL
// when no GUI application exists, as fonts cannot be measured then.
HRESULT CreateTextServices(IUnknown* outer, ITextHost* host, IUnknown** services);
