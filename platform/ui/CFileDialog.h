// CFileDialog: the open-file or save-file dialog as an object, with MFC's "|"-separated
// filter text.
#pragma once

#include <vector>

#include "platform/mfc/CString.h"
#include "platform/ui/CWnd.h"
#include "platform/ui/commdlg.h"

class CFileDialog : public CWnd {
public:
    CFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt = nullptr, LPCSTR lpszFileName = nullptr,
                DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCSTR lpszFilter = nullptr,
                CWnd* pParentWnd = nullptr);

    // IDOK or IDCANCEL.
    virtual INT_PTR DoModal();
    CString GetPathName() const;
    CString GetFileName() const;
    CString GetFileExt() const;
    CString GetFileTitle() const;

    OPENFILENAME m_ofn;
    BOOL m_bOpenFileDialog;

private:
    CWnd* m_pParentWnd;
    CString m_defExt;
    std::vector<char> m_filter;  // the pairs with "\0" separators
    char m_file[MAX_PATH * 4];
    char m_fileTitle[MAX_PATH];
};
