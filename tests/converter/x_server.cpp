#include "x_server.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace xserver {
namespace {
pid_t g_pid = -1;
Display* g_display = nullptr;
}  // namespace

std::string Start()
{
    int fds[2];
    if (pipe(fds) != 0) return "";
    g_pid = fork();
    if (g_pid < 0) return "";
    if (g_pid == 0) {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) return "";
    const std::string name = ":" + number;
    g_display = XOpenDisplay(name.c_str());
    int event, error, major, minor;
    if (!g_display || !XTestQueryExtension(g_display, &event, &error, &major, &minor)) return "";
    return name;
}

void Stop()
{
    if (g_display) XCloseDisplay(g_display);
    g_display = nullptr;
    if (g_pid > 0) {
        kill(g_pid, SIGTERM);
        waitpid(g_pid, nullptr, 0);
    }
    g_pid = -1;
}

void MovePointer(int x, int y)
{
    XTestFakeMotionEvent(g_display, -1, x, y, CurrentTime);
    XSync(g_display, False);
}

void Click(int x, int y)
{
    MovePointer(x, y);
    XTestFakeButtonEvent(g_display, 1, True, CurrentTime);
    XTestFakeButtonEvent(g_display, 1, False, CurrentTime);
    XSync(g_display, False);
}

void Press(int x, int y)
{
    MovePointer(x, y);
    XTestFakeButtonEvent(g_display, 1, True, CurrentTime);
    XSync(g_display, False);
}

void Release(int x, int y)
{
    MovePointer(x, y);
    XTestFakeButtonEvent(g_display, 1, False, CurrentTime);
    XSync(g_display, False);
}

uint32_t Pixel(int x, int y)
{
    XImage* image = XGetImage(g_display, DefaultRootWindow(g_display), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return 0xFFFFFFFFu;
    const unsigned long p = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return static_cast<uint32_t>(p & 0xFFFFFF);
}

}  // namespace xserver
