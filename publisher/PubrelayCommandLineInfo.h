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

    // One argument, in order; a flag comes without its first "/" or "-". A flag is a key
    // (holding "TRUE" until a value follows); a plain argument, or one written with a doubled
    // prefix ("//pub" gives "/pub"), is the value of the key before it.
    void ParseParam(const char* param, BOOL isFlag, BOOL isLast) override;
    // An argument the system's text cannot hold as given (shown: its readable characters,
    // every other byte as \xNN): listed as unread. As a value it empties its key's value;
    // as a key (isKey) it is no key.
    void RefuseParam(const char* shown, BOOL isKey, BOOL isLast);

    BOOL GetValue(const CString& key, CString& value) const;
    BOOL HasKey(const CString& key) const;
    // What the tool could not read, one line each (unknown keys, keys without a value,
    // arguments no key waits for, arguments not in UTF-8 or with characters GBK lacks), in
    // the system code page; empty when all was read.
    const std::vector<CString>& Unread() const { return m_unread; }

    // Keeps the arguments as written (system code page), so that a value keeps its first
    // "/"; called by ParseCommandLine before the walk.
    void SetArguments(int argc, char** argv);

private:
    // The argument now parsed as written: from m_arguments, else rebuilt with "/".
    CString Written(const char* param, BOOL isFlag) const;
    void NoteKeyWithoutValue();

    std::map<CString, CString> m_params;  // keys as written, compared with regard to case
    CString m_pendingKey;
    CString m_pendingWritten;  // the pending key as the user wrote it
    std::vector<CString> m_unread;
    std::vector<CString> m_arguments;
    size_t m_next = 0;  // index of the argument ParseParam sees next
};

// True for the keys the tool reads: host, port, user, passwd, rdir, lfile.
bool IsPubrelayKey(const char* key);

// The framework's walk over the arguments: each is passed to ParseParam, an argument that
// begins with "/" or "-" as a flag without that character. Arguments are taken from the
// UTF-8 command line into the system code page; one that is not UTF-8, or holds a character
// GBK lacks, goes to RefuseParam instead.
void ParseCommandLine(int argc, char** argv, CPubrelayCommandLineInfo& info);

// An argument of the UTF-8 command line in the system's text (gbk); FALSE when it is not
// UTF-8 or a character of it is not in GBK. shown: the argument to name in a message.
bool ArgumentInSystemText(const char* argument, CString& gbk, CString& shown);

// Copies the arguments for the parser and blanks the password's value in the process's own
// argument area, so that process listings do not show it. The copies stay valid for the
// life of the process; the returned vector holds argc pointers and a null.
std::vector<char*> TakeArgumentsHidingPassword(int argc, char** argv);
