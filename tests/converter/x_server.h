// A test X server (Xvfb on a free display) and pointer events that the server itself makes
// (XTest), kept apart from the X headers, whose macros clash with Qt's and ours.
#pragma once

#include <cstdint>
#include <string>

namespace xserver {

// Starts Xvfb and connects to it; the display name (":N"), or empty when it failed.
std::string Start();
void Stop();
// Moves the pointer to the screen point, or presses and releases the left button there.
void MovePointer(int x, int y);
void Click(int x, int y);
// Presses or releases the left button at the screen point.
void Press(int x, int y);
void Release(int x, int y);
// The screen's pixel as 0x00RRGGBB.
uint32_t Pixel(int x, int y);

}  // namespace xserver
