// Internal to platform/net: handing the end of work done on another thread back to the
// thread that started it, through a hidden window in that thread's message queue. Each
// piece of work is a load of the clock driver (platform/win/pendingload.h) until it has
// been finished or dropped, so that headless runs wait for it before time moves.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/win/types.h"

namespace zvnet {
namespace detail {

struct Notes;
struct Inbox;

struct Ticket {
    HWND hwnd = nullptr;
    uint64_t id = 0;
    uint64_t load = 0;
    std::shared_ptr<Notes> notes;
    std::shared_ptr<Inbox> inbox;
};

// On the thread that is to finish the work: keeps finish until the message loop of this
// thread takes the message that Post(ticket) posts, and runs it then (once). Work that
// was posted runs in the order it was expected, whichever of its messages comes first.
// what names the work in the load's messages. FALSE when the thread cannot have the
// window. What is still kept when the thread ends is dropped without running.
bool Expect(std::function<void()> finish, const std::string& what, Ticket* ticket);

// Any thread. Nothing happens when the thread that expects it is gone.
void Post(const Ticket& ticket);

// As Expect, and progress hears on the same thread how far the work has come (two numbers
// of its own), each Note in turn and all before finish; Notes do not hold the clock.
bool Expect(std::function<void()> finish, std::function<void(uint64_t, uint64_t)> progress, const std::string& what,
            Ticket* ticket);
// Any thread, before Post.
void Note(const Ticket& ticket, uint64_t done, uint64_t total);

// Work the calling thread still expects.
size_t ExpectedCount();

// Pieces of work the message loops of all threads have looked at to finish or note them so
// far: each post or note is looked at once, whatever else is expected.
uint64_t LookedAtCount();

}  // namespace detail
}  // namespace zvnet
