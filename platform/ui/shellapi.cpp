#include "platform/ui/shellapi.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cctype>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/text/codepage.h"
#include "platform/win/path.h"

extern char** environ;

namespace {

std::mutex g_shellapiLock;
std::function<bool(const std::string&)>& Handler()
{
    static auto* handler = new std::function<bool(const std::string&)>;
    return *handler;
}

bool HasScheme(const std::string& target, const char* scheme)
{
    size_t n = std::strlen(scheme);
    if (target.size() <= n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(target[i])) != scheme[i]) return false;
    return true;
}

HINSTANCE Result(int code) { return reinterpret_cast<HINSTANCE>(static_cast<intptr_t>(code)); }

}  // namespace

namespace zvui {

void SetShellOpenHandler(std::function<bool(const std::string&)> handler)
{
    std::lock_guard<std::mutex> guard(g_shellapiLock);
    Handler() = std::move(handler);
}

}  // namespace zvui

HINSTANCE ShellExecute(HWND, LPCSTR operation, LPCSTR file, LPCSTR, LPCSTR, int)
{
    if (!file || !*file) return Result(SE_ERR_FNF);
    if (operation && std::strcmp(operation, "open") != 0) return Result(SE_ERR_NOASSOC);
    std::string target = file;
    bool address = HasScheme(target, "http://") || HasScheme(target, "https://") || HasScheme(target, "mailto:");
    // What the desktop gets is UTF-8: the path on the disk, or the address converted once.
    std::string utf8;
    if (address) {
        utf8 = text::GbkToUtf8(target);
    } else {
        // Another scheme is not opened; a path must name something that is there.
        size_t colon = target.find(':');
        if (colon != std::string::npos && colon > 1 && target.find('/') > colon) return Result(SE_ERR_NOASSOC);
        utf8 = zvpath::Resolve(target);
        struct stat st;
        if (utf8.empty() || stat(utf8.c_str(), &st) != 0) return Result(SE_ERR_FNF);
    }
    std::function<bool(const std::string&)> handler;
    {
        std::lock_guard<std::mutex> guard(g_shellapiLock);
        handler = Handler();
    }
    if (handler) return Result(handler(utf8) ? 42 : SE_ERR_ACCESSDENIED);
    char program[] = "xdg-open";
    char* argv[] = {program, &utf8[0], nullptr};
    pid_t pid;
    if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) return Result(SE_ERR_ACCESSDENIED);
    // xdg-open hands the target to the desktop and ends; it is reaped aside.
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    return Result(42);
}
