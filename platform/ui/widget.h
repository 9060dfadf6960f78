// The Qt side of a window, for the parts of the platform layer that put Qt's own
// controls inside windows. Nothing outside platform/ sees Qt.
#pragma once

#include "platform/win/types.h"

class QWidget;

namespace zvui {

// The widget that shows the window (windows of the Qt thread only), or null.
QWidget* GetWindowWidget(HWND hwnd);

}  // namespace zvui
