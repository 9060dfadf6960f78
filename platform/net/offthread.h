// Work too long for the thread that has it to wait on (writing what a download brought into
// a file), run on a thread of its own, then finished on the calling thread from its message
// loop, as a download's end is heard there. Until it is finished the work is a load of the
// clock driver, so that headless runs wait for it before time moves.
#pragma once

#include <functional>
#include <string>

namespace zvnet {

// Runs work on a new thread, then finish on the calling thread. work touches only what it
// was given (it may still run as the process ends). False, with nothing run, when the
// calling thread cannot hear of it. finish is dropped unrun when the calling thread's
// loop ends first.
bool RunOffThread(std::function<void()> work, std::function<void()> finish, const std::string& what);

}  // namespace zvnet
