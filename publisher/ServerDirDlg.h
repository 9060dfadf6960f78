// CServerDirDlg: the server directory browser. It lists one level of a remote directory
// over the main dialog's open connection, goes into a folder or up with double-clicks and
// hands back the directory it lists on OK.
#pragma once

#include "platform/ui/CDialog.h"
#include "platform/ui/CImageList.h"
#include "platform/ui/CListCtrl.h"
#include "publisher/ServerDirList.h"

class CServerDirDlg : public CDialog, public CServerDirList {
public:
    // The caller sets m_pConn and m_currentDir, runs the dialog modally and, on IDOK,
    // reads m_currentDir.
    explicit CServerDirDlg(CWnd* pParent = nullptr);
    ~CServerDirDlg() override;

    // Lists the current directory into the list.
    void RefreshList();
    // The list's sort callback over the rows' item data.
    static int CompareItems(LPARAM lParam1, LPARAM lParam2, LPARAM lParamSort);

    CImageList m_imageList;
    CListCtrl m_list;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnClickList(NMHDR* pNMHDR, LRESULT* pResult);
    void OnDblClickList(NMHDR* pNMHDR, LRESULT* pResult);
    void OnDestroy();

    DECLARE_MESSAGE_MAP()

private:
    // The row of the rows model that the list's row shows.
    int ModelRow(int listRow) const;
    void FillList();
};
