// A text host for the services' tests: a fixed client rectangle and formats, and a log of
// what the services asked of it (notifications, invalidations, caret, capture, cursor).
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/font.h"
#include "platform/gdi/syscolor.h"
#include "platform/richedit/caret.h"
#include "platform/richedit/textserv.h"
#include "platform/text/codepage.h"
#include "platform/ui/cursor.h"
#include "tests/platform/gdi/support.h"

// Tests drive the text services without a window: FakeHost answers their questions from plain
// fields and records their requests, while Services creates them for that host and wraps the
// messages tests send. A test adjusts the host's fields, builds Services on it, sends text or
// bytes, then reads the result from Services or the log from the host. The host keeps no reference
// count, so its owner must keep it alive longer than the Services built on it.
struct FakeHost : ITextHost {
    // The rectangle is 100 wide and 30 high and does not start at zero, so a position that leaves
    // out the origin is off by 10 each way.
    RECT client{10, 10, 110, 40};
    DWORD bits = TXTBIT_RICHTEXT | TXTBIT_MULTILINE | TXTBIT_WORDWRAP | TXTBIT_HIDESELECTION;
    DWORD maxLength = 32767;
    DWORD scrollBars = 0;
    TXTBACKSTYLE back = TXTBACK_TRANSPARENT;
    CHARFORMAT2W cf{};
    PARAFORMAT2 pf{};
    std::vector<DWORD> notified;
    std::vector<RECT> resizes;
    int invalidated = 0;
    // Taking the capture adds one and releasing it subtracts one, so 0 means the calls balance,
    // not that none were made.
    int captures = 0;
    HCURSOR cursor = nullptr;
    bool caretShown = false;
    // Stays at -1, -1 until the services first place the caret.
    POINT caret{-1, -1};

    FakeHost()
    {
        cf.cbSize = sizeof(cf);
        cf.dwMask = CFM_ALL;
        cf.dwEffects = CFE_AUTOCOLOR | CFE_AUTOBACKCOLOR;
        // The unit is a twentieth of a point: 240 is 12 points, which at 96 dots per inch makes 16
        // pixels.
        cf.yHeight = 240;  // 16 pixels
        cf.bCharSet = GB2312_CHARSET;
        // The face name field is wide, so the GBK literal is converted first. The field was zeroed
        // with the rest of cf, so the copied characters are already followed by a terminator.
        const std::u16string face = text::GbkToUtf16(std::string("宋体"));
        for (size_t i = 0; i < face.size(); ++i) cf.szFaceName[i] = face[i];
        pf.cbSize = PARAFORMAT_SIZE;
        pf.dwMask = 0x8001003F;
        pf.wAlignment = PFA_LEFT;
    }

    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    // There is no device context to lend, so the services cannot measure text with one from this
    // host.
    HDC TxGetDC() override { return nullptr; }
    INT TxReleaseDC(HDC) override { return 1; }
    BOOL TxShowScrollBar(INT, BOOL) override { return TRUE; }
    BOOL TxEnableScrollBar(INT, INT) override { return TRUE; }
    BOOL TxSetScrollRange(INT, LONG, INT, BOOL) override { return TRUE; }
    BOOL TxSetScrollPos(INT, INT, BOOL) override { return TRUE; }
    // Partial and whole-view redraw requests share one counter, so a test can tell that a redraw
    // was asked for but not which kind.
    void TxInvalidateRect(const RECT*, BOOL) override { ++invalidated; }
    void TxViewChange(BOOL) override { ++invalidated; }
    BOOL TxCreateCaret(HBITMAP, INT, INT) override { return TRUE; }
    BOOL TxShowCaret(BOOL show) override
    {
        caretShown = show != 0;
        return TRUE;
    }
    BOOL TxSetCaretPos(INT x, INT y) override
    {
        caret = POINT{x, y};
        return TRUE;
    }
    // Every timer is refused, so nothing in a test depends on timer ticks from the host.
    BOOL TxSetTimer(UINT, UINT) override { return FALSE; }
    void TxKillTimer(UINT) override {}
    void TxScrollWindowEx(INT, INT, const RECT*, const RECT*, HRGN, LPRECT, UINT) override {}
    void TxSetCapture(BOOL capture) override { captures += capture ? 1 : -1; }
    void TxSetFocus() override {}
    void TxSetCursor(HCURSOR c, BOOL) override { cursor = c; }
    // Success with the point unchanged makes screen and client coordinates the same.
    BOOL TxScreenToClient(LPPOINT) override { return TRUE; }
    BOOL TxClientToScreen(LPPOINT) override { return TRUE; }
    HRESULT TxActivate(LONG*) override { return S_OK; }
    HRESULT TxDeactivate(LONG) override { return S_OK; }
    HRESULT TxGetClientRect(LPRECT rc) override
    {
        *rc = client;
        return S_OK;
    }
    // A zero inset leaves the whole client rectangle to the text.
    HRESULT TxGetViewInset(LPRECT rc) override
    {
        *rc = RECT{0, 0, 0, 0};
        return S_OK;
    }
    // This hands out the address of the host's own field, not a copy, so the pointer is good only
    // while the host lives and later changes to cf show through it.
    HRESULT TxGetCharFormat(const CHARFORMAT2W** p) override
    {
        *p = &cf;
        return S_OK;
    }
    HRESULT TxGetParaFormat(const PARAFORMAT2** p) override
    {
        *p = &pf;
        return S_OK;
    }
    COLORREF TxGetSysColor(int index) override { return GetSysColor(index); }
    HRESULT TxGetBackStyle(TXTBACKSTYLE* s) override
    {
        *s = back;
        return S_OK;
    }
    HRESULT TxGetMaxLength(DWORD* n) override
    {
        *n = maxLength;
        return S_OK;
    }
    HRESULT TxGetScrollBars(DWORD* s) override
    {
        *s = scrollBars;
        return S_OK;
    }
    HRESULT TxGetPasswordChar(CHAR* c) override
    {
        *c = 0;
        return S_OK;
    }
    // -1 says that the text has no accelerator character.
    HRESULT TxGetAcceleratorPos(LONG* p) override
    {
        *p = -1;
        return S_OK;
    }
    HRESULT TxGetExtent(LPSIZE) override { return E_NOTIMPL; }
    HRESULT OnTxCharFormatChange(const CHARFORMAT2W*) override { return S_OK; }
    HRESULT OnTxParaFormatChange(const PARAFORMAT2*) override { return S_OK; }
    // Only the bits asked for are returned: a mask of TXTBIT_MULTILINE yields that bit or 0,
    // whatever else is set.
    HRESULT TxGetPropertyBits(DWORD mask, DWORD* out) override
    {
        *out = bits & mask;
        return S_OK;
    }
    HRESULT TxNotify(DWORD code, void* data) override
    {
        notified.push_back(code);
        // The data pointer is read for this one code only, as its type depends on the code. The
        // rectangle is copied so the log does not rely on the sender's structure.
        if (code == EN_REQUESTRESIZE) resizes.push_back(static_cast<REQRESIZE*>(data)->rc);
        return S_OK;
    }
    HIMC TxImmGetContext() override { return nullptr; }
    void TxImmReleaseContext(HIMC) override {}
    HRESULT TxGetSelectionBarWidth(LONG* w) override
    {
        *w = 0;
        return S_OK;
    }
};

// Services made for a host, released at the end.
struct Services {
    ITextServices* s = nullptr;
    // Creation yields a plain IUnknown, which is exchanged for the services interface and
    // released, leaving s with one reference for the destructor to give back. If either step fails
    // s stays null, and as the other methods use it unchecked, a caller has to test it first, as
    // the fuzz target does.
    explicit Services(ITextHost* host)
    {
        EnsureGuiApp();
        IUnknown* unknown = nullptr;
        if (SUCCEEDED(CreateTextServices(nullptr, host, &unknown)) && unknown) {
            void* p = nullptr;
            unknown->QueryInterface(IID_ITextServices, &p);
            unknown->Release();
            s = static_cast<ITextServices*>(p);
        }
    }
    ~Services()
    {
        if (s) s->Release();
    }
    ITextServices* operator->() const { return s; }

    // The result is the message's own answer, and stays 0 if the services set none. The status
    // returned by TxSendMessage is dropped.
    LRESULT Send(UINT message, WPARAM w = 0, LPARAM l = 0)
    {
        LRESULT r = 0;
        s->TxSendMessage(message, w, l, &r);
        return r;
    }
    // The text as UTF-8, paragraph ends as "\r".
    std::string Text()
    {
        BSTR b = nullptr;
        s->TxGetText(&b);
        std::string out;
        if (b) {
            // Reading stops at the first zero character, and a null string gives empty text.
            out = QString::fromStdU16String(std::u16string(reinterpret_cast<const char16_t*>(b))).toStdString();
            // The string belongs to the caller once returned, so it is freed here after the copy.
            SysFreeString(b);
        }
        return out;
    }
    void SetText(const char16_t* t) { Send(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(t)); }
    // Select(0, -1) takes in the whole text.
    void Select(LONG from, LONG to)
    {
        CHARRANGE r{from, to};
        Send(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&r));
    }
    // The format is read through the selection, so the call moves it and does not put it back.
    // cbSize has to be set before sending, since it tells the services which version of the
    // structure they are filling.
    CHARFORMAT2W Format(LONG from, LONG to)
    {
        Select(from, to);
        CHARFORMAT2W cf{};
        cf.cbSize = sizeof(cf);
        Send(EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
        return cf;
    }
    // Streams bytes in with EM_STREAMIN.
    LRESULT Stream(const std::string& bytes, WPARAM format)
    {
        // The source lives on the stack, which is enough because the services read the stream to
        // its end before Send returns.
        struct Source {
            const std::string* data;
            size_t pos;
        } source{&bytes, 0};
        EDITSTREAM es{};
        es.dwCookie = reinterpret_cast<DWORD_PTR>(&source);
        // A plain function pointer cannot carry captures, so the reading position travels through
        // the cookie.
        es.pfnCallback = [](DWORD_PTR cookie, LPBYTE buffer, LONG cb, LONG* pcb) -> DWORD {
            Source* src = reinterpret_cast<Source*>(cookie);
            // Each call gives at most what is left: 10 bytes read with a buffer of 4 come as 4, 4
            // and 2, and a further call gets 0, which marks the end.
            const size_t n = std::min(static_cast<size_t>(cb), src->data->size() - src->pos);
            std::memcpy(buffer, src->data->data() + src->pos, n);
            src->pos += n;
            *pcb = static_cast<LONG>(n);
            // Zero means no error. The end of the data is told by the count alone.
            return 0;
        };
        return Send(EM_STREAMIN, format, reinterpret_cast<LPARAM>(&es));
    }
};
