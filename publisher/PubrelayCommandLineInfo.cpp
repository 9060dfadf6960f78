#include "publisher/PubrelayCommandLineInfo.h"

#include <cstring>
#include <string>


void CPubrelayCommandLineInfo::ParseParam(const char* param, BOOL isFlag, BOOL isLast)
{
    if (isFlag && param[0] != '/' && param[0] != '-') {
        m_params[param] = "TRUE";
        m_pendingKey = param;
        CCommandLineInfo::ParseParam(param, TRUE, isLast);
        return;
    }
    if (!m_pendingKey.IsEmpty()) {
        // A doubled prefix ("//pub") hands over the text after the first prefix character.
        m_params[m_pendingKey] = param;
        m_pendingKey.Empty();
    }
    CCommandLineInfo::ParseParam(param, FALSE, isLast);
}

BOOL CPubrelayCommandLineInfo::GetValue(const CString& key, CString& value) const
{
    auto it = m_params.find(key);
    if (it == m_params.end()) return FALSE;
    value = it->second;
    return TRUE;
}

BOOL CPubrelayCommandLineInfo::HasKey(const CString& key) const
{
    CString ignored;
    return GetValue(key, ignored);
}

void ParseCommandLine(int argc, char** argv, CPubrelayCommandLineInfo& info) { AfxParseCommandLine(argc, argv, info); }

std::vector<char*> TakeArgumentsHidingPassword(int argc, char** argv)
{
    static std::vector<std::string> copies;
    copies.assign(argv, argv + argc);
    std::vector<char*> args;
    for (std::string& a : copies) args.push_back(&a[0]);
    args.push_back(nullptr);
    auto isPrefix = [](char c) { return c == '/' || c == '-'; };
    for (int i = 1; i + 1 < argc; ++i) {
        const char* a = argv[i];
        if (!isPrefix(a[0]) || std::strcmp(a + 1, "passwd") != 0) continue;
        // The parser takes the next argument as the value unless it is a flag of its own.
        char* value = argv[i + 1];
        if (isPrefix(value[0]) && !isPrefix(value[1])) continue;
        std::memset(value, '*', std::strlen(value));
    }
    return args;
}
