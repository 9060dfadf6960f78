#include "publisher/PubrelayApp.h"

#include "platform/com/objbase.h"
#include "publisher/PubrelayDlg.h"

BEGIN_MESSAGE_MAP(CPubrelayApp, CWinApp)
    ON_COMMAND(ID_HELP, &CPubrelayApp::OnHelp)
END_MESSAGE_MAP()

CPubrelayApp::CPubrelayApp() : CWinApp("Pubrelay") {}

CPubrelayApp::~CPubrelayApp() = default;

BOOL CPubrelayApp::InitInstance()
{
    // 1, 2.
    CoInitialize(nullptr);
    AfxEnableControlContainer();
    // 3. The tool's own walk, which keeps the arguments as written.
    ::ParseCommandLine(m_argc, m_argv, m_cmdInfo);
    // 4, 5.
    CPubrelayDlg dlg;
    m_pMainWnd = &dlg;
    dlg.m_pCmdInfo = &m_cmdInfo;
    dlg.DoModal();
    m_pMainWnd = nullptr;
    return FALSE;
}

int CPubrelayApp::ExitInstance()
{
    CoUninitialize();
    return CWinApp::ExitInstance();
}

// The tool has no help file.
void CPubrelayApp::OnHelp() {}
