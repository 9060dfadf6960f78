#include "platform/ui/application.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <QApplication>
#include <QGuiApplication>
#include <QInputDevice>
#include <QLibraryInfo>
#include <QPointingDevice>
#include <QTranslator>

#include "platform/ui/CWnd.h"
#include "platform/ui/queue.h"

namespace zvui {

namespace {

Application* g_instance = nullptr;

int g_defaultArgc = 1;
char g_defaultName[] = "zaventa";
char* g_defaultArgv[] = {g_defaultName, nullptr};

// A connection to a display server's socket is given up after this long.
constexpr int kConnectTimeoutMs = 3000;

// True when something accepts a connection on the local socket (abstract: in Linux's
// abstract namespace).
bool LocalSocketAnswers(const std::string& path, bool abstract)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const size_t at = abstract ? 1 : 0;
    if (path.empty() || at + path.size() >= sizeof(address.sun_path)) return false;
    std::memcpy(address.sun_path + at, path.data(), path.size());
    const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + at + path.size() + (abstract ? 0 : 1));
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool answers = connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
    close(fd);
    return answers;
}

// True when something accepts a TCP connection at host and port within the timeout.
bool TcpAnswers(const std::string& host, int port)
{
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return false;
    bool answers = false;
    for (addrinfo* a = found; a && !answers; a = a->ai_next) {
        const int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0) continue;
        if (connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
            answers = true;
        } else if (errno == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            int error = 0;
            socklen_t size = sizeof(error);
            answers = poll(&p, 1, kConnectTimeoutMs) == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 &&
                      error == 0;
        }
        close(fd);
    }
    freeaddrinfo(found);
    return answers;
}

// True when an X server answers at the display name: "[unix]:N[.S]" on its local socket,
// "HOST:N[.S]" on TCP port 6000 + N.
bool XServerAnswers(const std::string& name)
{
    const size_t colon = name.rfind(':');
    if (colon == std::string::npos) return false;
    const std::string host = name.substr(0, colon);
    const std::string display = name.substr(colon + 1, name.find('.', colon) - colon - 1);
    if (display.empty() || display.size() > 5 || display.find_first_not_of("0123456789") != std::string::npos)
        return false;
    if (host.empty() || host == "unix") {
        const std::string path = "/tmp/.X11-unix/X" + display;
        return LocalSocketAnswers(path, true) || LocalSocketAnswers(path, false);
    }
    if (host[0] == '/') return LocalSocketAnswers(name.substr(0, colon), false);
    return TcpAnswers(host, 6000 + std::atoi(display.c_str()));
}

// True when a Wayland compositor answers at the display name: a socket in XDG_RUNTIME_DIR,
// or at the path itself when it is absolute.
bool WaylandAnswers(const std::string& name)
{
    if (name[0] == '/') return LocalSocketAnswers(name, false);
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime && *runtime && LocalSocketAnswers(std::string(runtime) + "/" + name, false);
}

const char* Variable(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

// Without XDG_RUNTIME_DIR, Qt takes <temporary folder>/runtime-<user> and warns that it
// did; the same folder is made here (owned by the user, for the user alone) and named, so
// that the programs start without the warning. A folder there that is not the user's own
// is left to Qt.
// Called by Application before Qt starts.
void ChooseRuntimeFolder()
{
    if (Variable("XDG_RUNTIME_DIR")) return;
    const char* temporary = Variable("TMPDIR");
    const passwd* user = getpwuid(geteuid());
    const std::string dir = std::string(temporary ? temporary : "/tmp") + "/runtime-" +
                            (user && user->pw_name ? std::string(user->pw_name) : std::to_string(geteuid()));
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return;
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    const bool own = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
                     ((st.st_mode & 077) == 0 || fchmod(fd, 0700) == 0);
    close(fd);
    if (own) setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
}

}  // namespace

Application::Application(int& argc, char** argv) { Init(argc, argv); }

Application::Application() { Init(g_defaultArgc, g_defaultArgv); }

void Application::Init(int& argc, char** argv)
{
    if (!QCoreApplication::instance()) {
        ChooseRuntimeFolder();
        if (!HasDisplay()) setenv("QT_QPA_PLATFORM", "offscreen", 1);
        owned_ = std::make_unique<QApplication>(argc, argv);
        // Qt makes its list of input devices with the first pointer or key event that needs
        // one; made now, the list outlives an application kept in a static object.
        QPointingDevice::primaryPointingDevice();
        QInputDevice::primaryKeyboard();
    }
    auto translator = std::make_unique<QTranslator>();
    if (translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        QCoreApplication::installTranslator(translator.get()))
        translator_ = std::move(translator);
    g_instance = this;
}

Application::~Application()
{
    if (translator_ && QCoreApplication::instance()) QCoreApplication::removeTranslator(translator_.get());
    if (g_instance == this) g_instance = nullptr;
}

int Application::Run() { return RunMessageLoop(); }

Application* Application::Instance() { return g_instance; }

bool HasDisplay()
{
    if (Variable("QT_QPA_PLATFORM")) return true;
    const char* x = Variable("DISPLAY");
    const char* wayland = Variable("WAYLAND_DISPLAY");
    return (x && XServerAnswers(x)) || (wayland && WaylandAnswers(wayland));
}

bool RequireDisplay(const char* program, const char* hint)
{
    if (HasDisplay()) return true;
    const char* x = Variable("DISPLAY");
    const char* wayland = Variable("WAYLAND_DISPLAY");
    std::string why = "neither DISPLAY nor WAYLAND_DISPLAY is set";
    if (x || wayland) {
        why = "no display server answers at";
        if (x) why += std::string(" DISPLAY ") + x;
        if (x && wayland) why += " or";
        if (wayland) why += std::string(" WAYLAND_DISPLAY ") + wayland;
    }
    std::fprintf(stderr, "%s: no display to show a window on (%s)%s%s\n", program, why.c_str(), hint ? "; " : "",
                 hint ? hint : "");
    return false;
}

bool AsksForHelp(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h") || !std::strcmp(argv[i], "/?")) return true;
    return false;
}

bool IsHeadless()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return true;
    QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

int RunMessageLoop()
{
    MSG msg;
    for (;;) {
        BOOL r = GetMessage(&msg, nullptr, 0, 0);
        if (r == 0) return static_cast<int>(msg.wParam);
        if (r == -1) return -1;
        if (AfxPreTranslateMessage(&msg)) continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

}  // namespace zvui
