#include "platform/ui/application.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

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

}  // namespace

Application::Application(int& argc, char** argv) { Init(argc, argv); }

Application::Application() { Init(g_defaultArgc, g_defaultArgv); }

void Application::Init(int& argc, char** argv)
{
    if (!QCoreApplication::instance()) {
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
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

bool RequireDisplay(const char* program, const char* hint)
{
    if (HasDisplay()) return true;
    std::fprintf(stderr, "%s: no display to show a window on (neither DISPLAY nor WAYLAND_DISPLAY is set)%s%s\n",
                 program, hint ? "; " : "", hint ? hint : "");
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
