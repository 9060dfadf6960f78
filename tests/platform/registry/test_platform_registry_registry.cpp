// The registry calls hold the platform's behaviour: keys created and opened by paths with
// names in any case, values typed and sized as set, ERROR_MORE_DATA with the size needed,
// enumeration to ERROR_NO_MORE_ITEMS, keys with subkeys not deleted by RegDeleteKey, handles
// to deleted keys failing. The store lives in the file ZV_REGISTRY names: what one process
// writes, the next call in any process reads, and concurrent writers lose nothing.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/registry/registry.h"

namespace test_platform_registry_registry {

// Drives the registry calls against a store file that the fixture names in ZV_REGISTRY before a
// test and removes after it. Tests make keys and values through small helpers, then check them by
// reading back through fresh handles, by looking at the file's text, or by letting forked children
// write to the same file. Other tests replace, damage or block the file and check which error the
// next call gives. The environment variable and the file are the state shared between steps, so a
// path must be set before the call that is to use it.
const LONG kOk = ERROR_SUCCESS;

// Gives an empty string when the file cannot be opened, so a missing store shows up as a failed
// search or comparison in the caller.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each test gets a store file of its own.
class Registry : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* base = std::getenv("ZV_BINARY_DIR");
        // Process id and test name together keep tests running in parallel out of each other's
        // folders.
        dir_ = std::filesystem::path(base ? base : std::filesystem::temp_directory_path().string()) /
               ("registry-test-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A folder left by an earlier run with the same process id would bring its old keys along.
        std::filesystem::remove_all(dir_);
        // Neither the folder nor its "store" subfolder is made here, so the first write through
        // the registry calls has to create both.
        path_ = (dir_ / "store" / "registry").string();
        // The old value is copied before setenv, which may invalidate the pointer getenv gave. The
        // flag keeps "not set" apart from "set to an empty string", which TearDown restores
        // differently.
        const char* old = std::getenv("ZV_REGISTRY");
        hadOld_ = old != nullptr;
        if (old) old_ = old;
        setenv("ZV_REGISTRY", path_.c_str(), 1);
    }
    // Runs after a failed ASSERT too, so a test that stops while ZV_REGISTRY is changed or unset
    // does not pass that on to the next one.
    void TearDown() override
    {
        if (hadOld_)
            setenv("ZV_REGISTRY", old_.c_str(), 1);
        else
            unsetenv("ZV_REGISTRY");
        std::filesystem::remove_all(dir_);
    }

    // A failure is recorded but does not stop the test, as ASSERT cannot be used in a function
    // that returns a value; the caller then gets the null handle. The caller closes what it gets.
    HKEY Create(HKEY root, const char* path, DWORD* disposition = nullptr)
    {
        HKEY k = nullptr;
        EXPECT_EQ(kOk, RegCreateKeyEx(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &k,
                                      disposition));
        return k;
    }
    // The size counts the closing zero, so "lib" is stored as 4 bytes. The sizes expected in the
    // enumeration test rest on this.
    LONG SetString(HKEY k, const char* name, const char* s)
    {
        return RegSetValueEx(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(s), static_cast<DWORD>(std::strlen(s) + 1));
    }
    std::string GetString(HKEY k, const char* name)
    {
        char buf[256] = {};
        DWORD size = sizeof buf, type = 0;
        if (RegQueryValueEx(k, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) != kOk || type != REG_SZ)
            return "<none>";
        return std::string(buf);
    }

    std::filesystem::path dir_;
    std::string path_;
    bool hadOld_ = false;
    std::string old_;
};

TEST_F(Registry, CreateOpenAndValuesRoundTrip)
{
    DWORD how = 0;
    // One call makes the whole path, and the disposition speaks of the last key in it.
    HKEY k = Create(HKEY_LOCAL_MACHINE, "Software\\Quenlu软件\\Zaventa\\Settings", &how);
    EXPECT_EQ(REG_CREATED_NEW_KEY, how);
    ASSERT_EQ(kOk, SetString(k, "BaseName_0", "lib"));
    const DWORD number = 0xDEADBEEF;
    ASSERT_EQ(kOk, RegSetValueEx(k, "Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4));
    // Starts with a zero byte, so data handled as a C string would come back empty.
    const BYTE blob[] = {0, 1, 2, 250};
    ASSERT_EQ(kOk, RegSetValueEx(k, "Blob", 0, REG_BINARY, blob, sizeof blob));
    // A null name means the key's default value; it is read back below under both "" and null.
    ASSERT_EQ(kOk, SetString(k, nullptr, "the default"));
    RegCloseKey(k);

    // Opening again in another case finds the same key, once.
    HKEY again = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\quenlu软件\\zaventa\\settings", &how);
    EXPECT_EQ(REG_OPENED_EXISTING_KEY, how);
    RegCloseKey(again);
    HKEY z = nullptr;
    ASSERT_EQ(kOk, RegOpenKeyEx(HKEY_LOCAL_MACHINE, "software\\QUENLU软件\\Zaventa", 0, KEY_READ, &z));
    HKEY s = nullptr;
    // Opened relative to z, not to a root, so a path is resolved from whichever key the handle
    // stands for.
    ASSERT_EQ(kOk, RegOpenKeyEx(z, "Settings", 0, KEY_READ, &s));
    EXPECT_EQ("lib", GetString(s, "basename_0"));
    EXPECT_EQ("the default", GetString(s, ""));
    EXPECT_EQ("the default", GetString(s, nullptr));

    DWORD type = 0, value = 0, size = sizeof value;
    ASSERT_EQ(kOk, RegQueryValueEx(s, "Number", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size));
    EXPECT_EQ(REG_DWORD, type);
    EXPECT_EQ(number, value);
    EXPECT_EQ(4u, size);

    // Size query, then a buffer too small: ERROR_MORE_DATA and the size needed.
    size = 0;
    // With no buffer the call succeeds even though the size passed in is 0, and the size comes
    // back as 4.
    ASSERT_EQ(kOk, RegQueryValueEx(s, "Blob", nullptr, &type, nullptr, &size));
    EXPECT_EQ(REG_BINARY, type);
    EXPECT_EQ(4u, size);
    BYTE small[2] = {};
    // The size goes in as the buffer's 2 bytes and comes back as the 4 needed. It must be set
    // again before the next query.
    size = sizeof small;
    EXPECT_EQ(static_cast<LONG>(ERROR_MORE_DATA), RegQueryValueEx(s, "Blob", nullptr, nullptr, small, &size));
    EXPECT_EQ(4u, size);
    BYTE got[4] = {};
    size = sizeof got;
    ASSERT_EQ(kOk, RegQueryValueEx(s, "BLOB", nullptr, nullptr, got, &size));
    EXPECT_EQ(0, std::memcmp(blob, got, 4));

    EXPECT_EQ(static_cast<LONG>(ERROR_FILE_NOT_FOUND), RegQueryValueEx(s, "missing", nullptr, nullptr, nullptr, nullptr));
    HKEY none = nullptr;
    EXPECT_EQ(static_cast<LONG>(ERROR_FILE_NOT_FOUND), RegOpenKeyEx(z, "Nothing", 0, KEY_READ, &none));
    EXPECT_EQ(nullptr, none);
    RegCloseKey(s);
    RegCloseKey(z);
}

TEST_F(Registry, PersistsThroughTheFileAndSeesOtherWriters)
{
    HKEY k = Create(HKEY_CLASSES_ROOT, "MIME\\DataBase\\Content Type\\application/x-zaventa");
    SetString(k, "Extension", ".XZV");
    SetString(k, "CLSID", "{D6270030-A8C7-11D6-85D4-00AA006CBFCC}");
    RegCloseKey(k);

    const std::string text = ReadAll(path_);
    // The value line has to follow the key's header directly, which pins both the file's layout
    // and that the first value set is written first.
    EXPECT_NE(std::string::npos, text.find("[HKEY_CLASSES_ROOT\\MIME\\DataBase\\Content Type\\application/x-zaventa]\n"
                                           "\"Extension\"=\".XZV\"\n"))
        << text;

    // Another process replaces the file: the next call reads the new content.
    const std::string replaced = "; Zaventa registry store 1\n[HKEY_CURRENT_USER\\Other]\n\"Who\"=\"someone else\"\n";
    {
        std::ofstream out(path_ + ".new");
        out << replaced;
    }
    // The new file is written and closed under another name, then renamed over the store, so a
    // reader finds either the old content or the new, not half of one.
    std::filesystem::rename(path_ + ".new", path_);
    HKEY other = nullptr;
    ASSERT_EQ(kOk, RegOpenKeyEx(HKEY_CURRENT_USER, "other", 0, KEY_READ, &other));
    EXPECT_EQ("someone else", GetString(other, "Who"));
    RegCloseKey(other);
    // The key made at the start of the test is not in the new file, so finding it would mean that
    // old content was still held in memory.
    EXPECT_EQ(static_cast<LONG>(ERROR_FILE_NOT_FOUND), RegOpenKeyEx(HKEY_CLASSES_ROOT, "MIME", 0, KEY_READ, &other));

    // A child process writes; this one reads what it wrote.
    const pid_t pid = fork();
    if (pid == 0) {
        HKEY c = nullptr;
        // "Other" already exists, so this opens it; the value written below joins "Who" instead of
        // replacing the key.
        RegCreateKeyEx(HKEY_CURRENT_USER, "Other", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &c, nullptr);
        const char* v = "from the child";
        // 15 is the 14 characters of the text and the closing zero.
        const LONG rc = RegSetValueEx(c, "Child", 0, REG_SZ, reinterpret_cast<const BYTE*>(v), 15);
        // _exit leaves without running the rest of the test or TearDown in the child, which would
        // remove the folder the parent still uses. The exit code carries the result, since an
        // EXPECT failing in the child would not reach the parent.
        _exit(rc == kOk ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(kOk, RegOpenKeyEx(HKEY_CURRENT_USER, "Other", 0, KEY_READ, &other));
    EXPECT_EQ("from the child", GetString(other, "Child"));
    EXPECT_EQ("someone else", GetString(other, "Who"));
    RegCloseKey(other);
}

// Four processes write 15 values each into one key, and all 60 must be there afterwards. A writer
// that saved a copy read before another's change would drop that change.
TEST_F(Registry, ConcurrentProcessesLoseNoWrites)
{
    const int kProcesses = 4, kWrites = 15;
    std::vector<pid_t> pids;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t pid = fork();
        if (pid == 0) {
            HKEY k = nullptr;
            if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, "Shared", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr) != kOk)
                _exit(1);
            for (int i = 0; i < kWrites; ++i) {
                // Different for each process and write: process 2, write 7 stores 2007 under
                // "p2_7". A value that landed under the wrong name is therefore noticed as well as
                // a lost one.
                const DWORD v = static_cast<DWORD>(p * 1000 + i);
                const std::string name = "p" + std::to_string(p) + "_" + std::to_string(i);
                // Code 1 means the key could not be made, code 2 that a write failed.
                if (RegSetValueEx(k, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4) != kOk) _exit(2);
            }
            _exit(0);
        }
        pids.push_back(pid);
    }
    // Waiting starts after the last fork, so the children can overlap, and reading starts after
    // the last child has ended.
    for (pid_t pid : pids) {
        int status = 0;
        ASSERT_EQ(pid, waitpid(pid, &status, 0));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    HKEY k = nullptr;
    ASSERT_EQ(kOk, RegOpenKeyEx(HKEY_LOCAL_MACHINE, "Shared", 0, KEY_READ, &k));
    for (int p = 0; p < kProcesses; ++p)
        for (int i = 0; i < kWrites; ++i) {
            DWORD v = 0, size = 4;
            const std::string name = "p" + std::to_string(p) + "_" + std::to_string(i);
            ASSERT_EQ(kOk, RegQueryValueEx(k, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size)) << name;
            EXPECT_EQ(static_cast<DWORD>(p * 1000 + i), v);
        }
    RegCloseKey(k);
}

TEST_F(Registry, Enumeration)
{
    HKEY k = Create(HKEY_LOCAL_MACHINE, "Enum");
    for (const char* sub : {"b", "A", "c"}) RegCloseKey(Create(k, sub));
    SetString(k, "BaseName_1", "second");
    SetString(k, "BaseName_0", "first");
    SetString(k, "long", std::string(200, 'x').c_str());

    std::vector<std::string> keys;
    char name[64];
    for (DWORD i = 0;; ++i) {
        // Set anew on each pass because the call overwrites it with the name's length. After "A"
        // it holds 1, too small for the next name and its zero.
        DWORD size = sizeof name;
        const LONG rc = RegEnumKeyEx(k, i, name, &size, nullptr, nullptr, nullptr, nullptr);
        if (rc == static_cast<LONG>(ERROR_NO_MORE_ITEMS)) break;
        ASSERT_EQ(kOk, rc);
        EXPECT_EQ(std::strlen(name), size);
        keys.push_back(name);
    }
    // Subkeys come back sorted, not in the order b, A, c in which they were made.
    EXPECT_EQ((std::vector<std::string>{"A", "b", "c"}), keys);
    // One byte has room for the closing zero alone; "A" needs two.
    DWORD tiny = 1;
    EXPECT_EQ(static_cast<LONG>(ERROR_MORE_DATA), RegEnumKeyEx(k, 0, name, &tiny, nullptr, nullptr, nullptr, nullptr));

    // Values in the order set; a name or data buffer too small stops with ERROR_MORE_DATA.
    char data[128];
    // The two sizes count differently on return: the name's leaves out the closing zero (10 for
    // "BaseName_1"), the data's includes it (7 for "second").
    DWORD nameSize = 30, dataSize = sizeof data, type = 0;
    ASSERT_EQ(kOk, RegEnumValue(k, 0, name, &nameSize, nullptr, &type, reinterpret_cast<BYTE*>(data), &dataSize));
    EXPECT_STREQ("BaseName_1", name);
    EXPECT_EQ(10u, nameSize);
    EXPECT_STREQ("second", data);
    EXPECT_EQ(7u, dataSize);
    nameSize = 30;
    dataSize = sizeof data;
    EXPECT_EQ(static_cast<LONG>(ERROR_MORE_DATA),
              RegEnumValue(k, 2, name, &nameSize, nullptr, &type, reinterpret_cast<BYTE*>(data), &dataSize));
    // 200 characters and the zero: the size needed is reported although the data did not fit in
    // 128 bytes.
    EXPECT_EQ(201u, dataSize);
    // Here the data would fit and the name is what does not: "BaseName_1" needs 11 bytes.
    nameSize = 5;
    dataSize = sizeof data;
    EXPECT_EQ(static_cast<LONG>(ERROR_MORE_DATA),
              RegEnumValue(k, 0, name, &nameSize, nullptr, &type, reinterpret_cast<BYTE*>(data), &dataSize));
    // Three values were set, so index 3 is the first past the end.
    nameSize = 30;
    EXPECT_EQ(static_cast<LONG>(ERROR_NO_MORE_ITEMS), RegEnumValue(k, 3, name, &nameSize, nullptr, nullptr, nullptr, nullptr));
    RegCloseKey(k);
}

TEST_F(Registry, Deletion)
{
    HKEY clsid = Create(HKEY_CLASSES_ROOT, "CLSID\\{D6270030-A8C7-11D6-85D4-00AA006CBFCC}");
    // Makes "EnableFullPage" on the way, which gives the refused deletion below a key with two
    // subkeys.
    RegCloseKey(Create(clsid, "EnableFullPage\\.XZV"));
    RegCloseKey(Create(clsid, "EnableFullPage\\.VZV"));
    SetString(clsid, "", "ZVOCXPlayer Control");

    // A key with subkeys stays; the leaves go one by one.
    EXPECT_EQ(static_cast<LONG>(ERROR_ACCESS_DENIED), RegDeleteKey(clsid, "EnableFullPage"));
    EXPECT_EQ(kOk, RegDeleteKey(clsid, "EnableFullPage\\.xzv"));
    EXPECT_EQ(static_cast<LONG>(ERROR_FILE_NOT_FOUND), RegDeleteKey(clsid, "EnableFullPage\\.XZV"));
    // Removes the default value that was set above under the name "".
    EXPECT_EQ(kOk, RegDeleteValue(clsid, nullptr));
    EXPECT_EQ(static_cast<LONG>(ERROR_FILE_NOT_FOUND), RegDeleteValue(clsid, nullptr));

    // A handle to a key deleted through another handle fails from then on.
    HKEY page = nullptr;
    ASSERT_EQ(kOk, RegOpenKeyEx(clsid, "EnableFullPage\\.VZV", 0, KEY_READ, &page));
    // Deletes the named key itself with everything below it, while clsid and page are still open
    // on keys inside.
    EXPECT_EQ(kOk, RegDeleteTree(HKEY_CLASSES_ROOT, "clsid\\{D6270030-A8C7-11D6-85D4-00AA006CBFCC}"));
    EXPECT_EQ(static_cast<LONG>(ERROR_KEY_DELETED), SetString(page, "x", "y"));
    EXPECT_EQ(static_cast<LONG>(ERROR_KEY_DELETED), RegQueryValueEx(page, "x", nullptr, nullptr, nullptr, nullptr));
    // A handle to a deleted key still has to be closed, and closing it succeeds.
    EXPECT_EQ(kOk, RegCloseKey(page));
    EXPECT_EQ(kOk, RegCloseKey(clsid));
    HKEY gone = nullptr;
    EXPECT_EQ(static_cast<LONG>(ERROR_FILE_NOT_FOUND), RegOpenKeyEx(HKEY_CLASSES_ROOT, "CLSID\\{D6270030-A8C7-11D6-85D4-00AA006CBFCC}", 0, KEY_READ, &gone));
    // The parent stays; emptying a key keeps it.
    HKEY parent = Create(HKEY_CLASSES_ROOT, "CLSID");
    RegCloseKey(Create(parent, "child"));
    SetString(parent, "v", "w");
    // With a null subkey the contents go and the key stays, so the handle keeps working: the
    // enumeration below reports no more items, not a deleted key.
    EXPECT_EQ(kOk, RegDeleteTree(parent, nullptr));
    char name[16];
    DWORD size = sizeof name;
    EXPECT_EQ(static_cast<LONG>(ERROR_NO_MORE_ITEMS), RegEnumKeyEx(parent, 0, name, &size, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ("<none>", GetString(parent, "v"));
    RegCloseKey(parent);
    // Roots cannot be deleted.
    EXPECT_EQ(static_cast<LONG>(ERROR_ACCESS_DENIED), RegDeleteKey(HKEY_CLASSES_ROOT, ""));
}

TEST_F(Registry, BadArgumentsAndHandles)
{
    HKEY k = nullptr;
    // A leading backslash makes an empty first name, and "a\\b" below has an empty one in the
    // middle; both are refused.
    EXPECT_EQ(static_cast<LONG>(ERROR_BAD_PATHNAME),
              RegCreateKeyEx(HKEY_CURRENT_USER, "\\leading", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr));
    EXPECT_EQ(static_cast<LONG>(ERROR_BAD_PATHNAME),
              RegCreateKeyEx(HKEY_CURRENT_USER, "a\\\\b", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr));
    EXPECT_EQ(static_cast<LONG>(ERROR_INVALID_PARAMETER),
              RegCreateKeyEx(HKEY_CURRENT_USER, "a", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, nullptr, nullptr));
    // A readable address that was not given out as a handle, so it has to be refused without being
    // mistaken for a key.
    int bogus = 0;
    HKEY fake = reinterpret_cast<HKEY>(&bogus);
    EXPECT_EQ(static_cast<LONG>(ERROR_INVALID_HANDLE), RegOpenKeyEx(fake, "a", 0, KEY_READ, &k));
    EXPECT_EQ(static_cast<LONG>(ERROR_INVALID_HANDLE), RegCloseKey(fake));
    EXPECT_EQ(static_cast<LONG>(ERROR_INVALID_HANDLE), RegCloseKey(nullptr));
    HKEY open = Create(HKEY_CURRENT_USER, "a");
    EXPECT_EQ(kOk, RegCloseKey(open));
    // The second close of the same handle is an error, not a silent success.
    EXPECT_EQ(static_cast<LONG>(ERROR_INVALID_HANDLE), RegCloseKey(open));
    // Null data is refused when the size says there are 4 bytes to read.
    EXPECT_EQ(static_cast<LONG>(ERROR_INVALID_PARAMETER), RegSetValueEx(HKEY_CURRENT_USER, "v", 0, REG_BINARY, nullptr, 4));
    // An empty subkey gives a new handle to the same key.
    HKEY same = nullptr;
    ASSERT_EQ(kOk, RegOpenKeyEx(HKEY_CURRENT_USER, "", 0, KEY_READ, &same));
    EXPECT_EQ(kOk, SetString(same, "on the root", "yes"));
    // Written through the new handle and read through the root, which shows that both stand for
    // one key.
    EXPECT_EQ("yes", GetString(HKEY_CURRENT_USER, "on the root"));
    RegCloseKey(same);
    // Closing a predefined root succeeds, so callers need not treat it differently from a handle
    // they opened.
    EXPECT_EQ(kOk, RegCloseKey(HKEY_LOCAL_MACHINE));
}

TEST_F(Registry, DamagedStoreIsReportedAndKept)
{
    // The file is written here without the registry calls, so its folder has to be made first.
    std::filesystem::create_directories(std::filesystem::path(path_).parent_path());
    const std::string damaged = "; Zaventa registry store 1\n[HKEY_LOCAL_MACHINE\\a]\n\"v\"=dword:zz\n";
    std::ofstream(path_) << damaged;

    ::testing::internal::CaptureStderr();
    HKEY k = nullptr;
    // The key's own line is well formed, but a damaged file is read as having no keys at all
    // instead of being used up to the damage.
    EXPECT_EQ(static_cast<LONG>(ERROR_FILE_NOT_FOUND), RegOpenKeyEx(HKEY_LOCAL_MACHINE, "a", 0, KEY_READ, &k));
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, said.find(path_)) << said;
    EXPECT_NE(std::string::npos, said.find("line 3")) << said;

    // The first change moves the damaged file aside, unchanged, and starts a new store.
    ::testing::internal::CaptureStderr();
    k = Create(HKEY_LOCAL_MACHINE, "fresh");
    SetString(k, "v", "w");
    RegCloseKey(k);
    ::testing::internal::GetCapturedStderr();
    // Compared whole, so the copy set aside must match byte for byte.
    EXPECT_EQ(damaged, ReadAll(path_ + ".damaged"));
    EXPECT_NE(std::string::npos, ReadAll(path_).find("[HKEY_LOCAL_MACHINE\\fresh]"));
}

TEST_F(Registry, AStoreThatCannotBeWrittenFailsTheChange)
{
    // The store's folder is taken by a file.
    std::filesystem::create_directories(dir_);
    std::ofstream((dir_ / "blocked").string()) << "a file, not a folder";
    const std::string blocked = (dir_ / "blocked" / "registry").string();
    // A folder cannot be made below a regular file, whatever the user's rights, so the write fails
    // for root as well.
    setenv("ZV_REGISTRY", blocked.c_str(), 1);
    HKEY k = nullptr;
    EXPECT_EQ(static_cast<LONG>(ERROR_CANTWRITE),
              RegCreateKeyEx(HKEY_CURRENT_USER, "x", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr));
    // The root needs no creating, so here it is the setting of a value that meets the failure.
    EXPECT_EQ(static_cast<LONG>(ERROR_CANTWRITE), SetString(HKEY_CURRENT_USER, "v", "w"));
    EXPECT_EQ("<none>", GetString(HKEY_CURRENT_USER, "v"));  // nothing kept that the file lacks
    setenv("ZV_REGISTRY", path_.c_str(), 1);
}

TEST_F(Registry, LocationComesFromTheEnvironment)
{
    // The order checked here is ZV_REGISTRY as it stands, then XDG_CONFIG_HOME, then .config under
    // HOME; each step unsets the one before.
    EXPECT_EQ(path_, reg::StorePath());
    unsetenv("ZV_REGISTRY");
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // Copied because the setenv below may invalidate the pointer. Afterwards xdg serves just to
    // tell whether the variable was set.
    const std::string keepXdg = xdg ? xdg : "";
    setenv("XDG_CONFIG_HOME", "/somewhere/config", 1);
    EXPECT_EQ("/somewhere/config/zaventa/registry", reg::StorePath());
    unsetenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    if (home) {
        EXPECT_EQ(std::string(home) + "/.config/zaventa/registry", reg::StorePath());
    }
    // If it was not set before, the unsetenv above has already restored that.
    if (xdg) setenv("XDG_CONFIG_HOME", keepXdg.c_str(), 1);
    setenv("ZV_REGISTRY", path_.c_str(), 1);
}

}  // namespace test_platform_registry_registry
