// The application object: the process's Qt application and the thread's message loop.
#pragma once

#include <memory>

class QApplication;
class QTranslator;

namespace zvui {

class Application {
public:
    // Makes the QApplication unless one exists. With no display (neither DISPLAY nor
    // WAYLAND_DISPLAY) and no QT_QPA_PLATFORM, Qt's offscreen platform is chosen, so
    // that nothing aborts for want of a screen. argc and argv must outlive the object.
    // Qt's own texts (file dialogs, message box buttons) are the Chinese ones, as every
    // text of the programs is.
    Application(int& argc, char** argv);
    Application();
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The thread's message loop (RunMessageLoop) until WM_QUIT; its exit code.
    int Run();

    static Application* Instance();

private:
    void Init(int& argc, char** argv);

    std::unique_ptr<QApplication> owned_;
    std::unique_ptr<QTranslator> translator_;
};

// True when windows can be shown: QT_QPA_PLATFORM chooses Qt's platform, or a display
// server answers at the display that DISPLAY or WAYLAND_DISPLAY names (a name left from a
// server that has gone does not count).
bool HasDisplay();

// For a program whose windows are its purpose: true when HasDisplay; otherwise says so on
// stderr, as "program: ...", with the hint when one is given, and returns false.
bool RequireDisplay(const char* program, const char* hint = nullptr);

// True when an argument asks for the usage text: "--help", "-h" or "/?".
bool AsksForHelp(int argc, char** argv);

// True without a QApplication and under the offscreen or minimal platforms: windows are
// not seen, message boxes and menus answer by themselves.
bool IsHeadless();

// The message loop of the calling thread until WM_QUIT, which it returns the code of:
// each message goes to the window objects' PreTranslateMessage, then, unless one of them
// consumed it, to TranslateMessage and DispatchMessage.
int RunMessageLoop();

}  // namespace zvui
