// The settings file "ftp.ini": reading, writing, and passwords kept out of it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>

#include "platform/ftp/credentials.h"
#include "publisher/PubrelayCommandLineInfo.h"
#include "publisher/PubrelaySession.h"
#include "tests/publisher/ftp_server.h"

namespace test_publisher_settings {

using testftp::ReadFile;
using testftp::WriteFile;

// Checks how a CPubrelaySession is filled from an ini file, written back to it and overridden by a
// command line, and where its passwords end up. Each test puts an ini file into a temporary
// directory, by hand or through WriteSettings, and compares the session's fields, the file's text
// and the keyring's map. The store installed with ftp::SetPasswordStore decides a password's fate:
// MemoryKeyring keeps it under its login, while NoKeyring refuses it and so shows what the file
// alone does. The last test covers only the arithmetic of the progress percentage.
class MemoryKeyring : public ftp::PasswordStore {
public:
    bool Store(const CString& host, unsigned port, const CString& user, const CString& password) override
    {
        // Storing again for the same login replaces the earlier password.
        kept[Key(host, port, user)] = password;
        return true;
    }
    bool Lookup(const CString& host, unsigned port, const CString& user, CString& password) override
    {
        auto it = kept.find(Key(host, port, user));
        // A miss leaves the caller's password untouched.
        if (it == kept.end()) return false;
        password = it->second;
        return true;
    }
    // Joins the login as "proxy:8021:pu". Server and proxy passwords share one map and are told
    // apart by this key alone; tests also use it to plant or inspect entries.
    static std::string Key(const CString& host, unsigned port, const CString& user)
    {
        return host.str() + ":" + std::to_string(port) + ":" + user.str();
    }
    std::map<std::string, CString> kept;
};

// A keyring that is not running.
class NoKeyring : public ftp::PasswordStore {
public:
    bool Store(const CString&, unsigned, const CString&, const CString&) override { return false; }
    bool Lookup(const CString&, unsigned, const CString&, CString&) override { return false; }
};

class PubrelaySettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ftp::SetPasswordStore(&keyring);
        ftp::InitLibrary(session.m_lib);
        ftp::InitConnection(session.m_lib, session.m_conn, 32768);
        path = dir.path() + "/ftp.ini";
    }
    // The store is installed as a pointer to a fixture member, or to a test's local object, so it
    // is taken out before the fixture is destroyed.
    void TearDown() override { ftp::SetPasswordStore(nullptr); }

    testftp::TempDir dir;
    std::string path;
    MemoryKeyring keyring;
    CPubrelaySession session;
};

TEST_F(PubrelaySettingsTest, DefaultsAndMissingFile)
{
    // Reading a missing file returns false and leaves the defaults in place, which the checks
    // below spell out.
    EXPECT_FALSE(session.ReadSettings((dir.path() + "/none.ini").c_str()));
    EXPECT_EQ(session.m_user, "anonymous");
    EXPECT_EQ(session.m_passwd, "qrs@tuv");
    EXPECT_EQ(session.m_rdir, "/");
    EXPECT_EQ(session.m_port, 21);
    EXPECT_EQ(session.m_host, "");
    EXPECT_EQ(session.m_lfile, "");
    EXPECT_EQ(session.m_mode, PUBRELAY_MODE_FILE);
}

TEST_F(PubrelaySettingsTest, ReadsKnownKeysWithoutRegardToCase)
{
    // Most lines try one parsing rule each. "user" and "rdir" appear twice: the empty second
    // "user" leaves "guest", while the second "rdir" replaces the first.
    WriteFile(path,
              "HOST=ftp.example.com\r\n"
              "Port=2121\r\n"
              "user=guest\r\n"
              "passwd=old-secret\r\n"
              "rdir=/pub/docs\r\n"
              "lfile=/home/u/My Works/a.XZV\r\n"
              "ProxyHost=proxy\r\n"
              "ProxyPort=8021\r\n"
              "ProxyUser=pu\r\n"
              "ProxyPasswd=pp\r\n"
              "unknown=1\r\n"
              "no equals sign\r\n"
              "user=\r\n"                       // an empty value changes nothing
              "  rdir  =  /pub/other  \r\n"     // blanks around key and value
              "EnableProxy=false\r\n"
              "ProxyType=2\n");                 // a later line overrides an earlier one
    ASSERT_TRUE(session.ReadSettings(path.c_str()));
    EXPECT_EQ(session.m_host, "ftp.example.com");
    EXPECT_EQ(session.m_port, 2121);
    EXPECT_EQ(session.m_user, "guest");
    EXPECT_EQ(session.m_passwd, "old-secret");  // older files still give their password
    EXPECT_EQ(session.m_rdir, "/pub/other");
    EXPECT_EQ(session.m_lfile, "/home/u/My Works/a.XZV");  // blanks inside a value stay
    EXPECT_EQ(session.m_conn.proxyHost, "proxy");
    EXPECT_EQ(session.m_conn.proxyPort, 8021u);
    EXPECT_EQ(session.m_conn.proxyUser, "pu");
    EXPECT_EQ(session.m_conn.proxyPass, "pp");
    EXPECT_EQ(session.m_conn.proxyType, 2);

    // Here EnableProxy=FALSE follows ProxyType=3 and resets the type to 0. In the file above the
    // order was reversed, and ProxyType=2 won over the earlier EnableProxy=false.
    WriteFile(path, "ProxyType=3\r\nEnableProxy=FALSE\r\nport=abc\r\n");
    ASSERT_TRUE(session.ReadSettings(path.c_str()));
    EXPECT_EQ(session.m_conn.proxyType, 0);
    EXPECT_EQ(session.m_port, 0);  // atol of text that is no number
    // EnableProxy=TRUE must not overwrite a type already read, so 3 stands.
    WriteFile(path, "ProxyType=3\r\nEnableProxy=TRUE\r\n");
    ASSERT_TRUE(session.ReadSettings(path.c_str()));
    EXPECT_EQ(session.m_conn.proxyType, 3);
}

TEST_F(PubrelaySettingsTest, LongValuesAreReadWhole)
{
    std::string longPath = "/home/user/teaching material/2026 autumn/physics/lesson 12/optics.XZV";
    ASSERT_GT(longPath.size(), 49u);
    // The rdir line after the long value shows that no remainder of the path is taken for the next
    // line.
    WriteFile(path, "lfile=" + longPath + "\r\nrdir=/r\r\n");
    ASSERT_TRUE(session.ReadSettings(path.c_str()));
    EXPECT_EQ(session.m_lfile, longPath.c_str());
    EXPECT_EQ(session.m_rdir, "/r");
}

TEST_F(PubrelaySettingsTest, WriteKeepsTheLayoutAndNoPassword)
{
    session.m_host = "ftp.example.com";
    session.m_port = 2121;
    session.m_user = "guest";
    session.m_passwd = "top-secret";
    session.m_rdir = "/pub";
    session.m_lfile = "/home/u/My Works/a.XZV";
    session.m_conn.proxyType = 1;
    session.m_conn.proxyHost = "proxy";
    session.m_conn.proxyPort = 8021;
    session.m_conn.proxyUser = "pu";
    session.m_conn.proxyPass = "proxy-secret";
    ASSERT_TRUE(session.WriteSettings(path.c_str()));

    std::string text;
    ASSERT_TRUE(ReadFile(path, text));
    // The order of the keys and the CRLF endings are compared exactly. Both password keys stay in
    // the file with empty values, which change nothing when read back.
    EXPECT_EQ(text,
              "EnableProxy=true\r\nProxyType=1\r\nProxyHost=proxy\r\nProxyPort=8021\r\nProxyUser=pu\r\n"
              "ProxyPasswd=\r\nhost=ftp.example.com\r\nport=2121\r\nuser=guest\r\npasswd=\r\nrdir=/pub\r\n"
              "lfile=/home/u/My Works/a.XZV\r\n");
    // One search covers both passwords, since "top-secret" and "proxy-secret" share this word.
    EXPECT_EQ(text.find("secret"), std::string::npos);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mask drops the file type bits; what remains must let only the owner read and write.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The passwords went to the keyring, and come back from it for the same login.
    EXPECT_EQ(keyring.kept[MemoryKeyring::Key("ftp.example.com", 2121, "guest")], "top-secret");
    EXPECT_EQ(keyring.kept[MemoryKeyring::Key("proxy", 8021, "pu")], "proxy-secret");
    CPubrelaySession next;
    ftp::InitLibrary(next.m_lib);
    ftp::InitConnection(next.m_lib, next.m_conn, 32768);
    ASSERT_TRUE(next.ReadSettings(path.c_str()));
    // The empty "passwd=" line leaves the default standing until LoadKeptPassword asks the
    // keyring.
    EXPECT_EQ(next.m_passwd, "qrs@tuv");
    EXPECT_TRUE(next.LoadKeptPassword());
    EXPECT_EQ(next.m_passwd, "top-secret");
    EXPECT_TRUE(next.LoadKeptProxyPassword());
    EXPECT_EQ(next.m_conn.proxyPass, "proxy-secret");
    EXPECT_EQ(next.m_host, session.m_host);
    EXPECT_EQ(next.m_port, session.m_port);
    EXPECT_EQ(next.m_user, session.m_user);
    EXPECT_EQ(next.m_rdir, session.m_rdir);
    EXPECT_EQ(next.m_lfile, session.m_lfile);
    EXPECT_EQ(next.m_conn.proxyType, 1);
    // Another user makes another key, "ftp.example.com:2121:someone-else", so the lookup misses
    // and the typed password must survive it.
    next.m_user = "someone-else";
    next.m_passwd = "typed";
    EXPECT_FALSE(next.LoadKeptPassword());
    EXPECT_EQ(next.m_passwd, "typed");
}

TEST_F(PubrelaySettingsTest, WithoutAKeyringThePasswordIsNotKept)
{
    NoKeyring none;
    ftp::SetPasswordStore(&none);
    session.m_host = "h";
    session.m_passwd = "top-secret";
    // A refused Store does not make writing fail; the password is simply left out.
    ASSERT_TRUE(session.WriteSettings(path.c_str()));
    std::string text;
    ASSERT_TRUE(ReadFile(path, text));
    EXPECT_EQ(text.find("top-secret"), std::string::npos);
    CPubrelaySession next;
    ASSERT_TRUE(next.ReadSettings(path.c_str()));
    EXPECT_FALSE(next.LoadKeptPassword());
    EXPECT_EQ(next.m_passwd, "qrs@tuv");  // must be given again
}

TEST_F(PubrelaySettingsTest, WithoutAKeyringAPasswordTheFileHeldStaysAsItStood)
{
    NoKeyring none;
    ftp::SetPasswordStore(&none);
    WriteFile(path, "host=h\r\nuser=u\r\npasswd=file-secret\r\nProxyHost=p\r\nProxyPasswd=proxy-secret\r\n");
    ASSERT_TRUE(session.ReadSettings(path.c_str()));
    session.m_passwd = "typed-now";  // a new one is not written either
    // The second round writes over a file that WriteSettings itself produced, so the kept password
    // has to survive being carried over more than once.
    for (int upload = 0; upload < 2; ++upload) {
        ASSERT_TRUE(session.WriteSettings(path.c_str()));
        std::string text;
        ASSERT_TRUE(ReadFile(path, text));
        // The leading line break ties the match to the start of a line, so the key and its value
        // are checked as a whole line.
        EXPECT_NE(text.find("\r\npasswd=file-secret\r\n"), std::string::npos) << text;
        EXPECT_NE(text.find("\r\nProxyPasswd=proxy-secret\r\n"), std::string::npos) << text;
        EXPECT_EQ(text.find("typed-now"), std::string::npos);
    }
    CPubrelaySession next;
    ASSERT_TRUE(next.ReadSettings(path.c_str()));
    EXPECT_EQ(next.m_passwd, "file-secret");

    // Once a keyring takes it, the file's copy goes.
    ftp::SetPasswordStore(&keyring);
    // This session read both passwords from the file; now that Store accepts them, their values in
    // the file are emptied.
    ASSERT_TRUE(next.WriteSettings(path.c_str()));
    std::string text;
    ASSERT_TRUE(ReadFile(path, text));
    EXPECT_EQ(text.find("secret"), std::string::npos) << text;
    // The file names no port, so the password is kept under the default 21.
    EXPECT_EQ(keyring.kept[MemoryKeyring::Key("h", 21, "u")], "file-secret");
}

TEST_F(PubrelaySettingsTest, UnwritableFile)
{
    // WriteSettings does not create missing folders; it reports failure instead.
    EXPECT_FALSE(session.WriteSettings((dir.path() + "/no/such/dir/ftp.ini").c_str()));
}

TEST_F(PubrelaySettingsTest, CommandLineOverridesTheSettings)
{
    testftp::MakeDirs(dir.path() + "/lesson");
    WriteFile(path, "host=from-file\r\nport=2121\r\nuser=file-user\r\nrdir=/file\r\nlfile=/x/a.XZV\r\n");
    // The key mixes the command line's host with the file's port and user: the password is found
    // only if the lookup comes after the two are merged.
    keyring.kept[MemoryKeyring::Key("cmd-host", 2121, "file-user")] = "kept";
    ASSERT_TRUE(session.ReadSettings(path.c_str()));
    CPubrelayCommandLineInfo info;
    std::string lesson = "/" + dir.path() + "/lesson";  // a value starting with '/' is doubled
    // Switches may start with "/" or "-"; the backslashes in the rdir value are kept until
    // CheckUploadFields.
    std::vector<std::string> args = {"Pubrelay", "/host", "cmd-host", "/rdir", "\\pub\\docs", "-lfile", lesson};
    std::vector<char*> argv;
    // argv points into the strings of args, so args must not change until ParseCommandLine has
    // run.
    for (auto& a : args) argv.push_back(&a[0]);
    ParseCommandLine(static_cast<int>(argv.size()), argv.data(), info);
    session.ApplyCommandLine(info);
    EXPECT_EQ(session.m_host, "cmd-host");
    EXPECT_EQ(session.m_port, 2121);
    EXPECT_EQ(session.m_user, "file-user");
    EXPECT_EQ(session.m_passwd, "kept");  // from the keyring, for the login now in force
    EXPECT_EQ(session.m_rdir, "\\pub\\docs");
    EXPECT_EQ(session.m_lfile, (dir.path() + "/lesson").c_str());
    // The mode follows from what lfile names on disk: the lesson folder made above is a directory,
    // so the default file mode is replaced.
    EXPECT_EQ(session.m_mode, PUBRELAY_MODE_DIRECTORY);

    // The rdir is made absolute with "/" before an upload; the checks in their order.
    EXPECT_EQ(session.CheckUploadFields(), nullptr);
    EXPECT_EQ(session.m_rdir, "/pub/docs");
    session.m_rdir = "";
    EXPECT_STREQ(session.CheckUploadFields(), kMsgRdirNotAbsolute);
    // Both fields are wrong now, and the remote directory is the one reported because it is
    // checked first.
    session.m_rdir = "pub";
    session.m_lfile = "";
    EXPECT_STREQ(session.CheckUploadFields(), kMsgRdirNotAbsolute);
    session.m_rdir = "/pub";
    EXPECT_STREQ(session.CheckUploadFields(), kMsgNoLocalFile);

    // The command line's password wins over a kept one; a port without value reads 0.
    CPubrelayCommandLineInfo second;
    // "/port" comes last with nothing after it, and the resulting 0 still replaces 2121.
    std::vector<std::string> args2 = {"Pubrelay", "/passwd", "typed", "/port"};
    std::vector<char*> argv2;
    for (auto& a : args2) argv2.push_back(&a[0]);
    ParseCommandLine(static_cast<int>(argv2.size()), argv2.data(), second);
    session.ApplyCommandLine(second);
    EXPECT_EQ(session.m_passwd, "typed");
    EXPECT_EQ(session.m_port, 0);
}

TEST(PubrelayProgress, Percentages)
{
    // The first two arguments are added and divided by the third: 74 of 200 gives 37, and 5 plus 5
    // of 10 gives 100.
    EXPECT_EQ(CPubrelaySession::UploadPercent(0, 0, 200), 0);
    EXPECT_EQ(CPubrelaySession::UploadPercent(74, 0, 200), 37);
    EXPECT_EQ(CPubrelaySession::UploadPercent(5, 5, 10), 100);
    EXPECT_EQ(CPubrelaySession::UploadPercent(1, 0, 3), 33);  // truncated
    // A total of zero counts as finished instead of being divided by; a negative total gives 0.
    EXPECT_EQ(CPubrelaySession::UploadPercent(0, 0, 0), 100);
    EXPECT_EQ(CPubrelaySession::UploadPercent(10, 0, -1), 0);
    // Three of four units of 2^40 bytes give 75 only if the sum and the multiplication are done in
    // 64 bits.
    EXPECT_EQ(CPubrelaySession::UploadPercent(int64_t(3) << 40, 0, int64_t(4) << 40), 75);  // beyond 32 bits
}

}  // namespace test_publisher_settings
