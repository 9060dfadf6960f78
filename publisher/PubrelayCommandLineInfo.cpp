#include "publisher/PubrelayCommandLineInfo.h"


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
