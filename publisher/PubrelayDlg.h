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
    // Enter in a field: the dialog has no OK button, so Enter takes Close's path (asked
    // first while an upload runs).
    void OnOK() override;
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
    // Asks Stop's or Close's question. A result the worker sent meanwhile waited for the
    // answer: Yes drops it (and a connection it opened), No goes on with it. Nothing goes to
    // the server while the question is open.
    int AskToStop();
    // Around every window the dialog runs modally: a result of the worker that arrives
    // while one is open waits until the last one closed.
    void BeginOwnModal();
    void EndOwnModal();
    // The text of the current file at the run's end that names the real work behind a link
    // (prefix and name: what it says of the file not sent, or that all went): whole where
    // the label holds it, else shortened inside the two paths, never at the end.
    CString FitCurrentFile(const CString& prefix, const CString& name, const CString& real);
    bool FitsCurrentFile(const CString& text);
    // How opening the connection ended, once no window of the dialog's own is open.
    void HandleConnectResult(int purpose, int code);
    // The worker's result that waited for a window, and whether the user asked to stop the
    // worker that sent it.
    void DeliverKeptResult();

    // What the worker was started for.
    ConnectPurpose m_workerPurpose = kConnectToUpload;
    // Windows of the dialog's own that are open (questions, messages, pickers, browser).
    int m_ownModals = 0;
    // A result that arrived while one was open.
    bool m_resultKept = false;
    int m_keptPurpose = kConnectToUpload;
    int m_keptCode = 0;
    // Set when Stop or Close was answered Yes: the worker's result is dropped, whenever it
    // comes.
    bool m_stopAsked = false;
};

// The worker tells the dialog how opening the connection ended: wParam the purpose
// (CPubrelaySession::ConnectPurpose), lParam 0 or the FTP client's code.
#define WM_CONNECT_RESULT (0x0400 + 1001)

// Message texts of the dialog.
extern const char* const kMsgStopUploads;     // "停止所有上传操作？"
extern const char* const kMsgStopDialling;    // "停止连接服务器？", while a server browse dials
extern const char* const kMsgNoHost;          // "请指定服务器地址！"
extern const char* const kMsgUnreadArguments; // "命令行中有未能读取的参数：", a line for each
extern const char* const kMsgFolderFailed;    // "选择目录失败!"
extern const char* const kCaptionCannotOpen;  // "Cannot open host"
extern const char* const kTextUploadDone;     // "上传完毕！"
extern const char* const kTextServerRefused;  // "服务器拒绝了文件：", followed by the file's name
extern const char* const kTextOutsideWork;    // "文件不在作品目录：", followed by the file's name
extern const char* const kTextNotAFile;       // "网页是文件夹，未上传：", followed by the page's name
extern const char* const kTextUnnamableLink;  // "作品链接到的路径含有 GBK 没有的字符，未上传：", the work's name
extern const char* const kTextLinkedWork;     // "（作品链接到 %s）", the real work's path
