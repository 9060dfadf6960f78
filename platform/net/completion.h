// Internal to platform/net: handing the end of work done on another thread back to the
// thread that started it, through a hidden window in that thread's message queue.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "platform/win/types.h"

namespace zvnet {
namespace detail {

struct Ticket {
    HWND hwnd = nullptr;
    uint64_t id = 0;
};

// On the thread that is to finish the work: keeps finish until the message loop of this
// thread takes the message that Post(ticket) posts, and runs it then (once). FALSE when
// the thread cannot have the window. What is still kept when the thread ends is dropped
// without running.
bool Expect(std::function<void()> finish, Ticket* ticket);

// Any thread. Nothing happens when the thread that expects it is gone.
void Post(const Ticket& ticket);

// Work the calling thread still expects.
size_t ExpectedCount();

}  // namespace detail
}  // namespace zvnet
