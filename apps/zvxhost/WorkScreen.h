// The screen size a work asks for, read from its work header before the control exists:
// the control takes its view from the window it is given, so the host sizes that window.
#pragma once

#include <string>

struct WorkScreen {
    int width = 800;  // the control's size for a work that names none
    int height = 600;
};

// The largest side a host window or frame is given.
constexpr int kMaxScreenSide = 4096;

// The "ScreenWidth" and "ScreenHeight" of the work file at path (GBK, local). A work that
// does not load, a recording, or a side missing or outside 1 to kMaxScreenSide keeps the
// default of that side.
WorkScreen ReadWorkScreen(const std::string& path);
