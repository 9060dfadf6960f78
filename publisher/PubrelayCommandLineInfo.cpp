#include "publisher/PubrelayCommandLineInfo.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/text/codepage.h"

namespace {

const char kUnknownKey[] = "不认识的选项 %s";
const char kNoValue[] = "选项 %s 后面没有值";
const char kStray[] = "多余的参数 %s";
const char kUnreadable[] = "参数 %s 不是 UTF-8 文字，或含有 GBK 没有的字符";
// What follows the password's key is not shown, even when it cannot be read as its value.
const char kUnreadPassword[] = "选项 %s 后面的参数不能读取（不显示）";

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
    // 1. A key: it holds "TRUE" until a value follows.
    if (isFlag && !IsPrefix(param[0])) {
        const CString password = m_pendingKey == "passwd" ? m_pendingWritten : CString();
        NoteKeyWithoutValue();
        m_params[param] = "TRUE";
        m_pendingKey = param;
        m_pendingWritten = written;
        if (!IsPubrelayKey(param)) {
            CString line;
            if (password.IsEmpty())
                line.Format(kUnknownKey, written.GetString());
            else
                line.Format(kUnreadPassword, password.GetString());
            m_unread.push_back(line);
        }
        CCommandLineInfo::ParseParam(param, TRUE, isLast);
        if (isLast) NoteKeyWithoutValue();
        return;
    }
    // 2. A value, the text after the first prefix character of a doubled prefix ("//pub").
    if (!m_pendingKey.IsEmpty()) {
        m_params[m_pendingKey] = param;
        m_pendingKey.Empty();
    } else {
        CString line;
        line.Format(kStray, written.GetString());
        m_unread.push_back(line);
    }
    CCommandLineInfo::ParseParam(param, FALSE, isLast);
}

void CPubrelayCommandLineInfo::RefuseParam(const char* shown, BOOL isKey, BOOL isLast)
{
    ++m_next;
    const CString password = m_pendingKey == "passwd" ? m_pendingWritten : CString();
    if (isKey) NoteKeyWithoutValue();
    CString line;
    if (password.IsEmpty())
        line.Format(kUnreadable, shown);
    else
        line.Format(kUnreadPassword, password.GetString());
    m_unread.push_back(line);
    if (!isKey && !m_pendingKey.IsEmpty()) {
        // The key that waited for it gets no value it was not given: its field is emptied.
        m_params[m_pendingKey] = "";
        m_pendingKey.Empty();
    }
    if (isLast) NoteKeyWithoutValue();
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

bool ArgumentInSystemText(const char* argument, CString& gbk, CString& shown)
{
    const std::string utf8 = argument;
    const std::string converted = text::Utf8ToGbk(utf8);
    gbk = converted.c_str();
    if (text::GbkToUtf8(converted) == utf8) {
        shown = gbk;
        return true;
    }
    // Where the argument is UTF-8, each character GBK holds is shown; every other byte as
    // \xNN (all bytes beyond ASCII of an argument that is no UTF-8: read as UTF-8, some of
    // them would show as characters it never held).
    auto sequenceAt = [&](size_t i) -> size_t {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > utf8.size()) return 0;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(utf8[i + k]) & 0xC0) != 0x80) return 0;
        return length;
    };
    bool isUtf8 = true;
    for (size_t i = 0, n = 0; isUtf8 && i < utf8.size(); i += n) isUtf8 = (n = sequenceAt(i)) > 0;
    std::string out;
    size_t i = 0;
    while (i < utf8.size()) {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        const size_t length = sequenceAt(i);
        if (length > 0 && (isUtf8 || length == 1)) {
            const std::string one = utf8.substr(i, length);
            const std::string held = text::Utf8ToGbk(one);
            if (lead >= 0x20 && lead != 0x7F && text::GbkToUtf8(held) == one) {
                out += held;
                i += length;
                continue;
            }
        }
        char hex[8];
        snprintf(hex, sizeof hex, "\\x%02X", lead);
        out += hex;
        ++i;
    }
    shown = out.c_str();
    return false;
}

void ParseCommandLine(int argc, char** argv, CPubrelayCommandLineInfo& info)
{
    info.SetArguments(argc, argv);
    // The framework's walk, except that an argument the system's text cannot hold as it was
    // given is refused and named, never passed on with "?" in its place.
    for (int i = 1; i < argc && argv && argv[i]; ++i) {
        CString gbk, shown;
        const BOOL isLast = i == argc - 1;
        if (!ArgumentInSystemText(argv[i], gbk, shown)) {
            const char* a = argv[i];
            info.RefuseParam(shown, IsPrefix(a[0]) && !IsPrefix(a[1]), isLast);
            continue;
        }
        const char* param = gbk.GetString();
        BOOL flag = FALSE;
        if (IsPrefix(param[0])) {
            flag = TRUE;
            ++param;
        }
        info.ParseParam(param, flag, isLast);
    }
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
        // What follows the key is blanked, unless it is another of the tool's keys: also a
        // password written with a single "/", which the parser reads as a key and names.
        char* value = argv[i + 1];
        if (IsPrefix(value[0]) && IsPubrelayKey(value + 1)) continue;
        std::memset(value, '*', std::strlen(value));
    }
    return args;
}
