// The settings file "ftp.ini": one "key=value" line per setting. No password is written
// to it: each goes to the desktop keyring when one runs; without one, a password the file
// already held stays in it as it stood.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/ftp/credentials.h"
#include "publisher/PubrelaySession.h"

namespace {

// Lines longer than this are read up to here; the rest of the line is dropped.
const size_t kMaxSettingsLine = 4096;

// Returns false only when the file ended before any character was read, so a blank line gives true
// with an empty string and a last line without a newline is still delivered. The tail of an
// overlong line is read and dropped, so that the next call starts at the next line.
bool ReadLine(FILE* f, std::string& line)
{
    line.clear();
    int c;
    bool any = false;
    while ((c = fgetc(f)) != EOF) {
        any = true;
        if (c == '\n') break;
        if (line.size() < kMaxSettingsLine) line += static_cast<char>(c);
    }
    // The file is opened in binary mode and WriteSettings ends its lines with "\r\n", so the "\r"
    // has to be removed here or it would become part of each value.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return any;
}

// Strips spaces only, so tabs stay. For " host " b is 1 and e is 4, which gives substr(1, 4),
// "host"; a string of spaces alone comes back empty.
CString Trimmed(const std::string& s)
{
    size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos) return CString();
    size_t e = s.find_last_not_of(' ');
    return CString(s.substr(b, e - b + 1));
}

}  // namespace

// Sets just the members whose keys appear with a value; the others keep what they held before the
// call. Keys match in any letter case, unknown keys are skipped, and a later line for the same key
// replaces an earlier one.
BOOL CPubrelaySession::ReadSettings(const char* path)
{
    FILE* f = fopen(path, "rb");
    if (!f) return FALSE;
    std::string line;
    while (ReadLine(f, line)) {
        // The first "=" splits the line, so a value may contain more of them: "passwd=a=b" gives
        // the value "a=b".
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        CString key = Trimmed(line.substr(0, eq));
        CString value = Trimmed(line.substr(eq + 1));
        // An empty value leaves the member as it was; a line such as "passwd=" does not clear it.
        if (value.IsEmpty()) continue;
        if (key.CompareNoCase("EnableProxy") == 0) {
            if (value.CompareNoCase("true") != 0) m_conn.proxyType = 0;
        } else if (key.CompareNoCase("ProxyType") == 0) {
            m_conn.proxyType = atoi(value);
        } else if (key.CompareNoCase("ProxyHost") == 0) {
            m_conn.proxyHost = value;
        } else if (key.CompareNoCase("ProxyPort") == 0) {
            m_conn.proxyPort = static_cast<unsigned>(atoi(value));
        } else if (key.CompareNoCase("ProxyUser") == 0) {
            m_conn.proxyUser = value;
        } else if (key.CompareNoCase("ProxyPasswd") == 0) {
            m_conn.proxyPass = value;
            // This second copy is the one WriteSettings puts back into the file; m_conn.proxyPass
            // may change meanwhile without reaching it.
            m_fileProxyPasswd = value;
        } else if (key.CompareNoCase("host") == 0) {
            m_host = value;
        } else if (key.CompareNoCase("port") == 0) {
            m_port = static_cast<int>(atol(value));
        } else if (key.CompareNoCase("user") == 0) {
            m_user = value;
        } else if (key.CompareNoCase("passwd") == 0) {
            m_passwd = value;
            m_filePasswd = value;
        } else if (key.CompareNoCase("rdir") == 0) {
            m_rdir = value;
        } else if (key.CompareNoCase("lfile") == 0) {
            m_lfile = value;
        }
    }
    fclose(f);
    return TRUE;
}

BOOL CPubrelaySession::WriteSettings(const char* path)
{
    // The keyring first: what it took leaves the file; the rest stays as the file held it.
    ftp::PasswordStore& keyring = ftp::CurrentPasswordStore();
    // Store runs only with both a host and a password. When it is skipped or returns false,
    // m_filePasswd keeps what ReadSettings found, so a newly typed password is not written in its
    // place.
    if (!m_host.IsEmpty() && !m_passwd.IsEmpty() &&
        keyring.Store(m_host, static_cast<unsigned>(m_port), m_user, m_passwd)) {
        m_filePasswd.Empty();
    }
    if (!m_conn.proxyHost.IsEmpty() && !m_conn.proxyPass.IsEmpty() &&
        keyring.Store(m_conn.proxyHost, m_conn.proxyPort, m_conn.proxyUser, m_conn.proxyPass)) {
        m_fileProxyPasswd.Empty();
    }
    // Readable by its owner only: it names the servers and logins.
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return FALSE;
    FILE* f = fdopen(fd, "wb");
    // No stream owns the descriptor yet when fdopen fails, so it is closed by hand; after success
    // fclose closes both.
    if (!f) {
        close(fd);
        return FALSE;
    }
    fprintf(f, "EnableProxy=%s\r\n", m_conn.proxyType != 0 ? "true" : "false");
    fprintf(f, "ProxyType=%d\r\n", m_conn.proxyType);
    fprintf(f, "ProxyHost=%s\r\n", m_conn.proxyHost.GetString());
    fprintf(f, "ProxyPort=%d\r\n", static_cast<int>(m_conn.proxyPort));
    fprintf(f, "ProxyUser=%s\r\n", m_conn.proxyUser.GetString());
    // Written from the file's copy, not from the proxyPass in use, which would put the password
    // into the file as plain text.
    fprintf(f, "ProxyPasswd=%s\r\n", m_fileProxyPasswd.GetString());
    fprintf(f, "host=%s\r\n", m_host.GetString());
    fprintf(f, "port=%d\r\n", m_port);
    fprintf(f, "user=%s\r\n", m_user.GetString());
    fprintf(f, "passwd=%s\r\n", m_filePasswd.GetString());
    fprintf(f, "rdir=%s\r\n", m_rdir.GetString());
    fprintf(f, "lfile=%s\r\n", m_lfile.GetString());
    bool written = ferror(f) == 0;
    // fclose stands first so that it runs even after a write error. It also flushes the buffer, so
    // a full disk may show up only in its result.
    written = fclose(f) == 0 && written;
    return written ? TRUE : FALSE;
}

// Looks up by the same host, port and user that WriteSettings stores under, so those fields must
// be filled in before the call.
BOOL CPubrelaySession::LoadKeptPassword()
{
    if (m_host.IsEmpty()) return FALSE;
    CString kept;
    if (!ftp::CurrentPasswordStore().Lookup(m_host, static_cast<unsigned>(m_port), m_user, kept)) return FALSE;
    m_passwd = kept;
    return TRUE;
}

BOOL CPubrelaySession::LoadKeptProxyPassword()
{
    if (m_conn.proxyHost.IsEmpty()) return FALSE;
    CString kept;
    if (!ftp::CurrentPasswordStore().Lookup(m_conn.proxyHost, m_conn.proxyPort, m_conn.proxyUser, kept)) return FALSE;
    m_conn.proxyPass = kept;
    return TRUE;
}
