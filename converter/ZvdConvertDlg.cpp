#include "converter/ZvdConvertDlg.h"

#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "converter/Converter.h"
#include "converter/DiskPath.h"
#include "converter/ZvdConvertResources.h"
#include "converter/resource.h"
#include "platform/gdi/syscolor.h"
#include "platform/text/codepage.h"
#include "platform/ui/CDC.h"
#include "platform/ui/CFileDialog.h"
#include "platform/ui/CWinApp.h"
#include "platform/ui/edit.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/shellapi.h"
#include "platform/ui/sysmetrics.h"
#include "platform/win/clock.h"
#include "platform/win/event.h"
#include "platform/win/thread.h"
#include "platform/win/wait.h"

namespace conv {

const char* const kMsgBadPath = "文件错误，请输入合法的完整路径和文件名";
const char* const kMsgChooseSomething = "请选择是否转换作品和是否转换素材库";

namespace {
const char kMsgBadKind[] = "文件错误，请输入zaventa作品文件(*.zvn)或素材库文件(*.zvb)";
const char kMsgReadOnly[] = "文件错误，输入的新作品文件名已经存在并且为只读";
const char kMsgBadFolder[] = "文件错误，输入的新作品路径不正确！";
const char kMsgFolderNotWritable[] = "文件错误，新作品所在的文件夹不能写入！";
const char kMsgStopRunning[] = "程序正在转换，是否真的停止?";
const char kMsgExitRunning[] = "程序正在转换，是否真的退出?";
const char kTextStop[] = "停止";
const char kTextConvert[] = "转换";
const char kTextStopped[] = "已停止";
const char kTextDone[] = "转换完成，结果请查看报告";
const char kTextFailed[] = "转换失败，结果请查看报告";
const char kTextWaiting[] = "正在转换,请等待...";
const char kTextNoReport[] = "没有找到报告文件%s";
const char kHomePage[] = "https://zaventa.example/";
const char kOpenTitle[] = "打开原工程文件或素材库文件";
const char kOpenFilter[] = "原Zaventa工程文件(*.zvn)|*.zvn|素材库文件(*.zvb)|*.zvb|所有文件(*.*)|*.*||";
const char kSaveTitle[] = "创建新工程文件";
const char kSaveFilter[] = "新Zaventa工程文件(*.XZV)|*.XZV|素材库文件(*.zvb)|*.zvb|所有文件(*.*)|*.*||";
const char kTipBrowse[] = "浏览";
// The bar climbs one step per tick of this timer; the interface thread never sleeps.
const UINT_PTR kProgressTimer = 1;
const UINT kStepMs = 20;
// Progress messages taken together at most, so that a job posting faster than they are
// taken cannot hold the window in one handler; more than a fast job posts in a step.
const int kMaxProgressTaken = 4096;
// The job's status is shown at most once per step of the bar: each showing repaints the
// dialog, and the job posts once per object, more often than anyone reads.
const UINT_PTR kStatusTimer = 2;

bool DlgEndsWith(const CString& s, const char* tail)
{
    int n = static_cast<int>(strlen(tail));
    return s.GetLength() > n && s.Right(n) == tail;
}

// The file name after the last separator.
CString FileNameOf(const CString& path)
{
    int slash = ReverseFindSeparator(path);
    return slash >= 0 ? path.Mid(slash + 1) : path;
}

// The folder a file dialog opens in: that of the first of the paths that lies in an
// existing folder, as the disk has it; empty for none (the dialog's own choice).
CString StartFolder(std::initializer_list<const CString*> paths)
{
    for (const CString* path : paths) {
        int slash = ReverseFindSeparator(*path);
        if (slash <= 0) continue;
        CString folder = path->Left(slash);
        if (IsFolder(folder)) return CString(text::Utf8ToGbk(DiskPath(folder)));
    }
    return CString();
}

bool IsReadOnlyFile(const CString& path)
{
    struct stat st {};
    return FileExists(path) && stat(DiskPath(path).c_str(), &st) == 0 && !(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH));
}

// The job writes the new work, its library and the report there: a file is made and
// removed again to be sure, whatever the permission bits say.
bool CanWriteIn(const CString& folder)
{
    std::string probe = DiskPath(folder) + "/.ZvdConvert-XXXXXX";
    int fd = mkstemp(probe.data());
    if (fd < 0) return false;
    close(fd);
    unlink(probe.c_str());
    return true;
}
}  // namespace

BEGIN_MESSAGE_MAP(CZvdConvertDlg, CDialog)
    ON_WM_SYSCOMMAND()
    ON_WM_PAINT()
    ON_WM_QUERYDRAGICON()
    ON_BN_CLICKED(IDC_BROWSE_OLD, &CZvdConvertDlg::OnBrowseOld)
    ON_BN_CLICKED(IDC_BROWSE_NEW, &CZvdConvertDlg::OnBrowseNew)
    ON_EN_CHANGE(IDC_OLD_PATH, &CZvdConvertDlg::OnChangeOldPath)
    ON_EN_CHANGE(IDC_NEW_PATH, &CZvdConvertDlg::OnChangeNewPath)
    ON_BN_CLICKED(IDC_REPORT, &CZvdConvertDlg::OnReport)
    ON_MESSAGE(WM_CONVERT_PROGRESS, &CZvdConvertDlg::OnProgress)
    ON_MESSAGE(WM_CONVERT_DONE, &CZvdConvertDlg::OnConvertDone)
    ON_WM_TIMER()
    ON_BN_CLICKED(IDC_CONVERT_WORK, &CZvdConvertDlg::OnCheckConvertWork)
    ON_BN_CLICKED(IDC_CONVERT_LIBRARY, &CZvdConvertDlg::OnCheckConvertLibrary)
END_MESSAGE_MAP()

CZvdConvertDlg::CZvdConvertDlg(CWnd* pParent) : CDialog(IDD_ZVDCONVERT_DIALOG, pParent)
{
    RegisterZvdConvertResources();
    m_hIcon = ::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(IDR_MAINFRAME));
}

CZvdConvertDlg::~CZvdConvertDlg() { JoinJob(); }

void CZvdConvertDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_PROGRESS, m_progress);
    DDX_Control(pDX, IDC_BROWSE_OLD, m_btnBrowseOld);
    DDX_Control(pDX, IDC_BROWSE_NEW, m_btnBrowseNew);
    DDX_Control(pDX, IDOK, m_btnConvert);
    DDX_Control(pDX, IDC_REPORT, m_btnReport);
    DDX_Control(pDX, IDCANCEL, m_btnExit);
    DDX_Text(pDX, IDC_OLD_PATH, m_strOldPath);
    DDX_Text(pDX, IDC_NEW_PATH, m_strNewPath);
    DDX_Text(pDX, IDC_STATUS, m_strStatus);
}

BOOL CZvdConvertDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // 1.
    char about[128];
    if (LoadString(AfxGetResourceHandle(), IDS_ABOUTBOX, about, sizeof about) > 0) {
        if (CMenu* menu = GetSystemMenu(FALSE)) {
            menu->AppendMenu(MF_SEPARATOR);
            menu->AppendMenu(MF_STRING, IDM_ABOUTBOX, about);
            menu->AppendMenu(MF_STRING, IDM_HOMEPAGE, "浏览Zaventa主页");
        }
    }
    // 2.
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    // 3.
    m_bConvertWork = m_bConvertLibrary = 1;
    CheckDlgButton(IDC_CONVERT_WORK, 1);
    CheckDlgButton(IDC_CONVERT_LIBRARY, 1);
    // 4.
    for (CFlatButton* browse : {&m_btnBrowseOld, &m_btnBrowseNew}) {
        browse->SetIcon(IDI_BROWSE_HOT, IDI_BROWSE);
        browse->SetDrawBorder(FALSE);
        browse->SetTooltipText(kTipBrowse);
    }
    const std::pair<CFlatButton*, int> iconButtons[] = {
        {&m_btnConvert, IDR_MAINFRAME}, {&m_btnReport, IDI_REPORT}, {&m_btnExit, IDI_EXIT}};
    for (const auto& [button, icon] : iconButtons) {
        button->SetIcon(icon, 0);
        button->SetFlat(TRUE);
    }
    // 5. The report pane starts folded.
    CRect window, frame;
    GetWindowRect(&window);
    GetDlgItem(IDC_REPORT_FRAME)->GetWindowRect(&frame);
    m_nFullHeight = window.Height();
    m_nFoldedHeight = frame.top - window.top;
    ShowReportPane();
    FitStatusLine();
    // 6.
    m_nProgress = 0;
    m_progress.SetRange(0, 100);
    m_progress.SetStartColor(RGB(255, 255, 0));
    m_progress.SetEndColor(RGB(0, 147, 0));
    m_progress.SetBkColor(RGB(230, 230, 250));
    m_progress.SetTextColor(RGB(0, 0, 0));
    m_progress.SetShowText(TRUE);
    m_progress.SetPos(0);
    // 7.
    m_strReport.Empty();
    m_strStatus.Empty();
    ShowMembers();
    return TRUE;
}

void CZvdConvertDlg::FitStatusLine()
{
    // The template gives the status line the height of one line of the original face; the
    // face that stands in for it draws its glyphs lower, into the line below. The free
    // space under the line takes them.
    CWnd* status = GetDlgItem(IDC_STATUS);
    if (!status) return;
    CRect line;
    status->GetWindowRect(&line);
    ScreenToClient(&line);
    CClientDC dc(status);
    HGDIOBJ old = dc.SelectObject(reinterpret_cast<HGDIOBJ>(status->SendMessage(WM_GETFONT)));
    TEXTMETRIC tm{};
    const BOOL measured = dc.GetTextMetrics(&tm);
    dc.SelectObject(old);
    const int needed = tm.tmHeight + tm.tmDescent;
    if (measured && line.Height() < needed)
        status->SetWindowPos(nullptr, 0, 0, line.Width(), needed, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CZvdConvertDlg::OnSysCommand(UINT nID, LPARAM lParam)
{
    if ((nID & 0xFFF0) == IDM_ABOUTBOX) {
        CDialog about(IDD_ABOUTBOX, this);
        about.DoModal();
    } else if (nID == IDM_HOMEPAGE) {
        ShellExecute(m_hWnd, "open", kHomePage, nullptr, nullptr, SW_SHOWNORMAL);
    } else {
        CDialog::OnSysCommand(nID, lParam);
    }
}

void CZvdConvertDlg::OnPaint()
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

HCURSOR CZvdConvertDlg::OnQueryDragIcon() { return m_hIcon; }

void CZvdConvertDlg::OnChangeOldPath()
{
    // Showing the members sets the edit again, which notifies once more.
    if (m_bShowingMembers) return;
    UpdateData(TRUE);
    if (m_strOldPath.IsEmpty() || IsFolder(m_strOldPath) || !FileExists(m_strOldPath)) return;
    if (DlgEndsWith(m_strOldPath, ".zvn"))
        m_strNewPath = m_strOldPath.Left(m_strOldPath.GetLength() - 4) + "_new.XZV";
    else if (DlgEndsWith(m_strOldPath, ".zvb"))
        m_strNewPath = m_strOldPath.Left(m_strOldPath.GetLength() - 4) + "_new.zvb";
    ShowMembers();
}

void CZvdConvertDlg::ShowMembers()
{
    // Setting the edits notifies their change handlers, which must not read the controls
    // back half-way through.
    m_bShowingMembers = true;
    UpdateData(FALSE);
    m_bShowingMembers = false;
}

void CZvdConvertDlg::OnChangeNewPath()
{
    if (!m_bShowingMembers) UpdateData(TRUE);
}

void CZvdConvertDlg::OnBrowseOld()
{
    if (m_bRunning) return;
    CFileDialog dlg(TRUE, "zvn", nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR, kOpenFilter, this);
    dlg.m_ofn.lpstrTitle = kOpenTitle;
    const CString folder = StartFolder({&m_strOldPath});
    if (!folder.IsEmpty()) dlg.m_ofn.lpstrInitialDir = folder.GetString();
    if (dlg.DoModal() != IDOK) return;
    m_strOldPath = dlg.GetPathName();
    ShowMembers();
    OnChangeOldPath();
}

void CZvdConvertDlg::OnBrowseNew()
{
    if (m_bRunning) return;
    UpdateData(TRUE);
    CFileDialog dlg(FALSE, "XZV", FileNameOf(m_strNewPath), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR,
                    kSaveFilter, this);
    dlg.m_ofn.lpstrTitle = kSaveTitle;
    // The new file is proposed beside the old one, not in whatever folder the program
    // was started in.
    const CString folder = StartFolder({&m_strNewPath, &m_strOldPath});
    if (!folder.IsEmpty()) dlg.m_ofn.lpstrInitialDir = folder.GetString();
    if (dlg.DoModal() == IDOK) m_strNewPath = dlg.GetPathName();
    ShowMembers();
}

BOOL CZvdConvertDlg::ValidatePaths()
{
    UpdateData(TRUE);
    const char* failure = nullptr;
    CString oldName = FileNameOf(m_strOldPath), newName = FileNameOf(m_strNewPath);
    int slash = ReverseFindSeparator(m_strNewPath);
    CString newFolder = slash > 0 ? m_strNewPath.Left(slash) : CString(slash == 0 ? "/" : ".");
    if (!FileExists(m_strOldPath) || oldName.IsEmpty())
        failure = kMsgBadPath;
    else if (!DlgEndsWith(oldName, ".zvb") && !DlgEndsWith(oldName, ".zvn"))
        failure = kMsgBadKind;
    else if (newName.IsEmpty())
        failure = kMsgBadPath;
    else if (IsReadOnlyFile(m_strNewPath))
        failure = kMsgReadOnly;
    else if (!IsFolder(newFolder))
        failure = kMsgBadFolder;
    else if (!CanWriteIn(newFolder))
        failure = kMsgFolderNotWritable;
    if (!failure) return TRUE;
    MessageBox(failure, nullptr, MB_OK);
    return FALSE;
}

void CZvdConvertDlg::SetInputsEnabled(BOOL bEnable)
{
    SendDlgItemMessage(IDC_OLD_PATH, EM_SETREADONLY, !bEnable);
    SendDlgItemMessage(IDC_NEW_PATH, EM_SETREADONLY, !bEnable);
    GetDlgItem(IDC_CONVERT_WORK)->EnableWindow(bEnable);
    GetDlgItem(IDC_CONVERT_LIBRARY)->EnableWindow(bEnable);
    GetDlgItem(IDOK)->SetWindowText(bEnable ? kTextConvert : kTextStop);
}

void CZvdConvertDlg::JoinJob()
{
    if (m_hThread) {
        if (m_hStopEvent) SetEvent(m_hStopEvent);
        // The job may be showing a message box, which this thread shows for it.
        zvui::WaitServicingSentMessages(m_hThread, INFINITE);
        CloseHandle(m_hThread);
        m_hThread = nullptr;
    }
    if (m_hStopEvent) CloseHandle(m_hStopEvent);
    m_hStopEvent = nullptr;
}

BOOL CZvdConvertDlg::ToggleRunning()
{
    if (!m_bRunning) {
        m_bRunning = TRUE;
        SetInputsEnabled(FALSE);
        return TRUE;
    }
    if (MessageBox(kMsgStopRunning, nullptr, MB_YESNO) != IDYES) return FALSE;
    m_bRunning = FALSE;
    SetInputsEnabled(TRUE);
    DropWaitingStatus();
    m_strStatus = kTextStopped;
    ShowMembers();
    StopProgress(TRUE);
    JoinJob();
    return FALSE;
}

void CZvdConvertDlg::OnOK()
{
    // 1-3.
    if (!ValidatePaths()) return;
    if (!m_bConvertWork && !m_bConvertLibrary) {
        MessageBox(kMsgChooseSomething, nullptr, MB_OK);
        return;
    }
    if (!ToggleRunning()) return;
    // 4.
    StopProgress(TRUE);
    m_strReport = kTextWaiting;
    // 5-7.
    tagConvertParam& param = TheConvertParam();
    param.OldPath = m_strOldPath;
    param.NewPath = m_strNewPath;
    param.ConvertWork = m_bConvertWork;
    param.ConvertLibrary = m_bConvertLibrary;
    param.Window = m_hWnd;
    m_hStopEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    param.StopEvent = m_hStopEvent;
    m_hThread = CreateThread(nullptr, 0, ConvertThreadProc, &param, 0, nullptr);
}

void CZvdConvertDlg::OnCancel()
{
    if (m_hThread) {
        if (MessageBox(kMsgExitRunning, nullptr, MB_YESNO) != IDYES) return;
    }
    JoinJob();
    CDialog::OnCancel();
}

LRESULT CZvdConvertDlg::OnProgress(WPARAM wParam, LPARAM lParam)
{
    char* text = reinterpret_cast<char*>(lParam);
    if (!m_hThread) {
        std::free(text);
        return 0;
    }
    TakeProgress(static_cast<int>(wParam), text);
    // The job posts once per object, faster than a window can show each one. Once a status
    // was shown, the rest of the bar's step is waited out, and the progress that gathered
    // meanwhile is taken with this message and shown once: the window wakes once a step,
    // not once an object (each waking cost the program as much as the object's conversion).
    const DWORD now = GetTickCount();
    if (static_cast<LONG>(m_dwNextStatusAt - now) > 0) Sleep(m_dwNextStatusAt - now);
    MSG next;
    for (int i = 0; i < kMaxProgressTaken &&
                    PeekMessage(&next, m_hWnd, WM_CONVERT_PROGRESS, WM_CONVERT_PROGRESS, PM_REMOVE | PM_NOYIELD);
         ++i)
        TakeProgress(static_cast<int>(next.wParam), reinterpret_cast<char*>(next.lParam));
    ShowProgressStatus();
    return 1;
}

void CZvdConvertDlg::ShowProgressStatus()
{
    const DWORD now = GetTickCount();
    if (!m_bStatusWaiting && static_cast<LONG>(now - m_dwNextStatusAt) >= 0) {
        ShowMembers();
        m_dwNextStatusAt = now + kStepMs;
        return;
    }
    if (!m_bStatusWaiting) SetTimer(kStatusTimer, static_cast<UINT>(m_dwNextStatusAt - now), nullptr);
    m_bStatusWaiting = true;
}

void CZvdConvertDlg::DropWaitingStatus()
{
    KillTimer(kStatusTimer);
    m_bStatusWaiting = false;
}

void CZvdConvertDlg::TakeProgress(int percent, char* text)
{
    // The bar climbs to the percent one step per timer tick, so the interface keeps
    // answering meanwhile; a percent below the count does not move it.
    if (m_nProgress <= percent && percent > m_nProgressTarget) {
        if (m_nProgressTarget < m_nProgress) SetTimer(kProgressTimer, kStepMs, nullptr);
        m_nProgressTarget = percent;
    }
    if (text) {
        m_strStatus = text;
        std::free(text);
    }
}

void CZvdConvertDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == kStatusTimer) {
        DropWaitingStatus();
        ShowMembers();
        m_dwNextStatusAt = GetTickCount() + kStepMs;
        return;
    }
    if (nIDEvent != kProgressTimer) {
        CDialog::OnTimer(nIDEvent);
        return;
    }
    if (m_nProgress <= m_nProgressTarget) {
        m_progress.SetPos(m_nProgress);
        ++m_nProgress;
    }
    if (m_nProgress > m_nProgressTarget) {
        // At 100 the next job starts again from the bottom.
        if (m_nProgressTarget == 100) m_nProgress = 0;
        StopProgress(FALSE);
    }
}

void CZvdConvertDlg::StopProgress(BOOL bReset)
{
    KillTimer(kProgressTimer);
    m_nProgressTarget = -1;
    if (bReset) {
        m_nProgress = 0;
        m_progress.SetPos(0);
    }
}

LRESULT CZvdConvertDlg::OnConvertDone(WPARAM wParam, LPARAM)
{
    // 1. A job that could not write its work or read the old one says so.
    DropWaitingStatus();
    StopProgress(TRUE);
    const int result = static_cast<int>(wParam);
    m_strStatus = result == kConvertNoDocument || result == kConvertNoOldWork ? kTextFailed : kTextDone;
    ShowMembers();
    // 2.
    m_bRunning = FALSE;
    SetInputsEnabled(TRUE);
    // 3.
    JoinJob();
    // 4, 5.
    CString reportPath = ReportPathFor(m_strNewPath);
    std::ifstream in(DiskPath(reportPath), std::ios::binary | std::ios::ate);
    if (in) {
        // Read at once into the report's own string: a work of thousands of pages makes a
        // report of megabytes, which a string stream would grow and then copy twice.
        std::string text;
        const std::streamoff size = in.tellg();
        if (size > 0 && in.seekg(0)) {
            text.resize(static_cast<size_t>(size));
            in.read(&text[0], size);
            text.resize(static_cast<size_t>(in.gcount()));
        }
        m_strReport = CString(std::move(text));
    } else {
        m_strReport.Format(kTextNoReport, reportPath.GetString());
    }
    return 0;
}

void CZvdConvertDlg::OnReport()
{
    m_bReportOpen = !m_bReportOpen;
    if (m_bReportOpen) SetDlgItemText(IDC_REPORT_TEXT, m_strReport);
    ShowReportPane();
}

void CZvdConvertDlg::ShowReportPane()
{
    CRect window;
    GetWindowRect(&window);
    MoveWindow(window.left, window.top, window.Width(), m_bReportOpen ? m_nFullHeight : m_nFoldedHeight, TRUE);
}

void CZvdConvertDlg::OnCheckConvertWork() { m_bConvertWork = !m_bConvertWork; }

void CZvdConvertDlg::OnCheckConvertLibrary() { m_bConvertLibrary = !m_bConvertLibrary; }

}  // namespace conv
