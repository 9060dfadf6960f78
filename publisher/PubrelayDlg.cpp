#include "publisher/PubrelayDlg.h"

#include <cstdlib>
#include <vector>

#include "platform/ftp/errors.h"
#include "platform/gdi/syscolor.h"
#include "platform/text/codepage.h"
#include "platform/ui/CDC.h"
#include "platform/ui/CFileDialog.h"
#include "platform/ui/queue.h"
#include "platform/ui/shlobj.h"
#include "platform/ui/sysmetrics.h"
#include "platform/win/wait.h"
#include "publisher/PubrelayApp.h"
#include "publisher/PubrelayResources.h"
#include "publisher/ServerDirDlg.h"
#include "publisher/resource.h"

const char* const kMsgStopUploads = "停止所有上传操作？";
const char* const kMsgStopDialling = "停止连接服务器？";
const char* const kMsgNoHost = "请指定服务器地址！";
const char* const kMsgFolderFailed = "选择目录失败!";
const char* const kCaptionCannotOpen = "Cannot open host";
const char* const kTextUploadDone = "上传完毕！";
const char* const kTextServerRefused = "服务器拒绝了文件：";
const char* const kTextOutsideWork = "文件不在作品目录：";
const char* const kTextNotAFile = "网页是文件夹，未上传：";
const char* const kTextUnnamableLink = "作品链接到的路径含有 GBK 没有的字符，未上传：";
const char* const kTextLinkedWork = "（作品链接到 %s）";
const char* const kMsgUnreadArguments = "命令行中有未能读取的参数：";

namespace {

const char kEllipsis[] = "…";
const char kSettingsFile[] = "ftp.ini";
const char kFolderTitle[] = "选择目录";
const char kOpenTitle[] = "打开作品文件";
const char kOpenFilter[] = "Zaventa工程文件(*.XZV)|*.XZV|所有文件(*.*)|*.*||";
// How often Close sets the cancel flag again while it waits for the worker.
const DWORD kStopSliceMs = 100;

// The worker of a server browse: only opens the connection, then tells the window.
unsigned int BrowseConnectThreadProc(void* param)
{
    CPubrelaySession* session = static_cast<CPubrelaySession*>(param);
    session->PostConnectResult(CPubrelaySession::kConnectToBrowse, session->OpenConnection());
    return 0;
}

// A connection the user no longer wants is closed off the window's thread: its goodbye waits
// for the server.
unsigned int DropConnectionThreadProc(void* param)
{
    ftp::CloseHost(static_cast<CPubrelaySession*>(param)->m_conn);
    return 0;
}

}  // namespace

CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUTBOX) { RegisterPubrelayResources(); }

BEGIN_MESSAGE_MAP(CPubrelayDlg, CDialog)
    ON_WM_SYSCOMMAND()
    ON_WM_PAINT()
    ON_WM_QUERYDRAGICON()
    ON_BN_CLICKED(IDC_UPLOAD, &CPubrelayDlg::OnUpload)
    ON_BN_CLICKED(IDC_BROWSE_LOCAL, &CPubrelayDlg::OnBrowseLocal)
    ON_BN_CLICKED(IDC_BROWSE_SERVER, &CPubrelayDlg::OnBrowseServer)
    ON_WM_DESTROY()
    ON_BN_CLICKED(IDC_STOP, &CPubrelayDlg::OnStopUpload)
    ON_MESSAGE(WM_UPLOAD_PROGRESS, &CPubrelayDlg::OnUploadProgress)
    ON_MESSAGE(WM_CONNECT_RESULT, &CPubrelayDlg::OnConnectResult)
    ON_MESSAGE(WM_KICKIDLE, &CPubrelayDlg::OnKickIdle)
    ON_UPDATE_COMMAND_UI(IDC_UPLOAD, &CPubrelayDlg::OnUpdateUpload)
    ON_UPDATE_COMMAND_UI(IDC_BROWSE_SERVER, &CPubrelayDlg::OnUpdateBrowseServer)
END_MESSAGE_MAP()

CPubrelayDlg::CPubrelayDlg(CWnd* pParent) : CDialog(IDD_PUBRELAY_DIALOG, pParent)
{
    RegisterPubrelayResources();
    m_hIcon = AfxGetApp() ? AfxGetApp()->LoadIcon(IDR_MAINFRAME)
                          : ::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(IDR_MAINFRAME));
}

CPubrelayDlg::~CPubrelayDlg()
{
    StopWorker();
    delete m_pWorker;
}

void CPubrelayDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_PROGRESS, m_progress);
    DDX_Text(pDX, IDC_HOST, m_host);
    DDX_Text(pDX, IDC_USER, m_user);
    DDX_Text(pDX, IDC_PASSWD, m_passwd);
    DDX_Text(pDX, IDC_LFILE, m_lfile);
    DDX_Text(pDX, IDC_RDIR, m_rdir);
    DDX_Radio(pDX, IDC_MODE_FILE, m_mode);
    DDX_Text(pDX, IDC_CURFILE, m_currentFile);
    DDX_Text(pDX, IDC_PORT, m_port);
    DDV_MinMaxInt(pDX, m_port, 0, 65535);
}

BOOL CPubrelayDlg::OnInitDialog()
{
    // 1.
    CDialog::OnInitDialog();
    // 2.
    m_progress.SetShowText(TRUE);
    m_progress.SetStep(1);
    // 3. The connection record's defaults come before the settings.
    if (ftp::Startup() != ftp::kNoErr) std::exit(1);
    ftp::InitLibrary(m_lib);
    ftp::InitConnection(m_lib, m_conn, 32768);
    // 4, 5, 6.
    ReadSettings(kSettingsFile);
    if (!m_pCmdInfo)
        if (auto* app = dynamic_cast<CPubrelayApp*>(AfxGetApp())) m_pCmdInfo = &app->m_cmdInfo;
    if (m_pCmdInfo) {
        ApplyCommandLine(*m_pCmdInfo);
    } else {
        CPubrelayCommandLineInfo none;
        ApplyCommandLine(none);
    }
    // 7.
    UpdateData(FALSE);
    // 8.
    m_conn.progress = &UploadProgressProc;
    m_conn.userData = static_cast<CPubrelaySession*>(this);
    // 9.
    char about[128];
    if (LoadString(AfxGetResourceHandle(), IDS_ABOUTBOX, about, sizeof about) > 0) {
        if (CMenu* menu = GetSystemMenu(FALSE)) {
            menu->AppendMenu(MF_SEPARATOR);
            menu->AppendMenu(MF_STRING, IDM_ABOUTBOX, about);
        }
    }
    // 10.
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    // What the command line held that the tool could not read is said, not guessed at.
    if (m_pCmdInfo && !m_pCmdInfo->Unread().empty()) {
        CString text = kMsgUnreadArguments;
        for (const CString& line : m_pCmdInfo->Unread()) text += "\n" + line;
        BeginOwnModal();
        MessageBox(text);
        EndOwnModal();
    }
    return TRUE;
}

BOOL CPubrelayDlg::PostUploadProgress(int mode)
{
    return ::PostMessage(m_hWnd, WM_UPLOAD_PROGRESS, 0, mode);
}

// wParam 1: the run ended.
BOOL CPubrelayDlg::PostRunEnded() { return ::PostMessage(m_hWnd, WM_UPLOAD_PROGRESS, 1, ftp::kProgressEnd); }

BOOL CPubrelayDlg::PostConnectResult(int purpose, int code)
{
    return ::PostMessage(m_hWnd, WM_CONNECT_RESULT, static_cast<WPARAM>(purpose), static_cast<LPARAM>(code));
}

BOOL CPubrelayDlg::IsUploading() const
{
    return m_pWorker && ::WaitForSingleObject(m_pWorker->m_hThread, 0) == WAIT_TIMEOUT;
}

void CPubrelayDlg::OnUpload()
{
    // 1.
    CWnd* button = GetDlgItem(IDC_UPLOAD);
    if (button) button->EnableWindow(FALSE);
    m_busy = 1;
    BeginOwnModal();
    BOOL taken = UpdateData(TRUE);
    EndOwnModal();
    if (!taken) {
        // The port failed its check: its message was shown and nothing is sent.
        if (button) button->EnableWindow(TRUE);
        m_busy = 0;
        return;
    }
    // 2, 3.
    if (const char* problem = CheckUploadFields()) {
        if (button) button->EnableWindow(TRUE);
        m_busy = 0;
        BeginOwnModal();
        MessageBox(problem);
        EndOwnModal();
        return;
    }
    // 4.
    CopyLoginToConnection(FALSE);
    // What the last upload showed is not this one's.
    m_currentFile.Empty();
    UpdateData(FALSE);
    m_progress.SetPos(0);
    // 6.
    g_uploadParam.dialog = this;
    g_uploadParam.localPath = m_lfile;
    g_uploadParam.remoteDir = m_rdir;
    // 5, 7, 8. The worker opens the connection first; the window never waits for the server.
    // How the open ended comes back as WM_CONNECT_RESULT (9. the settings, or the message).
    StartWorker(&UploadThreadProc, &g_uploadParam, kConnectToUpload);
    // 10.
    m_busy = 0;
}

void CPubrelayDlg::StartWorker(AFX_THREADPROC proc, LPVOID param, ConnectPurpose purpose)
{
    delete m_pWorker;
    m_pWorker = nullptr;
    m_workerPurpose = purpose;
    m_stopAsked = false;
    m_stopRequested = false;
    m_goAhead = purpose == kConnectToUpload ? kGoAheadPending : kGoAhead;
    m_resultKept = false;
    // A cancel given from now on ends the worker's open.
    m_conn.cancelRequested = 0;
    // Kept after its thread ends, so the idle update can ask whether it still runs.
    m_pWorker = AfxBeginThread(proc, param, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    if (m_pWorker) {
        m_pWorker->m_bAutoDelete = FALSE;
        m_pWorker->ResumeThread();
    }
}

LRESULT CPubrelayDlg::OnConnectResult(WPARAM wParam, LPARAM lParam)
{
    // A window of the dialog's own is open (a question among them): opening another over it
    // would leave both waiting for each other. The result waits until it is closed.
    if (m_ownModals > 0) {
        m_resultKept = true;
        m_keptPurpose = static_cast<int>(wParam);
        m_keptCode = static_cast<int>(lParam);
        return 0;
    }
    HandleConnectResult(static_cast<int>(wParam), static_cast<int>(lParam));
    return 0;
}

void CPubrelayDlg::HandleConnectResult(int purpose, int code)
{
    const bool forUpload = purpose == kConnectToUpload;
    if (code == ftp::kNoErr) {
        // The upload's worker waits for this: it goes on only when no stop was asked.
        if (forUpload && m_stopAsked) {
            // Stopped before a byte went: the worker closes the connection it opened.
            m_goAhead = kStopBeforeSending;
        } else if (forUpload) {
            // The upload starts now, and its settings are kept.
            WriteSettings(kSettingsFile);
            m_goAhead = kGoAhead;
        } else if (m_stopAsked) {
            // The user said stop: the connection the dial opened is not wanted.
            StopWorker();
            StartWorker(&DropConnectionThreadProc, static_cast<CPubrelaySession*>(this), kDropConnection);
        } else {
            RunServerBrowser();
        }
        return;
    }
    // Stopped by the user: nothing to say.
    if (code == ftp::kErrAborted || m_stopAsked) return;
    BeginOwnModal();
    if (forUpload)
        MessageBox(ConnectFailureText(code), kCaptionCannotOpen);
    else
        MessageBox(ConnectFailureText(code));
    EndOwnModal();
}

void CPubrelayDlg::BeginOwnModal() { ++m_ownModals; }

void CPubrelayDlg::EndOwnModal()
{
    if (--m_ownModals == 0) DeliverKeptResult();
}

void CPubrelayDlg::DeliverKeptResult()
{
    if (!m_resultKept || m_ownModals > 0) return;
    m_resultKept = false;
    HandleConnectResult(m_keptPurpose, m_keptCode);
}

void CPubrelayDlg::OnUpdateUpload(CCmdUI* pCmdUI) { pCmdUI->Enable(!m_busy && !IsUploading()); }

// The connection serves one thread at a time: no server browse while the worker uses it.
void CPubrelayDlg::OnUpdateBrowseServer(CCmdUI* pCmdUI) { pCmdUI->Enable(!IsUploading()); }

LRESULT CPubrelayDlg::OnKickIdle(WPARAM, LPARAM)
{
    UpdateDialogControls(this, TRUE);
    return 0;
}

void CPubrelayDlg::OnBrowseLocal()
{
    BeginOwnModal();
    if (UpdateData(TRUE)) {
        if (m_mode == PUBRELAY_MODE_DIRECTORY) {
            m_lfile = BrowseForFolder(kFolderTitle, BIF_RETURNONLYFSDIRS);
        } else {
            CFileDialog dlg(TRUE, "XZV", nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR, kOpenFilter,
                            this);
            dlg.m_ofn.lpstrTitle = kOpenTitle;
            if (dlg.DoModal() == IDOK) m_lfile = dlg.GetPathName();
        }
        UpdateData(FALSE);
    }
    EndOwnModal();
}

CString CPubrelayDlg::BrowseForFolder(LPCSTR lpszTitle, UINT nFlags)
{
    LPMALLOC shellMalloc = nullptr;
    if (SHGetMalloc(&shellMalloc) != S_OK || !shellMalloc) return CString();
    char display[MAX_PATH];
    BROWSEINFO bi{};
    bi.hwndOwner = m_hWnd;
    bi.pidlRoot = nullptr;
    bi.pszDisplayName = display;
    bi.lpszTitle = lpszTitle;
    bi.ulFlags = nFlags;
    CString result;
    LPITEMIDLIST item = SHBrowseForFolder(&bi);
    if (item) {
        char path[MAX_PATH];
        if (SHGetPathFromIDList(item, path) && path[0])
            result = path;
        else
            MessageBox(kMsgFolderFailed, nullptr, MB_OK | MB_ICONERROR);
        shellMalloc->Free(item);
    }
    shellMalloc->Release();
    return result;
}

void CPubrelayDlg::OnBrowseServer()
{
    // 1.
    BeginOwnModal();
    BOOL taken = UpdateData(TRUE);
    EndOwnModal();
    if (!taken) return;
    CopyLoginToConnection(TRUE);
    UpdateData(FALSE);
    // 2.
    if (m_host.IsEmpty()) {
        BeginOwnModal();
        MessageBox(kMsgNoHost);
        EndOwnModal();
        return;
    }
    // 3. An open connection with this login, whose session the server kept, is browsed at
    // once; any other is opened by a worker, and the browser runs when it tells the window
    // that the server answered.
    if (m_conn.connected && !ftp::LoginChanged(m_conn) && !ftp::ClosedByServer(m_conn)) {
        RunServerBrowser();
        return;
    }
    StartWorker(&BrowseConnectThreadProc, static_cast<CPubrelaySession*>(this), kConnectToBrowse);
}

void CPubrelayDlg::RunServerBrowser()
{
    // 4.
    CServerDirDlg dlg(this);
    dlg.m_pConn = &m_conn;
    dlg.m_currentDir = m_rdir;
    BeginOwnModal();
    if (dlg.DoModal() == IDOK) {
        m_rdir = dlg.m_currentDir;
        UpdateData(FALSE);
    }
    EndOwnModal();
}

LRESULT CPubrelayDlg::OnUploadProgress(WPARAM wParam, LPARAM lParam)
{
    if (lParam == ftp::kProgressUpdate) {
        m_currentFile = m_conn.RemoteName();
        UpdateData(FALSE);
        m_progress.SetPos(UploadPercent(m_conn.bytesTransferred, m_conn.startPoint, m_conn.expectedSize));
    } else if (lParam == ftp::kProgressEnd || lParam == ftp::kProgressFailed) {
        // A file that was not sent whole stays in view, also at the end of the run (wParam
        // 1): the upload is not done.
        CString failed;
        int percent = 0, code = 0;
        BOOL incomplete = GetFailedFile(failed, percent, &code);
        CString prefix = incomplete ? CString() : CString(kTextUploadDone);
        if (incomplete && code == ftp::kErrStoreRefused) prefix = kTextServerRefused;
        if (incomplete && code == ftp::kErrOutsideFolder) prefix = kTextOutsideWork;
        if (incomplete && code == ftp::kErrLocalNotRegular) prefix = kTextNotAFile;
        if (incomplete && code == kErrUnnamableLink) prefix = kTextUnnamableLink;
        // At the run's end: a work named by a link says whose bytes went.
        CString real;
        if (wParam == 1 && GetLinkedWork(real))
            m_currentFile = FitCurrentFile(prefix, incomplete ? failed : CString(), real);
        else
            m_currentFile = prefix + (incomplete ? failed : CString());
        UpdateData(FALSE);
        // A file of which nothing went leaves the bar where the last file left it; a run
        // that sent every file ends full (also when every file was already there).
        if (incomplete && percent >= 0) m_progress.SetPos(percent);
        if (wParam == 1 && !incomplete) m_progress.SetPos(100);
    }
    return 0;
}

bool CPubrelayDlg::FitsCurrentFile(const CString& text)
{
    CWnd* label = GetDlgItem(IDC_CURFILE);
    if (!label) return true;
    CRect room;
    label->GetClientRect(&room);
    CClientDC dc(label);
    HGDIOBJ old = dc.SelectObject(reinterpret_cast<HGDIOBJ>(label->SendMessage(WM_GETFONT)));
    const int width = dc.GetTextExtent(text).cx;
    dc.SelectObject(old);
    return width <= room.Width();
}

CString CPubrelayDlg::FitCurrentFile(const CString& prefix, const CString& name, const CString& real)
{
    auto compose = [&](const CString& first, const CString& from) {
        CString note;
        note.Format(kTextLinkedWork, from.GetString());
        return prefix + first + note;
    };
    // The real work's folders go first, from the outside in, then the middle of the file's
    // name; the words, the real work's own name and the brackets always show.
    const CString elided = CString(kEllipsis) + "/";
    CString from = real;
    CString text = compose(name, from);
    while (!FitsCurrentFile(text)) {
        const int slash = from.Find('/', from.Left(elided.GetLength()) == elided ? elided.GetLength() : 0);
        if (slash < 0) break;
        from = elided + from.Mid(slash + 1);
        text = compose(name, from);
    }
    std::vector<CString> chars;
    for (int i = 0; i < name.GetLength();) {
        const int n = static_cast<int>(text::CharLength(name.GetString(), static_cast<size_t>(i),
                                                        static_cast<size_t>(name.GetLength())));
        chars.push_back(name.Mid(i, n));
        i += n;
    }
    for (size_t cut = 1; !FitsCurrentFile(text) && cut + 2 < chars.size(); ++cut) {
        const size_t from1 = (chars.size() - cut) / 2;
        CString first;
        for (size_t i = 0; i < chars.size(); ++i) {
            if (i == from1) first += kEllipsis;
            if (i < from1 || i >= from1 + cut) first += chars[i];
        }
        text = compose(first, from);
    }
    return text;
}

const char* CPubrelayDlg::StopQuestion() const
{
    return m_workerPurpose == kConnectToBrowse ? kMsgStopDialling : kMsgStopUploads;
}

int CPubrelayDlg::AskToStop()
{
    BeginOwnModal();
    // Nothing goes to the server while the user is asked.
    m_conn.holdRequested = 1;
    const int answer = MessageBox(StopQuestion(), nullptr, MB_YESNO);
    if (answer == IDYES) {
        m_stopAsked = true;
        m_stopRequested = true;
        m_conn.cancelRequested = 1;
    }
    m_conn.holdRequested = 0;
    EndOwnModal();
    return answer;
}

void CPubrelayDlg::OnStopUpload()
{
    // Closing a connection no one wants is not asked about.
    if (IsUploading() && m_workerPurpose != kDropConnection) AskToStop();
}

void CPubrelayDlg::StopWorker()
{
    // Every step of the worker ends within a poll's time of the cancel flag; the flag is
    // set again while waiting, since each FTP operation clears it when it starts. The
    // worker's log, fields and connection stay valid until it has ended.
    while (IsUploading()) {
        m_conn.cancelRequested = 1;
        zvui::WaitServicingSentMessages(m_pWorker->m_hThread, kStopSliceMs);
    }
}

void CPubrelayDlg::OnOK() { OnCancel(); }

void CPubrelayDlg::OnCancel()
{
    if (IsUploading() && m_workerPurpose != kDropConnection && AskToStop() == IDNO) return;
    StopWorker();
    m_workDoc = nullptr;
    CDialog::OnCancel();
}

void CPubrelayDlg::OnDestroy()
{
    StopWorker();
    delete m_pWorker;
    m_pWorker = nullptr;
    if (m_conn.connected) ftp::CloseHost(m_conn);
    ftp::ShutdownHost(m_conn);
    ftp::Cleanup();
    CDialog::OnDestroy();
}

void CPubrelayDlg::OnSysCommand(UINT nID, LPARAM lParam)
{
    if ((nID & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg about;
        BeginOwnModal();
        about.DoModal();
        EndOwnModal();
    } else {
        CDialog::OnSysCommand(nID, lParam);
    }
}

void CPubrelayDlg::OnPaint()
{
    if (!IsIconic()) {
        CDialog::OnPaint();
        return;
    }
    CPaintDC dc(this);
    CRect rect;
    GetClientRect(&rect);
    RECT whole = rect;
    ::FillRect(dc, &whole, GetSysColorBrush(COLOR_BTNFACE));
    int x = (rect.Width() - GetSystemMetrics(SM_CXICON) + 1) / 2;
    int y = (rect.Height() - GetSystemMetrics(SM_CYICON) + 1) / 2;
    dc.DrawIcon(x, y, m_hIcon);
}

HCURSOR CPubrelayDlg::OnQueryDragIcon() { return m_hIcon; }
