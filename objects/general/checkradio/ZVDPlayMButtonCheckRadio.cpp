/*
 * Plays check and radio buttons: a caption drawn by a text host, with an icon in front that shows
 * the state. Init places the caption, loads both icons and creates the host; Draw then moves the
 * host to the current rectangle and paints the caption and the icon. The state lives in the data's
 * Checked, which mouse presses change through OnEvent and scripts through SetCheck. Radios of one
 * set share a cell that points to the checked one. The first radio to initialise makes the cell,
 * later ones find it through the page's object list, and checking a radio unchecks the one the
 * cell named before.
 */
#include "objects/general/checkradio/ZVDPlayMButtonCheckRadio.h"

#include <cstdlib>
#include <cstring>

#include "objects/general/checkradio/ZVDButtonCheckRadio.h"
#include "objects/general/group/ZVDPlayMGroup.h"
#include "objects/general/texthost/TxtWinHost.h"
#include "platform/com/bstr.h"
#include "platform/gdi/dc.h"
#include "platform/richedit/richedit.h"
#include "platform/ui/edit.h"
#include "platform/ui/messages.h"
#include "platform/ui/moduleres.h"
#include "player/ZVDPlayMObjectInternal.h"
#include "player/ZVDPlaySceneDoc.h"
#include "player/ZVOCXPlayerCtrl.h"

namespace {

// The caption's margins within the button: the icon's column on the left, 5 elsewhere.
constexpr LONG kCaptionLeft = 25;
constexpr LONG kCaptionMargin = 5;
// Used just to centre the icon vertically; the drawing takes the icon's own size.
constexpr int kIconSize = 16;
// Change and link notifications.
constexpr DWORD kRadioEvents = 0x04000001u;

// The user pointer is the model that Init passed to CreateTextHost.
void NotifyThunk(void* user, DWORD code, void* data)
{
    if (user) static_cast<CZVDPlayMChoiceButton*>(user)->OnTextHostNotify(code, data);
}

// Registers the icons first, since LoadImage can find them only after that. The handle is not a
// shared one, so the caller owns it and must destroy it.
HICON LoadModuleIcon(UINT id)
{
    ZVDRegisterCheckRadioIcons();
    return static_cast<HICON>(LoadImage(AfxGetInstanceHandle(), MAKEINTRESOURCE(id), IMAGE_ICON, 0, 0, LR_DEFAULTCOLOR));
}

// A fresh heap double for a number property.
BOOL NumberProperty(double value, double** out)
{
    // The block passes to the caller. When out is null or memory runs out the result is FALSE and
    // nothing is stored.
    double* block = out ? static_cast<double*>(std::malloc(sizeof value)) : nullptr;
    if (block) *(*out = block) = value;
    return block != nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Both kinds.

CZVDPlayMChoiceButton::CZVDPlayMChoiceButton(UINT checkedIcon, UINT uncheckedIcon)
    : m_hCheckedIcon(nullptr),
      m_hUncheckedIcon(nullptr),
      m_rcCaption{0, 0, 0, 0},
      m_pHost(nullptr),
      m_nCheckedIconId(checkedIcon),
      m_nUncheckedIconId(uncheckedIcon)
{
}

CZVDPlayMChoiceButton::~CZVDPlayMChoiceButton()
{
    if (m_hCheckedIcon) DestroyIcon(m_hCheckedIcon);
    if (m_hUncheckedIcon) DestroyIcon(m_hUncheckedIcon);
    // Notes the host sends while it goes find no host to read.
    CTxtWinHost* host = m_pHost;
    m_pHost = nullptr;
    if (host) host->Release();
}

CZVDChoiceButton* CZVDPlayMChoiceButton::GetChoiceData() const { return dynamic_cast<CZVDChoiceButton*>(m_pData); }

// Without choice data the button shows as unchecked.
int CZVDPlayMChoiceButton::ShownState() const
{
    const CZVDChoiceButton* data = GetChoiceData();
    return data ? data->Checked : 0;
}

BOOL CZVDPlayMChoiceButton::Init(CZVOCXPlayerCtrl* control)
{
    if (!CZVDPlayMObject::Init(control)) return 0;
    CZVDChoiceButton* data = GetChoiceData();
    if (!data) return 1;
    // The kinds read GetChoiceData() in InitState without a test, so this call must stay behind
    // the check above.
    InitState();

    // Held to the int range: a file may give any rectangle.
    const RECT& L = data->Location;
    const LONG width = playm::Saturate(playm::Width(L)), height = playm::Saturate(playm::Height(L));
    // Relative to the button's corner; Draw adds the current position. A Location 120 wide and 30
    // high gives (25, 5, 115, 25).
    m_rcCaption = RECT{kCaptionLeft, kCaptionMargin, playm::Saturate(static_cast<long long>(width) - kCaptionMargin),
                       playm::Saturate(static_cast<long long>(height) - kCaptionMargin)};

    // Init may run again: what the last one made goes first.
    if (m_hCheckedIcon) DestroyIcon(m_hCheckedIcon);
    if (m_hUncheckedIcon) DestroyIcon(m_hUncheckedIcon);
    m_hCheckedIcon = LoadModuleIcon(m_nCheckedIconId);
    m_hUncheckedIcon = LoadModuleIcon(m_nUncheckedIconId);

    if (m_pHost) {
        m_pHost->Release();
        m_pHost = nullptr;
    }
    HWND hwnd = control ? control->GetSafeHwnd() : nullptr;
    // The host gets page coordinates instead. For a Location of (100, 200, 220, 230) it starts at
    // (125, 205) and is 220 - 125 - 5 = 90 wide and 20 high, the same size as m_rcCaption.
    const long long x = static_cast<long long>(L.left) + kCaptionLeft;
    const long long y = static_cast<long long>(L.top) + kCaptionMargin;
    CTxtWinHost* host = nullptr;
    // Notes sent during creation meet a null m_pHost and are ignored. If creation fails the button
    // plays on with its icon and no caption.
    if (CreateTextHost(hwnd, hwnd, ES_MULTILINE, "", playm::Saturate(x), playm::Saturate(y),
                       playm::Saturate(L.right - x - kCaptionMargin), playm::Saturate(L.bottom - y - kCaptionMargin),
                       &NotifyThunk, nullptr, this, &host))
        m_pHost = host;
    if (m_pHost) {
        m_pHost->SetRichTextMode(FALSE);
        // The text goes in before PrepareHost turns on a radio's change events, and before the
        // format, because SCF_ALL formats the text that is already there.
        m_pHost->ForwardMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(static_cast<const char*>(data->Text)));
        PrepareHost();
        m_pHost->SetTransparentBack(TRUE);
        CHARFORMAT2 cf = data->CharFormat;
        // The record is always passed in its own size, whatever the file said.
        cf.cbSize = sizeof cf;
        m_pHost->ForwardMessage(hwnd, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&cf));
    }
    m_nEffectState = ZVD_EFFECT_WAITING;
    return 1;
}

// Keeps the model in step with the host: a change copies the host's text into the data, and a
// resize request enlarges or shrinks the caption rectangle.
void CZVDPlayMChoiceButton::OnTextHostNotify(DWORD code, void* data)
{
    if (code == EN_CHANGE) {
        CZVDChoiceButton* button = GetChoiceData();
        ITextServices* services = m_pHost ? m_pHost->GetTextServices() : nullptr;
        if (!button || !services) return;
        // Stays null when the text cannot be had; SysFreeString accepts that.
        BSTR text = nullptr;
        if (SUCCEEDED(services->TxGetText(&text))) button->Text = CStringFromBSTR(text, SysStringLen(text));
        SysFreeString(text);
    } else if (code == EN_REQUESTRESIZE && m_pHost && data) {
        const RECT& wanted = static_cast<const REQRESIZE*>(data)->rc;
        // The left top corner stays and 10 is added to each wanted extent: from (25, 5), a wanted
        // right of 80 and bottom of 16 give 25 + 80 + 10 = 115 and 5 + 16 + 10 = 31.
        m_rcCaption.right = playm::Saturate(static_cast<long long>(m_rcCaption.left) + wanted.right + 10);
        m_rcCaption.bottom = playm::Saturate(static_cast<long long>(m_rcCaption.top) + wanted.bottom + 10);
    }
}

// "SetText" must match exactly, while "SetChecked" is compared without regard to case. Both return
// 1 even if the argument is missing and nothing was changed.
BOOL CZVDPlayMChoiceButton::ExecuteMethod(CString name, void** args)
{
    if (CZVDPlayMObject::ExecuteMethod(name, args)) return 1;
    CZVDChoiceButton* data = GetChoiceData();
    if (name == "SetText") {
        const char* text = args ? static_cast<const char*>(args[0]) : nullptr;
        if (text && data) {
            data->Text = text;
            // The host holds its own text and has to be told; without a host the data alone is
            // changed.
            if (m_pHost)
                m_pHost->ForwardMessage(m_pCtrl ? m_pCtrl->GetSafeHwnd() : nullptr, WM_SETTEXT, 0,
                                        reinterpret_cast<LPARAM>(text));
            m_dwPendingFlags |= ZVD_DRAW_DIRTY | ZVD_DRAW_MOVED;
        }
        return 1;
    }
    if (name.CompareNoCase("SetChecked") == 0) {
        if (args && args[0] && data) SetCheck(static_cast<int>(playm::Trunc(*static_cast<const double*>(args[0]))));
        return 1;
    }
    return 0;
}

BOOL CZVDPlayMChoiceButton::GetProperty(CString name, double** out)
{
    if (CZVDPlayMObject::GetProperty(name, out)) return 1;
    CZVDChoiceButton* data = GetChoiceData();
    if (!data || !out) return 0;
    if (name == "Text") {
        const size_t length = static_cast<size_t>(data->Text.GetLength());
        // Two closing zeros, as every text property is handed out.
        char* block = static_cast<char*>(std::calloc(length + 2, 1));
        if (!block) return 0;
        std::memcpy(block, static_cast<const char*>(data->Text), length);
        *out = reinterpret_cast<double*>(block);
        return 1;
    }
    // Hands out the stored number, not a plain yes or no: after SetChecked with 2.0 it answers 2.
    if (name.CompareNoCase("IsChecked") == 0) return NumberProperty(data->Checked, out);
    return 0;
}

DWORD CZVDPlayMChoiceButton::GetDrawFlags() { return GetBelowDrawFlags(this); }

int CZVDPlayMChoiceButton::Draw(DWORD /*objectTime*/, DWORD /*frameFlags*/)
{
    HDC dc = m_pCtrl ? m_pCtrl->GetBackDC() : nullptr;
    if (!dc) return ZVD_DRAW_VISIBLE;
    const RECT& R = m_rcCurrent;
    if (m_pHost) {
        // The host works in the control window's coordinates, the back buffer in the work's.
        const RECT& view = m_pCtrl->GetViewRect();
        RECT layout = R;
        playm::Offset(layout, view.left, view.top);
        layout.left = playm::Saturate(static_cast<long long>(layout.left) + LayoutIndent());
        m_pHost->SetLayoutRect(layout, TRUE);
    }
    // Copied before it is moved, so m_rcCaption stays relative to the button for the next frame.
    RECT caption = m_rcCaption;
    playm::Offset(caption, R.left, R.top);
    SetBkMode(dc, TRANSPARENT);
    if (m_pHost) m_pHost->DrawTo(dc, &caption);

    HICON icon = ShownState() ? m_hCheckedIcon : m_hUncheckedIcon;
    // Centred on the caption, not on the button: a caption 20 high puts the icon (20 - 16) / 2 = 2
    // below its top. When a resize request changes the caption's height, the icon moves with it.
    const long long top = caption.top + (playm::Height(caption) - kIconSize) / 2;
    if (icon) DrawIconEx(dc, R.left, playm::Saturate(top), icon, 0, 0, 0, nullptr, DI_NORMAL);
    return ZVD_DRAW_VISIBLE;
}

// ---------------------------------------------------------------------------------------
// Check button.

CZVDPlayMButtonCheck::CZVDPlayMButtonCheck() : CZVDPlayMChoiceButton(IDI_ZV_CHECK_ON, IDI_ZV_CHECK_OFF), m_nShownState(0)
{
}

// The copy from which the next press works out the opposite state.
void CZVDPlayMButtonCheck::InitState() { m_nShownState = GetChoiceData()->Checked; }

// The state flips on button down, not on release. The event still goes to the base class
// afterwards, which then finds the new state in the data.
BOOL CZVDPlayMButtonCheck::OnEvent(int kind, POINT* point)
{
    CZVDChoiceButton* data = GetChoiceData();
    if (kind == ZVD_INPUT_LBUTTONDOWN && data) {
        // Yields 0 or 1 whatever non-zero number was stored: 2 becomes 0.
        const int state = !m_nShownState;
        if (state != data->Checked) {
            data->Checked = state;
            m_nShownState = state;
        }
        m_dwPendingFlags |= ZVD_DRAW_DIRTY;
    }
    return CZVDPlayMChoiceButton::OnEvent(kind, point);
}

// Returns state itself when nothing changed and its negation after a change: setting 1 on an
// unchecked button gives 0, on a button already at 1 it gives 1.
int CZVDPlayMButtonCheck::SetCheck(int state)
{
    CZVDChoiceButton* data = GetChoiceData();
    if (!data || state == data->Checked) return state;
    data->Checked = state;
    // Must follow Checked, because OnEvent toggles from this copy.
    m_nShownState = state;
    m_dwPendingFlags |= ZVD_DRAW_DIRTY;
    return !state;
}

// ---------------------------------------------------------------------------------------
// Radio button.

CZVDPlayMButtonRadio::CZVDPlayMButtonRadio()
    : CZVDPlayMChoiceButton(IDI_ZV_RADIO_ON, IDI_ZV_RADIO_OFF), m_pCell(nullptr), m_bOwnsCell(0)
{
}

CZVDPlayMButtonRadio::~CZVDPlayMButtonRadio()
{
    // Only the radio that made the cell deletes it. The others borrow the pointer and must not use
    // it once that radio is gone.
    if (m_bOwnsCell) delete m_pCell;
}

CZVDButtonRadio* CZVDPlayMButtonRadio::GetRadioData() const { return dynamic_cast<CZVDButtonRadio*>(m_pData); }

void CZVDPlayMButtonRadio::InitState()
{
    // A cell given before Init (a quiz's) stays: the radio belongs to no set of the page.
    if (!m_pCell) SetCell(FindGroupCell(TRUE));
    // A radio loaded as checked enters itself, so the set knows its current radio before the first
    // click.
    if (GetChoiceData()->Checked && m_pCell) *m_pCell = this;
}

// Init calls this only with a host in place. The mask is read first and extended, so the events
// already switched on stay on.
void CZVDPlayMButtonRadio::PrepareHost()
{
    HWND hwnd = m_pCtrl ? m_pCtrl->GetSafeHwnd() : nullptr;
    const LRESULT mask = m_pHost->ForwardMessage(hwnd, EM_GETEVENTMASK, 0, 0);
    m_pHost->ForwardMessage(hwnd, EM_SETEVENTMASK, 0, static_cast<LPARAM>(static_cast<DWORD>(mask) | kRadioEvents));
}

// Finds the cell of another radio with the same group number on this page. With allocate set it
// otherwise makes one, storing it in m_pCell and marking it as owned.
ZVDRadioCell* CZVDPlayMButtonRadio::FindGroupCell(BOOL allocate)
{
    CZVDButtonRadio* data = GetRadioData();
    if (m_pPage && data) {
        // The first radio of the set on the page, standing alone or in its group.
        auto sameSet = [&](CObject* object) -> CZVDPlayMButtonRadio* {
            auto* radio = dynamic_cast<CZVDPlayMButtonRadio*>(object);
            // Radios that have not been initialised have no cell yet and are passed over; they
            // will find this radio's cell when their turn comes.
            if (!radio || radio == this || !radio->m_pCell) return nullptr;
            const CZVDButtonRadio* other = radio->GetRadioData();
            return other && other->ObjectGroup == data->ObjectGroup ? radio : nullptr;
        };
        const CObList& objects = m_pPage->GetObjectList();
        for (POSITION pos = objects.GetHeadPosition(); pos;) {
            CObject* object = objects.GetNext(pos);
            if (auto* group = dynamic_cast<CZVDPlayMGroup*>(object)) {
                // Looks at the group's direct members; a group inside a group is not opened.
                const CObList& members = group->GetMembers();
                for (POSITION m = members.GetHeadPosition(); m;)
                    if (CZVDPlayMButtonRadio* radio = sameSet(members.GetNext(m))) return radio->m_pCell;
            } else if (CZVDPlayMButtonRadio* radio = sameSet(object)) {
                return radio->m_pCell;
            }
        }
    }
    if (!allocate) return nullptr;
    // A radio that made its cell before keeps it.
    if (m_bOwnsCell && m_pCell) return m_pCell;
    // A null inside the cell means that no radio of the set is checked.
    m_pCell = new ZVDRadioCell(nullptr);
    m_bOwnsCell = 1;
    return m_pCell;
}

void CZVDPlayMButtonRadio::SetCell(ZVDRadioCell* cell)
{
    // Needed for more than speed: FindGroupCell may have stored this very cell in m_pCell already.
    // Going on would delete it, keep the dead pointer and lose the ownership mark.
    if (cell == m_pCell) return;
    if (m_bOwnsCell) delete m_pCell;
    m_pCell = cell;
    m_bOwnsCell = 0;
}

// Null when there is no cell, when nothing is checked, or when this radio is the current one.
CZVDPlayMButtonRadio* CZVDPlayMButtonRadio::OtherCurrent() const
{
    CZVDPlayMButtonRadio* current = m_pCell ? *m_pCell : nullptr;
    // Unchecking itself on its way to checked would leave it unchecked yet current.
    return current == this ? nullptr : current;
}

BOOL CZVDPlayMButtonRadio::OnEvent(int kind, POINT* point)
{
    CZVDChoiceButton* data = GetChoiceData();
    // A press on a checked radio changes nothing; it is unchecked by choosing another one or by a
    // script.
    if (kind == ZVD_INPUT_LBUTTONDOWN && data && data->Checked != 1) {
        data->Checked = 1;
        // Must run before the cell is set, because the other's SetCheck(0) empties the shared
        // cell. With A checked and B pressed, the cell goes from A to null to B; in the opposite
        // order it would end up null.
        if (CZVDPlayMButtonRadio* other = OtherCurrent()) other->SetCheck(0);
        if (m_pCell) *m_pCell = this;
        m_dwPendingFlags |= ZVD_DRAW_DIRTY;
    }
    return CZVDPlayMChoiceButton::OnEvent(kind, point);
}

// Returns like the check button's version. The nested call passes 0 and so takes the branch that
// just empties the cell, which ends the recursion after one step.
int CZVDPlayMButtonRadio::SetCheck(int state)
{
    CZVDChoiceButton* data = GetChoiceData();
    if (!data || state == data->Checked) return state;
    data->Checked = state;
    if (state) {
        if (CZVDPlayMButtonRadio* other = OtherCurrent()) other->SetCheck(0);
        if (m_pCell) *m_pCell = this;
    } else if (m_pCell) {
        *m_pCell = nullptr;
    }
    m_dwPendingFlags |= ZVD_DRAW_DIRTY;
    return !state;
}

BOOL CZVDPlayMButtonRadio::GetProperty(CString name, double** out)
{
    // No common property is called "Value": looking first answers the same.
    if (name.CompareNoCase("Value") == 0 && GetRadioData()) {
        // The answer belongs to the set, not to the radio asked: with values 1, 2 and 3 and the
        // second radio checked, each of them answers 2. With none checked it is -1, which no radio
        // can hold because Value is unsigned.
        const CZVDPlayMButtonRadio* current = m_pCell ? *m_pCell : nullptr;
        const CZVDButtonRadio* data = current ? current->GetRadioData() : nullptr;
        return NumberProperty(data ? static_cast<double>(data->Value) : -1.0, out);
    }
    return CZVDPlayMChoiceButton::GetProperty(name, out);
}
