// CPubrelayDlg: the publishing tool's only window. The user names the FTP server, the
// login, the remote directory and the local work file or directory, browses for them,
// starts the upload and follows it on the labelled progress bar.
#pragma once

#include "platform/ui/CDialog.h"
#include "platform/ui/CWinApp.h"
#include "publisher/LabeledProgressCtrl.h"
#include "publisher/PubrelayCommandLineInfo.h"
#include "publisher/PubrelaySession.h"
#include "publisher/UploadThread.h"

class CAboutDlg : public CDialog {
public:
    CAboutDlg();
};

class CPubrelayDlg : public CDialog, public CPubrelaySession {
public:
    explicit CPubrelayDlg(CWnd* pParent = nullptr);
    ~CPubrelayDlg() override;

    // The shell's folder picker owned by the dialog: the chosen path, or empty.
    CString BrowseForFolder(LPCSTR lpszTitle, UINT nFlags);
    // Posts the worker's progress to the window (called on the worker thread).
    BOOL PostUploadProgress(int mode) override;
    BOOL PostRunEnded() override;
    BOOL PostConnectResult(int purpose, int code) override;
    // TRUE while an upload worker runs.
    BOOL IsUploading() const;

    // The command line whose values the dialog takes when it opens; the application's
    // when not set.
    const CPubrelayCommandLineInfo* m_pCmdInfo = nullptr;

    CWinThread* m_pWorker = nullptr;
    int m_busy = 0;
    CLabeledProgressCtrl m_progress;
    HICON m_hIcon;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnCancel() override;

    void OnSysCommand(UINT nID, LPARAM lParam);
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void OnUpload();
    void OnBrowseLocal();
    void OnBrowseServer();
    void OnDestroy();
    void OnStopUpload();
    LRESULT OnUploadProgress(WPARAM wParam, LPARAM lParam);
    LRESULT OnConnectResult(WPARAM wParam, LPARAM lParam);
    LRESULT OnKickIdle(WPARAM wParam, LPARAM lParam);
    void OnUpdateUpload(CCmdUI* pCmdUI);
    void OnUpdateBrowseServer(CCmdUI* pCmdUI);

    DECLARE_MESSAGE_MAP()

private:
    // Cancels a running worker and waits until it ended.
    void StopWorker();
    // Starts a worker thread (it owns no window) on the dialog, with the cancel flag clear,
    // for an upload or for the dial of a server browse.
    void StartWorker(AFX_THREADPROC proc, LPVOID param, ConnectPurpose purpose);
    // What Stop and Close ask while the worker runs.
    const char* StopQuestion() const;
    // Runs the server directory browser over the open connection (OnBrowseServer's step 4).
    void RunServerBrowser();

    // What the worker was started for.
    ConnectPurpose m_workerPurpose = kConnectToUpload;
};

// The worker tells the dialog how opening the connection ended: wParam the purpose
// (CPubrelaySession::ConnectPurpose), lParam 0 or the FTP client's code.
#define WM_CONNECT_RESULT (0x0400 + 1001)

// Message texts of the dialog.
extern const char* const kMsgStopUploads;     // "停止所有上传操作？"
extern const char* const kMsgStopDialling;    // "停止连接服务器？", while a server browse dials
extern const char* const kMsgNoHost;          // "请指定服务器地址！"
extern const char* const kMsgFolderFailed;    // "选择目录失败!"
extern const char* const kCaptionCannotOpen;  // "Cannot open host"
extern const char* const kTextUploadDone;     // "上传完毕！"
extern const char* const kTextServerRefused;  // "服务器拒绝了文件：", followed by the file's name
extern const char* const kTextOutsideWork;    // "文件不在作品目录：", followed by the file's name
