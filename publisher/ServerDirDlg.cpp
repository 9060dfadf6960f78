#include "publisher/ServerDirDlg.h"

#include "platform/ui/moduleres.h"
#include "platform/ui/queue.h"
#include "platform/win/wait.h"
#include "publisher/PubrelayResources.h"
#include "publisher/resource.h"

namespace {

// How often a stop sets the cancel flag again while it waits for the lister: the walk
// clears the flag when it starts.
const DWORD kListerStopSliceMs = 100;

unsigned int ListThreadProc(void* param)
{
    CServerDirDlg* dlg = static_cast<CServerDirDlg*>(param);
    const WPARAM listing = dlg->m_listing;
    dlg->CServerDirList::RefreshList();
    // The lister's last act.
    ::PostMessage(dlg->m_hWnd, WM_SERVERDIR_LISTED, listing, 0);
    return 0;
}

}  // namespace

BEGIN_MESSAGE_MAP(CServerDirDlg, CDialog)
    ON_NOTIFY(NM_CLICK, IDC_DIRLIST, &CServerDirDlg::OnClickList)
    ON_NOTIFY(NM_DBLCLK, IDC_DIRLIST, &CServerDirDlg::OnDblClickList)
    ON_WM_DESTROY()
    ON_MESSAGE(WM_SERVERDIR_LISTED, &CServerDirDlg::OnListed)
END_MESSAGE_MAP()

CServerDirDlg::CServerDirDlg(CWnd* pParent) : CDialog(IDD_SERVERDIR, pParent) { RegisterPubrelayResources(); }

CServerDirDlg::~CServerDirDlg()
{
    StopListing();
    delete m_pLister;
}

void CServerDirDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_DIRLIST, m_list);
    DDX_Text(pDX, IDC_CURDIR, m_pathText);
}

BOOL CServerDirDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_list.InsertColumn(0, "文件名", LVCFMT_CENTER, 150);
    m_list.InsertColumn(1, "文件长度", LVCFMT_RIGHT, 100);
    m_list.InsertColumn(2, "修改时间", LVCFMT_CENTER, 100);
    m_imageList.Create(16, 16, ILC_MASK | ILC_COLORDDB, 0, 0);
    for (UINT id : {IDI_FOLDER, IDI_PAGE, IDI_FOLDERUP}) {
        HICON icon = static_cast<HICON>(LoadImage(AfxGetResourceHandle(), MAKEINTRESOURCE(id), IMAGE_ICON, 16, 16, 0));
        m_imageList.Add(icon);
        DestroyIcon(icon);
    }
    m_list.SetImageList(&m_imageList, LVSIL_SMALL);
    m_pathText = m_currentDir;
    UpdateData(FALSE);
    RefreshList();
    return TRUE;
}

void CServerDirDlg::OnOK()
{
    StopListing();
    CDialog::OnOK();
}

void CServerDirDlg::OnCancel()
{
    StopListing();
    CDialog::OnCancel();
}

BOOL CServerDirDlg::IsListing() const
{
    return m_pLister && ::WaitForSingleObject(m_pLister->m_hThread, 0) == WAIT_TIMEOUT;
}

void CServerDirDlg::StopListing()
{
    while (IsListing()) {
        if (m_pConn) m_pConn->cancelRequested = 1;
        zvui::WaitServicingSentMessages(m_pLister->m_hThread, kListerStopSliceMs);
    }
}

void CServerDirDlg::RefreshList()
{
    StopListing();
    m_list.DeleteAllItems();
    // 1-4. The rows (the walk over the connection) and their items, on a worker: the
    // server may take its time, or never answer.
    delete m_pLister;
    ++m_listing;
    m_pLister = AfxBeginThread(&ListThreadProc, this, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
    if (!m_pLister) {
        CServerDirList::RefreshList();
        FillList();
        return;
    }
    m_pLister->m_bAutoDelete = FALSE;
    m_pLister->ResumeThread();
}

LRESULT CServerDirDlg::OnListed(WPARAM wParam, LPARAM)
{
    // A stopped listing's late word is not this one's.
    if (wParam != m_listing || !m_pLister) return 0;
    // The lister has only its return left; then the rows are the window's again.
    ::WaitForSingleObject(m_pLister->m_hThread, INFINITE);
    // 5, 6. The list shows the rows, the parent row first, sorted by CompareItems.
    FillList();
    return 0;
}

void CServerDirDlg::FillList()
{
    m_list.DeleteAllItems();
    for (int i = static_cast<int>(m_rows.size()) - 1; i >= 0; --i) {
        const Row& row = m_rows[static_cast<size_t>(i)];
        int at = m_list.InsertItem(LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM, 0, row.text[0], 0, 0, row.image,
                                   reinterpret_cast<LPARAM>(row.item));
        m_list.SetItemText(at, 1, row.text[1]);
        m_list.SetItemText(at, 2, row.text[2]);
    }
    m_list.SortItems(&CServerDirDlg::CompareItems, 0);
}

int CServerDirDlg::CompareItems(LPARAM lParam1, LPARAM lParam2, LPARAM)
{
    return CServerDirList::CompareItems(reinterpret_cast<const tagServerDirItem*>(lParam1),
                                        reinterpret_cast<const tagServerDirItem*>(lParam2));
}

int CServerDirDlg::ModelRow(int listRow) const
{
    if (listRow < 0 || listRow >= m_list.GetItemCount()) return -1;
    auto* item = reinterpret_cast<const tagServerDirItem*>(m_list.GetItemData(listRow));
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].item == item) return static_cast<int>(i);
    return -1;
}

void CServerDirDlg::OnClickList(NMHDR* pNMHDR, LRESULT* pResult)
{
    auto* activate = reinterpret_cast<NMITEMACTIVATE*>(pNMHDR);
    *pResult = 0;
    // While the rows are listed they belong to the lister.
    if (IsListing()) return;
    CServerDirList::OnClickList(ModelRow(activate->iItem));
    UpdateData(FALSE);
}

void CServerDirDlg::OnDblClickList(NMHDR* pNMHDR, LRESULT* pResult)
{
    auto* activate = reinterpret_cast<NMITEMACTIVATE*>(pNMHDR);
    *pResult = 0;
    if (IsListing()) return;
    int row = ModelRow(activate->iItem);
    if (row < 0) return;
    const tagServerDirItem* item = m_rows[static_cast<size_t>(row)].item;
    if (item && item->type != 0) return;
    // A folder or the parent row: the rows are listed again (RefreshList).
    CServerDirList::OnDblClickList(row);
    UpdateData(FALSE);
}

void CServerDirDlg::OnDestroy()
{
    StopListing();
    m_list.DeleteAllItems();
    FreeRows();
    CDialog::OnDestroy();
}
