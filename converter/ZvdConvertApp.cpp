/*
 * Runs the whole user session inside InitInstance.
 */
#include "converter/ZvdConvertApp.h"

#include "converter/MaterialBaseList.h"
#include "converter/ZvdConvertDlg.h"

namespace conv {

CZvdConvertApp::CZvdConvertApp() : CWinApp("ZvdConvert") {}

BOOL CZvdConvertApp::InitInstance()
{
    TheMaterialBaseList().LoadFromRegistry();
    CWinApp::InitInstance();
    CZvdConvertDlg dlg;
    m_pMainWnd = &dlg;
    dlg.DoModal();
    // Cleared before the local dlg is destroyed, which would leave it dangling.
    m_pMainWnd = nullptr;
    // FALSE skips the application's message loop.
    return FALSE;
}

}  // namespace conv
