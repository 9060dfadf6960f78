/*
 * Runs an edit box at play time by keeping its text in a windowless text host and mirroring it in
 * the data object. Init builds the host and gives it two callbacks carrying the model's address;
 * text changes and resize requests return through OnTextNotify, while repaint requests only mark
 * the pending flags. Messages to the text pass through Forward, which does nothing until a host
 * exists. SetText writes the data and the host together, whereas typing reaches the data through
 * EN_CHANGE. Draw paints the fill itself and leaves the glyphs to the host.
 */
#include "objects/general/edit/ZVDPlayMEdit.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "objects/general/edit/ZVDEdit.h"
#include "platform/gdi/brush.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/fill.h"
#include "platform/text/codepage.h"
#include "platform/ui/edit.h"
#include "platform/ui/messages.h"
#include "platform/win/crtnumber.h"
#include "player/ZVDPlayMObjectInternal.h"
#include "player/ZVOCXPlayerCtrl.h"

namespace {

// Room the text services ask for is grown by this much on the right and at the bottom.
constexpr LONG kResizeMargin = 10;
// Pixels between the box and its text on every side.
constexpr int kTextInset = 5;
// EM_SETEVENTMASK additions: ENM_CHANGE | ENM_REQUESTRESIZE | ENM_LINK.
constexpr DWORD kEventMask = 0x04040001u;

// pUserData is the model Init passed to CreateTextHost, so the model must outlive every call the
// host makes; hence the release in the destructor.
void NotifyCallback(void* pUserData, DWORD dwCode, void* pData)
{
    static_cast<CZVDPlayMEdit*>(pUserData)->OnTextNotify(dwCode, pData);
}

int InvalidateCallback(void* pUserData, WPARAM /*wParam*/, LPARAM /*lParam*/)
{
    static_cast<CZVDPlayMEdit*>(pUserData)->m_dwPendingFlags |= ZVD_DRAW_DIRTY;
    return 0;
}

// A heap number property block.
BOOL NumberProperty(double value, double** out)
{
    // The block comes from malloc and is not kept here, so it belongs to the caller. On failure
    // out stays untouched.
    double* block = static_cast<double*>(std::malloc(sizeof(double)));
    if (!block) return 0;
    *block = value;
    *out = block;
    return 1;
}

}  // namespace

CZVDPlayMEdit::CZVDPlayMEdit() : m_textHost{RECT{0, 0, 0, 0}, 0, nullptr} {}

CZVDPlayMEdit::~CZVDPlayMEdit()
{
    // The host's last release still calls back while the model is whole.
    if (m_textHost.pHost) m_textHost.pHost->Release();
    m_textHost.pHost = nullptr;
}

// Gives null both for absent data and for data of another type, so callers test the result before
// using it.
CZVDEdit* CZVDPlayMEdit::GetEditData() const { return dynamic_cast<CZVDEdit*>(m_pData); }

HWND CZVDPlayMEdit::ControlWindow() const { return m_pCtrl ? m_pCtrl->GetSafeHwnd() : nullptr; }

LRESULT CZVDPlayMEdit::Forward(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!m_textHost.pHost) return 0;
    return m_textHost.pHost->ForwardMessage(ControlWindow(), message, wParam, lParam);
}

tagTextHostInfo* CZVDPlayMEdit::GetTextHost(POINT* /*point*/)
{
    CZVDEdit* data = GetEditData();
    // The record is a member of the model and dies with it. A read-only box gives none although
    // its host exists and draws.
    return data && data->RuntimeEditable ? &m_textHost : nullptr;
}

void CZVDPlayMEdit::ApplyCharFormat()
{
    CZVDEdit* data = GetEditData();
    if (!data || !m_textHost.pHost) return;
    // The host must not paint a background of its own, or it would cover the fill Draw makes, or
    // the page under a transparent box.
    m_textHost.pHost->SetTransparentBack(1);
    // The size comes from the work file; the services read as many bytes as it says.
    CHARFORMAT2 cf = data->CharFormat;
    cf.cbSize = sizeof(CHARFORMAT2);
    Forward(EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&cf));
}

BOOL CZVDPlayMEdit::Init(CZVOCXPlayerCtrl* control)
{
    // 1.
    if (!CZVDPlayMObject::Init(control)) return 0;
    CZVDEdit* data = GetEditData();
    if (!data) return 0;
    // 2.
    if (data->RuntimeEditable) data->DragEnable = 0;
    // 3.
    const LONG width = playm::Saturate(playm::Width(data->Location));
    const LONG height = playm::Saturate(playm::Height(data->Location));
    // The text rectangle starts at the origin and takes only the size: a Location of 100, 50, 300,
    // 90 gives 0, 0, 200, 40.
    m_textHost.rcText = RECT{0, 0, width, height};
    // 4.
    RECT place = data->Location;
    if (m_pCtrl) playm::Offset(place, m_pCtrl->GetViewRect().left, m_pCtrl->GetViewRect().top);
    const HWND hwnd = ControlWindow();
    const DWORD style = data->IsSingleLine ? ES_AUTOHSCROLL : ES_MULTILINE;
    // Init may run on a model that already has a host. Clearing the field as well means a failed
    // creation leaves null, which the test below relies on.
    if (m_textHost.pHost) m_textHost.pHost->Release();
    m_textHost.pHost = nullptr;
    CreateTextHost(hwnd, hwnd, style, "", place.left, place.top, width, height, &NotifyCallback, &InvalidateCallback,
                   this, &m_textHost.pHost);
    if (!m_textHost.pHost) return 0;
    // 5.
    CTxtWinHost* host = m_textHost.pHost;
    // Rich Edit lets the text mode change only while the control is empty, so this comes before
    // WM_SETTEXT.
    host->SetRichTextMode(0);
    Forward(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(static_cast<LPCSTR>(data->Text)));
    host->TxInPlaceActivate(nullptr);
    // 6.
    const DWORD mask = static_cast<DWORD>(Forward(EM_GETEVENTMASK, 0, 0));
    // The bits are added to the mask already in force, so notifications enabled earlier stay on.
    // Without them OnTextNotify would not hear of typing.
    Forward(EM_SETEVENTMASK, 0, static_cast<LPARAM>(mask | kEventMask));
    // 7.
    Forward(EM_SETOPTIONS, ECOOP_OR, ECO_AUTOVSCROLL | ECO_AUTOHSCROLL);
    // 8.
    ApplyCharFormat();
    // 9.
    m_nEffectState = ZVD_EFFECT_WAITING;
    return 1;
}

void CZVDPlayMEdit::OnTextNotify(DWORD dwCode, void* pData)
{
    switch (dwCode) {
    case EN_CHANGE: {
        if (!m_textHost.pHost || !m_pData) return;
        ITextServices* services = m_textHost.pHost->GetTextServices();
        BSTR text = nullptr;
        // TxGetText allocates the BSTR and the caller frees it. The GBK copy stops at the first
        // zero character.
        if (services) services->TxGetText(&text);
        if (text) {
            const auto* wide = reinterpret_cast<const char16_t*>(text);
            m_pData->Text = text::Utf16ToGbk(wide, std::char_traits<char16_t>::length(wide)).c_str();
            SysFreeString(text);
        } else {
            m_pData->Text.Empty();
            // An empty document here already is the one closing paragraph mark that a
            // lone carriage return stands for; setting "\r" would add a second line.
            static const WCHAR kEmpty[] = {0};
            if (services) services->TxSetText(kEmpty);
        }
        m_dwPendingFlags |= ZVD_DRAW_DIRTY;
        break;
    }
    case EN_REQUESTRESIZE: {
        if (!m_textHost.pHost || !pData) return;
        const RECT& asked = static_cast<const REQRESIZE*>(pData)->rc;
        RECT& rc = m_textHost.rcText;
        // The sum is made in long long so it cannot overflow before Saturate brings it back into
        // range. With left at 0, a request for 120 gives 130.
        rc.right = playm::Saturate(static_cast<long long>(rc.left) + asked.right + kResizeMargin);
        rc.bottom = playm::Saturate(static_cast<long long>(rc.top) + asked.bottom + kResizeMargin);
        break;
    }
    default:
        break;
    }
}

int CZVDPlayMEdit::Reset()
{
    // Undoes the deactivation done by Stop, so the text is live again before the base resets.
    if (m_textHost.pHost) m_textHost.pHost->TxInPlaceActivate(nullptr);
    return CZVDPlayMObject::Reset();
}

int CZVDPlayMEdit::Stop()
{
    // The focus mark is cleared even without a host; the host itself is deactivated first and then
    // told that the keyboard is gone.
    m_textHost.bFocus = 0;
    if (m_textHost.pHost) {
        m_textHost.pHost->TxInPlaceDeactivate();
        Forward(WM_KILLFOCUS, 0, 0);
    }
    return CZVDPlayMObject::Stop();
}

CString& CZVDPlayMEdit::TrimText()
{
    // A model without its data object has no text: it gives an empty one.
    static CString s_none;
    if (!m_pData) {
        // Callers get a modifiable reference to this shared string, so whatever one of them wrote
        // is wiped before it is handed out again.
        s_none.Empty();
        return s_none;
    }
    return m_pData->Text.Trim();
}

BOOL CZVDPlayMEdit::ExecuteMethod(CString name, void** args)
{
    // The base goes first, so a common action wins over one of the same name here. A known name
    // returns 1 even when its argument is missing and nothing changes.
    if (CZVDPlayMObject::ExecuteMethod(name, args)) return 1;
    CZVDEdit* data = GetEditData();
    if (name.CompareNoCase("SetText") == 0) {
        const char* text = args ? static_cast<const char*>(args[0]) : nullptr;
        if (text && data) {
            data->Text = text;
            Forward(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(static_cast<LPCSTR>(data->Text)));
            m_dwPendingFlags |= ZVD_DRAW_DIRTY | ZVD_DRAW_MOVED;
        }
        return 1;
    }
    if (name.CompareNoCase("SetColor") == 0) {
        // Here args[0] points to a double, not to text as in SetText. The number is a COLORREF
        // with red in the low byte: 255 is red, 65280 is green.
        if (args && args[0] && data) {
            data->CharFormat.crTextColor =
                static_cast<COLORREF>(playm::Trunc(*static_cast<const double*>(args[0])));
            ApplyCharFormat();
            m_dwPendingFlags |= ZVD_DRAW_DIRTY;
        }
        return 1;
    }
    return 0;
}

BOOL CZVDPlayMEdit::GetProperty(CString name, double** out)
{
    if (CZVDPlayMObject::GetProperty(name, out)) return 1;
    if (!m_pData || !out) return 0;
    if (name.CompareNoCase("GetIntValue") == 0) return NumberProperty(CrtAtoi(m_pData->Text), out);
    if (name.CompareNoCase("GetRealValue") == 0) return NumberProperty(CrtAtof(m_pData->Text), out);
    if (name.CompareNoCase("GetStringValue") != 0) return 0;
    // A copy is trimmed, so reading the property leaves the blanks in the data text, unlike
    // TrimText.
    CString trimmed = m_pData->Text;
    trimmed.Trim();
    // The length counts GBK bytes: " 42 " trims to 2, and the block takes 4 bytes, the last two
    // zero.
    const size_t length = static_cast<size_t>(trimmed.GetLength());
    // Two closing bytes, as every text property is handed out.
    char* block = static_cast<char*>(std::calloc(length + 2, 1));
    if (!block) return 0;
    std::memcpy(block, static_cast<const char*>(trimmed), length);
    *out = reinterpret_cast<double*>(block);
    return 1;
}

DWORD CZVDPlayMEdit::GetDrawFlags()
{
    CZVDEdit* data = GetEditData();
    // A model without edit data counts as opaque, so exactly one of the two flags is added to the
    // base's.
    const bool transparent = data && data->Transparent;
    return CZVDPlayMObject::GetDrawFlags() | (transparent ? ZVD_DRAW_NEEDS_BENEATH : ZVD_DRAW_VISIBLE);
}

int CZVDPlayMEdit::Draw(DWORD /*objectTime*/, DWORD /*frameFlags*/)
{
    CZVDEdit* data = GetEditData();
    HDC dc = m_pCtrl ? m_pCtrl->GetBackDC() : nullptr;
    if (!data || !dc || !m_textHost.pHost) return 2;
    // 1.
    const RECT& view = m_pCtrl->GetViewRect();
    RECT rc = m_rcCurrent;
    playm::Offset(rc, view.left, view.top);
    // 2.
    POINT saved{0, 0};
    // Moving the origin back cancels the offset just added: with the view at 20 and the box at
    // 100, rc.left is 120 and lands on pixel 100 of the back DC. The host thus works in the same
    // coordinates as in Init.
    OffsetViewportOrgEx(dc, -view.left, -view.top, &saved);
    // 3.
    if (!data->Transparent) {
        // The top byte of a COLORREF selects palette forms, so it is masked off to leave plain
        // RGB.
        HBRUSH brush = CreateSolidBrush(data->CharFormat.crBackColor & 0xFFFFFFu);
        FillRect(dc, &rc, brush);
        DeleteObject(brush);
    }
    // 4.
    m_textHost.pHost->SetLayoutRect(rc, TRUE);
    // The layout above takes the full box; only the drawing rectangle shrinks, so a box 200 wide
    // draws its text in 190.
    InflateRect(&rc, -kTextInset, -kTextInset);
    m_textHost.pHost->DrawTo(dc, &rc);
    // 5.
    SetViewportOrgEx(dc, saved.x, saved.y, nullptr);
    return 2;
}
