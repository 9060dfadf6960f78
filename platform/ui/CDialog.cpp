/*
 * Creates dialogs from templates and, for modal ones, runs a message loop until a result is set.
 * DoModal disables the parent, creates the window and enters RunModalLoop, which watches
 * m_bContinueModal. OnOK and OnCancel go through EndDialog to EndModalLoop, which stores the
 * result and clears that flag; control then returns to DoModal, which enables the parent and
 * destroys the window. A modeless dialog shares the creation path but has no loop here.
 */
#include "platform/ui/CDialog.h"

#include "platform/ui/CWinApp.h"
#include "platform/ui/internal.h"

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, &CDialog::OnOK)
    ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

namespace {

// Messages after which the idle update runs again: not the paint and timer traffic, and
// not a mouse move that did not move.
bool IsIdleMessage(const MSG& msg, POINT& lastPos, UINT& lastMessage)
{
    if (msg.message == WM_PAINT || msg.message == WM_TIMER || msg.message == WM_NULL) return false;
    if (msg.message == WM_MOUSEMOVE) {
        // Only a move to a new place counts: two moves in a row at (5,5) wake the idle update
        // once.
        if (lastMessage == WM_MOUSEMOVE && msg.pt.x == lastPos.x && msg.pt.y == lastPos.y) return false;
        lastPos = msg.pt;
    }
    // Skipped messages do not get this far, so a timer message between two moves at the same point
    // does not make the second look new.
    lastMessage = msg.message;
    return true;
}

}  // namespace

CDialog::CDialog() = default;

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd) {}

CDialog::~CDialog() = default;

INT_PTR CDialog::DialogProc(HWND hWnd, UINT message, WPARAM, LPARAM)
{
    if (message != WM_INITDIALOG) return FALSE;
    auto* dialog = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(hWnd));
    // TRUE, also the answer when no object is found, lets the system set the initial focus; an
    // OnInitDialog that sets the focus itself returns FALSE.
    return dialog ? dialog->OnInitDialog() : TRUE;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd)
{
    m_nIDTemplate = nIDTemplate;
    m_pParentWnd = pParentWnd;
    return CreateIndirect(zvui::FindDialogResource(nIDTemplate), pParentWnd);
}

BOOL CDialog::CreateIndirect(const zvui::DialogTemplate* tpl, CWnd* pParentWnd)
{
    if (!tpl) return FALSE;
    HWND parent = pParentWnd ? pParentWnd->m_hWnd : nullptr;
    // The object takes the dialog's window before its first message.
    HookWindowCreate();
    HWND hwnd = ::CreateDialogIndirectParam(AfxGetResourceHandle(), tpl, parent, &CDialog::DialogProc, 0);
    // Runs after a failed creation too, so the hook is not left in place for some later window.
    UnhookWindowCreate();
    return hwnd != nullptr;
}

INT_PTR CDialog::DoModal()
{
    const zvui::DialogTemplate* found = zvui::FindDialogResource(m_nIDTemplate);
    if (!found) return -1;
    // A copy, because the style is changed next and the resource must keep its own for later
    // dialogs.
    zvui::DialogTemplate tpl = *found;
    tpl.style &= ~WS_VISIBLE;  // shown by the loop once it runs
    CWnd* parent = m_pParentWnd;
    // Without a given parent the main window is used, unless this dialog is the main window and
    // would become its own parent.
    if (!parent && AfxGetApp() && AfxGetApp()->m_pMainWnd != this) parent = AfxGetApp()->m_pMainWnd;
    HWND parentWnd = parent && parent->m_hWnd ? parent->m_hWnd : nullptr;
    BOOL parentEnabled = FALSE;
    // A parent that is already disabled is left alone and not enabled at the end, so an inner
    // dialog cannot wake a window that an outer one has blocked.
    if (parentWnd && ::IsWindowEnabled(parentWnd)) {
        ::EnableWindow(parentWnd, FALSE);
        parentEnabled = TRUE;
    }
    m_bModal = TRUE;
    // Stays -1 if creation fails or WM_QUIT ends the loop before a result is set.
    m_nModalResult = -1;
    // Set before the dialog exists: OnInitDialog may end it at once.
    m_bContinueModal = TRUE;
    if (CreateIndirect(&tpl, parentWnd ? CWnd::FromHandle(parentWnd) : nullptr)) {
        RunModalLoop();
        if (m_hWnd) ::ShowWindow(m_hWnd, SW_HIDE);
    }
    // Enabled before the dialog is destroyed, so that activation can go back to the parent and not
    // to another program's window.
    if (parentEnabled) ::EnableWindow(parentWnd, TRUE);
    if (m_hWnd) DestroyWindow();
    m_bModal = FALSE;
    return m_nModalResult;
}

int CDialog::RunModalLoop()
{
    bool shown = false;
    bool idle = true;
    LONG idleCount = 0;
    POINT lastPos = {-1, -1};
    UINT lastMessage = 0;
    while (m_bContinueModal) {
        MSG msg;
        // Idle: show the dialog, then the idle updates until they ask for no more.
        while (idle && m_bContinueModal && !::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            if (!shown) {
                shown = true;
                ::ShowWindow(m_hWnd, SW_SHOWNORMAL);
                ::UpdateWindow(m_hWnd);
                zvui::RunModalDialogHook(m_hWnd);
                // Goes back to the tests, since showing the dialog or the hook may have ended it
                // or queued messages.
                continue;
            }
            // The count goes 0, 1, 2 and so on while the answer is nonzero. A zero answer stops
            // the idle calls until a message for which IsIdleMessage is true.
            if (!SendMessage(WM_KICKIDLE, MSGF_DIALOGBOX, idleCount++)) idle = false;
        }
        // An idle handler may have ended the dialog; going on would block in GetMessage.
        if (!m_bContinueModal) break;
        // Messages until the queue is empty.
        do {
            BOOL got = ::GetMessage(&msg, nullptr, 0, 0);
            if (got == 0) {
                // WM_QUIT ends the dialog and goes on to the loop outside.
                ::PostQuitMessage(static_cast<int>(msg.wParam));
                m_bContinueModal = FALSE;
                break;
            }
            // On an error msg is not filled in, so it must not be dispatched; continue still
            // evaluates the loop's condition.
            if (got == -1) continue;
            if (!AfxPreTranslateMessage(&msg)) {
                ::TranslateMessage(&msg);
                ::DispatchMessage(&msg);
            }
            // Temporary objects last for one message at most, so a pointer from CWnd::FromHandle
            // must not be kept beyond it.
            CWnd::DeleteTempMap();
            if (!m_bContinueModal) break;
            if (IsIdleMessage(msg, lastPos, lastMessage)) {
                idle = true;
                idleCount = 0;
            }
        } while (m_bContinueModal && ::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
    }
    return m_nModalResult;
}

// A second call replaces the result but posts nothing more. The empty message makes a waiting
// GetMessage return, so the loop sees the cleared flag.
void CDialog::EndModalLoop(int nResult)
{
    m_nModalResult = nResult;
    if (m_bContinueModal) {
        m_bContinueModal = FALSE;
        ::PostMessage(m_hWnd, WM_NULL, 0, 0);
    }
}

void CDialog::EndDialog(int nResult)
{
    if (m_bModal) EndModalLoop(nResult);
    ::EndDialog(m_hWnd, nResult);
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnSetFont(CFont*) {}

void CDialog::OnOK()
{
    // A failed exchange keeps the dialog open so the user can correct the entry.
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo)
{
    return CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CDialog::PreTranslateMessage(MSG* pMsg)
{
    if (!m_hWnd || !pMsg) return FALSE;
    // Only keyboard messages go to IsDialogMessage, which handles Tab, the arrows, Enter and Esc.
    // When it returns TRUE it has already dispatched the message, so the loop must not do so
    // again.
    if (pMsg->message < WM_KEYFIRST || pMsg->message > WM_KEYLAST) return FALSE;
    return ::IsDialogMessage(m_hWnd, pMsg);
}

void CDialog::NextDlgCtrl() const
{
    if (HWND next = ::GetNextDlgTabItem(m_hWnd, ::GetFocus(), FALSE)) ::SetFocus(next);
}

void CDialog::PrevDlgCtrl() const
{
    if (HWND prev = ::GetNextDlgTabItem(m_hWnd, ::GetFocus(), TRUE)) ::SetFocus(prev);
}

void CDialog::GotoDlgCtrl(CWnd* pWndCtrl)
{
    if (pWndCtrl && pWndCtrl->m_hWnd) ::SetFocus(pWndCtrl->m_hWnd);
}
