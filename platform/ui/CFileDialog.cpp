/*
 * Fills an OPENFILENAME in the constructor, runs the system's open or save dialog on it, and takes
 * the name apart afterwards. The structure points into the object's own buffers, so the object
 * must stay in place while it is used. The path getters read the same buffer the dialog writes, so
 * before DoModal they give the proposed name.
 */
#include "platform/ui/CFileDialog.h"

#include <cstring>

#include "platform/ui/messagebox.h"

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCSTR lpszDefExt, LPCSTR lpszFileName, DWORD dwFlags,
                         LPCSTR lpszFilter, CWnd* pParentWnd)
    : m_bOpenFileDialog(bOpenFileDialog), m_pParentWnd(pParentWnd)
{
    std::memset(&m_ofn, 0, sizeof m_ofn);
    std::memset(m_file, 0, sizeof m_file);
    std::memset(m_fileTitle, 0, sizeof m_fileTitle);
    if (lpszDefExt) m_defExt = lpszDefExt;
    if (lpszFileName) std::snprintf(m_file, sizeof m_file, "%s", lpszFileName);
    if (lpszFilter) {
        // "Text|*.txt" becomes "Text", NUL, "*.txt"; the two NULs added below end the last string
        // and the list, even when the text has no closing bar.
        for (const char* p = lpszFilter; *p; ++p) m_filter.push_back(*p == '|' ? '\0' : *p);
        m_filter.push_back('\0');
        m_filter.push_back('\0');
    }
    m_ofn.lStructSize = sizeof m_ofn;
    m_ofn.lpstrFile = m_file;
    m_ofn.nMaxFile = sizeof m_file;
    m_ofn.lpstrFileTitle = m_fileTitle;
    m_ofn.nMaxFileTitle = sizeof m_fileTitle;
    m_ofn.Flags = dwFlags | OFN_EXPLORER | OFN_ENABLESIZING;
    m_ofn.lpstrDefExt = lpszDefExt ? m_defExt.GetString() : nullptr;
    // Taken only after the last push_back, which could have moved the buffer.
    m_ofn.lpstrFilter = m_filter.empty() ? nullptr : m_filter.data();
    m_ofn.nFilterIndex = 1;
}

INT_PTR CFileDialog::DoModal()
{
    m_ofn.hwndOwner = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
    BOOL ok = m_bOpenFileDialog ? ::GetOpenFileName(&m_ofn) : ::GetSaveFileName(&m_ofn);
    return ok ? IDOK : IDCANCEL;
}

CString CFileDialog::GetPathName() const { return CString(m_ofn.lpstrFile); }

CString CFileDialog::GetFileName() const
{
    CString path(m_ofn.lpstrFile);
    int slash = path.ReverseFind('/');
    int back = path.ReverseFind('\\');
    // Takes the later of the two kinds of slash. With neither, both are -1 and Mid(0) gives the
    // whole text.
    return path.Mid((slash > back ? slash : back) + 1);
}

CString CFileDialog::GetFileExt() const
{
    CString name = GetFileName();
    int dot = name.ReverseFind('.');
    return dot < 0 ? CString() : name.Mid(dot + 1);
}

CString CFileDialog::GetFileTitle() const
{
    CString name = GetFileName();
    int dot = name.ReverseFind('.');
    // Only the last dot counts: "a.tar.gz" has the title "a.tar" and the extension "gz".
    return dot < 0 ? name : name.Left(dot);
}
