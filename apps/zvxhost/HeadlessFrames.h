// Running the control's frame loop without a display, on the manual clock: every frame
// the clock moves by one frame interval, once whatever the control fetched has arrived
// and been handed to it; the present request of the control's present thread is served
// first (it shows the frame composed in the previous interval), then the frame tick runs.
// What each present changes in the window is written as a PNG file.
#pragma once

#include <cstdio>
#include <string>

#include "platform/win/clock.h"
#include "platform/win/types.h"

struct HeadlessResult {
    int framesWritten = 0;
    bool stalled = false;  // a present request never came
    bool loadLate = false;  // something fetched did not arrive within the bound
    std::string lateLoad;   // its address
};

// When the environment names a file in ZV_FRAME_TIMES, a line for each mark written to it:
// what, a number, then the monotonic clock and the calling thread's CPU time in seconds.
// A benchmark reads the time each frame took from it.
class FrameTimes {
public:
    FrameTimes();
    ~FrameTimes();
    FrameTimes(const FrameTimes&) = delete;
    FrameTimes& operator=(const FrameTimes&) = delete;
    void Mark(const char* what, int number);

private:
    std::FILE* file_;
};

// Runs frames frame intervals and serves the present of the last one; the control window
// must have been created while clock was installed. A frame whose picture changed is
// written as dir/frame-NNNN.png, NNNN its number: frame n shows the page after n ticks. A
// frame painted again with the picture of the frame written before it is not written.
// The run stops when something fetched has not arrived loadTimeoutMs after a step began
// to wait for it. Each frame's end is marked in times ("frame" and its number) when given.
HeadlessResult RunHeadlessFrames(zvclock::ManualClock& clock, HWND control, int frames, const std::string& dir,
                                 int loadTimeoutMs, FrameTimes* times = nullptr);

// Removes the frame files an earlier run left in dir, so that the folder holds one run's.
void RemoveOldFrames(const std::string& dir);

// Waits, in real time and at most timeoutMs, for a message another thread sends to the
// calling thread, and serves it without taking any other message. False when none came.
bool ServeNextSentMessage(int timeoutMs);
