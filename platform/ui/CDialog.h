// CDialog: a dialog box as an object, made from a template resource of the module, run
// modally (DoModal, with its own message loop and idle updates) or modelessly (Create).
#pragma once

#include "platform/ui/CDataExchange.h"
#include "platform/ui/CGdiObject.h"
#include "platform/ui/CWnd.h"
#include "platform/ui/dialog.h"
#include "platform/ui/moduleres.h"

// Sent to a modal dialog while its loop has nothing to do: wParam MSGF_DIALOGBOX, lParam
// the count of idle calls since the last message; nonzero asks for more.
#define WM_KICKIDLE 0x036A
#define MSGF_DIALOGBOX 0

class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)

public:
    CDialog();
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    // Modeless: makes the dialog from the template (shown when it says WS_VISIBLE).
    virtual BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    BOOL CreateIndirect(const zvui::DialogTemplate* tpl, CWnd* pParentWnd = nullptr);

    // Virtual operations of the dialog, in this order.
    virtual INT_PTR DoModal();
    virtual BOOL OnInitDialog();
    virtual void OnSetFont(CFont* pFont);
    virtual void OnOK();
    virtual void OnCancel();

    // Ends a modal dialog's loop with the result (modeless: hides it).
    void EndDialog(int nResult);
    // The modal loop: runs until EndDialog; the result.
    int RunModalLoop();
    BOOL ContinueModal() const { return m_bContinueModal; }
    void EndModalLoop(int nResult);

    void NextDlgCtrl() const;
    void PrevDlgCtrl() const;
    void GotoDlgCtrl(CWnd* pWndCtrl);
    void SetDefID(UINT nID) { SendMessage(DM_SETDEFID, nID, 0); }
    DWORD GetDefID() const { return static_cast<DWORD>(::SendMessage(m_hWnd, DM_GETDEFID, 0, 0)); }
    BOOL MapDialogRect(LPRECT lpRect) const { return ::MapDialogRect(m_hWnd, lpRect); }

    BOOL PreTranslateMessage(MSG* pMsg) override;

    UINT m_nIDHelp = 0;
    UINT m_nIDTemplate = 0;
    CWnd* m_pParentWnd = nullptr;

protected:
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;
    // WM_INITDIALOG reaches OnInitDialog here.
    static INT_PTR DialogProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

    BOOL m_bContinueModal = FALSE;
    int m_nModalResult = -1;
    BOOL m_bModal = FALSE;

    DECLARE_MESSAGE_MAP()
};
