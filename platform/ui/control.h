// Internal to platform/ui: what the standard controls share. A control is a window of a
// registered class whose procedure keeps its state; on the Qt thread a Qt control of the
// kind stands for it (the window's one widget), mirroring that state and turning the
// user's actions into the control's notifications.
#pragma once

#include <string>

#include <QString>

#include "platform/ui/handles.h"
#include "platform/ui/messages.h"

class QWidget;

namespace zvui {
namespace detail {

// Posted by a control's Qt widget to its own window: wParam the notification code to send
// to the parent (BN_CLICKED, EN_CHANGE, NM_CLICK...), lParam a value of the control's own.
#define WM_ZV_CONTROLNOTIFY 0x03E0u

// Makes the widget of a window of the class (on the Qt thread), or returns null to have
// the layer's own painted widget.
typedef QWidget* (*WidgetFactory)(HWND hwnd, QWidget* parent);

// Registers the standard control classes once (Button, Edit, Static, the progress bar and
// the list view).
void EnsureControlClasses();
void RegisterControlClass(const char* className, WNDPROC proc, UINT classStyle, HBRUSH background,
                          WidgetFactory factory);
WidgetFactory FindWidgetFactory(const std::string& className);

// Makes the window's widget again (after a style change that needs another kind).
void RecreateWidget(HWND hwnd);

// The window's text as the record holds it, and a change of it that sends nothing (for
// text the user typed into the widget).
std::string WindowTextOf(HWND hwnd);
void SetWindowTextQuiet(HWND hwnd, const std::string& text);

// Focus the user gives the widget becomes the window's focus.
void WatchFocus(QWidget* widget, HWND hwnd);
// The window's font (WM_SETFONT) on its widget.
void ApplyFont(QWidget* widget, HWND hwnd);
// Window text as a Qt label shows it: "&&" is "&", a single "&" marks the access key.
QString LabelText(const std::string& gbk);
QString ToQt(const std::string& gbk);
std::string FromQt(const QString& text);

// WM_COMMAND with the code to the control's parent.
void NotifyCommand(HWND control, UINT code);
// WM_NOTIFY to the control's parent with hdr filled in (hwndFrom, idFrom, code).
LRESULT NotifyParent(HWND control, UINT code, NMHDR* hdr);

}  // namespace detail
}  // namespace zvui
