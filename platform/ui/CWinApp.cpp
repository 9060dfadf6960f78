/*
 * Starts the program and its threads and routes both through InitInstance, Run and ExitInstance.
 * The CWinApp object registers itself in g_app when constructed, so it must exist before
 * AfxWinMain runs; the Afx functions for the application, its name and its main window read that
 * pointer. Threads enter through CWinThread::Start, which runs either a plain function or the
 * virtual methods and then may delete the object.
 */
#include "platform/ui/CWinApp.h"

#include <cstring>
#include <memory>

#include "platform/text/codepage.h"
#include "platform/ui/application.h"
#include "platform/ui/moduleres.h"

IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)
IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

namespace {

CWinApp* g_app = nullptr;

}  // namespace

CWinThread::CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam)
    : m_pfnThreadProc(pfnThreadProc), m_pThreadParams(pParam)
{
}

CWinThread::~CWinThread()
{
    // Closing the handle doesn't end the thread.
    if (m_hThread) ::CloseHandle(m_hThread);
}

DWORD CWinThread::Start(LPVOID self)
{
    auto* thread = static_cast<CWinThread*>(self);
    DWORD code;
    if (thread->m_pfnThreadProc) {
        code = thread->m_pfnThreadProc(thread->m_pThreadParams);
    } else {
        // A FALSE from InitInstance skips the message loop, and ExitInstance supplies the exit
        // code.
        code = thread->InitInstance() ? static_cast<DWORD>(thread->Run()) : static_cast<DWORD>(thread->ExitInstance());
    }
    // The code is already in a local, because the object is gone after this line.
    if (thread->m_bAutoDelete) delete thread;
    return code;
}

BOOL CWinThread::CreateThread(DWORD dwCreateFlags, UINT nStackSize)
{
    DWORD id = 0;
    // Created suspended in every case, so that the handle and id are stored before Start can run
    // and delete the object.
    m_hThread = ::CreateThread(nullptr, nStackSize, &CWinThread::Start, this, dwCreateFlags | CREATE_SUSPENDED, &id);
    if (!m_hThread) return FALSE;
    m_nThreadID = id;
    if (!(dwCreateFlags & CREATE_SUSPENDED)) ::ResumeThread(m_hThread);
    return TRUE;
}

BOOL CWinThread::InitInstance() { return FALSE; }

int CWinThread::ExitInstance() { return 0; }

// Answers with the loop's own result and doesn't call ExitInstance, unlike CWinApp::Run.
int CWinThread::Run() { return zvui::RunMessageLoop(); }

CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority, UINT nStackSize,
                           DWORD dwCreateFlags, void*)
{
    if (!pfnThreadProc) return nullptr;
    auto* thread = new CWinThread(pfnThreadProc, pParam);
    // Suspended until the object is complete, so an auto-deleting thread cannot end first.
    if (!thread->CreateThread(dwCreateFlags | CREATE_SUSPENDED, nStackSize)) {
        delete thread;
        return nullptr;
    }
    thread->SetThreadPriority(nPriority);
    // Once resumed, an auto-deleting thread can free the object at any moment. A caller that wants
    // to use the returned pointer should pass CREATE_SUSPENDED and clear m_bAutoDelete before
    // resuming.
    if (!(dwCreateFlags & CREATE_SUSPENDED)) thread->ResumeThread();
    return thread;
}

void CCommandLineInfo::ParseParam(const char* pszParam, BOOL bFlag, BOOL)
{
    // Flags have no effect here; an override has to handle them.
    if (bFlag || !pszParam) return;
    if (m_strFileName.IsEmpty()) {
        m_strFileName = pszParam;
        m_nShellCommand = FileOpen;
    }
}

void AfxParseCommandLine(int argc, char** argv, CCommandLineInfo& info)
{
    for (int i = 1; i < argc && argv && argv[i]; ++i) {
        std::string arg = text::Utf8ToGbk(argv[i]);
        const char* param = arg.c_str();
        BOOL flag = FALSE;
        // One leading character is removed: "-x" arrives as "x" with flag TRUE, and "-" alone as
        // an empty flag.
        if (param[0] == '-' || param[0] == '/') {
            flag = TRUE;
            ++param;
        }
        info.ParseParam(param, flag, i == argc - 1);
    }
}

CWinApp::CWinApp(LPCSTR lpszAppName)
{
    if (lpszAppName) {
        m_appName = lpszAppName;
        // Points into m_appName, which keeps the text alive as long as the object.
        m_pszAppName = m_appName;
    }
    m_hInstance = AfxGetInstanceHandle();
    g_app = this;
}

CWinApp::~CWinApp()
{
    // A later CWinApp may have taken the place, and its registration must stay.
    if (g_app == this) g_app = nullptr;
}

BOOL CWinApp::InitApplication() { return TRUE; }

int CWinApp::Run()
{
    zvui::RunMessageLoop();
    return ExitInstance();
}

int CWinApp::ExitInstance() { return 0; }

void CWinApp::ParseCommandLine(CCommandLineInfo& rCmdInfo) { AfxParseCommandLine(m_argc, m_argv, rCmdInfo); }

HICON CWinApp::LoadIcon(UINT nIDResource) const { return ::LoadIcon(m_hInstance, MAKEINTRESOURCE(nIDResource)); }

CWinApp* AfxGetApp() { return g_app; }

CWnd* AfxGetMainWnd() { return g_app ? g_app->m_pMainWnd : nullptr; }

const char* AfxGetAppName() { return g_app ? g_app->m_pszAppName : nullptr; }

int AfxMessageBox(LPCSTR lpszText, UINT nType, UINT)
{
    CWnd* main = AfxGetMainWnd();
    return ::MessageBox(main ? main->m_hWnd : nullptr, lpszText, AfxGetAppName(), nType);
}

void AfxEnableControlContainer() {}

BOOL AfxOleInit() { return TRUE; }

int AfxWinMain(int argc, char** argv)
{
    // Constructed before InitInstance can create windows, and destroyed after Run or ExitInstance
    // has returned.
    zvui::Application qt(argc, argv);
    CWinApp* app = AfxGetApp();
    if (!app) return -1;
    app->m_argc = argc;
    app->m_argv = argv;
    // Takes the last path component and cuts its last extension: "/opt/demo/tool.bin" gives
    // "tool". A dot at the start doesn't count, so ".tool" stays whole.
    if (!app->m_pszExeName && argc > 0 && argv[0]) {
        const char* slash = std::strrchr(argv[0], '/');
        std::string name = slash ? slash + 1 : argv[0];
        size_t dot = name.rfind('.');
        if (dot != std::string::npos && dot > 0) name.resize(dot);
        app->m_exeName = name.c_str();
        app->m_pszExeName = app->m_exeName;
    }
    if (!app->m_pszAppName) app->m_pszAppName = app->m_pszExeName;
    app->m_nThreadID = ::GetCurrentThreadId();
    if (!app->InitApplication() || !app->InitInstance()) return app->ExitInstance();
    return app->Run();
}
