// libFuzzer target: the publishing tool's outside input. The first byte picks the
// settings file (the rest is its text; it is read, written and read again) or the command
// line (the rest split at zero bytes into arguments, applied to the fields).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/ftp/credentials.h"
#include "publisher/PubrelayCommandLineInfo.h"
#include "publisher/PubrelaySession.h"

namespace {

// Passwords stay in memory: the fuzzer never reaches a keyring.
class NoKeyring : public ftp::PasswordStore {
public:
    bool Store(const CString&, unsigned, const CString&, const CString&) override { return true; }
    bool Lookup(const CString&, unsigned, const CString&, CString&) override { return false; }
};

void Settings(const uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/zv-fuzz-ftp-" + std::to_string(getpid()) + ".ini";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    CPubrelaySession session;
    if (session.ReadSettings(path.c_str()) && session.WriteSettings(path.c_str())) {
        CPubrelaySession again;
        if (!again.ReadSettings(path.c_str())) std::abort();
        again.CheckUploadFields();
    }
    std::remove(path.c_str());
}

void CommandLine(const uint8_t* data, size_t size)
{
    std::vector<std::string> args = {"Pubrelay"};
    std::string arg;
    for (size_t i = 0; i < size && args.size() < 64; ++i) {
        if (data[i] == 0) {
            args.push_back(arg);
            arg.clear();
        } else {
            arg += static_cast<char>(data[i]);
        }
    }
    args.push_back(arg);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    CPubrelayCommandLineInfo info;
    ParseCommandLine(static_cast<int>(args.size()), argv.data(), info);
    CPubrelaySession session;
    session.ApplyCommandLine(info);
    session.CheckUploadFields();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 16)) return 0;
    static NoKeyring keyring;
    ftp::SetPasswordStore(&keyring);
    if (data[0] & 1)
        CommandLine(data + 1, size - 1);
    else
        Settings(data + 1, size - 1);
    return 0;
}
