// CPubrelayApp: the publishing tool's application. Its InitInstance parses the command
// line, runs the publishing dialog modally and ends the program when it closes.
#pragma once

#include "platform/ui/CWinApp.h"
#include "publisher/PubrelayCommandLineInfo.h"

class CPubrelayApp : public CWinApp {
public:
    CPubrelayApp();
    ~CPubrelayApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;

    CPubrelayCommandLineInfo m_cmdInfo;

protected:
    void OnHelp();

    DECLARE_MESSAGE_MAP()
};
