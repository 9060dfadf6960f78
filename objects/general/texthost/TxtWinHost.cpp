/*
 * Gives a windowless rich edit control a home inside a window: the text services call back into
 * the host for device contexts, colours, formats and sizes, and the owner feeds window messages in
 * and gets drawing out. CreateTextHost makes the host and runs Init, which fills in formats, style
 * and resolution before creating the services, because these may query the host at once.
 * ForwardMessage answers some messages from the host's own state and passes the rest on. A setting
 * usually changes in two steps: a style bit or flag is stored, then OnTxPropertyBitsChange makes
 * the services read it again through the TxGet methods. DrawTo paints, and StreamInText loads text
 * from memory.
 */
#include "objects/general/texthost/TxtWinHost.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/dc.h"
#include "platform/gdi/font.h"
#include "platform/gdi/syscolor.h"
#include "platform/gdi/text.h"
#include "platform/richedit/caret.h"
#include "platform/text/codepage.h"
#include "platform/ui/button.h"
#include "platform/ui/capture.h"
#include "platform/ui/cursor.h"
#include "platform/ui/dialog.h"
#include "platform/ui/keystate.h"
#include "platform/ui/paint.h"
#include "platform/ui/queue.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/timer.h"
#include "player/ZVDPlayMObjectInternal.h"

const IID IID_ITextEditControl = {0xF6642620, 0xD266, 0x11CE, {0xA8, 0x9E, 0x00, 0xAA, 0x00, 0x6C, 0xAD, 0xC5}};

namespace {

constexpr LONG kDefaultTextMost = 32767;
// Stored when EM_LIMITTEXT or EM_EXLIMITTEXT passes 0, so a zero limit does not block all input.
constexpr LONG kUnlimitedTextMost = 65536;
constexpr int kInset = 5;  // pixels between the client rectangle and the text on every side
constexpr LONG kSelBarWidth = 212;
constexpr DWORD kDefaultParaMask = 0x8001003Fu;
constexpr LONG kDefaultTab = 720;  // twips
// Counted in UTF-16 units without the terminator; it limits only the text given at creation, not
// WM_SETTEXT.
constexpr int kMaxInitialText = 260;

// These ECO_ options have the same bit values as their ES_ styles, so they can be kept directly in
// m_dwStyle. ECO_AUTOWORDSELECTION shares its bit with ES_CENTER and is therefore left out and
// kept in m_fEnableAutoWordSel.
constexpr DWORD kOptionBits =
    ECO_AUTOVSCROLL | ECO_AUTOHSCROLL | ECO_NOHIDESEL | ECO_READONLY | ECO_WANTRETURN | ECO_SAVESEL;

// Module-wide values, shared by all hosts.
LONG xPerInch = 96;
LONG yPerInch = 96;
LONG xWidthSys = 0;
LONG yHeightSys = 0;
COLORREF crAuto = 0;
int dxBorder = 1;
int dyBorder = 1;
int dxScroll = 16;
int dyScroll = 16;
int nScrollInset = 11;

// HIMETRIC units are hundredths of a millimetre, 2540 to the inch. MulDiv rounds to nearest: at 96
// pixels per inch, 10 pixels give 265.
LONG HimetricX(LONG pixels) { return MulDiv(pixels, 2540, xPerInch); }
LONG HimetricY(LONG pixels) { return MulDiv(pixels, 2540, yPerInch); }

// The pixels between two sides less the insets, held to the int range.
LONG InnerExtent(long long from, long long to)
{
    // The subtraction is done in 64 bits so that far-apart sides cannot overflow. Sides 0 and 100
    // give 90; sides 0 and 6 give -4, since small extents are not raised to zero.
    return static_cast<LONG>(std::clamp(to - from - 2 * kInset, static_cast<long long>(INT_MIN),
                                        static_cast<long long>(INT_MAX)));
}

// A rectangle under 10 pixels wide comes out inverted, for example 0..8 becomes 5..3, and PtInRect
// then finds no point inside it.
RECT Deflated(RECT rc)
{
    InflateRect(&rc, -kInset, -kInset);
    return rc;
}

}  // namespace

CTxtWinHost::CTxtWinHost()
    : m_fBorder(0),
      m_fInDialogBox(0),
      m_fEnableAutoWordSel(0),
      m_fIconic(0),
      m_fResized(0),
      m_fRegisteredForDrop(0),
      m_fNotSysBkgnd(0),
      m_fWordWrap(0),
      m_fRich(0),
      m_fInplaceActive(0),
      m_fTransparent(0)
{
    m_cchTextMost = kDefaultTextMost;
    m_laccelpos = -1;
    // The creator owns this first reference; CreateTextHost either hands it to its caller or
    // releases it.
    m_cRefs = 1;
}

CTxtWinHost::~CTxtWinHost()
{
    // m_pserv is null when Init failed before obtaining the services. Otherwise they are
    // deactivated before being released, while the host's members still exist for any callback
    // they make.
    if (m_pserv) {
        if (m_fRegisteredForDrop) SetDropTarget(false);
        m_pserv->OnTxInPlaceDeactivate();
        m_pserv->Release();
        m_pserv = nullptr;
    }
}

// On success the caller receives the host's first reference through ppHost and must release it. On
// failure ppHost is left unwritten. With a null ppHost the reference is dropped here, although the
// result is still TRUE.
BOOL CreateTextHost(HWND hwnd, HWND hwndParent, DWORD dwStyle, LPCSTR pszText, int x, int y, int cx, int cy,
                    PTXTNOTIFYCALLBACK pfnNotify, PTXTINVALIDATECALLBACK pfnInvalidate, void* pUserData,
                    CTxtWinHost** ppHost)
{
    CREATESTRUCT cs{};
    cs.hwndParent = hwndParent;
    cs.style = static_cast<LONG>(dwStyle);
    cs.lpszName = pszText;
    cs.x = x;
    cs.y = y;
    cs.cx = cx;
    cs.cy = cy;
    cs.dwExStyle = 0;
    // 1. GDI calls are never batched here, so there is no batch limit to set.
    // 2.
    CTxtWinHost* host = new CTxtWinHost;
    if (!host->Init(hwnd, &cs, pfnNotify, pfnInvalidate, pUserData)) {
        host->Release();
        return FALSE;
    }
    if (ppHost) *ppHost = host;
    else host->Release();
    return TRUE;
}

// A failing step returns at once without undoing the earlier ones; the caller's Release then
// cleans up through the destructor. The steps depend on each other: the paragraph format must be
// reset before the alignment is set, and the screen resolution must be known before any conversion
// to HIMETRIC.
BOOL CTxtWinHost::Init(HWND hwnd, const CREATESTRUCT* pcs, PTXTNOTIFYCALLBACK pfnNotify,
                       PTXTINVALIDATECALLBACK pfnInvalidate, void* pUserData)
{
    // 2.
    m_pfnNotify = pfnNotify;
    m_pfnInvalidate = pfnInvalidate;
    m_pUserData = pUserData;
    m_hwnd = hwnd;
    // 3.
    if (FAILED(InitDefaultCharFormat(nullptr))) return FALSE;
    // 4.
    InitDefaultParaFormat();
    // 5.
    m_dwStyle = ES_MULTILINE;
    m_fRich = 1;
    if (pcs) {
        m_hwndParent = pcs->hwndParent;
        m_dwExStyle = pcs->dwExStyle;
        // Replaces the ES_MULTILINE default entirely, so a caller that passes a creation structure
        // must include that style itself to get several lines.
        m_dwStyle = static_cast<DWORD>(pcs->style);
        m_fBorder = (m_dwStyle & (WS_BORDER | ES_SUNKEN)) ? 1 : 0;
        // Text wraps unless a horizontal scroll bar or automatic horizontal scrolling is asked
        // for, as either lets lines run past the right edge.
        m_fWordWrap = (m_dwStyle & (WS_HSCROLL | ES_AUTOHSCROLL)) ? 0 : 1;
        // Centring wins when both alignment styles are set; with neither, the left alignment from
        // InitDefaultParaFormat stays.
        if (m_dwStyle & ES_CENTER) m_pf.wAlignment = PFA_CENTER;
        else if (m_dwStyle & ES_RIGHT) m_pf.wAlignment = PFA_RIGHT;
    }
    // 6.
    HDC hdc = ::GetDC(m_hwnd);
    if (!hdc) return FALSE;
    HGDIOBJ old = ::SelectObject(hdc, ::GetStockObject(SYSTEM_FONT));
    if (!old) {
        ::ReleaseDC(m_hwnd, hdc);
        return FALSE;
    }
    TEXTMETRIC tm{};
    ::GetTextMetrics(hdc, &tm);
    // These measurements are shared, so each new host overwrites them for the hosts that already
    // exist. They come from the system font, not from the font in m_cf.
    xWidthSys = tm.tmAveCharWidth;
    yHeightSys = tm.tmHeight;
    xPerInch = ::GetDeviceCaps(hdc, LOGPIXELSX);
    yPerInch = ::GetDeviceCaps(hdc, LOGPIXELSY);
    ::SelectObject(hdc, old);
    ::ReleaseDC(m_hwnd, hdc);
    // Both values are divisors in the pixel and HIMETRIC conversions, so they must be checked
    // before DefaultViewInset uses them.
    if (xPerInch <= 0 || yPerInch <= 0) return FALSE;
    // 7.
    DefaultViewInset();
    // 8.
    m_fInplaceActive = 1;
    IUnknown* pUnk = nullptr;
    if (FAILED(CreateTextServices(nullptr, this, &pUnk)) || !pUnk) return FALSE;
    void* services = nullptr;
    // QueryInterface adds its own reference, so releasing pUnk leaves m_pserv holding the one that
    // the destructor gives back.
    const HRESULT hr = pUnk->QueryInterface(IID_ITextServices, &services);
    pUnk->Release();
    if (FAILED(hr) || !services) return FALSE;
    m_pserv = static_cast<ITextServices*>(services);
    // 9.
    if (pcs && pcs->lpszName && pcs->lpszName[0]) {
        // The text is cut before the terminator is added, so the buffer holds at most 261 units.
        // The copy turns char16_t units into the WCHAR type that TxSetText takes.
        std::u16string wide = text::GbkToUtf16(pcs->lpszName, std::strlen(pcs->lpszName));
        if (wide.size() > kMaxInitialText) wide.resize(kMaxInitialText);
        std::vector<WCHAR> text(wide.begin(), wide.end());
        text.push_back(0);
        if (FAILED(m_pserv->TxSetText(text.data()))) return FALSE;
    }
    // 10.
    const int x = pcs ? pcs->x : 0, y = pcs ? pcs->y : 0, cx = pcs ? pcs->cx : 0, cy = pcs ? pcs->cy : 0;
    // The far sides are summed in 64 bits and then saturated, so a large position plus a large
    // size cannot wrap round.
    m_rcClient = RECT{x, y, playm::Saturate(static_cast<long long>(x) + cx), playm::Saturate(static_cast<long long>(y) + cy)};
    // The extent covers the area inside the insets: a width of 100 pixels leaves 90, which at 96
    // pixels per inch is 2381 HIMETRIC units.
    m_sizelExtent = SIZE{HimetricX(InnerExtent(0, cx)), HimetricY(InnerExtent(0, cy))};
    // 11.
    return SUCCEEDED(m_pserv->OnTxInPlaceActivate(&m_rcClient)) ? TRUE : FALSE;
}

// Rebuilds m_cf from a font, or from the system font when none is given. It fails before touching
// m_cf, so the old format survives a bad handle. The services are not told here; WM_SETFONT does
// that afterwards.
HRESULT CTxtWinHost::InitDefaultCharFormat(HFONT hfont)
{
    LOGFONT lf{};
    HGDIOBJ font = hfont ? static_cast<HGDIOBJ>(hfont) : ::GetStockObject(SYSTEM_FONT);
    if (!font || !::GetObject(font, sizeof(lf), &lf)) return E_FAIL;
    HDC desktop = ::GetDC(nullptr);
    const int yPixPerInch = desktop ? ::GetDeviceCaps(desktop, LOGPIXELSY) : 96;
    if (desktop) ::ReleaseDC(nullptr, desktop);

    std::memset(&m_cf, 0, sizeof(m_cf));
    m_cf.cbSize = sizeof(CHARFORMAT2W);
    m_cf.dwMask = CFM_ALL;
    m_cf.dwEffects = CFE_AUTOCOLOR | CFE_AUTOBACKCOLOR;
    if (lf.lfWeight >= FW_BOLD) m_cf.dwEffects |= CFE_BOLD;
    if (lf.lfItalic) m_cf.dwEffects |= CFE_ITALIC;
    if (lf.lfUnderline) m_cf.dwEffects |= CFE_UNDERLINE;
    if (lf.lfStrikeOut) m_cf.dwEffects |= CFE_STRIKEOUT;
    // Converts pixels to twips, 1440 to the inch: a height of 16 at 96 pixels per inch gives 240
    // twips, or 12 points.
    m_cf.yHeight = yPixPerInch > 0 ? lf.lfHeight * 1440 / yPixPerInch : 0;
    m_cf.yOffset = 0;
    m_cf.crTextColor = crAuto;
    m_cf.bCharSet = lf.lfCharSet;
    m_cf.bPitchAndFamily = lf.lfPitchAndFamily;
    // The length is bounded because a face name may fill its array without a terminator.
    const std::u16string face = text::GbkToUtf16(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
    // Stops one short of the array's end, so the last element keeps the zero from memset and the
    // name stays terminated.
    for (size_t i = 0; i < face.size() && i + 1 < LF_FACESIZE; ++i) m_cf.szFaceName[i] = face[i];
    return S_OK;
}

void CTxtWinHost::InitDefaultParaFormat()
{
    std::memset(&m_pf, 0, sizeof(m_pf));
    // The structure is announced with the shorter PARAFORMAT size although m_pf has room for
    // PARAFORMAT2, so readers should rely only on the fields of the short form.
    m_pf.cbSize = PARAFORMAT_SIZE;
    m_pf.dwMask = kDefaultParaMask;
    m_pf.wAlignment = PFA_LEFT;
    m_pf.cTabCount = 1;
    m_pf.rgxTabs[0] = kDefaultTab;
}

void CTxtWinHost::DefaultViewInset()
{
    if (m_fBorder) {
        // With a system font 16 pixels high and 7 wide, the insets are 4 pixels at the top, 3 at
        // the bottom and 3 at each side. EM_SETRECT uses the same fractions and must be kept in
        // step.
        m_rcViewInset.top = HimetricY(yHeightSys / 4);
        m_rcViewInset.bottom = HimetricY(yHeightSys / 4 - 1);
        m_rcViewInset.left = m_rcViewInset.right = HimetricX(xWidthSys / 2);
    } else {
        m_rcViewInset = RECT{0, 0, 0, 0};
    }
}

// Drag and drop between windows does not exist here; the flag keeps the bookkeeping.
void CTxtWinHost::SetDropTarget(bool fRegister) { m_fRegisteredForDrop = fRegister ? 1 : 0; }

// IUnknown

HRESULT CTxtWinHost::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv) return E_POINTER;
    // IUnknown is answered with the ITextHost pointer, so a client always gets the same identity.
    // The explicit casts matter because each interface has its own base pointer.
    if (riid == IID_IUnknown || riid == IID_ITextHost) {
        *ppv = static_cast<ITextHost*>(this);
    } else if (riid == IID_ITextEditControl) {
        *ppv = static_cast<ITextEditControl*>(this);
    } else {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG CTxtWinHost::AddRef() { return static_cast<ULONG>(++m_cRefs); }

ULONG CTxtWinHost::Release()
{
    // The count is copied to a local because members can no longer be read once the object has
    // deleted itself.
    const LONG left = --m_cRefs;
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
}

// ITextHost

HDC CTxtWinHost::TxGetDC() { return ::GetDC(m_hwnd); }
INT CTxtWinHost::TxReleaseDC(HDC hdc) { return ::ReleaseDC(m_hwnd, hdc); }
// The four scroll bar calls report success without doing anything, so the services carry on as if
// the bars had been updated.
BOOL CTxtWinHost::TxShowScrollBar(INT, BOOL) { return TRUE; }
BOOL CTxtWinHost::TxEnableScrollBar(INT, INT) { return TRUE; }
BOOL CTxtWinHost::TxSetScrollRange(INT, LONG, INT, BOOL) { return TRUE; }
BOOL CTxtWinHost::TxSetScrollPos(INT, INT, BOOL) { return TRUE; }

void CTxtWinHost::TxInvalidateRect(const RECT* prc, BOOL fMode)
{
    // With a callback the rectangle is not passed on, so the owner learns only that something
    // changed. Without one the window itself is invalidated.
    if (m_pfnInvalidate) m_pfnInvalidate(m_pUserData, 0, 0);
    else ::InvalidateRect(m_hwnd, prc, fMode);
}

void CTxtWinHost::TxViewChange(BOOL fUpdate)
{
    if (m_pfnInvalidate) m_pfnInvalidate(m_pUserData, 0, 0);
    else if (fUpdate) ::UpdateWindow(m_hwnd);
}

BOOL CTxtWinHost::TxCreateCaret(HBITMAP hbmp, INT xWidth, INT yHeight) { return ::CreateCaret(m_hwnd, hbmp, xWidth, yHeight); }
BOOL CTxtWinHost::TxShowCaret(BOOL fShow) { return fShow ? ::ShowCaret(m_hwnd) : ::HideCaret(m_hwnd); }
BOOL CTxtWinHost::TxSetCaretPos(INT x, INT y) { return ::SetCaretPos(x, y); }
// Without a timer procedure the ticks arrive as WM_TIMER at m_hwnd. They reach the services only
// if the window passes them to ForwardMessage, whose default branch sends them on.
BOOL CTxtWinHost::TxSetTimer(UINT idTimer, UINT uTimeout) { return ::SetTimer(m_hwnd, idTimer, uTimeout, nullptr) != 0; }
void CTxtWinHost::TxKillTimer(UINT idTimer) { ::KillTimer(m_hwnd, idTimer); }
void CTxtWinHost::TxScrollWindowEx(INT, INT, const RECT*, const RECT*, HRGN, LPRECT, UINT) {}

void CTxtWinHost::TxSetCapture(BOOL fCapture)
{
    if (fCapture) ::SetCapture(m_hwnd);
    else ::ReleaseCapture();
}

void CTxtWinHost::TxSetFocus() { ::SetFocus(m_hwnd); }
void CTxtWinHost::TxSetCursor(HCURSOR hcur, BOOL) { ::SetCursor(hcur); }
BOOL CTxtWinHost::TxScreenToClient(LPPOINT lppt) { return ::ScreenToClient(m_hwnd, lppt); }
BOOL CTxtWinHost::TxClientToScreen(LPPOINT lppt) { return ::ClientToScreen(m_hwnd, lppt); }
HRESULT CTxtWinHost::TxActivate(LONG*) { return S_OK; }
HRESULT CTxtWinHost::TxDeactivate(LONG) { return S_OK; }

// m_rcClient keeps the outer rectangle, and the insets are taken off each time it is asked for.
// Storing a deflated rectangle there would shrink the text area twice.
HRESULT CTxtWinHost::TxGetClientRect(LPRECT prc)
{
    if (!prc) return E_INVALIDARG;
    *prc = Deflated(m_rcClient);
    return S_OK;
}

HRESULT CTxtWinHost::TxGetViewInset(LPRECT prc)
{
    if (!prc) return E_INVALIDARG;
    *prc = m_rcViewInset;
    return S_OK;
}

// Hands out a pointer to the member itself, which is valid only while the host lives and shows
// later changes made by InitDefaultCharFormat.
HRESULT CTxtWinHost::TxGetCharFormat(const CHARFORMAT2W** ppCF)
{
    if (!ppCF) return E_INVALIDARG;
    *ppCF = &m_cf;
    return S_OK;
}

HRESULT CTxtWinHost::TxGetParaFormat(const PARAFORMAT2** ppPF)
{
    if (!ppPF) return E_INVALIDARG;
    *ppPF = &m_pf;
    return S_OK;
}

COLORREF CTxtWinHost::TxGetSysColor(int nIndex)
{
    // Only the window background can be overridden, by EM_SETBKGNDCOLOR; other colours come from
    // the system.
    if (nIndex == COLOR_WINDOW && m_fNotSysBkgnd) return m_crBackground;
    return ::GetSysColor(nIndex);
}

HRESULT CTxtWinHost::TxGetBackStyle(TXTBACKSTYLE* pstyle)
{
    if (!pstyle) return E_INVALIDARG;
    *pstyle = m_fTransparent ? TXTBACK_TRANSPARENT : TXTBACK_OPAQUE;
    return S_OK;
}

HRESULT CTxtWinHost::TxGetMaxLength(DWORD* plength)
{
    if (!plength) return E_INVALIDARG;
    *plength = static_cast<DWORD>(m_cchTextMost);
    return S_OK;
}

HRESULT CTxtWinHost::TxGetScrollBars(DWORD* pdwScrollBar)
{
    if (!pdwScrollBar) return E_INVALIDARG;
    *pdwScrollBar = m_dwStyle & (WS_VSCROLL | WS_HSCROLL | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_DISABLENOSCROLL);
    return S_OK;
}

HRESULT CTxtWinHost::TxGetPasswordChar(CHAR* pch)
{
    if (!pch) return E_INVALIDARG;
    // Without a password character zero units are converted, and the empty result is reported as
    // 0.
    const std::string ansi = text::Utf16ToGbk(reinterpret_cast<const char16_t*>(&m_chPasswordChar), m_chPasswordChar ? 1 : 0);
    *pch = ansi.empty() ? 0 : ansi[0];
    return S_OK;
}

HRESULT CTxtWinHost::TxGetAcceleratorPos(LONG* pcp)
{
    if (!pcp) return E_INVALIDARG;
    *pcp = -1;
    return S_OK;
}

HRESULT CTxtWinHost::TxGetExtent(LPSIZE lpExtent)
{
    if (!lpExtent) return E_INVALIDARG;
    *lpExtent = m_sizelExtent;
    return S_OK;
}

HRESULT CTxtWinHost::OnTxCharFormatChange(const CHARFORMAT2W*) { return S_OK; }

HRESULT CTxtWinHost::OnTxParaFormatChange(const PARAFORMAT2* ppf)
{
    if (!ppf) return E_INVALIDARG;
    // The long form is copied only when its size matches exactly; any other size is read as the
    // short form. Setting cbSize again afterwards keeps m_pf announced as the short form either
    // way.
    const size_t size = ppf->cbSize == sizeof(PARAFORMAT2) ? sizeof(PARAFORMAT2) : PARAFORMAT_SIZE;
    std::memcpy(&m_pf, ppf, size);
    m_pf.cbSize = PARAFORMAT_SIZE;
    return S_OK;
}

// Builds the bits from the flags and m_dwStyle on every call, so there is no second copy to keep
// in step. Hiding the selection is the inverse of ES_NOHIDESEL. Bits outside dwMask come back as
// 0, whatever their state.
HRESULT CTxtWinHost::TxGetPropertyBits(DWORD dwMask, DWORD* pdwBits)
{
    if (!pdwBits) return E_INVALIDARG;
    DWORD bits = 0;
    if (m_fRich) bits |= TXTBIT_RICHTEXT;
    if (m_dwStyle & ES_MULTILINE) bits |= TXTBIT_MULTILINE;
    if (m_dwStyle & ES_READONLY) bits |= TXTBIT_READONLY;
    if (m_dwStyle & ES_PASSWORD) bits |= TXTBIT_USEPASSWORD;
    if (!(m_dwStyle & ES_NOHIDESEL)) bits |= TXTBIT_HIDESELECTION;
    if (m_fEnableAutoWordSel) bits |= TXTBIT_AUTOWORDSEL;
    if (m_fWordWrap) bits |= TXTBIT_WORDWRAP;
    *pdwBits = bits & dwMask;
    return S_OK;
}

HRESULT CTxtWinHost::TxNotify(DWORD iNotify, void* pv)
{
    if (m_pfnNotify) m_pfnNotify(m_pUserData, iNotify, pv);
    return S_OK;
}

// With no input context returned, the services have none to work with, and there is nothing to
// release.
HIMC CTxtWinHost::TxImmGetContext() { return nullptr; }
void CTxtWinHost::TxImmReleaseContext(HIMC) {}

HRESULT CTxtWinHost::TxGetSelectionBarWidth(LONG* lSelBarWidth)
{
    if (!lSelBarWidth) return E_INVALIDARG;
    *lSelBarWidth = m_lSelBarWidth;
    return S_OK;
}

// Operations

HRESULT CTxtWinHost::TxSendMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* plresult)
{
    if (!m_pserv) return E_FAIL;
    return m_pserv->TxSendMessage(message, wParam, lParam, plresult);
}

HRESULT CTxtWinHost::SetRichTextMode(BOOL fRich)
{
    // Stored before the services are told, so a TxGetPropertyBits call made during the
    // notification already sees the new mode. Without services the flag still changes, though
    // E_FAIL is returned.
    m_fRich = fRich ? 1 : 0;
    return m_pserv ? m_pserv->OnTxPropertyBitsChange(TXTBIT_RICHTEXT, fRich ? TXTBIT_RICHTEXT : 0) : E_FAIL;
}

void CTxtWinHost::SetLayoutRect(const RECT& rc, BOOL fUpdateExtent)
{
    // Only stores the rectangle. The services are not notified here and see it when they next call
    // TxGetClientRect.
    m_rcClient = rc;
    if (fUpdateExtent) {
        m_sizelExtent = SIZE{HimetricX(InnerExtent(rc.left, rc.right)), HimetricY(InnerExtent(rc.top, rc.bottom))};
    }
}

HRESULT CTxtWinHost::TxInPlaceDeactivate()
{
    if (!m_pserv) return E_FAIL;
    const HRESULT hr = m_pserv->OnTxInPlaceDeactivate();
    // The flag is cleared only after success, so a refused deactivation leaves the host marked
    // active. Activation works the other way round: it sets the flag first and takes it back on
    // failure.
    if (SUCCEEDED(hr)) m_fInplaceActive = 0;
    return hr;
}

HRESULT CTxtWinHost::TxInPlaceActivate(const RECT* prcClient)
{
    if (!m_pserv) return E_FAIL;
    m_fInplaceActive = 1;
    const HRESULT hr = m_pserv->OnTxInPlaceActivate(prcClient);
    if (FAILED(hr)) m_fInplaceActive = 0;
    return hr;
}

BOOL CTxtWinHost::DoSetCursor(const RECT* prc, const POINT* pt)
{
    if (!pt || !m_pserv) return FALSE;
    // The point must be in the same coordinates as the rectangle. A point in the 5-pixel margin
    // counts as outside and returns FALSE, leaving the cursor to the caller.
    const RECT rc = Deflated(prc ? *prc : m_rcClient);
    if (!PtInRect(&rc, *pt)) return FALSE;
    // A null rectangle tells in-place active services to use the one they were activated with. An
    // explicit rectangle, or an inactive host, needs the rectangle passed.
    const RECT* prcClient = (m_fInplaceActive && !prc) ? nullptr : &rc;
    HDC hdc = ::GetDC(m_hwnd);
    m_pserv->OnTxSetCursor(DVASPECT_CONTENT, -1, nullptr, nullptr, hdc, nullptr, prcClient, pt->x, pt->y);
    if (hdc) ::ReleaseDC(m_hwnd, hdc);
    return TRUE;
}

void CTxtWinHost::GetControlRect(LPRECT prc)
{
    if (prc) *prc = Deflated(m_rcClient);
}

HRESULT CTxtWinHost::SetTransparentBack(BOOL fTransparent)
{
    m_fTransparent = fTransparent ? 1 : 0;
    // The bit says only that the back style changed; its value is fetched through TxGetBackStyle,
    // so the flag has to be stored first.
    return m_pserv ? m_pserv->OnTxPropertyBitsChange(TXTBIT_BACKSTYLECHANGE, 0) : E_FAIL;
}

BOOL CTxtWinHost::DrawTo(HDC hdc, const RECT* prc)
{
    if (!m_pserv || !prc) return TRUE;
    // TxDraw takes a writable update rectangle, so it gets a copy and the caller's stays
    // unchanged.
    RECT update = *prc;
    m_pserv->TxDraw(DVASPECT_CONTENT, 0, nullptr, nullptr, hdc, nullptr, prc, nullptr, &update, nullptr, 0,
                    TXTVIEW_ACTIVE);
    return TRUE;
}

namespace {

// Copies what is left of the source, never more than asked; the stream always succeeds.
DWORD ReadSource(DWORD_PTR cookie, LPBYTE buffer, LONG cb, LONG* pcb)
{
    tagTextStreamSource* source = reinterpret_cast<tagTextStreamSource*>(cookie);
    // With 10 bytes of data, a position of 8 and a request for 4, 2 bytes are copied and the
    // position becomes 10. The next call reports 0 bytes, which ends the stream. A position past
    // the end or below zero also counts as nothing left.
    LONG left = source->cbData - source->nPos;
    if (left < 0 || source->nPos < 0) left = 0;
    const LONG n = cb < left ? cb : left;
    if (n > 0) std::memcpy(buffer, source->pData + source->nPos, static_cast<size_t>(n));
    source->nPos += n;
    *pcb = n;
    return 0;
}

}  // namespace

void CTxtWinHost::StreamInText(tagTextStreamSource* pSource, DWORD dwFormat)
{
    if (!m_pserv) return;
    // Reading starts at the source's current nPos and moves it forward, so a source must be
    // rewound before it is used again. A missing source or missing data clears the text instead.
    if (pSource && pSource->pData) {
        EDITSTREAM es{};
        es.dwCookie = reinterpret_cast<DWORD_PTR>(pSource);
        es.pfnCallback = &ReadSource;
        LRESULT result = 0;
        m_pserv->TxSendMessage(EM_STREAMIN, dwFormat, reinterpret_cast<LPARAM>(&es), &result);
    } else {
        m_pserv->TxSetText(nullptr);
    }
}

// ForwardMessage

void CTxtWinHost::OnSetOptions(WORD wOp, DWORD eco)
{
    // The old state is kept so that the services hear only of real changes, not of options set
    // again to the same value.
    const DWORD styleBefore = m_dwStyle;
    const unsigned wordSelBefore = m_fEnableAutoWordSel;
    if (wOp == ECOOP_OR) {
        m_dwStyle |= eco & kOptionBits;
        if (eco & ECO_AUTOWORDSELECTION) m_fEnableAutoWordSel = 1;
    } else if (wOp == ECOOP_SET) {
        m_dwStyle = (m_dwStyle & ~kOptionBits) | (eco & kOptionBits);
        m_fEnableAutoWordSel = (eco & ECO_AUTOWORDSELECTION) ? 1 : 0;
    } else if (wOp == ECOOP_AND) {
        // The complement lets styles that are not options, such as WS_VSCROLL, pass through. If
        // read-only (0x800) and want-return (0x1000) are set and eco is 0x800, only read-only
        // remains of the two.
        m_dwStyle &= ~kOptionBits | (eco & kOptionBits);
        if (!(eco & ECO_AUTOWORDSELECTION)) m_fEnableAutoWordSel = 0;
    } else if (wOp == ECOOP_XOR) {
        m_dwStyle ^= eco & kOptionBits;
        if (eco & ECO_AUTOWORDSELECTION) m_fEnableAutoWordSel ^= 1;
    }
    // Of the style bits, only selection hiding and read-only are reported to the services. Other
    // changed options just stay in m_dwStyle for later queries.
    const DWORD changed = styleBefore ^ m_dwStyle;
    DWORD mask = 0;
    if (changed & ES_NOHIDESEL) mask |= TXTBIT_HIDESELECTION;
    if (changed & ES_READONLY) {
        mask |= TXTBIT_READONLY;
        SetDropTarget(!(m_dwStyle & ES_READONLY));
    }
    if (wordSelBefore != m_fEnableAutoWordSel) mask |= TXTBIT_AUTOWORDSEL;
    if (mask && m_pserv) {
        DWORD bits = 0;
        // Reading the new values back through TxGetPropertyBits keeps the inversion of
        // ES_NOHIDESEL in one place.
        TxGetPropertyBits(mask, &bits);
        m_pserv->OnTxPropertyBitsChange(mask, bits);
    }
}

LRESULT CTxtWinHost::ForwardMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT lres = 0;
    // Sends the current message on unchanged. Without services it yields 0, the same as an
    // ordinary zero result.
    auto forward = [&]() {
        LRESULT r = 0;
        if (!m_pserv) return LRESULT(0);
        const HRESULT hr = m_pserv->TxSendMessage(message, wParam, lParam, &r);
        // A key the services did not use is told apart from a used one.
        return hr == S_MSG_KEY_IGNORED ? static_cast<LRESULT>(S_MSG_KEY_IGNORED) : r;
    };
    switch (message) {
    case WM_SETTEXT: {
        const char* ansi = reinterpret_cast<const char*>(lParam);
        const size_t len = ansi ? std::strlen(ansi) : 0;
        // Sized by the byte count plus a terminator. One ASCII letter followed by a double-byte
        // character is 3 bytes but 2 units, and the remaining zeros end the string. The min below
        // keeps the copy inside the buffer.
        std::vector<WCHAR> wide(len + 1, 0);
        const std::u16string converted = text::GbkToUtf16(ansi ? ansi : "", len);
        std::copy(converted.begin(), converted.begin() + std::min(converted.size(), len), wide.begin());
        // The maximum grows to the byte count, which is at least the character count.
        if (static_cast<LONG>(len) > m_cchTextMost) m_cchTextMost = static_cast<LONG>(len);
        LRESULT r = 0;
        if (!m_pserv || FAILED(m_pserv->TxSendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.data()), &r))) return 0;
        return 1;
    }
    case WM_SETFONT:
        // A null font handle selects the system font. The services are notified only after m_cf is
        // rebuilt, because they read it back through TxGetCharFormat.
        if (FAILED(InitDefaultCharFormat(reinterpret_cast<HFONT>(wParam))) || !m_pserv) return 0;
        m_pserv->OnTxPropertyBitsChange(TXTBIT_CHARFORMATCHANGE, TXTBIT_CHARFORMATCHANGE);
        return 1;
    case WM_SETCURSOR:
        if (reinterpret_cast<HWND>(wParam) != hwnd) return 0;
        // The default procedure goes first, so a parent or the window's frame can choose the
        // cursor; the services are asked only when it returns 0.
        lres = ::DefWindowProc(hwnd, message, wParam, lParam);
        if (!lres && m_pserv) {
            POINT pt{0, 0};
            ::GetCursorPos(&pt);
            ::ScreenToClient(hwnd, &pt);
            HDC hdc = ::GetDC(m_hwnd);
            m_pserv->OnTxSetCursor(DVASPECT_CONTENT, -1, nullptr, nullptr, hdc, nullptr, nullptr, pt.x, pt.y);
            if (hdc) ::ReleaseDC(m_hwnd, hdc);
            lres = 1;
        }
        return lres;
    // Painting goes through DrawTo instead; nothing here validates the window's update region.
    case WM_PAINT: return 0;
    case WM_SYSCOLORCHANGE:
        crAuto = ::GetSysColor(COLOR_WINDOWTEXT);
        // A background set by EM_SETBKGNDCOLOR survives a change of system colours.
        if (!m_fNotSysBkgnd) m_crBackground = ::GetSysColor(COLOR_WINDOW);
        TxInvalidateRect(nullptr, TRUE);
        return forward();
    case WM_SIZE:
        m_fIconic = (wParam == SIZE_MINIMIZED) ? 1 : 0;
        // The resize is only remembered. The services are told at a WM_SHOWWINDOW whose wParam is
        // 0, when the window is being hidden.
        if (!m_fIconic) m_fResized = 1;
        return 0;
    case WM_SHOWWINDOW:
        if (!wParam && m_fResized) {
            m_fResized = 0;
            if (m_pserv) m_pserv->OnTxPropertyBitsChange(TXTBIT_CLIENTRECTCHANGE, TXTBIT_CLIENTRECTCHANGE);
        }
        return 0;
    case WM_NCCALCSIZE:
        crAuto = ::GetSysColor(COLOR_WINDOWTEXT);
        dxBorder = ::GetSystemMetrics(SM_CXBORDER);
        dyBorder = ::GetSystemMetrics(SM_CYBORDER);
        dxScroll = ::GetSystemMetrics(SM_CXVSCROLL);
        dyScroll = ::GetSystemMetrics(SM_CYHSCROLL);
        nScrollInset = 11;  // "ScrollInset" of the "windows" profile section; no profile here
        return 0;
    case WM_WINDOWPOSCHANGING:
    case WM_NCPAINT: return ::DefWindowProc(hwnd, message, wParam, lParam);
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTCHARS;
        if (m_dwStyle & ES_MULTILINE) code |= DLGC_WANTALLKEYS;
        if (!(m_dwStyle & ES_SAVESEL)) code |= DLGC_HASSETSEL;
        // A non-null lParam carries the message a dialog manager is asking about, which shows that
        // the control sits in a dialog. The flag then stays set and turns on the Tab, Return and
        // Escape handling in WM_KEYDOWN and WM_CHAR.
        if (lParam) {
            m_fInDialogBox = 1;
            if (wParam == VK_BACK) code |= DLGC_WANTALLKEYS;
        }
        return code;
    }
    case WM_KEYDOWN:
        if (m_fInDialogBox) {
            // GetKeyState returns a negative value while the key is held down.
            const bool control = ::GetKeyState(VK_CONTROL) < 0;
            if (wParam == VK_TAB) {
                HWND next = ::GetNextDlgTabItem(m_hwndParent, hwnd, ::GetKeyState(VK_SHIFT) < 0);
                if (next) ::SetFocus(next);
                return 0;
            }
            // Return presses the dialog's default button unless Ctrl is held or the style wants
            // returns as text.
            if (wParam == VK_RETURN && !control && !(m_dwStyle & ES_WANTRETURN)) {
                const LRESULT def = ::SendMessage(m_hwndParent, DM_GETDEFID, 0, 0);
                // DM_GETDEFID answers with DC_HASDEFID in the high word and the button's
                // identifier in the low word; without that marker there is no button to press.
                if (HIWORD(def) == DC_HASDEFID) ::SendMessage(m_hwndParent, WM_COMMAND, LOWORD(def), 0);
                return 0;
            }
            // WM_CLOSE is posted, so this handler returns before the parent starts closing.
            if (wParam == VK_ESCAPE) {
                ::PostMessage(m_hwndParent, WM_CLOSE, 0, 0);
                return 0;
            }
        }
        return forward();
    case WM_CHAR:
        // The keys handled in WM_KEYDOWN still produce characters, which must be swallowed here or
        // they would end up in the text. The conditions have to match those above.
        if (m_fInDialogBox && ::GetKeyState(VK_CONTROL) >= 0) {
            if (wParam == '\t') return 0;
            if ((wParam == '\r' || wParam == '\n') && !(m_dwStyle & ES_WANTRETURN)) return 0;
        }
        return forward();
    case EM_LIMITTEXT:
    case EM_EXLIMITTEXT: {
        // The two messages carry the limit in different parameters: wParam for EM_LIMITTEXT,
        // lParam for EM_EXLIMITTEXT.
        const LONG value = static_cast<LONG>(message == EM_LIMITTEXT ? wParam : lParam);
        m_cchTextMost = value == 0 ? kUnlimitedTextMost : value;
        if (m_pserv) m_pserv->OnTxPropertyBitsChange(TXTBIT_MAXLENGTHCHANGE, TXTBIT_MAXLENGTHCHANGE);
        return 0;
    }
    case EM_SETREADONLY:
        if (wParam) m_dwStyle |= ES_READONLY;
        else m_dwStyle &= ~ES_READONLY;
        SetDropTarget(wParam == 0);
        if (m_pserv) m_pserv->OnTxPropertyBitsChange(TXTBIT_READONLY, wParam ? TXTBIT_READONLY : 0);
        return 1;
    case EM_GETEVENTMASK: return static_cast<LRESULT>(m_dwEventMask);
    case EM_SETEVENTMASK:
        // Kept here to answer EM_GETEVENTMASK without the services, and forwarded so that they
        // apply the same mask.
        m_dwEventMask = static_cast<DWORD>(lParam);
        return forward();
    case EM_HIDESELECTION:
        // A non-zero lParam makes the change lasting, so the style is updated too; otherwise the
        // message is only forwarded. Hiding means clearing ES_NOHIDESEL.
        if (lParam) {
            if (wParam) m_dwStyle &= ~ES_NOHIDESEL;
            else m_dwStyle |= ES_NOHIDESEL;
            if (m_pserv) m_pserv->OnTxPropertyBitsChange(TXTBIT_HIDESELECTION, wParam ? TXTBIT_HIDESELECTION : 0);
        }
        return forward();
    case EM_SETBKGNDCOLOR: {
        const COLORREF old = m_crBackground;
        // A non-zero wParam asks for the system's window colour and ignores lParam. The flag and
        // colour are both stored before the services are told, since they fetch the colour through
        // TxGetSysColor.
        m_fNotSysBkgnd = wParam == 0 ? 1 : 0;
        m_crBackground = wParam ? ::GetSysColor(COLOR_WINDOW) : static_cast<COLORREF>(lParam);
        LRESULT r = 0;
        if (m_pserv) m_pserv->TxSendMessage(WM_SYSCOLORCHANGE, 0, 0, &r);
        if (old != m_crBackground) TxInvalidateRect(nullptr, TRUE);
        return static_cast<LRESULT>(old);
    }
    case EM_SETOPTIONS:
        OnSetOptions(static_cast<WORD>(wParam), static_cast<DWORD>(lParam));
        // The reply is the resulting set of options, not the ones passed in.
        return ForwardMessage(hwnd, EM_GETOPTIONS, 0, 0);
    case EM_GETOPTIONS: {
        // The selection bar bit is reported from the creation style, but OnSetOptions cannot
        // change it because kOptionBits leaves it out.
        DWORD options = m_dwStyle & (kOptionBits | ECO_SELECTIONBAR);
        if (m_fEnableAutoWordSel) options |= ECO_AUTOWORDSELECTION;
        return static_cast<LRESULT>(options);
    }
    case EM_GETRECT:
        if (RECT* prc = reinterpret_cast<RECT*>(lParam)) {
            TxGetClientRect(prc);
            // The insets are kept in HIMETRIC and converted back to pixels: at 96 pixels per inch,
            // 106 becomes 4.
            prc->left += MulDiv(m_rcViewInset.left, xPerInch, 2540);
            prc->top += MulDiv(m_rcViewInset.top, yPerInch, 2540);
            prc->right -= MulDiv(m_rcViewInset.right, xPerInch, 2540);
            prc->bottom -= MulDiv(m_rcViewInset.bottom, yPerInch, 2540);
        }
        return 0;
    case EM_SETRECT: {
        const RECT* prc = reinterpret_cast<const RECT*>(lParam);
        if (prc) {
            RECT f;
            TxGetClientRect(&f);
            if (m_fBorder) {
                f.top += yHeightSys / 4;
                f.bottom -= yHeightSys / 4 - 1;
                f.left += xWidthSys / 2;
                f.right -= xWidthSys / 2;
            }
            // The frame is kept at least one average character wide and one line high, so a tiny
            // control still has an area to intersect with.
            if (f.right - f.left < xWidthSys) f.right = f.left + xWidthSys;
            if (f.bottom - f.top < yHeightSys) f.bottom = f.top + yHeightSys;
            RECT area;
            // A requested rectangle that misses the frame altogether is replaced by the whole
            // frame, which makes all four insets zero.
            if (!IntersectRect(&area, &f, prc)) area = f;
            // Insets are the distances from the frame to the chosen area. Without a border, a
            // frame starting at 5 and a rectangle starting at 25 give 20 pixels, stored as 529
            // HIMETRIC units at 96 pixels per inch.
            m_rcViewInset.left = HimetricX(area.left - f.left);
            m_rcViewInset.top = HimetricY(area.top - f.top);
            m_rcViewInset.right = HimetricX(f.right - area.right);
            m_rcViewInset.bottom = HimetricY(f.bottom - area.bottom);
        } else {
            DefaultViewInset();
        }
        if (m_pserv) m_pserv->OnTxPropertyBitsChange(TXTBIT_VIEWINSETCHANGE, TXTBIT_VIEWINSETCHANGE);
        return 0;
    }
    default: return forward();
    }
}
