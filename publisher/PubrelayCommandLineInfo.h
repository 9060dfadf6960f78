// The publishing tool's command line: "/key value" or "-key value" pairs that preset the
// dialog's fields (host, port, user, passwd, rdir, lfile).
#pragma once

#include <map>
#include <vector>

#include "platform/mfc/CString.h"
#include "platform/ui/CWinApp.h"

class CPubrelayCommandLineInfo : public CCommandLineInfo {
public:
    ~CPubrelayCommandLineInfo() override = default;

    // One argument, in order; a flag comes without its first "/" or "-".
    void ParseParam(const char* param, BOOL isFlag, BOOL isLast) override;

    BOOL GetValue(const CString& key, CString& value) const;
    BOOL HasKey(const CString& key) const;

private:
    std::map<CString, CString> m_params;  // keys as written, compared with regard to case
    CString m_pendingKey;
};

// The framework's walk over the arguments: each is passed to ParseParam, an argument that
// begins with "/" or "-" as a flag without that character. Arguments are taken from the
// UTF-8 command line into the system code page.
void ParseCommandLine(int argc, char** argv, CPubrelayCommandLineInfo& info);

// Copies the arguments for the parser and blanks the password's value in the process's own
// argument area, so that process listings do not show it. The copies stay valid for the
// life of the process; the returned vector holds argc pointers and a null.
std::vector<char*> TakeArgumentsHidingPassword(int argc, char** argv);
