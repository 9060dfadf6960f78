// The application object (CWinApp) and framework threads (CWinThread, AfxBeginThread),
// with the command line's walk (CCommandLineInfo) and the program's entry (AfxWinMain).
#pragma once

#include "platform/mfc/CString.h"
#include "platform/ui/CCmdTarget.h"
#include "platform/ui/CWnd.h"
#include "platform/win/handle.h"
#include "platform/win/thread.h"

#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_HIGHEST 2

typedef UINT (*AFX_THREADPROC)(LPVOID);

// The standard Help command.
#define ID_HELP 0xE146

class CWinThread : public CCmdTarget {
    DECLARE_DYNAMIC(CWinThread)

public:
    CWinThread() = default;
    CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam);
    // Closes the thread's handle.
    ~CWinThread() override;

    // Starts the thread (suspended with CREATE_SUSPENDED); FALSE when it could not start.
    BOOL CreateThread(DWORD dwCreateFlags = 0, UINT nStackSize = 0);
    DWORD ResumeThread() { return ::ResumeThread(m_hThread); }
    int GetThreadPriority() const { return m_nPriority; }
    BOOL SetThreadPriority(int nPriority)
    {
        m_nPriority = nPriority;
        return TRUE;
    }
    operator HANDLE() const { return m_hThread; }

    virtual BOOL InitInstance();
    virtual int ExitInstance();
    virtual int Run();

    HANDLE m_hThread = nullptr;  // signalled when the thread ends
    DWORD m_nThreadID = 0;
    // The object deletes itself when its thread ends.
    BOOL m_bAutoDelete = TRUE;
    CWnd* m_pMainWnd = nullptr;

    AFX_THREADPROC m_pfnThreadProc = nullptr;
    LPVOID m_pThreadParams = nullptr;

private:
    static DWORD Start(LPVOID self);
    int m_nPriority = THREAD_PRIORITY_NORMAL;
};

// A worker thread running pfnThreadProc(pParam); null when it could not start.
CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority = THREAD_PRIORITY_NORMAL,
                           UINT nStackSize = 0, DWORD dwCreateFlags = 0, void* lpSecurityAttrs = nullptr);

class CCommandLineInfo : public CObject {
public:
    enum { FileNew, FileOpen, FilePrint, FilePrintTo, FileDDE, AppRegister, AppUnregister, FileNothing = -1 };

    CCommandLineInfo() = default;
    ~CCommandLineInfo() override = default;

    // One argument, in order: a flag without its first "/" or "-". The first plain
    // argument names a file to open.
    virtual void ParseParam(const char* pszParam, BOOL bFlag, BOOL bLast);

    BOOL m_bShowSplash = TRUE;
    BOOL m_bRunEmbedded = FALSE;
    BOOL m_bRunAutomated = FALSE;
    int m_nShellCommand = FileNew;
    CString m_strFileName;
};

// Walks argv[1..] into info: an argument beginning with "/" or "-" goes as a flag without
// that character; arguments are taken from UTF-8 into the system code page.
void AfxParseCommandLine(int argc, char** argv, CCommandLineInfo& info);

class CWinApp : public CWinThread {
    DECLARE_DYNAMIC(CWinApp)

public:
    explicit CWinApp(LPCSTR lpszAppName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitApplication();
    // Runs the thread's message loop until WM_QUIT.
    int Run() override;
    int ExitInstance() override;
    void ParseCommandLine(CCommandLineInfo& rCmdInfo);
    HICON LoadIcon(UINT nIDResource) const;
    HICON LoadStandardIcon(LPCSTR lpszIconName) const { return ::LoadIcon(nullptr, lpszIconName); }

    // The program's name (the executable's file name without its extension unless given).
    const char* m_pszAppName = nullptr;
    const char* m_pszExeName = nullptr;
    HINSTANCE m_hInstance = nullptr;
    int m_nCmdShow = SW_SHOWNORMAL;
    // The arguments the program started with.
    int m_argc = 0;
    char** m_argv = nullptr;

private:
    CString m_appName;
    CString m_exeName;
    friend int AfxWinMain(int argc, char** argv);
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
const char* AfxGetAppName();
// A message box owned by the main window with the application's name as its caption.
int AfxMessageBox(LPCSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
void AfxEnableControlContainer();
BOOL AfxOleInit();

// The program's entry: the Qt application, then the application object's InitApplication
// and InitInstance, then its Run when InitInstance answered TRUE, else its ExitInstance.
// The exit code.
int AfxWinMain(int argc, char** argv);
