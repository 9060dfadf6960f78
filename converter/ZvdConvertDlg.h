// CZvdConvertDlg: the converter's only window. The user names the old work or library
// and the new file, chooses what to convert, starts and stops the job, watches its
// progress and reads its report in a pane that folds out below.
#pragma once

#include "converter/FlatButton.h"
#include "converter/GradientProgressCtrl.h"
#include "platform/ui/CDialog.h"

namespace conv {

class CZvdConvertDlg : public CDialog {
public:
    explicit CZvdConvertDlg(CWnd* pParent = nullptr);
    ~CZvdConvertDlg() override;

    BOOL ValidatePaths();
    // FALSE when a running job was stopped or the user kept it running.
    BOOL ToggleRunning();
    void ShowReportPane();

    CString m_strOldPath;
    CString m_strNewPath;
    CString m_strStatus;
    CString m_strReport;
    int m_nProgress = 0;
    // The percent the bar climbs to, one step per tick; -1 when it does not climb.
    int m_nProgressTarget = -1;
    BOOL m_bReportOpen = FALSE;
    int m_nFullHeight = 0;
    int m_nFoldedHeight = 0;
    HANDLE m_hThread = nullptr;
    int m_bConvertWork = 1;
    int m_bConvertLibrary = 1;
    HANDLE m_hStopEvent = nullptr;
    BOOL m_bRunning = FALSE;
    HICON m_hIcon;
    CGradientProgressCtrl m_progress;
    CFlatButton m_btnBrowseOld;
    CFlatButton m_btnBrowseNew;
    CFlatButton m_btnConvert;
    CFlatButton m_btnReport;
    CFlatButton m_btnExit;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    void OnSysCommand(UINT nID, LPARAM lParam);
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void OnBrowseOld();
    void OnBrowseNew();
    void OnChangeOldPath();
    void OnChangeNewPath();
    void OnReport();
    void OnCheckConvertWork();
    void OnCheckConvertLibrary();
    LRESULT OnProgress(WPARAM wParam, LPARAM lParam);
    LRESULT OnConvertDone(WPARAM wParam, LPARAM lParam);
    void OnTimer(UINT_PTR nIDEvent);

    DECLARE_MESSAGE_MAP()

private:
    void SetInputsEnabled(BOOL bEnable);
    void ShowMembers();
    // Makes the status line tall enough for the glyphs of its font.
    void FitStatusLine();
    // Ends the bar's climb; with bReset the count and the bar go back to 0.
    void StopProgress(BOOL bReset);
    // One progress message's percent and text (freed here).
    void TakeProgress(int percent, char* text);
    // Shows the job's newest status now, or at the next step when one was shown lately.
    void ShowProgressStatus();
    // Forgets a status waiting to be shown.
    void DropWaitingStatus();

    bool m_bShowingMembers = false;
    // When the job's status may be shown again (clock ticks), and whether one waits for it.
    DWORD m_dwNextStatusAt = 0;
    bool m_bStatusWaiting = false;
    void JoinJob();
};

// Message texts of the dialog.
extern const char* const kMsgBadPath;        // "文件错误，请输入合法的完整路径和文件名"
extern const char* const kMsgChooseSomething; // "请选择是否转换作品和是否转换素材库"

}  // namespace conv
