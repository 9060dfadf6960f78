#include "publisher/PubrelayCommandLineInfo.h"

#include <cstring>
#include <string>

#include "platform/text/codepage.h"

namespace {

const char kUnknownKey[] = "不认识的选项 %s";
const char kNoValue[] = "选项 %s 后面没有值";
const char kStray[] = "多余的参数 %s";

bool IsPrefix(char c) { return c == '/' || c == '-'; }

}  // namespace

bool IsPubrelayKey(const char* key)
{
    static const char* const keys[] = {"host", "port", "user", "passwd", "rdir", "lfile"};
    for (const char* k : keys)
        if (std::strcmp(k, key) == 0) return true;
    return false;
}

CString CPubrelayCommandLineInfo::Written(const char* param, BOOL isFlag) const
{
    if (m_next < m_arguments.size()) return m_arguments[m_next];
    return isFlag ? CString("/") + param : CString(param);
}

void CPubrelayCommandLineInfo::NoteKeyWithoutValue()
{
    if (m_pendingKey.IsEmpty()) return;
    if (IsPubrelayKey(m_pendingKey)) {
        CString line;
        line.Format(kNoValue, m_pendingWritten.GetString());
        m_unread.push_back(line);
    }
    m_pendingKey.Empty();
}

void CPubrelayCommandLineInfo::ParseParam(const char* param, BOOL isFlag, BOOL isLast)
{
    const CString written = Written(param, isFlag);
    ++m_next;
    // After a key, "/home/..." is a value, not a key: only the tool's own keys start anew.
    const bool value = !m_pendingKey.IsEmpty() && !(isFlag && !IsPrefix(param[0]) && IsPubrelayKey(param));
    if (isFlag && !IsPrefix(param[0]) && !value) {
        NoteKeyWithoutValue();
        m_params[param] = "TRUE";
        m_pendingKey = param;
        m_pendingWritten = written;
        if (!IsPubrelayKey(param)) {
            CString line;
            line.Format(kUnknownKey, written.GetString());
            m_unread.push_back(line);
        }
        CCommandLineInfo::ParseParam(param, TRUE, isLast);
        if (isLast) NoteKeyWithoutValue();
        return;
    }
    if (value) {
        // A doubled prefix ("//pub") hands over the text after the first prefix character;
        // a single one ("/pub") the argument as written.
        m_params[m_pendingKey] = isFlag && IsPrefix(param[0]) ? CString(param) : written;
        m_pendingKey.Empty();
    } else {
        CString line;
        line.Format(kStray, written.GetString());
        m_unread.push_back(line);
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

void CPubrelayCommandLineInfo::SetArguments(int argc, char** argv)
{
    m_arguments.clear();
    m_next = 0;
    for (int i = 1; i < argc && argv && argv[i]; ++i) m_arguments.push_back(text::Utf8ToGbk(argv[i]).c_str());
}

void ParseCommandLine(int argc, char** argv, CPubrelayCommandLineInfo& info)
{
    info.SetArguments(argc, argv);
    AfxParseCommandLine(argc, argv, info);
}

std::vector<char*> TakeArgumentsHidingPassword(int argc, char** argv)
{
    static std::vector<std::string> copies;
    copies.assign(argv, argv + argc);
    std::vector<char*> args;
    for (std::string& a : copies) args.push_back(&a[0]);
    args.push_back(nullptr);
    for (int i = 1; i + 1 < argc; ++i) {
        const char* a = argv[i];
        if (!IsPrefix(a[0]) || std::strcmp(a + 1, "passwd") != 0) continue;
        // The parser takes the next argument as the value unless it names one of the keys.
        char* value = argv[i + 1];
        if (IsPrefix(value[0]) && IsPubrelayKey(value + 1)) continue;
        std::memset(value, '*', std::strlen(value));
    }
    return args;
}
