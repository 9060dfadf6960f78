// The password store: a replaceable store, and the keyring failing quietly where none runs.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "platform/ftp/credentials.h"

namespace test_platform_ftp_credentials {

class MemoryStore : public ftp::PasswordStore {
public:
    bool Store(const CString& host, unsigned port, const CString& user, const CString& password) override
    {
        key = host + ":" + CString(std::to_string(port)) + ":" + user;
        value = password;
        return true;
    }
    bool Lookup(const CString& host, unsigned port, const CString& user, CString& password) override
    {
        if (key != host + ":" + CString(std::to_string(port)) + ":" + user) return false;
        password = value;
        return true;
    }
    CString key, value;
};

TEST(FtpCredentials, StoreCanBeReplaced)
{
    MemoryStore memory;
    ftp::SetPasswordStore(&memory);
    EXPECT_TRUE(ftp::CurrentPasswordStore().Store("h", 21, "u", "pw"));
    CString out;
    EXPECT_TRUE(ftp::CurrentPasswordStore().Lookup("h", 21, "u", out));
    EXPECT_EQ(out, "pw");
    EXPECT_FALSE(ftp::CurrentPasswordStore().Lookup("h", 2121, "u", out));
    ftp::SetPasswordStore(nullptr);
    EXPECT_EQ(&ftp::CurrentPasswordStore(), &ftp::KeyringPasswordStore());
}

TEST(FtpCredentials, NoKeyringKeepsNothingAndReturnsAtOnce)
{
    // No session bus: the keyring cannot be reached.
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    std::string saved = bus ? bus : "";
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/zv-bus", 1);
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(ftp::KeyringPasswordStore().Store("127.0.0.1", 21, "u", "pw"));
    CString out = "unchanged";
    EXPECT_FALSE(ftp::KeyringPasswordStore().Lookup("127.0.0.1", 21, "u", out));
    EXPECT_EQ(out, "unchanged");
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
    if (bus) setenv("DBUS_SESSION_BUS_ADDRESS", saved.c_str(), 1);
    else unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

}  // namespace test_platform_ftp_credentials
