// CServerDirDlg: the server directory browser. It lists one level of a remote directory
// over the main dialog's open connection, goes into a folder or up with double-clicks and
// hands back the directory it lists on OK.
#pragma once

#include "platform/ui/CDialog.h"
#include "platform/ui/CImageList.h"
#include "platform/ui/CListCtrl.h"
#include "platform/ui/CWinApp.h"
#include "publisher/ServerDirList.h"

class CServerDirDlg : public CDialog, public CServerDirList {
public:
    // The caller sets m_pConn and m_currentDir, runs the dialog modally and, on IDOK,
    // reads m_currentDir.
    explicit CServerDirDlg(CWnd* pParent = nullptr);
    ~CServerDirDlg() override;

    // Lists the current directory into the list. The walk runs on a worker and the list is
    // filled when it tells the window, which answers meanwhile; OK and Cancel end the wait.
    void RefreshList() override;
    // TRUE while a listing runs.
    BOOL IsListing() const;

    // The number of the latest listing; its lister tells it back when its rows are ready.
    WPARAM m_listing = 0;
    // The list's sort callback over the rows' item data.
    static int CompareItems(LPARAM lParam1, LPARAM lParam2, LPARAM lParamSort);

    CImageList m_imageList;
    CListCtrl m_list;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    LRESULT OnListed(WPARAM wParam, LPARAM lParam);
    void OnClickList(NMHDR* pNMHDR, LRESULT* pResult);
    void OnDblClickList(NMHDR* pNMHDR, LRESULT* pResult);
    void OnDestroy();

    DECLARE_MESSAGE_MAP()

private:
    // The row of the rows model that the list's row shows.
    int ModelRow(int listRow) const;
    void FillList();
    // Cancels a running listing and waits until it ended.
    void StopListing();

    CWinThread* m_pLister = nullptr;
};

// The lister tells the browser that its rows are ready.
#define WM_SERVERDIR_LISTED (0x0400 + 1002)
